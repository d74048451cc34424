#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/khqr.h"
#include "support/demo_accounts.h"
#include "support/async.h"
#include "support/khqr_check.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkReply>

#include <algorithm>
#include <map>
#include <set>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace khqr = standin::khqr;

namespace {

// Splits a tag-length-value payload into its top-level fields.
std::map<QString, QString> fields(const QString &payload) {
    std::map<QString, QString> out;
    int at = 0;
    // Four characters are the tag and length of the smallest field. For "000201" the tag is 00,
    // the length 2 and the value "01", and `at` moves on by 6.
    while (at + 4 <= payload.size()) {
        const auto tag = payload.mid(at, 2);
        const int length = payload.mid(at + 2, 2).toInt();
        // A tag that appears twice keeps only its last value.
        out[tag] = payload.mid(at + 4, length);
        at += 4 + length;
    }
    // A length that runs past the end leaves `at` beyond the size, and one to three stray
    // characters leave it short, so both kinds of damage show here.
    EXPECT_EQ(at, payload.size()) << "payload does not end on a field boundary";
    return out;
}

// The body goes out as given and the whole answer comes back, so tests can send invalid bodies and
// look at the status themselves.
HttpAnswer generate(StandinHttp &http, const QString &token, Json body) {
    return http.send("POST", QStringLiteral("bakong/generate"), body, token);
}

using testing_support::khqr_check::expectVerifiableDynamicKhqr;
using testing_support::khqr_check::readTlv;
using testing_support::khqr_check::valueOf;

// Ten minutes, or 600000 ms. It has to equal the lifetime the server gives a code, because tests
// compare it with the times in the payload and step the clock by it.
constexpr qint64 kLifetimeMs = 10LL * 60 * 1000;

} // namespace

TEST(Khqr, CrcIsCcittFalse) {
    // 0x29B1 is the well-known check value of this CRC for the digits 1 to 9. Empty input gives
    // back the start value, 0xFFFF.
    EXPECT_EQ(khqr::crc16(QByteArrayLiteral("123456789")), 0x29B1);
    EXPECT_EQ(khqr::crc16(QByteArray()), 0xFFFF);
}

TEST(Khqr, PayloadFollowsTheMerchantPresentedLayout) {
    // The two times lie 600000 ms apart, the lifetime checked below. The dash in the name is not
    // ASCII; when it goes, the spaces on both sides stay, and the 25th character falls on the "r"
    // of "Kork".
    khqr::Payment payment{QStringLiteral("orvane_pp01@aclb"), QStringLiteral("Phsar Psar Mart – Toul Kork"),
                          QStringLiteral("Phnom Penh"), QStringLiteral("USD"), 12.5, 1765000000000, 1765000600000};
    const auto payload = khqr::build(payment);
    ASSERT_TRUE(khqr::hasValidCrc(payload));
    expectVerifiableDynamicKhqr(payload, 600000);
    const auto f = fields(payload);
    EXPECT_EQ(f.at(QStringLiteral("00")), QStringLiteral("01"));
    EXPECT_EQ(f.at(QStringLiteral("01")), QStringLiteral("12"));
    // The value is itself a field: tag 00, length 16, then the 16 characters of the account.
    EXPECT_EQ(f.at(QStringLiteral("29")), QStringLiteral("0016orvane_pp01@aclb"));
    // The currency is carried as its ISO 4217 number: 840 for USD, and 116 for KHR below.
    EXPECT_EQ(f.at(QStringLiteral("53")), QStringLiteral("840"));
    EXPECT_EQ(f.at(QStringLiteral("54")), QStringLiteral("12.50"));
    EXPECT_EQ(f.at(QStringLiteral("58")), QStringLiteral("KH"));
    // Non-ASCII is left out and the name is cut to 25 characters.
    EXPECT_EQ(f.at(QStringLiteral("59")), QStringLiteral("Phsar Psar Mart  Toul Kor"));
    EXPECT_EQ(f.at(QStringLiteral("63")).size(), 4);

    payment.currency = QStringLiteral("KHR");
    // Riels are written without decimals, so 41000 stays "41000", while 12.5 dollars became
    // "12.50".
    payment.amount = 41000;
    const auto riel = fields(khqr::build(payment));
    EXPECT_EQ(riel.at(QStringLiteral("53")), QStringLiteral("116"));
    EXPECT_EQ(riel.at(QStringLiteral("54")), QStringLiteral("41000"));

    // A bill number goes into the additional data, before the times, and keeps the code verifiable.
    const auto billed = khqr::build(payment, QStringLiteral("PP01-000007"));
    expectVerifiableDynamicKhqr(billed, 600000);
    // Nested again: tag 01, length 11, then the 11 characters of the bill number.
    EXPECT_EQ(fields(billed).at(QStringLiteral("62")), QStringLiteral("0111PP01-000007"));
    // `f` comes from the first payload, built without a bill number: the field is then left out,
    // not written empty.
    EXPECT_EQ(f.count(QStringLiteral("62")), 0u);

    auto tampered = payload;
    // Turns 12.50 into 13.50 and leaves the CRC as it was. The length stays the same, so the
    // fields still split and only the checksum can tell.
    tampered[tampered.indexOf(QStringLiteral("12.50")) + 1] = QLatin1Char('3');
    EXPECT_FALSE(khqr::hasValidCrc(tampered));
}

