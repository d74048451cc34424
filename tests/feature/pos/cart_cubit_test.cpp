/*
 * Drives CartCubit through adds, quantity changes, discounts, removals, parked sales and
 * customers, and checks the CartState it publishes. Most tests share a fixture that joins one cart
 * to one display controller and counts what the display and the cart's listeners hear; the
 * parameterised and randomised tests build a cart of their own for each case. Operations that hand
 * back an awaitable are awaited before the state is read, since the expectations apply to the
 * finished operation. Amounts are compared exactly, not within a tolerance, because the cart
 * rounds them to cents. The later tests check that rounding against MoneyFormatter and the copy
 * and equality rules of CartState.
 */
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/domain/cents.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace pos;
using testing_support::await;

namespace {

// Name and image are derived from the id, so a test can tell from a cart line which product it
// came from. Without a sku the optional stays empty.
PosProductEntity product(const QString &id, double price, std::optional<QString> sku = std::nullopt) {
    PosProductEntity p;
    p.id = id;
    p.name = QStringLiteral("Product ") + id;
    p.price = price;
    p.sku = std::move(sku);
    p.imageUrl = QStringLiteral("https://cdn/") + id + QStringLiteral(".jpg");
    return p;
}

// The values are given by position, so they must follow the field order of PosVariantEntity.
// Attributes left empty make the cart fall back to this name for the line.
PosVariantEntity variant(const QString &id, double price, PosAttributes attributes = {},
                         std::optional<QString> sku = std::nullopt) {
    return {id, QStringLiteral("Variant ") + id, std::move(sku), price, 10, std::move(attributes)};
}

// lineTotal is the gross amount and ignores discountPct. A test that expects a discounted total
// therefore passes only if the cart works the line out again instead of trusting the stored
// figure.
PosCartItemEntity line(const QString &productId, qint64 qty, double unitPrice, double discountPct = 0.0) {
    PosCartItemEntity l;
    l.productId = productId;
    l.name = productId;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.discountPct = discountPct;
    l.lineTotal = unitPrice * qty;
    return l;
}

// The fields the cart reads of a parked sale.
struct ParkedSale {
    // Each field has a default, so a test names only those it needs. Designated initialisers must
    // follow this declaration order.
    QString id{};
    QList<PosCartItemEntity> items{};
    std::optional<PosCustomerEntity> customer{};
    std::optional<QString> couponCode{};
    qint64 loyaltyPointsUsed = 0;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
};

// The order of the data members matters. The counter comes first so that its own initialisation
// cannot wipe the count, then the display already wired to it, then the cart, whose constructor
// sends the first state to that display.
class CartCubitTest : public testing::Test {
protected:
    void SetUp() override {
        cart->listen(&context, [this](const CartState &, const CartState &) { ++announced; });
    }

    // Counts what the display is told, from before the cart's first state.
    std::shared_ptr<CustomerDisplayController> watched(int &updates) {
        // The lambda keeps a reference to the caller's counter, so the counter must outlive every
        // signal of the controller.
        auto controller = std::make_shared<CustomerDisplayController>();
        QObject::connect(controller.get(), &CustomerDisplayController::changed, [&updates] { ++updates; });
        return controller;
    }

