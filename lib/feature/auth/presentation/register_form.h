#pragma once

#include "feature/auth/data/auth_requests.h"

#include <QString>

#include <optional>

namespace auth {

// The registration form's texts as typed, its checks and the request it makes.
struct RegisterForm {
    QString storeName;
    QString email;
    QString phone;
    QString password;

    // The message shown under each field; none where the field passes. The phone never fails.
    struct Errors {
        std::optional<QString> storeName;
        std::optional<QString> email;
        std::optional<QString> password;
        bool any() const { return storeName || email || password; }
        bool operator==(const Errors &) const = default;
    };
    Errors validate() const;

    // The user name is the e-mail's part before its first "@"; the name is a fixed "New User"
    // that the profile set-up replaces. The password travels exactly as typed.
    RegisterRequest request() const;
};

} // namespace auth
