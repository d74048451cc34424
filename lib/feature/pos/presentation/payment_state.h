/*
 * Holds a counter payment as a plain value that is replaced rather than edited: copyWith builds
 * the next state from the current one and a set of Changes. Two states are equal only when every
 * field matches.
 */
#pragma once

#include "feature/pos/domain/entities/pos_enums.h"
#include "feature/pos/domain/entities/pos_sale_records.h"
#include "feature/pos/presentation/cart_state.h"

#include <QString>

#include <optional>

namespace pos {

// The checkout's own status; marketplace orders have a payment status of their own elsewhere.
enum class PaymentStatus { idle, processing, success, failure };

// The tender being entered at the counter and the outcome of the last charge.
struct PaymentState {
    PaymentStatus status = PaymentStatus::idle;
    PosPaymentMethod selectedMethod = PosPaymentMethod::cash;
    double cashReceived = 0.0;  // USD
    std::optional<QString> cardAuthCode;
    double splitCash = 0.0;
    double splitCard = 0.0;
    std::optional<PosSaleEntity> completedSale;
    std::optional<QString> errorMessage;

    struct Changes {
        std::optional<PaymentStatus> status{};
        std::optional<PosPaymentMethod> selectedMethod{};
        std::optional<double> cashReceived{};
        // Nullable serves the fields that may themselves be empty, where a plain optional could
        // not tell "leave it" from "clear it".
        Nullable<QString> cardAuthCode{};
        std::optional<double> splitCash{};
        std::optional<double> splitCard{};
        Nullable<PosSaleEntity> completedSale{};
        Nullable<QString> errorMessage{};
    };
    PaymentState copyWith(Changes changes) const {
        // Starts from defaults, not from a copy, so a new field must also be added below or each
        // copyWith would reset it. With cashReceived at 20 and only splitCash changed to 5, the
        // result keeps 20 and takes 5.
        PaymentState next;
        next.status = changes.status.value_or(status);
        next.selectedMethod = changes.selectedMethod.value_or(selectedMethod);
        next.cashReceived = changes.cashReceived.value_or(cashReceived);
        next.cardAuthCode = changes.cardAuthCode.apply(cardAuthCode);
        next.splitCash = changes.splitCash.value_or(splitCash);
        next.splitCard = changes.splitCard.value_or(splitCard);
        next.completedSale = changes.completedSale.apply(completedSale);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        return next;
    }

    bool operator==(const PaymentState &) const = default;
};

} // namespace pos
