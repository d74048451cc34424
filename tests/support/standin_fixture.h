#pragma once

#include "server_options.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <memory>

// Included by every integration test: the server's own headers (json, the HTTP server) stay out;
// a test that reaches into server() includes "marketplace_server.h" itself.
namespace standin {
class MarketplaceServer;
struct RealtimeMessage;
using Json = nlohmann::ordered_json;
} // namespace standin

namespace testing_support {

struct StandinOptions {
    int accessTtlSeconds = 900;
    bool testRoutes = true;
    QString appToken = QStringLiteral("test-app-token");
    int posProductCount = 0;  // above 0: PP01 seeded with this many generated products
};

// The marketplace stand-in, in-process on this thread's event loop, on a free loopback port with
// a fresh seeded SQLite file in its own temporary folder (a copy of demo data seeded once per
// process). Throws std::runtime_error when it cannot start. Requests are answered while the test
// spins the event loop (await, waitUntil).
class StandinServer {
public:
    using Options = StandinOptions;

    StandinServer() : StandinServer(Options()) {}
    explicit StandinServer(Options options);
    ~StandinServer();

    QUrl baseUrl() const;  // "http://127.0.0.1:PORT/api/v1/"
    quint16 port() const;
    QString appToken() const;
    QString databasePath() const;

    // Requests received so far (method, path without query, lower-case headers, body, query).
    int requestCount(const QString &pathSuffix) const;
    QList<standin::RecordedRequest> requests() const;
    void clearRequests();
    // Holds back the answers to requests whose path ends with `pathSuffix` (they are still worked
    // out and logged) until releaseHeldAnswers(), which sends them and stops holding.
    void holdAnswers(const QString &pathSuffix);
    int releaseHeldAnswers();
    int heldAnswerCount() const;

    void expireAccessTokens();
    // The last one-time code issued to the account of `identifier`; empty when none.
    QString latestCode(const QString &identifier) const;

    // The realtime channel "/ws/notifications".
    int pushNotification(const standin::Json &event, const QString &userId);
    int pushStoreNotification(const standin::Json &event, const QString &storeId);
    int pushRealtimeText(const QString &text, const QString &userId);
    void dropRealtimeConnections();
    int realtimeConnectionCount() const;
    QList<standin::RealtimeMessage> realtimeMessages() const;

    // The server itself, to mount collections or routes a test needs.
    standin::MarketplaceServer &server() { return *server_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<standin::MarketplaceServer> server_;
};

} // namespace testing_support
