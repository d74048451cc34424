#pragma once

#include "feature/pos/printing/printer_profile_entity.h"

#include <QWidget>

#include <functional>

namespace pos {

// Full page editing one profile's receipt template beside a live preview. Save hands the edited
// template to onSave once and pops the page; leaving by back discards the edits.
class ReceiptTemplatePage : public QWidget {
    Q_OBJECT
public:
    ReceiptTemplatePage(PrinterProfileEntity profile, std::function<void(ReceiptTemplateEntity)> onSave,
                        QWidget *parent = nullptr);
    ~ReceiptTemplatePage() override;

private:
    PrinterProfileEntity profile_;
    std::function<void(ReceiptTemplateEntity)> onSave_;
};

} // namespace pos
