#include "core/network/api_client.h"
#include "core/network/qt_network_parts.h"

#include "core/network/api_error_interceptor.h"
#include "core/network/low_delay_http.h"
#include "core/services/auth_service.h"
#include "core/state/await_signal.h"
#include "core/state/off_window_thread.h"
#include "core/state/shared_task.h"
#include "core/utils/later_deleter.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kMainLogLimit = 150;
constexpr int kRenewalLogLimit = 90;
// Answer bodies above this size are parsed off the window's thread.
constexpr qsizetype kInlineParseBytes = 256 * 1024;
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

TransferLimits limitsOf(const Prepared &req) {
    TransferLimits limits;
    limits.idleMs = req.receiveTimeoutMs.value_or(TransferLimits::kIdleMs);
    if (req.sendTimeoutMs) limits.idleMs = std::min(limits.idleMs, *req.sendTimeoutMs);
    limits.idleMs = std::max(limits.idleMs, 1);
    limits.totalMs = std::max(req.totalTimeoutMs.value_or(TransferLimits::totalFor(limits.idleMs)), 1);
    limits.answerBytes = std::max<qint64>(req.maxAnswerBytes.value_or(TransferLimits::kAnswerBytes), 0);
    return limits;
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

// The event stream's request on Qt's stack, which reads the stream as it arrives.
QNetworkRequest buildRequest(const QUrl &url, const Prepared &req) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : req.headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
    // Qt's own transfer time-out stays off: an event stream stays open as long as it runs.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         req.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                             : QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void logExchange(const Exchange &out, const Prepared &req, const QUrl &url, int logLimit) {
    QString line = QStringLiteral("[ApiClient] %1 %2 -> ").arg(QString::fromLatin1(req.method), logUrl(url));
    if (out.status) line += QString::number(*out.status);
    if (out.fault != AnswerFault::none)
        line += (out.status ? QStringLiteral(" ") : QString()) + QString::fromLatin1(answerFaultName(out.fault));
    else if (out.error != QNetworkReply::NoError && !(out.status && out.error > QNetworkReply::UnknownProxyError))
        line += (out.status ? QStringLiteral(" ") : QString()) + (out.timedOut ? QStringLiteral("timeout") : errorName(out.error));
    logLine(line, logLimit);
}

QString transportMessageOf(const Exchange &out) {
    if (out.fault != AnswerFault::none) return QString::fromLatin1(answerFaultName(out.fault));
    if (out.error == QNetworkReply::NoError) return {};
    return out.timedOut ? QStringLiteral("timeout") : errorName(out.error);
}

// Sends one request on our own client and waits for its end. Never throws for what the wire does.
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
    out.transportMessage = transportMessageOf(out);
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
    switch (ex.fault) {
    case AnswerFault::unanswered: return Kind::unknownOutcome;
    case AnswerFault::broken:
    case AnswerFault::cutShort: return Kind::brokenAnswer;
    case AnswerFault::tooLarge: return Kind::answerTooLarge;
    case AnswerFault::none: break;
    }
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

class QtApiClientEngine final : public ApiClientEngine {
public:
    std::shared_ptr<AuthService> auth;
    AppConfig config;
    // Requests go on our own client, the event stream on Qt's stack; the renewal has connections
    // of its own.
    std::unique_ptr<QNetworkAccessManager> main;
    std::unique_ptr<LowDelayHttp> direct = std::make_unique<LowDelayHttp>();
    std::shared_ptr<LowDelayHttp> renewal = std::make_shared<LowDelayHttp>();

