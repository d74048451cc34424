// The coupon card: what it derives from a coupon, its local-day dates, its buttons and the copy
// pill through the real clipboard.
#include "core/i18n/i18n.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/overlay_host.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "support/async.h"
#include "support/local_time_zone.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace coupon_card_test {

using promotion::Coupon;
using promotion::CouponCard;
using promotion::CouponStatus;

// Sets the shipped English texts before each test, since the checks compare whole sentences. A
// test passes a coupon to show(), which builds the card in a new window, and then finds the labels
// by object name. The texts live in a shared instance, so TearDown empties them again to keep
// later tests from depending on them.
struct CouponCardScreen : ::testing::Test {
    OverlayHost *host = nullptr;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        // The window goes before the texts are emptied, so no card is alive when they change.
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }
    // The card alone in a shown window with a message layer.
    CouponCard *show(const Coupon &coupon, CouponCard::Options options = {}) {
        // Destroys the earlier window with its card, so a card pointer from a previous show() must
        // not be used after the next call. On the first call the pointer is null and the delete
        // does nothing.
        delete host;
        host = new OverlayHost(new QWidget);
        auto *column = new QVBoxLayout(host->content());
        auto *card = new CouponCard(coupon, std::move(options), host->content());
        column->addWidget(card);
        // The stretch takes the spare height, so the card is not pulled out to fill the window's
        // 600 pixels.
        column->addStretch();
        host->resize(520, 600);
        host->show();
        QCoreApplication::processEvents();
        return card;
    }
    static QString text(const QWidget *card, const char *name) {
        const auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// Leaves the status, dates, limits and minimum order at their defaults; tests set the ones they
// are about. The default status shows as active.
Coupon couponOf(const char *type, double amount) {
    Coupon c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("New year");
    c.code = QStringLiteral("NEWYEAR10");
    c.discountType = QString::fromLatin1(type);
    c.amount = amount;
    return c;
}

TEST_F(CouponCardScreen, ValueAccentAndUsageFollowTheCoupon) {
    const QColor blue = QColor::fromRgba(0xFF2563EB), green = QColor::fromRgba(0xFF059669), amber = QColor::fromRgba(0xFFFBA205);
    // Each row pins one rule. A percent value is cut and not rounded, so 12.7 gives 12%. The type
    // is matched exactly, so "Percent" counts as a fixed amount. A limit of 0 means unlimited,
    // just like no limit. 18 of 20 is 90% and still green, 19 of 20 is 95% and amber. 25 of 20
    // stays at 100%, and a missing used count is read as 0.
    const struct {
        const char *type;
        double amount;
        std::optional<qint64> used;
        std::optional<qint64> limit;
        const char *value;
        QColor accent;
        const char *usage;    // null: unlimited
        const char *percent;
        QColor usageInk;
    } cases[] = {
        {"percent", 12.7, 3, std::nullopt, "12% OFF", blue, nullptr, nullptr, {}},
        {"fixed", 5, 0, 0, "$5.00 OFF", green, nullptr, nullptr, {}},
        {"Percent", 1234.5, 18, 20, "$1,234.50 OFF", green, "18 / 20 used", "90%", green},
        {"percent", 15, 19, 20, "15% OFF", blue, "19 / 20 used", "95%", amber},
        {"percent", 15, 25, 20, "15% OFF", blue, "25 / 20 used", "100%", amber},
        {"fixed", 2.5, std::nullopt, 10, "$2.50 OFF", green, "0 / 10 used", "0%", green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.amount));
        Coupon coupon = couponOf(c.type, c.amount);
        coupon.usedCount = c.used;
        coupon.usageLimit = c.limit;
        EXPECT_EQ(CouponCard::accentColor(coupon), c.accent);
        auto *card = show(coupon);
        EXPECT_EQ(text(card, "couponValue"), QString::fromLatin1(c.value));
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("couponValue"))->palette().color(QPalette::WindowText), c.accent);
        auto *bar = card->findChild<QWidget *>(QStringLiteral("couponUsageBar"));
        // Without a limit the card has neither bar nor percentage at all, so the remaining checks
        // are skipped for such a row.
        if (!c.usage) {
            EXPECT_EQ(text(card, "couponUnlimited"), QStringLiteral("Unlimited uses"));
            EXPECT_FALSE(bar);
            EXPECT_FALSE(card->findChild<QLabel *>(QStringLiteral("couponUsagePercent")));
            continue;
        }
        EXPECT_EQ(text(card, "couponUsage"), QString::fromLatin1(c.usage));
        EXPECT_EQ(text(card, "couponUsagePercent"), QString::fromLatin1(c.percent));
        ASSERT_TRUE(bar);
        // The bar is painted, not made of labels, so its colour and share are read from
        // properties; the colour is text with its alpha part.
        EXPECT_EQ(bar->property("ink").toString(), c.usageInk.name(QColor::HexArgb));
        // Ties the painted bar to the same helper function; the percentage text above is what pins
        // the actual number.
        EXPECT_DOUBLE_EQ(bar->property("share").toDouble(), CouponCard::usageShare(coupon));
        EXPECT_FALSE(card->findChild<QLabel *>(QStringLiteral("couponUnlimited")));
    }
}

