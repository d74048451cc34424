#pragma once

#include "realtime_hub.h"
#include "server_options.h"
#include "store/json_text.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QTcpSocket;

namespace standin {

class Backend;
class RequestKeys;
class Router;
struct Reply;
struct Request;

// The local marketplace stand-in: REST under "/api/v1/" on 127.0.0.1, state in one SQLite file.
// Runs on the thread that created it; answers never block the event loop.
class MarketplaceServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit MarketplaceServer(ServerOptions options, QObject *parent = nullptr);
    ~MarketplaceServer() override;

    // Opens (seeding a new file), registers the routes and listens. False with `error` set when
    // the database cannot be opened or the port cannot be bound.
    bool start(QString *error = nullptr);

    quint16 port() const { return port_; }
    // "http://127.0.0.1:PORT/api/v1/"
    QUrl baseUrl() const;
    QString appToken() const { return options_.appToken; }

    // Valid after start(): later features mount their collections and calls here.
    Router &router();
    Backend &backend();

    // Test hooks: reachable from C++ only, never over HTTP.
    QString latestCode(const QString &identifier) const;
    void expireAccessTokens();
    QList<RecordedRequest> requests() const { return recorded_; }
    int requestCount(const QString &pathSuffix) const;
    void clearRequests() { recorded_.clear(); }
    // Answers to requests whose path ends with `pathSuffix` are worked out as usual (tokens are
    // spent, records written) but held back until releaseHeldAnswers(); holding stops there too.
    void holdAnswers(const QString &pathSuffix);
    // Sends every held answer in arrival order and gives how many went out.
    int releaseHeldAnswers();
    // Sends only the latest held answer (an older request answered after a newer one); holding goes on.
    bool releaseNewestHeldAnswer();
    int heldAnswerCount() const;
    // Streamed answers still being written or held open.
    int openStreamCount() const;

    // The realtime channel "/ws/notifications" (valid after start()): pushes {"type":"notification",
    // ...event} to the connections that joined the user's room or subscribed to the store's topic,
    // and gives the number reached.
    int pushNotification(Json event, QString userId);
    int pushStoreNotification(Json event, QString storeId);
    // A raw text frame to the user's room, for malformed-frame tests.
    int pushRealtimeText(QString text, QString userId);
    void dropRealtimeConnections();
    int realtimeConnectionCount() const;
    // Every JSON object the realtime clients sent, in arrival order.
    QList<RealtimeMessage> realtimeMessages() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply dispatch(Request &request, const QStringList &segments);
    void authorize(Request &request, int routeCaller) const;
    void send(QTcpSocket *socket, const Reply &reply);
    void sendStream(QTcpSocket *socket, const Reply &reply);

    ServerOptions options_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RequestKeys> requestKeys_;
    std::unique_ptr<RealtimeHub> realtime_;
    quint16 port_ = 0;
    QList<RecordedRequest> recorded_;
    QStringList holdSuffixes_;
    struct HeldAnswer;
    QList<HeldAnswer> held_;
    QList<QPointer<QTcpSocket>> streams_;
};

} // namespace standin
