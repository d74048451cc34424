/*
 * Hands out the order repository from the service locator, or a substitute whose calls all fail
 * with the same AppException when none is registered.
 */
#include "feature/order/presentation/order_repository_access.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/domain/repositories/order_repository.h"

#include <QDebug>

namespace order {

namespace {

// Each override is a coroutine only because of the unreachable co_return behind its throw. That
// keeps the exception inside the returned task, so it surfaces where the caller awaits; without
// the co_return it would leave the call itself, before any task exists.
class UnavailableOrders final : public OrderRepository {
public:
    QCoro::Task<QList<SaleOrderModel>> getOrders(int, OrderListQuery) override {
        throw unavailable();
        co_return {};
    }
    QCoro::Task<SaleOrderEntity> getOrderDetail(QString) override {
        throw unavailable();
        co_return {};
    }
    QCoro::Task<QList<ShippingProvinceCount>> getShippingProvinces() override {
        throw unavailable();
        co_return {};
    }
    QCoro::Task<void> confirmOrder(QString) override { throw unavailable(); co_return; }
    QCoro::Task<void> updateOrderStatus(QString, SaleOrderStatus, std::optional<QStringList>) override {
        throw unavailable();
        co_return;
    }
    QCoro::Task<void> cancelOrder(QString, QString) override { throw unavailable(); co_return; }
    QCoro::Task<void> markPrinted(QStringList) override { throw unavailable(); co_return; }
    QCoro::Task<QString> uploadShippingImage(LocalImageFile) override {
        throw unavailable();
        co_return {};
    }

private:
    static AppException unavailable() { return AppException(QStringLiteral("Orders are not available")); }
};

} // namespace

std::shared_ptr<OrderRepository> orderRepository() {
    if (sl.isRegistered<OrderRepository>()) return sl.get<OrderRepository>();
    qWarning().noquote() << "[OrderScreens] no order repository registered";
    // A new one per call is fine, since the class holds no state.
    return std::make_shared<UnavailableOrders>();
}

} // namespace order