TEST_F(CouponCardScreen, HeadShowsNameMinimumOrderAndStatus) {
    Coupon coupon = couponOf("percent", 10);
    coupon.minOrderTotal = 25;
    auto *card = show(coupon);
    EXPECT_EQ(text(card, "couponName"), QStringLiteral("New year"));
    EXPECT_EQ(text(card, "couponMinOrder"), QStringLiteral("Min. order $25.00"));
    EXPECT_EQ(text(card, "couponStatusChip"), QStringLiteral("\u25CF Active"));
    EXPECT_EQ(text(card, "couponCode"), QStringLiteral("NEWYEAR10"));

    // Without a minimum the label must be absent, not merely empty.
    coupon.minOrderTotal.reset();
    coupon.status = CouponStatus::inactive;
    card = show(coupon);
    EXPECT_FALSE(card->findChild<QLabel *>(QStringLiteral("couponMinOrder")));
    EXPECT_EQ(text(card, "couponStatusChip"), QStringLiteral("\u25CF Inactive"));
}

// Server dates are instants; the card shows the day they fall on here, in any zone.
TEST_F(CouponCardScreen, ValidityShowsLocalDays) {
    // The rows stand close to midnight, where a wrong zone would change the day. In Phnom Penh,
    // seven hours ahead, 17:00 UTC on Jan 30 is already midnight of Jan 31, and 16:59:59 on Jan 31
    // is its last second. In New York, five hours behind in winter, 04:59:59 on Feb 1 is still Jan
    // 31.
    const struct {
        const char *zone;
        const char *start;  // null: none
        const char *end;
        const char *text;
    } cases[] = {
        {"Asia/Phnom_Penh", nullptr, nullptr, "No expiry"},
        // The end picked as the 31st, from midnight and up to its last second there.
        {"Asia/Phnom_Penh", nullptr, "2025-01-30T17:00:00.000Z", "Until Jan 31, 2025"},
        {"Asia/Phnom_Penh", nullptr, "2025-01-31T16:59:59.000Z", "Until Jan 31, 2025"},
        {"America/New_York", nullptr, "2025-02-01T04:59:59.000Z", "Until Jan 31, 2025"},
        {"Asia/Phnom_Penh", "2025-03-04T18:00:00Z", nullptr, "Starts Mar 5, 2025"},
        {"Asia/Phnom_Penh", "2024-12-31T17:00:00Z", "2025-01-31T16:59:59Z", "Jan 1, 2025 \u2013 Jan 31, 2025"},
        // Text without a zone is UTC.
        {"Asia/Phnom_Penh", "2025-05-31 18:30:00", nullptr, "Starts Jun 1, 2025"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + (c.end ? c.end : "") + (c.start ? c.start : ""));
        // Set before the dates are parsed and alive until the end of the round, so that parsing,
        // formatting and the card all see the same zone.
        testing_support::LocalTimeZone zone(c.zone);
        Coupon coupon = couponOf("percent", 10);
        // A null entry leaves the date unset, which is what selects between "Until", "Starts", the
        // range and "No expiry".
        if (c.start) coupon.startAt = parseApiDateTime(Json(c.start));
        if (c.end) coupon.endAt = parseApiDateTime(Json(c.end));
        EXPECT_EQ(CouponCard::formatValidity(coupon), QString::fromUtf8(c.text));
        // The shown label must agree with the static function checked just before.
        EXPECT_EQ(text(show(coupon), "couponValidity"), QString::fromUtf8(c.text));
    }
}

