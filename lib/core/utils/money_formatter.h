#pragma once

#include <QString>

// The one number and money formatter of every screen, receipt and export: "," groups thousands
// and "." separates decimals in every language; ties round away from zero at the shown precision.
class MoneyFormatter {
public:
    // `decimals` below 0 counts as 0. Rounds the decimal value of `value` at 15 significant
    // digits, so 1.005 gives "1.01" although the double lies just below it.
    // A result that rounds to zero carries no minus sign. NaN and infinities give "NaN",
    // "Infinity" and "-Infinity".
    static QString formatNumber(double value, int decimals);

    // "$1,234.50"; negative amounts "-$1,234.50".
    static QString formatUsd(double value);

    // "៛" and the grouped whole number after rounding to a multiple of `roundingStep` (ties away
    // from zero): 4150 with step 100 gives "៛4,200". A step below 1 counts as 1.
    static QString formatRiel(double riel, int roundingStep = 100);
};
