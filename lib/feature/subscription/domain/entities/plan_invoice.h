#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace subscription {

// One plan payment: a seller's upgrade request answers with it, a store's plan lists them.
struct PlanInvoice {
    QString tier;
    double amount = 0.0;  // US dollars
    QString reference;    // quoted by the seller with the transfer
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    bool operator==(const PlanInvoice &) const = default;
};

} // namespace subscription
