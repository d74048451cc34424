#pragma once

#include "core/platform/platform_unavailable.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What an outside account provider hands back; `idToken` is a secret and is never logged.
struct AccountCredential {
    QString provider;
    QString idToken;
    QString email;
    QString displayName;
    bool operator==(const AccountCredential &) const = default;
};

// Sign-in with an outside account provider.
class AccountSignIn {
public:
    virtual ~AccountSignIn() = default;
    // nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<AccountCredential>> signIn(QString provider) = 0;
    virtual QCoro::Task<> signOut() = 0;
};

class UnavailableAccountSignIn final : public AccountSignIn {
public:
    QCoro::Task<std::optional<AccountCredential>> signIn(QString) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.outside_sign_in"));
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override { co_return; }
};
