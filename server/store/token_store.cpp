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
    const auto token = randomToken();
    db_.run(QStringLiteral("INSERT INTO tokens (digest, kind, user_id, store_id, purpose, expires_at) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {secretDigest(token), kind, grant.userId, nullableText(grant.storeId), nullableText(purpose),
             nowMs() + ttlMs});
    return token;
}

TokenPair TokenStore::issuePair(const TokenGrant &grant) {
    TokenPair pair;
    db_.transaction([&] {
        pair.accessToken = insert(QStringLiteral("access"), grant, {}, accessTtlMs_);
        pair.refreshToken = insert(QStringLiteral("refresh"), grant, {}, kRefreshTtlMs);
    });
    return pair;
}

TokenStore::AccessCheck TokenStore::checkAccess(const QString &token) const {
    AccessCheck check;
    auto row = db_.run(QStringLiteral("SELECT user_id, store_id, expires_at FROM tokens "
                                      "WHERE digest = ? AND kind = 'access'"),
                       {secretDigest(token)});
    if (!row.next()) return check;
    check.grant = {row.value(0).toString(), row.value(1).toString()};
    check.verdict = row.value(2).toLongLong() > nowMs() ? Verdict::valid : Verdict::expired;
    return check;
}

std::optional<TokenPair> TokenStore::rotate(const QString &refreshToken) {
    std::optional<TokenPair> pair;
    db_.transaction([&] {
        const auto digest = secretDigest(refreshToken);
        auto row = db_.run(QStringLiteral("SELECT user_id, store_id FROM tokens WHERE digest = ? "
                                          "AND kind = 'refresh' AND used = 0 AND expires_at > ?"),
                           {digest, nowMs()});
        if (!row.next()) return;
        const TokenGrant grant{row.value(0).toString(), row.value(1).toString()};
        db_.run(QStringLiteral("UPDATE tokens SET used = 1 WHERE digest = ?"), {digest});
        TokenPair fresh;
        fresh.accessToken = insert(QStringLiteral("access"), grant, {}, accessTtlMs_);
        fresh.refreshToken = insert(QStringLiteral("refresh"), grant, {}, kRefreshTtlMs);
        pair = fresh;
    });
    return pair;
}

QString TokenStore::issueTemp(const TokenGrant &grant, const QString &purpose) {
    return insert(QStringLiteral("temp"), grant, purpose, kTempTtlMs);
}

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
    db_.run(QStringLiteral("UPDATE tokens SET expires_at = ? WHERE kind = 'access' AND expires_at > ?"),
            {nowMs() - 1, nowMs() - 1});
}

} // namespace standin
