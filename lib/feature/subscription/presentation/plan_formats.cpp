/*
 * Turns plan keys, amounts and dates into the text and colours the plan screens show. Most of the
 * label functions look up a translation for a short list of known keys and otherwise derive
 * something readable from the key itself, so a key outside the list doesn't end up as a missing
 * translation. Nothing here keeps state beyond constant tables, and empty or absent input has its
 * own result.
 */
#include "feature/subscription/presentation/plan_formats.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace subscription {

QString tierLabel(const QString &tier) {
    if (tier == QLatin1String("basic") || tier == QLatin1String("pro") || tier == QLatin1String("premium"))
        return i18n(QStringLiteral("subscription_admin.tier.") + tier);
    // Returned early because at(0) needs at least one character. Further down, "gold" becomes
    // "Gold".
    if (tier.isEmpty()) return tier;
    return tier.at(0).toUpper() + tier.mid(1);
}

QString statusLabel(const QString &status) {
    if (status == QLatin1String("active") || status == QLatin1String("past_due") || status == QLatin1String("expired") ||
        status == QLatin1String("suspended"))
        return i18n(QStringLiteral("subscription_admin.status.") + status);
    // The copy is needed because replace() changes the string in place: "on_hold" reads "on hold".
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString limitLabel(const std::optional<int> &limit) {
    return limit ? planCount(*limit) : i18n(QStringLiteral("subscription_admin.unlimited"));
}

QString planMoney(double usd) { return MoneyFormatter::formatUsd(usd); }

QString planCount(int count) { return MoneyFormatter::formatNumber(count, 0); }

QString planDate(const std::optional<QDateTime> &when) {
    // A date that is present but invalid shows the same dash as an absent one.
    if (!when || !when->isValid()) return QStringLiteral("—");
    // The C locale keeps month names in English whatever the interface language, as in "05 Mar
    // 2025". The time is made local first, so the day can differ from the UTC one.
    return QLocale::c().toString(when->toLocalTime(), QStringLiteral("dd MMM yyyy"));
}

QString intervalLabel(const QString &interval) {
    if (interval == QLatin1String("month") || interval == QLatin1String("year"))
        return i18n(QStringLiteral("subscription_admin.interval.") + interval);
    // A plain suffix, so "week" gives "weekly".
    return interval + QStringLiteral("ly");
}

QString levelLabel(const QString &level) {
    static const QStringList known{QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("full"),
                                   QStringLiteral("email"), QStringLiteral("chat"), QStringLiteral("priority")};
    // The list guards the lookup: a level outside it is shown as its raw key.
    return known.contains(level) ? i18n(QStringLiteral("subscription_admin.level.") + level) : level;
}

QString paymentMethodLabel(const QString &method) { return QString(method).replace(QLatin1Char('_'), QLatin1Char(' ')); }

QString actionLabel(const QString &action) {
    static const QHash<QString, QString> labels{{QStringLiteral("set_tier"), QStringLiteral("Tier changed")},
                                                {QStringLiteral("extend"), QStringLiteral("Extended")},
                                                {QStringLiteral("suspend"), QStringLiteral("Suspended")},
                                                {QStringLiteral("resume"), QStringLiteral("Reactivated")},
                                                {QStringLiteral("cancel_auto_renew"), QStringLiteral("Auto-renew off")},
                                                {QStringLiteral("confirm_invoice"), QStringLiteral("Payment confirmed")},
                                                {QStringLiteral("reject_invoice"), QStringLiteral("Payment rejected")}};
    // The second argument is the default, so an action without a label shows its own key.
    return labels.value(action, action);
}

QString tierColour(const QString &tier) {
    if (tier == QLatin1String("premium")) return QStringLiteral("#7C4DFF");
    if (tier == QLatin1String("pro")) return QStringLiteral("#2196F3");
    if (tier == QLatin1String("basic")) return QStringLiteral("#9E9E9E");
    return QStringLiteral("#FB8C00");
}

QString storeInitials(const QString &name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    QString initials;
    // Takes one character from each of the first two words: "blue  sky shop" gives "BS", and a
    // single word gives one letter.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) initials += words[i].left(1).toUpper();
    return initials;
}

std::optional<double> usageRatio(int used, const std::optional<int> &limit) {
    // Zero is left out along with no limit, as it would divide by zero.
    if (!limit || *limit == 0) return std::nullopt;
    // Both sides are made double first, as integer division would drop the fraction: 30 of 40
    // gives 0.75, and 50 of 40 is held at 1.
    return std::clamp(double(used) / double(*limit), 0.0, 1.0);
}

} // namespace subscription
