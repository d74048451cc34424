// The flash-sale card: durations, names, sold share and the time line as tables, then what a built
// card shows for each status, its buttons and callbacks, and its countdown following the clock.
#include "core/i18n/i18n.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "support/local_time_zone.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace flash_sale_card_test {

using namespace promotion;
using namespace std::chrono_literals;

// These three colour the sold share: 0.35 is green, 0.4 orange and 0.75 red. The red also marks a
// countdown with less than an hour left.
const QColor kFscRed600 = QColor::fromRgba(0xFFE53935);
const QColor kFscOrange600 = QColor::fromRgba(0xFFFB8C00);
const QColor kFscGreen600 = QColor::fromRgba(0xFF43A047);

// 1 March 2030, 10:00 in Phnom Penh (UTC+7).
QDateTime fscNow() { return QDateTime(QDate(2030, 3, 1), QTime(3, 0), QTimeZone::utc()); }

// A consistent sale for tests to vary: 10 against 12.50 is the 20 percent it states, 5 of 20 are
// sold, and it runs from 09:00 to 13:00 Phnom Penh time, around the fixed 10:00.
FlashSale fscSale(FlashSaleStatus status) {
    FlashSale sale;
    sale.id = QStringLiteral("fs1");
    sale.productName = QStringLiteral("Iced coffee");
    sale.status = status;
    sale.originalPrice = 12.5;
    sale.salePrice = 10;
    sale.discountPercentage = 20;
    sale.startAt = fscNow().addSecs(-3600);
    sale.endAt = fscNow().addSecs(3 * 3600);
    sale.quantityLimit = 20;
    sale.quantitySold = 5;
    return sale;
}

// The zone is a member, so it is in force before SetUp() runs and until the fixture is gone; the
// expected local times depend on it.
struct FlashSaleCardScreen : ::testing::Test {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        // Localization is shared by the whole process, so the texts a test needs are loaded here
        // and taken out again in TearDown().
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        // The window goes first, so no card is left alive when its texts are emptied.
        window.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }
    // The card alone in a shown window, on the fixed clock unless options say otherwise.
    FlashSaleCard *show(const FlashSale &sale, FlashSaleCard::Options options = {}) {
        // Only a missing clock is filled in, which lets the countdown test pass one it can move.
        if (!options.now) options.now = fscNow;
        // Replacing the window deletes the previous one together with its card, so a pointer from
        // an earlier show() must not be used after the next.
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        auto *card = new FlashSaleCard(sale, std::move(options), window.get());
        column->addWidget(card);
        // The stretch takes the spare height, leaving the card at its own.
        column->addStretch();
        window->resize(520, 420);
        // The window has to be really shown: isVisible() on a badge is false inside a hidden
        // window.
        window->show();
        QCoreApplication::processEvents();
        return card;
    }
    static QString text(const QWidget *card, const char *name) {
        const auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    static QStringList buttonTexts(const FlashSaleCard *card) {
        QStringList texts;
        for (auto *button : card->actionButtons()) texts << button->text();
        return texts;
    }
};

TEST(FlashSaleCardRules, DurationsAndNames) {
    // Two neighbouring units are shown, starting from the largest that is not zero, and the rest
    // is cut off, not rounded: 29 min 59.999 s stays "29m 59s", and 50 h 59 min is 2 days and 2
    // hours. A zero second unit is kept, as in "1h 0m".
    const struct {
        std::chrono::milliseconds duration;
        const char *text;
    } durations[] = {
        {24h + 5h + 30min, "1d 5h"}, {2h + 7min + 10s, "2h 7m"}, {59min + 8s, "59m 8s"}, {29min + 59s + 999ms, "29m 59s"},
        {1h, "1h 0m"},               {24h, "1d 0h"},            {50h + 59min, "2d 2h"}, {0ms, "0m 0s"},
    };
    for (const auto &d : durations) EXPECT_EQ(FlashSaleCard::formatDuration(d.duration), QString::fromLatin1(d.text));

    // Sixteen characters are kept whole. The 20 and 26 character names become their first 8, an
    // ellipsis and their last 6, so "Twenty characters!!!" turns into "Twenty c", the ellipsis and
    // "ers!!!".
    const struct {
        const char *name;
        const char *shown;
    } names[] = {
        {"", ""},
        {"Sixteen chars ok", "Sixteen chars ok"},
        {"Twenty characters!!!", "Twenty c\u2026ers!!!"},
        {"67b000000000000000000000001", "67b00000\u2026000001"},
    };
    for (const auto &n : names) EXPECT_EQ(FlashSaleCard::truncateId(QString::fromUtf8(n.name)), QString::fromUtf8(n.shown)) << n.name;
}