TEST(StandinBakong, GeneratesAPendingPaymentThatATestCanFlipToPaid) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());

    const auto made = generate(http, session.accessToken, {{"amount", 12.5}, {"currency_rate", 4100.0}, {"currency", "USD"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const auto qr = text(made.data(), "qr_string");
    const auto md5 = text(made.data(), "md5");
    EXPECT_TRUE(khqr::hasValidCrc(qr));
    EXPECT_EQ(md5.size(), 32);
    EXPECT_EQ(made.data().value("amount", 0.0), 12.5);
    EXPECT_EQ(text(made.data(), "currency"), QStringLiteral("USD"));
    EXPECT_EQ(text(made.data(), "status"), QStringLiteral("pending"));
    EXPECT_FALSE(text(made.data(), "id").isEmpty());
    // The code carries the expiry the answer announces.
    expectVerifiableDynamicKhqr(qr, kLifetimeMs);
    // The milliseconds matter: the expiry is compared below, to the millisecond, with the one
    // inside the code.
    const auto expiresAt = QDateTime::fromString(text(made.data(), "expires_at"), Qt::ISODateWithMs);
    ASSERT_TRUE(expiresAt.isValid()) << text(made.data(), "expires_at").toStdString();
    // Tag 99 holds two nested times in milliseconds since the epoch: 00 is the creation and 01 the
    // expiry.
    const auto times = readTlv(valueOf(readTlv(qr), "99"));
    EXPECT_EQ(valueOf(times, "01").toLongLong(), expiresAt.toMSecsSinceEpoch());
    EXPECT_EQ(valueOf(times, "00").toLongLong(), expiresAt.toMSecsSinceEpoch() - kLifetimeMs);

    auto check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, session.accessToken);
    ASSERT_EQ(check.status, 200);
    EXPECT_EQ(text(check.data(), "status"), QStringLiteral("pending"));
    // While the payment is pending the key is absent, not empty.
    EXPECT_FALSE(check.data().contains("bakong_transaction_id"));

    // The test route plays the part of the bank and takes no token, hence the empty one.
    const auto flip = http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", "paid"}}, QString());
    ASSERT_EQ(flip.status, 200) << flip.body.toStdString();
    check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, session.accessToken);
    EXPECT_EQ(text(check.data(), "status"), QStringLiteral("paid"));
    EXPECT_FALSE(text(check.data(), "bakong_transaction_id").isEmpty());
}

