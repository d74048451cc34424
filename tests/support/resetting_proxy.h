#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace testing_support {

// A loopback proxy in front of the stand-in whose answers get lost: it hands every request on,
// and for the first `resets` requests of `method` it waits until the stand-in has answered, so
// whatever the request did is stored, then resets the client's connection before any byte of the
// answer reaches it. The answers it passes on close their connection, so every request comes on a
// connection of its own and is either lost or answered whole.
class ResettingProxy : public QObject {
public:
    // Throws std::runtime_error when it cannot listen.
    ResettingProxy(quint16 targetPort, int resets, QByteArray method = "POST");
    ~ResettingProxy() override;

    QUrl baseUrl() const;  // "http://127.0.0.1:PORT/api/v1/"
    int resetCount() const { return reset_; }

private:
    class Link;
    void accept();
    // Whether the request that starts with `requestLine` is one to lose; counts it when it is.
    bool takeReset(const QByteArray &requestLine);

    QTcpServer server_;
    quint16 target_;
    int resets_;
    QByteArray method_;
    int planned_ = 0;
    int reset_ = 0;
};

// What a person is told when the answer to a write is lost: the words of the failure a POST to the
// stand-in at `targetPort` ends in through a proxy that loses it (a scripted route that stores nothing).
QString lostAnswerWords(quint16 targetPort);

} // namespace testing_support
