#pragma once

#include "core/state/cubit.h"
#include "feature/order/presentation/order_detail_state.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace order {

class OrderRepository;

// The order detail: loads one order and carries out the seller's actions on it. An action does
// anything only while an order is shown; it keeps the order on screen while it runs and ends
// with the refreshed order (and maybe a success key) or the order from before with the failure.
class OrderDetailCubit final : public Cubit<OrderDetailState> {
public:
    explicit OrderDetailCubit(std::shared_ptr<OrderRepository> repository);

    QCoro::Task<> loadOrder(QString orderId);
    // Loads the last requested order again; nothing before the first load.
    QCoro::Task<> retry();
    QCoro::Task<> confirmOrder(QString orderId);
    QCoro::Task<> updateStatus(QString orderId, SaleOrderStatus status,
                               std::optional<QStringList> shippingImages = std::nullopt);
    QCoro::Task<> cancelOrder(QString orderId, QString reason);
    QCoro::Task<> markPrinted(QString orderId);

    // The success key of a move to `status`, none for statuses without one.
    static std::optional<QString> statusSuccessKey(SaleOrderStatus status);

private:
    // The shared opening, failure path and ending of the actions. `change` makes the server
    // call; `refresh` set ends with a fresh detail and `successKey`, else with loadOrder().
    QCoro::Task<> runAction(QString orderId, std::function<QCoro::Task<>()> change, bool refresh,
                            std::optional<QString> successKey);

    std::shared_ptr<OrderRepository> repository_;
    std::optional<QString> lastOrderId_;
};

} // namespace order
