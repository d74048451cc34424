#pragma once

#include "feature/pos/domain/entities/pos_enums.h"
#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QString>

#include <optional>

namespace pos {

// The checkout's own status; marketplace orders have a payment status of their own elsewhere.
// `unsettled`: an earlier attempt of the sale got no clear answer and may have been recorded, and
// the cashier asked for another request (tender, lines, customer): nothing goes out until the
// cashier has been told and confirms another attempt.
enum class PaymentStatus { idle, processing, success, failure, unsettled };

// The tender being entered at the counter and the outcome of the last charge.
struct PaymentState {
    PaymentStatus status = PaymentStatus::idle;
    PosPaymentMethod selectedMethod = PosPaymentMethod::cash;
    double cashReceived = 0.0;  // USD
    bool cashTyped = false;     // the cash field holds a figure, even one under a cent
    std::optional<QString> cardAuthCode;
    double splitCash = 0.0;
    double splitCard = 0.0;
    std::optional<PosSaleEntity> completedSale;
    std::optional<QString> errorMessage;
    // The failed charge may have made the sale (no answer, a server failure, an answer that is not
    // the sale, the reference taken by another request): it is not known to be unpaid.
    bool mayHaveCharged = false;

    bool operator==(const PaymentState &) const = default;
};

} // namespace pos
