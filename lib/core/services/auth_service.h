#pragma once

#include "core/services/auth_response.h"
#include "core/services/pos_shift_entity.h"
#include "core/utils/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Preferences;
class SecureStore;

// The one holder of the session (tokens and signed-in user) and of the cashier's open shift.
// `userChanged` is the user stream: it reaches only those connected at that moment.
class AuthService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSessionKey = "auth_response";
    static constexpr const char *kShiftKey = "pos_shift_v1";

    AuthService(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<Preferences> preferences);

    // Restores the stored session and shift; anything unreadable deletes both and announces nobody.
    QCoro::Task<> init();
    // A new session from sign-in, store choice, code or second-factor checks, profile completion:
    // clears the stored shift, stores the session and announces its user.
    QCoro::Task<> setAuth(auth::AuthResponse response);
    // Stores the answer of a token refresh. Unlike setAuth, the open shift survives a refresh.
    // Throws JsonReadError when the answer's tokens are of the wrong type. With `spentRefreshToken`
    // (the token the refresh used), an answer for a session that has gone meanwhile (signed out,
    // or another sign-in) stores nothing and gives false.
    QCoro::Task<bool> saveAuthResponse(Json json, std::optional<QString> spentRefreshToken = std::nullopt);
    void setPosShift(pos::PosShiftEntity shift);
    void clearPosSession();
    QCoro::Task<> logout();

    std::optional<QString> getAccessToken() const;
    std::optional<QString> getRefreshToken() const;
    const std::optional<auth::AuthResponse> &authResponse() const { return authResponse_; }
    std::optional<auth::User> currentUser() const;
    const std::optional<pos::PosShiftEntity> &posShift() const { return posShift_; }

    static Json posShiftToJson(const pos::PosShiftEntity &shift);
    static pos::PosShiftEntity posShiftFromJson(const Json &json);  // throws JsonReadError

Q_SIGNALS:
    void userChanged(const std::optional<auth::User> &user);

private:
    QCoro::Task<> storeSession(auth::AuthResponse response, bool clearShift);

    std::shared_ptr<SecureStore> secureStore_;
    std::shared_ptr<Preferences> preferences_;
    std::optional<auth::AuthResponse> authResponse_;
    std::optional<pos::PosShiftEntity> posShift_;
};
