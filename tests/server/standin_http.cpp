/*
 * Builds requests against one base URL, sends them and holds the calling test until the reply is
 * in, then copies what tests inspect into an HttpAnswer. send serialises JSON and hands it to
 * sendRaw, while sendForm takes a multipart body such as formBody makes; both get their URL and
 * default headers from request and end in readAnswer. A refusal status comes back as an ordinary
 * answer; signIn, which turns a login into tokens for later calls, throws on it instead.
 */
#include "standin_http.h"

#include "support/async.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

StandinHttp::StandinHttp(QUrl baseUrl) : baseUrl_(std::move(baseUrl)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
}

QNetworkRequest StandinHttp::request(const QString &path, const QString &bearer, const QUrlQuery &query) const {
    // URL reference rules apply: on a base path of /api/ the path roles gives /api/roles, but on
    // /api it gives /roles.
    QUrl url = baseUrl_.resolved(QUrl(path));
    if (!query.isEmpty()) url.setQuery(query);
    QNetworkRequest request(url);
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    return request;
}

// The reply must be finished. readAll drains it, so a second call would find an empty body, and a
// reply that got no HTTP response gives status 0.
HttpAnswer readAnswer(QNetworkReply *reply) {
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.retryAfter = reply->rawHeader("Retry-After");
    // With exceptions turned off, an empty or malformed body gives a discarded value instead of a
    // throw.
    answer.json = Json::parse(answer.body.constBegin(), answer.body.constEnd(), nullptr, false);
    return answer;
}

QHttpMultiPart *formBody(const QList<QPair<QString, QString>> &fields, const std::optional<FormFile> &file) {
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        parts->append(part);
    }
    if (file) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file->part, file->fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file->contentType);
        part.setBody(file->bytes);
        parts->append(part);
    }
    return parts;
}

QByteArray jpegBytes(QSize size, Qt::GlobalColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

namespace {
// The arguments are taken by value so the coroutine frame keeps its own copies while it is
// suspended.
QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager *manager, QNetworkRequest request, QByteArray method,
                                 QByteArray body) {
    // A GET that carries a body takes the custom route, since get would send none.
    QNetworkReply *reply = body.isEmpty() && method == "GET" ? manager->get(request)
                                                              : manager->sendCustomRequest(request, method, body);
    co_await reply;
    auto answer = readAnswer(reply);
    reply->deleteLater();
    co_return answer;
}
} // namespace

HttpAnswer StandinHttp::sendRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QString &bearer, const QUrlQuery &query,
                                const QList<QPair<QByteArray, QByteArray>> &headers) {
    auto req = request(path, bearer, query);
    // Set after the defaults, so a caller's Content-Type replaces application/json.
    for (const auto &[name, value] : headers) req.setRawHeader(name, value);
    return testing_support::await(exchange(&manager_, req, method, body));
}

HttpAnswer StandinHttp::sendForm(const QByteArray &method, const QString &path, const QString &bearer,
                                 QHttpMultiPart *parts) {
    QNetworkRequest req = request(path, bearer);
    // Replaces the JSON type from request; without the boundary the server could not split the
    // parts.
    req.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + parts->boundary());
    auto *reply = manager_.sendCustomRequest(req, method, parts);
    // The parts are read while the request is being sent, so they must live as long as the reply,
    // which now frees them.
    parts->setParent(reply);
    testing_support::waitUntil([reply] { return reply->isFinished(); });
    const auto answer = readAnswer(reply);
    reply->deleteLater();
    return answer;
}

HttpAnswer StandinHttp::send(const QByteArray &method, const QString &path, const std::optional<Json> &body,
                             const QString &bearer, const QUrlQuery &query,
                             const QList<QPair<QByteArray, QByteArray>> &headers) {
    // No body sends nothing, while a Json null would send the text null.
    return sendRaw(method, path, body ? QByteArray::fromStdString(body->dump()) : QByteArray(), bearer, query, headers);
}

#include "support/demo_accounts.h"

#include <stdexcept>

SignedIn signIn(StandinHttp &http, const QString &appToken, const testing_support::demo::Account &account,
                const QString &storeId) {
    Json body = {{"identifier", account.identifier.toStdString()}, {"password", account.password.toStdString()}};
    if (!storeId.isEmpty()) body["store_id"] = storeId.toStdString();
    const auto answer = http.send("POST", QStringLiteral("auth/login"), body, appToken);
    // The order matters: data() throws when the key is missing, so it is reached only after the
    // checks before it.
    if (answer.status != 200 || !answer.json.is_object() || !answer.json.contains("data") ||
        !answer.data().contains("access_token"))
        throw std::runtime_error("sign-in failed: " + answer.body.toStdString());
    return {text(answer.data(), "access_token"), text(answer.data(), "refresh_token"), answer.data().at("user")};
}
