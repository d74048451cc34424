/*
 * Turns each HTTP request on the loopback port into a Reply and writes the response bytes itself.
 * start() builds the backend, router, request keys and realtime hub, and has to run before
 * requests can be dispatched. handleRequest() copies the incoming request, records it when asked,
 * picks a handler by path, then sends, delays or holds the answer. Recorded requests, held answers
 * and open streams are plain members that the test hooks read and change without a lock, so all
 * calls belong on one thread. Sockets kept beyond a call sit in QPointer, because a client may
 * leave before its answer.
 */
#include "marketplace_server.h"

#include "backend.h"
#include "routes/bakong_routes.h"
#include "routes/banner_routes.h"
#include "routes/category_routes.h"
#include "routes/eproduct_routes.h"
#include "routes/brand_routes.h"
#include "routes/address_search_routes.h"
#include "routes/auth_routes.h"
#include "routes/inventory_routes.h"
#include "routes/warehouse_routes.h"
#include "routes/wallet_routes.h"
#include "routes/store_admin_routes.h"
#include "routes/report_routes.h"
#include "routes/request_keys.h"
#include "routes/notification_routes.h"
#include "request_size_guard.h"
#include "routes/multipart_body.h"
#include "routes/router.h"
#include "routes/test_routes.h"
#include "routes/location_routes.h"
#include "routes/tile_routes.h"
#include "routes/unit_routes.h"
#include "routes/user_routes.h"
#include "routes/media_routes.h"
#include "routes/order_routes.h"
#include "routes/pos_routes.h"
#include "routes/product_photo_routes.h"
#include "routes/product_routes.h"
#include "routes/product_upload_routes.h"
#include "routes/promotion_routes.h"
#include "routes/store_routes.h"
#include "routes/store_plan_detail_routes.h"
#include "routes/store_plan_routes.h"
#include "routes/seller_plan_routes.h"
#include "routes/review_routes.h"
#include "routes/role_routes.h"
#include "routes/staff_routes.h"
#include "routes/store_analytics_routes.h"
#include "routes/coin_routes.h"
#include "routes/streak_routes.h"
#include "routes/spin_routes.h"
#include "routes/telegram_routes.h"
#include "routes/delivery_config_routes.h"
#include "routes/platform_notification_routes.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace standin {

namespace {

const QString kApiPrefix = QStringLiteral("/api/v1");

// The router is asked for these strings and the recorded requests show them; a value outside the
// list becomes UNKNOWN rather than an empty method.
QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
    }
}

// The default keeps the status line well formed for a code not listed here: 410 goes out as "410
// Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Accepts connections that send at once: an answer must not wait on Nagle's algorithm for the
// client's delayed acknowledgement (about 40 ms on a kept-alive connection).
class LowDelayTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // A descriptor that cannot be adopted is dropped here, before the socket has been queued for
    // the HTTP server.
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Attached before the connection is queued, so the guard is in place before the HTTP
        // server takes the socket.
        new RequestSizeGuard(socket);
        // Overriding incomingConnection() takes over the queueing too; without this call the HTTP
        // server would never be given the socket.
        addPendingConnection(socket);
    }
};

// "Bearer <token>" with the scheme in any letter case; empty when absent.
QString bearerToken(const QMap<QString, QString> &headers) {
    const auto value = headers.value(QStringLiteral("authorization")).trimmed();
    // The value is already trimmed, so a bare "Bearer " has lost its space, fails this test and
    // counts as absent.
    if (!value.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive)) return {};
    // 7 is the length of "bearer "; "BEARER  abc" therefore gives "abc".
    return value.mid(7).trimmed();
}

// Matches the start only, because the boundary parameter follows the type. A missing header reads
// as an empty string and gives false.
bool isMultipart(const Request &request) {
    return request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive);
}