    int displayUpdates = 0;
    std::shared_ptr<CustomerDisplayController> display = watched(displayUpdates);
    std::shared_ptr<CartCubit> cart = std::make_shared<CartCubit>(display);
    QObject context;
    int announced = 0;
};

// The single display update comes from constructing the cart; no operation has run yet.
TEST_F(CartCubitTest, StartsEmptyAndTellsTheDisplay) {
    EXPECT_EQ(cart->state(), CartState{});
    EXPECT_TRUE(cart->state().isEmpty());
    EXPECT_EQ(displayUpdates, 1);
}

TEST_F(CartCubitTest, EqualLinesMergeAndNewOnesGoOnTop) {
    const auto shirt = product("p1", 4.0, QStringLiteral("SH"));
    await(cart->addItem(shirt));
    await(cart->addItem(product("p2", 1.0)));
    await(cart->addItem(shirt));
    // The second shirt raises the quantity of the existing line and leaves it in place: p2, added
    // later, stays at index 0.
    ASSERT_EQ(cart->state().items.size(), 2);
    EXPECT_EQ(cart->state().items[0].productId, "p2");
    EXPECT_EQ(cart->state().items[1].productId, "p1");
    EXPECT_EQ(cart->state().items[1].qty, 2);
    EXPECT_EQ(cart->state().items[1].lineTotal, 8.0);

    // A variant makes a line of its own, even for a product already in the cart. Its name is built
    // from the attribute values in the order given, so Size before Color gives "M, red"; the blue
    // variant has no attributes and shows its own name.
    await(cart->addItem(shirt, {.variant = variant("red", 5.0, {{"Size", "M"}, {"Color", "red"}})}));
    await(cart->addItem(shirt, {.variant = variant("blue", 6.0, {}, QStringLiteral("SH-B"))}));
    const auto &items = cart->state().items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].variantId, "blue");
    EXPECT_EQ(items[0].variantName, "Variant blue");
    EXPECT_EQ(items[0].sku, "SH-B");
    EXPECT_EQ(items[0].unitPrice, 6.0);
    EXPECT_EQ(items[1].variantId, "red");
    EXPECT_EQ(items[1].variantName, "M, red");
    EXPECT_EQ(items[1].sku, "SH"); // falls back to the product's
    EXPECT_EQ(items[1].imageUrl, "https://cdn/p1.jpg");
    // The plain shirt was added first and so sits last, untouched by the two variants. The
    // subtotal is 8 + 1 + 5 + 6 = 20.
    EXPECT_EQ(items[3].variantId, std::nullopt);
    EXPECT_EQ(cart->state().subtotal, 4.0 * 2 + 1.0 + 5.0 + 6.0);
}

// Merging adds the quantities and then recomputes the line with the discount it already had: 5 ×
// 3.30 = 16.50, less 10 % = 14.85.
TEST_F(CartCubitTest, MergeKeepsTheDiscount) {
    const auto tea = product("p1", 3.3);
    await(cart->addItem(tea, {.qty = 3}));
    await(cart->setItemDiscount(0, 10));
    await(cart->addItem(tea, {.qty = 2}));
    const auto &merged = cart->state().items[0];
    EXPECT_EQ(merged.qty, 5);
    EXPECT_EQ(merged.discountPct, 10.0);
    EXPECT_EQ(merged.lineTotal, 14.85);
}

// Line amounts are cents: the line total rounds where it is computed (ties away from zero) and
// the discount is what it leaves of the gross, so the cart's figures add up as shown.
TEST_F(CartCubitTest, LineAmountsAreCents) {
    await(cart->addItem(product("a", 3.25)));
    await(cart->setItemDiscount(0, 10)); // 2.925 is a tie
    await(cart->addItem(product("b", 1.15), {.qty = 3}));
    await(cart->setItemDiscount(0, 10)); // 3 × 1.15 is 3.4499… as a double
    // The newer line is at index 0. Line a: 3.25 less 10 % is 2.925, kept as 2.93, so its discount
    // is 0.32. Line b: 3.45 less 10 % is 3.105, kept as 3.11, so its discount is 0.34. Together
    // 6.70 - 0.66 = 6.04, which is also 2.93 + 3.11. Rounding the discounts themselves would give
    // 0.33 + 0.35 = 0.68 and a total that no longer matches the lines.
    const auto &s = cart->state();
    EXPECT_EQ(s.items[1].lineTotal, 2.93);
    EXPECT_EQ(s.items[0].lineTotal, 3.11);
    EXPECT_EQ(s.subtotal, 6.7);
    EXPECT_EQ(s.discountAmount, 0.66);
    EXPECT_EQ(s.total, 6.04);
    EXPECT_EQ(display->total(), 6.04);
}

