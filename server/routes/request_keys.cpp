#include "routes/request_keys.h"

#include "routes/request.h"
#include "store/database.h"
#include "store/ids.h"

#include <QCryptographicHash>

namespace standin {

namespace {

const QString kKeyHeader = QStringLiteral("idempotency-key");

bool isRead(const QString &method) { return method == QLatin1String("GET") || method == QLatin1String("HEAD"); }

// Sign-in, token renewal and the password routes answer with secrets or take them: none of it is
// kept, and the same request asks again (after a password change, it is refused).
bool keepsNoAnswer(const QString &path) {
    return path == QLatin1String("auth") || path.startsWith(QLatin1String("auth/")) ||
           path.endsWith(QLatin1String("-password"));
}

// Whose keys these are: a key is the caller's own, and a session bound to another store is
// another caller. Calls without a session (the application token) share one space.
QString callerOf(const Request &request) {
    return request.signedIn ? request.session.userId + QLatin1Char('\n') + request.session.storeId
                            : QStringLiteral("no session");
}

// The whole request a key stands for.
QString digestOf(const Request &request) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(request.method.toUtf8() + '\n' + request.path.toUtf8() + '\n' +
                 request.query.query(QUrl::FullyEncoded).toUtf8() + '\n');
    hash.addData(request.body);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

RequestKeys::RequestKeys(const Database &database) : db_(database) {
    db_.run(QStringLiteral("CREATE TABLE IF NOT EXISTS request_keys ("
                           " caller TEXT NOT NULL, key TEXT NOT NULL, request TEXT NOT NULL,"
                           " status INTEGER NOT NULL, content_type TEXT NOT NULL, body BLOB NOT NULL,"
                           " created_at INTEGER NOT NULL, PRIMARY KEY (caller, key))"));
}

Reply RequestKeys::answer(const Request &request, const std::function<Reply()> &handle) const {
    if (isRead(request.method) || !request.headers.contains(kKeyHeader) || keepsNoAnswer(request.path)) return handle();
    const QString key = request.headers.value(kKeyHeader).trimmed();
    if (key.isEmpty() || key.size() > kLongestKey)
        throw HttpError(400, QStringLiteral("The request key must be 1 to %1 characters long.").arg(kLongestKey),
                        QStringLiteral("invalid_request_key"));
    const QString caller = callerOf(request);
    const QString digest = digestOf(request);

    // Handlers run to the end on the server's one thread, so a duplicate that arrives while the
    // first is worked out finds its answer kept here.
    auto kept = db_.run(QStringLiteral("SELECT request, status, content_type, body FROM request_keys"
                                       " WHERE caller = ? AND key = ?"),
                        {caller, key});
    if (kept.next()) {
        if (kept.value(0).toString() != digest)
            throw HttpError(409, QStringLiteral("This request key was already used for another request."),
                            QStringLiteral("request_key_reused"));
        return Reply::raw(kept.value(1).toInt(), kept.value(3).toByteArray(), kept.value(2).toByteArray());
    }
    kept.finish();

    Reply reply = handle();
    if (reply.status >= 200 && reply.status < 300 && !reply.stream)
        db_.run(QStringLiteral("INSERT INTO request_keys (caller, key, request, status, content_type, body, created_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {caller, key, digest, reply.status, QString::fromLatin1(reply.contentType), reply.body, nowMs()});
    return reply;
}

} // namespace standin
