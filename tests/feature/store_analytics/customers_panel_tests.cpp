#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/widgets/app_network_image.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/customers_panel.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace customers_panel_tests {

using namespace store_analytics;
using overview_detail::CustomersPanel;
using overview_detail::TopCustomerTile;

// The shipped English texts, so plural forms and arguments are really filled in.
struct CpEnglish : ::testing::Test {
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Runs even when the test body fails, so the English texts do not reach tests that expect an
    // empty table.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

// The type is "normal", so these customers carry no tier badge. Spend and order count are left for
// the caller to set.
TopCustomer cpCustomer(QString id, QString name, QString phone, QString email) {
    TopCustomer c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.phone = std::move(phone);
    c.email = std::move(email);
    c.customerType = QStringLiteral("normal");
    return c;
}

TEST_F(CpEnglish, NamesInitialsAndSubtitlesFallBackInTheirOwnOrder) {
    struct Case {
        const char *what;
        TopCustomer customer;
        QString name, initials, subtitle;
    };
    const QString mid = QStringLiteral(" \u00B7 ");
    // The name falls back from name to phone to e-mail to "Guest" with up to six characters of the
    // id. The initials go from name to e-mail to phone to "?". The contact joins the subtitle just
    // when the customer has a real name, as otherwise it already stands as the name. Blank strings
    // count as missing. Outer spaces are trimmed but inner ones stay, so "  sok   dara " gives
    // "sok   dara" and "SD", while the single word "Sokha" gives its first two letters, "SO".
    const Case cases[] = {
        {"named, phone as contact", cpCustomer("c1", "  sok   dara ", "012 345", "d@x.kh"), "sok   dara", "SD",
         "3 orders" + mid + "012 345"},
        {"named, e-mail when no phone", cpCustomer("c1", "Sokha", " ", " s@x.kh "), "Sokha", "SO", "3 orders" + mid + "s@x.kh"},
        {"named without contact", cpCustomer("c1", "Sokha", "", ""), "Sokha", "SO", "3 orders"},
        {"one letter", cpCustomer("c1", "v", "", ""), "v", "V", "3 orders"},
        // The phone names the row, but the initials take the e-mail first.
        {"no name", cpCustomer("c1", " ", " 012 345 ", "mony@x.kh"), "012 345", "MO", "3 orders"},
        // Two words: their first characters.
        {"only a phone", cpCustomer("c1", "", "+855 12", ""), "+855 12", "+1", "3 orders"},
        {"only an e-mail", cpCustomer("c1", "", "", "ab@x.kh"), "ab@x.kh", "AB", "3 orders"},
        {"guest with a long id", cpCustomer("64f0c2a9e1", "", "", ""), "Guest #64f0c2", "?", "3 orders"},
        {"guest with a short id", cpCustomer("ab1", " ", "  ", ""), "Guest #ab1", "?", "3 orders"},
        {"guest without id", cpCustomer("", "", "", ""), "Guest", "?", "3 orders"},
    };
    // Taken by value, because the table is const and the order count is set on the copy.
    for (Case c : cases) {
        c.customer.orderCount = 3;
        EXPECT_EQ(topCustomerDisplayName(c.customer), c.name) << c.what;
        EXPECT_EQ(topCustomerInitials(c.customer), c.initials) << c.what;
        EXPECT_EQ(topCustomerSubtitle(c.customer), c.subtitle) << c.what;
    }
    // Without a name there is no contact part, which leaves the singular form alone to compare.
    TopCustomer once = cpCustomer("c1", "", "", "");
    once.orderCount = 1;
    EXPECT_EQ(topCustomerSubtitle(once), QStringLiteral("1 order"));
}

TEST_F(CpEnglish, OnlyGoldAndPlatinumInAnyCaseCarryABadge) {
    // An unknown tier such as "silver" gives an empty label, just like "normal" or no tier at all.
    const std::pair<const char *, const char *> cases[] = {
        {"gold", "Gold"}, {"Gold", "Gold"}, {"PLATINUM", "Platinum"}, {"normal", ""}, {"", ""}, {"silver", ""}};
    for (const auto &[tier, label] : cases) EXPECT_EQ(topCustomerTierLabel(QLatin1String(tier)), QLatin1String(label)) << tier;
    EXPECT_EQ(topCustomerTierColor(QStringLiteral("Platinum")), QColor(0x5E, 0x35, 0xB1));
    EXPECT_EQ(topCustomerTierColor(QStringLiteral("gold")), QColor(0xF5, 0x7F, 0x17));
}

TEST(CustomersPanelTexts, FiguresSharesAndRankColours) {
    // Halves round up: 12.5 becomes "$13", and 1 of 8, which is 12.5%, becomes "13%". A total of
    // zero gives "0%" instead of a division by zero. The retention percentage is not capped, so 12
    // of 8 reads "150%".
    const std::pair<QString, QString> texts[] = {
        {customerLtvText(12.6), "$13"},         {customerLtvText(12.5), "$13"},       {customerLtvText(1234.4), "$1,234"},
        {customerTotalText(1234), "1,234"},     {customerTotalText(0), "0"},          {customerChurnText(2.45), "2.5%"},
        {customerChurnText(0), "0.0%"},         {topCustomerSpendText(1234.5), "$1,234.50"},
        {retentionPercentText(2, 8), "25%"},    {retentionPercentText(6, 8), "75%"},  {retentionPercentText(1, 8), "13%"},
        {retentionPercentText(12, 8), "150%"},  {retentionPercentText(3, 0), "0%"},
    };
    for (const auto &[shown, expected] : texts) EXPECT_EQ(shown, expected);
    EXPECT_DOUBLE_EQ(retentionShare(2, 8), 0.25);
    EXPECT_DOUBLE_EQ(retentionShare(5, 0), 0.0);
    // Unlike the retention percentage, this share drives a bar and stays between 0 and 1: 300 of
    // 200 gives 1. A largest spend of zero or less gives 0.
    EXPECT_DOUBLE_EQ(spendShare(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(spendShare(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(spendShare(10, -5), 0.0);
    EXPECT_DOUBLE_EQ(spendShare(300, 200), 1.0);
    // Ranks 1 and 3 have disc colours of their own, while rank 4 already has the plain grey one.
    EXPECT_EQ(rankColors(1).disc, QColor(0xFF, 0xD7, 0x00));
    EXPECT_EQ(rankColors(3).disc, QColor(0xCD, 0x7F, 0x32));
    EXPECT_EQ(rankColors(3).number, QColor(Qt::white));
    EXPECT_EQ(rankColors(4).disc, QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(rankColors(6).number, QColor(0x66, 0x70, 0x85));
}

// The figures are passed by position: new customers, returning customers, total, churn rate and
// average customer value. The list is taken by value, so a caller can go on using its own.
StoreCustomersLoaded cpLoaded(CustomerStats stats, QList<TopCustomer> top) {
    return StoreCustomersLoaded{QStringLiteral("today"), stats, std::move(top), false};
}

TEST_F(CpEnglish, ThePanelShowsFiguresRetentionOnlyWithCustomersAndRanksEveryRow) {
    {
        // 2 new and 6 returning customers out of 8 make 25% and 75%. The three figures on top are
        // the total, the churn rate and the average value, where 12.6 rounds to "$13".
        CustomersPanel panel(cpLoaded({2, 6, 8, 2.5, 12.6}, {}));
        EXPECT_EQ(panel.kpiTexts(), (QStringList{"8", "2.5%", "$13"}));
        const auto lines = panel.retentionLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].label, QStringLiteral("New customers (2)"));
        EXPECT_EQ(lines[0].percentText, QStringLiteral("25%"));
        EXPECT_EQ(lines[1].label, QStringLiteral("Returning customers (6)"));
        EXPECT_EQ(lines[1].percentText, QStringLiteral("75%"));
        EXPECT_TRUE(panel.showsEmptyList());
        auto *empty = panel.findChild<QLabel *>(QStringLiteral("topCustomersEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), QStringLiteral("No customers in this period yet"));
    }
    {
        // No customers: the figures show what the server sent, without retention lines.
        CustomersPanel panel(cpLoaded({0, 0, 0, 4.2, 99.5}, {}));
        EXPECT_EQ(panel.kpiTexts(), (QStringList{"0", "4.2%", "$100"}));
        EXPECT_TRUE(panel.retentionLines().isEmpty());
        EXPECT_EQ(panel.findChildren<QWidget *>(QStringLiteral("retentionBar")).size(), 0);
    }
    QList<TopCustomer> six;
    for (int i = 0; i < 6; ++i) {
        TopCustomer c = cpCustomer(QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1").arg(i), {}, {});
        c.totalSpend = i == 2 ? 400 : 100.0 * (6 - i);  // the largest is not first
        six << c;
    }
    // The panel gets a copy, so the list can be changed below for a second panel without touching
    // this one.
    CustomersPanel ranked(cpLoaded({1, 5, 6, 0, 0}, six));
    const auto tiles = ranked.tiles();
    ASSERT_EQ(tiles.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tiles[i]->rank(), i + 1);
        EXPECT_EQ(tiles[i]->nameText(), QStringLiteral("Customer %1").arg(i)) << "the server's order";
        const auto *disc = tiles[i]->findChild<QLabel *>(QStringLiteral("topCustomerRank"));
        ASSERT_NE(disc, nullptr);
        EXPECT_EQ(disc->text(), QString::number(i + 1));
        // The style sheet holds the colour as text, so it is searched for the "#rrggbb" form that
        // QColor::name() gives.
        EXPECT_TRUE(disc->styleSheet().contains(rankColors(i + 1).disc.name())) << i;
    }
    // Each bar is measured against the largest spend in the list, here 600, so the third
    // customer's 400 fills two thirds.
    EXPECT_DOUBLE_EQ(tiles[0]->barShare(), 600.0 / 600.0);
    EXPECT_DOUBLE_EQ(tiles[2]->barShare(), 400.0 / 600.0);
    EXPECT_EQ(tiles[0]->spendText(), QStringLiteral("$600.00"));
    EXPECT_EQ(tiles[0]->picture(), nullptr);
    // Without a picture the tile falls back to initials, here the first characters of "Customer"
    // and "0".
    EXPECT_EQ(tiles[0]->initials(), QStringLiteral("C0"));

    // With nobody spending, the largest spend is 0 as well. The bars must come out empty instead
    // of dividing 0 by 0.
    for (auto &c : six) c.totalSpend = 0;
    CustomersPanel idle(cpLoaded({}, six));
    for (auto *tile : idle.tiles()) EXPECT_DOUBLE_EQ(tile->barShare(), 0.0);
}

// The overview page over the real repository, whose customer reads the test answers itself under
// a path prefix of its own (the stand-in's own customer answers carry no tiers or pictures).
struct CpStandin : CpEnglish {
    // Stands before the session and the window, so it is destroyed after both.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::unique_ptr<QWidget> window;
    // Owned by the window. It is null until open() runs and must not be used after TearDown has
    // reset the window.
    StoreOverviewPage *page = nullptr;
    QString prefix = QStringLiteral("cp47/");
    // The handlers count these down, so a value of 1 fails the next read and lets the one after it
    // succeed. Set them before triggering the load.
    int statsFailures = 0;  // the next stats reads that fail
    int topFailures = 0;    // the next best-customers reads that fail
    int failureStatus = 503;

    // Appending works because the base URL ends in a slash. The address leaves out the prefix, so
    // the picture's route is registered without it too.
    QString avatarUrl() const { return standin.baseUrl().toString() + QStringLiteral("media/files/cp47-avatar.png"); }

    void SetUp() override {
        // This override replaces the base version, so it has to be called by hand. Without the
        // English texts, section() would not find the title "Customers".
        CpEnglish::SetUp();
        auto &router = standin.server().router();
        const auto anyone = standin::Access::of(standin::Caller::none);
        // Open to callers without a login, because this fixture never signs in. The handler
        // captures the fixture and so sees counters that a test changes after this point.
        router.add(QStringLiteral("GET"), prefix + QStringLiteral("stores/customers/stats"), anyone,
                   [this](const standin::Request &request) {
                       if (statsFailures > 0) {
                           --statsFailures;
                           throw standin::HttpError(failureStatus, QStringLiteral("Customer figures are unavailable"));
                       }
                       // A week has more customers than a day, so each period's figures tell apart.
                       const int returning = request.queryValue(QStringLiteral("period")) == QLatin1String("7d") ? 8 : 6;
                       return standin::envelope({{"new_customers", 2}, {"returning_customers", returning},
                                                 {"total", 2 + returning}, {"churn_rate", 12.5}, {"avg_ltv", 12.6}});
                   });
        router.add(QStringLiteral("GET"), prefix + QStringLiteral("stores/customers/top"), anyone,
                   [this](const standin::Request &) {
                       if (topFailures > 0) {
                           --topFailures;
                           throw standin::HttpError(failureStatus, QStringLiteral("Best customers are unavailable"));
                       }
                       // The two rows cover opposite cases. The first has a name, phone, tier and
                       // picture; the second has an e-mail but no name, phone or picture, so its
                       // tile has to use the fallbacks.
                       standin::Json top = standin::Json::array();
                       top.push_back({{"customer_id", "cust-gold-1"}, {"name", "Chan Sopheap"}, {"phone", "012 111 222"},
                                      {"customer_type", "Gold"}, {"profile_picture", avatarUrl().toStdString()},
                                      {"total_spend", 880.5}, {"order_count", 4}});
                       top.push_back({{"user_id", "u-2"}, {"email", "lina@example.kh"}, {"customer_type", "normal"},
                                      {"total_spend", 220.0}, {"order_count", 1}});
                       return standin::envelope({{"top_customers", std::move(top)}});
                   });
        // A real picture, more specific than the stand-in's own uploaded files.
        router.add(QStringLiteral("GET"), QStringLiteral("media/files/cp47-avatar.png"), anyone, [](const standin::Request &) {
            // One flat colour in a lossless format, so a test can compare a pixel of the loaded
            // picture exactly.
            QImage picture(48, 48, QImage::Format_RGB32);
            picture.fill(QColor(0x3A, 0x86, 0xC8));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            return standin::Reply::raw(200, bytes, "image/png");
        });
    }
    void TearDown() override {
        // The window goes first, while the server, the session and the English texts are still
        // there for the page's widgets.
        window.reset();
        CpEnglish::TearDown();
    }

    // Call this after SetUp, which registers the routes the page reads as soon as it loads. Each
    // call builds a new cache, so no figures come over from another test. The prefix goes into the
    // client's base URL, which sends its relative paths to the handlers above.
    void open() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + prefix);
        config.appToken = standin.appToken();
        auto api = std::make_shared<ApiClient>(session, config);
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        page = new StoreOverviewPage(
            window.get(), std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>()));
        page->resize(1200, 900);
        window->show();
    }
    // The shown panel: a replaced face waits hidden for its deletion.
    CustomersPanel *panel() const {
        for (auto *shown : window->findChildren<CustomersPanel *>(QStringLiteral("customersPanel")))
            if (shown->isVisibleTo(window.get())) return shown;
        return nullptr;
    }
    // The shown error card of the customers section; a replaced card waits hidden for its deletion.
    overview_detail::SectionError *shownError() const {
        QWidget *box = section();
        // Searches the customers section alone, so another section's error card is not taken for
        // this one. While the section is missing, the list is empty and the result is null, which
        // lets a wait go on.
        for (auto *card : box ? box->findChildren<overview_detail::SectionError *>() : QList<overview_detail::SectionError *>())
            if (card->isVisibleTo(window.get())) return card;
        return nullptr;
    }
    // The customers section: its title row's box, holding the slot with the panel or the error card.
    QWidget *section() const {
        // Several sections have a title label with this object name, so the text decides. The
        // label sits in a title row and the row in the section's box, hence two steps up; a change
        // to that nesting breaks this helper.
        for (auto *title : window->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
            if (title->text() == QStringLiteral("Customers")) return title->parentWidget()->parentWidget();
        return nullptr;
    }
};

TEST_F(CpStandin, AGoldCustomerShowsItsBadgeAndItsLoadedPicture) {
    open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel() != nullptr; }));
    // The stats handler answers 2 new and 6 returning customers here, so the total is 8; 12.6
    // rounds to "$13".
    EXPECT_EQ(panel()->kpiTexts(), (QStringList{"8", "12.5%", "$13"}));
    const auto tiles = panel()->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->nameText(), QStringLiteral("Chan Sopheap"));
    EXPECT_EQ(tiles[0]->subtitleText(), QStringLiteral("4 orders \u00B7 012 111 222"));
    EXPECT_EQ(tiles[0]->spendText(), QStringLiteral("$880.50"));
    auto *badge = tiles[0]->findChild<QLabel *>(QStringLiteral("topCustomerTierBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("Gold"));
    // The same gold colour as topCustomerTierColor gives, written the way QColor::name() spells
    // it, in lower case.
    EXPECT_TRUE(badge->styleSheet().contains(QStringLiteral("#f57f17")));
    // A rebuilt panel could delete the picture during the waits below. QPointer then turns null
    // and the test fails on a check instead of reading freed memory.
    const QPointer<AppNetworkImage> picture = tiles[0]->picture();
    ASSERT_NE(picture, nullptr);
    // Also ends when the picture is gone or has failed to load. The checks that follow tell these
    // outcomes apart, so a failure is reported without waiting for the time limit.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !picture || picture->phase() != AppNetworkImage::Phase::loading; }));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->phase(), AppNetworkImage::Phase::loaded);
    // The middle pixel stays clear of any edge effects from scaling or rounding.
    EXPECT_EQ(picture->image().pixelColor(picture->image().width() / 2, picture->image().height() / 2),
              QColor(0x3A, 0x86, 0xC8));

    // The second has no name, no tier and no picture: e-mail as name, initials from it, no badge.
    EXPECT_EQ(tiles[1]->nameText(), QStringLiteral("lina@example.kh"));
    EXPECT_EQ(tiles[1]->subtitleText(), QStringLiteral("1 order"));
    EXPECT_EQ(tiles[1]->findChild<QLabel *>(QStringLiteral("topCustomerTierBadge")), nullptr);
    EXPECT_EQ(tiles[1]->picture(), nullptr);
    EXPECT_EQ(tiles[1]->initials(), QStringLiteral("LI"));
    // Measured against the gold customer's 880.50, the largest spend in the answer, which makes
    // about a quarter.
    EXPECT_DOUBLE_EQ(tiles[1]->barShare(), 220.0 / 880.5);
    // A screenshot taken during the fade would show the picture half transparent.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !picture || !picture->isFading(); }));
    testing_support::saveScreenshot(section(), QStringLiteral("overview_customers.png"));
}

TEST_F(CpStandin, AFailedLoadShowsTheErrorCardAndItsRetryLoadsTheSamePeriodForced) {
    struct Case {
        const char *what;
        int statsFailures, topFailures, status;
        const char *period;
        const char *message;  // empty: any
        const char *customers, *returningShare;
    };
    // A 408 is read as a time-out, as when the answers never came: both reads of the panel fail.
    const Case cases[] = {{"one read refused", 1, 0, 503, "7d", "", "10", "80%"},
                          {"both reads timed out", 1, 1, 408, "30d", "Request timed out", "8", "75%"}};
    open();
    // The first load has to finish before failures are armed, or it would use them up itself.
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel() != nullptr; }));
    for (const Case &c : cases) {
        // All three are set before the period changes, because the handlers read them when the new
        // requests arrive.
        statsFailures = c.statsFailures;
        topFailures = c.topFailures;
        failureStatus = c.status;
        page->changePeriod(QLatin1String(c.period));
        QPointer<overview_detail::SectionError> error;
        ASSERT_TRUE(testing_support::waitUntil([&] { return (error = shownError()); })) << c.what;
        // Both counters back at zero shows that the armed failures were used up by this load, so
        // the retry meets a server that answers.
        EXPECT_EQ(statsFailures + topFailures, 0) << c.what;
        if (*c.message) EXPECT_EQ(error->message(), QLatin1String(c.message)) << c.what;
        else EXPECT_FALSE(error->message().isEmpty()) << c.what;
        EXPECT_EQ(panel(), nullptr) << c.what << ": the earlier figures stay hidden behind the error";
        // True for the first case alone, so the second does not overwrite its picture.
        if (c.topFailures == 0) testing_support::saveScreenshot(section(), QStringLiteral("overview_customers_error.png"));

        // The seller presses the card's own button.
        standin.clearRequests();
        auto *retry = error->findChild<QPushButton *>(QStringLiteral("sectionRetry"));
        ASSERT_TRUE(retry && retry->isVisibleTo(window.get())) << c.what;
        QTest::mouseClick(retry, Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] {
            // value(0) gives an empty string instead of failing when there are no figures yet,
            // which keeps the wait going.
            return panel() && panel()->kpiTexts().value(0) == QLatin1String(c.customers) && panel()->tiles().size() == 2;
        })) << c.what;
        EXPECT_EQ(panel()->retentionLines().value(1).percentText, QLatin1String(c.returningShare)) << c.what;
        const auto requests = standin.requests();
        for (const char *read : {"stores/customers/stats", "stores/customers/top"}) {
            // A read that came before the failure is cached: only a forced read asks again.
            const auto sent = std::find_if(requests.begin(), requests.end(), [read](const standin::RecordedRequest &r) {
                return r.path.endsWith(QLatin1String(read));
            });
            ASSERT_NE(sent, requests.end()) << c.what << ": " << read;
            EXPECT_EQ(sent->query.queryItemValue(QStringLiteral("period")), QLatin1String(c.period)) << c.what << ": " << read;
        }
        // Neither the failure nor the retry may move the page to another period.
        EXPECT_EQ(page->selectedPeriod(), QLatin1String(c.period)) << c.what;
    }
}

} // namespace customers_panel_tests
