/*
 * Gives JSON values and decimals the text and hash forms that the record templates build on.
 */
#include "core/utils/record_text_form.h"

#include <nlohmann/json.hpp>

namespace record_text {

QString rawText(const JsonValue &value) {
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

std::size_t rawHash(const JsonValue &value) {
    // Integer 2 and decimal 2.0 compare equal but would hash apart by kind, so numbers are hashed
    // as doubles.
    if (value->is_number()) return ::qHash(value->get<double>());
    return std::hash<Json>{}(*value);
}

QString decimalText(double value) {
    // The shortest form that reads back as the same number.
    QString text = QString::number(value, 'g', 15);
    // 0.1 survives 15 digits; 0.1 + 0.2 needs 17.
    if (text.toDouble() != value) text = QString::number(value, 'g', 17);
    // The "n" test keeps "nan" and "inf" from gaining a ".0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace record_text
