#pragma once

#include "store/json_text.h"

#include <QString>

namespace standin::money_checks {

// The largest amount the stand-in keeps: 15 significant digits with the cents.
constexpr double kMaxAmount = 9'999'999'999'999.99;

// A money value of a body as a real server takes it: a JSON number of at least `minimum`, at most
// kMaxAmount, in whole cents once read to 15 significant digits (19.99 is whole, 9.999 is not).
// Anything else is a 422 that names `field`. Answers the amount as a count of cents.
qint64 wholeCents(const Json &value, const QString &field, double minimum = 0.0);

// The checked value as it came (10 stays an integer, 10.5 a double), for storing.
Json checkedAmount(const Json &value, const QString &field, double minimum = 0.0);

} // namespace standin::money_checks
