/*
 * Sends the API client's requests and turns what comes back into an answer or an exception.
 * request() prepares headers and token, send() transmits, and a failure goes through
 * renewIfExpired(), which may renew the session and call send() again. Event streams take their
 * own path through openStream(), on Qt's network manager, with the same failure mapping. The
 * coroutines use the engine's members after they resume, so the engine must outlive its running
 * requests.
 */
#include "core/network/api_client.h"
#include "core/network/qt_network_parts.h"

#include "core/network/api_answer_parse.h"
#include "core/network/api_envelope_reader.h"
#include "core/network/api_session_renewal.h"
#include "core/network/api_transport.h"
#include "core/state/await_signal.h"
#include "core/utils/later_deleter.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <qcoro/qcoronetworkreply.h>

#include <stdexcept>
#include <utility>

namespace {

using namespace api_transport;

// The callers test the pointer first, as rethrowing a null one is undefined. raise() is used
// because "throw e" would cut a derived kind down to its AppException base.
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

// The client's requests: prepared with the session's token, sent on our own client, a failure
// mapped and an expired session renewed once, the answer read from its envelope.
class QtApiClientEngine final : public ApiClientEngine {
public:
    // Must stay declared before session: members are initialised in declaration order, and the
    // constructor copies config_ here before moving it into session.
    AppConfig config;
    SessionRenewal session;
    // Requests go on our own client, the event stream on Qt's stack.
    std::unique_ptr<QNetworkAccessManager> main;
    std::unique_ptr<LowDelayHttp> direct = std::make_unique<LowDelayHttp>();

    QtApiClientEngine(std::shared_ptr<AuthService> auth_, AppConfig config_)
        : config(config_), session(std::move(auth_), std::move(config_)),
          main(std::make_unique<QNetworkAccessManager>()) {
#if QT_CONFIG(ssl)
        // Certificates are checked the standard way; a rejection is only logged, never ignored.
        QObject::connect(main.get(), &QNetworkAccessManager::sslErrors, main.get(),
                         [](QNetworkReply *reply, const QList<QSslError> &) {
                             const QUrl url = reply->url();
                             // The port falls back on the scheme when the URL names none, so an
                             // https address without a port is logged with 443.
                             qWarning().noquote() << QStringLiteral("[ApiClient] Rejected SSL cert for %1:%2")
                                                         .arg(url.host())
                                                         .arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
                         });
#endif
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
                  args.useDefaultToken ? bearer(config.appToken) : session.sessionOrAppToken());
        if (!args.useDefaultToken) req.sessionToken = session.currentAccessToken();
        // A multipart Content-Type has to name the boundary used in the body, so no default is set
        // for a form, and options.contentType is not applied to one either.
        if (!std::holds_alternative<MultipartForm>(req.body)) {
            setHeader(req.headers, QStringLiteral("Content-Type"),
                      args.options.contentType.value_or(QStringLiteral("application/json")));
            setHeader(req.headers, QStringLiteral("Accept"), QStringLiteral("application/json"));
        }
        // Set last, so that the caller's headers win over the defaults above, Authorization
        // included.
        for (const auto &[name, value] : args.options.headers) setHeader(req.headers, name, value);
        return req;
    }

    // The main connection with its interceptors: send, map a failure, renew an expired session.
    QCoro::Task<Outcome> send(Prepared req) {
        const QUrl url = resolveUrl(config.apiBaseUrl, req.path, req.query);
        auto sending = transmit(direct.get(), req, url, kMainLogLimit);
        Exchange ex = co_await std::move(sending);
        if (ex.ok()) co_return Outcome{std::move(ex), std::nullopt};
        // The failure is built while req is still whole; the next call moves it away.
        TransportFailure failure = ApiErrorInterceptor::onError(toFailure(req, ex));
        auto renewing = renewIfExpired(std::move(req), std::move(failure));
        Outcome outcome = co_await std::move(renewing);
        co_return outcome;
    }

    // send() and this method call each other: attempt 0 is sent again as attempt 1, and if that
    // fails too, the check on attempt ends the chain and the second failure is the outcome. The
    // first failure is returned whenever no resend is made or the resend throws.
    QCoro::Task<Outcome> renewIfExpired(Prepared req, TransportFailure failure) {
        const Outcome first{std::nullopt, failure};
        if (!session.shouldRefreshToken(req, failure) || SessionRenewal::isRefreshRequest(req)) co_return first;
        const int attempt = SessionRenewal::attemptOf(req);
        if (attempt > 0) co_return first;

        // An answer that arrives after a renewal has finished re-sends with the new token
        // instead of spending the new refresh token on a second renewal.
        if (!session.renewedSinceSent(req)) {
            auto joining = session.joinRenewal();
            const bool renewed = co_await std::move(joining);
            if (!renewed) co_return first;
        }

        Outcome again;
        // A default Outcome holds neither response nor failure and must not leave this method,
        // since request() would then read an empty failure. The flag makes first the result when
        // the resend threw before filling again.
        bool unexpected = false;
        try {
            Prepared next = session.retry(req, attempt + 1);
            auto resending = send(std::move(next));
            again = co_await std::move(resending);
        } catch (...) {
            unexpected = true;
        }
        co_return unexpected ? first : again;
    }

