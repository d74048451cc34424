#include "support/standin_fixture.h"

#include "backend.h"
#include "marketplace_server.h"

#include <QFile>
#include <QMap>

#include <stdexcept>

namespace testing_support {

namespace {

// Seeding hashes every demo password, most of a stand-in's start-up: the first stand-in of the
// process seeds a file in a private folder kept until exit, and every stand-in starts from a copy.
// One template for each product count asked for.
QString seededTemplate(int posProductCount) {
    static QTemporaryDir dir;
    static QMap<int, QString> paths;
    if (const auto it = paths.constFind(posProductCount); it != paths.cend()) return *it;
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder for the seeded database");
    const QString file = dir.filePath(QStringLiteral("seeded-%1.sqlite").arg(posProductCount));
    {
        standin::ServerOptions options;
        options.databasePath = file;
        options.posProductCount = posProductCount;
        standin::Backend seeded(options);  // closing it folds the write-ahead log into the file
    }
    paths.insert(posProductCount, file);
    return file;
}

} // namespace

StandinServer::StandinServer(Options options) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder for the stand-in");
    if (!QFile::copy(seededTemplate(options.posProductCount), databasePath()))
        throw std::runtime_error("cannot copy the seeded database for the stand-in");
    standin::ServerOptions serverOptions;
    serverOptions.databasePath = databasePath();
    serverOptions.appToken = options.appToken;
    serverOptions.accessTtlSeconds = options.accessTtlSeconds;
    serverOptions.testRoutes = options.testRoutes;
    serverOptions.recordRequests = true;
    server_ = std::make_unique<standin::MarketplaceServer>(serverOptions);
    QString error;
    if (!server_->start(&error)) throw std::runtime_error(("stand-in did not start: " + error).toStdString());
}

StandinServer::~StandinServer() = default;

QString StandinServer::databasePath() const { return dir_.filePath(QStringLiteral("standin.sqlite")); }

QUrl StandinServer::baseUrl() const { return server_->baseUrl(); }
quint16 StandinServer::port() const { return server_->port(); }
QString StandinServer::appToken() const { return server_->appToken(); }

int StandinServer::requestCount(const QString &pathSuffix) const { return server_->requestCount(pathSuffix); }
QList<standin::RecordedRequest> StandinServer::requests() const { return server_->requests(); }
void StandinServer::clearRequests() { server_->clearRequests(); }
void StandinServer::holdAnswers(const QString &pathSuffix) { server_->holdAnswers(pathSuffix); }
int StandinServer::releaseHeldAnswers() { return server_->releaseHeldAnswers(); }
int StandinServer::heldAnswerCount() const { return server_->heldAnswerCount(); }

void StandinServer::expireAccessTokens() { server_->expireAccessTokens(); }
QString StandinServer::latestCode(const QString &identifier) const { return server_->latestCode(identifier); }

int StandinServer::pushNotification(const standin::Json &event, const QString &userId) {
    return server_->pushNotification(event, userId);
}
int StandinServer::pushStoreNotification(const standin::Json &event, const QString &storeId) {
    return server_->pushStoreNotification(event, storeId);
}
int StandinServer::pushRealtimeText(const QString &text, const QString &userId) {
    return server_->pushRealtimeText(text, userId);
}
void StandinServer::dropRealtimeConnections() { server_->dropRealtimeConnections(); }
int StandinServer::realtimeConnectionCount() const { return server_->realtimeConnectionCount(); }
QList<standin::RealtimeMessage> StandinServer::realtimeMessages() const { return server_->realtimeMessages(); }

} // namespace testing_support
