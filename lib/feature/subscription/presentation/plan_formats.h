#pragma once

// How the plan screens show tiers, statuses, limits, money and dates.

#include <QDateTime>
#include <QString>

#include <optional>

namespace subscription {

// "Basic", "Pro", "Premium" in the interface language; another tier key with a capital first letter.
QString tierLabel(const QString &tier);
// "active", "past_due", "expired", "suspended" in words; another status with "_" as blanks.
QString statusLabel(const QString &status);
// "Unlimited" for none, else the grouped number.
QString limitLabel(const std::optional<int> &limit);
QString planMoney(double usd);
QString planCount(int count);
// "dd MMM yyyy" in local time, "—" for none.
QString planDate(const std::optional<QDateTime> &when);
// "month" → "monthly", "year" → "yearly"; another interval followed by "ly".
QString intervalLabel(const QString &interval);
// The analytics levels "basic", "advanced", "full" and the support levels "email", "chat",
// "priority" in words; another level as it is.
QString levelLabel(const QString &level);
// "bank_transfer" → "bank transfer".
QString paymentMethodLabel(const QString &method);

} // namespace subscription
