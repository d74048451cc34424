#pragma once

#include "feature/auth/data/auth_requests.h"

#include <QList>
#include <QString>

#include <optional>

namespace auth {

// An entry of the profile form's gender choice: what the user reads and what the server gets.
struct ProfileGenderOption {
    QString label;
    QString value;
};

// "Male", "Female", "Other", in that order; the first is the form's starting choice.
const QList<ProfileGenderOption> &profileGenderOptions();

// The error under a name field: only a field without any character is refused (blanks pass).
std::optional<QString> profileNameError(const QString &name);

// The request the profile form sends: names trimmed at both ends, the chosen gender, no photo.
UpdateProfileRequest buildProfileRequest(const QString &firstName, const QString &lastName, const QString &gender);

} // namespace auth
