/*
 * Follows a notification from the service to the desktop, the in-app toast and the stored box, and
 * a click on it back to a page. The fixture builds a real NotificationService over a fake desktop,
 * a box store in a temporary directory and the page builders of three features, then runs `init`,
 * which hands the click callback to the fake. Toasts and page changes go through the global
 * `navigatorKey`, so tests that need them must call `attachNavigator` first. The clock is a
 * fixture field, which makes ids and box keys predictable.
 */
#include "core/services/notification_service.h"

#include "core/platform/desktop_notifications.h"
#include "core/routing/navigator.h"
#include "core/services/box_store.h"
#include "core/services/notification_pages.h"
#include "core/state/await_signal.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/order/order_notification_pages.h"
#include "feature/order/presentation/order_detail_page.h"
#include "feature/pos/pos_notification_pages.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"
#include "support/async.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using testing_support::await;

namespace {

// The tests expect this time in two forms: whole as the box key, and as 123456, its last six
// digits, for the desktop notification's id.
constexpr qint64 kNow = 1'700'000'123'456;

// Plays the desktop: it records what is shown, keeps the click callback, and can delay or fail on
// request.
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    QCoro::Task<> initialize(std::function<void(QString payload)> onClicked) override {
        ++initializations;
        clicked = std::move(onClicked);
        co_return;
    }
    QCoro::Task<bool> requestPermission() override {
        // Counted before the wait and the throw, so held and failed prompts are included in the
        // totals.
        ++permissionRequests;
        if (holdPermission) co_await awaitSignal(&release, &QTimer::timeout, std::chrono::milliseconds(-1));
        if (failPermission) throw std::runtime_error("permission service down");
        co_return true;
    }
    QCoro::Task<> show(DesktopNotification notification) override {
        // Throws before recording, so a failed notification leaves `shown` unchanged.
        if (failShow) throw std::runtime_error("bus gone");
        shown.push_back(std::move(notification));
        co_return;
    }

    // Works only after `initialize` has stored the callback; calling an empty std::function would
    // throw.
    void click(const QString &payload) { clicked(payload); }

    std::function<void(QString)> clicked;
    std::vector<DesktopNotification> shown;
    int initializations = 0;
    int permissionRequests = 0;
    bool holdPermission = false;  // answers only when `release` fires
    bool failPermission = false;
    bool failShow = false;
    QTimer release;
};

// Parses the label's text as HTML and returns what a reader would see, so the tests do not depend
// on the markup used for styling.
QString plainText(const QLabel *label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

class NotificationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        boxes = BoxStore::initialise(dir.path());
        auto pages = std::make_shared<NotificationPages>();
        order::registerOrderNotificationPages(*pages);
        pos::registerPosNotificationPages(*pages);
        inventory::registerInventoryNotificationPages(*pages);
        service = std::make_shared<NotificationService>(desktop, boxes, pages);
        // The lambda reads the field at each call, so a test moves time simply by assigning
        // `clock`.
        service->setClockForTesting([this] { return clock; });

        navigator = new Navigator;
        host = std::make_unique<OverlayHost>(navigator);
        host->resize(800, 600);
        host->show();
        // Gives the navigator a page to start from, so a depth of 1 means that nothing was opened.
        navigator->push(PageRoute{{"first", {}}, [](QWidget *parent) { return new QWidget(parent); }});
        // Accounts for one initialization and one permission request before any test body runs;
        // the counts expected below include them.
        await(service->init());
    }
    // `navigatorKey` outlives the fixture, so it must let go of this test's navigator before that
    // is destroyed.
    void TearDown() override { navigatorKey.attach(nullptr); }

    void attachNavigator() { navigatorKey.attach(navigator); }
    QList<AppMessageCard *> toasts() const { return AppMessageOverlay::of(host.get())->cards(); }
    std::shared_ptr<TextBox> box() const { return openTextBox("missed_notifications_v1"); }
    std::shared_ptr<TextBox> openTextBox(const QString &name) const { return boxes->openTextBox(name); }

    // Members are destroyed in reverse order, so the directory is removed only after the fixture
    // has released its service and box store.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> boxes;
    std::shared_ptr<FakeDesktopNotifications> desktop = std::make_shared<FakeDesktopNotifications>();
    std::shared_ptr<NotificationService> service;
    qint64 clock = kNow;
    Navigator *navigator = nullptr;
    std::unique_ptr<OverlayHost> host;
};

