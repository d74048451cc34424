#include "core/services/auth_service.h"

#include "core/errors/app_exception.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/session_json.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QTimeZone>

namespace {

const QString kSession = QString::fromLatin1(AuthService::kSessionKey);
const QString kShift = QString::fromLatin1(AuthService::kShiftKey);

QDateTime epochStartLocal() { return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime); }

// ISO-8601; a text without a zone is local wall-clock time, as the shift was written.
std::optional<QDateTime> parseIso(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const auto value = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!value.isValid()) return std::nullopt;
    return value;
}

Json isoOrNull(const std::optional<QDateTime> &value) {
    if (!value || !value->isValid()) return nullptr;
    // A UTC time is written with "Z", however it was built.
    const bool utc = value->timeSpec() == Qt::TimeZone && value->timeZone() == QTimeZone::utc();
    return json::str((utc ? value->toUTC() : *value).toString(Qt::ISODateWithMs));
}

} // namespace

AuthService::AuthService(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<Preferences> preferences)
    : secureStore_(std::move(secureStore)), preferences_(std::move(preferences)) {}

QCoro::Task<> AuthService::init() {
    bool restored = true;
    bool keyStoreMissing = false;
    std::optional<auth::AuthResponse> session;
    std::optional<pos::PosShiftEntity> shift;
    try {
        // Each store call is started in its own statement and then awaited: g++ 12 mishandles
        // temporaries that live across a co_await in the same full expression.
        std::optional<QString> text;
        try {
            auto reading = secureStore_->read(kSession);
            text = co_await std::move(reading);
        } catch (const SecureStoreUnavailable &) {
            // No key store on this machine: nothing stored is unreadable, there is just nothing.
            keyStoreMissing = true;
        }
        const auto legacy = preferences_->getString(kSession);
        if (!text && legacy) {
            // A session left in the preferences by an older version moves into the key store once.
            if (!keyStoreMissing) {
                auto migrating = secureStore_->write(kSession, *legacy);
                co_await std::move(migrating);
            }
            text = legacy;
        }
        // Never keep a token in the plain-text preferences, migrated or not.
        if (legacy) preferences_->remove(kSession);

        if (text) session = auth::authResponseFromJson(json::parse(text->toUtf8()));

        const auto shiftText = preferences_->getString(kShift);
        if (shiftText && !shiftText->isEmpty()) shift = posShiftFromJson(json::parse(shiftText->toUtf8()));
    } catch (const std::exception &) {
        // The failure's text may quote the stored session, so it is not logged.
        restored = false;
    }

    if (keyStoreMissing) qWarning() << "[AuthService] Key store not available; the session is kept in memory only";
    if (restored) {
        authResponse_ = std::move(session);
        posShift_ = std::move(shift);
        qInfo() << "[AuthService] Restored: session" << authResponse_.has_value() << "shift" << posShift_.has_value();
        co_return;
    }

    qWarning() << "[AuthService] Stored session or shift unreadable; both are deleted";
    bool removed = true;
    try {
        auto removing = secureStore_->remove(kSession);
        co_await std::move(removing);
    } catch (const std::exception &) {
        removed = false;
    }
    if (!removed) qWarning() << "[AuthService] Could not delete the stored session";
    preferences_->remove(kSession);
    preferences_->remove(kShift);
    authResponse_.reset();
    posShift_.reset();
    Q_EMIT userChanged(std::nullopt);
}

QCoro::Task<> AuthService::setAuth(auth::AuthResponse response) {
    auto storing = storeSession(std::move(response), /*clearShift*/ true);
    co_await std::move(storing);
}

QCoro::Task<bool> AuthService::saveAuthResponse(Json json, std::optional<QString> spentRefreshToken) {
    if (spentRefreshToken && getRefreshToken() != spentRefreshToken) co_return false;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a refresh answer must be an object"));
    auth::AuthResponse next;
    if (!authResponse_ || json.contains("user")) {
        next = auth::authResponseFromJson(json);
    } else {
        next = *authResponse_;
        // optString throws on a value that is neither text nor null: a failed refresh for the caller.
        if (auto access = json::optString(json, "access_token")) next.accessToken = std::move(access);
        if (auto refresh = json::optString(json, "refresh_token")) next.refreshToken = std::move(refresh);
    }
    // A refresh renews the tokens of the same sign-in; the cashier's open shift stays.
    auto storing = storeSession(std::move(next), /*clearShift*/ false);
    co_await std::move(storing);
    co_return true;
}