// The request as tests read it: an upload's file parts keep their headers and lose their bytes,
// told apart by size and digest.
RecordedRequest recordOf(const Request &request, const QString &path, QUrlQuery query) {
    RecordedRequest recorded{request.method, path, request.headers, request.body, {}, std::move(query)};
    if (!isMultipart(request)) return recorded;
    QList<FormPart> parts;
    // handleRequest() calls this outside its own try block, so a refused form has to be caught
    // here or the exception would leave the request unanswered.
    try {
        parts = multipartParts(request);
    } catch (const HttpError &) {
        // A form the routes refuse: kept as it came unless it may hold an upload's bytes.
        if (recorded.body.size() > kMaxJsonBodyBytes) recorded.body.clear();
        return recorded;
    }
    // The parts as they came, each file part's bytes cut out of them.
    const QByteArray delimiter = "\r\n" + multipartDelimiter(request);
    const QByteArray &body = request.body;
    recorded.body.clear();
    qsizetype kept = 0;
    // The first boundary may open the body with no line break before it, so the search leaves out
    // the delimiter's leading CRLF.
    qsizetype at = body.indexOf(delimiter.mid(2));
    // Walks the body in step with the parsed parts, which must therefore come in body order. `at`
    // is the delimiter before the current part and `kept` is the first byte not yet copied or cut.
    for (const auto &part : std::as_const(parts)) {
        const qsizetype contentStart = body.indexOf("\r\n\r\n", at) + 4;
        const qsizetype contentEnd = body.indexOf(delimiter, contentStart);
        at = contentEnd;
        // A plain field leaves `kept` where it is, so its bytes are copied along with the next
        // file part's headers or with the tail.
        if (part.fileName.isEmpty()) continue;
        // For a file whose content fills bytes 100 to 5099, the first pass copies bytes 0 to 99
        // and moves `kept` to 5100, so copying resumes at the delimiter after the file.
        recorded.body += body.mid(kept, contentStart - kept);
        kept = contentEnd;
        recorded.files.append({part.name, part.bytes.size(), QCryptographicHash::hash(part.bytes, QCryptographicHash::Sha256)});
    }
    // Copies the tail with the closing boundary; in a form without files `kept` is still 0 and the
    // whole body is copied.
    recorded.body += body.mid(kept);
    return recorded;
}

} // namespace

// An answer that waits for releaseHeldAnswers().
struct MarketplaceServer::HeldAnswer {
    // Becomes null when Qt destroys the socket, so a release can skip a client that has gone.
    QPointer<QTcpSocket> socket;
    Reply reply;
};

MarketplaceServer::MarketplaceServer(ServerOptions options, QObject *parent)
    : QAbstractHttpServer(parent), options_(std::move(options)) {
    // Filled in here rather than in start(), so appToken() gives the token in force even before
    // the server runs.
    if (options_.appToken.isEmpty()) options_.appToken = defaultAppToken();
}

// Defined here because the unique_ptr members need the complete Backend, Router and RequestKeys
// types, which the header only forward-declares.
MarketplaceServer::~MarketplaceServer() = default;

