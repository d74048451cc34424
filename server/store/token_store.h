#pragma once

#include <QString>

#include <optional>

namespace standin {

class Database;

// Who a token speaks for: the user and the store the session is bound to (empty: none), and for
// a session's tokens the session they belong to (its refresh renews it under the same id).
struct TokenGrant {
    TokenGrant() = default;
    TokenGrant(QString user, QString store, QString session = {})
        : userId(std::move(user)), storeId(std::move(store)), sessionId(std::move(session)) {}

    QString userId;
    QString storeId;
    QString sessionId;
};

struct TokenPair {
    QString accessToken;
    QString refreshToken;
};

// Access, refresh and temporary sign-in tokens. Only digests reach the database.
class TokenStore {
public:
    TokenStore(const Database &database, int accessTtlSeconds)
        : db_(database), accessTtlMs_(qint64(accessTtlSeconds) * 1000) {}

    static constexpr qint64 kRefreshTtlMs = 30LL * 24 * 3600 * 1000;
    static constexpr qint64 kTempTtlMs = 10LL * 60 * 1000;

    TokenPair issuePair(const TokenGrant &grant);

    enum class Verdict { valid, expired, unknown };
    struct AccessCheck {
        Verdict verdict = Verdict::unknown;
        TokenGrant grant;
    };
    AccessCheck checkAccess(const QString &token) const;

    // The grant of a refresh token that may still be spent; nullopt when it is unknown, already
    // spent or expired.
    std::optional<TokenGrant> peekRefresh(const QString &refreshToken) const;
    // Spends a refresh token and issues a new pair for the same grant; nullopt when the token is
    // unknown, already spent or expired.
    std::optional<TokenPair> rotate(const QString &refreshToken);

    // Ends the user's sessions and unfinished sign-ins, in every store or only in `storeId`, but
    // for the session `keptSessionId`: their access and refresh tokens stop answering at once.
    void endSessions(const QString &userId, const QString &storeId = {}, const QString &keptSessionId = {});

    // Temporary tokens of an unfinished sign-in; `purpose` names the step that may take them.
    QString issueTemp(const TokenGrant &grant, const QString &purpose);
    std::optional<TokenGrant> peekTemp(const QString &token, const QString &purpose) const;
    void spendTemp(const QString &token);

    void expireAllAccessTokens();

private:
    TokenPair insertPair(const TokenGrant &grant);
    QString insert(const QString &kind, const TokenGrant &grant, const QString &purpose, qint64 ttlMs);

    const Database &db_;
    qint64 accessTtlMs_;
};

} // namespace standin
