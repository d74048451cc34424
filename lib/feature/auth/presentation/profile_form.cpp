/*
 * Supplies the profile form with its gender choices, the check for its name fields and the
 * finished request.
 */
#include "feature/auth/presentation/profile_form.h"

namespace auth {

const QList<ProfileGenderOption> &profileGenderOptions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<ProfileGenderOption> options{
        {QStringLiteral("Male"), QStringLiteral("male")},
        {QStringLiteral("Female"), QStringLiteral("female")},
        {QStringLiteral("Other"), QStringLiteral("other")},
    };
    return options;
}

std::optional<QString> profileNameError(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
}

UpdateProfileRequest buildProfileRequest(const QString &firstName, const QString &lastName, const QString &gender) {
    return UpdateProfileRequest{firstName.trimmed(), lastName.trimmed(), gender, std::nullopt};
}

} // namespace auth
