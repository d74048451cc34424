/*
 * Exercises the service that mirrors the till's state onto a second, customer-facing window: the
 * JSON it sends, what it remembers, and how it reacts when the window is young, shown again,
 * failing or gone. The service runs against fake windows that record calls and a manual clock that
 * moves only on advance(), so delays such as 700 ms are checked to the millisecond without real
 * waiting. Typical flow: sends fill the service's cache, openDisplay() creates or shows a window,
 * advancing the clock fires the replay, and the recorded calls are compared. The window's age at a
 * failure decides between a retry and forgetting it, so the order and size of the clock steps
 * matter.
 */
#include "feature/pos/data/customer_display_window_service.h"

#include "core/state/detached.h"
#include "feature/pos/data/currency_settings_json.h"
#include "support/async.h"
#include "support/fake_display_windows.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pos;
using namespace std::chrono_literals;
using testing_support::await;
using testing_support::DisplayCall;
using testing_support::FakeDisplayWindow;
using testing_support::FakeDisplayWindows;
using testing_support::LogCapture;
using testing_support::ManualDisplayClock;

namespace {

const QString kUnregistered = QString::fromUtf8(window_call::kChannelUnregistered);

// Builds one cart line whose ids and SKU derive from the name, so two lines with the same name
// would share all of them. The line total is passed in, not computed, so the caller must keep it
// consistent with quantity, price and discount.
PosCartItemEntity serviceLine(const QString &name, qint64 qty, double unitPrice, double discountPct, double lineTotal) {
    PosCartItemEntity l;
    l.productId = QStringLiteral("prod-") + name;
    l.variantId = QStringLiteral("var-") + name;
    l.sku = QStringLiteral("SKU-") + name;
    l.name = name;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.discountPct = discountPct;
    l.lineTotal = lineTotal;
    return l;
}

// The figures agree with each other: tea is 2 × 1.5 = 3.0 less 10 % = 2.7, and the bun adds 0.5.
// The subtotal 3.5 is taken before the 0.3 discount, which leaves 3.2. The bun has no variant name
// or image, and the customer carries more fields than the display text should contain.
CartState teaAndBun() {
    CartState cart;
    auto tea = serviceLine(QStringLiteral("Tea"), 2, 1.5, 10, 2.7);
    tea.variantName = QStringLiteral("Large");
    tea.imageUrl = QStringLiteral("https://cdn/tea.jpg");
    cart.items = {tea, serviceLine(QStringLiteral("Bun"), 1, 0.5, 0, 0.5)};
    cart.subtotal = 3.5;
    cart.discountAmount = 0.3;
    cart.total = 3.2;
    cart.customer = PosCustomerEntity{"cust-9", "Dara", QStringLiteral("012"), {}, QStringLiteral("gold"), 120, 1.2};
    return cart;
}

// A call's argument is a JSON string that holds serialised JSON, not a nested object, so expected
// texts must be wrapped this way before comparing. Calls without data carry a null Json instead.
Json serviceText(const QString &value) { return Json(value.toStdString()); }

// GoogleTest builds a new fixture for each test, so no cached state, window or clock time leaks
// from one test into the next.
class DisplayServiceTest : public testing::Test {
protected:
    // Opens the display and lets the first replay pass; the window's calls start empty.
    std::shared_ptr<FakeDisplayWindow> openAndSettle() {
        await(service->openDisplay());
        auto window = windows->last();
        // On return the window is 700 ms old, not new. Tests that reason about its age add their
        // own steps to this: advancing 4300 ms more makes exactly 5 s.
        clock->advance(700ms);
        window->calls.clear();
        return window;
    }

