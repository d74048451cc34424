/*
 * Builds the text of a payment code and checks the checksum that closes it. The builder wraps each
 * value in a tag and a length, nests some fields inside others and computes the CRC last, so
 * nothing may be added or changed afterwards. The check repeats that sum over a given text without
 * parsing the other fields.
 */
#include "store/khqr.h"

namespace standin::khqr {

namespace {

// The length is padded to two digits, so a value may have at most 99 characters: "5999" under "52"
// becomes "52045999".
QString field(const char *tag, const QString &value) {
    return QString::fromLatin1(tag) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

// Names and cities travel as plain ASCII; anything else would change the byte count.
QString asciiOnly(const QString &text, int maxLength) {
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) out.append(c);
        if (out.size() == maxLength) break;
    }
    // Trimming follows the cut, so the result can be shorter than the limit even when more text
    // remained.
    return out.trimmed();
}

constexpr int kMaxAmountLength = 13;

} // namespace

std::optional<QString> amountText(double amount, const QString &currency) {
    const bool riel = currency == QLatin1String("KHR");
    // Read to 15 significant digits, so 0.1 + 0.2 counts as the 0.3 it was meant to be.
    const QString read = QString::number(amount, 'g', 15);
    // Very small or large values read with an exponent, as 0.00001 does ("1e-05"), and have no
    // plain decimals to count below.
    if (read.contains(QLatin1Char('e')) || read.startsWith(QLatin1Char('-'))) return std::nullopt;
    const auto point = read.indexOf(QLatin1Char('.'));
    // "12.345" has 6 characters with the point at 2, giving 3 decimals, which is refused; "12.5"
    // gives 1 and is written "12.50".
    const auto decimals = point < 0 ? 0 : read.size() - point - 1;
    const double value = read.toDouble();
    if (riel ? (decimals > 0 || value < 1.0) : (decimals > 2 || value < 0.01)) return std::nullopt;
    const QString text = QString::number(value, 'f', riel ? 0 : 2);
    if (text.size() > kMaxAmountLength) return std::nullopt;
    return text;
}

quint16 crc16(const QByteArray &data) {
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= static_cast<quint16>(static_cast<quint8>(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return crc;
}

QString build(const Payment &payment, const QString &billNumber) {
    const bool riel = payment.currency == QLatin1String("KHR");
    QString payload;
    payload += field("00", QStringLiteral("01"));  // payload format
    payload += field("01", QStringLiteral("12"));  // dynamic: one amount, one payment
    payload += field("29", field("00", asciiOnly(payment.accountId, 32)));
    payload += field("52", QStringLiteral("5999"));
    payload += field("53", riel ? QStringLiteral("116") : QStringLiteral("840"));
    payload += field("54", amountText(payment.amount, payment.currency).value_or(QString()));
    payload += field("58", QStringLiteral("KH"));
    payload += field("59", asciiOnly(payment.merchantName, 25));
    payload += field("60", asciiOnly(payment.merchantCity, 15));
    if (const QString bill = asciiOnly(billNumber, 25); !bill.isEmpty()) payload += field("62", field("01", bill));
    payload += field("99", field("00", QString::number(payment.createdMs)) + field("01", QString::number(payment.expiresMs)));
    // The CRC covers its own tag and length too, so they are appended before it is computed.
    payload += QStringLiteral("6304");
    return payload + QStringLiteral("%1").arg(crc16(payload.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

bool hasValidCrc(const QString &payload) {
    if (payload.size() < 8 || payload.mid(payload.size() - 8, 4) != QLatin1String("6304")) return false;
    // Leaves off only the four CRC digits and keeps "6304", matching what the builder summed.
    const auto body = payload.left(payload.size() - 4).toLatin1();
    bool ok = false;
    const auto given = payload.right(4).toUShort(&ok, 16);
    return ok && given == crc16(body);
}

} // namespace standin::khqr
