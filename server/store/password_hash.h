#pragma once

#include <QByteArray>
#include <QString>

namespace standin {

struct PasswordHash {
    QString salt;  // hex
    QString hash;  // hex
};

// PBKDF2-HMAC-SHA256 with a random per-user salt.
PasswordHash hashPassword(const QString &password);
// Recomputes with the stored salt and compares in constant time.
bool passwordMatches(const QString &password, const PasswordHash &stored);

} // namespace standin
