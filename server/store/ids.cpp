/*
 * Draws ids, tokens and codes from the system's random generator, and hashes secrets, compares
 * byte strings and formats times. Ids and tokens share one byte source and differ in how they
 * write the bytes as text, while the numeric code draws its number directly. No state is kept here
 * between calls.
 */
#include "store/ids.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace standin {

namespace {
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}
} // namespace

QString newObjectId() {
    // The seconds give 8 padded hex digits and the 8 random bytes 16 more, so ids from different
    // seconds sort as text by time.
    const auto seconds = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    return QStringLiteral("%1").arg(seconds, 8, 16, QLatin1Char('0')) + QString::fromLatin1(randomBytes(8).toHex());
}

QString randomToken(int bytes) {
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomCode() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

QString secretDigest(const QString &secret) {
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    // Differences are gathered with OR instead of returning at the first one, so the running time
    // does not show where the two part.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString isoUtc(qint64 epochMs) {
    return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace standin
