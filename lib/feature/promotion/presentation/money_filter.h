#pragma once

#include "core/utils/typed_number.h"

#include <QString>

#include <optional>

class QLineEdit;

namespace promotion {

// The promotion forms' amounts (dollars to the cent) and counts (whole numbers), read by the one
// reader of typed numbers; neither takes a minus.
TypedNumberRule promotionMoneyRule();
TypedNumberRule promotionCountRule();
// A percentage to one decimal (23.8), no minus.
TypedNumberRule promotionPercentRule();

// The text read by those rules; none when empty or when it is no such number.
std::optional<double> readDecimal(const QString &text);
std::optional<qint64> readWholeNumber(const QString &text);
std::optional<double> readPercent(const QString &text);
// Why the text is no amount or no count, in words; none for an empty or readable text.
std::optional<QString> moneyTextError(const QString &text);
std::optional<QString> countTextError(const QString &text);
std::optional<QString> percentTextError(const QString &text);

// The edit keeps every key typed and is read by the shared number input.
void useMoneyInput(QLineEdit *edit);
void useCountInput(QLineEdit *edit);
void usePercentInput(QLineEdit *edit);

} // namespace promotion
