/*
 * Drives the sale detail page against the test server and compares what it shows with what the
 * repository returns for the same sale. The page is reached in two ways: through a clicked desktop
 * notification that makes the navigator push it, or built directly and handed to the host. Either
 * way a test waits until the loaded body or an error view exists, then reads labels by object name
 * and rows by dynamic property. Those lookups search beneath `page`, so it has to be set before
 * they run.
 */
#include "pos_screen_fixture.h"

#include "seed/pos_seed.h"

#include "core/platform/desktop_notifications.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/services/notification_service.h"
#include "core/services/socket_service.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

// The desktop's notification service: it keeps what it was shown and clicks when told.
class ClickableDesktop final : public DesktopNotifications {
public:
    // Keeps the callback instead of wiring it to a real desktop, so that a test can play the
    // user's click by calling `clicked` with a payload.
    QCoro::Task<> initialize(std::function<void(QString payload)> onClicked) override {
        clicked = std::move(onClicked);
        co_return;
    }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> show(DesktopNotification notification) override {
        shown.push_back(std::move(notification));
        co_return;
    }
    // Empty until initialize() has run, and calling an empty std::function throws, so the
    // notification service must be initialised before a click is played.
    std::function<void(QString)> clicked;
    std::vector<DesktopNotification> shown;
};

class SaleDetailPageTest : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn(testing_support::demo::seller(), testing_support::demo::storeSiemReapId());
        repo = sl.get<PosRepository>();
    }

    // Makes `detail` the page that later lookups search, then blocks until it has loaded or
    // failed. A timeout is recorded as a failure but does not end the test.
    PosSaleDetailPage *show(PosSaleDetailPage *detail) {
        page = detail;
        host.setContent(page);
        host.show();
        EXPECT_TRUE(settle());
        return page;
    }
    // True for a failed load as well as a good one, so callers still have to check which view they
    // got. It tests that a view exists, not that it is visible, and so returns at once when an
    // error view is already there.
    bool settle() {
        return waitUntil([&] { return page->findChild<QScrollArea *>(QStringLiteral("saleDetailBody")) || page->findChild<ErrorView *>(); });
    }
    QString labelText(const char *name) const {
        auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The value of the row labelled `label`, or "<none>".
    QString row(const QString &label) const {
        // The rows share one object name and are told apart by their rowLabel property; the first
        // match wins.
        for (auto *widget : page->findChildren<QWidget *>(QStringLiteral("saleDetailRow")))
            if (widget->property("rowLabel").toString() == label) return widget->property("rowValue").toString();
        return QStringLiteral("<none>");
    }
    QList<PosSaleEntity> todays() {
        // The counter's day, which the stand-in reckons in Phnom Penh time.
        const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")).date();
        // Phnom Penh is seven hours ahead of UTC: at 18:30 UTC on 1 May it is already 01:30 on 2
        // May there, so 2 May is asked for. The date of the machine running the test could name
        // another day.
        return await(repo->getSales(day.toString(Qt::ISODate), QStringLiteral("Asia/Phnom_Penh")));
    }

    std::shared_ptr<PosRepository> repo;
    PosSaleDetailPage *page = nullptr;
};

