#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"

#include <QString>

#include <optional>
#include <variant>

namespace order {

struct OrderDetailInitial {
    bool operator==(const OrderDetailInitial &) const = default;
};

// The whole order is being loaded; the screen shows a loading view instead of it.
struct OrderDetailLoading {
    bool operator==(const OrderDetailLoading &) const = default;
};

// The order is shown. While an action runs `isUpdating` is set and no message is; afterwards at
// most one of the one-shot messages is set: a translated failure text or a success key.
struct OrderDetailLoaded {
    SaleOrderEntity order;
    bool isUpdating = false;
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;

    bool operator==(const OrderDetailLoaded &) const = default;
};

struct OrderDetailError {
    QString message;

    bool operator==(const OrderDetailError &) const = default;
};

// Every emission reaches the screen, also one equal to the state before.
using OrderDetailState = std::variant<OrderDetailInitial, OrderDetailLoading, OrderDetailLoaded, OrderDetailError>;

} // namespace order
