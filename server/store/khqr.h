#pragma once

#include <QByteArray>
#include <QString>

namespace standin::khqr {

// What goes into one dynamic merchant-presented KHQR code.
struct Payment {
    QString accountId;      // Bakong account, e.g. "orvane_pp01@aclb"
    QString merchantName;   // at most 25 characters are kept
    QString merchantCity;   // at most 15 characters are kept
    QString currency;       // "USD" or "KHR"
    double amount = 0.0;
    qint64 createdMs = 0;   // milliseconds since the epoch
};

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF) as the QR layout asks for it.
quint16 crc16(const QByteArray &data);

// The EMV merchant-presented payload: tag-length-value fields ending with "6304" and the CRC
// over everything before it, upper-case hex.
QString build(const Payment &payment);

// True when the last field is a CRC that matches the text before it.
bool hasValidCrc(const QString &payload);

} // namespace standin::khqr
