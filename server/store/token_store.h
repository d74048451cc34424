#pragma once

#include <QString>

#include <optional>

namespace standin {

class Database;

// Who a token speaks for: the user and the store the session is bound to (empty: none).
struct TokenGrant {
    QString userId;
    QString storeId;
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

    // Spends a refresh token and issues a new pair for the same grant; nullopt when the token is
    // unknown, already spent or expired.
    std::optional<TokenPair> rotate(const QString &refreshToken);

    // Temporary tokens of an unfinished sign-in; `purpose` names the step that may take them.
    QString issueTemp(const TokenGrant &grant, const QString &purpose);
    std::optional<TokenGrant> peekTemp(const QString &token, const QString &purpose) const;
    void spendTemp(const QString &token);

    void expireAllAccessTokens();

private:
    QString insert(const QString &kind, const TokenGrant &grant, const QString &purpose, qint64 ttlMs);

    const Database &db_;
    qint64 accessTtlMs_;
};

} // namespace standin
