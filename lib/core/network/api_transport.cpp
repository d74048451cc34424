/*
 * Carries one API request from its prepared form to the wire and turns the result into an Exchange
 * or a TransportFailure. resolveUrl builds the address, then transmit encodes the body, sends it
 * through LowDelayHttp, copies the answer and logs one line. An exchange that did not succeed goes
 * through toFailure, which sorts it into a kind for the interceptors. buildRequest serves the
 * event stream instead and sets only headers and transfer options, not the method or body. Nothing
 * here keeps state between calls.
 */
#include "core/network/api_transport.h"

#include "core/utils/json.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDebug>
#include <QMetaEnum>
#include <QNetworkRequest>

#include <utility>

namespace api_transport {

// Every entry of that name goes, whatever its case, before the new one is appended, so one value
// remains and it moves to the end of the list.
void setHeader(Headers &headers, const QString &name, const QString &value) {
    headers.removeIf([&](const auto &pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

// The first match wins; a header present with an empty value still counts as found.
std::optional<QString> findHeader(const Headers &headers, const QString &name) {
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) return pair.second;
    return std::nullopt;
}

// The prefix is matched with its exact case, so applying this twice adds it only once.
QString bearer(const QString &token) {
    return token.startsWith(QLatin1String("Bearer ")) ? token : QStringLiteral("Bearer ") + token;
}

namespace {

// Encodes a query the way servers read it: '+', '&', '=' and '#' inside values stay data.
QString encodeQuery(const QueryParams &query) {
    // Percent-encoding leaves pure ASCII, so the Latin-1 conversion loses nothing: key q with
    // value a+b&c becomes q=a%2Bb%26c.
    QStringList parts;
    for (const auto &[key, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

} // namespace

// With base path /api/, path "/users?id=3#top" and page=2 in the query give
// /api/users?id=3&page=2. No slash is added between the two paths, so the base path has to end in
// one.
QUrl resolveUrl(const QUrl &base, QString path, const QueryParams &query) {
    QString inlineQuery;
    // The fragment is cut before the query is looked for, so a "?" behind "#" is not taken for a
    // query.
    if (const int hash = path.indexOf(QLatin1Char('#')); hash >= 0) path.truncate(hash);
    if (const int mark = path.indexOf(QLatin1Char('?')); mark >= 0) {
        inlineQuery = path.mid(mark + 1);
        path.truncate(mark);
    }
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);

    const QString basePath = base.path(QUrl::FullyEncoded);
    QUrl url = base;
    url.setQuery(QString());
    url.setFragment(QString());
    // Setting the text as a path, instead of resolving it as a link, keeps a scheme or host in it
    // from replacing the base's own.
    url.setPath(basePath + path, QUrl::TolerantMode);
    url = url.adjusted(QUrl::NormalizePathSegments);
    // Dot segments are folded by now: under /api/, "a/../b" passes as /api/b, while "../admin" has
    // become /admin and is refused.
    if (!url.isValid() || !url.path(QUrl::FullyEncoded).startsWith(basePath))
        throw ValidationException(QStringLiteral("Invalid path"));

    // The path's own query counts as already encoded and comes first; only the separate parameters
    // are encoded here.
    QString queryText = inlineQuery;
    const QString extra = encodeQuery(query);
    if (!extra.isEmpty()) queryText += (queryText.isEmpty() ? QString() : QStringLiteral("&")) + extra;
    if (!queryText.isEmpty()) url.setQuery(queryText, QUrl::TolerantMode);
    return url;
}

QString logUrl(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

void logLine(QString line, int limit) {
    // The dots count towards the limit: at 150, a line of 151 characters keeps 147 and gains
    // three.
    if (line.size() > limit) line = line.left(limit - 3) + QStringLiteral("...");
    qInfo().noquote() << line;
}

QString errorName(QNetworkReply::NetworkError error) {
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

namespace {

TransferLimits limitsOf(const Prepared &req) {
    TransferLimits limits;
    limits.idleMs = req.receiveTimeoutMs.value_or(TransferLimits::kIdleMs);
    // One idle limit covers both directions, so the shorter time-out wins: receive 30000 and send
    // 5000 give 5000. The default total below is derived from that result.
    if (req.sendTimeoutMs) limits.idleMs = std::min(limits.idleMs, *req.sendTimeoutMs);
    limits.idleMs = std::max(limits.idleMs, 1);
    limits.totalMs = std::max(req.totalTimeoutMs.value_or(TransferLimits::totalFor(limits.idleMs)), 1);
    limits.answerBytes = std::max<qint64>(req.maxAnswerBytes.value_or(TransferLimits::kAnswerBytes), 0);
    return limits;
}

// The form as one body, parts named and quoted as QHttpMultiPart writes them.
QByteArray multipartBody(const MultipartForm &form, const QByteArray &boundary) {
    auto quoted = [](QString text) {
        // Backslashes are doubled first, or those added before quotes would be doubled too. Line
        // breaks are dropped because they would end the part's header line.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        return (QLatin1Char('"') + text + QLatin1Char('"')).toUtf8();
    };
    QByteArray out;
    auto part = [&](const QByteArray &disposition, const QByteArray &type, const QByteArray &bytes) {
        out += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
        if (!type.isEmpty()) out += "Content-Type: " + type + "\r\n";
        out += "\r\n" + bytes + "\r\n";
    };
    auto appendFields = [&] {
        for (const auto &[name, value] : form.fields) part("form-data; name=" + quoted(name), {}, value.toUtf8());
    };
    if (!form.filesFirst) appendFields();
    for (const auto &file : form.files)
        part("form-data; name=" + quoted(file.field) + "; filename=" + quoted(file.fileName),
             file.contentType.isEmpty() ? QByteArray("application/octet-stream") : file.contentType.toUtf8(), file.bytes);
    if (form.filesFirst) appendFields();
    // The closing delimiter is written even for a form without parts.
    out += "--" + boundary + "--\r\n";
    return out;
}

// The same form gets the same boundary, so it goes as the same bytes each time: the server can then
// tell a repeat under its request key from another request.
QByteArray boundaryOf(const MultipartForm &form) {
    return "boundary_" + QCryptographicHash::hash(multipartBody(form, "-"), QCryptographicHash::Sha1).toHex();
}

// Bytes and headers travel together because the boundary in Content-Type must be the one used in
// the bytes.
struct EncodedBody {
    QByteArray bytes;
    Headers headers;
};

// The body as it goes on the wire, with the headers that describe it.
EncodedBody encodedBody(const Prepared &req) {
    EncodedBody out{{}, req.headers};
    if (const auto *form = std::get_if<MultipartForm>(&req.body)) {
        const QByteArray boundary = boundaryOf(*form);
        out.bytes = multipartBody(*form, boundary);
        if (!findHeader(out.headers, QStringLiteral("Content-Type")))
            setHeader(out.headers, QStringLiteral("Content-Type"),
                      QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary));
    } else if (const auto *json = std::get_if<JsonValue>(&req.body)) {
        // No Content-Type is added for JSON, so it has to be among the request's headers already.
        out.bytes = json::dump(**json);
    }
    return out;
}

} // namespace

QNetworkRequest buildRequest(const QUrl &url, const Prepared &req) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : req.headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
    // Qt's own transfer time-out stays off: an event stream stays open as long as it runs.
    request.setTransferTimeout(0);
    // Followed redirects may go from http to https but not back; otherwise the redirect answer
    // itself is delivered.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         req.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                             : QNetworkRequest::ManualRedirectPolicy);
    return request;
}

namespace {

void logExchange(const Exchange &out, const Prepared &req, const QUrl &url, int logLimit) {
    QString line = QStringLiteral("[ApiClient] %1 %2 -> ").arg(QString::fromLatin1(req.method), logUrl(url));
    if (out.status) line += QString::number(*out.status);
    // Errors above UnknownProxyError only restate a status, so a 404 logs as "404" alone, while a
    // time-out after the head logs as "200 timeout".
    if (out.fault != AnswerFault::none)
        line += (out.status ? QStringLiteral(" ") : QString()) + QString::fromLatin1(answerFaultName(out.fault));
    else if (out.error != QNetworkReply::NoError && !(out.status && out.error > QNetworkReply::UnknownProxyError))
        line += (out.status ? QStringLiteral(" ") : QString()) + (out.timedOut ? QStringLiteral("timeout") : errorName(out.error));
    logLine(line, logLimit);
}

// Unlike the log line, this names the error even when a status explains it, so a 404 gives
// ContentNotFoundError.
QString transportMessageOf(const Exchange &out) {
    if (out.fault != AnswerFault::none) return QString::fromLatin1(answerFaultName(out.fault));
    if (out.error == QNetworkReply::NoError) return {};
    return out.timedOut ? QStringLiteral("timeout") : errorName(out.error);
}

} // namespace

// Qt's HTTP stack sends a request again by itself, whatever its method, when a kept-alive
// connection closes early, and holds an answer without a length until the close; our own client
// sends only a GET again, once, and keeps every answer within the request's limits.
QCoro::Task<Exchange> transmit(LowDelayHttp *connection, Prepared req, QUrl url, int logLimit) {
    EncodedBody encoded = encodedBody(req);
    auto sending = connection->send(req.method, url, encoded.headers, encoded.bytes, limitsOf(req));
    LowDelayAnswer answer = co_await std::move(sending);
    Exchange out;
    out.status = answer.status;
    out.body = std::move(answer.body);
    out.error = answer.error;
    out.timedOut = answer.timedOut;
    out.fault = answer.fault;
    out.sent = answer.sent;
    out.offline = answer.offline;
    // Reads the fault, error and timedOut copied above, so it has to come after them.
    out.transportMessage = transportMessageOf(out);
    logExchange(out, req, url, logLimit);
    co_return out;
}

namespace {

std::optional<Json> failureBody(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    if (auto parsed = json::tryParse(bytes)) return *parsed;
    // A body that is not JSON, such as a plain text error page, is kept as a JSON string.
    return Json(bytes.toStdString());
}

TransportFailure::Kind failureKind(const Exchange &ex) {
    using Kind = TransportFailure::Kind;
    // Faults are judged before the status: a 200 whose body was cut short is a brokenAnswer, not a
    // success.
    switch (ex.fault) {
    case AnswerFault::unanswered: return Kind::unknownOutcome;
    case AnswerFault::broken:
    case AnswerFault::cutShort: return Kind::brokenAnswer;
    case AnswerFault::tooLarge: return Kind::answerTooLarge;
    case AnswerFault::none: break;
    }
    if (ex.offline) return Kind::offline;
    // The status decides even without an error, so an unfollowed 302 is a badResponse.
    // Cancellations and time-outs are left out: a 500 that stalls in its body becomes a
    // receiveTimeout.
    if (ex.status && (*ex.status < 200 || *ex.status > 299) &&
        ex.error != QNetworkReply::OperationCanceledError && ex.error != QNetworkReply::TimeoutError)
        return Kind::badResponse;
    switch (ex.error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::connectTimeout;
    case QNetworkReply::OperationCanceledError:
        if (!ex.timedOut) return Kind::cancelled;
        // Without a status this is a connectTimeout even if the request was already written;
        // requestSent tells the two cases apart.
        return ex.status ? Kind::receiveTimeout : Kind::connectTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return Kind::connectionError;
    default:
        return ex.status ? Kind::badResponse : Kind::unknown;
    }
}

} // namespace

// Meant for exchanges whose ok() is false: a plain 200 would come out as badResponse. The path and
// headers are those of the prepared request, before URL resolution and without a Content-Type
// added during encoding.
TransportFailure toFailure(const Prepared &req, const Exchange &ex) {
    TransportFailure failure;
    failure.kind = failureKind(ex);
    failure.status = ex.status;
    failure.body = failureBody(ex.body);
    failure.method = QString::fromLatin1(req.method);
    failure.requestSent = ex.sent;
    failure.path = req.path;
    failure.requestHeaders = req.headers;
    failure.transportMessage = ex.transportMessage;
    return failure;
}

} // namespace api_transport