TEST(StandinBakong, RefusesBadRequestsAndOtherStoresPayments) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const auto other = signIn(http, server.appToken(), demo::shop());

    struct Case {
        const char *name;
        Json body;
    };
    // Each case has one thing wrong. The ones without a currency are not refused for that, since
    // later calls leave it out and get a payment. In cents, 0.005 dollars is 0.5 and 12.345 is
    // 1234.5; 12345678901234 takes 17 characters once its two decimals are written.
    for (const auto &c : std::vector<Case>{{"no amount", {{"currency_rate", 4100.0}}},
                                           {"zero amount", {{"amount", 0}, {"currency_rate", 4100.0}}},
                                           {"text amount", {{"amount", "10"}, {"currency_rate", 4100.0}}},
                                           {"below a cent", {{"amount", 0.005}, {"currency_rate", 4100.0}}},
                                           {"a tenth of a cent", {{"amount", 12.345}, {"currency_rate", 4100.0}}},
                                           {"too long for the code", {{"amount", 12345678901234.0}, {"currency_rate", 4100.0}}},
                                           {"part of a riel", {{"amount", 41000.5}, {"currency_rate", 4100.0}, {"currency", "KHR"}}},
                                           {"below a riel", {{"amount", 0.5}, {"currency_rate", 4100.0}, {"currency", "KHR"}}},
                                           {"no rate", {{"amount", 1.0}}},
                                           {"unknown currency", {{"amount", 1.0}, {"currency_rate", 4100.0}, {"currency", "EUR"}}}})
    {
        const auto refused = generate(http, seller.accessToken, c.body);
        EXPECT_EQ(refused.status, 422) << c.name;
        EXPECT_EQ(QString::fromStdString(refused.json.value("error_code", std::string())), QStringLiteral("validation_error"))
            << c.name;
    }

    // The body is valid, so the 401 comes from the token alone: an app token does not stand for a
    // signed-in seller.
    EXPECT_EQ(generate(http, server.appToken(), {{"amount", 1.0}, {"currency_rate", 4100.0}}).status, 401);

    const auto made = generate(http, seller.accessToken, {{"amount", 3.0}, {"currency_rate", 4100.0}});
    const auto md5 = text(made.data(), "md5");
    // Another store's payment gives 404, the same as an md5 that does not exist, so the answer
    // does not reveal that the payment is there.
    EXPECT_EQ(http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, other.accessToken).status, 404);
    EXPECT_EQ(http.send("GET", QStringLiteral("bakong/check/unknown"), std::nullopt, seller.accessToken).status, 404);
    // The payment is still pending, so this 422 is about the unknown status word and not about a
    // payment that can no longer move.
    EXPECT_EQ(http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", "refunded"}}, QString()).status, 422);
}

TEST(StandinBakong, AnUnpaidPaymentExpiresAfterItsLifetime) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const auto md5 = text(generate(http, seller.accessToken, {{"amount", 3.0}, {"currency_rate", 4100.0}}).data(), "md5");

    // Eleven minutes is one more than the lifetime, yet short enough that the seller's token is
    // still accepted by the check that follows.
    server.server().backend().advanceClock(11LL * 60 * 1000);
    const auto check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, seller.accessToken);
    EXPECT_EQ(text(check.data(), "status"), QStringLiteral("expired"));
}

// The answer's amount is the amount the code charges, read the way the code reads it.
TEST(StandinBakong, TheAnswersAmountIsTheAmountTheCodeCharges) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    struct Case {
        const char *name;
        double amount;
        const char *currency;
        // `carried` is the text expected in the code's amount field, `answered` the number
        // expected in the JSON.
        const char *carried;
        double answered;
    };
    // In doubles 0.1 + 0.2 is 0.30000000000000004. That tiny excess must be rounded away to 0.30,
    // whereas a real part of a cent, such as 12.345, is refused.
    for (const auto &c : std::vector<Case>{{"dollars", 12.5, "USD", "12.50", 12.5},
                                           {"one cent", 0.01, "USD", "0.01", 0.01},
                                           {"a sum that float arithmetic blurred", 0.1 + 0.2, "USD", "0.30", 0.3},
                                           {"riels", 41000.0, "KHR", "41000", 41000.0}}) {
        const auto made = generate(http, seller.accessToken, {{"amount", c.amount}, {"currency_rate", 4100.0}, {"currency", c.currency}});
        ASSERT_EQ(made.status, 201) << c.name << " " << made.body.toStdString();
        const auto qr = text(made.data(), "qr_string");
        expectVerifiableDynamicKhqr(qr, kLifetimeMs);
        EXPECT_EQ(valueOf(readTlv(qr), "54"), QString::fromLatin1(c.carried)) << c.name;
        // Compared exactly, so the server must answer the rounded 0.3 and not the number it was
        // sent. A missing amount reads as 0.0, which matches no case.
        EXPECT_EQ(made.data().value("amount", 0.0), c.answered) << c.name;
        // The stored payment must give the same amount as the answer to its creation.
        const auto check = http.send("GET", QStringLiteral("bakong/check/") + text(made.data(), "md5"), std::nullopt,
                                     seller.accessToken);
        EXPECT_EQ(check.data().value("amount", 0.0), c.answered) << c.name;
    }
}

