/*
 * Keeps sign-in tokens as rows of one table, found by the digest of the token a caller presents.
 * issuePair stores an access and a refresh token under a shared session id, and rotate trades the
 * refresh token for a new pair under the same id. For temporary tokens peekTemp looks and
 * spendTemp uses up, so a look alone leaves the token good for another try.
 */
#include "store/token_store.h"

#include "store/database.h"
#include "store/ids.h"

namespace standin {

namespace {
QVariant nullableText(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}
} // namespace

QString TokenStore::insert(const QString &kind, const TokenGrant &grant, const QString &purpose, qint64 ttlMs) {
    // The caller gets the only plain copy; the row holds its digest.
    const auto token = randomToken();
    db_.run(QStringLiteral("INSERT INTO tokens (digest, kind, user_id, store_id, purpose, expires_at) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {secretDigest(token), kind, grant.userId, nullableText(grant.storeId), nullableText(purpose),
             nowMs() + ttlMs});
    return token;
}

// A session's two tokens keep its id where temporary tokens keep their purpose.
TokenPair TokenStore::issuePair(const TokenGrant &grant) {
    TokenPair pair;
    db_.transaction([&] { pair = insertPair(grant); });
    return pair;
}

TokenPair TokenStore::insertPair(const TokenGrant &grant) {
    // A grant without a session id starts a new session, while one from rotate carries its id on,
    // so endSessions can still tell that session apart.
    const auto session = grant.sessionId.isEmpty() ? randomToken(16) : grant.sessionId;
    return {insert(QStringLiteral("access"), grant, session, accessTtlMs_),
            insert(QStringLiteral("refresh"), grant, session, kRefreshTtlMs)};
}

TokenStore::AccessCheck TokenStore::checkAccess(const QString &token) const {
    AccessCheck check;
    auto row = db_.run(QStringLiteral("SELECT user_id, store_id, purpose, expires_at FROM tokens "
                                      "WHERE digest = ? AND kind = 'access'"),
                       {secretDigest(token)});
    if (!row.next()) return check;
    check.grant = {row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
    // An outdated row still yields its grant, with the verdict expired; without a row the verdict
    // stays unknown. A token whose expiry equals the current time has already expired.
    check.verdict = row.value(3).toLongLong() > nowMs() ? Verdict::valid : Verdict::expired;
    return check;
}

std::optional<TokenGrant> TokenStore::peekRefresh(const QString &refreshToken) const {
    auto row = db_.run(QStringLiteral("SELECT user_id, store_id, purpose FROM tokens WHERE digest = ? "
                                      "AND kind = 'refresh' AND used = 0 AND expires_at > ?"),
                       {secretDigest(refreshToken), nowMs()});
    if (!row.next()) return std::nullopt;
    return TokenGrant{row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
}

std::optional<TokenPair> TokenStore::rotate(const QString &refreshToken) {
    std::optional<TokenPair> pair;
    db_.transaction([&] {
        // Looked up in the same transaction that marks it used, so a second rotate of this token
        // finds used = 1 and gets nullopt.
        const auto grant = peekRefresh(refreshToken);
        if (!grant) return;
        db_.run(QStringLiteral("UPDATE tokens SET used = 1 WHERE digest = ?"), {secretDigest(refreshToken)});
        pair = insertPair(*grant);
    });
    return pair;
}

void TokenStore::endSessions(const QString &userId, const QString &storeId, const QString &keptSessionId) {
    QString sql = QStringLiteral("DELETE FROM tokens WHERE user_id = ?");
    QVariantList values{userId};
    if (!storeId.isEmpty()) {
        sql += QStringLiteral(" AND store_id = ?");
        values << storeId;
    }
    if (!keptSessionId.isEmpty()) {
        // Temporary tokens go regardless, as their purpose is not a session id. In SQL, NULL <> ?
        // is not true, so rows without a purpose need their own test to be deleted.
        sql += QStringLiteral(" AND (kind = 'temp' OR purpose IS NULL OR purpose <> ?)");
        values << keptSessionId;
    }
    db_.run(sql, values);
}

QString TokenStore::issueTemp(const TokenGrant &grant, const QString &purpose) {
    return insert(QStringLiteral("temp"), grant, purpose, kTempTtlMs);
}

// The purpose has to match, so a token issued for one step is not found for another.
std::optional<TokenGrant> TokenStore::peekTemp(const QString &token, const QString &purpose) const {
    auto row = db_.run(QStringLiteral("SELECT user_id, store_id FROM tokens WHERE digest = ? AND kind = 'temp' "
                                      "AND purpose = ? AND used = 0 AND expires_at > ?"),
                       {secretDigest(token), purpose, nowMs()});
    if (!row.next()) return std::nullopt;
    return TokenGrant{row.value(0).toString(), row.value(1).toString()};
}

void TokenStore::spendTemp(const QString &token) {
    db_.run(QStringLiteral("UPDATE tokens SET used = 1 WHERE digest = ? AND kind = 'temp'"), {secretDigest(token)});
}

void TokenStore::expireAllAccessTokens() {
    // The rows stay, with a time already past, so checkAccess answers expired and not unknown.
    // Refresh tokens are untouched and can still be rotated.
    db_.run(QStringLiteral("UPDATE tokens SET expires_at = ? WHERE kind = 'access' AND expires_at > ?"),
            {nowMs() - 1, nowMs() - 1});
}

} // namespace standin
