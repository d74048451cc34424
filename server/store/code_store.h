#pragma once

#include <QHash>
#include <QString>

namespace standin {

class Database;

// One-time codes: six digits, ten minutes, five wrong tries. One live code per user and purpose;
// a new code replaces the old. The database keeps digests only.
class CodeStore {
public:
    explicit CodeStore(const Database &database) : db_(database) {}

    static constexpr qint64 kLifetimeMs = 10LL * 60 * 1000;
    static constexpr int kMaxWrongTries = 5;

    QString issue(const QString &userId, const QString &purpose);

    enum class Result { accepted, wrong, expired, exhausted, none };
    // `spend` removes an accepted code; a wrong code counts one try.
    Result check(const QString &userId, const QString &purpose, const QString &code, bool spend);

    // Voids the user's live code for `purpose`, if any.
    void revoke(const QString &userId, const QString &purpose);

    // The last code issued to a user in this process (test hook; never sent anywhere).
    QString latest(const QString &userId) const { return latest_.value(userId); }

private:
    const Database &db_;
    QHash<QString, QString> latest_;
};

} // namespace standin
