#pragma once

// What confirming a pending invoice books, as the server quotes it before the question: a period
// of the store's own tier and interval runs on from its paid end, another starts now and gives up
// the paid days left; a suspended store stays suspended.

#include <QDateTime>
#include <QString>

#include <optional>

namespace subscription {

struct InvoiceBooking {
    // False when the server gave no quote: it books by its own rule and the question says so.
    bool priced = true;
    QString invoiceId;
    QString tier;
    QString interval = QStringLiteral("month");
    double amount = 0.0;
    QString fromTier;
    bool extendsPaid = false;
    std::optional<QDateTime> paidEnd;    // the paid time running before it
    std::optional<QDateTime> periodEnd;  // the end stored, named back by the confirmation
    int daysGivenUp = 0;
    bool suspended = false;
    std::optional<QDateTime> bookedByHandAt;  // the invoice's tier was set by hand since it was asked for
    bool operator==(const InvoiceBooking &) const = default;
};

} // namespace subscription
