/*
 * Puts Qt's network classes behind the plain interfaces the rest of the program uses. A static
 * engine object is registered while the module loads, and its factory methods build a new wrapper
 * at each call. A wrapper forwards calls to the Qt object it holds and passes that object's
 * signals on as its own. Web replies differ in ownership: the Qt reply belongs to its client's
 * manager and can vanish first, so their wrapper checks for null before each use.
 */
#include "core/network/qt_network_parts.h"

#include "core/network/api_client.h"
#include "core/platform/library_modules.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QWebSocket>

QtWebReply::QtWebReply(QNetworkReply *reply, QObject *parent) : WebReply(parent), reply_(reply) {
    finished_ = reply->isFinished();
    connect(reply, &QNetworkReply::metaDataChanged, this, &WebReply::metaDataChanged);
    connect(reply, &QIODevice::readyRead, this, &WebReply::readyRead);
    connect(reply, &QNetworkReply::finished, this, [this] {
        // Set before the signal goes out, so a slot that asks isFinished() already gets true.
        finished_ = true;
        Q_EMIT finished();
    });
    // A reply that goes with its manager before it finished ends the wait for it.
    connect(reply, &QObject::destroyed, this, [this] {
        // A reply destroyed after a normal end must not announce itself twice. When it does go
        // early, reply_ is already null here, so listeners find failed() true and no status.
        if (finished_) return;
        finished_ = true;
        Q_EMIT finished();
    });
}

QtWebReply::~QtWebReply() {
    if (!reply_) return;
    // Disconnecting comes first because abort() emits finished() at once, which would otherwise
    // reach listeners through a wrapper being destroyed. deleteLater() lets the reply outlive a
    // signal of its own that may still be running.
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
    reply_->deleteLater();
}

bool QtWebReply::isFinished() const { return finished_ || !reply_ || reply_->isFinished(); }

std::optional<int> QtWebReply::status() const {
    if (!reply_) return std::nullopt;
    const QVariant value = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

std::optional<qint64> QtWebReply::contentLength() const {
    if (!reply_) return std::nullopt;
    const QVariant value = reply_->header(QNetworkRequest::ContentLengthHeader);
    return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

// Qt counts HTTP error statuses as errors too: a 404 gives failed() true, status() 404 and
// errorName() "ContentNotFoundError". A reply that is gone reads as "OperationCanceledError".
bool QtWebReply::failed() const { return !reply_ || reply_->error() != QNetworkReply::NoError; }

QString QtWebReply::errorName() const {
    const QNetworkReply::NetworkError error = reply_ ? reply_->error() : QNetworkReply::OperationCanceledError;
    if (error == QNetworkReply::NoError) return {};
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

qint64 QtWebReply::bytesAvailable() const { return reply_ ? reply_->bytesAvailable() : 0; }

// An aborted reply is closed, and reading a closed device only makes Qt log a warning, so it gives
// an empty array instead.
QByteArray QtWebReply::readAll() { return reply_ && reply_->isOpen() ? reply_->readAll() : QByteArray(); }

// Unlike the destructor this leaves the signals connected, so an abort under way still ends in
// finished() and wakes whoever waits.
void QtWebReply::abort() {
    if (reply_) reply_->abort();
}

QtLocalLink::QtLocalLink(QLocalSocket *socket, QObject *parent)
    : LocalLink(parent), socket_(socket ? socket : new QLocalSocket) {
    // A socket accepted by a QLocalServer starts as the server's child; taking it over here lets
    // the link outlive the listener.
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::connected, this, &LocalLink::connected);
    connect(socket_, &QLocalSocket::disconnected, this, &LocalLink::disconnected);
    connect(socket_, &QIODevice::readyRead, this, &LocalLink::readyRead);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        Q_EMIT failed(socket_->errorString(), error == QLocalSocket::PeerClosedError);
    });
}

void QtLocalLink::connectToServer(const QString &name) { socket_->connectToServer(name); }
void QtLocalLink::disconnectFromServer() { socket_->disconnectFromServer(); }
qint64 QtLocalLink::bytesAvailable() const { return socket_->bytesAvailable(); }
QByteArray QtLocalLink::readAll() { return socket_->readAll(); }
qint64 QtLocalLink::write(const QByteArray &bytes) { return socket_->write(bytes); }
bool QtLocalLink::flush() { return socket_->flush(); }

namespace {

class QtWebClient final : public WebClient {
public:
    QtWebClient(const QString &cacheDirectory, qint64 cacheBytes) {
        if (cacheDirectory.isEmpty()) return;
        // The cache works only once it has a directory, which is why an empty path leaves the
        // manager without one. A size of 0 or less keeps Qt's default maximum.
        auto *cache = new QNetworkDiskCache(&manager_);
        QDir().mkpath(cacheDirectory);
        cache->setCacheDirectory(cacheDirectory);
        if (cacheBytes > 0) cache->setMaximumCacheSize(cacheBytes);
        manager_.setCache(cache);
    }

