#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pos {

// A copy argument for a field that can be cleared: left out, the old value stays;
// `std::nullopt` clears it; a value sets it.
template <class T>
struct Nullable {
    bool given = false;
    std::optional<T> value;

    Nullable() = default;
    Nullable(std::nullopt_t) : given(true) {}
    Nullable(T v) : given(true), value(std::move(v)) {}
    Nullable(std::optional<T> v) : given(true), value(std::move(v)) {}

    std::optional<T> apply(const std::optional<T> &old) const { return given ? value : old; }
};

enum class CartStatus { idle, error };

// The sale being built at the counter. Amounts are US dollars, each rounded to the cent where the
// cart computes it.
struct CartState {
    CartStatus status = CartStatus::idle;
    QList<PosCartItemEntity> items; // newest first
    std::optional<PosCustomerEntity> customer;
    std::optional<QString> couponCode; // only from a parked sale
    qint64 loyaltyPointsUsed = 0;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    bool isCalculating = false;
    std::optional<QString> couponError;
    std::optional<QString> errorMessage;

    bool isEmpty() const { return items.isEmpty(); }

    struct Changes {
        std::optional<CartStatus> status{};
        std::optional<QList<PosCartItemEntity>> items{};
        Nullable<PosCustomerEntity> customer{};
        std::optional<qint64> loyaltyPointsUsed{};
        std::optional<double> subtotal{};
        std::optional<double> discountAmount{};
        std::optional<double> taxAmount{};
        std::optional<double> total{};
        Nullable<QString> couponError{};
        Nullable<QString> errorMessage{};
    };
    // The coupon code is kept as it is, and a copy is never calculating.
    CartState copyWith(Changes changes) const {
        CartState next;
        next.status = changes.status.value_or(status);
        next.items = changes.items ? std::move(*changes.items) : items;
        next.customer = changes.customer.apply(customer);
        next.couponCode = couponCode;
        next.loyaltyPointsUsed = changes.loyaltyPointsUsed.value_or(loyaltyPointsUsed);
        next.subtotal = changes.subtotal.value_or(subtotal);
        next.discountAmount = changes.discountAmount.value_or(discountAmount);
        next.taxAmount = changes.taxAmount.value_or(taxAmount);
        next.total = changes.total.value_or(total);
        next.isCalculating = false;
        next.couponError = changes.couponError.apply(couponError);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        return next;
    }

    bool operator==(const CartState &) const = default;
};

} // namespace pos
