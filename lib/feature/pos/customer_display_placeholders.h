#pragma once

// Placeholder until the customer display controller lands.

#include "feature/pos/presentation/cart_state.h"
#include <QList>
#include <memory>
#include <optional>
#include <utility>

namespace pos {

class CustomerDisplayWindowService {};

class CustomerDisplayController {
public:
    // The display side has no window service.
    explicit CustomerDisplayController(std::shared_ptr<CustomerDisplayWindowService> windowService = nullptr)
        : windowService(std::move(windowService)) {}
    std::shared_ptr<CustomerDisplayWindowService> windowService;

    // Keeps what the cart shows; nothing is forwarded to a display window yet.
    void updateFromCart(const CartState &state) {
        items = state.items;
        subtotal = state.subtotal;
        discountAmount = state.discountAmount;
        taxAmount = state.taxAmount;
        total = state.total;
        customer = state.customer;
        ++cartUpdates;
    }
    QList<PosCartItemEntity> items;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    std::optional<PosCustomerEntity> customer;
    int cartUpdates = 0;
};

} // namespace pos