// A discount above 100 % arrives only with a parked sale: its line is worth nothing, never less,
// and the total is still the sum of the line totals.
TEST_F(CartCubitTest, ALineTotalIsNeverNegative) {
    await(cart->loadFromDraft(ParkedSale{.items = {line("a", 1, 10.0, 150), line("b", 2, 4.0)}}));
    const auto &s = cart->state();
    // 10.00 less 150 % would be -5.00; the line stops at 0, and its discount counts as the whole
    // gross of 10.00 rather than 15.00.
    EXPECT_EQ(s.items[0].lineTotal, 0.0);
    // The sign is checked apart because -0.0 compares equal to 0.0 and would pass the line above.
    EXPECT_FALSE(std::signbit(s.items[0].lineTotal));
    EXPECT_EQ(s.items[1].lineTotal, 8.0);
    EXPECT_EQ(s.subtotal, 18.0);
    EXPECT_EQ(s.discountAmount, 10.0);
    EXPECT_EQ(s.total, s.items[0].lineTotal + s.items[1].lineTotal);
}

// Each operation publishes one state holding its totals, so the display hears of it once.
TEST_F(CartCubitTest, EachOperationPublishesOneStateWithItsTotals) {
    // The steps run in order on one cart, each starting from the state the previous one left, so
    // moving one changes what the indexes mean. After addOther the list is b, a; the removals then
    // empty it before the two parked sales are loaded. Those carry a stored total of 1, which
    // differs from the 5.00 their good line gives, so a state published before recalculation would
    // be noticed.
    const std::vector<std::pair<const char *, std::function<void()>>> operations{
        {"addItem", [this] { await(cart->addItem(product("a", 2.0))); }},
        {"addSame", [this] { await(cart->addItem(product("a", 2.0), {.qty = 2})); }},
        {"addOther", [this] { await(cart->addItem(product("b", 1.5))); }},
        {"updateItemQty", [this] { await(cart->updateItemQty(0, 4)); }},
        {"setItemDiscount", [this] { await(cart->setItemDiscount(1, 50)); }},
        {"linkCustomer", [this] { await(cart->linkCustomer({"c1", "Dara", {}, {}, {}, 10, 0.1})); }},
        {"unlinkCustomer", [this] { await(cart->unlinkCustomer()); }},
        {"removeItem", [this] { await(cart->removeItem(0)); }},
        {"removeToZero", [this] { await(cart->updateItemQty(0, 0)); }},
        {"loadFromDraft", [this] { await(cart->loadFromDraft(ParkedSale{.items = {line("c", 1, 5.0)}, .total = 1})); }},
        {"loadFailing", [this] { await(cart->loadFromDraft(ParkedSale{.items = {line("c", 0, 5.0)}, .total = 1})); }},
    };
    QList<CartState> published;
    QObject scope;
    cart->listen(&scope, [&published](const CartState &, const CartState &now) { published.append(now); });
    for (const auto &[name, run] : operations) {
        SCOPED_TRACE(name);
        published.clear();
        // The display count is taken just before the run, so the check covers this operation
        // alone.
        const int updates = displayUpdates;
        run();
        ASSERT_EQ(published.size(), 1);
        EXPECT_EQ(displayUpdates, updates + 1);
        EXPECT_EQ(published.front(), cart->state());
        // Recalculating a finished state must change nothing, which shows that the published
        // totals belong to the published lines. The failing load ends in error and is left out, as
        // its amounts are the stored ones.
        if (cart->state().status == CartStatus::idle) {
            EXPECT_EQ(cart->state(), CartCubit::calculated(cart->state()));
            EXPECT_EQ(display->total(), cart->state().total);
        }
    }
}

