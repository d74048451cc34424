/*
 * Issues a code per user and purpose, stores its digest with an expiry time, and later compares
 * what the user typed against that row. A check reports the first ground for refusal in a fixed
 * order: no row, too many tries, expired, wrong. Only a wrong code changes the tries, and issuing
 * again starts them at 0.
 */
#include "store/code_store.h"

#include "store/database.h"
#include "store/ids.h"

namespace standin {

QString CodeStore::issue(const QString &userId, const QString &purpose) {
    const auto code = randomCode();
    db_.run(QStringLiteral("INSERT OR REPLACE INTO codes (user_id, purpose, digest, expires_at, tries) "
                           "VALUES (?, ?, ?, ?, 0)"),
            {userId, purpose, secretDigest(code), nowMs() + kLifetimeMs});
    latest_.insert(userId, code);
    return code;
}

CodeStore::Result CodeStore::check(const QString &userId, const QString &purpose, const QString &code, bool spend) {
    auto row = db_.run(QStringLiteral("SELECT digest, expires_at, tries FROM codes WHERE user_id = ? AND purpose = ?"),
                       {userId, purpose});
    if (!row.next()) return Result::none;
    const auto digest = row.value(0).toString().toLatin1();
    const auto expiresAt = row.value(1).toLongLong();
    const auto tries = row.value(2).toInt();
    // Ends the read before the UPDATE or DELETE below uses the same connection.
    row.finish();
    // Tested before the digest, so after five wrong tries even the right code is refused.
    if (tries >= kMaxWrongTries) return Result::exhausted;
    if (expiresAt <= nowMs()) return Result::expired;
    if (!constantTimeEquals(secretDigest(code).toLatin1(), digest)) {
        db_.run(QStringLiteral("UPDATE codes SET tries = tries + 1 WHERE user_id = ? AND purpose = ?"),
                {userId, purpose});
        return Result::wrong;
    }
    if (spend) revoke(userId, purpose);
    return Result::accepted;
}

void CodeStore::revoke(const QString &userId, const QString &purpose) {
    db_.run(QStringLiteral("DELETE FROM codes WHERE user_id = ? AND purpose = ?"), {userId, purpose});
}

} // namespace standin