    QtApiClientEngine(std::shared_ptr<AuthService> auth_, AppConfig config_)
        : auth(std::move(auth_)), config(std::move(config_)), main(std::make_unique<QNetworkAccessManager>()) {
#if QT_CONFIG(ssl)
        // Certificates are checked the standard way; a rejection is only logged, never ignored.
        QObject::connect(main.get(), &QNetworkAccessManager::sslErrors, main.get(),
                         [](QNetworkReply *reply, const QList<QSslError> &) {
                             const QUrl url = reply->url();
                             qWarning().noquote() << QStringLiteral("[ApiClient] Rejected SSL cert for %1:%2")
                                                         .arg(url.host())
                                                         .arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
                         });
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
        req.totalTimeoutMs = args.options.totalTimeoutMs;
        req.maxAnswerBytes = args.options.maxAnswerBytes;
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
        auto sending = transmit(direct.get(), req, url, kMainLogLimit);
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
                                          std::shared_ptr<LowDelayHttp> connection, AppConfig settings) {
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
                                             std::shared_ptr<LowDelayHttp> connection, AppConfig settings) {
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
            auto sending = transmit(connection.get(), req, url, kRenewalLogLimit);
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

    static ApiResponse<Json> readSuccess(const QByteArray &body, std::optional<int> status) {
        ApiResponse<Json> out;
        out.success = true;
        if (body.trimmed().isEmpty()) return out;
        probeApiParse(body.size());
        auto parsed = json::tryParse(body);
        if (!parsed) throw UnknownException(QStringLiteral("The server's answer is not JSON"));
        if (parsed->is_object() && parsed->contains("success")) {
            // The data is moved out, not copied: in a whole report it is nearly all of the answer.
            Json data;
            if (const auto found = parsed->find("data"); found != parsed->end()) data = std::exchange(*found, nullptr);
            auto envelope = api_response_detail::readEnvelope(*parsed);
            if (!data.is_null()) envelope.data = std::move(data);
            if (envelope.success) return envelope;
            const MessageCode fields = ApiErrorInterceptor::extractMessageCode(*parsed);
            const QString message = fields.message   ? *fields.message
                                    : envelope.message ? *envelope.message
                                    : envelope.error   ? *envelope.error
                                                       : QStringLiteral("Unknown server error");
            const QString code = fields.code ? *fields.code : QString::number(status.value_or(0));
            ApiErrorInterceptor::mapStatus(status, code, std::nullopt, message, fields.apiMessageKey,
                                           fields.messageKh)
                ->raise();
        }
        if (!parsed->is_null()) out.data = std::move(*parsed);
        return out;
    }

    // What a worker reads and answers.
    struct OffThreadRead {
        QByteArray body;
        std::optional<int> status;
        ApiResponse<Json> answer;
    };

    // A large answer is parsed on a worker thread, which owns its bytes: 29 MB of report rows
    // would hold the window for over half a second. Small ones are read in place.
    static QCoro::Task<ApiResponse<Json>> readAnswer(Exchange ex) {
        if (ex.body.size() <= kInlineParseBytes) co_return readSuccess(ex.body, ex.status);
        auto reading = std::make_shared<OffThreadRead>();
        reading->body = std::move(ex.body);
        reading->status = ex.status;
        auto parsing = runOffWindowThread([reading] { return readOffThread(reading); });
        co_await std::move(parsing);
        co_return std::move(reading->answer);
    }

    static QCoro::Task<> readOffThread(std::shared_ptr<OffThreadRead> reading) {
        reading->answer = readSuccess(reading->body, reading->status);
        // The bytes go here, on the worker.
        reading->body = QByteArray();
        co_return;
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

    QCoro::Task<ApiResponse<Json>> request(QByteArray method, QString path, RequestArgs args) override {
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
        ApiResponse<Json> answer;
        try {
            if (!outcome.response) co_return readFailure(*outcome.failure);
            auto reading = readAnswer(std::move(*outcome.response));
            answer = co_await std::move(reading);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) rethrowAsAppException(error);
        co_return answer;
    }

    QCoro::Task<std::shared_ptr<WebReply>> getStream(QString path) override {
        Headers headers;
        setHeader(headers, QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
        setHeader(headers, QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
        setHeader(headers, QStringLiteral("Authorization"), sessionOrAppToken());
        return openStream(std::move(path), std::move(headers));
    }

    QCoro::Task<std::shared_ptr<WebReply>> openStream(QString path, Headers headers) {
        Prepared req;
        req.method = "GET";
        req.path = path;
        req.headers = std::move(headers);
        req.followRedirects = false;
        req.streaming = true;
        const QUrl url = resolveUrl(config.apiBaseUrl, path, {});

        LaterDeleted<QNetworkReply> reply(main->get(buildRequest(url, req)));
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
            co_return std::shared_ptr<WebReply>(new QtWebReply(reply.release()), LaterDeleter());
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


} // namespace

std::unique_ptr<ApiClientEngine> makeApiClientEngine(std::shared_ptr<AuthService> auth, AppConfig config) {
    return std::make_unique<QtApiClientEngine>(std::move(auth), std::move(config));
}
