#include "core/network/api_client.h"

#include "core/utils/later_deleter.h"

#include "core/network/api_error_interceptor.h"
#include "core/network/low_delay_http.h"
#include "core/services/auth_service.h"
#include "core/state/await_signal.h"
#include "core/state/shared_task.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QSslSocket>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr int kMainLogLimit = 150;
constexpr int kRenewalLogLimit = 90;
const QString kRetryHeader = QStringLiteral("x-retry");
const QString kAuthRetryExtra = QStringLiteral("auth_retry");

using Headers = QList<QPair<QString, QString>>;

void setHeader(Headers &headers, const QString &name, const QString &value) {
    headers.removeIf([&](const auto &pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

std::optional<QString> findHeader(const Headers &headers, const QString &name) {
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) return pair.second;
    return std::nullopt;
}

QString bearer(const QString &token) {
    return token.startsWith(QLatin1String("Bearer ")) ? token : QStringLiteral("Bearer ") + token;
}

// One request as it goes out (and goes out again after a renewal).
struct Prepared {
    QByteArray method;
    QString path;
    QueryParams query;
    RequestBody body;
    Headers headers;
    std::optional<int> receiveTimeoutMs;
    std::optional<int> sendTimeoutMs;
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
    QString transportMessage;

    bool ok() const { return error == QNetworkReply::NoError && status && *status >= 200 && *status <= 299; }
};

// After the interceptors: a response to read, or a failure with its mapped AppException.
struct Outcome {
    std::optional<Exchange> response;
    std::optional<TransportFailure> failure;
};

// Encodes a query the way servers read it: '+', '&', '=' and '#' inside values stay data.
QString encodeQuery(const QueryParams &query) {
    QStringList parts;
    for (const auto &[key, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

// Resolves `path` under the base URL. A leading "/", a scheme or a host in `path` never lead
// away from the configured server and its API prefix.
QUrl resolveUrl(const QUrl &base, QString path, const QueryParams &query) {
    QString inlineQuery;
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
    url.setPath(basePath + path, QUrl::TolerantMode);
    url = url.adjusted(QUrl::NormalizePathSegments);
    if (!url.isValid() || !url.path(QUrl::FullyEncoded).startsWith(basePath))
        throw ValidationException(QStringLiteral("Invalid path"));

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
    if (line.size() > limit) line = line.left(limit - 3) + QStringLiteral("...");
    qInfo().noquote() << line;
}

QString errorName(QNetworkReply::NetworkError error) {
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

int transferLimitMs(const Prepared &req) {
    int timeout = req.receiveTimeoutMs.value_or(kDefaultTimeoutMs);
    if (req.sendTimeoutMs) timeout = std::min(timeout, *req.sendTimeoutMs);
    return std::max(timeout, 1);
}

// The form as one body, parts named and quoted as QHttpMultiPart writes them.
QByteArray multipartBody(const MultipartForm &form, const QByteArray &boundary) {
    auto quoted = [](QString text) {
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
    out += "--" + boundary + "--\r\n";
    return out;
}

struct EncodedBody {
    QByteArray bytes;
    Headers headers;
};

// The body as it goes on the wire, with the headers that describe it.
EncodedBody encodedBody(const Prepared &req) {
    EncodedBody out{{}, req.headers};
    if (const auto *form = std::get_if<MultipartForm>(&req.body)) {
        const QByteArray boundary = "boundary_" + QUuid::createUuid().toByteArray(QUuid::Id128);
        out.bytes = multipartBody(*form, boundary);
        if (!findHeader(out.headers, QStringLiteral("Content-Type")))
            setHeader(out.headers, QStringLiteral("Content-Type"),
                      QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary));
    } else if (const auto *json = std::get_if<JsonValue>(&req.body)) {
        out.bytes = json::dump(**json);
    }
    return out;
}

QNetworkRequest buildRequest(const QUrl &url, const Prepared &req) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : req.headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
    // Qt's own transfer time-out stays off: the watchdog in transmit() keeps the time and knows it fired.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         req.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                             : QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkReply *sendRequest(QNetworkAccessManager &nam, const QNetworkRequest &request, const Prepared &req) {
    if (!std::holds_alternative<std::monostate>(req.body)) {
        const EncodedBody encoded = encodedBody(req);
        QNetworkRequest withType = request;
        if (const auto type = findHeader(encoded.headers, QStringLiteral("Content-Type")))
            withType.setRawHeader("Content-Type", type->toUtf8());
        return nam.sendCustomRequest(withType, req.method, encoded.bytes);
    }
    if (req.method == "GET") return nam.get(request);
    return nam.sendCustomRequest(request, req.method);
}

using ReplyHandle = LaterDeleted<QNetworkReply>;

void logExchange(const Exchange &out, const Prepared &req, const QUrl &url, int logLimit) {
    QString line = QStringLiteral("[ApiClient] %1 %2 -> ").arg(QString::fromLatin1(req.method), logUrl(url));
    if (out.status) line += QString::number(*out.status);
    if (out.error != QNetworkReply::NoError && !(out.status && out.error > QNetworkReply::UnknownProxyError))
        line += (out.status ? QStringLiteral(" ") : QString()) + (out.timedOut ? QStringLiteral("timeout") : errorName(out.error));
    logLine(line, logLimit);
}

// A request with a body on our own low-delay connection.
QCoro::Task<Exchange> transmitDirect(LowDelayHttp *direct, Prepared req, QUrl url, int logLimit) {
    EncodedBody encoded = encodedBody(req);
    auto sending = direct->send(req.method, url, encoded.headers, encoded.bytes, transferLimitMs(req));
    LowDelayAnswer answer = co_await std::move(sending);
    Exchange out;
    out.status = answer.status;
    out.body = std::move(answer.body);
    out.error = answer.error;
    out.timedOut = answer.timedOut;
    if (out.error != QNetworkReply::NoError) out.transportMessage = out.timedOut ? QStringLiteral("timeout") : errorName(out.error);
    logExchange(out, req, url, logLimit);
    co_return out;
}

// Sends one request and waits for its end. Never throws for what the wire does. A request with
// a body goes on `direct` when given.
QCoro::Task<Exchange> transmit(QNetworkAccessManager *nam, LowDelayHttp *direct, Prepared req, QUrl url, int logLimit) {
    if (direct && !std::holds_alternative<std::monostate>(req.body)) {
        auto sending = transmitDirect(direct, std::move(req), std::move(url), logLimit);
        Exchange out = co_await std::move(sending);
        co_return out;
    }
    const QNetworkRequest request = buildRequest(url, req);
    ReplyHandle reply(sendRequest(*nam, request, req));

    // Our own idle watchdog: Qt reports its transfer time-out like any abort, and a time-out
    // must not read as a cancelled request.
    auto timedOut = std::make_shared<bool>(false);
    auto *watchdog = new QTimer(reply.get());
    watchdog->setSingleShot(true);
    QNetworkReply *raw = reply.get();
    QObject::connect(watchdog, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    const int idleLimit = transferLimitMs(req);
    auto touch = [watchdog, idleLimit] { watchdog->start(idleLimit); };
    QObject::connect(raw, &QNetworkReply::downloadProgress, watchdog, touch);
    QObject::connect(raw, &QNetworkReply::uploadProgress, watchdog, touch);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, watchdog, touch);
    touch();

    if (!reply->isFinished()) co_await raw;
    watchdog->stop();

    Exchange out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) out.status = status.toInt();
    out.error = reply->error();
    if (reply->isOpen()) out.body = reply->readAll();
    out.timedOut = *timedOut && out.error == QNetworkReply::OperationCanceledError;
    // Qt's error text names the full URL, query included: keep only the kind of error.
    if (out.error != QNetworkReply::NoError) out.transportMessage = out.timedOut ? QStringLiteral("timeout") : errorName(out.error);

    logExchange(out, req, url, logLimit);
    co_return out;
}

std::optional<Json> failureBody(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    if (auto parsed = json::tryParse(bytes)) return *parsed;
    return Json(bytes.toStdString());
}

TransportFailure::Kind failureKind(const Exchange &ex) {
    using Kind = TransportFailure::Kind;
    if (ex.status && (*ex.status < 200 || *ex.status > 299) &&
        ex.error != QNetworkReply::OperationCanceledError && ex.error != QNetworkReply::TimeoutError)
        return Kind::badResponse;
    switch (ex.error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::connectTimeout;
    case QNetworkReply::OperationCanceledError:
        if (!ex.timedOut) return Kind::cancelled;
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

TransportFailure toFailure(const Prepared &req, const Exchange &ex) {
    TransportFailure failure;
    failure.kind = failureKind(ex);
    failure.status = ex.status;
    failure.body = failureBody(ex.body);
    failure.method = QString::fromLatin1(req.method);
    failure.path = req.path;
    failure.requestHeaders = req.headers;
    failure.transportMessage = ex.transportMessage;
    return failure;
}

// The server's words for a failure: "message", else the error object's "message", else "detail".
std::optional<QString> bodyMessageText(const Json &body) {
    if (!body.is_object()) return std::nullopt;
    if (json::hasValue(body, "message")) return json::scalarText(body.at("message"));
    if (json::hasValue(body, "error") && body.at("error").is_object() && json::hasValue(body.at("error"), "message"))
        return json::scalarText(body.at("error").at("message"));
    if (json::hasValue(body, "detail")) return json::scalarText(body.at("detail"));
    return std::nullopt;
}

// How a token refresh ended. `superseded`: the session it was for has gone meanwhile (signed
// out, or another sign-in); its answer is dropped and the session now in place is left alone.
enum class Renewal { renewed, failed, superseded };

SharedTask<bool> &pendingRenewal() {
    static SharedTask<bool> renewal;
    return renewal;
}

void rethrowAsAppException(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        e.raise();
    } catch (const std::exception &e) {
        throw UnknownException(QString::fromUtf8(e.what()));
    } catch (...) {
        throw UnknownException(QStringLiteral("Unknown error"));
    }
}

} // namespace

struct ApiClient::Impl {
    std::shared_ptr<AuthService> auth;
    AppConfig config;
    std::unique_ptr<QNetworkAccessManager> main;
    std::shared_ptr<QNetworkAccessManager> renewal;
    std::unique_ptr<LowDelayHttp> direct = std::make_unique<LowDelayHttp>();

    Impl(std::shared_ptr<AuthService> auth_, AppConfig config_)
        : auth(std::move(auth_)), config(std::move(config_)), main(std::make_unique<QNetworkAccessManager>()),
          renewal(std::make_shared<QNetworkAccessManager>()) {
        if (!config.apiBaseUrl.path().endsWith(QLatin1Char('/')))
            config.apiBaseUrl.setPath(config.apiBaseUrl.path() + QLatin1Char('/'));
#if QT_CONFIG(ssl)
        // Certificates are checked the standard way; a rejection is only logged, never ignored.
        for (auto *nam : {main.get(), renewal.get()}) {
            QObject::connect(nam, &QNetworkAccessManager::sslErrors, nam, [](QNetworkReply *reply, const QList<QSslError> &) {
                const QUrl url = reply->url();
                qWarning().noquote() << QStringLiteral("[ApiClient] Rejected SSL cert for %1:%2")
                                            .arg(url.host())
                                            .arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
            });
        }
#endif
    }

    std::optional<QString> currentAccessToken() const {
        auto access = auth ? auth->getAccessToken() : std::nullopt;
        if (access && access->isEmpty()) access.reset();
        return access;
    }

    // The session was renewed after this request went out: its expiry is already dealt with.
    bool renewedSinceSent(const Prepared &req) const {
        const auto now = currentAccessToken();
        return req.sessionToken && now && *now != *req.sessionToken;
    }

    QString sessionOrAppToken() const {
        const auto access = auth ? auth->getAccessToken() : std::nullopt;
        return bearer(access && !access->isEmpty() ? *access : config.appToken);
    }

    Prepared prepare(QByteArray method, QString path, RequestArgs args) const {
        Prepared req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.query = std::move(args.query);
        req.body = std::move(args.data);
        req.receiveTimeoutMs = args.options.receiveTimeoutMs;
        req.sendTimeoutMs = args.options.sendTimeoutMs;
        req.extra = args.options.extra;

        setHeader(req.headers, QStringLiteral("Authorization"),
                  args.useDefaultToken ? bearer(config.appToken) : sessionOrAppToken());
        if (!args.useDefaultToken) req.sessionToken = currentAccessToken();
        if (!std::holds_alternative<MultipartForm>(req.body)) {
            setHeader(req.headers, QStringLiteral("Content-Type"),
                      args.options.contentType.value_or(QStringLiteral("application/json")));
            setHeader(req.headers, QStringLiteral("Accept"), QStringLiteral("application/json"));
        }
        for (const auto &[name, value] : args.options.headers) setHeader(req.headers, name, value);
        return req;
    }

    // The main connection with its interceptors: send, map a failure, renew an expired session.
    QCoro::Task<Outcome> send(Prepared req) {
        const QUrl url = resolveUrl(config.apiBaseUrl, req.path, req.query);
        auto sending = transmit(main.get(), direct.get(), req, url, kMainLogLimit);
        Exchange ex = co_await std::move(sending);
        if (ex.ok()) co_return Outcome{std::move(ex), std::nullopt};
        TransportFailure failure = ApiErrorInterceptor::onError(toFailure(req, ex));
        auto renewing = renewIfExpired(std::move(req), std::move(failure));
        Outcome outcome = co_await std::move(renewing);
        co_return outcome;
    }

    bool shouldRefreshToken(const Prepared &req, const TransportFailure &failure) const {
        if (findHeader(req.headers, kRetryHeader)) return false;
        if (dynamic_cast<const ExpiredTokenException *>(failure.error.get())) return true;
        if (failure.status != 401 && failure.status != 500) return false;
        if (!failure.body) return false;
        const auto text = bodyMessageText(failure.body->get());
        return text && ApiErrorInterceptor::isExpiredTokenText(*text);
    }

    static bool isRefreshRequest(const Prepared &req) {
        return req.path.toLower().contains(QLatin1String("auth/refresh"));
    }

    Prepared retry(const Prepared &failed, int attempt) const {
        Prepared next = failed;
        setHeader(next.headers, QStringLiteral("Authorization"), sessionOrAppToken());
        setHeader(next.headers, kRetryHeader, QStringLiteral("true"));
        next.extra.insert(kAuthRetryExtra, attempt);
        next.sessionToken = currentAccessToken();
        return next;
    }

    QCoro::Task<Outcome> renewIfExpired(Prepared req, TransportFailure failure) {
        const Outcome first{std::nullopt, failure};
        if (!shouldRefreshToken(req, failure) || isRefreshRequest(req)) co_return first;
        const int attempt = req.extra.value(kAuthRetryExtra, 0).toInt();
        if (attempt > 0) co_return first;

        // An answer that arrives after a renewal has finished re-sends with the new token
        // instead of spending the new refresh token on a second renewal.
        if (!renewedSinceSent(req)) {
            auto joining = joinRenewal();
            const bool renewed = co_await std::move(joining);
            if (!renewed) co_return first;
        }

        Outcome again;
        bool unexpected = false;
        try {
            Prepared next = retry(req, attempt + 1);
            auto resending = send(std::move(next));
            again = co_await std::move(resending);
        } catch (...) {
            unexpected = true;
        }
        co_return unexpected ? first : again;
    }

    // Starts the renewal, or waits for the one in progress; false when it failed in any way.
    QCoro::Task<bool> joinRenewal() {
        std::function<QCoro::Task<bool>()> start = [session = auth, connection = renewal, settings = config] {
            return renewSession(session, connection, settings);
        };
        bool renewed = false;
        try {
            auto waiting = pendingRenewal().run(std::move(start));
            renewed = co_await std::move(waiting);
        } catch (...) {
            renewed = false;
        }
        co_return renewed;
    }

    // Runs once for every request that meets the expired session; a failure signs the user out.
    static QCoro::Task<bool> renewSession(std::shared_ptr<AuthService> session,
                                          std::shared_ptr<QNetworkAccessManager> connection, AppConfig settings) {
        // The shared run must be registered before it can end, so never finish without suspending.
        auto tick = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(tick);
        auto refreshing = refreshToken(session, connection, settings);
        const Renewal result = co_await std::move(refreshing);
        if (result == Renewal::superseded)
            qInfo().noquote() << "[ApiClient] The session changed during the token refresh; its answer is dropped";
        if (result == Renewal::failed && session) {
            qWarning().noquote() << "[ApiClient] Token refresh failed; signing out";
            try {
                auto leaving = session->logout();
                co_await std::move(leaving);
            } catch (...) {
                qWarning().noquote() << "[ApiClient] Sign-out after a failed refresh failed";
            }
        }
        co_return result == Renewal::renewed;
    }

    // Asks for new tokens on the renewal connection; renewed only when a usable session was stored.
    static QCoro::Task<Renewal> refreshToken(std::shared_ptr<AuthService> session,
                                             std::shared_ptr<QNetworkAccessManager> connection, AppConfig settings) {
        if (!session) co_return Renewal::failed;
        const auto refresh = session->getRefreshToken();
        if (!refresh || refresh->isEmpty()) co_return Renewal::failed;

        Prepared req;
        req.method = "POST";
        req.path = QStringLiteral("auth/refresh");
        req.body = Json{{"refresh_token", refresh->toStdString()}};
        setHeader(req.headers, QStringLiteral("Authorization"), bearer(settings.appToken));
        setHeader(req.headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        setHeader(req.headers, QStringLiteral("Accept"), QStringLiteral("application/json"));

        Exchange ex;
        bool sent = true;
        try {
            const QUrl url = resolveUrl(settings.apiBaseUrl, req.path, {});
            auto sending = transmit(connection.get(), nullptr, req, url, kRenewalLogLimit);
            ex = co_await std::move(sending);
        } catch (...) {
            sent = false;
        }
        // Whatever the answer says, it is about a session that may have gone while it was on its
        // way: neither its tokens nor its failure may touch the session in place now.
        if (session->getRefreshToken() != refresh) co_return Renewal::superseded;
        if (!sent || ex.status != 200) co_return Renewal::failed;
        const auto body = json::tryParse(ex.body);
        if (!body || !body->is_object()) co_return Renewal::failed;
        // An answer without a new access token is no renewal, whatever its status says.
        const auto access = body->find("access_token");
        if (access == body->end() || !access->is_string() || access->get<std::string>().empty())
            co_return Renewal::failed;

        Renewal result = Renewal::renewed;
        try {
            auto saving = session->saveAuthResponse(*body, refresh);
            if (!co_await std::move(saving)) result = Renewal::superseded;
        } catch (...) {
            result = Renewal::failed;
        }
        co_return result;
    }

    static ApiResponse<Json> readSuccess(const Exchange &ex) {
        ApiResponse<Json> out;
        out.success = true;
        if (ex.body.trimmed().isEmpty()) return out;
        const auto parsed = json::tryParse(ex.body);
        if (!parsed) throw UnknownException(QStringLiteral("The server's answer is not JSON"));
        if (parsed->is_object() && parsed->contains("success")) {
            auto envelope = api_response_detail::readEnvelope(*parsed);
            if (envelope.success) return envelope;
            const MessageCode fields = ApiErrorInterceptor::extractMessageCode(*parsed);
            const QString message = fields.message   ? *fields.message
                                    : envelope.message ? *envelope.message
                                    : envelope.error   ? *envelope.error
                                                       : QStringLiteral("Unknown server error");
            const QString code = fields.code ? *fields.code : QString::number(ex.status.value_or(0));
            ApiErrorInterceptor::mapStatus(ex.status, code, std::nullopt, message, fields.apiMessageKey,
                                           fields.messageKh)
                ->raise();
        }
        if (!parsed->is_null()) out.data = *parsed;
        return out;
    }

    static ApiResponse<Json> readFailure(const TransportFailure &failure) {
        const bool objectBody = failure.body && (*failure.body)->is_object();
        if (objectBody && failure.status == 422) {
            const auto found = (*failure.body)->find("found");
            if (found != (*failure.body)->end() && found->is_object() && found->contains("success"))
                return api_response_detail::readEnvelope(*found);
        }
        if (failure.error) failure.error->raise();
        if (!failure.status || *failure.status < 500) {
            std::optional<QString> message;
            if (objectBody) {
                try {
                    const auto envelope = api_response_detail::readEnvelope(failure.body->get());
                    message = envelope.error ? envelope.error : envelope.message;
                } catch (const AppException &) {
                    message = json::hasValue(failure.body->get(), "message")
                                  ? json::scalarText((*failure.body)->at("message"))
                                  : std::nullopt;
                }
            }
            if (!message && !failure.transportMessage.isEmpty()) message = failure.transportMessage;
            throw UnknownException(message.value_or(QStringLiteral("Unknown error")));
        }
        throw ServerException(QStringLiteral("Something went wrong. Please try again later."),
                              QString::number(*failure.status));
    }

    QCoro::Task<ApiResponse<Json>> request(QByteArray method, QString path, RequestArgs args) {
        Outcome outcome;
        std::exception_ptr error;
        try {
            Prepared prepared = prepare(std::move(method), std::move(path), std::move(args));
            auto sending = send(std::move(prepared));
            outcome = co_await std::move(sending);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) rethrowAsAppException(error);
        try {
            if (outcome.response) co_return readSuccess(*outcome.response);
            co_return readFailure(*outcome.failure);
        } catch (const AppException &) {
            throw;
        } catch (const std::exception &e) {
            throw UnknownException(QString::fromUtf8(e.what()));
        }
    }

    QCoro::Task<std::shared_ptr<QNetworkReply>> openStream(QString path, Headers headers) {
        Prepared req;
        req.method = "GET";
        req.path = path;
        req.headers = std::move(headers);
        req.followRedirects = false;
        req.streaming = true;
        const QUrl url = resolveUrl(config.apiBaseUrl, path, {});

        std::shared_ptr<QNetworkReply> reply(main->get(buildRequest(url, req)), [](QNetworkReply *r) {
            if (r) r->deleteLater();
        });
        // Until the first sign of a reply: headers, body or the end.
        if (!reply->isFinished() && reply->bytesAvailable() == 0 &&
            !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            auto opening = awaitSignal(
                reply.get(), anyOf(&QNetworkReply::metaDataChanged, &QIODevice::readyRead, &QNetworkReply::finished),
                std::chrono::milliseconds(-1));
            co_await std::move(opening);
        }

        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const std::optional<int> status = statusValue.isValid() ? std::optional<int>(statusValue.toInt()) : std::nullopt;
        const bool good = status && *status >= 200 && *status <= 299 && reply->error() == QNetworkReply::NoError;
        if (good) {
            logLine(QStringLiteral("[ApiClient] GET %1 -> %2").arg(logUrl(url)).arg(*status), kMainLogLimit);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            const bool noBody = *status == 204 || *status == 205 || (length.isValid() && length.toLongLong() == 0) ||
                                (reply->isFinished() && reply->bytesAvailable() == 0);
            if (noBody)
                throw std::runtime_error(("SSE stream returned no body for " + path).toStdString());
            co_return reply;
        }

        // A failed stream: read the rest of the error body, then map and renew like any request.
        if (!reply->isFinished()) co_await reply.get();
        Exchange ex;
        ex.status = status;
        ex.error = reply->error();
        if (ex.error != QNetworkReply::NoError) ex.transportMessage = errorName(ex.error);
        if (reply->isOpen()) ex.body = reply->readAll();
        QString line = QStringLiteral("[ApiClient] GET %1 -> ").arg(logUrl(url));
        line += status ? QString::number(*status) : errorName(ex.error);
        logLine(line, kMainLogLimit);

        TransportFailure failure = ApiErrorInterceptor::onError(toFailure(req, ex));
        const int attempt = req.extra.value(kAuthRetryExtra, 0).toInt();
        if (shouldRefreshToken(req, failure) && attempt == 0) {
            auto joining = joinRenewal();
            const bool renewed = co_await std::move(joining);
            if (renewed) {
                Headers again = req.headers;
                setHeader(again, QStringLiteral("Authorization"), sessionOrAppToken());
                setHeader(again, kRetryHeader, QStringLiteral("true"));
                auto reopening = openStream(path, std::move(again));
                auto reopened = co_await std::move(reopening);
                co_return reopened;
            }
        }
        failure.error->raise();
    }
};

ApiClient::ApiClient(std::shared_ptr<AuthService> auth, AppConfig config)
    : impl_(std::make_unique<Impl>(std::move(auth), std::move(config))) {}

ApiClient::~ApiClient() = default;

QCoro::Task<ApiResponse<Json>> ApiClient::get(QString path, RequestArgs args) {
    return impl_->request("GET", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::post(QString path, RequestArgs args) {
    return impl_->request("POST", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::put(QString path, RequestArgs args) {
    return impl_->request("PUT", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::patch(QString path, RequestBody data, RequestArgs args) {
    args.data = std::move(data);
    return impl_->request("PATCH", std::move(path), std::move(args));
}

QCoro::Task<ApiResponse<Json>> ApiClient::del(QString path, RequestArgs args) {
    return impl_->request("DELETE", std::move(path), std::move(args));
}

QCoro::Task<std::shared_ptr<QNetworkReply>> ApiClient::getStream(QString path) {
    Headers headers;
    setHeader(headers, QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    setHeader(headers, QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    setHeader(headers, QStringLiteral("Authorization"), impl_->sessionOrAppToken());
    return impl_->openStream(std::move(path), std::move(headers));
}

const AppConfig &ApiClient::config() const { return impl_->config; }

QString ApiClient::pathSegment(const QString &id) {
    if (id.isEmpty() || id == QLatin1String(".") || id.contains(QLatin1Char('/')) || id.contains(QLatin1String("..")))
        throw ValidationException(QStringLiteral("Invalid id"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// LowDelayHttp lives here, beside its one user.
namespace {

constexpr qsizetype kHeadLimit = 64 * 1024;

// Reads one HTTP/1.1 answer as its bytes come: head, then a body by length, in chunks or up to the close.
struct AnswerReader {
    QByteArray buffer;
    std::optional<int> status;
    bool headDone = false;
    bool chunked = false;
    bool untilClose = false;
    bool keepAlive = true;
    qint64 length = -1;
    QByteArray body;
    bool done = false;
    bool failed = false;
    bool received = false;
    bool headRequest = false;

    void feed(const QByteArray &bytes) {
        received = received || !bytes.isEmpty();
        buffer += bytes;
        while (!done && !failed && step()) {}
    }

    // One parsing step; false when more bytes are needed.
    bool step() {
        if (!headDone) return readHead();
        if (chunked) return readChunk();
        if (untilClose) {
            body += buffer;
            buffer.clear();
            return false;
        }
        if (buffer.size() < length) return false;
        body = buffer.left(length);
        keepAlive = keepAlive && buffer.size() == length;
        buffer.clear();
        done = true;
        return false;
    }

    bool readHead() {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            failed = buffer.size() > kHeadLimit;
            return false;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = first.value(1).toInt(&ok);
        if (first.size() < 2 || !first.at(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
            failed = true;
            return false;
        }
        if (code < 200) return true;  // an interim answer (100 Continue): the real one follows
        status = code;
        keepAlive = first.at(0) == "HTTP/1.1";
        bool hasLength = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed().toLower();
            if (name == "content-length") {
                length = value.toLongLong(&ok);
                hasLength = ok && length >= 0;
                if (!hasLength) failed = true;
            } else if (name == "transfer-encoding") {
                chunked = value.contains("chunked");
            } else if (name == "connection") {
                if (value.contains("close")) keepAlive = false;
                if (value.contains("keep-alive")) keepAlive = true;
            }
        }
        if (failed) return false;
        headDone = true;
        if (headRequest || code == 204 || code == 304) {
            length = 0;
            chunked = false;
        } else if (!chunked && !hasLength) {
            untilClose = true;
            keepAlive = false;
        }
        return true;
    }

    bool readChunk() {
        const qsizetype lineEnd = buffer.indexOf("\r\n");
        if (lineEnd < 0) return false;
        bool ok = false;
        const qint64 size = buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            failed = true;
            return false;
        }
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            const qsizetype end = buffer.indexOf("\r\n\r\n", lineEnd);
            if (buffer.mid(lineEnd, 4) == "\r\n\r\n" || end >= 0) {
                keepAlive = keepAlive && buffer.size() == (end >= 0 ? end : lineEnd) + 4;
                buffer.clear();
                done = true;
            }
            return false;
        }
        if (buffer.size() < lineEnd + 2 + size + 2) return false;
        body += buffer.mid(lineEnd + 2, size);
        buffer.remove(0, lineEnd + 2 + size + 2);
        return true;
    }
};

// Qt's names for failing statuses, so that an answer reads the same whichever path carried it.
QNetworkReply::NetworkError statusError(int status) {
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status >= 500) return QNetworkReply::UnknownServerError;
    if (status >= 400) return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray requestHead(const QByteArray &method, const QUrl &url, const LowDelayHttp::Headers &headers, qsizetype length) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool tls = url.scheme() == QLatin1String("https");
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (tls ? 443 : 80)) host += ':' + QByteArray::number(url.port());
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers) {
        // A line break inside a header would start a header of the caller's choosing.
        QByteArray clean = value.toUtf8();
        clean.replace('\r', ' ').replace('\n', ' ');
        head += name.toLatin1() + ": " + clean + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: keep-alive\r\n\r\n";
    return head;
}

// Until the socket is ready to carry the request (connected, and encrypted for https).
QCoro::Task<bool> untilReady(QSslSocket *socket, bool tls, std::chrono::milliseconds limit) {
    for (;;) {
        if (socket->state() == QAbstractSocket::ConnectedState && (!tls || socket->isEncrypted())) co_return true;
        if (socket->state() == QAbstractSocket::UnconnectedState) co_return false;
        std::optional<std::size_t> fired;
        if (tls) {
            auto waiting = awaitSignal(socket, anyOf(&QSslSocket::encrypted, &QAbstractSocket::errorOccurred), limit);
            fired = co_await std::move(waiting);
        } else {
            auto waiting = awaitSignal(socket, anyOf(&QAbstractSocket::connected, &QAbstractSocket::errorOccurred), limit);
            fired = co_await std::move(waiting);
        }
        if (!fired || *fired == 1) co_return false;
    }
}

} // namespace

LowDelayHttp::LowDelayHttp(QObject *parent) : QObject(parent) {}

LowDelayHttp::~LowDelayHttp() {
    for (const Idle &each : idle_)
        if (each.socket) each.socket->deleteLater();
}

QList<QSslSocket *> LowDelayHttp::idleConnections() const {
    QList<QSslSocket *> out;
    for (const Idle &each : idle_)
        if (each.socket) out << each.socket.data();
    return out;
}

QSslSocket *LowDelayHttp::takeIdle(const QString &key) {
    for (qsizetype i = idle_.size() - 1; i >= 0; --i) {
        const Idle each = idle_.at(i);
        if (each.key != key && each.socket) continue;
        idle_.removeAt(i);
        if (!each.socket) continue;
        if (each.socket->state() == QAbstractSocket::ConnectedState && each.socket->bytesAvailable() == 0) {
            each.socket->setParent(nullptr);
            return each.socket.data();
        }
        each.socket->deleteLater();
    }
    return nullptr;
}

void LowDelayHttp::keep(const QString &key, QSslSocket *socket) {
    socket->setParent(this);
    idle_.append(Idle{key, socket});
}

QCoro::Task<LowDelayAnswer> LowDelayHttp::send(QByteArray method, QUrl url, Headers headers, QByteArray body, int idleLimitMs) {
    QPointer<LowDelayHttp> self(this);
    const bool tls = url.scheme() == QLatin1String("https");
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    const QString key = url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(port);
    const QByteArray request = requestHead(method, url, headers, body.size()) + body;
    const std::chrono::milliseconds limit(idleLimitMs);

    LowDelayAnswer out;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSslSocket *reused = self ? self->takeIdle(key) : nullptr;
        LaterDeleted<QSslSocket> socket(reused ? reused : new QSslSocket());
        if (!reused) {
            if (tls)
                socket->connectToHostEncrypted(url.host(), port);
            else
                socket->connectToHost(url.host(), port);
        }
        auto connecting = untilReady(socket.get(), tls, limit);
        const bool ready = co_await std::move(connecting);
        if (!ready) {
            out.timedOut = socket->state() != QAbstractSocket::UnconnectedState;
            out.error = out.timedOut ? QNetworkReply::OperationCanceledError : socketError(socket->error());
            co_return out;
        }
        // Qt's HTTP stack leaves Nagle's algorithm on; here the request goes out as written.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(request);

        AnswerReader reader;
        reader.headRequest = method == "HEAD";
        bool closed = false;
        for (;;) {
            if (socket->bytesAvailable() > 0) reader.feed(socket->readAll());
            if (reader.done || reader.failed) break;
            if (socket->state() != QAbstractSocket::ConnectedState) {
                closed = true;
                break;
            }
            auto waiting = awaitSignal(socket.get(),
                                       anyOf(&QIODevice::readyRead, &QIODevice::bytesWritten,
                                             &QAbstractSocket::errorOccurred, &QAbstractSocket::disconnected),
                                       limit);
            const std::optional<std::size_t> fired = co_await std::move(waiting);
            if (!fired) {
                out.timedOut = true;
                out.status = reader.status;
                out.error = QNetworkReply::OperationCanceledError;
                co_return out;
            }
        }
        if (closed && reader.untilClose) {
            reader.body += reader.buffer;
            reader.done = true;
        }
        if (closed && !reader.received && reused) continue;  // the server had let the idle connection go
        if (reader.failed) {
            out.error = QNetworkReply::ProtocolFailure;
            co_return out;
        }
        if (!reader.done) {
            out.status = reader.status;
            out.error = QNetworkReply::RemoteHostClosedError;
            co_return out;
        }
        out.status = reader.status;
        out.body = std::move(reader.body);
        out.error = statusError(*reader.status);
        if (reader.keepAlive && !closed && self) self->keep(key, socket.release());
        co_return out;
    }
    out.error = QNetworkReply::RemoteHostClosedError;
    co_return out;
}