QCoro::Task<> AuthService::storeSession(auth::AuthResponse response, bool clearShift) {
    authResponse_ = std::move(response);
    if (clearShift) clearPosSession();
    const QString text = QString::fromUtf8(json::dump(auth::toJson(*authResponse_)));
    const auto user = authResponse_->user;

    bool written = true;
    bool keyStoreMissing = false;
    try {
        auto writing = secureStore_->write(kSession, text);
        co_await std::move(writing);
    } catch (const SecureStoreUnavailable &) {
        // Clearing and writing again cannot help without a key store.
        written = false;
        keyStoreMissing = true;
    } catch (const std::exception &) {
        written = false;
    }
    if (keyStoreMissing) {
        qInfo() << "[AuthService] Key store not available; the session is kept in memory only";
    } else if (!written) {
        try {
            auto removing = secureStore_->remove(kSession);
            co_await std::move(removing);
        } catch (const std::exception &) {
            // The second write below decides.
        }
        try {
            auto rewriting = secureStore_->write(kSession, text);
            co_await std::move(rewriting);
            written = true;
        } catch (const std::exception &) {
        }
        if (!written) qWarning() << "[AuthService] Session could not be stored; it is kept in memory only";
    }

    Q_EMIT userChanged(user);
}

void AuthService::setPosShift(pos::PosShiftEntity shift) {
    posShift_ = std::move(shift);
    if (!preferences_->setString(kShift, QString::fromUtf8(json::dump(posShiftToJson(*posShift_)))))
        qWarning() << "[AuthService] Cashier shift could not be stored";
}

void AuthService::clearPosSession() {
    posShift_.reset();
    preferences_->remove(kShift);
}

QCoro::Task<> AuthService::logout() {
    authResponse_.reset();
    clearPosSession();
    try {
        auto removing = secureStore_->remove(kSession);
        co_await std::move(removing);
    } catch (const std::exception &) {
        // Signed out in memory all the same.
    }
    Q_EMIT userChanged(std::nullopt);
}

std::optional<QString> AuthService::getAccessToken() const {
    return authResponse_ ? authResponse_->accessToken : std::nullopt;
}

std::optional<QString> AuthService::getRefreshToken() const {
    return authResponse_ ? authResponse_->refreshToken : std::nullopt;
}

std::optional<auth::User> AuthService::currentUser() const {
    return authResponse_ ? authResponse_->user : std::nullopt;
}

Json AuthService::posShiftToJson(const pos::PosShiftEntity &shift) {
    Json out = Json::object();
    out["id"] = json::str(shift.id);
    out["terminalId"] = json::str(shift.terminalId);
    out["cashierId"] = json::str(shift.cashierId);
    out["openingFloat"] = shift.openingFloat;
    out["closingCash"] = shift.closingCash ? Json(*shift.closingCash) : Json(nullptr);
    out["status"] = shift.status == pos::PosShiftStatus::closed ? "closed" : "open";
    out["openedAt"] = isoOrNull(shift.openedAt);
    out["closedAt"] = isoOrNull(shift.closedAt);
    out["notes"] = json::orNull(shift.notes);
    return out;
}

pos::PosShiftEntity AuthService::posShiftFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a stored shift must be an object"));
    pos::PosShiftEntity shift;
    shift.id = json::optString(json, "id").value_or(QString());
    shift.terminalId = json::optString(json, "terminalId").value_or(QString());
    shift.cashierId = json::optString(json, "cashierId").value_or(QString());
    shift.openingFloat = json::optNumber(json, "openingFloat").value_or(0.0);
    shift.closingCash = json::optNumber(json, "closingCash");
    const auto status = json.find("status");
    shift.status = status != json.end() && status->is_string() && status->get<std::string>() == "closed"
                       ? pos::PosShiftStatus::closed
                       : pos::PosShiftStatus::open;
    shift.openedAt = parseIso(json::optString(json, "openedAt")).value_or(epochStartLocal());
    shift.closedAt = parseIso(json::optString(json, "closedAt"));
    shift.notes = json::optString(json, "notes");
    return shift;
}

#include "moc_auth_service.cpp"
