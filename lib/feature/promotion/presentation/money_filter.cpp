/*
 * Reads and checks the promotion forms' amounts, counts and percentages through one shared
 * typed-number reader. The three rule functions at the top are the single source: the readers, the
 * error texts and the inputs each take their rule from there, so a field and its reader cannot
 * disagree on decimals.
 */
#include "feature/promotion/presentation/money_filter.h"

#include "core/widgets/number_input.h"

#include <QLineEdit>

namespace promotion {

namespace money_filter_detail {
// Counts the forms take stay exact in a double.
constexpr qint64 kMaxPromotionCount = 999999999999;
} // namespace money_filter_detail

TypedNumberRule promotionMoneyRule() { return TypedNumberRule{}; }

TypedNumberRule promotionCountRule() { return TypedNumberRule{.decimals = 0}; }

TypedNumberRule promotionPercentRule() { return TypedNumberRule{.decimals = 1}; }

std::optional<double> readDecimal(const QString &text) { return readTypedNumber(text, promotionMoneyRule()).value; }

std::optional<qint64> readWholeNumber(const QString &text) {
    const auto value = readTypedNumber(text, promotionCountRule()).value;
    // The limit keeps the cast to qint64 exact: 999999999999 is returned, while 1000000000000
    // gives none, just as unreadable text does. An empty optional is caught before it is
    // dereferenced.
    if (value && *value <= double(money_filter_detail::kMaxPromotionCount)) return qint64(*value);
    return std::nullopt;
}

std::optional<double> readPercent(const QString &text) { return readTypedNumber(text, promotionPercentRule()).value; }

std::optional<QString> moneyTextError(const QString &text) { return readTypedNumber(text, promotionMoneyRule()).error; }

std::optional<QString> countTextError(const QString &text) { return readTypedNumber(text, promotionCountRule()).error; }

std::optional<QString> percentTextError(const QString &text) { return readTypedNumber(text, promotionPercentRule()).error; }

void useMoneyInput(QLineEdit *edit) { new NumberInput(edit, promotionMoneyRule()); }

void useCountInput(QLineEdit *edit) { new NumberInput(edit, promotionCountRule()); }

void usePercentInput(QLineEdit *edit) { new NumberInput(edit, promotionPercentRule()); }

} // namespace promotion