TEST_F(FlashSaleCardScreen, SoldShareColoursThePercentAndTheBar) {
    // A limit of zero gives a share of 0 even with 3 sold, and 25 of 20 is capped at 1, while the
    // label still shows the true counts. The percentage is a whole number: 1 of 3 shows 33%.
    const struct {
        qint64 sold, limit;
        double share;
        QColor colour;
        const char *soldText, *percent;
    } cases[] = {
        {0, 0, 0.0, kFscGreen600, "0 of 0 sold", "0%"},     {3, 0, 0.0, kFscGreen600, "3 of 0 sold", "0%"},
        {15, 20, 0.75, kFscRed600, "15 of 20 sold", "75%"}, {8, 20, 0.4, kFscOrange600, "8 of 20 sold", "40%"},
        {7, 20, 0.35, kFscGreen600, "7 of 20 sold", "35%"}, {25, 20, 1.0, kFscRed600, "25 of 20 sold", "100%"},
        {1, 3, 1.0 / 3, kFscGreen600, "1 of 3 sold", "33%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.sold) + "/" + std::to_string(c.limit));
        FlashSale sale = fscSale(FlashSaleStatus::active);
        sale.quantitySold = c.sold;
        sale.quantityLimit = c.limit;
        EXPECT_DOUBLE_EQ(FlashSaleCard::soldShare(sale), c.share);
        EXPECT_EQ(FlashSaleCard::progressColor(c.share), c.colour);
        auto *card = show(sale);
        EXPECT_EQ(text(card, "flashSaleSold"), QString::fromLatin1(c.soldText));
        EXPECT_EQ(text(card, "flashSaleSoldPercent"), QString::fromLatin1(c.percent));
        // The label and the bar expose their colour as an "ink" property in #AARRGGBB form, so the
        // test can read it without examining pixels.
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("flashSaleSoldPercent"))->property("ink").toString(),
                  c.colour.name(QColor::HexArgb));
        auto *bar = card->findChild<QWidget *>(QStringLiteral("flashSaleSoldBar"));
        ASSERT_TRUE(bar);
        EXPECT_DOUBLE_EQ(bar->property("share").toDouble(), c.share);
        EXPECT_EQ(bar->property("ink").toString(), c.colour.name(QColor::HexArgb));
    }
}

TEST_F(FlashSaleCardScreen, TheTimeLineCountsDownOrShowsTheLocalPeriod) {
    const QColor green700 = QColor::fromRgba(0xFF388E3C), blue700 = QColor::fromRgba(0xFF1976D2), grey = QColor::fromRgba(0xFF9E9E9E);
    // Taken from the application palette at run time, so the expectation follows the platform's
    // theme instead of a fixed colour.
    const QColor secondary = QGuiApplication::palette().color(QPalette::PlaceholderText);
    // The rows below without a text all start an hour before 10:00 and end three hours after, so
    // this one period fits each of them.
    const QString period = QStringLiteral("Mar 1, 09:00 \u2192 Mar 1, 13:00");  // local times of the sale
    // The edges matter here. An active sale ending exactly now still counts down at "0m 0s" and
    // one second later reads "Ended". A scheduled sale starting now shows "0m 0s", but one whose
    // start has passed falls back to the period. Seconds are dropped above an hour, so 2 h 30 s
    // gives "2h 0m".
    const struct {
        FlashSaleStatus status;
        qint64 startInSecs, endInSecs;  // from now
        const char *text;
        QColor colour;
        bool highlight;
    } cases[] = {
        {FlashSaleStatus::active, -3600, 29 * 60 + 59, "Ends in 29m 59s", kFscRed600, true},
        {FlashSaleStatus::active, -3600, 3600, "Ends in 1h 0m", green700, true},
        {FlashSaleStatus::active, -3600, 3 * 3600 + 5 * 60, "Ends in 3h 5m", green700, true},
        {FlashSaleStatus::active, -3600, (2 * 24 + 4) * 3600, "Ends in 2d 4h", green700, true},
        {FlashSaleStatus::active, -3600, 0, "Ends in 0m 0s", kFscRed600, true},
        {FlashSaleStatus::active, -7200, -1, "Ended", grey, false},
        {FlashSaleStatus::scheduled, 2 * 3600 + 30, 5 * 3600, "Starts in 2h 0m", blue700, false},
        {FlashSaleStatus::scheduled, 0, 3600, "Starts in 0m 0s", blue700, false},
        {FlashSaleStatus::scheduled, -3600, 3 * 3600, nullptr, secondary, false},
        {FlashSaleStatus::ended, -3600, 3 * 3600, nullptr, secondary, false},
        {FlashSaleStatus::cancelled, -3600, 3 * 3600, nullptr, secondary, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.status).toStdString() + " " + std::to_string(c.endInSecs));
        FlashSale sale = fscSale(c.status);
        sale.startAt = fscNow().addSecs(c.startInSecs);
        sale.endAt = fscNow().addSecs(c.endInSecs);
        const QString expected = c.text ? QString::fromLatin1(c.text) : period;
        // The rule is checked by itself first, with the time handed in; the card below must then
        // reach the same line through its own clock.
        const auto line = FlashSaleCard::timeLine(sale, fscNow());
        EXPECT_EQ(line.text, expected);
        EXPECT_EQ(line.colour, c.colour);
        EXPECT_EQ(line.highlight, c.highlight);
        auto *card = show(sale);
        EXPECT_EQ(card->shownTimeLine(), line);
        EXPECT_EQ(text(card, "flashSaleTimeText"), expected);
    }
}

