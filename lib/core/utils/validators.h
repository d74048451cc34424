#pragma once

#include <QString>

#include <optional>

// Sign-in form validators: an error message to show under the field, or none when valid.
class Validators {
public:
    // An e-mail address or a phone number (an optional "+" and 10 to 15 digits); not trimmed.
    static std::optional<QString> validateIdentifier(const std::optional<QString> &value);
    // At least 8 characters with an upper-case and a lower-case letter, a digit and a special character.
    static std::optional<QString> validatePassword(const std::optional<QString> &value);
};
