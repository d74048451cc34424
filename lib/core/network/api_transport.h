#pragma once

// Inside the network module only: one API request as it goes on the wire, and what came back.

#include "core/network/api_client.h"
#include "core/network/api_error_interceptor.h"
#include "core/network/low_delay_http.h"

#include <QNetworkReply>
#include <QUrl>

#include <optional>

class QNetworkRequest;

namespace api_transport {

constexpr int kMainLogLimit = 150;
constexpr int kRenewalLogLimit = 90;

using Headers = QList<QPair<QString, QString>>;

void setHeader(Headers &headers, const QString &name, const QString &value);
std::optional<QString> findHeader(const Headers &headers, const QString &name);
QString bearer(const QString &token);

// One request as it goes out (and goes out again after a renewal).
struct Prepared {
    QByteArray method;
    QString path;
    QueryParams query;
    RequestBody body;
    Headers headers;
    std::optional<int> receiveTimeoutMs;
    std::optional<int> sendTimeoutMs;
    std::optional<int> totalTimeoutMs;
    std::optional<qint64> maxAnswerBytes;
    QVariantMap extra;
    bool followRedirects = true;
    bool streaming = false;
    std::optional<QString> sessionToken;  // the access token it went out with, when it used the session's
};

// What came back on the wire, before any interpretation.
struct Exchange {
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
    AnswerFault fault = AnswerFault::none;
    bool sent = false;
    bool offline = false;
    QString transportMessage;

    bool ok() const {
        return error == QNetworkReply::NoError && fault == AnswerFault::none && status && *status >= 200 && *status <= 299;
    }
};

// After the interceptors: a response to read, or a failure with its mapped AppException.
struct Outcome {
    std::optional<Exchange> response;
    std::optional<TransportFailure> failure;
};

// Resolves `path` under the base URL. A leading "/", a scheme or a host in `path` never lead
// away from the configured server and its API prefix.
QUrl resolveUrl(const QUrl &base, QString path, const QueryParams &query);

QString logUrl(const QUrl &url);
void logLine(QString line, int limit);
QString errorName(QNetworkReply::NetworkError error);

// The event stream's request on Qt's stack, which reads the stream as it arrives.
QNetworkRequest buildRequest(const QUrl &url, const Prepared &req);

// Sends one request on our own client and waits for its end. Never throws for what the wire does.
QCoro::Task<Exchange> transmit(LowDelayHttp *connection, Prepared req, QUrl url, int logLimit);

// The failure as the interceptors read it.
TransportFailure toFailure(const Prepared &req, const Exchange &ex);

} // namespace api_transport