bool MarketplaceServer::start(QString *error) {
    try {
        // Built first because the router, the request keys and the hub are all made from parts of
        // it. The header also declares it before those three, so it is destroyed after them; keep
        // that order.
        backend_ = std::make_unique<Backend>(options_);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    router_ = std::make_unique<Router>(backend_->documents());
    requestKeys_ = std::make_unique<RequestKeys>(backend_->database());
    realtime_ = std::make_unique<RealtimeHub>(backend_->tokens());
    // Upgrades are handed over only while this signal has a receiver.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, realtime_.get(), [this] {
        while (hasPendingWebSocketConnections()) realtime_->accept(nextPendingWebSocketConnection());
    });
    // All routes are registered before listen() below, so a bound port means a complete route
    // table.
    addAuthRoutes(*router_, *backend_);
    addUserRoutes(*router_, *backend_);
    addNotificationRoutes(*router_, *backend_);
    addPosRoutes(*router_, *backend_);
    addMediaRoutes(*router_, *backend_);
    addSingleUploadRoutes(*router_, *backend_);
    addOrderRoutes(*router_, *backend_);
    addBakongRoutes(*router_, *backend_);
    addProductRoutes(*router_, *backend_);
    addProductUploadRoutes(*router_, *backend_);
    addProductPhotoRoutes(*router_, *backend_);
    addReviewRoutes(*router_, *backend_);
    addUnitRoutes(*router_, *backend_, options_.testRoutes);
    addLocationRoutes(*router_, *backend_);
    addRoleRoutes(*router_, *backend_);
    addStaffRoutes(*router_, *backend_);
    addCategoryRoutes(*router_, *backend_);
    addBrandRoutes(*router_, *backend_);
    addBannerRoutes(*router_, *backend_);
    addStoreAnalyticsRoutes(*router_, *backend_);
    addInventoryRoutes(*router_, *backend_);
    addWarehouseRoutes(*router_, *backend_);
    addReportRoutes(*router_, *backend_);
    addPromotionRoutes(*router_, *backend_);
    addStoreRoutes(*router_, *backend_);
    addEProductRoutes(*router_, *backend_);
    addCoinRoutes(*router_, *backend_);
    addSpinRoutes(*router_, *backend_);
    addTelegramRoutes(*router_, *backend_);
    addWalletRoutes(*router_, *backend_);
    addDeliveryConfigRoutes(*router_, *backend_);
    addStorePlanRoutes(*router_, *backend_);
    addStorePlanDetailRoutes(*router_, *backend_);
    addStoreAdminRoutes(*router_, *backend_);
    addStreakRoutes(*router_, *backend_);
    addSellerPlanRoutes(*router_, *backend_);
    addPlatformNotificationRoutes(*router_, *backend_);
    // Without this option the router never learns the test calls.
    if (options_.testRoutes) {
        addProductPhotoTestRoutes(*router_, *backend_);
        addUploadTestRoutes(*router_, *backend_);
        addTestRoutes(*router_);
        addRealtimeTestRoutes(*router_, *realtime_);
        addBakongTestRoutes(*router_, *backend_);
        addTelegramTestRoutes(*router_, *backend_);
    }

    auto *tcp = new LowDelayTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, options_.port)) {
        // The backend and routes stay built after this failure; only the listening server is
        // discarded.
        delete tcp;
        if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options_.port);
        return false;
    }
    // QAbstractHttpServer::bind() expects a server that is already listening, so it comes after
    // listen().
    bind(tcp);
    // Read back from the socket because option port 0 lets the system pick a free port, and
    // baseUrl() needs the real one.
    port_ = tcp->serverPort();
    return true;
}

QUrl MarketplaceServer::baseUrl() const {
    // The closing slash matters to QUrl::resolved(): a relative "orders" then lands under /api/v1/
    // instead of replacing "v1".
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port_));
}

// Throws instead of dereferencing null, so a call made too early shows up as a programming error;
// backend() does the same.
Router &MarketplaceServer::router() {
    if (!router_) throw std::logic_error("MarketplaceServer::router() before start()");
    return *router_;
}

Backend &MarketplaceServer::backend() {
    if (!backend_) throw std::logic_error("MarketplaceServer::backend() before start()");
    return *backend_;
}

// Looks the account up first, because codes are stored by its "_id" and not by the identifier. An
// empty result also covers a server not yet started and an unknown user.
QString MarketplaceServer::latestCode(const QString &identifier) const {
    if (!backend_) return {};
    const auto user = backend_->accounts().findUser(identifier);
    return user ? backend_->codes().latest(textOf(*user, "_id")) : QString();
}

void MarketplaceServer::expireAccessTokens() {
    if (backend_) backend_->tokens().expireAllAccessTokens();
}

// Compares with the decoded path including /api/v1, so "orders" counts both /api/v1/orders and
// /api/v1/store/orders. Gives 0 while recordRequests is off, as nothing is stored.
int MarketplaceServer::requestCount(const QString &pathSuffix) const {
    int count = 0;
    for (const auto &request : recorded_)
        if (request.path.endsWith(pathSuffix)) ++count;
    return count;
}

int MarketplaceServer::heldAnswerCount() const { return int(held_.size()); }

// The list can still contain sockets that closed or were destroyed, since entries are pruned only
// when streams start or finish; hence the state check on each one.
int MarketplaceServer::openStreamCount() const {
    int open = 0;
    for (const auto &socket : streams_)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++open;
    return open;
}

void MarketplaceServer::holdAnswers(const QString &pathSuffix) {
    if (!holdSuffixes_.contains(pathSuffix)) holdSuffixes_.append(pathSuffix);
}

