/*
 * Carries numbered calls in both directions over one local link. An outgoing call files a Pending
 * entry under its number, sends the request and waits on the entry's latch. Incoming bytes pass
 * through the decoder to handleMessage, which either starts serve for a request or fills the entry
 * an answer belongs to and opens its latch. Shutdown and destruction fail whatever is still
 * waiting, and open_ never turns true again after that.
 */
#include "window_connection.h"

#include <nlohmann/json.hpp>

#include "core/network/network_engine.h"

#include <QDebug>

namespace {
const QString kNotFound = QString::fromUtf8(window_call::kChannelNotFound);

Json request(qint64 id, const QString &method, Json args) {
    return Json{{"id", id}, {"method", json::str(method)}, {"args", std::move(args)}};
}

Json resultAnswer(const Json &id, Json result) { return Json{{"id", id}, {"result", std::move(result)}}; }

Json errorAnswer(const Json &id, const QString &code, const QString &message) {
    return Json{{"id", id}, {"error", {{"code", json::str(code)}, {"message", json::str(message)}}}};
}
} // namespace

WindowConnection::WindowConnection(LocalLink *link, QObject *parent) : QObject(parent), link_(link) {
    link->setParent(this);
    connect(link, &LocalLink::readyRead, this, &WindowConnection::readFrames);
    connect(link, &LocalLink::disconnected, this,
            [this] { shutDown(QStringLiteral("the other window went away")); });
    connect(link, &LocalLink::failed, this, [this](const QString &message, bool peerClosed) {
        if (!peerClosed) qWarning() << "[MultiWindow] connection error:" << message;
        shutDown(QStringLiteral("the connection failed"));
    });
    // Bytes that came in before the connect above may raise no further readyRead, so one read is
    // started here. It is queued so that the creator can set its request handler before the first
    // frame is served.
    if (link->bytesAvailable() > 0) QMetaObject::invokeMethod(this, &WindowConnection::readFrames, Qt::QueuedConnection);
}

WindowConnection::~WindowConnection() {
    // The link goes with us; calls still waiting must not wait forever.
    if (link_) link_->disconnect(this);
    open_ = false;
    // Moved to a local map so that the loop does not depend on pending_, whatever opening a latch
    // sets off.
    auto pending = std::move(pending_);
    for (auto &[id, call] : pending) {
        call->error = WindowCallError(kNotFound, QStringLiteral("the other window went away"));
        call->done.open();
    }
}

// The coroutine holds its own share of the Pending entry, so latch, result and error stay valid
// after the entry has left the map or the connection is gone. An error in the entry is thrown to
// the caller as it was stored.
QCoro::Task<Json> WindowConnection::call(QString method, Json args) {
    if (!open_) throw WindowCallError(kNotFound, QStringLiteral("the window is not connected"));
    auto pending = std::make_shared<Pending>();
    const qint64 id = nextId_++;
    // Filed before sending, because send() looks the entry up to fail it on the spot when the
    // request is too large.
    pending_[id] = pending;
    send(request(id, method, std::move(args)));
    co_await pending->done.wait();  // `this` may be gone from here on
    if (pending->error) throw *pending->error;
    co_return pending->result.get();
}

void WindowConnection::close() { shutDown(QStringLiteral("the connection was closed")); }

void WindowConnection::readFrames() {
    if (!link_ || !open_) return;
    decoder_.append(link_->readAll());
    try {
        // One read may bring several frames or only part of one. The loop stops when the decoder
        // needs more bytes or when handling a message has closed the connection.
        while (open_) {
            auto message = decoder_.next();
            if (!message) break;
            handleMessage(*message);
        }
    } catch (const window_frames::FrameError &e) {
        qWarning() << "[MultiWindow] dropping the connection:" << e.what();
        shutDown(QStringLiteral("the other window sent a malformed message"));
    }
}