    std::shared_ptr<FakeDisplayWindows> windows = std::make_shared<FakeDisplayWindows>();
    std::shared_ptr<ManualDisplayClock> clock = std::make_shared<ManualDisplayClock>();
    // Declared after the windows and the clock because members initialise in declaration order and
    // the service is built from both. Sharing the pointers lets a test steer and inspect the same
    // objects the service uses.
    std::shared_ptr<CustomerDisplayWindowService> service = std::make_shared<CustomerDisplayWindowService>(windows, clock);
};

TEST(CustomerDisplayProtocol, CallTextsCarryTheMembersInOrderAndNoIdentifier) {
    // Compared as text, so member order and number form count as well: prices keep a decimal
    // (10.0) while the quantity stays an integer. Product, variant and customer ids, the SKU and
    // the customer's other details must not appear. A line without a variant or image still has
    // those members, as null.
    EXPECT_EQ(CustomerDisplayWindowService::cartToJson(teaAndBun()),
              QStringLiteral(R"({"items":[{"name":"Tea","variant_name":"Large","qty":2,"unit_price":1.5,"discount_pct":10.0,)"
                             R"("line_total":2.7,"image_url":"https://cdn/tea.jpg"},{"name":"Bun","variant_name":null,"qty":1,)"
                             R"("unit_price":0.5,"discount_pct":0.0,"line_total":0.5,"image_url":null}],"subtotal":3.5,)"
                             R"("discount_amount":0.3,"tax_amount":0.0,"total":3.2,"customer":{"name":"Dara","loyalty_points":120}})"));
    // With no customer the member is left out altogether, unlike the null members of a cart line.
    EXPECT_EQ(CustomerDisplayWindowService::cartToJson(CartState{}),
              QStringLiteral(R"({"items":[],"subtotal":0.0,"discount_amount":0.0,"tax_amount":0.0,"total":0.0})"));
    EXPECT_EQ(CustomerDisplayWindowService::qrToJson("000201khqr", "a1b2", 25, "KHR"),
              QStringLiteral(R"({"qr_string":"000201khqr","md5":"a1b2","amount":25.0,"currency":"KHR"})"));
    EXPECT_EQ(CustomerDisplayWindowService::cashToJson(12.5, 20), QStringLiteral(R"({"amount":12.5,"currency":"USD","cash_given":20.0})"));
    // When the cash handed over is unknown, cash_given is omitted rather than sent as null or
    // zero.
    EXPECT_EQ(CustomerDisplayWindowService::cashToJson(12.5, std::nullopt), QStringLiteral(R"({"amount":12.5,"currency":"USD"})"));
    EXPECT_EQ(customerDisplayWindowArgs(), QStringLiteral(R"({"type":"customer_display"})"));
}

TEST(CustomerDisplayProtocol, OnlyAMissingHandlerOrWindowCountsAsUnavailable) {
    EXPECT_TRUE(isCustomerDisplayChannelUnavailableError(WindowCallError(kUnregistered, "no handler")));
    EXPECT_TRUE(isCustomerDisplayChannelUnavailableError(WindowCallError(window_call::kChannelNotFound, "gone")));
    // The check also accepts plain error text, where the code only has to occur inside a longer
    // message. The match is on the code itself: the words "channel unregistered" in the last case
    // do not count.
    EXPECT_TRUE(isCustomerDisplayChannelUnavailableError(QStringLiteral("PlatformException(CHANNEL_UNREGISTERED)")));
    EXPECT_FALSE(isCustomerDisplayChannelUnavailableError(WindowCallError(window_call::kHandlerError, "boom")));
    // A window that answers, even with an error or by not implementing the method, still exists,
    // so it must not be treated as unavailable.
    EXPECT_FALSE(isCustomerDisplayChannelUnavailableError(WindowCallError(window_call::kNotImplemented, "x")));
    EXPECT_FALSE(isCustomerDisplayChannelUnavailableError(std::runtime_error("channel unregistered")));
}

TEST_F(DisplayServiceTest, ChangesBeforeTheFirstOpeningAreReplayedSevenHundredMillisecondsAfterCreation) {
    CurrencySettingsEntity settings;
    settings.usdToKhrRate = 4050;
    await(service->sendCurrencySettings(settings));
    // This empty cart is overwritten by the next update. Only the latest cart is kept, so the
    // replay below holds a single updateCart.
    await(service->sendCartUpdate(CartState{}));
    await(service->sendCartUpdate(teaAndBun()));
    await(service->sendQrPayment("khqr", "m1", 3.2, "USD"));
    EXPECT_TRUE(windows->created.isEmpty());

    await(service->openDisplay());
    ASSERT_EQ(windows->created.size(), 1);
    EXPECT_EQ(windows->launchTexts, QList<QString>{customerDisplayWindowArgs()});
    auto window = windows->last();

    clock->advance(300ms);
    await(service->sendPaymentSuccess());  // within 600 ms of creation: dropped, but cached
    // 300 + 399 = 699 ms after creation, one millisecond short of the replay, so nothing may have
    // reached the window yet.
    clock->advance(399ms);
    EXPECT_TRUE(window->calls.isEmpty());

    clock->advance(1ms);
    // Settings come first, then the cart, the tender and the success. The success was sent while
    // calls were being dropped, so its presence here shows that sends are cached even when they
    // are not delivered.
    const QList<DisplayCall> expected{
        {"updateCurrencySettings", serviceText(QString::fromUtf8(json::dump(toJson(settings))))},
        {"updateCart", serviceText(CustomerDisplayWindowService::cartToJson(teaAndBun()))},
        {"showQr", serviceText(CustomerDisplayWindowService::qrToJson("khqr", "m1", 3.2, "USD"))},
        {"paymentSuccess", Json()},
    };
    EXPECT_EQ(window->calls, expected);
    EXPECT_EQ(clock->pendingTimers(), 0);

    await(service->sendClearPayment());  // blocking ended with the first delivered call
    EXPECT_EQ(window->methods().last(), "clearPayment");
    EXPECT_EQ(window->calls.last().argument, Json());
}

// One row of the replay table: the sends made before any window exists, and the exact method
// names, in order, that a new window must then receive.
struct ReplayCase {
    const char *name;
    std::function<void(CustomerDisplayWindowService &)> sends;
    QList<QString> replayed;
};

class DisplayReplay : public DisplayServiceTest, public testing::WithParamInterface<ReplayCase> {};

TEST_P(DisplayReplay, SendsTheLatestStateOfEachKindInOrder) {
    GetParam().sends(*service);
    await(service->openDisplay());
    clock->advance(700ms);
    EXPECT_EQ(windows->last()->methods(), GetParam().replayed);
}

// The step functions below return void so that they can be chained in a table row. Each detaches
// its send instead of awaiting it.
void cart(CustomerDisplayWindowService &s) { detached(s.sendCartUpdate(teaAndBun()), "test"); }
void qr(CustomerDisplayWindowService &s) { detached(s.sendQrPayment("q", "m", 1, "USD"), "test"); }
void cash(CustomerDisplayWindowService &s) { detached(s.sendCashPayment(5, 10), "test"); }
void success(CustomerDisplayWindowService &s) { detached(s.sendPaymentSuccess(), "test"); }
void clearPayment(CustomerDisplayWindowService &s) { detached(s.sendClearPayment(), "test"); }
void clearCart(CustomerDisplayWindowService &s) { detached(s.sendClearCart(), "test"); }
void currency(CustomerDisplayWindowService &s) { detached(s.sendCurrencySettings({}), "test"); }
void khmer(CustomerDisplayWindowService &s) { detached(s.sendLanguage(QStringLiteral("km")), "test"); }

template <class... Steps>
std::function<void(CustomerDisplayWindowService &)> steps(Steps... each) {
    // The comma fold runs the steps from left to right, which matters because the rows test which
    // send came last. With no steps it expands to nothing, which gives the "nothing" row.
    return [=](CustomerDisplayWindowService &s) { (each(s), ...); };
}

// The cache works by kind: cart and clearCart replace each other, as do QR, cash and clearPayment.
// A success is replayed only on top of a tender, so it vanishes when sent alone, when a new tender
// follows or when the payment is cleared. Replay order is fixed by kind, not by sending order: in
// the last row the language is sent third but arrives first.
INSTANTIATE_TEST_SUITE_P(
    Cache, DisplayReplay,
    testing::Values(ReplayCase{"nothing", steps(), {}},
                    ReplayCase{"cartAfterClear", steps(clearCart, cart), {"updateCart"}},
                    ReplayCase{"clearAfterCart", steps(cart, clearCart), {"clearCart"}},
                    ReplayCase{"cashReplacesQr", steps(qr, cash), {"showCash"}},
                    ReplayCase{"qrReplacesCash", steps(cash, qr), {"showQr"}},
                    ReplayCase{"qrThenPaid", steps(cart, qr, success), {"updateCart", "showQr", "paymentSuccess"}},
                    ReplayCase{"paidWithoutPayment", steps(success), {}},
                    ReplayCase{"newTenderForgetsSuccess", steps(qr, success, cash), {"showCash"}},
                    ReplayCase{"clearedPayment", steps(qr, success, clearPayment), {"clearPayment"}},
                    ReplayCase{"tenderAfterClearedPayment", steps(clearPayment, cash), {"showCash"}},
                    // A display created after a completed sale still gets the store's currency settings.
                    ReplayCase{"currencySurvivesClearCart", steps(currency, cart, clearCart),
                               {"updateCurrencySettings", "clearCart"}},
                    // A display created after a language switch draws its first page in that language.
                    ReplayCase{"languageFirst", steps(cart, currency, khmer, clearCart),
                               {"updateLanguage", "updateCurrencySettings", "clearCart"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DisplayServiceTest, ShowingTheWindowAgainReplaysAtOnceWithOnePendingReplayOnly) {
    await(service->sendCartUpdate(teaAndBun()));
    auto window = openAndSettle();
    await(service->openDisplay());
    await(service->openDisplay());
    EXPECT_EQ(window->shows, 2);
    EXPECT_EQ(windows->created.size(), 1);
    // Two showings leave one timer, not two; otherwise the cart would arrive twice.
    EXPECT_EQ(clock->pendingTimers(), 1);
    // The replay has no delay left but still runs from a timer, so the manual clock needs a zero
    // step to fire it.
    clock->advance(0ms);
    EXPECT_EQ(window->methods(), QList<QString>{"updateCart"});
    clock->advance(5s);
    EXPECT_EQ(window->methods(), QList<QString>{"updateCart"});
}

// Showing the window while calls are still dropped must not swap the first replay for one that is lost.
TEST_F(DisplayServiceTest, ShowingRightAfterCreationKeepsTheReplayOutOfTheDroppedTime) {
    await(service->sendCartUpdate(teaAndBun()));
    await(service->openDisplay());
    auto window = windows->last();
    clock->advance(100ms);
    await(service->openDisplay());
    EXPECT_EQ(window->shows, 1);
    EXPECT_EQ(clock->pendingTimers(), 1);
    // Shown at 100 ms, the window still gets its replay at 700 ms after creation, so 600 ms
    // remain. A replay at once would fall into the time when calls are dropped.
    EXPECT_EQ(clock->nextTimerIn(), 600ms);
    clock->advance(599ms);
    EXPECT_TRUE(window->calls.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(window->methods(), QList<QString>{"updateCart"});
}

TEST_F(DisplayServiceTest, TheReplayWaitsForEachCallBeforeTheNext) {
    await(service->sendCurrencySettings({}));
    await(service->sendCartUpdate(teaAndBun()));
    await(service->sendCashPayment(3.2, 5));
    await(service->openDisplay());
    auto window = windows->last();
    // Held calls are recorded on arrival but stay unfinished until released, so the list shows how
    // far the replay has got. Each release lets exactly one more call through, and the third only
    // completes showCash.
    window->holdCalls = true;
    clock->advance(700ms);
    EXPECT_EQ(window->methods(), QList<QString>{"updateCurrencySettings"});
    window->releaseNext();
    EXPECT_EQ(window->methods(), (QList<QString>{"updateCurrencySettings", "updateCart"}));
    window->releaseNext();
    window->releaseNext();
    EXPECT_EQ(window->methods(), (QList<QString>{"updateCurrencySettings", "updateCart", "showCash"}));
    EXPECT_EQ(window->heldCalls(), 0);
}

TEST_F(DisplayServiceTest, AWindowNotReadyWithinFiveSecondsIsRetriedLaterOneAfterThatIsForgotten) {
    await(service->sendCartUpdate(teaAndBun()));
    auto window = openAndSettle();

    clock->advance(4200ms);  // 4.9 s after creation
    window->failNextCallsWith = {kUnregistered};
    // The await returns normally although the call fails: the sender is not told, and the service
    // handles the failure itself. The refused call is still recorded by the fake, hence the first
    // showCash below.
    await(service->sendCashPayment(3.2));
    clock->advance(799ms);
    await(service->sendClearCart());  // still blocked: dropped, but cached
    EXPECT_EQ(window->methods(), QList<QString>{"showCash"});
    clock->advance(101ms);  // 900 ms after the failure: the replay
    // The replay fires at 4.9 + 0.9 = 5.8 s. It sends the cached state, not just the failed call:
    // clearCart has replaced the original cart, and showCash is sent a second time.
    EXPECT_EQ(window->methods(), (QList<QString>{"showCash", "clearCart", "showCash"}));
    EXPECT_TRUE(service->hasWindow());

    // From five seconds after creation on, the same failure means the window is gone.
    window->calls.clear();
    window->failNextCallsWith = {kUnregistered};
    await(service->sendClearPayment());
    EXPECT_FALSE(service->hasWindow());
    // With no window this only updates the cache, replacing clearCart. The new window therefore
    // gets updateCart, followed by the clearPayment whose delivery had failed.
    await(service->sendCartUpdate(teaAndBun()));
    EXPECT_EQ(window->methods(), QList<QString>{"clearPayment"});

    await(service->openDisplay());
    ASSERT_EQ(windows->created.size(), 2);
    clock->advance(700ms);
    EXPECT_EQ(windows->last()->methods(), (QList<QString>{"updateCart", "clearPayment"}));
}

TEST_F(DisplayServiceTest, TheWindowIsForgottenExactlyFiveSecondsAfterCreation) {
    auto window = openAndSettle();
    // 700 + 4300 = 5000 ms. The limit itself already counts as too late, so no retry timer is left
    // behind, whereas the failure at 4.9 s in the test above was retried.
    clock->advance(4300ms);
    window->failNextCallsWith = {QString::fromUtf8(window_call::kChannelNotFound)};
    await(service->sendClearCart());
    EXPECT_FALSE(service->hasWindow());
    EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST_F(DisplayServiceTest, AnyOtherFailureIsLoggedWithTheCallNameAndChangesNothing) {
    auto window = openAndSettle();
    window->failNextCallsWith = {QString::fromUtf8(window_call::kHandlerError)};
    LogCapture log;
    await(service->sendCashPayment(3.2, 5));
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("[CustomerDisplayWindowService] IPC error (showCash): HANDLER_ERROR: refused showCash")))
        << log.text().toStdString();
    EXPECT_TRUE(service->hasWindow());
    // No retry is scheduled and later calls are not blocked, as the immediate delivery of
    // paymentSuccess shows.
    EXPECT_EQ(clock->pendingTimers(), 0);
    await(service->sendPaymentSuccess());
    EXPECT_EQ(window->methods(), (QList<QString>{"showCash", "paymentSuccess"}));
}

TEST_F(DisplayServiceTest, AWindowThatCannotBeShownIsReplacedInTheSameOpening) {
    await(service->sendCartUpdate(teaAndBun()));
    auto first = openAndSettle();
    // The failure appears only when the service tries to show the window. That one openDisplay()
    // must then drop it and create another, and the cached cart goes to the replacement alone.
    first->showFailure = QString::fromUtf8(window_call::kChannelNotFound);
    LogCapture log;
    await(service->openDisplay());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[CustomerDisplayWindowService] show() failed — window may have been closed externally: CHANNEL_NOT_FOUND")))
        << log.text().toStdString();
    ASSERT_EQ(windows->created.size(), 2);
    clock->advance(700ms);
    EXPECT_TRUE(first->calls.isEmpty());
    EXPECT_EQ(windows->last()->methods(), QList<QString>{"updateCart"});
}

TEST_F(DisplayServiceTest, AWindowThatWentAwayIsForgottenAndTheNextOpeningCreatesOne) {
    await(service->openDisplay());
    auto first = windows->last();
    first->simulateGone();  // e.g. its process crashed before the first replay
    EXPECT_FALSE(service->hasWindow());
    // Losing the window also cancels the replay timer set at its creation, so nothing fires later
    // for a window that is gone.
    EXPECT_EQ(clock->pendingTimers(), 0);
    await(service->sendCartUpdate(teaAndBun()));
    await(service->openDisplay());
    EXPECT_EQ(first->shows, 0);
    ASSERT_EQ(windows->created.size(), 2);
    clock->advance(700ms);
    EXPECT_EQ(windows->last()->methods(), QList<QString>{"updateCart"});
}

TEST_F(DisplayServiceTest, AFailedCreationReachesTheCallerAndALaterOpeningTriesAgain) {
    windows->createFailure = QString::fromUtf8(window_call::kNotMainWindow);
    LogCapture log;
    EXPECT_THROW(await(service->openDisplay()), WindowCallError);
    EXPECT_TRUE(log.contains(QStringLiteral("[CustomerDisplayWindowService] Failed to create customer display window: NOT_MAIN_WINDOW")))
        << log.text().toStdString();
    EXPECT_FALSE(service->hasWindow());
    // The creating flag must be cleared on failure too. Left set, it would make later openings
    // return at once as if a creation were still running.
    EXPECT_FALSE(service->isCreating());

    windows->createFailure.reset();
    windows->createClosed = true;  // the window's process did not start
    EXPECT_THROW(await(service->openDisplay()), std::runtime_error);
    EXPECT_FALSE(service->hasWindow());

    windows->createClosed = false;
    EXPECT_NO_THROW(await(service->openDisplay()));
    EXPECT_TRUE(service->hasWindow());
    // Three attempts were made, but only two left an entry in the list.
    EXPECT_EQ(windows->created.size(), 2);
}

TEST_F(DisplayServiceTest, ASecondOpeningDuringCreationReturnsAtOnceWithoutASecondWindow) {
    bool secondReturned = false;
    // The hook runs in the middle of the first opening. The second result is checked without
    // awaiting it, which proves that it does not wait for the creation in progress.
    windows->whileCreating = [&] {
        auto second = service->openDisplay();
        secondReturned = second.isReady();
        windows->whileCreating = nullptr;
    };
    await(service->openDisplay());
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(windows->created.size(), 1);
    EXPECT_EQ(windows->launchTexts.size(), 1);
    EXPECT_FALSE(service->isCreating());
}

TEST_F(DisplayServiceTest, ACallToAReplacedWindowThatFailsLateLeavesTheNewWindowAlone) {
    auto first = openAndSettle();
    first->holdCalls = true;
    first->failNextCallsWith = {QString::fromUtf8(window_call::kChannelNotFound)};
    // Detached because the held call cannot finish before releaseNext(); awaiting it here would
    // block the test before the window is replaced.
    detached(service->sendClearCart(), "test");
    first->showFailure = QString::fromUtf8(window_call::kChannelNotFound);
    await(service->openDisplay());  // replaces the first window
    ASSERT_EQ(windows->created.size(), 2);
    first->releaseNext();  // the old call fails only now
    EXPECT_TRUE(service->hasWindow());
    // The replay still arrives 700 ms after the second creation, so the old window's failure
    // neither removed the new one nor moved its timer. clearCart was cached when sent, although
    // the first window refused it.
    clock->advance(700ms);
    EXPECT_EQ(windows->last()->methods(), QList<QString>{"clearCart"});
}

} // namespace
