/*
 * Turns JSON money values into whole cents or refuses them with a 422; checkedAmount runs the same
 * checks and hands the value back unchanged.
 */
#include "routes/money_checks.h"

#include "routes/reply.h"

#include <cmath>

namespace standin::money_checks {

namespace {

HttpError moneyRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

QString moneyLimitText(double amount) { return QString::number(amount, 'f', 2); }

} // namespace

qint64 wholeCents(const Json &value, const QString &field, double minimum) {
    if (!value.is_number()) throw moneyRefused(QStringLiteral("%1 must be a number").arg(field));
    const double amount = value.get<double>();
    // Bounded first, so the cents below fit a 64-bit count and no rounding overflows.
    if (!std::isfinite(amount) || std::fabs(amount) > kMaxAmount)
        throw moneyRefused(QStringLiteral("%1 must be at most %2").arg(field, moneyLimitText(kMaxAmount)));
    // In binary, 19.99 * 100 can land just beside 1999. Written with 15 significant digits and
    // read back it is exactly 1999, while 9.999 gives 999.9 and is refused.
    const double cents = QString::number(amount * 100.0, 'g', 15).toDouble();
    if (cents != std::trunc(cents)) throw moneyRefused(QStringLiteral("%1 must be a whole number of cents").arg(field));
    // The minimum is rounded to cents too, so 0.01 compares as exactly 1.
    if (cents < std::round(minimum * 100.0))
        throw moneyRefused(QStringLiteral("%1 must be at least %2").arg(field, moneyLimitText(minimum)));
    return qint64(cents);
}

Json checkedAmount(const Json &value, const QString &field, double minimum) {
    wholeCents(value, field, minimum);
    return value;
}

} // namespace standin::money_checks
