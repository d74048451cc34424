/*
 * Builds the placeholder page for one POS sale, with a heading that includes the receipt number
 * when there is one.
 */
#include "feature/pos/presentation/pos_sale_detail_page.h"

#include "core/i18n/i18n.h"

namespace pos {

namespace {

QString heading(const std::optional<QString> &receiptNumber) {
    return receiptNumber ? i18n(QStringLiteral("placeholder.posSaleReceipt"), {{QStringLiteral("number"), *receiptNumber}})
                         : i18n(QStringLiteral("placeholder.posSaleDetail"));
}

} // namespace

// The base is built first, so heading() reads receiptNumber before it is moved.
PosSaleDetailPage::PosSaleDetailPage(QString saleId, std::optional<QString> receiptNumber, QWidget *parent)
    : PlaceholderPage(QStringLiteral("PosSaleDetailPage"), heading(receiptNumber), parent), saleId_(std::move(saleId)),
      receiptNumber_(std::move(receiptNumber)) {}

} // namespace pos