TEST_F(NotificationServiceTest, ShowsTheDesktopNotificationAndTheToastAndKeepsTheEvent) {
    attachNavigator();
    // The expected payload lists the keys in this same order, so Json must keep insertion order,
    // and 10.0 must keep its decimal part.
    const Json event = {{"type", "order"}, {"screen", "order_detail"}, {"order_id", "o-7"}, {"total", 10.0}};
    await(service->showSocketNotification("Order #7 is waiting", "order", event, "New order"));

    ASSERT_EQ(desktop->shown.size(), 1u);
    const DesktopNotification &n = desktop->shown.front();
    EXPECT_EQ(n.id, 123456);
    EXPECT_EQ(n.title, "New order");
    EXPECT_EQ(n.body, "Order #7 is waiting");
    EXPECT_EQ(n.payload, R"({"type":"order","screen":"order_detail","order_id":"o-7","total":10.0})");
    EXPECT_EQ(n.channelId, "orvane_store_order");
    EXPECT_EQ(n.channelName, "Orvane Store order");
    EXPECT_EQ(n.channelDescription, "Orvane Store order notifications");

    ASSERT_EQ(toasts().size(), 1);
    AppMessageCard *toast = toasts().front();
    EXPECT_EQ(toast->type(), AppMessageType::info);
    EXPECT_EQ(plainText(toast->findChild<QLabel *>("AppMessageTitle")), "New order");
    EXPECT_EQ(plainText(toast->findChild<QLabel *>("AppMessageText")), "Order #7 is waiting");

    EXPECT_EQ(box()->keys(), QStringList{"1700000123456"});
    EXPECT_EQ(box()->get("1700000123456"), n.payload);

    // "View" opens the event, then the toast leaves.
    auto *view = toast->findChild<QPushButton *>("AppMessageAction");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), "View");
    // The click is handled synchronously, so the page can be read from the navigator on the next
    // line.
    QTest::mouseClick(view, Qt::LeftButton);
    auto *page = qobject_cast<order::OrderDetailPage *>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->orderId(), "o-7");
    EXPECT_TRUE(toast->isDismissing());
}

// `attachNavigator` is deliberately not called: the toast is skipped, while the desktop
// notification and the stored entry do not depend on it.
TEST_F(NotificationServiceTest, WithoutANavigatorOnScreenTheEventIsStillShownAndKept) {
    await(service->showSocketNotification("m", "stock", Json::object(), "t"));
    EXPECT_EQ(desktop->shown.size(), 1u);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(box()->length(), 1);
}

TEST_F(NotificationServiceTest, ABlankTitleGivesAToastWithoutTitle) {
    attachNavigator();
    await(service->showSocketNotification("Stock is low", "stock", Json::object(), "   "));
    ASSERT_EQ(toasts().size(), 1);
    // The title label is absent altogether, not just empty, so a title of spaces counts as none.
    EXPECT_EQ(toasts().front()->findChild<QLabel *>("AppMessageTitle"), nullptr);
    EXPECT_EQ(plainText(toasts().front()->findChild<QLabel *>("AppMessageText")), "Stock is low");
}

// The desktop comes first, and its failure ends the whole sequence: no toast follows and no entry
// is stored, yet the caller sees no exception.
TEST_F(NotificationServiceTest, AFailedDesktopNotificationSkipsTheToastAndTheBox) {
    attachNavigator();
    desktop->failShow = true;
    await(service->showSocketNotification("m", "order", Json::object(), "t"));  // does not throw
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(box()->length(), 0);
}

// The clock stands still, so both events want the key 1700000123456. The second moves on to the
// next free millisecond, 1700000123457, instead of overwriting the first.
TEST_F(NotificationServiceTest, EventsOfTheSameMillisecondKeepOneEntryEach) {
    await(service->showSocketNotification("a", "order", Json{{"n", 1}}, ""));
    await(service->showSocketNotification("b", "order", Json{{"n", 2}}, ""));
    EXPECT_EQ(box()->keys(), (QStringList{"1700000123456", "1700000123457"}));
    EXPECT_EQ(box()->get("1700000123457"), R"({"n":2})");
}

