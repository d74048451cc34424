#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace auth {

// One line of the live checklist under the new-password field.
struct PasswordHintLine {
    QString text;
    bool met = false;
    bool operator==(const PasswordHintLine &) const = default;
};

// The checklist for `password`, in display order. It shows only three of the rules of the
// strong-password check; the others are enforced when the form is sent.
QList<PasswordHintLine> passwordHintLines(const QString &password);

// The error under the identifier field of the forgot-password form; none when it may be sent.
std::optional<QString> forgotPasswordIdentifierError(const QString &identifier);

// The errors under the two fields of the new-password form; none when the field passes.
std::optional<QString> newPasswordError(const QString &password);
std::optional<QString> confirmPasswordError(const QString &password, const QString &confirmation);

} // namespace auth
