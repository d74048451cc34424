#include "feature/order/presentation/order_detail_page.h"

#include "core/i18n/i18n.h"

namespace order {

OrderDetailPage::OrderDetailPage(QString orderId, QWidget *parent)
    : PlaceholderPage(QStringLiteral("OrderDetailPage"), i18n(QStringLiteral("placeholder.orderDetail")), parent),
      orderId_(std::move(orderId)) {}

} // namespace order
