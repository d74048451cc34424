#pragma once

#include <QString>

#include <optional>

class QLineEdit;

namespace promotion {

// The money fields of the promotion forms: the longest leading part of `text` made of one or more
// digits, an optional point and at most two digits ("12.345" keeps "12.34", "1.2.3" keeps "1.2");
// a text that does not begin with a digit becomes empty.
QString moneyFilter(const QString &text);
// Every character other than 0 to 9 dropped.
QString digitsOnly(const QString &text);

// The trimmed text read as a decimal or a whole number; none when empty or unreadable.
std::optional<double> readDecimal(const QString &text);
std::optional<qint64> readWholeNumber(const QString &text);

// Applies the filter to the edit's text after every change, typed, pasted or set.
void useMoneyFilter(QLineEdit *edit);
void useDigitsOnly(QLineEdit *edit);

} // namespace promotion
