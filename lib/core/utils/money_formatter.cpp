#include "core/utils/money_formatter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <string>

namespace {

// Digits of a non-negative decimal number: integer part and fraction part, no sign.
struct Decimal {
    std::string whole;
    std::string fraction;
};

// `magnitude` (non-negative, finite) as decimal digits at 15 significant digits, the precision a
// double carries reliably. This absorbs binary noise: 1.005 (stored as 1.00499999999999989...)
// reads "1.005", and 1.15 * 3 (3.4499999999999997) reads "3.45".
Decimal decimalOf(double magnitude) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific, 14);
    const std::string text(buffer.data(), result.ptr); // "d.dddddddddddddde+XX"
    const auto e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::stoi(text.substr(e + 1));
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    Decimal out;
    if (point <= 0) {
        out.whole = "0";
        out.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= count) {
        out.whole = digits + std::string(static_cast<std::size_t>(point - count), '0');
    } else {
        out.whole = digits.substr(0, static_cast<std::size_t>(point));
        out.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

// Rounds half away from zero (on the magnitude) to `decimals` fraction digits.
Decimal roundDecimal(Decimal number, int decimals) {
    const auto keep = static_cast<std::size_t>(decimals);
    if (number.fraction.size() <= keep) {
        number.fraction.append(keep - number.fraction.size(), '0');
        return number;
    }
    const bool roundUp = number.fraction[keep] >= '5';
    number.fraction.resize(keep);
    if (!roundUp) return number;
    std::string digits = number.whole + number.fraction;
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
    const auto wholeLength = digits.size() - keep;
    return {digits.substr(0, wholeLength), digits.substr(wholeLength)};
}

QString grouped(const std::string &whole) {
    QString out;
    const int length = static_cast<int>(whole.size());
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) out += QLatin1Char(',');
        out += QLatin1Char(whole[i]);
    }
    return out;
}

bool allZero(const Decimal &number) {
    for (char c : number.whole + number.fraction)
        if (c != '0') return false;
    return true;
}

// Sign and grouped digits of `value` at `decimals`, the sign separate so callers can put a
// currency symbol between them.
struct Formatted {
    bool negative = false;
    QString digits;
};

Formatted format(double value, int decimals) {
    if (std::isnan(value)) return {false, QStringLiteral("NaN")};
    if (std::isinf(value)) return {value < 0, QStringLiteral("Infinity")};
    decimals = std::max(decimals, 0);
    const Decimal rounded = roundDecimal(decimalOf(std::fabs(value)), decimals);
    QString digits = grouped(rounded.whole);
    if (decimals > 0) digits += QLatin1Char('.') + QString::fromStdString(rounded.fraction);
    return {std::signbit(value) && !allZero(rounded), digits};
}

} // namespace

QString MoneyFormatter::formatNumber(double value, int decimals) {
    const auto f = format(value, decimals);
    return f.negative ? QLatin1Char('-') + f.digits : f.digits;
}

QString MoneyFormatter::formatUsd(double value) {
    const auto f = format(value, 2);
    return (f.negative ? QStringLiteral("-$") : QStringLiteral("$")) + f.digits;
}

QString MoneyFormatter::formatRiel(double riel, int roundingStep) {
    const auto f = format(roundToStep(riel, std::max(roundingStep, 1)), 0);
    return (f.negative ? QStringLiteral("-៛") : QStringLiteral("៛")) + f.digits;
}

double MoneyFormatter::roundTo(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const Decimal rounded = roundDecimal(decimalOf(std::fabs(value)), std::max(decimals, 0));
    const std::string text = rounded.whole + '.' + rounded.fraction;
    double magnitude = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<double>::infinity();
    if (magnitude == 0.0) return 0.0;
    return std::signbit(value) ? -magnitude : magnitude;
}

double MoneyFormatter::roundToStep(double value, double step) {
    if (!(step > 0) || !std::isfinite(value)) return value;
    // Whole riel divided by the step is exact at the ties (4150 / 100 is 41.5), and the reading
    // at 15 digits absorbs the noise of a product such as 0.35 * 4100.
    return roundTo(value / step, 0) * step;
}
