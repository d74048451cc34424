#pragma once

#include <optional>

class NumberInput;
class QLabel;
class QLineEdit;

namespace pos {

// A printer's port field read by the shared number input: a whole number from 1 to 65535, its
// message on `message` under the field.
NumberInput *attachPortInput(QLineEdit *edit, QLabel *message);

// The port the field holds: the default port while it is empty (its hint shows it), none while its
// text is no port.
std::optional<int> portIn(const NumberInput &input);

} // namespace pos