TEST_F(NotificationServiceTest, TheBoxKeepsTheNewestTwoHundredByTime) {
    {
        // "999" is the oldest although it sorts last as text.
        auto prefill = box();
        prefill->put("999", "{}");
        // 1000 to 1198 gives 199 entries, which with "999" fills the box to exactly 200.
        for (int i = 1000; i < 1199; ++i) prefill->put(QString::number(i), "{}");
        ASSERT_EQ(prefill->length(), 200);
    }
    clock = 5000;
    // Makes 201 entries, so one has to go. Compared as numbers the oldest is 999; compared as text
    // it would be "1000", which is why both keys are checked below.
    await(service->showSocketNotification("m", "order", Json{{"newest", true}}, ""));
    const QStringList keys = box()->keys();
    EXPECT_EQ(keys.size(), NotificationService::maxStoredEvents);
    EXPECT_FALSE(keys.contains("999"));
    EXPECT_TRUE(keys.contains("1000"));
    EXPECT_TRUE(keys.contains("5000"));
}

// SetUp has already called `init`, so this second call must leave both counts at 1.
TEST_F(NotificationServiceTest, InitRunsOnce) {
    EXPECT_TRUE(service->isInitialised());
    await(service->init());
    EXPECT_EQ(desktop->initializations, 1);
    EXPECT_EQ(desktop->permissionRequests, 1);
}

TEST_F(NotificationServiceTest, OnePermissionPromptAtATimeAndFailuresAreSwallowed) {
    desktop->holdPermission = true;
    desktop->release.setSingleShot(true);
    // A QCoro task starts running when it is called, so this prompt has already reached the fake
    // and is waiting there when the next line runs.
    auto first = service->promptForPermissionAfterMount();
    await(service->promptForPermissionAfterMount());  // returns at once
    EXPECT_EQ(desktop->permissionRequests, 2);         // init's own and the first prompt
    desktop->release.start(0);
    // The first prompt has to finish before the next part, because a prompt still in progress
    // turns away later ones.
    await(std::move(first));

    desktop->holdPermission = false;
    desktop->failPermission = true;
    await(service->promptForPermissionAfterMount());
    desktop->failPermission = false;
    await(service->promptForPermissionAfterMount());  // the flag was cleared after the failure
    // One request from `init`, one held, one failed and one after the failure; the prompt that was
    // turned away adds nothing.
    EXPECT_EQ(desktop->permissionRequests, 4);
}

// One payload and the page it should open. `pageClass` is compared with the page's object name,
// and `id` is only looked at for orders and sales.
struct NotificationRouteCase {
    // Used as the suffix of the generated test name, so it must be unique and contain only
    // characters that GoogleTest accepts there.
    const char *name;
    QString payload;
    QString pageClass;  // empty: the first page stays on top
    QString id;
    std::optional<QString> extra;  // receipt number or product id
};

class NotificationRouting : public NotificationServiceTest, public ::testing::WithParamInterface<NotificationRouteCase> {
protected:
    // The stock-in page reads its repositories from the locator; here they reach a stand-in.
    void SetUp() override {
        NotificationServiceTest::SetUp();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        auto api = std::make_shared<ApiClient>(
            std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                          std::make_shared<testing_support::InMemoryPreferences>()),
            config);
        sl.reset();
        sl.registerSingleton<inventory::InventoryRepository>(std::make_shared<inventory::InventoryRepositoryImpl>(api));
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
    }
    void TearDown() override {
        NotificationServiceTest::TearDown();
        sl.reset();
    }

    testing_support::StandinServer standin;
};

