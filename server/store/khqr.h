#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace standin::khqr {

// What goes into one dynamic merchant-presented KHQR code.
struct Payment {
    QString accountId;      // Bakong account, e.g. "orvane_pp01@aclb"
    QString merchantName;   // at most 25 characters are kept
    QString merchantCity;   // at most 15 characters are kept
    QString currency;       // "USD" or "KHR"
    double amount = 0.0;    // what the code charges: whole riels, or dollars to the cent
    qint64 createdMs = 0;   // milliseconds since the epoch
    qint64 expiresMs = 0;   // milliseconds since the epoch; after `createdMs`
};

// The amount as the code carries it ("12.50", "41000"), or none when the code cannot carry it:
// dollars below 0.01 or with more than two decimals, riels below 1 or with decimals, or more
// than 13 characters.
std::optional<QString> amountText(double amount, const QString &currency);

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF) as the QR layout asks for it.
quint16 crc16(const QByteArray &data);

// The EMV merchant-presented payload: tag-length-value fields in tag order, the creation and
// expiry times in tag 99 (epoch milliseconds as decimal text, as bank apps read them), and
// "6304" with the CRC over everything before it, upper-case hex. The amount must be one that
// `amountText` accepts. A `billNumber` (ASCII, at most 25 characters kept) goes into the
// additional data (tag 62, sub-tag 01), so two codes of one amount made in one millisecond
// still differ.
QString build(const Payment &payment, const QString &billNumber = {});

// True when the last field is a CRC that matches the text before it.
bool hasValidCrc(const QString &payload);

} // namespace standin::khqr