// A "method" key marks a request; anything else must be an answer with an integer id. A FrameError
// thrown here is caught in readFrames and ends the connection.
void WindowConnection::handleMessage(const Json &message) {
    const Json id = message.contains("id") ? message.at("id") : Json();
    if (message.contains("method")) {
        if (!message.at("method").is_string()) throw window_frames::FrameError("call without a method name");
        // The task is not awaited: a QCoro task starts at once and runs on by itself, so a slow
        // handler does not hold up later frames, and answers may leave in another order than their
        // requests came.
        serve(id, json::qstr(message.at("method").get<std::string>()), message.value("args", Json()));
        return;
    }
    if (!id.is_number_integer()) throw window_frames::FrameError("answer without a call number");
    auto it = pending_.find(id.get<qint64>());
    if (it == pending_.end()) return;  // an answer nobody waits for any more
    auto call = it->second;
    pending_.erase(it);
    if (message.contains("error")) {
        const Json &error = message.at("error");
        call->error = WindowCallError(json::string(error, "code", QString::fromUtf8(window_call::kHandlerError)),
                                      json::string(error, "message"));
    } else {
        call->result = message.value("result", Json());
    }
    call->done.open();
}

QCoro::Task<> WindowConnection::serve(Json id, QString method, Json args) {
    // The connection may be deleted while the handler runs; the answer is then dropped.
    QPointer<WindowConnection> self(this);
    // The local copy keeps the handler alive across the wait even if setRequestHandler replaces it
    // meanwhile.
    auto handler = handler_;
    if (!handler) {
        send(errorAnswer(id, QString::fromUtf8(window_call::kChannelUnregistered),
                         QStringLiteral("the window has no call handler")));
        co_return;
    }
    Json answer;
    try {
        Json result = co_await handler(method, std::move(args));
        answer = resultAnswer(id, std::move(result));
    } catch (const WindowCallError &e) {
        answer = errorAnswer(id, e.code(), e.message());
    } catch (const std::exception &e) {
        answer = errorAnswer(id, QString::fromUtf8(window_call::kHandlerError), QString::fromUtf8(e.what()));
    } catch (...) {
        answer = errorAnswer(id, QString::fromUtf8(window_call::kHandlerError), QStringLiteral("unknown failure"));
    }
    if (self) self->send(answer);
}

void WindowConnection::send(const Json &message) {
    if (!open_ || !link_) return;
    QByteArray frame;
    try {
        frame = window_frames::encode(message);
    } catch (const window_frames::FrameError &e) {
        // Too large to send: the caller learns it from its own call failing.
        qWarning() << "[MultiWindow]" << e.what();
        // Both keys together mean one of our own requests, so the failure goes to the local
        // waiter; the other side never saw the call.
        if (message.contains("id") && message.contains("method")) {
            auto it = pending_.find(message.at("id").get<qint64>());
            if (it != pending_.end()) {
                auto call = it->second;
                pending_.erase(it);
                call->error = WindowCallError(QString::fromUtf8(window_call::kHandlerError), QString::fromUtf8(e.what()));
                call->done.open();
            }
        } else if (message.contains("id")) {
            // An answer that is too large is replaced by an error under the same id, so that the
            // other side's call ends.
            send(errorAnswer(message.at("id"), QString::fromUtf8(window_call::kHandlerError), QString::fromUtf8(e.what())));
        }
        return;
    }
    link_->write(frame);
}

void WindowConnection::shutDown(const QString &reason) {
    if (!open_) return;
    // Set first, so that a nested shutDown returns at once and closed() is emitted a single time.
    open_ = false;
    auto pending = std::move(pending_);
    for (auto &[id, call] : pending) {
        call->error = WindowCallError(kNotFound, reason);
        call->done.open();
    }
    if (link_) {
        link_->disconnect(this);
        link_->flush();  // a last answer still goes out
        link_->disconnectFromServer();
    }
    Q_EMIT closed();
}
