#pragma once

#include "core/utils/page.h"
#include "feature/order/domain/entities/sale_order_entity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace order {

struct SaleOrderModel;

// The optional arguments of a page of orders. Empty texts and lists are not sent.
struct OrderListQuery {
    int page = 1;
    std::optional<QString> status;  // sent lower-cased
    std::optional<QString> orderNumber;
    std::optional<QString> shippingProvince;
    QString sortOrder = QStringLiteral("desc");
    std::optional<bool> unprinted;  // sent only when true
    std::optional<QStringList> excludeStatuses;
};

// A shipping photograph picked on this machine.
struct LocalImageFile {
    QString path;
    QString name;
    QByteArray bytes;
};

// The store's sale orders on the marketplace server. Failures arrive as the API client's
// AppException kinds and are passed on unchanged.
class OrderRepository {
public:
    virtual ~OrderRepository() = default;

    // One page of `pageSize` rows; a full page means another may follow.
    virtual QCoro::Task<Page<SaleOrderModel>> getOrders(int pageSize, OrderListQuery query) = 0;
    virtual QCoro::Task<SaleOrderEntity> getOrderDetail(QString orderId) = 0;
    virtual QCoro::Task<QList<ShippingProvinceCount>> getShippingProvinces() = 0;
    virtual QCoro::Task<void> confirmOrder(QString orderId) = 0;
    virtual QCoro::Task<void> updateOrderStatus(QString orderId, SaleOrderStatus status,
                                                std::optional<QStringList> shippingImages = std::nullopt) = 0;
    virtual QCoro::Task<void> cancelOrder(QString orderId, QString reason) = 0;
    virtual QCoro::Task<void> markPrinted(QStringList orderIds) = 0;
    // The stored image key of the uploaded photograph.
    virtual QCoro::Task<QString> uploadShippingImage(LocalImageFile file) = 0;
};

} // namespace order