TEST_P(NotificationRouting, AClickedNotificationOpensWhatItPointsTo) {
    const NotificationRouteCase c = GetParam();
    attachNavigator();
    QWidget *first = navigator->currentPage();
    // Goes through the same callback that `init` registered, so the payload takes the route of a
    // real click.
    desktop->click(c.payload);

    QWidget *top = navigator->currentPage();
    if (c.pageClass.isEmpty()) {
        // Comparing the widget as well as the depth rules out the first page having been replaced
        // by another.
        EXPECT_EQ(top, first);
        EXPECT_EQ(navigator->depth(), 1);
        return;
    }
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(top->objectName(), c.pageClass);
    // At most one of these casts succeeds, and each page type is checked only for the values it
    // carries.
    if (auto *order = qobject_cast<order::OrderDetailPage *>(top)) {
        EXPECT_EQ(order->orderId(), c.id);
    }
    if (auto *sale = qobject_cast<pos::PosSaleDetailPage *>(top)) {
        EXPECT_EQ(sale->saleId(), c.id);
        EXPECT_EQ(sale->receiptNumber(), c.extra);
    }
    if (auto *stock = qobject_cast<inventory::StockInPage *>(top)) {
        EXPECT_EQ(stock->productId(), c.extra);
    }
}

// Orders and sales need an id, and a blank one counts as none, while stock-in opens with or
// without a product. `screen` must be a string at the top level: inside `data`, as a number, or in
// a payload that is not a JSON object, it opens nothing. An unknown screen is ignored even when a
// valid order id comes with it.
INSTANTIATE_TEST_SUITE_P(
    Payloads, NotificationRouting,
    ::testing::Values(
        NotificationRouteCase{"order", R"({"screen":"order_detail","order_id":"o1"})", "OrderDetailPage", "o1", {}},
        NotificationRouteCase{"storeOrder", R"({"screen":"store_order_detail","order_id":"o2"})", "OrderDetailPage", "o2", {}},
        NotificationRouteCase{"orderWithoutId", R"({"screen":"order_detail"})", "", "", {}},
        NotificationRouteCase{"orderBlankId", R"({"screen":"order_detail","order_id":" "})", "", "", {}},
        NotificationRouteCase{"sale", R"({"screen":"pos_sale_detail","sale_id":"s1","receipt_number":"R-9"})", "PosSaleDetailPage",
                  "s1", QString("R-9")},
        NotificationRouteCase{"saleWithoutReceipt", R"({"screen":"pos_sale_detail","sale_id":"s2"})", "PosSaleDetailPage", "s2",
                  std::nullopt},
        NotificationRouteCase{"saleWithoutId", R"({"screen":"pos_sale_detail","receipt_number":"R-9"})", "", "", {}},
        NotificationRouteCase{"stockIn", R"({"screen":"stock_in","product_id":"p1"})", "StockInPage", "", QString("p1")},
        NotificationRouteCase{"stockInWithoutProduct", R"({"screen":"stock_in"})", "StockInPage", "", std::nullopt},
        NotificationRouteCase{"unknownScreen", R"({"screen":"wallet","order_id":"o1"})", "", "", {}},
        NotificationRouteCase{"screenOnlyInsideData", R"({"data":{"screen":"stock_in"}})", "", "", {}},
        NotificationRouteCase{"screenNotText", R"({"screen":5})", "", "", {}},
        NotificationRouteCase{"notAnObject", R"(["stock_in"])", "", "", {}},
        NotificationRouteCase{"notJson", "{screen: stock_in", "", "", {}},
        NotificationRouteCase{"blank", "  ", "", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotificationServiceTest, HomeReturnsToTheFirstPage) {
    attachNavigator();
    QWidget *first = navigator->currentPage();
    for (const char *name : {"second", "third"})
        navigator->push(PageRoute{{name, {}}, [](QWidget *parent) { return new QWidget(parent); }});
    ASSERT_EQ(navigator->depth(), 3);
    desktop->click(R"({"screen":"home"})");
    EXPECT_EQ(navigator->depth(), 1);
    // The same widget is on top as before, so going home removes the pages above it and does not
    // build a new first page.
    EXPECT_EQ(navigator->currentPage(), first);
}

// The payload would open the stock-in page if a navigator were attached; here the click is dropped
// and the depth stays at 1.
TEST_F(NotificationServiceTest, AClickWithoutANavigatorOnScreenDoesNothing) {
    desktop->click(R"({"screen":"stock_in"})");
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
