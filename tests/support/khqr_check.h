#pragma once

// What a KHQR verifier reads from a code, checked the way a verifier checks it: the reader and
// the CRC are written here again so they do not share a fault with the code under test.

#include <QByteArray>
#include <QList>
#include <QString>

namespace testing_support::khqr_check {

struct TlvField {
    QString tag;
    QString value;
};

// Tag-length-value fields in their order; fails the test when a length runs past the end or a
// tag or length is not two digits.
QList<TlvField> readTlv(const QString &text);
quint16 ccittFalse(const QByteArray &bytes);
QString valueOf(const QList<TlvField> &list, const char *tag);
bool isEpochMillis(const QString &text);
// Everything a public verifier refuses a dynamic code for; `lifetimeMs` is what the expiry must
// add to the creation time.
void expectVerifiableDynamicKhqr(const QString &qr, qint64 lifetimeMs);

} // namespace testing_support::khqr_check
