/*
 * Keeps the websocket clients whose token was valid when they connected and sends notification
 * frames to them. accept() checks the token and adds an entry, receive() marks that entry as
 * joined or subscribed, and the push methods send to the entries that match. A client that has
 * done neither gets no pushes. forget() removes the entry on disconnect.
 */
#include "realtime_hub.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace standin {

RealtimeHub::RealtimeHub(const TokenStore &tokens, QObject *parent) : QObject(parent), tokens_(tokens) {}

RealtimeHub::~RealtimeHub() {
    // The sockets are children of the hub; their signals must not reach a half-destroyed hub.
    for (const auto &client : std::as_const(clients_)) QObject::disconnect(client.socket, nullptr, this, nullptr);
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> incoming) {
    if (!incoming) return;
    QWebSocket *socket = incoming.release();
    socket->setParent(this);
    // Connected before the token check, so a refused socket is also deleted through forget(),
    // which then finds no entry to remove.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });

    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto check = token.isEmpty() ? TokenStore::AccessCheck{} : tokens_.checkAccess(token);
    if (check.verdict != TokenStore::Verdict::valid) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                      check.verdict == TokenStore::Verdict::expired ? QStringLiteral("token expired")
                                                                    : QStringLiteral("Invalid token"));
        return;
    }
    clients_.append({socket, check.grant, false, {}});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { receive(socket, text); });
}

void RealtimeHub::receive(QWebSocket *socket, const QString &text) {
    Client *client = find(socket);
    if (!client) return;
    const auto bytes = text.toUtf8();
    // Tested first because parse() throws on malformed text; such frames are ignored and the
    // connection stays open.
    if (!Json::accept(bytes.constBegin(), bytes.constEnd())) return;
    const Json message = Json::parse(bytes.constBegin(), bytes.constEnd());
    if (!message.is_object()) return;
    // Recorded before the type is read, so unknown types and refused joins appear in the list as
    // well.
    messages_.append({client->grant.userId, message});

    const QString type = textOf(message, "type");
    if (type == QLatin1String("ping")) {
        socket->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
    } else if (type == QLatin1String("join")) {
        // Only the token's own room: a join for somebody else is ignored.
        if (textOf(message, "userId") == client->grant.userId) client->joined = true;
    } else if (type == QLatin1String("subscribe")) {
        const QString topic = textOf(message, "topic");
        // A session for store "s1" can subscribe to "store:s1" and nothing else; one without a
        // store gets no topic.
        if (!client->grant.storeId.isEmpty() && topic == QStringLiteral("store:") + client->grant.storeId)
            client->topics.insert(topic);
    }
}

Json RealtimeHub::notificationFrame(const Json &event) {
    // An event's own "type" is skipped below, so the frame always stays a notification.
    Json frame = {{"type", "notification"}};
    if (event.is_object())
        for (const auto &[key, value] : event.items())
            if (key != "type") frame[key] = value;
    return frame;
}

int RealtimeHub::pushToUser(const Json &event, const QString &userId) {
    return pushTextToUser(qstr(notificationFrame(event).dump()), userId);
}

int RealtimeHub::pushTextToUser(const QString &text, const QString &userId) {
    int reached = 0;
    for (const auto &client : std::as_const(clients_)) {
        if (!client.joined || client.grant.userId != userId) continue;
        client.socket->sendTextMessage(text);
        ++reached;
    }
    return reached;
}

int RealtimeHub::pushToStore(const Json &event, const QString &storeId) {
    const QString topic = QStringLiteral("store:") + storeId;
    const QString text = qstr(notificationFrame(event).dump());
    int reached = 0;
    for (const auto &client : std::as_const(clients_)) {
        if (!client.topics.contains(topic)) continue;
        client.socket->sendTextMessage(text);
        ++reached;
    }
    return reached;
}

void RealtimeHub::dropAll() {
    // Walks a copy, because closing a socket can lead to forget(), which removes entries from
    // clients_.
    const auto clients = clients_;
    for (const auto &client : clients) client.socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

int RealtimeHub::connectionCount() const { return int(clients_.size()); }

void RealtimeHub::forget(QWebSocket *socket) {
    for (qsizetype i = 0; i < clients_.size(); ++i) {
        if (clients_.at(i).socket == socket) {
            clients_.removeAt(i);
            break;
        }
    }
    // Deferred because this runs inside the socket's own disconnected signal.
    socket->deleteLater();
}

// The pointer leads into clients_ and is good only until that list changes.
RealtimeHub::Client *RealtimeHub::find(QWebSocket *socket) {
    for (auto &client : clients_)
        if (client.socket == socket) return &client;
    return nullptr;
}

} // namespace standin
