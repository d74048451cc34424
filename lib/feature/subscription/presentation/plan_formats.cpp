#include "feature/subscription/presentation/plan_formats.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"

#include <QLocale>

namespace subscription {

QString tierLabel(const QString &tier) {
    if (tier == QLatin1String("basic") || tier == QLatin1String("pro") || tier == QLatin1String("premium"))
        return i18n(QStringLiteral("subscription_admin.tier.") + tier);
    if (tier.isEmpty()) return tier;
    return tier.at(0).toUpper() + tier.mid(1);
}

QString statusLabel(const QString &status) {
    if (status == QLatin1String("active") || status == QLatin1String("past_due") || status == QLatin1String("expired") ||
        status == QLatin1String("suspended"))
        return i18n(QStringLiteral("subscription_admin.status.") + status);
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString limitLabel(const std::optional<int> &limit) {
    return limit ? planCount(*limit) : i18n(QStringLiteral("subscription_admin.unlimited"));
}

QString planMoney(double usd) { return MoneyFormatter::formatUsd(usd); }

QString planCount(int count) { return MoneyFormatter::formatNumber(count, 0); }

QString planDate(const std::optional<QDateTime> &when) {
    if (!when || !when->isValid()) return QStringLiteral("—");
    return QLocale::c().toString(when->toLocalTime(), QStringLiteral("dd MMM yyyy"));
}

QString intervalLabel(const QString &interval) {
    if (interval == QLatin1String("month") || interval == QLatin1String("year"))
        return i18n(QStringLiteral("subscription_admin.interval.") + interval);
    return interval + QStringLiteral("ly");
}

QString levelLabel(const QString &level) {
    static const QStringList known{QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("full"),
                                   QStringLiteral("email"), QStringLiteral("chat"), QStringLiteral("priority")};
    return known.contains(level) ? i18n(QStringLiteral("subscription_admin.level.") + level) : level;
}

QString paymentMethodLabel(const QString &method) { return QString(method).replace(QLatin1Char('_'), QLatin1Char(' ')); }

} // namespace subscription