// With three lines, index 3 is the first one out of range. A quantity of 0 normally removes a
// line, yet with index -1 it must leave the cart alone. The unchanged counters show that no state
// is published at all, not merely an equal one.
TEST_F(CartCubitTest, NothingHappensForZeroQuantityOrAnIndexOutOfRange) {
    await(cart->addItem(product("a", 1)));
    await(cart->addItem(product("b", 1)));
    await(cart->addItem(product("c", 1)));
    const CartState before = cart->state();
    const int updates = displayUpdates;
    const int seen = announced;
    await(cart->addItem(product("d", 1), {.qty = 0}));
    await(cart->addItem(product("d", 1), {.qty = -2}));
    await(cart->updateItemQty(9, 4));
    await(cart->updateItemQty(-1, 0));
    await(cart->removeItem(3));
    await(cart->setItemDiscount(9, 50));
    EXPECT_EQ(cart->state(), before);
    EXPECT_EQ(displayUpdates, updates);
    EXPECT_EQ(announced, seen);
}

TEST_F(CartCubitTest, QuantityChangesAndRemoval) {
    await(cart->addItem(product("a", 2.0)));
    await(cart->addItem(product("b", 3.0)));
    // Index 1 is "a", because "b" was added later and went on top: 4 × 2.00 = 8.00, plus 3.00 for
    // "b".
    await(cart->updateItemQty(1, 4));
    EXPECT_EQ(cart->state().items[1].qty, 4);
    EXPECT_EQ(cart->state().items[1].lineTotal, 8.0);
    EXPECT_EQ(cart->state().total, 11.0);

    await(cart->updateItemQty(0, 0)); // removes "b"
    ASSERT_EQ(cart->state().items.size(), 1);
    EXPECT_EQ(cart->state().items[0].productId, "a");

    // Removing the last line must lead back to the default state in every compared field, not just
    // to an empty list.
    await(cart->removeItem(0));
    EXPECT_EQ(cart->state(), CartState{});
    EXPECT_EQ(display->total(), 0.0);
    EXPECT_TRUE(display->items().isEmpty());
}

// One discount as entered, the percentage the cart should store for it, and the resulting total of
// a line whose gross is 2 × 8.00 = 16.00.
struct DiscountCase {
    const char *name;
    double percent;
    double stored;
    double lineTotal;
};

class CartDiscountClamp : public testing::TestWithParam<DiscountCase> {};

TEST_P(CartDiscountClamp, StoredWithinZeroToHundred) {
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    await(cart->addItem(product("a", 8.0), {.qty = 2}));
    // Out-of-range input is brought to the nearer bound, infinity included, while NaN becomes 0.
    // NaN needs a rule of its own, since it compares false with both bounds; if it were stored,
    // the recalculation would reject the line and the status would not be idle.
    await(cart->setItemDiscount(0, GetParam().percent));
    const auto &l = cart->state().items[0];
    EXPECT_EQ(l.discountPct, GetParam().stored);
    EXPECT_EQ(l.lineTotal, GetParam().lineTotal);
    EXPECT_EQ(cart->state().total, GetParam().lineTotal);
    EXPECT_EQ(cart->state().status, CartStatus::idle);
}

INSTANTIATE_TEST_SUITE_P(
    Percents, CartDiscountClamp,
    testing::Values(DiscountCase{"above", 150, 100, 0.0}, DiscountCase{"negative", -5, 0, 16.0},
                    DiscountCase{"quarter", 25, 25, 12.0}, DiscountCase{"full", 100, 100, 0.0},
                    DiscountCase{"nan", std::nan(""), 0, 16.0},
                    DiscountCase{"infinite", std::numeric_limits<double>::infinity(), 100, 0.0}),
    [](const auto &info) { return std::string(info.param.name); });

// Totals of a restored cart, recalculated from its lines.
struct TotalsCase {
    const char *name;
    QList<PosCartItemEntity> lines;
    // Decides how to read the amounts below: with idle they are computed from the lines, with
    // error they are the stored 99, 9 and 90.
    CartStatus status;
    double subtotal;
    double discount;
    double total;
    std::optional<QString> error;
};

class CartTotals : public testing::TestWithParam<TotalsCase> {};

