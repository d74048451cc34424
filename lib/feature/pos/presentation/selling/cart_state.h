#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pos {

enum class CartStatus { idle, error };

// The sale being built at the counter. Amounts are US dollars, each rounded to the cent where the
// cart computes it.
struct CartState {
    CartStatus status = CartStatus::idle;
    QList<PosCartItemEntity> items; // newest first
    std::optional<PosCustomerEntity> customer;
    std::optional<QString> couponCode; // only from a parked sale
    // The parked sale this cart was resumed from: it names the sale wherever the cart is charged.
    std::optional<QString> parkedSaleId;
    qint64 loyaltyPointsUsed = 0;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    bool isCalculating = false;
    std::optional<QString> couponError;
    std::optional<QString> errorMessage;

    bool isEmpty() const { return items.isEmpty(); }

    // Every field; the lines last, since a change of a line nearly always changes the totals and
    // comparing a thousand lines is the dearest part.
    bool operator==(const CartState &other) const {
        return status == other.status && subtotal == other.subtotal && discountAmount == other.discountAmount &&
               taxAmount == other.taxAmount && total == other.total && loyaltyPointsUsed == other.loyaltyPointsUsed &&
               isCalculating == other.isCalculating && couponCode == other.couponCode &&
               parkedSaleId == other.parkedSaleId &&
               couponError == other.couponError && errorMessage == other.errorMessage && customer == other.customer &&
               items == other.items;
    }
};

} // namespace pos