TEST_F(FlashSaleCardScreen, HeaderPricesAndBadgesFollowTheSale) {
    // The first two colours are the pair statusColors() returns, and the third is the text colour
    // of the sale price.
    const struct {
        FlashSaleStatus status;
        const char *label;
        QRgb left, right, price;
    } statuses[] = {
        {FlashSaleStatus::scheduled, "Scheduled", 0xFF2563EB, 0xFF60A5FA, 0xFF1976D2},
        {FlashSaleStatus::active, "Active", 0xFF16A34A, 0xFF22C55E, 0xFF388E3C},
        {FlashSaleStatus::ended, "Ended", 0xFF6B7280, 0xFF9CA3AF, 0xFF757575},
        {FlashSaleStatus::cancelled, "Cancelled", 0xFFDC2626, 0xFFF87171, 0xFFD32F2F},
    };
    for (const auto &s : statuses) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(FlashSaleCard::statusColors(s.status), qMakePair(QColor::fromRgba(s.left), QColor::fromRgba(s.right)));
        auto *card = show(fscSale(s.status));
        EXPECT_EQ(text(card, "flashSaleStatusBadge"), QString::fromLatin1(s.label));
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("flashSaleSalePrice"))->palette().color(QPalette::WindowText),
                  QColor::fromRgba(s.price));
    }

    FlashSale sale = fscSale(FlashSaleStatus::active);
    sale.productName = QStringLiteral("Green tea latte 500ml");
    sale.salePrice = 1234.5;
    // The stated percentage is shown even though it does not match the two prices; they are used
    // only when it is zero.
    sale.discountPercentage = 12.5;
    auto *card = show(sale);
    EXPECT_EQ(text(card, "flashSaleTitle"), QStringLiteral("Flash sale"));
    EXPECT_EQ(text(card, "flashSaleProduct"), QStringLiteral("Green te\u2026 500ml"));
    EXPECT_EQ(text(card, "flashSaleSalePrice"), QStringLiteral("$1,234.50"));
    EXPECT_EQ(text(card, "flashSaleOriginalPrice"), QStringLiteral("$12.50"));
    EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("flashSaleOriginalPrice"))->font().strikeOut());
    EXPECT_EQ(text(card, "flashSaleDiscount"), QStringLiteral("-13%"));  // ties away from zero
    // A sale that was never boosted has no badge at all, while one whose boost has run out has a
    // hidden badge, as checked at the end of this test.
    EXPECT_FALSE(card->boostBadge());

    // A sale kept with no percentage shows the one its prices give: $0.99 against $1.30.
    sale.originalPrice = 1.30;
    sale.salePrice = 0.99;
    sale.discountPercentage = 0;
    // (1.30 - 0.99) / 1.30 is about 0.238, which rounds to 24.
    EXPECT_EQ(text(show(sale), "flashSaleDiscount"), QStringLiteral("-24%"));
    sale.salePrice = 1.30;
    EXPECT_EQ(text(show(sale), "flashSaleDiscount"), QStringLiteral("-0%"));
    sale.salePrice = 1234.5;
    sale.originalPrice = 12.5;

    // Without a product object the name line is empty.
    sale.productName.clear();
    EXPECT_EQ(text(show(sale), "flashSaleProduct"), QString());

    // The boost badge only while the boost lasts, with its end as the tooltip.
    sale.boostedUntil = QDateTime(QDate(2030, 3, 3), QTime(18, 0), QTimeZone::utc());  // Mar 4 here
    card = show(sale);
    ASSERT_TRUE(card->boostBadge());
    EXPECT_TRUE(card->boostBadge()->isVisible());
    EXPECT_EQ(text(card, "flashSaleBoostBadge"), QStringLiteral("Boosted"));
    EXPECT_EQ(card->boostBadge()->toolTip(), QStringLiteral("Boosted until Mar 4"));
    sale.boostedUntil = fscNow().addSecs(-1);
    card = show(sale);
    ASSERT_TRUE(card->boostBadge());
    EXPECT_FALSE(card->boostBadge()->isVisible());
}

