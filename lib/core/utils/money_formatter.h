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

    // The one rounding rule of amounts, the same the formatting above applies: the value is read
    // at 15 significant digits, then rounded half away from zero to `decimals` fraction digits.
    // The result is the double nearest that decimal, so formatting it gives those digits back:
    // roundTo(2.925, 2) is 2.93 and roundTo(1.15 * 3, 2) is 3.45. A zero result is +0.0; NaN and
    // infinities come back unchanged.
    static double roundTo(double value, int decimals);
    // Dollars to the cent.
    static double roundToCents(double usd) { return roundTo(usd, 2); }
    // The nearest multiple of `step` by the same rule (1435 at step 10 gives 1440). A step of 0 or
    // less leaves the value as it is.
    static double roundToStep(double value, double step);
};
