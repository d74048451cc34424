#include "feature/inventory/presentation/stock_in_page.h"

#include "core/i18n/i18n.h"

namespace inventory {

StockInPage::StockInPage(std::optional<QString> productId, QWidget *parent)
    : PlaceholderPage(QStringLiteral("StockInPage"), i18n(QStringLiteral("placeholder.stockIn")), parent),
      productId_(std::move(productId)) {}

} // namespace inventory
