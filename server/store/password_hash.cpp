/*
 * Turns a password into a salted digest for storage, and checks a later attempt by repeating the
 * derivation with the salt that was kept.
 */
#include "store/password_hash.h"

#include "store/ids.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace standin {

namespace {
// Neither number is kept in PasswordHash, so changing one makes the hashes stored before it stop
// matching.
constexpr int kIterations = 4096;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kIterations,
                                              kKeyBytes);
}
} // namespace

PasswordHash hashPassword(const QString &password) {
    QByteArray salt(16, Qt::Uninitialized);
    for (auto &byte : salt) byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return {QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt).toHex())};
}

bool passwordMatches(const QString &password, const PasswordHash &stored) {
    // Back from hex to the raw bytes, because those are what hashPassword derived with.
    const auto salt = QByteArray::fromHex(stored.salt.toLatin1());
    return constantTimeEquals(derive(password, salt).toHex(), stored.hash.toLatin1());
}

} // namespace standin