TEST(StandinBakong, TheTestRouteNeverMovesAPaidOrExpiredCodeAgain) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    // Gives the md5 of a new pending payment on each call, always for the same amount.
    const auto made = [&] {
        return text(generate(http, seller.accessToken, {{"amount", 3.5}, {"currency_rate", 4100.0}}).data(), "md5");
    };
    const auto flip = [&](const QString &md5, const char *status) {
        return http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", status}}, QString());
    };
    const auto statusOf = [&](const QString &md5) {
        return text(http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, seller.accessToken).data(), "status");
    };

    const QString paid = made();
    ASSERT_EQ(flip(paid, "paid").status, 200);
    // "paid" is in the list too: even a repeat of the present status is refused.
    for (const char *status : {"pending", "failed", "cancelled", "expired", "paid"}) {
        const auto again = flip(paid, status);
        EXPECT_EQ(again.status, 409) << status;
        // The refusal has to name the status the payment is in, not just the one asked for.
        EXPECT_TRUE(again.message().contains(QStringLiteral("paid"))) << again.message().toStdString();
    }
    EXPECT_EQ(statusOf(paid), QStringLiteral("paid"));

    // A pending code past its lifetime has expired, and no test pays it then.
    const QString late = made();
    server.server().backend().advanceClock(kLifetimeMs + 1000);
    // Tried before any check of this payment, so the test route must work out the expiry from the
    // clock itself and cannot rely on a check having recorded it.
    EXPECT_EQ(flip(late, "paid").status, 409);
    EXPECT_EQ(statusOf(late), QStringLiteral("expired"));
    // A pending one still moves.
    const QString fresh = made();
    EXPECT_EQ(flip(fresh, "cancelled").status, 200);
    EXPECT_EQ(statusOf(fresh), QStringLiteral("cancelled"));
}

// Counters asking for codes of one amount at once: each code carries its own bill number, so each
// payment has its own md5 and paying one settles that one only.
TEST(StandinBakong, EveryCodeCarriesItsOwnBillNumberSoEachPaymentHasItsOwnMd5) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const QByteArray body = QByteArray::fromStdString(Json{{"amount", 1.25}, {"currency_rate", 4100.0}, {"currency", "USD"}}.dump());
    std::vector<QNetworkReply *> replies;
    // All thirty requests are posted before any answer is awaited, so the server has several in
    // hand at once.
    for (int i = 0; i < 30; ++i)
        replies.push_back(http.manager().post(http.request(QStringLiteral("bakong/generate"), seller.accessToken), body));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }); },
        std::chrono::seconds(120)));
    std::set<QString> md5s, bills;
    for (auto *reply : replies) {
        const auto answer = readAnswer(reply);
        // Scheduled before the assertion below, which may leave the test early. The answer has
        // already been read from the reply.
        reply->deleteLater();
        ASSERT_EQ(answer.status, 201) << answer.body.toStdString();
        const QString qr = text(answer.data(), "qr_string");
        expectVerifiableDynamicKhqr(qr, kLifetimeMs);
        // The md5 is the lower-case hex digest of the code's text, so two payments share one
        // exactly when their codes have the same text.
        EXPECT_EQ(text(answer.data(), "md5"),
                  QString::fromLatin1(QCryptographicHash::hash(qr.toUtf8(), QCryptographicHash::Md5).toHex()));
        // Field 01 inside field 62. Without it, two codes for one amount made in the same
        // millisecond would have the same text and so the same md5.
        const QString bill = valueOf(readTlv(valueOf(readTlv(qr), "62")), "01");
        EXPECT_FALSE(bill.isEmpty()) << qr.toStdString();
        EXPECT_LE(bill.size(), 25);
        md5s.insert(text(answer.data(), "md5"));
        bills.insert(bill);
    }
    // Sets drop duplicates, so a size of 30 means that no md5 was repeated, and the next line says
    // the same of the bill numbers.
    EXPECT_EQ(md5s.size(), 30u);
    EXPECT_EQ(bills.size(), 30u);

    const QString paid = *md5s.begin();
    ASSERT_EQ(http.send("POST", QStringLiteral("test/bakong/%1/status").arg(paid), Json{{"status", "paid"}}, QString()).status, 200);
    int stillPending = 0;
    for (const auto &md5 : md5s) {
        const auto check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, seller.accessToken);
        // The comparison adds 1 for each other payment that is still pending: 30 less the paid one
        // leaves 29.
        if (md5 != paid) stillPending += text(check.data(), "status") == QLatin1String("pending");
        else EXPECT_EQ(text(check.data(), "status"), QStringLiteral("paid"));
    }
    EXPECT_EQ(stillPending, 29);
}
