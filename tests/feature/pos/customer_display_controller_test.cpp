/*
 * Checks the state and timing of a customer display's controller on both ends of the link between
 * a selling window and a display window. In the selling tests a change goes from the controller
 * through a real window service to a fake window, which records the calls it gets. In the display
 * tests JSON text goes the other way, through the call reader into a controller that has no
 * service. A manual clock shared within a fixture drives the 1600 ms life of a paid tender, so the
 * tests step over its limit without real waiting. One further test joins both ends and compares
 * their states.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/customer_display/customer_display_method_call.h"

#include "support/async.h"
#include "support/fake_display_windows.h"

#include <gtest/gtest.h>

using namespace pos;
using namespace std::chrono_literals;
using testing_support::await;
using testing_support::DisplayCall;
using testing_support::FakeDisplayWindow;
using testing_support::FakeDisplayWindows;
using testing_support::ManualDisplayClock;

namespace {

CartState twoLineCart() {
    PosCartItemEntity tea;
    tea.productId = "p1";
    tea.variantId = QStringLiteral("v1");
    tea.sku = QStringLiteral("TEA-L");
    tea.name = "Tea";
    tea.variantName = QStringLiteral("Large");
    tea.qty = 2;
    tea.unitPrice = 1.5;
    tea.discountPct = 10;
    tea.lineTotal = 2.7;
    tea.imageUrl = QStringLiteral("https://cdn/tea.jpg");
    PosCartItemEntity bun;
    bun.productId = "p2";
    bun.name = "Bun";
    bun.qty = 1;
    bun.unitPrice = 0.5;
    bun.lineTotal = 0.5;
    CartState cart;
    cart.items = {tea, bun};
    cart.subtotal = 3.5;
    cart.discountAmount = 0.3;
    cart.total = 3.2;
    // Only the name and the 120 are expected back on the display side. The other values are filled
    // in so that a test can see them dropped.
    cart.customer = PosCustomerEntity{"c1", "Dara", QStringLiteral("012"), {}, {}, 120, 1.2};
    return cart;
}

// The md5 is also part of the QR string, so tenders made with different arguments can be told
// apart after one has replaced another.
CustomerDisplayPaymentData khqr(const QString &md5) {
    return {.qrString = "khqr-" + md5, .md5 = md5, .amount = 13100, .currency = "KHR",
            .status = CustomerDisplayPaymentStatus::showingQr, .cashGiven = std::nullopt};
}

// A call's argument is a JSON string whose content is itself JSON text. Passing the object
// directly is a different argument, which the reader rejects (see the notAText case).
Json text(const QString &value) { return Json(value.toStdString()); }

// The selling window's controller over a real window service and an open fake display window.
class SellingDisplayTest : public testing::Test {
protected:
    // The order matters: the fake window can be fetched once opening has finished, and the
    // recorded calls are dropped last, so a test compares just the calls it caused. The
    // notification count is not reset, so the exact counts in the tests also require that opening
    // the display raises no change.
    void SetUp() override {
        QObject::connect(controller.get(), &CustomerDisplayController::changed, [this] { ++notified; });
        await(service->openDisplay());
        window = windows->last();
        clock->advance(700ms);  // past the first replay: calls go straight through
        window->calls.clear();
    }

    // Members are built in the order they are declared. The service takes the windows and the
    // clock, and the controller takes the service, so those must come first. Service and
    // controller share one clock, and a single advance moves both.
    std::shared_ptr<FakeDisplayWindows> windows = std::make_shared<FakeDisplayWindows>();
    std::shared_ptr<ManualDisplayClock> clock = std::make_shared<ManualDisplayClock>();
    std::shared_ptr<CustomerDisplayWindowService> service = std::make_shared<CustomerDisplayWindowService>(windows, clock);
    std::shared_ptr<CustomerDisplayController> controller = std::make_shared<CustomerDisplayController>(service, clock);
    std::shared_ptr<FakeDisplayWindow> window;
    int notified = 0;
};

TEST(CustomerDisplayPaymentData, ChangeIsNeverNegativeAndCopyMarksPaid) {
    CustomerDisplayPaymentData cash{.qrString = {}, .md5 = {}, .amount = 12.5, .currency = "USD",
                                    .status = CustomerDisplayPaymentStatus::showingCash, .cashGiven = std::nullopt};
    EXPECT_EQ(cash.change(), 0.0);
    // 20 − 12.50 gives 7.50, while 10 − 12.50 would be −2.50 and is held at zero. Zero is also the
    // answer while no cash has been entered.
    cash.cashGiven = 20;
    EXPECT_EQ(cash.change(), 7.5);
    cash.cashGiven = 10;
    EXPECT_EQ(cash.change(), 0.0);
    // Change is cents: 5.00 − 2.93 is 2.0700000000000003 as a double.
    cash.amount = 2.93;
    cash.cashGiven = 5.0;
    // EXPECT_EQ compares doubles exactly, so the unrounded difference would fail here.
    EXPECT_EQ(cash.change(), 2.07);
    cash.amount = 12.5;
    cash.cashGiven = 10;
    // Called without arguments, the copy takes the paid status and keeps the amount and the cash
    // given.
    const auto paid = cash.copyWith();
    EXPECT_EQ(paid.status, CustomerDisplayPaymentStatus::paid);
    EXPECT_EQ(paid.cashGiven, 10.0);
    EXPECT_EQ(paid.amount, 12.5);
}

// A controller works without a window service, which is how the display window's own controller is
// built in the tests below.
TEST(CustomerDisplayControllerDefaults, StartsEmptyWithTheDefaultRielSettings) {
    CustomerDisplayController controller;
    EXPECT_EQ(controller.windowService(), nullptr);
    EXPECT_TRUE(controller.items().isEmpty());
    EXPECT_EQ(controller.total(), 0.0);
    EXPECT_FALSE(controller.customer());
    EXPECT_FALSE(controller.payment());
    EXPECT_TRUE(controller.currencySettings().khrEnabled);
    EXPECT_EQ(controller.currencySettings().usdToKhrRate, 4100.0);
    EXPECT_EQ(controller.currencySettings().khrRoundingStep, 100);
    EXPECT_TRUE(controller.currencySettings().showDualCurrency);
}

// Six operations give six notifications and six calls in the same order. Clearing the whole state
// is one of them: it sends a single clearCart and no clearPayment of its own.
TEST_F(SellingDisplayTest, EveryChangeNotifiesOnceAndIsForwardedAsItsCall) {
    const CartState cart = twoLineCart();
    controller->updateFromCart(cart);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(controller->items(), cart.items);
    EXPECT_EQ(controller->total(), 3.2);
    EXPECT_EQ(controller->discountAmount(), 0.3);
    EXPECT_EQ(controller->customer(), cart.customer);

    CurrencySettingsEntity settings;
    settings.usdToKhrRate = 4000;
    controller->updateCurrencySettings(settings);
    controller->showCashPayment(3.2, 5.0);
    EXPECT_EQ(controller->payment()->status, CustomerDisplayPaymentStatus::showingCash);
    EXPECT_DOUBLE_EQ(controller->payment()->change(), 1.8);
    controller->showQrPayment(khqr("m1"));
    controller->clearPayment();
    controller->clear();
    EXPECT_EQ(notified, 6);
    EXPECT_TRUE(controller->items().isEmpty());
    EXPECT_EQ(controller->subtotal(), 0.0);
    EXPECT_FALSE(controller->customer());
    EXPECT_EQ(controller->currencySettings(), settings);  // kept by clear

    // The arguments are compared as strings, character for character. The order of the members and
    // the decimal in 13100.0 and 5.0 are therefore part of what is checked, and a call without an
    // argument must carry a JSON null.
    const QList<DisplayCall> expected{
        {"updateCart", text(CustomerDisplayWindowService::cartToJson(cart))},
        {"updateCurrencySettings", text(QString::fromUtf8(json::dump(toJson(settings))))},
        {"showCash", text(R"({"amount":3.2,"currency":"USD","cash_given":5.0})")},
        {"showQr", text(R"({"qr_string":"khqr-m1","md5":"m1","amount":13100.0,"currency":"KHR"})")},
        {"clearPayment", Json()},
        {"clearCart", Json()},
    };
    EXPECT_EQ(window->calls, expected);
}

// The local state has no payment to mark, so no listener is told, yet the call still goes out.
// Passing the 1600 ms shows that no clearing follows, neither as a notification nor as a call.
TEST_F(SellingDisplayTest, MarkingPaidWithoutAPaymentChangesNothingButIsStillSent) {
    controller->markPaymentSuccess();
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(window->methods(), QList<QString>{"paymentSuccess"});
    clock->advance(1600ms);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(window->methods(), QList<QString>{"paymentSuccess"});
}

TEST_F(SellingDisplayTest, APaidCashTenderIsClearedAfterSixteenHundredMilliseconds) {
    controller->showCashPayment(3.2, 5.0);
    controller->markPaymentSuccess();
    EXPECT_EQ(controller->payment()->status, CustomerDisplayPaymentStatus::paid);
    EXPECT_EQ(notified, 2);
    // Stepping to 1599 ms and then by one more pins the limit exactly. The third notification is
    // the timer's own clearing, which is forwarded to the window like a clearing by hand.
    clock->advance(1599ms);
    EXPECT_TRUE(controller->payment());
    clock->advance(1ms);
    EXPECT_FALSE(controller->payment());
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(window->methods(), (QList<QString>{"showCash", "paymentSuccess", "clearPayment"}));
}

// The first mark would end at 1600 ms and the second, made at 1000 ms, ends at 2600 ms. At 2000 ms
// the payment must still be there, which fails if the first timer keeps running; at 2600 ms it is
// gone.
TEST_F(SellingDisplayTest, MarkingPaidAgainRestartsTheTimer) {
    controller->showQrPayment(khqr("m1"));
    controller->markPaymentSuccess();
    clock->advance(1000ms);
    controller->markPaymentSuccess();
    clock->advance(1000ms);
    EXPECT_TRUE(controller->payment());
    clock->advance(600ms);
    EXPECT_FALSE(controller->payment());
}

// The tender is replaced at 500 ms and the clock then runs to 2500 ms, well past the 1600 ms at
// which the paid one would have been cleared. A timer that cleared whatever payment it found would
// remove the new tender while the customer is paying.
TEST_F(SellingDisplayTest, ANewTenderWithinThePaidTimeStays) {
    controller->showQrPayment(khqr("m1"));
    controller->markPaymentSuccess();
    clock->advance(500ms);
    controller->showCashPayment(9.0);
    clock->advance(2000ms);
    ASSERT_TRUE(controller->payment());
    EXPECT_EQ(controller->payment()->status, CustomerDisplayPaymentStatus::showingCash);

    // A KHQR payment that replaced the paid one is not the one the timer was for.
    controller->showQrPayment(khqr("m2"));
    controller->markPaymentSuccess();
    controller->showQrPayment(khqr("m3"));
    clock->advance(1600ms);
    ASSERT_TRUE(controller->payment());
    EXPECT_EQ(controller->payment()->md5, "m3");
}

// The sale is cleared at 800 ms, halfway through the paid time. The next 1000 ms pass the moment
// at which the timer would have ended, and neither a notification nor a clearPayment may come
// after clearCart.
TEST_F(SellingDisplayTest, ClearingAfterACompletedSaleDropsEverythingAtOnceButTheCurrency) {
    CurrencySettingsEntity settings;
    settings.khrRoundingStep = 500;
    controller->updateCurrencySettings(settings);
    controller->updateFromCart(twoLineCart());
    controller->showCashPayment(3.2, 5.0);
    controller->markPaymentSuccess();
    clock->advance(800ms);
    controller->clear();
    EXPECT_TRUE(controller->items().isEmpty());
    EXPECT_FALSE(controller->customer());
    EXPECT_FALSE(controller->payment());
    EXPECT_EQ(controller->total(), 0.0);
    EXPECT_EQ(controller->currencySettings(), settings);
    const int seen = notified;
    clock->advance(1000ms);
    EXPECT_EQ(notified, seen);
    EXPECT_EQ(window->methods().last(), "clearCart");
}

TEST_F(SellingDisplayTest, DisposeStopsTheTimerAndTheListeners) {
    controller->showCashPayment(1.0);
    controller->markPaymentSuccess();
    const int seen = notified;
    controller->dispose();
    clock->advance(2000ms);
    // The payment stays in its paid state because the timer that would clear it is gone. The
    // controller can still be called after dispose, but its changes reach no listener.
    EXPECT_EQ(controller->payment()->status, CustomerDisplayPaymentStatus::paid);
    controller->clear();
    EXPECT_EQ(notified, seen);
}

// The display window's side: its own controller, changed only by the calls.
class DisplayReaderTest : public testing::Test {
protected:
    void SetUp() override {
        QObject::connect(display.get(), &CustomerDisplayController::changed, [this] { ++notified; });
    }
    // Waits for the reader's task to end, so a test can check the state right after the call, and
    // an error thrown in the reader comes out here where EXPECT_THROW can catch it. The last
    // argument is the hide request, which is just counted.
    void call(const QString &name, const Json &argument = Json()) {
        await(handleCustomerDisplayMethodCall(argument, display, name, [this] { ++hides; }));
    }

    std::shared_ptr<ManualDisplayClock> clock = std::make_shared<ManualDisplayClock>();
    // Without a service the changes are applied here and sent nowhere.
    std::shared_ptr<CustomerDisplayController> display = std::make_shared<CustomerDisplayController>(nullptr, clock);
    int notified = 0;
    int hides = 0;
};

TEST_F(DisplayReaderTest, ACartTextBecomesLinesTotalsAndCustomerWithoutIdentifiers) {
    call("updateCart", text(CustomerDisplayWindowService::cartToJson(twoLineCart())));
    ASSERT_EQ(display->items().size(), 2);
    const auto &tea = display->items()[0];
    EXPECT_EQ(tea.productId, "");
    EXPECT_FALSE(tea.variantId);
    EXPECT_FALSE(tea.sku);
    EXPECT_EQ(tea.name, "Tea");
    EXPECT_EQ(tea.variantName, "Large");
    EXPECT_EQ(tea.qty, 2);
    EXPECT_EQ(tea.unitPrice, 1.5);
    EXPECT_EQ(tea.discountPct, 10.0);
    EXPECT_EQ(tea.lineTotal, 2.7);
    EXPECT_EQ(tea.imageUrl, "https://cdn/tea.jpg");
    EXPECT_FALSE(display->items()[1].variantName);
    EXPECT_FALSE(display->items()[1].imageUrl);
    EXPECT_EQ(display->subtotal(), 3.5);
    EXPECT_EQ(display->discountAmount(), 0.3);
    EXPECT_EQ(display->taxAmount(), 0.0);
    EXPECT_EQ(display->total(), 3.2);
    // The identifier, the third member and the 1.2 of the sent customer are back at their empty
    // values; the name and the 120 came through.
    EXPECT_EQ(display->customer(), (PosCustomerEntity{"", "Dara", {}, {}, {}, 120, 0.0}));
    EXPECT_EQ(notified, 1);

    // Absent members: no lines, no customer, zero totals; a line without "qty" counts one.
    call("updateCart", text(R"({"items":[{"name":"Rice","unit_price":2,"qty":3.9},{"line_total":1}],"total":7})"));
    ASSERT_EQ(display->items().size(), 2);
    // A fractional quantity is cut, not rounded: 3.9 becomes 3. Whole JSON numbers are accepted
    // where a double is read, as with the unit price of 2.
    EXPECT_EQ(display->items()[0].qty, 3);
    EXPECT_EQ(display->items()[0].unitPrice, 2.0);
    EXPECT_EQ(display->items()[1].qty, 1);
    EXPECT_EQ(display->items()[1].name, "");
    EXPECT_EQ(display->subtotal(), 0.0);
    EXPECT_EQ(display->total(), 7.0);
    EXPECT_FALSE(display->customer());
    call("updateCart", text("{}"));
    EXPECT_TRUE(display->items().isEmpty());
    // One notification for each of the three carts, however many members a cart sets.
    EXPECT_EQ(notified, 3);
}

// A payment without a currency is taken as USD. The paid state ends by this controller's own
// timer, so the display returns to normal even when no clearPayment arrives.
TEST_F(DisplayReaderTest, PaymentsFollowTheCallsAndThePaidStateEnds) {
    call("showQr", text(R"({"qr_string":"khqr","md5":"m1","amount":25})"));
    EXPECT_EQ(display->payment(), (CustomerDisplayPaymentData{"khqr", "m1", 25.0, "USD", CustomerDisplayPaymentStatus::showingQr, {}}));
    call("paymentSuccess");
    EXPECT_EQ(display->payment()->status, CustomerDisplayPaymentStatus::paid);
    clock->advance(1600ms);
    EXPECT_FALSE(display->payment());

    call("showCash", text(R"({"amount":12.5,"currency":"USD"})"));
    EXPECT_EQ(display->payment()->status, CustomerDisplayPaymentStatus::showingCash);
    // An absent cash_given stays unset and is not read as zero. With 20 given against 12.50 due
    // the change is 7.50.
    EXPECT_FALSE(display->payment()->cashGiven);
    EXPECT_EQ(display->payment()->change(), 0.0);
    call("showCash", text(R"({"amount":12.5,"currency":"USD","cash_given":20})"));
    EXPECT_EQ(display->payment()->change(), 7.5);
    call("clearPayment");
    EXPECT_FALSE(display->payment());

    call("updateCart", text(CustomerDisplayWindowService::cartToJson(twoLineCart())));
    call("showCash", text(R"({"amount":3.2})"));
    call("clearCart");
    EXPECT_TRUE(display->items().isEmpty());
    EXPECT_FALSE(display->payment());
    EXPECT_FALSE(display->customer());
}

TEST_F(DisplayReaderTest, CurrencySettingsFillAbsentMembersWithTheDefaults) {
    call("updateCurrencySettings", text(R"({"usdToKhrRate":4050})"));
    CurrencySettingsEntity expected;
    expected.usdToKhrRate = 4050;
    EXPECT_EQ(display->currencySettings(), expected);
}

// Both window names lead to the same hide request. Names are matched by exact case, so
// "updatecart" counts as unknown, and an unknown name is passed over without an error or a change.
TEST_F(DisplayReaderTest, HideRequestsAndUnknownNames) {
    call("window_close");
    call("window_hide");
    EXPECT_EQ(hides, 2);
    call("somethingNew", text("{}"));
    call("updatecart", text(R"({"items":[{"name":"x"}]})"));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(display->items().isEmpty());
}

// The first member becomes the test's name suffix, so it must be unique among the cases and made
// of letters, digits or underscores.
struct BadCall {
    const char *name;
    const char *method;
    Json argument;
};

class DisplayBadCall : public DisplayReaderTest, public testing::WithParamInterface<BadCall> {};

// A good cart and a good payment are put in first, so there is a state to lose. The rejected call
// must throw, must not notify and must leave the amount of the earlier payment as it was.
TEST_P(DisplayBadCall, IsRejectedWithoutNotifying) {
    call("updateCart", text(R"({"items":[{"name":"Old"}],"total":1})"));
    call("showCash", text(R"({"amount":1})"));
    const int seen = notified;
    EXPECT_THROW(call(GetParam().method, GetParam().argument), JsonReadError);
    EXPECT_EQ(notified, seen);
    EXPECT_EQ(display->payment()->amount, 1.0);
}

// The cases fail at different depths: the argument is not a text, the text is not JSON, the JSON
// is not an object, or a member has the wrong type. Numbers written as text, such as "2" or "1",
// are not converted.
INSTANTIATE_TEST_SUITE_P(
    Readers, DisplayBadCall,
    testing::Values(BadCall{"notJson", "updateCart", text("{items")},
                    BadCall{"notAnObject", "updateCart", text("[1,2]")},
                    BadCall{"notAText", "updateCart", Json::object()},
                    BadCall{"noArgument", "showQr", Json()},
                    BadCall{"qtyAsText", "updateCart", text(R"({"items":[{"qty":"2"}]})")},
                    BadCall{"itemsNotAList", "updateCart", text(R"({"items":{"name":"x"}})")},
                    BadCall{"lineNotAnObject", "updateCart", text(R"({"items":["x"]})")},
                    BadCall{"customerNotAnObject", "updateCart", text(R"({"customer":"Dara"})")},
                    BadCall{"amountAsText", "showCash", text(R"({"amount":"1"})")},
                    BadCall{"md5NotText", "showQr", text(R"({"md5":5})")},
                    BadCall{"rateAsText", "updateCurrencySettings", text(R"({"usdToKhrRate":"x"})")}),
    [](const auto &info) { return std::string(info.param.name); });

// The reader applies members as it reads them: the lines and the subtotal of 4 are set before the
// text in "total" stops it. A failed call can therefore leave part of a new cart behind, but
// listeners are not told of it.
TEST_F(DisplayReaderTest, MembersReadBeforeAWrongOneStayApplied) {
    EXPECT_THROW(call("updateCart", text(R"({"items":[{"name":"New"}],"subtotal":4,"total":"x"})")), JsonReadError);
    ASSERT_EQ(display->items().size(), 1);
    EXPECT_EQ(display->items()[0].name, "New");
    EXPECT_EQ(display->subtotal(), 4.0);
    EXPECT_EQ(notified, 0);
}

// Both windows in one test: the selling controller's changes, through the service, leave the display
// window's controller in the same state.
TEST_F(SellingDisplayTest, TheDisplayWindowEndsInTheSellingWindowsState) {
    auto display = std::make_shared<CustomerDisplayController>(nullptr, clock);
    // The coroutine takes its parameters by value, so they live in its own frame while it is
    // suspended. The handler holds a share of the display controller, and the hide request is left
    // empty because no hide call is made here.
    window->handler = [display](QString method, Json args) -> QCoro::Task<Json> {
        co_await handleCustomerDisplayMethodCall(args, display, method, {});
        co_return Json();
    };
    CurrencySettingsEntity settings;
    settings.usdToKhrRate = 4120;
    controller->updateCurrencySettings(settings);
    controller->updateFromCart(twoLineCart());
    controller->showQrPayment(khqr("m9"));
    controller->markPaymentSuccess();

    EXPECT_EQ(display->currencySettings(), settings);
    ASSERT_EQ(display->items().size(), 2);
    EXPECT_EQ(display->items()[1].name, "Bun");
    EXPECT_EQ(display->total(), controller->total());
    EXPECT_EQ(display->customer()->name, "Dara");
    // Whole payments are compared, so the paid status, the amount and the md5 must all have
    // arrived.
    EXPECT_EQ(display->payment(), controller->payment());

    clock->advance(1600ms);  // both paid timers end; the selling one also sends "clearPayment"
    EXPECT_FALSE(controller->payment());
    EXPECT_FALSE(display->payment());
    controller->clear();
    EXPECT_TRUE(display->items().isEmpty());
    EXPECT_EQ(display->currencySettings(), settings);
}

} // namespace