TEST_F(CouponCardScreen, ButtonsFollowStatusAndCallbacks) {
    QStringList ran;
    // Makes a callback that adds its own name to the list, so one comparison shows both which
    // callbacks ran and in which order.
    const auto record = [&ran](const char *what) { return [&ran, what] { ran << QString::fromLatin1(what); }; };
    // show() takes the options by value, so this set can be used again for the paused coupon.
    CouponCard::Options all{.onEdit = record("edit"),
                            .onPause = record("pause"),
                            .onResume = record("resume"),
                            .onDelete = record("delete"),
                            .onTap = record("tap")};

    auto *active = show(couponOf("percent", 10), all);
    ASSERT_TRUE(active->pauseButton());
    EXPECT_FALSE(active->resumeButton());
    EXPECT_EQ(active->editButton()->text(), QStringLiteral("Edit"));
    EXPECT_EQ(active->pauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(active->deleteButton()->text(), QStringLiteral("Delete"));
    EXPECT_LT(active->pauseButton()->x(), active->deleteButton()->x());
    // The exact list also proves that a click on a button does not count as a tap on the card: no
    // "tap" stands between the names.
    for (QToolButton *button : {active->editButton(), active->pauseButton(), active->deleteButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("edit"), QStringLiteral("pause"), QStringLiteral("delete")}));
    ran.clear();
    // The labels do not swallow the click; it reaches the card and runs onTap.
    QTest::mouseClick(active->findChild<QLabel *>(QStringLiteral("couponName")), Qt::LeftButton);
    QTest::mouseClick(active->findChild<QLabel *>(QStringLiteral("couponValidity")), Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("tap"), QStringLiteral("tap")}));

    Coupon paused = couponOf("fixed", 3);
    paused.status = CouponStatus::inactive;
    ran.clear();
    auto *inactive = show(paused, all);
    // An inactive coupon gets the resume button in place of pause, not next to it.
    EXPECT_FALSE(inactive->pauseButton());
    ASSERT_TRUE(inactive->resumeButton());
    EXPECT_EQ(inactive->resumeButton()->text(), QStringLiteral("Resume"));
    QTest::mouseClick(inactive->resumeButton(), Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{QStringLiteral("resume")});

    // Absent callbacks: disabled buttons, and a card that is not tappable.
    auto *bare = show(paused, {.onEdit = record("edit")});
    EXPECT_TRUE(bare->editButton()->isEnabled());
    // The button is still there but cannot be used, so the card keeps its layout when a callback
    // is absent.
    EXPECT_FALSE(bare->resumeButton()->isEnabled());
    EXPECT_FALSE(bare->deleteButton()->isEnabled());
    ran.clear();
    QTest::mouseClick(bare->findChild<QLabel *>(QStringLiteral("couponName")), Qt::LeftButton);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(CouponCardScreen, CopyPillPutsTheCodeOnTheClipboardWithoutTappingTheCard) {
    // Puts a different text on the clipboard first, so a code left by something else cannot make
    // the test pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    int taps = 0;
    auto *card = show(couponOf("percent", 10), {.onTap = [&taps] { ++taps; }});
    auto *pill = qobject_cast<QAbstractButton *>(card->copyPill());
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), QStringLiteral("Copy"));
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("NEWYEAR10"));
    // The message appears on the host's layer, which is why the card is shown inside an
    // OverlayHost.
    EXPECT_EQ(testing_support::shownMessages(host), QStringList{QStringLiteral("Coupon code copied")});
    // The pill lies on a tappable card, so its click must end at the pill.
    EXPECT_EQ(taps, 0);
}

} // namespace coupon_card_test