int MarketplaceServer::releaseHeldAnswers() {
    // Cleared before anything is sent, and the held list is swapped out whole, so the loop walks a
    // list that nothing else can change. The answers go straight to send(), which means a reply's
    // delayMs is not applied to them.
    holdSuffixes_.clear();
    const auto held = std::exchange(held_, {});
    for (const auto &answer : held)
        if (answer.socket) send(answer.socket, answer.reply);
    return int(held.size());
}

bool MarketplaceServer::releaseNewestHeldAnswer() {
    if (held_.empty()) return false;
    // Copied out because pop_back() destroys the element. The suffixes are left alone, so later
    // matching requests are still held.
    const HeldAnswer answer = held_.back();
    held_.pop_back();
    if (answer.socket) send(answer.socket, answer.reply);
    return true;
}

// Before start() there is no hub and nobody can be connected, so this and the other push calls
// report 0 reached.
int MarketplaceServer::pushNotification(Json event, QString userId) {
    return realtime_ ? realtime_->pushToUser(event, userId) : 0;
}

int MarketplaceServer::pushStoreNotification(Json event, QString storeId) {
    return realtime_ ? realtime_->pushToStore(event, storeId) : 0;
}

int MarketplaceServer::pushRealtimeText(QString text, QString userId) {
    return realtime_ ? realtime_->pushTextToUser(text, userId) : 0;
}

void MarketplaceServer::dropRealtimeConnections() {
    if (realtime_) realtime_->dropAll();
}

int MarketplaceServer::realtimeConnectionCount() const { return realtime_ ? realtime_->connectionCount() : 0; }

QList<RealtimeMessage> MarketplaceServer::realtimeMessages() const {
    return realtime_ ? realtime_->messages() : QList<RealtimeMessage>();
}

// Returns true for every ordinary request, 404s and failures included, because the answer is sent,
// delayed or held here.
bool MarketplaceServer::handleRequest(const QHttpServerRequest &incoming, QTcpSocket *socket) {
    // An upgrade that is answered true, and left unanswered, goes on to the realtime channel;
    // false leaves it to missingHandler (404).
    if (incoming.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) == 0)
        return incoming.url().path() == QLatin1String(RealtimeHub::kPath);

    Request request;
    request.method = methodName(incoming.method());
    request.query = incoming.query();
    // Names are lowercased so that lookups such as "authorization" work however the client spelled
    // them. A repeated header keeps its last value, since insert() replaces.
    for (const auto &[name, value] : incoming.headers())
        request.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    request.body = incoming.body();
    if (socket) request.peerAddress = socket->peerAddress().toString();

    // Kept percent-encoded until it has been split: decoding "a%2Fb" first would turn one segment
    // into two.
    const auto rawPath = incoming.url().path(QUrl::FullyEncoded);
    // The decoded path with its prefix is what the records and the hold suffixes are compared
    // with, unlike request.path, which has the prefix removed.
    const QString recordedPath = QUrl::fromPercentEncoding(rawPath.toLatin1());
    // A body sent in chunks announces no length, so the size guard could not refuse it early.
    const bool tooLarge = !isMultipart(request) && request.body.size() > kMaxJsonBodyBytes;
    // Dropped before recording so no copy of it is kept. The refusal is thrown inside the try
    // block below, so the request is still recorded with its status.
    if (tooLarge) request.body.clear();
    // An index rather than a reference, checked again before the status is written, because the
    // list may have been cleared or moved in memory by then.
    const qsizetype recordedAt = recorded_.size();
    if (options_.recordRequests)
        recorded_.append(recordOf(request, recordedPath, QUrlQuery(incoming.url().query(QUrl::FullyEncoded))));

    Reply reply;
    try {
        if (tooLarge) throw bodyTooLarge();
        // Before any route: a handler that never reads its body must not hold such a value either.
        const QString type = request.headers.value(QStringLiteral("content-type"));
        // A body without a content type is checked as if it were JSON, and contains() also catches
        // types such as application/problem+json. Form uploads are left out.
        if (type.isEmpty() || type.contains(QLatin1String("json"), Qt::CaseInsensitive)) checkJsonNesting(request.body);
        QStringList segments;
        // Needs the exact prefix or a slash after it, so /api/v1 and /api/v1/orders match but
        // /api/v10/orders does not.
        if (rawPath == kApiPrefix || rawPath.startsWith(kApiPrefix + QLatin1Char('/'))) {
            for (const auto &segment : pathSegments(rawPath.mid(kApiPrefix.size())))
                segments << QUrl::fromPercentEncoding(segment.toLatin1());
            // Decoded and without the prefix: /api/v1/store/orders becomes "store/orders".
            request.path = segments.join(QLatin1Char('/'));
            reply = dispatch(request, segments);
        } else if (isAddressSearchPath(rawPath)) {
            // This and the next two branches do not go through dispatch(), so its bearer check,
            // permissions and request keys do not apply to them.
            reply = answerAddressSearch(request, rawPath);
        } else if (isTilePath(rawPath)) {
            reply = answerTile(request, rawPath);
        } else if (options_.testRoutes && isChatBotWebPath(rawPath)) {
            reply = answerChatBotWebPage(*backend_, request, rawPath);
        } else {
            reply = failure(404, QStringLiteral("Not found"), QStringLiteral("not_found"));
        }
    } catch (const HttpError &e) {
        reply = e.reply();
    } catch (const std::exception &e) {
        // The exception's own text goes to the log only; the client gets the general message
        // below.
        qWarning().noquote() << QStringLiteral("[Standin] %1 %2 failed: %3")
                                    .arg(request.method, request.path, QString::fromUtf8(e.what()));
        reply = failure(500, QStringLiteral("Internal server error"), QStringLiteral("internal_error"));
    }
    if (options_.recordRequests && recordedAt < recorded_.size()) recorded_[recordedAt].status = reply.status;

    // Checked after the handler has run, so its effects and the recorded status are already in
    // place while the answer waits. One matching suffix is enough.
    for (const auto &suffix : std::as_const(holdSuffixes_)) {
        if (!recordedPath.endsWith(suffix)) continue;
        held_.append({QPointer<QTcpSocket>(socket), reply});
        return true;
    }

    if (reply.delayMs > 0) {
        // The client may disconnect during the delay, so the timer tests a guarded pointer. It
        // also carries its own copy of the reply, as the local one is gone by then.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guarded, reply] {
            if (guarded) send(guarded, reply);
        });
    } else {
        send(socket, reply);
    }
    return true;
}

