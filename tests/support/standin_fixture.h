#pragma once

#include "marketplace_server.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace testing_support {

struct StandinOptions {
    int accessTtlSeconds = 900;
    bool testRoutes = true;
    QString appToken = QStringLiteral("test-app-token");
};

// The marketplace stand-in, in-process on this thread's event loop, on a free loopback port with
// a fresh seeded SQLite file in its own temporary folder. Throws std::runtime_error when it
// cannot start. Requests are answered while the test spins the event loop (await, waitUntil).
class StandinServer {
public:
    using Options = StandinOptions;

    StandinServer() : StandinServer(Options()) {}
    explicit StandinServer(Options options);
    ~StandinServer();

    QUrl baseUrl() const { return server_->baseUrl(); }  // "http://127.0.0.1:PORT/api/v1/"
    quint16 port() const { return server_->port(); }
    QString appToken() const { return server_->appToken(); }
    QString databasePath() const;

    // Requests received so far (method, path without query, lower-case headers, body).
    int requestCount(const QString &pathSuffix) const { return server_->requestCount(pathSuffix); }
    QList<standin::RecordedRequest> requests() const { return server_->requests(); }
    void clearRequests() { server_->clearRequests(); }
    // Holds back the answers to requests whose path ends with `pathSuffix` (they are still worked
    // out and logged) until releaseHeldAnswers(), which sends them and stops holding.
    void holdAnswers(const QString &pathSuffix) { server_->holdAnswers(pathSuffix); }
    int releaseHeldAnswers() { return server_->releaseHeldAnswers(); }
    int heldAnswerCount() const { return server_->heldAnswerCount(); }

    void expireAccessTokens() { server_->expireAccessTokens(); }
    // The last one-time code issued to the account of `identifier`; empty when none.
    QString latestCode(const QString &identifier) const { return server_->latestCode(identifier); }

    // The realtime channel "/ws/notifications".
    int pushNotification(const standin::Json &event, const QString &userId) { return server_->pushNotification(event, userId); }
    int pushStoreNotification(const standin::Json &event, const QString &storeId) {
        return server_->pushStoreNotification(event, storeId);
    }
    int pushRealtimeText(const QString &text, const QString &userId) { return server_->pushRealtimeText(text, userId); }
    void dropRealtimeConnections() { server_->dropRealtimeConnections(); }
    int realtimeConnectionCount() const { return server_->realtimeConnectionCount(); }
    QList<standin::RealtimeMessage> realtimeMessages() const { return server_->realtimeMessages(); }

    // The server itself, to mount collections or routes a test needs.
    standin::MarketplaceServer &server() { return *server_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<standin::MarketplaceServer> server_;
};

} // namespace testing_support
