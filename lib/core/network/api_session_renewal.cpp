#include "core/network/api_session_renewal.h"

#include "core/network/api_envelope_reader.h"
#include "core/services/auth_service.h"
#include "core/state/shared_task.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <utility>

namespace api_transport {

namespace {

const QString kRetryHeader = QStringLiteral("x-retry");
const QString kAuthRetryExtra = QStringLiteral("auth_retry");

// How a token refresh ended. `superseded`: the session it was for has gone meanwhile (signed
// out, or another sign-in); its answer is dropped and the session now in place is left alone.
enum class Renewal { renewed, failed, superseded };

SharedTask<bool> &pendingRenewal() {
    static SharedTask<bool> renewal;
    return renewal;
}

// Asks for new tokens on the renewal connection; renewed only when a usable session was stored.
QCoro::Task<Renewal> refreshToken(std::shared_ptr<AuthService> session, std::shared_ptr<LowDelayHttp> connection,
                                  AppConfig settings) {
    if (!session) co_return Renewal::failed;
    const auto refresh = session->getRefreshToken();
    if (!refresh || refresh->isEmpty()) co_return Renewal::failed;

    Prepared req;
    req.method = "POST";
    req.path = QStringLiteral("auth/refresh");
    req.body = Json{{"refresh_token", refresh->toStdString()}};
    setHeader(req.headers, QStringLiteral("Authorization"), bearer(settings.appToken));
    setHeader(req.headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    setHeader(req.headers, QStringLiteral("Accept"), QStringLiteral("application/json"));

    Exchange ex;
    bool sent = true;
    try {
        const QUrl url = resolveUrl(settings.apiBaseUrl, req.path, {});
        auto sending = transmit(connection.get(), req, url, kRenewalLogLimit);
        ex = co_await std::move(sending);
    } catch (...) {
        sent = false;
    }
    // Whatever the answer says, it is about a session that may have gone while it was on its
    // way: neither its tokens nor its failure may touch the session in place now.
    if (session->getRefreshToken() != refresh) co_return Renewal::superseded;
    if (!sent || ex.status != 200) co_return Renewal::failed;
    const auto body = json::tryParse(ex.body);
    if (!body || !body->is_object()) co_return Renewal::failed;
    // An answer without a new access token is no renewal, whatever its status says.
    const auto access = body->find("access_token");
    if (access == body->end() || !access->is_string() || access->get<std::string>().empty())
        co_return Renewal::failed;

    Renewal result = Renewal::renewed;
    try {
        auto saving = session->saveAuthResponse(*body, refresh);
        if (!co_await std::move(saving)) result = Renewal::superseded;
    } catch (...) {
        result = Renewal::failed;
    }
    co_return result;
}

// Runs once for every request that meets the expired session; a failure signs the user out.
QCoro::Task<bool> renewSession(std::shared_ptr<AuthService> session, std::shared_ptr<LowDelayHttp> connection,
                               AppConfig settings) {
    // The shared run must be registered before it can end, so never finish without suspending.
    auto tick = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(tick);
    auto refreshing = refreshToken(session, connection, settings);
    const Renewal result = co_await std::move(refreshing);
    if (result == Renewal::superseded)
        qInfo().noquote() << "[ApiClient] The session changed during the token refresh; its answer is dropped";
    if (result == Renewal::failed && session) {
        qWarning().noquote() << "[ApiClient] Token refresh failed; signing out";
        try {
            auto leaving = session->logout();
            co_await std::move(leaving);
        } catch (...) {
            qWarning().noquote() << "[ApiClient] Sign-out after a failed refresh failed";
        }
    }
    co_return result == Renewal::renewed;
}

} // namespace

SessionRenewal::SessionRenewal(std::shared_ptr<AuthService> auth, AppConfig config)
    : auth_(std::move(auth)), config_(std::move(config)) {}

std::optional<QString> SessionRenewal::currentAccessToken() const {
    auto access = auth_ ? auth_->getAccessToken() : std::nullopt;
    if (access && access->isEmpty()) access.reset();
    return access;
}

QString SessionRenewal::sessionOrAppToken() const {
    const auto access = auth_ ? auth_->getAccessToken() : std::nullopt;
    return bearer(access && !access->isEmpty() ? *access : config_.appToken);
}

bool SessionRenewal::renewedSinceSent(const Prepared &req) const {
    const auto now = currentAccessToken();
    return req.sessionToken && now && *now != *req.sessionToken;
}

bool SessionRenewal::shouldRefreshToken(const Prepared &req, const TransportFailure &failure) const {
    if (findHeader(req.headers, kRetryHeader)) return false;
    if (dynamic_cast<const ExpiredTokenException *>(failure.error.get())) return true;
    if (failure.status != 401 && failure.status != 500) return false;
    if (!failure.body) return false;
    const auto text = bodyMessageText(failure.body->get());
    return text && ApiErrorInterceptor::isExpiredTokenText(*text);
}

bool SessionRenewal::isRefreshRequest(const Prepared &req) {
    return req.path.toLower().contains(QLatin1String("auth/refresh"));
}

int SessionRenewal::attemptOf(const Prepared &req) {
    return req.extra.value(kAuthRetryExtra, 0).toInt();
}

Prepared SessionRenewal::retry(const Prepared &failed, int attempt) const {
    Prepared next = failed;
    setHeader(next.headers, QStringLiteral("Authorization"), sessionOrAppToken());
    setHeader(next.headers, kRetryHeader, QStringLiteral("true"));
    next.extra.insert(kAuthRetryExtra, attempt);
    next.sessionToken = currentAccessToken();
    return next;
}

QCoro::Task<bool> SessionRenewal::joinRenewal() {
    std::function<QCoro::Task<bool>()> start = [session = auth_, connection = connection_, settings = config_] {
        return renewSession(session, connection, settings);
    };
    bool renewed = false;
    try {
        auto waiting = pendingRenewal().run(std::move(start));
        renewed = co_await std::move(waiting);
    } catch (...) {
        renewed = false;
    }
    co_return renewed;
}

} // namespace api_transport
