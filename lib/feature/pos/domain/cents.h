#pragma once

#include "core/utils/money_formatter.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace pos {

namespace cents_detail {

// Whole cents of `magnitude` (0 ≤ magnitude < 1e9) whose hundredfold `scaled` lies within
// 1e-3 of a tie above `whole`; -1 when only the text can tell.
inline double nearTie(double magnitude, double scaled, double whole, double fromTie) {
    // The reading reaches the tie (whole + ½ cent) once the value is past the tie less half a
    // unit of the 15th digit; in cents that half unit is 5 × 10^(digits of whole − 16).
    static constexpr std::array<double, 12> halfUnits{5e-16, 5e-15, 5e-14, 5e-13, 5e-12, 5e-11,
                                                     5e-10, 5e-9,  5e-8,  5e-7,  5e-6,  5e-5};
    std::size_t digits = 0;
    for (double rest = whole; rest >= 1.0; rest = std::floor(rest / 10.0)) ++digits;
    const double halfUnit = halfUnits[digits];
    const double error = std::fma(magnitude, 100.0, -scaled); // magnitude × 100 is scaled + error exactly
    const double beyond = (fromTie + error) + halfUnit;
    // On the reading's own tie the text decides.
    if (std::fabs(beyond) <= halfUnit * 1e-6) return -1.0;
    return beyond > 0 ? whole + 1 : whole;
}

} // namespace cents_detail

// MoneyFormatter::roundToCents, bit for bit, without its decimal text for amounts under a
// billion: the cart rounds every line on each change, and the text made that the cost of a
// change. The rule is the same: the amount read at 15 significant digits, then half away from
// zero to the cent. Only a value that lies within a hair of the rule's tie goes to the text.
inline double roundedToCents(double usd) {
    const double magnitude = std::fabs(usd);
    if (!(magnitude < 1e9)) return MoneyFormatter::roundToCents(usd); // also NaN and infinities
    const double scaled = magnitude * 100.0;
    const double whole = static_cast<double>(static_cast<long long>(scaled)); // the floor, as scaled ≥ 0
    const double fromTie = (scaled - whole) - 0.5; // exact near the tie
    double cents = 0.0;
    // Reading at 15 digits moves a value under a billion by less than 5e-4 of a cent.
    if (std::fabs(fromTie) > 1e-3) {
        cents = fromTie < 0 ? whole : whole + 1;
    } else {
        cents = cents_detail::nearTie(magnitude, scaled, whole, fromTie);
        if (cents < 0) return MoneyFormatter::roundToCents(usd);
    }
    if (cents == 0.0) return 0.0;
    const double rounded = cents / 100.0;
    return std::signbit(usd) ? -rounded : rounded;
}

} // namespace pos
