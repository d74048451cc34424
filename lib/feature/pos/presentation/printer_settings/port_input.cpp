/*
 * Binds a text field to whole-number port input and reads the result back, with PrinterConfig's
 * default port as both hint and fallback.
 */
#include "feature/pos/presentation/printer_settings/port_input.h"

#include "core/widgets/number_input.h"
#include "feature/pos/printing/printer_config.h"

#include <QLineEdit>

namespace pos {

NumberInput *attachPortInput(QLineEdit *edit, QLabel *message) {
    edit->setPlaceholderText(QString::number(PrinterConfig{}.port));
    return new NumberInput(edit, {.decimals = 0, .minimum = 1, .maximum = 65535}, message);
}

std::optional<int> portIn(const NumberInput &input) {
    if (!input.isValid()) return std::nullopt;
    // Valid input without a value is an empty field.
    if (const auto value = input.value()) return int(*value);
    return PrinterConfig{}.port;
}

} // namespace pos