// A tapped realtime notification opens the sale it names, read from the server.
TEST_F(SaleDetailPageTest, OpenedFromAPushedNotification) {
    // first() needs a non-empty list, so the test relies on the seed holding a sale for the
    // current day.
    const PosSaleEntity sale = todays().first();
    auto desktop = std::make_shared<ClickableDesktop>();
    // The registry is one shared instance, so the earlier service is kept here and put back at the
    // end. The recorder has to be registered before init() for the service to pick it up.
    const auto previous = PluginRegistry::instance().find<DesktopNotifications>();
    PluginRegistry::instance().set<DesktopNotifications>(desktop);
    auto *navigator = new Navigator;
    host.setContent(navigator);
    host.show();
    navigator->push(PageRoute{{QStringLiteral("first"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    navigatorKey.attach(navigator);
    auto notifications = sl.get<NotificationService>();
    await(notifications->init());
    auto socket = sl.get<SocketService>();
    const QString userId = testing_support::demo::seller().userId;
    await(socket->connect(userId));
    // Repeats a probe until the server counts one delivery for this user, so that the real event
    // below is not sent before the socket is listening.
    ASSERT_TRUE(waitUntil([&] { return standin.pushRealtimeText(QStringLiteral("probe"), userId) == 1; }));

    const Json event{{"type", "pos_sale"},
                     {"title", "Sale completed"},
                     {"message", "A sale was rung up"},
                     {"screen", "pos_sale_detail"},
                     {"sale_id", sale.id.toStdString()},
                     {"receipt_number", sale.receiptNumber.toStdString()}};
    ASSERT_EQ(standin.pushNotification(event, userId), 1);
    // Delivery is asynchronous, so the click has to wait until a notification has been shown; its
    // payload is then passed back unchanged.
    ASSERT_TRUE(waitUntil([&] { return !desktop->shown.empty(); }));
    desktop->clicked(desktop->shown.back().payload);

    // Had the click not navigated, the plain QWidget pushed first would still be current and the
    // cast would give null.
    page = qobject_cast<PosSaleDetailPage *>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    // Id and title are checked before waiting for the load, so they have to be right as soon as
    // the page opens.
    EXPECT_EQ(page->saleId(), sale.id);
    EXPECT_EQ(page->appBar()->titleLabel()->text(), QStringLiteral("Receipt #") + sale.receiptNumber);
    ASSERT_TRUE(settle());
    EXPECT_EQ(labelText("saleDetailStatus"), QStringLiteral("COMPLETED"));
    EXPECT_EQ(labelText("saleDetailTitle"), QStringLiteral("#") + sale.receiptNumber);
    EXPECT_EQ(labelText("saleDetailTotal"), QStringLiteral("$") + QString::number(sale.total, 'f', 2));
    EXPECT_EQ(labelText("saleDetailTime"), sale.createdAt.toString(QStringLiteral("ddd, MMM d, yyyy · HH:mm")));
    EXPECT_EQ(row(QStringLiteral("Cashier")), QStringLiteral("Sokha Chan"));
    EXPECT_EQ(row(QStringLiteral("Terminal")), QStringLiteral("Market Counter (SR01-T1)"));
    // Only the prefix is fixed, because the opening time follows it. The streamed text prints the
    // whole row on failure.
    EXPECT_TRUE(row(QStringLiteral("Shift")).startsWith(QStringLiteral("CLOSED · opened "))) << row(QStringLiteral("Shift")).toStdString();
    EXPECT_FALSE(page->findChildren<QWidget *>(QStringLiteral("saleDetailLine")).isEmpty());

    await(socket->disconnect());
    navigatorKey.attach(nullptr);
    PluginRegistry::instance().set<DesktopNotifications>(previous);
}

// The seeded day holds every kind of sale; each detail says what it holds.
TEST_F(SaleDetailPageTest, MethodsDiscountsCustomersAndRefunds) {
    const QMap<PosPaymentMethod, QString> labels{{PosPaymentMethod::cash, QStringLiteral("Cash")},
                                                 {PosPaymentMethod::card, QStringLiteral("Card")},
                                                 {PosPaymentMethod::qr, QStringLiteral("KHQR / Bakong")},
                                                 {PosPaymentMethod::split, QStringLiteral("Split payment")}};
    // This set and the flags below prove that the loop met each case. Without them a day lacking,
    // say, split sales would pass unnoticed.
    QSet<QString> seenMethods;
    bool sawDiscount = false, sawNoDiscount = false, sawCustomer = false;
    for (const PosSaleEntity &sale : todays()) {
        SCOPED_TRACE(sale.receiptNumber.toStdString());
        // Discount and customer are taken from the raw response, so the page's own parsing is not
        // used to check itself.
        const Json detail = await(repo->getSaleDetail(sale.id));
        show(new PosSaleDetailPage(sale.id, std::nullopt));
        EXPECT_EQ(row(QStringLiteral("Method")), labels.value(sale.paymentMethod));
        seenMethods << row(QStringLiteral("Method"));
        if (sale.paymentMethod == PosPaymentMethod::card) {
            EXPECT_TRUE(row(QStringLiteral("Card")).startsWith(QStringLiteral("•••• ")));
        }
        // A discount of 1.5 must appear as "-$1.50", while zero must leave the row out altogether
        // rather than show "$0.00".
        const double discount = detail.at("sale").at("discount_total").get<double>();
        if (discount > 0) {
            sawDiscount = true;
            EXPECT_EQ(row(QStringLiteral("Discount")), QStringLiteral("-$") + QString::number(discount, 'f', 2));
            EXPECT_TRUE(labelText("saleDetailLineQuantity").endsWith(QStringLiteral("  ·  -10%")));
        } else {
            sawNoDiscount = true;
            EXPECT_EQ(row(QStringLiteral("Discount")), QStringLiteral("<none>"));
        }
        if (!detail.at("customer").is_null()) {
            sawCustomer = true;
            EXPECT_EQ(row(QStringLiteral("Customer")), QStringLiteral("Rithy Meas"));
        }
    }
    EXPECT_EQ(seenMethods.size(), 4);
    EXPECT_TRUE(sawDiscount && sawNoDiscount && sawCustomer);

    // A refunded sale: the orange badge and the refunded quantities.
    const PosSaleEntity refunded = todays().first();
    // The refund changes server state, so it comes after the loop has read the day's sales. A new
    // page is then built to read the refunded sale afresh.
    await(repo->openShift(QString::fromUtf8(seed::kSellerId), seed::posSeedId(2, seed::kPosTerminalKind, 1), 20.0));
    await(repo->refundSale({}, QStringLiteral("cash"), QStringLiteral("Damaged"), refunded.id));
    show(new PosSaleDetailPage(refunded.id, std::nullopt));
    EXPECT_EQ(labelText("saleDetailStatus"), QStringLiteral("REFUNDED"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("saleDetailStatus"))->property("badgeColour").toString(),
              QStringLiteral("#EF6C00"));
    EXPECT_TRUE(labelText("saleDetailLineRefunded").startsWith(QStringLiteral("Refunded: ")));
}

TEST_F(SaleDetailPageTest, AFailureOffersARetryThatLoadsAgain) {
    // An id formed like the seeded ones, but one whose load is expected to end in the error view.
    show(new PosSaleDetailPage(seed::posSeedId(2, seed::kPosSaleKind, 999), std::nullopt));
    // With no second argument and no loaded sale, the title falls back to a general one.
    EXPECT_EQ(page->appBar()->titleLabel()->text(), QStringLiteral("Sale Detail"));
    auto *error = page->findChild<ErrorView *>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->messageLabel()->text(), QStringLiteral("Could not load this sale. Please try again."));
    // mouseClick delivers its events before returning, so the loading view can be looked up right
    // away without waiting.
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    // The first load's indicator may still wait for its deferred deletion, hidden.
    LoadingWidget *loading = nullptr;
    for (auto *candidate : page->findChildren<LoadingWidget *>())
        if (candidate->isVisible()) loading = candidate;
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->messageLabel()->text(), QStringLiteral("Loading sale…"));
    EXPECT_FALSE(error->isVisible());
    // settle() would not do here, as it accepts any error view that exists. The second failure
    // must bring a new, visible one; the old pointer is only compared, never dereferenced, since
    // that view may be deleted while events run.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *again : page->findChildren<ErrorView *>())
            if (again != error && again->isVisible()) return true;
        return false;
    }));
}

} // namespace
