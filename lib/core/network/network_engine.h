#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The code that talks to the network needs Qt Network, Qt WebSockets and QCoro's network part.
// It lives in a module of its own (LibraryModule::network) and the rest of the program reaches it
// through the classes below, which name no type of those libraries: the first frame a user can
// read is painted before any of them is loaded.

// One plain HTTP GET: a picture, places, a map tile, a video's address, the event stream.
struct WebRequest {
    enum class Redirects { noLessSafe, sameOrigin, none };

    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    int transferTimeoutMs = 0;  // each wait for the network; 0 for none
    Redirects redirects = Redirects::noLessSafe;
    bool preferCache = false;  // the client's disk cache first, when it has one
};

// A GET in flight. finished() comes once; until then the answer's status and body arrive as they
// come (metaDataChanged(), readyRead()). Deleting it aborts the transfer; its owner deletes it
// with deleteLater() when it may be inside one of its signals.
class WebReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isFinished() const = 0;
    virtual std::optional<int> status() const = 0;  // once the answer's head came
    virtual std::optional<qint64> contentLength() const = 0;
    // Whether the transfer failed, an HTTP error status included, and the failure's name.
    virtual bool failed() const = 0;
    virtual QString errorName() const = 0;  // empty when nothing failed
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    virtual void abort() = 0;

Q_SIGNALS:
    void metaDataChanged();
    void readyRead();
    void finished();
};

// A whole GET answer.
struct WebAnswer {
    std::optional<int> status;
    bool failed = false;  // as WebReply::failed()
    QString errorName;
    QByteArray body;

    bool ok() const { return !failed && status && *status >= 200 && *status <= 299; }
};

// Makes the GETs of one part of the program; a disk cache is optional.
class WebClient {
public:
    virtual ~WebClient() = default;
    // The caller owns the reply.
    virtual WebReply *get(const WebRequest &request) = 0;
};

// Takes `reply` and waits for its whole answer; the reply is deleted after, never inside its own
// signal. A reply whose client goes first ends as failed.
QCoro::Task<WebAnswer> fetchWhole(WebReply *reply);

// The client side of a WebSocket carrying text messages.
class WebSocketLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QUrl &address) = 0;
    virtual bool isConnected() const = 0;
    virtual void sendTextMessage(const QString &text) = 0;
    virtual void close() = 0;
    virtual void abort() = 0;
    virtual int closeCode() const = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void connected();
    void disconnected();
    void failed();
    void textMessageReceived(const QString &text);
};

// A TCP connection carrying raw bytes (a port 9100 printer).
class TcpLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void connectToHost(const QString &host, quint16 port) = 0;
    virtual bool isConnected() const = 0;
    virtual bool isUnconnected() const = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual bool flush() = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void connected();
    void disconnected();
    void bytesWritten(qint64 bytes);
    void failed();
};

// One end of a local socket (a further window's connection to the main window).
class LocalLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void connectToServer(const QString &name) = 0;
    virtual void disconnectFromServer() = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual bool flush() = 0;

Q_SIGNALS:
    void connected();
    void disconnected();
    void readyRead();
    // `peerClosed`: the other end went away, which is how a connection normally ends.
    void failed(const QString &message, bool peerClosed);
};

// A local server that only this user can reach.
class LocalListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Removes a stale socket of the same name first.
    virtual bool listen(const QString &name) = 0;
    virtual bool isListening() const = 0;
    virtual QString errorString() const = 0;
    virtual QString fullServerName() const = 0;
    // The next connection, owned by the caller; null when none waits.
    virtual LocalLink *nextPendingConnection() = 0;

Q_SIGNALS:
    void newConnection();
};

class ApiClientEngine;
class AuthService;
struct AppConfig;

// The module's one object.
class NetworkEngine {
public:
    virtual ~NetworkEngine() = default;

    virtual std::unique_ptr<ApiClientEngine> apiClient(std::shared_ptr<AuthService> auth, AppConfig config) = 0;
    // `cacheDirectory` empty: no disk cache.
    virtual std::unique_ptr<WebClient> webClient(const QString &cacheDirectory = {}, qint64 cacheBytes = 0) = 0;
    virtual std::unique_ptr<WebSocketLink> webSocket() = 0;
    virtual std::unique_ptr<TcpLink> tcpLink() = 0;
    virtual std::unique_ptr<LocalListener> localListener() = 0;
    virtual std::unique_ptr<LocalLink> localLink() = 0;
};

// The module's object, loading it on first use. A program whose network module cannot be loaded
// cannot work at all: it stops with the loader's reason.
NetworkEngine &networkEngine();
