#include "support/khqr_check.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace testing_support::khqr_check {

QList<TlvField> readTlv(const QString &text) {
    QList<TlvField> out;
    int at = 0;
    while (at < text.size()) {
        bool tagOk = false;
        bool lengthOk = false;
        const auto tag = text.mid(at, 2);
        tag.toInt(&tagOk);
        const int length = text.mid(at + 2, 2).toInt(&lengthOk);
        if (!tagOk || !lengthOk || tag.size() != 2 || at + 4 + length > text.size()) {
            ADD_FAILURE() << "broken field at " << at << " in " << text.toStdString();
            return out;
        }
        out.append({tag, text.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

quint16 ccittFalse(const QByteArray &bytes) {
    quint16 crc = 0xFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint16>(static_cast<quint8>(byte) << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString valueOf(const QList<TlvField> &list, const char *tag) {
    for (const auto &f : list)
        if (f.tag == QLatin1String(tag)) return f.value;
    return {};
}

bool isEpochMillis(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{13}$"));
    return digits.match(text).hasMatch();
}

void expectVerifiableDynamicKhqr(const QString &qr, qint64 lifetimeMs) {
    SCOPED_TRACE(qr.toStdString());
    const auto top = readTlv(qr);
    ASSERT_GE(top.size(), 2);

    // Ascending tags, each once, the CRC last over everything before its value.
    for (qsizetype i = 1; i < top.size(); ++i) {
        if (top[i].tag != QLatin1String("63")) {
            EXPECT_LT(top[i - 1].tag.toInt(), top[i].tag.toInt()) << top[i].tag.toStdString();
        }
    }
    EXPECT_EQ(top.last().tag, QStringLiteral("63"));
    ASSERT_EQ(top.last().value.size(), 4);
    EXPECT_EQ(top.last().value, top.last().value.toUpper());
    EXPECT_EQ(top.last().value.toUShort(nullptr, 16), ccittFalse(qr.left(qr.size() - 4).toLatin1()));

    EXPECT_EQ(valueOf(top, "00"), QStringLiteral("01"));
    EXPECT_EQ(valueOf(top, "01"), QStringLiteral("12"));
    const auto account = readTlv(valueOf(top, "29"));
    ASSERT_FALSE(account.isEmpty());
    EXPECT_EQ(account.first().tag, QStringLiteral("00"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^@]+@[^@]+$")).match(account.first().value).hasMatch());
    EXPECT_LE(account.first().value.size(), 32);
    EXPECT_TRUE(valueOf(top, "53") == QLatin1String("840") || valueOf(top, "53") == QLatin1String("116"));
    EXPECT_FALSE(valueOf(top, "54").isEmpty());
    EXPECT_LE(valueOf(top, "54").size(), 13);
    EXPECT_EQ(valueOf(top, "58"), QStringLiteral("KH"));
    EXPECT_FALSE(valueOf(top, "59").trimmed().isEmpty());
    EXPECT_LE(valueOf(top, "59").size(), 25);
    EXPECT_FALSE(valueOf(top, "60").trimmed().isEmpty());
    EXPECT_LE(valueOf(top, "60").size(), 15);

    const auto times = readTlv(valueOf(top, "99"));
    const auto created = valueOf(times, "00");
    const auto expires = valueOf(times, "01");
    ASSERT_TRUE(isEpochMillis(created)) << created.toStdString();
    ASSERT_TRUE(isEpochMillis(expires)) << expires.toStdString();
    EXPECT_EQ(expires.toLongLong() - created.toLongLong(), lifetimeMs);
}

} // namespace testing_support::khqr_check
