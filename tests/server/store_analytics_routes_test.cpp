#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

constexpr qint64 kAnalyticsDayMs = 24LL * 3600 * 1000;

struct AnalyticsRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // seller on PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    HttpAnswer get(const QString &path, const QString &period, const QString &tz, const QString &channel = {}) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("period"), period);
        if (!channel.isEmpty()) q.addQueryItem(QStringLiteral("query_type"), channel);
        // A bare "+" would reach the server as a blank.
        if (!tz.isEmpty()) q.addQueryItem(QStringLiteral("tz"), QString(tz).replace(u'+', QStringLiteral("%2B")));
        return http.send("GET", path, std::nullopt, owner, q);
    }
    void addCounterSale(qint64 atMs, double total) {
        // Inserted as given: a created document would be stamped with the time of now.
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_sales"), {{"_id", standin::newObjectId().toStdString()},
                                          {"store_id", demo::storePhnomPenhId().toStdString()},
                                          {"receipt_number", "T-" + std::to_string(atMs)},
                                          {"created_at", standin::isoUtc(atMs).toStdString()},
                                          {"total", total},
                                          {"status", "completed"},
                                          {"payment_method", "cash"},
                                          {"items", Json::array()}});
    }
    double todaysCounterIncome(const QString &tz) {
        const auto answer = get(QStringLiteral("stores/overview/summary-cards"), QStringLiteral("today"), tz, QStringLiteral("pos"));
        EXPECT_EQ(answer.status, 200) << answer.message().toStdString();
        return answer.data().value("income", 0.0);
    }
};

TEST_F(AnalyticsRoutes, TodayIsTheDayOfTheRequestNotOfTheLatestSale) {
    const double before = todaysCounterIncome(QStringLiteral("+07:00"));
    const qint64 now = standin.server().backend().clockMs();
    addCounterSale(now, 11.25);
    addCounterSale(now + 3 * kAnalyticsDayMs, 40);  // dated ahead: the latest sale, but not today's
    EXPECT_DOUBLE_EQ(todaysCounterIncome(QStringLiteral("+07:00")) - before, 11.25);

    // The ranges are whole days of the zone the request names, by offset or by name.
    for (const auto &[tz, zone] : {std::pair{QStringLiteral("+07:00"), QTimeZone(7 * 3600)},
                                   std::pair{QStringLiteral("Asia/Phnom_Penh"), QTimeZone("Asia/Phnom_Penh")},
                                   std::pair{QStringLiteral("-05:30"), QTimeZone(-5 * 3600 - 1800)}}) {
        const auto answer = get(QStringLiteral("stores/overview/comparison"), QStringLiteral("7d"), tz);
        ASSERT_EQ(answer.status, 200) << tz.toStdString() << " " << answer.message().toStdString();
        const QDate today = QDateTime::fromMSecsSinceEpoch(standin.server().backend().clockMs(), zone).date();
        const auto &range = answer.data().at("period");
        EXPECT_EQ(QString::fromStdString(range.at("current").at("from").get<std::string>()),
                  standin::isoUtc(today.addDays(-6).startOfDay(zone).toMSecsSinceEpoch()))
            << tz.toStdString();
        EXPECT_EQ(QString::fromStdString(range.at("previous").at("from").get<std::string>()),
                  standin::isoUtc(today.addDays(-13).startOfDay(zone).toMSecsSinceEpoch()))
            << tz.toStdString();
    }
}

TEST_F(AnalyticsRoutes, AZoneThatIsNeitherANameNorAnOffsetIsRefused) {
    for (const char *tz : {"7", "+25:00", "Mars/Olympus"}) {
        const auto answer = get(QStringLiteral("stores/overview/summary-cards"), QStringLiteral("today"), QLatin1String(tz));
        EXPECT_EQ(answer.status, 422) << tz;
    }
}

TEST_F(AnalyticsRoutes, WithoutAStoreTheAnswerSaysSo) {
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const auto answer = http.send("GET", QStringLiteral("stores/overview/summary-cards"), std::nullopt, admin);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.json.value("error_code", std::string()), "store_required");
}

} // namespace