    // Works in two stages, sending and reading. Each stores its exception and rethrows it after
    // the try, so errors from preparing, sending and parsing all come out as AppException kinds.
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
            // An Outcome from send() holds either a response or a failure, so without a response
            // the failure can be read.
            if (!outcome.response) co_return readFailure(*outcome.failure);
            auto reading = readAnswer(std::move(*outcome.response));
            answer = co_await std::move(reading);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) rethrowAsAppException(error);
        co_return answer;
    }

    // Only the headers are made here. openStream() takes them ready-made, so it can reopen the
    // same path with a renewed session's headers.
    QCoro::Task<std::shared_ptr<WebReply>> getStream(QString path) override {
        Headers headers;
        setHeader(headers, QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
        setHeader(headers, QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
        setHeader(headers, QStringLiteral("Authorization"), session.sessionOrAppToken());
        return openStream(std::move(path), std::move(headers));
    }

    QCoro::Task<std::shared_ptr<WebReply>> openStream(QString path, Headers headers) {
        Prepared req;
        req.method = "GET";
        req.path = path;
        req.headers = std::move(headers);
        // With redirects not followed, a 3xx answer falls outside the 200 to 299 range below and
        // counts as a failure.
        req.followRedirects = false;
        req.streaming = true;
        const QUrl url = resolveUrl(config.apiBaseUrl, path, {});

        LaterDeleted<QNetworkReply> reply(main->get(buildRequest(url, req)));
        // Until the first sign of a reply: headers, body or the end.
        if (!reply->isFinished() && reply->bytesAvailable() == 0 &&
            !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // Awaited only when no sign has shown yet, because a signal that has already fired
            // would be missed.
            auto opening = awaitSignal(
                reply.get(), anyOf(&QNetworkReply::metaDataChanged, &QIODevice::readyRead, &QNetworkReply::finished),
                std::chrono::milliseconds(-1));
            co_await std::move(opening);
        }

        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP answer, as when the connection fails, the status stays empty instead of
        // turning into 0, and the log line further down names the error in its place.
        const std::optional<int> status = statusValue.isValid() ? std::optional<int>(statusValue.toInt()) : std::nullopt;
        const bool good = status && *status >= 200 && *status <= 299 && reply->error() == QNetworkReply::NoError;
        if (good) {
            logLine(QStringLiteral("[ApiClient] GET %1 -> %2").arg(logUrl(url)).arg(*status), kMainLogLimit);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A missing Content-Length proves nothing, since a stream may send none; only an
            // explicit 0 counts. Otherwise the body is known to be empty only once the reply has
            // finished with nothing left to read, so an open but silent stream passes.
            const bool noBody = *status == 204 || *status == 205 || (length.isValid() && length.toLongLong() == 0) ||
                                (reply->isFinished() && reply->bytesAvailable() == 0);
            if (noBody)
                throw std::runtime_error(("SSE stream returned no body for " + path).toStdString());
            // release() gives up this coroutine's hold on the reply, which would otherwise be
            // deleted when the coroutine ends, while the caller is still reading.
            co_return std::shared_ptr<WebReply>(new QtWebReply(reply.release()), LaterDeleter());
        }

        // A failed stream: read the rest of the error body, then map and renew like any request.
        if (!reply->isFinished()) co_await reply.get();
        Exchange ex;
        ex.status = status;
        ex.error = reply->error();
        if (ex.error != QNetworkReply::NoError) ex.transportMessage = errorName(ex.error);
        // A reply that is not open cannot be read; the body then stays empty and the failure is
        // mapped from the status and error.
        if (reply->isOpen()) ex.body = reply->readAll();
        QString line = QStringLiteral("[ApiClient] GET %1 -> ").arg(logUrl(url));
        line += status ? QString::number(*status) : errorName(ex.error);
        logLine(line, kMainLogLimit);

        TransportFailure failure = ApiErrorInterceptor::onError(toFailure(req, ex));
        const int attempt = SessionRenewal::attemptOf(req);
        if (session.shouldRefreshToken(req, failure) && attempt == 0) {
            auto joining = session.joinRenewal();
            const bool renewed = co_await std::move(joining);
            if (renewed) {
                // Only the headers are taken from the retried request, since openStream() builds
                // the rest anew from the path.
                Headers again = session.retry(req, attempt + 1).headers;
                auto reopening = openStream(path, std::move(again));
                auto reopened = co_await std::move(reopening);
                co_return reopened;
            }
        }
        // Reached when no renewal was due or the renewal did not succeed: the caller gets the
        // mapped failure of the stream request itself.
        failure.error->raise();
    }
};

} // namespace

// The engine class sits in the unnamed namespace, so other sources can make one only through this
// function and know it as an ApiClientEngine.
std::unique_ptr<ApiClientEngine> makeApiClientEngine(std::shared_ptr<AuthService> auth, AppConfig config) {
    return std::make_unique<QtApiClientEngine>(std::move(auth), std::move(config));
}
