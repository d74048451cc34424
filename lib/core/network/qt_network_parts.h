#pragma once

// Inside the network module only: the Qt Network classes behind network_engine.h.

#include "core/network/network_engine.h"

#include <QPointer>

class QLocalSocket;
class QNetworkReply;

// A reply of Qt's, which stays with its manager; deleting this aborts it.
class QtWebReply final : public WebReply {
public:
    explicit QtWebReply(QNetworkReply *reply, QObject *parent = nullptr);
    ~QtWebReply() override;

    bool isFinished() const override;
    std::optional<int> status() const override;
    std::optional<qint64> contentLength() const override;
    bool failed() const override;
    QString errorName() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void abort() override;

private:
    QPointer<QNetworkReply> reply_;
    bool finished_ = false;
};

// A local socket of Qt's, owned by the link.
class QtLocalLink final : public LocalLink {
public:
    explicit QtLocalLink(QLocalSocket *socket = nullptr, QObject *parent = nullptr);

    void connectToServer(const QString &name) override;
    void disconnectFromServer() override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    qint64 write(const QByteArray &bytes) override;
    bool flush() override;

private:
    QLocalSocket *socket_;
};

// `config` as the client keeps it, its base URL ending in "/".
std::unique_ptr<ApiClientEngine> makeApiClientEngine(std::shared_ptr<AuthService> auth, AppConfig config);
// The API client's test probe, kept by the client (ApiClient::setParseProbe).
void probeApiParse(qsizetype bytes);
