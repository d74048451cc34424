#include "standin_http.h"

#include "backend.h"
#include "store/khqr.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <map>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace khqr = standin::khqr;

namespace {

// Splits a tag-length-value payload into its top-level fields.
std::map<QString, QString> fields(const QString &payload) {
    std::map<QString, QString> out;
    int at = 0;
    while (at + 4 <= payload.size()) {
        const auto tag = payload.mid(at, 2);
        const int length = payload.mid(at + 2, 2).toInt();
        out[tag] = payload.mid(at + 4, length);
        at += 4 + length;
    }
    EXPECT_EQ(at, payload.size()) << "payload does not end on a field boundary";
    return out;
}

HttpAnswer generate(StandinHttp &http, const QString &token, Json body) {
    return http.send("POST", QStringLiteral("bakong/generate"), body, token);
}

} // namespace

TEST(Khqr, CrcIsCcittFalse) {
    EXPECT_EQ(khqr::crc16(QByteArrayLiteral("123456789")), 0x29B1);
    EXPECT_EQ(khqr::crc16(QByteArray()), 0xFFFF);
}

TEST(Khqr, PayloadFollowsTheMerchantPresentedLayout) {
    khqr::Payment payment{QStringLiteral("orvane_pp01@aclb"), QStringLiteral("Phsar Psar Mart – Toul Kork"),
                          QStringLiteral("Phnom Penh"), QStringLiteral("USD"), 12.5, 1765000000000};
    const auto payload = khqr::build(payment);
    ASSERT_TRUE(khqr::hasValidCrc(payload));
    const auto f = fields(payload);
    EXPECT_EQ(f.at(QStringLiteral("00")), QStringLiteral("01"));
    EXPECT_EQ(f.at(QStringLiteral("01")), QStringLiteral("12"));
    EXPECT_EQ(f.at(QStringLiteral("29")), QStringLiteral("0016orvane_pp01@aclb"));
    EXPECT_EQ(f.at(QStringLiteral("53")), QStringLiteral("840"));
    EXPECT_EQ(f.at(QStringLiteral("54")), QStringLiteral("12.50"));
    EXPECT_EQ(f.at(QStringLiteral("58")), QStringLiteral("KH"));
    // Non-ASCII is left out and the name is cut to 25 characters.
    EXPECT_EQ(f.at(QStringLiteral("59")), QStringLiteral("Phsar Psar Mart  Toul Kor"));
    EXPECT_EQ(f.at(QStringLiteral("63")).size(), 4);

    payment.currency = QStringLiteral("KHR");
    payment.amount = 41000.4;
    const auto riel = fields(khqr::build(payment));
    EXPECT_EQ(riel.at(QStringLiteral("53")), QStringLiteral("116"));
    EXPECT_EQ(riel.at(QStringLiteral("54")), QStringLiteral("41000"));

    auto tampered = payload;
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
    EXPECT_FALSE(text(made.data(), "expires_at").isEmpty());
    EXPECT_FALSE(text(made.data(), "id").isEmpty());

    auto check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, session.accessToken);
    ASSERT_EQ(check.status, 200);
    EXPECT_EQ(text(check.data(), "status"), QStringLiteral("pending"));
    EXPECT_FALSE(check.data().contains("bakong_transaction_id"));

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
    for (const auto &c : std::vector<Case>{{"no amount", {{"currency_rate", 4100.0}}},
                                           {"zero amount", {{"amount", 0}, {"currency_rate", 4100.0}}},
                                           {"text amount", {{"amount", "10"}, {"currency_rate", 4100.0}}},
                                           {"below a cent", {{"amount", 0.005}, {"currency_rate", 4100.0}}},
                                           {"no rate", {{"amount", 1.0}}},
                                           {"unknown currency", {{"amount", 1.0}, {"currency_rate", 4100.0}, {"currency", "EUR"}}}})
        EXPECT_EQ(generate(http, seller.accessToken, c.body).status, 422) << c.name;

    EXPECT_EQ(generate(http, server.appToken(), {{"amount", 1.0}, {"currency_rate", 4100.0}}).status, 401);

    const auto made = generate(http, seller.accessToken, {{"amount", 3.0}, {"currency_rate", 4100.0}});
    const auto md5 = text(made.data(), "md5");
    EXPECT_EQ(http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, other.accessToken).status, 404);
    EXPECT_EQ(http.send("GET", QStringLiteral("bakong/check/unknown"), std::nullopt, seller.accessToken).status, 404);
    EXPECT_EQ(http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", "refunded"}}, QString()).status, 422);
}

TEST(StandinBakong, AnUnpaidPaymentExpiresAfterItsLifetime) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const auto md5 = text(generate(http, seller.accessToken, {{"amount", 3.0}, {"currency_rate", 4100.0}}).data(), "md5");

    server.server().backend().advanceClock(11LL * 60 * 1000);
    const auto check = http.send("GET", QStringLiteral("bakong/check/") + md5, std::nullopt, seller.accessToken);
    EXPECT_EQ(text(check.data(), "status"), QStringLiteral("expired"));
}