// Reached when handleRequest() returns false, which it does for a websocket upgrade on any path
// but the realtime one.
void MarketplaceServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
    send(socket, failure(404, QStringLiteral("Not found"), QStringLiteral("not_found")));
}

// Works in a fixed order: route, bearer token, permission, handler. An unknown path or method is
// therefore answered 404 or 405 before any token is looked at.
Reply MarketplaceServer::dispatch(Request &request, const QStringList &segments) {
    const auto match = router_->find(request.method, segments);
    if (!match.route) {
        if (match.pathKnown)
            return failure(405, QStringLiteral("%1 is not allowed on %2").arg(request.method, request.path),
                           QStringLiteral("method_not_allowed"));
        return failure(404, QStringLiteral("Not found: %1").arg(request.path), QStringLiteral("not_found"));
    }
    request.params = match.params;
    const auto &access = match.route->access;
    authorize(request, static_cast<int>(access.caller));

    const auto &needed = access.forMethod(request.method);
    // A route with no permission for this method is open to whoever authorize() let through. Where
    // one is needed, the application token is not enough: it leaves signedIn unset and ends in
    // 403.
    if (!needed.isEmpty()) {
        if (!request.signedIn ||
            !backend_->accounts().hasPermission(request.session.userId, request.session.storeId, needed.resource,
                                                needed.action))
            throw HttpError(403, QStringLiteral("Missing permission %1 %2").arg(needed.resource, needed.action),
                            QStringLiteral("forbidden"));
    }
    // Runs only after both checks, so a refused request never gets as far as the request keys. The
    // lambda refers to the caller's request, so it must not be kept beyond this call.
    return requestKeys_->answer(request, [&request, route = match.route] { return route->handler(request); });
}

