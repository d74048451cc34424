#pragma once

#include "core/utils/money_formatter.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace pos {

enum class CustomerDisplayPaymentStatus {
    showingQr,    // a KHQR code is shown
    showingCash,  // the cash tender is shown
    paid,         // the payment succeeded: thank-you state
};

// The payment the customer display shows.
struct CustomerDisplayPaymentData {
    QString qrString;  // empty for cash
    QString md5;       // identifier of the KHQR payment; empty for cash
    double amount = 0.0;  // in `currency`
    QString currency = QStringLiteral("USD");
    CustomerDisplayPaymentStatus status = CustomerDisplayPaymentStatus::showingQr;
    std::optional<double> cashGiven;  // USD; absent until entered

    // Cash to hand back, to the cent; never negative.
    double change() const { return cashGiven ? MoneyFormatter::roundToCents(std::max(*cashGiven - amount, 0.0)) : 0.0; }

    // The same payment, marked paid.
    CustomerDisplayPaymentData copyWith() const {
        CustomerDisplayPaymentData paid = *this;
        paid.status = CustomerDisplayPaymentStatus::paid;
        return paid;
    }

    bool operator==(const CustomerDisplayPaymentData &) const = default;
};

} // namespace pos
