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
// The label of one entry of a store's plan history ("set_tier" → "Tier changed", ...); another key as it is.
QString actionLabel(const QString &action);
// The colour of a tier key: premium violet, pro blue, basic grey, a custom tier orange.
QString tierColour(const QString &tier);
// Up to two initials of the first two words of a store name, "?" for a blank one.
QString storeInitials(const QString &name);
// `used` over `limit`, clamped to 0..1; none without a limit or for a limit of 0.
std::optional<double> usageRatio(int used, const std::optional<int> &limit);

} // namespace subscription