    WebReply *get(const WebRequest &request) override {
        QNetworkRequest out(request.url);
        for (const auto &[name, value] : request.headers) out.setRawHeader(name, value);
        // Qt's limit covers a stretch without any bytes, not the whole transfer: with 10000, a
        // download of a minute passes as long as data keeps arriving.
        if (request.transferTimeoutMs > 0) out.setTransferTimeout(request.transferTimeoutMs);
        // Set on every request, so the manager's own default never decides. With `none` a 302
        // comes back as the answer itself: no error, but WebAnswer::ok() is false because 302 is
        // above 299.
        QNetworkRequest::RedirectPolicy policy = QNetworkRequest::NoLessSafeRedirectPolicy;
        if (request.redirects == WebRequest::Redirects::sameOrigin) policy = QNetworkRequest::SameOriginRedirectPolicy;
        if (request.redirects == WebRequest::Redirects::none) policy = QNetworkRequest::ManualRedirectPolicy;
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
        if (request.preferCache) out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        return new QtWebReply(manager_.get(out));
    }

private:
    // Parent of the replies it makes: destroying the client destroys those still running, and
    // their wrappers then report the end through the destroyed handler.
    QNetworkAccessManager manager_;
};

class QtWebSocketLink final : public WebSocketLink {
public:
    QtWebSocketLink() {
        connect(&socket_, &QWebSocket::connected, this, &WebSocketLink::connected);
        connect(&socket_, &QWebSocket::disconnected, this, &WebSocketLink::disconnected);
        // QWebSocket::error names both a getter and a signal, so the overload has to be picked.
        // The error code is dropped; listeners read errorString().
        connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &WebSocketLink::failed);
        connect(&socket_, &QWebSocket::textMessageReceived, this, &WebSocketLink::textMessageReceived);
    }

    void open(const QUrl &address) override { socket_.open(address); }
    bool isConnected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    void sendTextMessage(const QString &text) override { socket_.sendTextMessage(text); }
    void close() override { socket_.close(); }
    void abort() override { socket_.abort(); }
    int closeCode() const override { return int(socket_.closeCode()); }
    QString errorString() const override { return socket_.errorString(); }

private:
    QWebSocket socket_;
};

class QtTcpLink final : public TcpLink {
public:
    QtTcpLink() {
        connect(&socket_, &QAbstractSocket::connected, this, &TcpLink::connected);
        connect(&socket_, &QAbstractSocket::disconnected, this, &TcpLink::disconnected);
        connect(&socket_, &QIODevice::bytesWritten, this, &TcpLink::bytesWritten);
        connect(&socket_, &QAbstractSocket::errorOccurred, this, &TcpLink::failed);
    }

    void connectToHost(const QString &host, quint16 port) override { socket_.connectToHost(host, port); }
    bool isConnected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Not the opposite of isConnected(): both are false while the host is looked up, while
    // connecting and while closing.
    bool isUnconnected() const override { return socket_.state() == QAbstractSocket::UnconnectedState; }
    qint64 write(const QByteArray &bytes) override { return socket_.write(bytes); }
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    bool flush() override { return socket_.flush(); }
    // Bytes still buffered by write() go out before the connection closes, whereas abort() throws
    // them away.
    void disconnectFromHost() override { socket_.disconnectFromHost(); }
    void abort() override { socket_.abort(); }
    QString errorString() const override { return socket_.errorString(); }

private:
    QTcpSocket socket_;
};

class QtLocalListener final : public LocalListener {
public:
    QtLocalListener() {
        // Access options count only when set before listen(), hence in the constructor.
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&server_, &QLocalServer::newConnection, this, &LocalListener::newConnection);
    }

    bool listen(const QString &name) override {
        QLocalServer::removeServer(name);  // a stale socket of an earlier process with the same name
        return server_.listen(name);
    }
    bool isListening() const override { return server_.isListening(); }
    QString errorString() const override { return server_.errorString(); }
    QString fullServerName() const override { return server_.fullServerName(); }
    LocalLink *nextPendingConnection() override {
        QLocalSocket *socket = server_.nextPendingConnection();
        return socket ? new QtLocalLink(socket) : nullptr;
    }

private:
    QLocalServer server_;
};

class QtNetworkEngine final : public NetworkEngine {
public:
    std::unique_ptr<ApiClientEngine> apiClient(std::shared_ptr<AuthService> auth, AppConfig config) override {
        return makeApiClientEngine(std::move(auth), std::move(config));
    }
    // The default arguments stand only in NetworkEngine, so webClient() without arguments works
    // through that type alone.
    std::unique_ptr<WebClient> webClient(const QString &cacheDirectory, qint64 cacheBytes) override {
        return std::make_unique<QtWebClient>(cacheDirectory, cacheBytes);
    }
    std::unique_ptr<WebSocketLink> webSocket() override { return std::make_unique<QtWebSocketLink>(); }
    std::unique_ptr<TcpLink> tcpLink() override { return std::make_unique<QtTcpLink>(); }
    std::unique_ptr<LocalListener> localListener() override { return std::make_unique<QtLocalListener>(); }
    std::unique_ptr<LocalLink> localLink() override { return std::make_unique<QtLocalLink>(); }
};

QtNetworkEngine qtNetworkEngine;

} // namespace

// Returns the base type on purpose: networkEngine() casts a void pointer back to NetworkEngine, so
// the address must have been one of that type.
NetworkEngine *orvaneNetworkModule() { return &qtNetworkEngine; }

// Runs during static initialisation; the comma expression exists only to give the call a value to
// store. qtNetworkEngine is defined above it in the same unit.
[[maybe_unused]] static const bool qtNetworkRegistered =
    (provideLibraryModule(LibraryModule::network, orvaneNetworkModule()), true);
