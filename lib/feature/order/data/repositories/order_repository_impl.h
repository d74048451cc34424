#pragma once

#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/domain/repositories/order_repository.h"

#include <memory>

class ApiClient;

namespace order {

// The sale-order endpoints through the shared API client. Keeps no state and catches nothing.
class OrderRepositoryImpl final : public OrderRepository {
public:
    explicit OrderRepositoryImpl(std::shared_ptr<ApiClient> api);

    // The query of a page, in the order the server documents it.
    static QList<QPair<QString, QString>> ordersQuery(int pageSize, const OrderListQuery &query);

    QCoro::Task<Page<SaleOrderModel>> getOrders(int pageSize, OrderListQuery query) override;
    QCoro::Task<SaleOrderEntity> getOrderDetail(QString orderId) override;
    QCoro::Task<QList<ShippingProvinceCount>> getShippingProvinces() override;
    QCoro::Task<void> confirmOrder(QString orderId) override;
    QCoro::Task<void> updateOrderStatus(QString orderId, SaleOrderStatus status,
                                        std::optional<QStringList> shippingImages = std::nullopt) override;
    QCoro::Task<void> cancelOrder(QString orderId, QString reason) override;
    QCoro::Task<void> markPrinted(QStringList orderIds) override;
    QCoro::Task<QString> uploadShippingImage(LocalImageFile file) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace order
