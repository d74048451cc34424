#pragma once

#include <QString>

namespace standin {

// 24 hex digits: seconds since the epoch, then random bytes (the shape of the marketplace's ids).
QString newObjectId();
// Opaque random token: `bytes` random bytes, base64url without padding.
QString randomToken(int bytes = 32);
// Six random digits, leading zeros kept.
QString randomCode();
// Lower-case hex SHA-256 of a token or code: what the database keeps instead of the secret.
QString secretDigest(const QString &secret);
// Compares two texts in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

qint64 nowMs();
// UTC ISO-8601 with milliseconds and "Z".
QString isoUtc(qint64 epochMs);
inline QString nowIso() { return isoUtc(nowMs()); }

} // namespace standin