TEST_P(CartTotals, Recalculated) {
    const auto &c = GetParam();
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    // The stored amounts differ from every computed result in the table, so the expectations show
    // which of the two the cart ended up with.
    await(cart->loadFromDraft(ParkedSale{.items = c.lines, .subtotal = 99, .discountAmount = 9, .total = 90}));
    const auto &s = cart->state();
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.subtotal, c.subtotal);
    EXPECT_EQ(s.discountAmount, c.discount);
    EXPECT_EQ(s.taxAmount, 0.0);
    EXPECT_EQ(s.total, c.total);
    EXPECT_EQ(s.errorMessage, c.error);
    EXPECT_FALSE(s.isCalculating);
}

const double inf = std::numeric_limits<double>::infinity();

// In twoLines, 2 × 1.50 + 10.00 = 13.00, and 25 % of 10.00 gives the 2.50 discount. The overflow
// cases use finite inputs, which is why their message differs from that for invalid values: 10 ×
// 1e308 exceeds a double within one line, while two lines of 1.7e308 each fit and only their sum
// does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, CartTotals,
    testing::Values(
        TotalsCase{"twoLines", {line("a", 2, 1.50), line("b", 1, 10.00, 25)}, CartStatus::idle, 13.0, 2.5, 10.5, {}},
        TotalsCase{"noLines", {}, CartStatus::idle, 0.0, 0.0, 0.0, {}},
        TotalsCase{"discountAboveHundredCountsGrossOnly",
                   {line("a", 1, 10.0, 150), line("b", 1, 4.0)}, CartStatus::idle, 14.0, 10.0, 4.0, {}},
        // A failed recalculation keeps the parked sale's stored amounts.
        TotalsCase{"zeroQuantity", {line("a", 0, 1.0)}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Invalid cart item values")},
        TotalsCase{"negativePrice", {line("a", 1, -1.0)}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Invalid cart item values")},
        TotalsCase{"nanDiscount", {line("a", 1, 1.0, std::nan(""))}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Invalid cart item values")},
        TotalsCase{"infinitePrice", {line("a", 1, inf)}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Invalid cart item values")},
        TotalsCase{"grossOverflows", {line("a", 10, 1e308)}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Cart calculation overflow")},
        TotalsCase{"subtotalOverflows", {line("a", 1, 1.7e308), line("b", 1, 1.7e308)}, CartStatus::error, 99, 9, 90,
                   QStringLiteral("Cart calculation overflow")}),
    [](const auto &info) { return std::string(info.param.name); });

// The cart after a run of mixed changes holds what rounding each amount through the formatter's
// rule, step by step, gives: the lines' gross, total and discount, then the running sums.
TEST_F(CartCubitTest, TotalsEqualTheStepwiseRoundedTotals) {
    // The value is a quantity for 'a' and 'q', a percentage for 'd', and is ignored for 'r'.
    struct Step {
        char kind; // 'a' add, 'q' quantity, 'd' discount, 'r' remove
        int at;    // a product for 'a', a line otherwise
        double value;
    };
    // The last three make sums, then a line, of a billion dollars and more.
    const QList<double> prices{3.25, 1.15, 0.35, 4.99, 0.25, 19.99, 2.675, 1000.005, 0.01, 7.5,
                               600000000.125, 500000000.335, 1234567890.555};
    // Bounds the products the random run may pick to the first ten prices, so the very large ones
    // occur only in the last written run.
    const int everyday = 10;
    // A new product goes to index 0, so a 'd' at 0 right after it discounts that line. In the
    // second run product 6 lies above product 3: 'q' at 1 sets product 3 to 11, adding it again
    // merges to 12 in place, and 'r' at 0 removes product 6.
    const QList<QList<Step>> runs{
        {{'a', 0, 1}, {'d', 0, 10}, {'a', 1, 3}, {'d', 0, 10}, {'a', 2, 1}, {'d', 0, 10}},
        {{'a', 3, 2}, {'d', 0, 15}, {'a', 6, 7}, {'d', 0, 33.3}, {'q', 1, 11}, {'a', 3, 1}, {'r', 0, 0}},
        {{'a', 7, 1}, {'d', 0, 50}, {'a', 8, 99}, {'d', 0, 12.5}, {'a', 5, 3}, {'d', 0, 100}, {'q', 2, 0}},
        {{'a', 10, 1}, {'a', 0, 1}, {'a', 11, 1}, {'d', 0, 33.3}, {'r', 0, 0}, {'a', 10, 1}, {'a', 12, 1},
         {'d', 0, 12.5}, {'q', 1, 3}, {'r', 0, 0}, {'r', 0, 0}},
    };
    // The seed is fixed and the values are taken with a plain modulo, so the same steps come out
    // on every run and a failure can be repeated.
    std::mt19937 random(7);
    QList<Step> mixed;
    for (int i = 0; i < 300; ++i) {
        const int kind = int(random() % 4);
        // Equal products merge, so there are at most ten lines, while the indexes below run from 0
        // to 11. Some steps therefore miss the list and must change nothing. Quantities for 'q'
        // include 0, which removes the line, and discounts run from 0 to 100 in steps of 0.05.
        if (kind == 0) mixed.append({'a', int(random() % everyday), double(1 + random() % 9)});
        else if (kind == 1) mixed.append({'q', int(random() % 12), double(random() % 12)});
        else if (kind == 2) mixed.append({'d', int(random() % 12), double(random() % 2001) / 20.0});
        else mixed.append({'r', int(random() % 12), 0});
    }
    auto all = runs;
    all.append(mixed);

    for (qsizetype r = 0; r < all.size(); ++r) {
        SCOPED_TRACE(r);
        auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
        for (const Step &step : all.at(r)) {
            if (step.kind == 'a') {
                await(cart->addItem(product(QString::number(step.at), prices.at(step.at)), {.qty = qint64(step.value)}));
            } else if (step.kind == 'q') {
                await(cart->updateItemQty(step.at, qint64(step.value)));
            } else if (step.kind == 'd') {
                await(cart->setItemDiscount(step.at, step.value));
            } else {
                await(cart->removeItem(step.at));
            }
            // Checked after every step rather than at the end, so a wrong intermediate state
            // cannot be hidden by a later change.
            const CartState &s = cart->state();
            double subtotal = 0.0;
            double discount = 0.0;
            for (const auto &l : s.items) {
                // The gross is rounded before the discount is taken from it, and the result again.
                // For 1.15 × 3 that means 3.45 first, then 3.105 less 10 % as 3.11.
                const double gross = MoneyFormatter::roundToCents(l.unitPrice * double(l.qty));
                const double total =
                    std::max(MoneyFormatter::roundToCents(gross - (l.discountPct / 100.0) * gross), 0.0);
                EXPECT_EQ(l.lineTotal, total);
                // The discount is derived from the rounded line total, and the sum is rounded
                // after each addition so that binary error does not build up over many lines.
                discount = MoneyFormatter::roundToCents(discount + MoneyFormatter::roundToCents(gross - total));
                subtotal = MoneyFormatter::roundToCents(subtotal + gross);
            }
            ASSERT_EQ(s.status, CartStatus::idle);
            EXPECT_EQ(s.subtotal, subtotal);
            EXPECT_EQ(s.discountAmount, discount);
            EXPECT_EQ(s.total, MoneyFormatter::roundToCents(subtotal - discount));
        }
    }
}

// The cart's rounding gives the formatter's own to the bit: at ties, next to them, on binary
// noise, at the sign, past the range it works in and for values that are no amount at all.
TEST(CentRounding, GivesTheFormattersResultToTheBit) {
    // Comparing bytes tells 0.0 from -0.0, which == would not. NaN is handled first, because two
    // NaNs may differ in their bits and both still be right.
    const auto same = [](double value) {
        const double fast = roundedToCents(value);
        const double text = MoneyFormatter::roundToCents(value);
        if (std::isnan(text)) return std::isnan(fast);
        return std::memcmp(&fast, &text, sizeof fast) == 0;
    };
    const double inf = std::numeric_limits<double>::infinity();
    QList<double> values{0.0,   -0.0,  0.005, 0.004999, 1.005, 2.925, 0.125, -2.925, 1.15 * 3, 3.105, 0.35 * 3,
                         1e9,   -1e9,  999999999.995, 123456789.125, 5e-324, 1e300, std::nan(""), inf, -inf};
    // Covers each half-cent from 0.005 to 999.995 with the next double on either side, where one
    // bit decides the direction. i / 1000.0 and i * 0.001 mean the same amount but can differ in
    // the last bit.
    for (int i = 0; i < 100000; ++i) {
        const double tie = i / 100.0 + 0.005;
        values << tie << std::nextafter(tie, 0.0) << std::nextafter(tie, inf) << -tie << i / 1000.0 << i * 0.001;
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        // Amounts like those of a cart line: a price up to 4999.99, a quantity from 1 to 40, and
        // the discount expression applied to a rounded gross.
        const double price = double(random() % 500000) / 100.0;
        const double gross = MoneyFormatter::roundToCents(price * double(1 + random() % 40));
        const double percent = double(random() % 10001) / 100.0;
        values << price * double(1 + random() % 40) << gross - (percent / 100.0) * gross
               << std::uniform_real_distribution<double>(-2e9, 2e9)(random);
        // Any 64-bit pattern read as a double, which also reaches subnormals, huge magnitudes,
        // infinities and NaNs. memcpy does this without breaking the aliasing rules.
        const std::uint64_t bits = random();
        double anything = 0.0;
        std::memcpy(&anything, &bits, sizeof anything);
        values << anything;
    }
    // Every mismatch is counted, but only the first five are printed, in hexadecimal so that the
    // exact bits can be read.
    int different = 0;
    for (const double value : values)
        if (!same(value) && ++different <= 5) ADD_FAILURE() << std::hexfloat << value;
    EXPECT_EQ(different, 0);
}

// A line with quantity 0 puts the cart in error but both lines stay, so the cashier can still
// remove the bad one. That removal recalculates, and success clears the status and the message.
TEST_F(CartCubitTest, FailedRecalculationRecoversOnTheNextGoodOne) {
    await(cart->loadFromDraft(ParkedSale{.items = {line("a", 0, 2.0), line("b", 1, 3.0)}}));
    EXPECT_EQ(cart->state().status, CartStatus::error);
    EXPECT_EQ(cart->state().items.size(), 2);
    await(cart->removeItem(0));
    EXPECT_EQ(cart->state().status, CartStatus::idle);
    EXPECT_FALSE(cart->state().errorMessage);
    EXPECT_EQ(cart->state().total, 3.0);
}

TEST_F(CartCubitTest, ParkedSaleCouponAndCustomer) {
    const PosCustomerEntity dara{"c1", "Dara", {}, {}, {}, 120, 1.2};
    await(cart->loadFromDraft(ParkedSale{.items = {line("a", 1, 5.0)}, .customer = dara,
                                         .couponCode = QStringLiteral("SAVE5"), .loyaltyPointsUsed = 50}));
    // The code is kept beside its error and takes nothing off the total; neither do the 50 loyalty
    // points, so the total stays at 5.00.
    EXPECT_EQ(cart->state().couponError, "Failed to validate coupon");
    EXPECT_EQ(cart->state().couponCode, "SAVE5");
    EXPECT_EQ(cart->state().customer, dara);
    EXPECT_EQ(cart->state().total, 5.0);
    EXPECT_EQ(display->customer(), dara);

    // The points belong to the customer and go with them; the coupon does not.
    await(cart->unlinkCustomer());
    EXPECT_EQ(cart->state().loyaltyPointsUsed, 0);
    EXPECT_FALSE(cart->state().customer);
    EXPECT_EQ(cart->state().couponCode, "SAVE5"); // only a new cart drops it

    // The optional holds a value here, but an empty code counts as no coupon, and the error of the
    // previous sale is gone.
    await(cart->loadFromDraft(ParkedSale{.items = {line("a", 1, 5.0)}, .couponCode = QString()}));
    EXPECT_FALSE(cart->state().couponError);
}

TEST_F(CartCubitTest, LinkingACustomerChangesNoAmount) {
    await(cart->addItem(product("a", 2.5)));
    const double total = cart->state().total;
    await(cart->linkCustomer({"c1", "Dara", {}, {}, {}, 10, 0.1}));
    EXPECT_EQ(cart->state().customer->id, "c1");
    EXPECT_EQ(cart->state().total, total);
}

TEST_F(CartCubitTest, EveryPublishedStateReachesTheDisplayEvenWhenNotReannounced) {
    await(cart->addItem(product("a", 1.0)));
    EXPECT_EQ(displayUpdates, 1 + 1); // the lines with their totals
    EXPECT_EQ(display->items(), cart->state().items);

    // Not awaited: clearCart has finished when it returns, so the counter can be read on the next
    // line.
    cart->clearCart();
    const int seen = announced;
    cart->clearCart(); // already empty: listeners hear nothing new
    EXPECT_EQ(announced, seen);
    // One update for the first state, one for addItem and one for each clearCart. The second
    // clearCart publishes an equal state, which reaches the display though the listeners are not
    // called.
    EXPECT_EQ(displayUpdates, 1 + 1 + 2);
}

TEST_F(CartCubitTest, ClearCartDropsEverything) {
    // The zero quantity is deliberate: the cart starts in error, with a message, a coupon, a
    // customer and points, so clearing has something to reset in each of them.
    await(cart->loadFromDraft(ParkedSale{.items = {line("a", 0, 1.0)}, .customer = PosCustomerEntity{"c", "C", {}, {}, {}, 0, 0.0},
                                         .couponCode = QStringLiteral("X"), .loyaltyPointsUsed = 5}));
    cart->clearCart();
    EXPECT_EQ(cart->state(), CartState{});
}

// --- the state record ---

TEST(CartState, CopyRules) {
    CartState s;
    s.items = {line("a", 1, 1.0), line("b", 1, 2.0)};
    s.customer = PosCustomerEntity{"c", "C", {}, {}, {}, 0, 0.0};
    s.couponCode = QStringLiteral("X");
    s.errorMessage = QStringLiteral("boom");
    s.isCalculating = true;

    // with copies the state and applies the lambda to the copy, so fields the lambda does not
    // touch carry over and s stays as it was.
    const CartState kept = with(s, [](auto &c) { c.total = 3.0; });
    EXPECT_EQ(kept.customer, s.customer);
    EXPECT_EQ(kept.errorMessage, "boom");
    EXPECT_EQ(kept.couponCode, "X");
    EXPECT_EQ(kept.total, 3.0);

    // A recalculated cart is never still calculating, and keeps the parked coupon.
    const CartState recalculated = CartCubit::calculated(s);
    EXPECT_FALSE(recalculated.isCalculating);
    EXPECT_EQ(recalculated.couponCode, "X");
    EXPECT_EQ(recalculated.customer, s.customer);

    const CartState cleared = with(s, [](auto &c) {
        c.customer.reset();
        c.errorMessage.reset();
    });
    EXPECT_FALSE(cleared.customer);
    EXPECT_FALSE(cleared.errorMessage);
    EXPECT_EQ(cleared.couponCode, "X");

    // Equality depends on the order of the lines: the same two lines swapped make a different
    // state.
    CartState reordered = kept;
    EXPECT_EQ(reordered, kept);
    reordered.items = {kept.items[1], kept.items[0]};
    EXPECT_NE(reordered, kept);
}

TEST(CartState, EmptyMeansNoLinesWhateverTheQuantity) {
    EXPECT_TRUE(CartState{}.isEmpty());
    CartState one;
    // The quantity is 0, yet the line is still there to be shown and removed, so the cart is not
    // empty.
    one.items = {line("a", 0, 1.0)};
    EXPECT_FALSE(one.isEmpty());
}

} // namespace
