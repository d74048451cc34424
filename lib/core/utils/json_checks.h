#pragma once

// Answers are read against what the rules allow: what reads but cannot be true is refused in words.

#include "core/errors/app_exception.h"

#include <QVariantMap>

#include <cstddef>
#include <optional>

// An answer that reads but says what no rule allows: a figure below zero that never can be,
// figures that contradict each other, more rows than were asked for. Its message is the words the
// user reads, in the language in use when the answer was read, never the generic failure.
class RefusedAnswer : public JsonReadError {
public:
    using JsonReadError::JsonReadError;
    std::optional<QString> messageKey() const override { return std::nullopt; }
    APP_EXCEPTION_KIND(RefusedAnswer)
};

// Defined with the other json helpers, in json.cpp.
namespace json {

// Throws RefusedAnswer with the text of `key`.
[[noreturn]] void refuseAnswer(const QString &key, const QVariantMap &args = {});

// Refuses a figure below zero, naming the record (its name, else its id) and the field.
void requireNotBelowZero(double value, const QString &record, const char *field);
void requireNotBelowZero(const std::optional<double> &value, const QString &record, const char *field);

// Refuses an answer holding more rows than the `limit` its request sent; a limit of 0 or less
// asks for no particular number.
void requireRowsWithin(std::size_t sent, int limit);

} // namespace json