// The bearer check every route but the scripted test routes goes through.
void MarketplaceServer::authorize(Request &request, int routeCaller) const {
    // Undoes the cast in dispatch(); the header takes an int because it does not see the Caller
    // enum.
    const auto caller = static_cast<Caller>(routeCaller);
    // Returns before the header is read, so even a valid session token leaves the request not
    // signed in on such a route.
    if (caller == Caller::none) return;
    const auto token = bearerToken(request.headers);
    if (token.isEmpty())
        throw HttpError(401, QStringLiteral("Missing bearer token"), QStringLiteral("unauthorized"));

    // The comparison time does not reveal how much of a wrong token matched. This comes before the
    // session lookup, so the application token is never looked up as a session.
    if (constantTimeEquals(token.toUtf8(), options_.appToken.toUtf8())) {
        if (caller == Caller::session)
            throw HttpError(401, QStringLiteral("Sign in first"), QStringLiteral("unauthorized"));
        // Accepted without a session: signedIn and session stay untouched, and handlers must not
        // expect a user.
        return;
    }
    const auto check = backend_->tokens().checkAccess(token);
    switch (check.verdict) {
    case TokenStore::Verdict::unknown:
        throw HttpError(401, QStringLiteral("Invalid token"), QStringLiteral("invalid_token"));
    case TokenStore::Verdict::expired:
        // Exactly this text: the client renews the session when it reads it.
        throw HttpError(401, QStringLiteral("token expired"));
    case TokenStore::Verdict::valid: break;
    }
    // The reverse of the check above: a valid session token does not open a route reserved for the
    // application token.
    if (caller == Caller::appToken)
        throw HttpError(401, QStringLiteral("This call takes the application token"), QStringLiteral("unauthorized"));
    // Suspending an account ends the sessions it already holds, not only its next sign-in.
    if (const auto user = backend_->accounts().user(check.grant.userId);
        user && textOf(*user, "status") == QLatin1String("suspended"))
        throw HttpError(403, QStringLiteral("This account is suspended"), QStringLiteral("account_suspended"));
    // Set only after every refusal has been passed, so a handler that sees signedIn can rely on
    // the session next to it.
    request.signedIn = true;
    request.session = check.grant;
}

void MarketplaceServer::send(QTcpSocket *socket, const Reply &reply) {
    // An answer for a client that has already closed is dropped silently; delayed and held answers
    // can arrive here late.
    if (!socket || !socket->isOpen()) return;
    if (reply.stream) {
        sendStream(socket, reply);
        return;
    }
    // Head and body in one write, so they leave together.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    answer += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers) answer += name + ": " + value + "\r\n";
    // Counted in bytes, so a client on a kept-alive connection knows where this answer ends and
    // the next begins.
    answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    answer += reply.body;
    socket->write(answer);
}

// Chunked transfer encoding keeps the connection usable after the stream ends; each part goes out
// on its own timer, so the client sees the frames arrive one by one.
void MarketplaceServer::sendStream(QTcpSocket *socket, const Reply &reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    // Sends the head at once, so the client sees the status and headers without waiting for the
    // first part.
    socket->flush();

    QPointer<QTcpSocket> guarded(socket);
    // Drops entries whose sockets have been destroyed, so the list does not grow with every
    // stream.
    streams_.removeAll(nullptr);
    streams_.append(guarded);
    const auto stream = reply.stream;
    int at = 0;
    for (const auto &part : stream->parts) {
        // Delays add up, and negative ones count as 0: parts with 100, 50 and -5 go out at 100,
        // 150 and 150 ms.
        at += std::max(part.delayMs, 0);
        QTimer::singleShot(at, this, [guarded, bytes = part.bytes] {
            // An empty part must not be written, because a chunk of size 0 ends the stream. Its
            // delay still pushes back the parts after it.
            if (!guarded || bytes.isEmpty()) return;
            // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
            guarded->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
            guarded->flush();
        });
    }
    // No closing chunk is written, so the client keeps waiting and openStreamCount() counts the
    // stream until its socket disconnects.
    if (stream->keepOpen) return;
    // Due once all the delays have passed. The entry is removed before the null check, so a stream
    // whose client left is cleared from the list too.
    QTimer::singleShot(at, this, [this, guarded] {
        streams_.removeAll(guarded);
        if (!guarded) return;
        guarded->write("0\r\n\r\n");
        guarded->flush();
    });
}

} // namespace standin
