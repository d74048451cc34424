#pragma once

#include "store/json_text.h"
#include "store/token_store.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QWebSocket;

namespace standin {

// One JSON object a realtime client sent, with the user its token speaks for.
struct RealtimeMessage {
    QString userId;
    Json message;
};

// The "/ws/notifications" channel: clients come in with "?token=<access token>", join their own
// user room, subscribe to their own store's topic ("store:<id>") and ping; the stand-in pushes
// {"type":"notification", ...} events to the rooms and topics.
class RealtimeHub : public QObject {
public:
    static constexpr const char *kPath = "/ws/notifications";

    RealtimeHub(const TokenStore &tokens, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Takes an upgraded connection of kPath (the server refuses other paths with 404); a token
    // that is not a valid access token closes it with a policy-violation code.
    void accept(std::unique_ptr<QWebSocket> socket);

    // Sends the event to every connection that joined `userId` (or subscribed to the store's
    // topic); the number of connections reached.
    int pushToUser(const Json &event, const QString &userId);
    int pushToStore(const Json &event, const QString &storeId);
    // A text frame as given, to the user's room: for malformed-frame tests.
    int pushTextToUser(const QString &text, const QString &userId);

    void dropAll();
    int connectionCount() const;
    QList<RealtimeMessage> messages() const { return messages_; }

private:
    struct Client {
        QWebSocket *socket = nullptr;
        TokenGrant grant;
        bool joined = false;
        QSet<QString> topics;
    };

    void receive(QWebSocket *socket, const QString &text);
    void forget(QWebSocket *socket);
    Client *find(QWebSocket *socket);
    static Json notificationFrame(const Json &event);

    const TokenStore &tokens_;
    QList<Client> clients_;
    QList<RealtimeMessage> messages_;
};

} // namespace standin
