/*
 * Reads a typed number in one pass and then checks it. The scan sorts digits into whole and
 * fraction parts and notes bad grouping; sign, decimals and size are checked next, and only then
 * is the text converted, rounded and held against the bounds. The first failed check decides the
 * message. Riel are turned into dollars before the bounds are tested, so the bounds are compared
 * in dollars.
 */
#include "core/utils/typed_number.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"

#include <QVariantMap>

#include <cmath>

namespace {

TypedNumber typedError(const char *key, const QVariantMap &arguments = {}) {
    return {std::nullopt, i18n(QString::fromLatin1(key), arguments)};
}

// Digits a person can type, Latin or Khmer, as Latin digits; anything else gives none.
std::optional<QChar> latinDigit(QChar c) {
    if (!c.isDigit()) return std::nullopt;
    const int value = c.digitValue();
    if (value < 0 || value > 9) return std::nullopt;
    return QChar(u'0' + value);
}

QString boundText(double bound) { return QString::number(bound, 'g', 15); }

TypedNumber belowMinimum(double minimum) {
    return typedError("number_input.at_least", {{QStringLiteral("min"), boundText(minimum)}});
}

// Both bounds are inclusive, and a missing bound is not tested.
TypedNumber inRange(double value, const TypedNumberRule &rule) {
    if (rule.minimum && value < *rule.minimum) return belowMinimum(*rule.minimum);
    if (rule.maximum && value > *rule.maximum)
        return typedError("number_input.at_most", {{QStringLiteral("max"), boundText(*rule.maximum)}});
    return {value, std::nullopt};
}

} // namespace

TypedNumber readTypedNumber(const QString &text, const TypedNumberRule &rule) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return {};

    qsizetype at = 0;
    bool negative = false;
    // Takes the typographic minus sign as well as the keyboard hyphen, only as the first
    // character.
    if (typed.at(0) == u'-' || typed.at(0) == QChar(0x2212)) {
        negative = true;
        ++at;
    }
    QString whole;
    QString fraction;
    bool point = false;
    bool grouped = false;
    int sinceGroup = 0;  // digits since the last ","
    bool badGroup = false;
    for (; at < typed.size(); ++at) {
        const QChar c = typed.at(at);
        if (const auto digit = latinDigit(c)) {
            (point ? fraction : whole).append(*digit);
            if (!point) ++sinceGroup;
            continue;
        }
        if (c == u',' && !point) {
            // The first group has one to three digits, every later one exactly three.
            if (grouped ? sinceGroup != 3 : (sinceGroup < 1 || sinceGroup > 3)) badGroup = true;
            grouped = true;
            sinceGroup = 0;
            continue;
        }
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        return typedError("number_input.invalid");
    }
    if (whole.isEmpty() && fraction.isEmpty()) return typedError("number_input.invalid");
    // The loop checks a group when the next comma arrives, so the last one is checked here: "1,23"
    // leaves 2 and is refused. Digits after the point are not counted, so "1,234.5" leaves 3 and
    // passes.
    if (badGroup || (grouped && sinceGroup != 3)) return typedError("number_input.grouping");
    if (negative && !rule.allowNegative) {
        // With a minimum of 1, "-5" is answered with the minimum rather than the general message
        // about negatives.
        if (rule.minimum && *rule.minimum > 0) return belowMinimum(*rule.minimum);
        return typedError("number_input.negative");
    }
    const int decimals = rule.riel ? 0 : std::max(0, rule.decimals);
    // Counts digits as typed, trailing zeros included: "1.50" needs two decimals, while "1." has
    // none and passes as a whole number.
    if (fraction.size() > decimals) {
        if (decimals == 0) return typedError("number_input.whole");
        return typedError("number_input.decimals", {{QStringLiteral("count"), decimals}});
    }
    // Beyond 15 digits a double no longer holds what was typed.
    QString digits = whole;
    while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
    // Leading zeros do not count. Thirteen whole digits plus the default two decimals make
    // fifteen.
    if (digits.size() > 13) return typedError("number_input.too_large");

    bool ok = false;
    // The added point and zero keep the text a complete number when one side is empty: "5" becomes
    // "5.0" and ".5" becomes ".50".
    double value = QString(whole + QStringLiteral(".") + fraction + QStringLiteral("0")).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return typedError("number_input.invalid");
    // Zero keeps no sign, so "-0" reads as plain 0.
    if (negative && value != 0.0) value = -value;
    if (!rule.riel) return inRange(MoneyFormatter::roundTo(value, decimals), rule);
    // Refuses zero, negative, infinite and NaN rates before the division.
    if (!(rule.rielPerDollar > 0) || !std::isfinite(rule.rielPerDollar)) return typedError("number_input.no_rate");
    // 10000 riel at 4000 to the dollar is 2.5 dollars before rounding.
    return inRange(MoneyFormatter::roundToCents(value / rule.rielPerDollar), rule);
}
