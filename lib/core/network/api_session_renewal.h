#pragma once

// Inside the network module only: the session's tokens on a request, and the one renewal of an
// expired session that every request meeting it waits for before it goes out again.

#include "core/network/api_transport.h"

#include <memory>

namespace api_transport {

class SessionRenewal {
public:
    SessionRenewal(std::shared_ptr<AuthService> auth, AppConfig config);

    std::optional<QString> currentAccessToken() const;
    // The session's bearer, else the application's.
    QString sessionOrAppToken() const;
    // The session was renewed after this request went out: its expiry is already dealt with.
    bool renewedSinceSent(const Prepared &req) const;

    // The failure is an expired session that a renewal may mend (never for a request sent again).
    bool shouldRefreshToken(const Prepared &req, const TransportFailure &failure) const;
    static bool isRefreshRequest(const Prepared &req);
    // How often the request has gone out again after a renewal.
    static int attemptOf(const Prepared &req);
    // The request as it goes out again, on the session in place now.
    Prepared retry(const Prepared &failed, int attempt) const;

    // Starts the renewal, or waits for the one in progress; false when it failed in any way.
    QCoro::Task<bool> joinRenewal();

private:
    std::shared_ptr<AuthService> auth_;
    AppConfig config_;
    // The renewal has connections of its own.
    std::shared_ptr<LowDelayHttp> connection_ = std::make_shared<LowDelayHttp>();
};

} // namespace api_transport
