#include "feature/pos/presentation/printer_settings/receipt_template_page.h"

namespace pos {

ReceiptTemplatePage::ReceiptTemplatePage(PrinterProfileEntity profile,
                                         std::function<void(ReceiptTemplateEntity)> onSave, QWidget *parent)
    : QWidget(parent), profile_(std::move(profile)), onSave_(std::move(onSave)) {}

ReceiptTemplatePage::~ReceiptTemplatePage() = default;

} // namespace pos