TEST_F(FlashSaleCardScreen, ActionsFollowTheStatusAndTheirCallbacks) {
    QStringList ran;
    // Makes a callback that notes its name in the list. It holds the list by reference, so the
    // buttons may be clicked only while this test's list exists.
    const auto record = [&ran](const char *what) { return [&ran, what] { ran << QString::fromLatin1(what); }; };
    const FlashSaleCard::Options all{.onEdit = record("edit"),
                                     .onStop = record("stop"),
                                     .onBoost = record("boost"),
                                     .onDelete = record("delete"),
                                     .onAnalytics = record("analytics")};
    // The texts are in the order of the card's buttons, and the last column is what clicking them
    // in that order must record.
    const struct {
        FlashSaleStatus status;
        QStringList texts;
        QStringList ran;
    } cases[] = {
        {FlashSaleStatus::active, {"Figures", "Boost", "Stop"}, {"analytics", "boost", "stop"}},
        {FlashSaleStatus::scheduled, {"Edit", "Delete"}, {"edit", "delete"}},
        {FlashSaleStatus::ended, {"Figures"}, {"analytics"}},
        {FlashSaleStatus::cancelled, {"Figures"}, {"analytics"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.status).toStdString());
        // An active sale whose end has passed keeps its actions.
        FlashSale sale = fscSale(c.status);
        // Shows that the status alone picks the buttons: every sale here has ended a minute ago by
        // the clock, and the active one still offers Boost and Stop.
        sale.endAt = fscNow().addSecs(-60);
        auto *card = show(sale, all);
        EXPECT_EQ(buttonTexts(card), c.texts);
        // The list is shared by all cases, so it is emptied before each round of clicks.
        ran.clear();
        for (auto *button : card->actionButtons()) {
            EXPECT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(ran, c.ran);

        // Without callbacks the same buttons show, disabled.
        card = show(sale);
        EXPECT_EQ(buttonTexts(card), c.texts);
        for (auto *button : card->actionButtons()) EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    // The stop button sits at the far end, past the free space.
    auto *active = show(fscSale(FlashSaleStatus::active), all);
    // QRect::right() is the last column inside the button, so 1 is added to get its outer edge.
    // The gap from there to the stop button must exceed the stop button's own width, far more than
    // ordinary spacing.
    EXPECT_GT(active->stopButton()->x() - (active->boostButton()->geometry().right() + 1), active->stopButton()->width());
}

TEST_F(FlashSaleCardScreen, TheCountdownMovesOnlyWhenTheTimesAreWorkedOutAgain) {
    // The card's clock function holds the same shared time as the test, so writing through the
    // pointer moves the card's idea of now.
    auto clock = std::make_shared<QDateTime>(fscNow());
    FlashSale sale = fscSale(FlashSaleStatus::active);
    // An hour and 30 seconds reads "1h 0m". After the clock moves on 60 seconds, 3570 remain,
    // which is "59m 30s" and below the hour, so the line also turns red. The boost set on the next
    // line lasts only 10 seconds and is over by then.
    sale.endAt = fscNow().addSecs(3600 + 30);
    sale.boostedUntil = fscNow().addSecs(10);
    auto *card = show(sale, {.now = [clock] { return *clock; }});
    EXPECT_EQ(text(card, "flashSaleTimeText"), QStringLiteral("Ends in 1h 0m"));
    EXPECT_TRUE(card->boostBadge()->isVisible());

    *clock = fscNow().addSecs(60);
    EXPECT_EQ(text(card, "flashSaleTimeText"), QStringLiteral("Ends in 1h 0m"));  // no timer of its own
    // One call brings the text, its colour and the badge's visibility up to date, so whoever shows
    // the card has to make it as time passes.
    card->refreshTimes();
    EXPECT_EQ(text(card, "flashSaleTimeText"), QStringLiteral("Ends in 59m 30s"));
    EXPECT_EQ(card->shownTimeLine().colour, kFscRed600);
    EXPECT_FALSE(card->boostBadge()->isVisible());
}

} // namespace flash_sale_card_test
