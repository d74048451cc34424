#include "support/standin_fixture.h"

#include "backend.h"
#include "marketplace_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>

#include <stdexcept>

namespace testing_support {

namespace {

// Seeding hashes every demo password, most of a stand-in's start-up (seconds under the sanitizers).
// A run of the suite shares one template per product count among all its processes, in the
// folder CTest names, for the build of the stand-in it names; a process started by hand seeds
// its own in a private folder kept until exit. Every stand-in starts from a copy.
QString seedTemplate(const QString &file, int posProductCount) {
    standin::ServerOptions options;
    options.databasePath = file;
    options.posProductCount = posProductCount;
    standin::Backend seeded(options);  // closing it folds the write-ahead log into the file
    return file;
}

// The build of the stand-in names its templates. Empty when CTest names no build.
QString sharedTemplateBuild() {
    const QFileInfo library(qEnvironmentVariable("ORVANE_TEST_SEED_KEY"));
    if (!library.exists()) return {};
    return QStringLiteral("seeded-%1-%2-").arg(library.size()).arg(library.lastModified().toMSecsSinceEpoch());
}

constexpr qint64 kTemplateLifetimeSecs = 30 * 60;

// The period a template of this build was seeded in, from the rest of its name ("p<period>-...");
// -1 for a name of an older scheme.
qint64 templatePeriod(const QString &rest) {
    if (!rest.startsWith(QLatin1Char('p'))) return -1;
    bool ok = false;
    const qint64 period = rest.mid(1, rest.indexOf(QLatin1Char('-')) - 1).toLongLong(&ok);
    return ok ? period : -1;
}

QString sharedTemplate(int posProductCount) {
    const QString folder = qEnvironmentVariable("ORVANE_TEST_SEED_FOLDER");
    const QString build = sharedTemplateBuild();
    if (folder.isEmpty() || build.isEmpty() || !QDir().mkpath(folder)) return {};
    QDir dir(folder);
    // Demo data is dated from the moment it was seeded ("an hour ago"), so a template serves
    // for half an hour. The local day and the zone's offset name it too: tests run in other
    // time zones (one process moves its own) and processes on different local days keep
    // templates of their own side by side.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 period = now.toSecsSinceEpoch() / kTemplateLifetimeSecs;
    const QString periodPrefix = build + QStringLiteral("p%1-").arg(period);
    const QString file = dir.filePath(periodPrefix + QStringLiteral("%1-%2-%3.sqlite")
                                                         .arg(now.date().toString(Qt::ISODate))
                                                         .arg(now.offsetFromUtc())
                                                         .arg(posProductCount));
    if (QFileInfo::exists(file)) return file;
    QLockFile lock(dir.filePath(QStringLiteral("seeding.lock")));
    lock.setStaleLockTime(0);  // a crashed seeder leaves its lock behind; its process id tells
    if (!lock.lock()) return {};
    if (QFileInfo::exists(file)) return file;
    // Templates of earlier builds and periods go; a process still copying one keeps its open file.
    for (const auto &old : dir.entryList({QStringLiteral("seeded-*")}, QDir::Files))
        if (!old.startsWith(build) || templatePeriod(old.mid(build.size())) < period) dir.remove(old);
    const QString partial = dir.filePath(QStringLiteral("partial-%1.sqlite").arg(QCoreApplication::applicationPid()));
    QFile::remove(partial);
    seedTemplate(partial, posProductCount);
    for (const auto &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(partial + suffix);
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        return QFileInfo::exists(file) ? file : QString();
    }
    return file;
}

QMap<int, QString> &knownTemplates() {
    static QMap<int, QString> paths;
    return paths;
}

QString seededTemplate(int posProductCount) {
    static QTemporaryDir dir;
    auto &paths = knownTemplates();
    if (const auto it = paths.constFind(posProductCount); it != paths.cend()) return *it;
    QString file = sharedTemplate(posProductCount);
    if (file.isEmpty()) {
        if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder for the seeded database");
        file = seedTemplate(dir.filePath(QStringLiteral("seeded-%1.sqlite").arg(posProductCount)), posProductCount);
    }
    paths.insert(posProductCount, file);
    return file;
}

} // namespace

StandinServer::StandinServer(Options options) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder for the stand-in");
    if (!QFile::copy(seededTemplate(options.posProductCount), databasePath())) {
        // A shared template of an earlier build or day may have gone since: seed it again once.
        knownTemplates().remove(options.posProductCount);
        if (!QFile::copy(seededTemplate(options.posProductCount), databasePath()))
            throw std::runtime_error("cannot copy the seeded database for the stand-in");
    }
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
