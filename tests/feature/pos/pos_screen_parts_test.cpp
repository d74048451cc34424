// The rules of the selling screen's parts, as tables: layout widths, badges, grid columns,
// availability, prices, stock checks, the discount field, the totals and the KHQR dialog.

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.h"
#include "core/services/user.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/selling/order_summary.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/pos_stock_checks.h"
#include "feature/pos/presentation/selling/product_grid.h"

#include "support/async.h"
#include "support/fake_display_windows.h"
#include "support/readable_controls.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Builds small products, variants and cart lines and checks the selling screen's rules and widgets
// against tables of expected values, with no server and no sign-in. The first tests call static
// rule functions with plain values. Later ones build real widgets, drive them with clicks, keys
// and resizes, and read the result back through object names. The builders share the product id
// "p1", so a cart line matches its product in the stock checks. Language, texts and the
// application font are process-wide, so the tests that change them put them back.
PosVariantEntity variantOf(QString id, qint64 stock, double price = 2.0) {
    PosVariantEntity v;
    v.id = std::move(id);
    v.name = v.id;
    v.stockQty = stock;
    v.price = price;
    return v;
}

// A non-empty list sets the flag by itself. The last parameter serves the odd case of a product
// flagged with variants while its list is empty. The price of 1.5 differs from the 2.0 a variant
// gets by default, so a price text shows which of the two was used.
PosProductEntity productOf(qint64 stock, QList<PosVariantEntity> variants = {}, bool hasVariants = false) {
    PosProductEntity p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Iced coffee");
    p.price = 1.5;
    p.stockQty = stock;
    p.variants = std::move(variants);
    p.hasVariants = hasVariants || !p.variants.isEmpty();
    return p;
}

// The line total follows the quantity, so 3 pieces come to 4.50. Without a variant id the line
// stands for the plain product.
PosCartItemEntity lineOf(qint64 qty, std::optional<QString> variant = std::nullopt) {
    PosCartItemEntity line;
    line.productId = QStringLiteral("p1");
    line.variantId = std::move(variant);
    line.name = QStringLiteral("Iced coffee");
    line.qty = qty;
    line.unitPrice = 1.5;
    line.lineTotal = 1.5 * double(qty);
    return line;
}

// The widths are picked on both sides of a limit, such as 699 and 700, so moving a limit by one
// pixel fails here.
TEST(PosScreenLayout, WidthsBadgesAndColumns) {
    EXPECT_FALSE(PosScreen::isWideFor(699));
    EXPECT_TRUE(PosScreen::isWideFor(700));
    // The first element has to name std::pair: the bare braces after it give the compiler nothing
    // to deduce the element type from.
    for (auto [window, panel] : {std::pair{700, 320}, {1000, 380}, {1200, 420}})
        EXPECT_EQ(PosScreen::cartPanelWidthFor(window), panel) << window;
    struct Badge {
        qsizetype count;
        int cap;
        const char *text;
    };
    // A count equal to the cap is still written out and the first one above it turns into the cap
    // with a plus: 99 stays "99", 100 becomes "99+". A count of 0 gives an empty text, so no badge
    // has to be drawn for it.
    for (const Badge &b : {Badge{0, 99, ""}, {3, 99, "3"}, {99, 99, "99"}, {100, 99, "99+"}, {9, 9, "9"}, {10, 9, "9+"}})
        EXPECT_EQ(PosScreen::countBadge(b.count, b.cap), QString::fromLatin1(b.text)) << b.count;
    for (auto [window, columns] : {std::pair{599, 2}, {600, 3}, {949, 3}, {950, 4}})
        EXPECT_EQ(ProductGrid::columnsFor(window), columns) << window;
}

// The user name is a fallback and is returned exactly as stored, spaces included. First and last
// name are trimmed and then joined with one space, so " Dara " and " Chan " give "Dara Chan".
TEST(PosScreenLayout, CashierNames) {
    auth::User user;
    user.userName = QStringLiteral(" dara ");
    EXPECT_EQ(PosScreen::cashierDisplayName(std::nullopt), QString());
    EXPECT_EQ(PosScreen::cashierDisplayName(user), QStringLiteral(" dara "));
    user.firstName = QStringLiteral(" Dara ");
    user.lastName = QStringLiteral(" Chan ");
    EXPECT_EQ(PosScreen::cashierDisplayName(user), QStringLiteral("Dara Chan"));
}

// The low badge starts below 5 pieces of the product's own stock: 4 has it, 5 does not. The row
// with variants of 0, 3 and 1 adds up to 4 and still carries no badge, so variant stock is not
// measured against that limit. Its price text spans the lowest and highest variant price.
TEST(ProductGridRules, AvailabilityBadgesAndPrices) {
    struct Case {
        PosProductEntity product;
        bool inStock;
        std::optional<QString> badge;
        QString price;
    };
    // Badges are compared as text keys, so these rows hold in whatever language is set.
    const QString out = QStringLiteral("pos.products.out_of_stock_badge");
    const QString low = QStringLiteral("pos.products.low_stock_badge");
    const Case cases[] = {
        {productOf(4), true, low, QStringLiteral("$1.50")},
        {productOf(5), true, std::nullopt, QStringLiteral("$1.50")},
        {productOf(0), false, out, QStringLiteral("$1.50")},
        // Variants decide, not the product's own stock.
        {productOf(9, {variantOf("a", 0), variantOf("b", 0)}), false, out, QStringLiteral("$2.00")},
        {productOf(0, {variantOf("a", 0, 2.0), variantOf("b", 3, 3.5), variantOf("c", 1, 2.0)}), true, std::nullopt,
         QStringLiteral("$2.00 - $3.50")},
        // Flagged with variants but none delivered: its own stock and price.
        {productOf(2, {}, true), true, low, QStringLiteral("$1.50")},
    };
    for (const auto &c : cases) {
        const bool inStock = ProductGrid::isInStock(c.product);
        EXPECT_EQ(inStock, c.inStock) << c.price.toStdString();
        // The badge rule is told whether the product is out of stock instead of working it out, so
        // both calls must be fed from the same product.
        EXPECT_EQ(ProductGrid::badgeKey(c.product, !inStock), c.badge) << c.price.toStdString();
        EXPECT_EQ(ProductGrid::priceDisplay(c.product), c.price);
    }
}

TEST(ProductGridRules, CardsShowCartCountsAndDropTapsWhenOutOfStock) {
    ProductGrid grid;
    grid.resize(800, 600);
    // The column count follows the window width given here, not the grid's own size. 800 falls
    // between 600 and 949 and so gives 3 columns.
    grid.setWindowWidthForLayout(800);
    PosProductEntity sold = productOf(10);
    PosProductEntity gone = productOf(0);
    gone.id = QStringLiteral("p2");
    QList<QString> taps;
    grid.setOnProductTap([&](const PosProductEntity &p) { taps << p.id; });
    // The second argument maps product ids to the quantity in the cart. 120 must appear in full,
    // as a card's badge has no "99+" form. The sold-out product also has a count, which must not
    // bring back its add button.
    grid.setProducts({sold, gone}, {{QStringLiteral("p1"), 120}, {QStringLiteral("p2"), 3}});
    ASSERT_EQ(grid.cards().size(), 2);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.cards().at(0)->findChild<QLabel *>(QStringLiteral("cartBadge"))->text(), QStringLiteral("120"));
    EXPECT_EQ(grid.cards().at(1)->findChild<QWidget *>(QStringLiteral("addToCart")), nullptr);
    // The sold-out card is clicked first, so a tap let through by mistake would stand in the list
    // ahead of "p1".
    QTest::mouseClick(grid.cards().at(1), Qt::LeftButton);
    QTest::mouseClick(grid.cards().at(0), Qt::LeftButton);
    EXPECT_EQ(taps, QList<QString>{QStringLiteral("p1")});
    grid.setProducts({}, {});
    EXPECT_NE(grid.findChild<QWidget *>(QStringLiteral("productGridEmpty")), nullptr);
}

// In the application's own look a card's add button has room for its whole label, in both
// languages and whether the product is in the cart or not.
TEST(ProductGridRules, TheAddButtonShowsItsWholeLabel) {
    // Kept as a named local so that it lasts to the end of the test; a temporary would be gone
    // before the first grid is built.
    const testing_support::AppLookScope look;
    for (const char *language : {"en", "km"}) {
        SCOPED_TRACE(language);
        // The shipped texts are needed because the length of the real label is what has to fit in
        // the button.
        Localization::instance().setTexts(QString::fromLatin1(language), testing_support::readShippedTexts(QString::fromLatin1(language)));
        Localization::instance().setLanguage(QString::fromLatin1(language));
        ProductGrid grid;
        grid.resize(800, 600);
        grid.setWindowWidthForLayout(800);
        // A second id is needed so the cart count reaches one card only: the grid then shows one
        // button in each state.
        PosProductEntity held = productOf(10);
        held.id = QStringLiteral("p2");
        grid.setProducts({productOf(10), held}, {{QStringLiteral("p2"), 2}});
        grid.show();
        // The layout runs while events are handled; before that the buttons do not have their
        // final sizes to measure.
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.findChildren<QPushButton *>(QStringLiteral("addToCart")).size(), 2);
        // Joining the clipped controls into one string makes a failure print which ones are too
        // small, not just how many.
        EXPECT_EQ(testing_support::clippedControls(&grid).join(QStringLiteral("; ")).toStdString(), "");
    }
    // The localization object outlives this test, so the language and both text sets are put back
    // for the tests that follow.
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// A tap has three outcomes: add the product, warn, or ask for a variant. The quantity already in
// the cart counts against the stock, so a stock of 1 with 1 in the cart refuses the next piece.
// The warning names the stock, not what is left of it.
TEST(SaleStockChecks, ProductTaps) {
    using Kind = stock_checks::TapDecision::Kind;
    const QString insufficient1 = stock_checks::insufficientStock(1);
    PosProductEntity scanned = productOf(0, {variantOf("v", 2)});
    // A scan delivers the product together with the variant its code belongs to. That variant is
    // then judged by its own stock of 2, though the product's own stock is 0, and no choice is
    // asked for.
    scanned.scannedVariant = variantOf("v", 2);
    struct Case {
        const char *what;
        PosProductEntity product;
        QList<PosCartItemEntity> cart;
        Kind kind;
        QString warning;
    };
    const Case cases[] = {
        {"plain, none in cart", productOf(1), {}, Kind::add, {}},
        {"plain, stock already in cart", productOf(1), {lineOf(1)}, Kind::warn, insufficient1},
        {"plain, no stock", productOf(0), {}, Kind::warn, i18n("pos.products.out_of_stock")},
        {"flagged, no variants", productOf(3, {}, true), {}, Kind::warn,
         QStringLiteral("Variants are not available for this product. Please refresh.")},
        {"variants all empty", productOf(3, {variantOf("a", 0)}), {}, Kind::warn,
         i18n("pos.products.all_variants_out_of_stock")},
        {"variants with stock", productOf(0, {variantOf("a", 1)}), {}, Kind::chooseVariant, {}},
        {"scanned variant fits", scanned, {lineOf(1, QStringLiteral("v"))}, Kind::add, {}},
        {"scanned variant used up", scanned, {lineOf(2, QStringLiteral("v"))}, Kind::warn, stock_checks::insufficientStock(2)},
    };
    for (const auto &c : cases) {
        const auto decision = stock_checks::decideTap(c.product, c.cart);
        EXPECT_EQ(decision.kind, c.kind) << c.what;
        EXPECT_EQ(decision.warning, c.warning) << c.what;
    }
    // Choosing 3 of a variant with 5 while 3 are in the cart is refused; 2 is added.
    const QList<PosCartItemEntity> three{lineOf(3, QStringLiteral("a"))};
    // The limit is inclusive: 3 + 3 = 6 goes past 5 and is refused, while 3 + 2 = 5 uses up the
    // stock exactly and passes.
    EXPECT_EQ(stock_checks::refuseVariantChoice(variantOf("a", 5), 3, three, QStringLiteral("p1")),
              stock_checks::insufficientStock(5));
    EXPECT_EQ(stock_checks::refuseVariantChoice(variantOf("a", 5), 2, three, QStringLiteral("p1")), std::nullopt);
}

// The quantity is the new total for the line, not a step up or down. A product missing from the
// loaded list gives no refusal, since nothing is known about its stock. A loaded product without
// the line's variant counts as stock 0, so raising that line to 2 is refused.
TEST(SaleStockChecks, QuantityChanges) {
    PosProductState loaded;
    loaded.products = {productOf(2)};
    struct Case {
        const char *what;
        QList<PosCartItemEntity> cart;
        qint64 qty;
        PosProductState products;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {"raise beyond stock", {lineOf(2)}, 3, loaded, stock_checks::insufficientStock(2)},
        {"lower", {lineOf(3)}, 1, loaded, std::nullopt},
        {"product not loaded", {lineOf(2)}, 9, PosProductState{}, std::nullopt},
        {"variant not found counts as 0", {lineOf(1, QStringLiteral("x"))}, 2, loaded, stock_checks::insufficientStock(0)},
    };
    // The 0 is the line's position in the cart, which holds a single line in these rows.
    for (const auto &c : cases) EXPECT_EQ(stock_checks::refuseQuantity(c.cart, 0, c.qty, c.products), c.refusal) << c.what;
}

// The line discount keeps what is typed: a percent it cannot take says so and commits nothing,
// neither when the pause runs out nor on Enter.
struct CartDiscount : testing_support::ShippedEnglishTest {};

TEST_F(CartDiscount, KeepsWhatIsTypedAndCommitsOnlyAPercent) {
    // The form shown for a stored percent is rounded to a whole number and 0 shows as empty, while
    // text the cashier types is left alone. So 12.5 is displayed as "13", yet a typed "12.5" stays
    // and is committed as 12.5.
    EXPECT_EQ(CartDiscountField::displayForm(12.5), QStringLiteral("13"));
    EXPECT_EQ(CartDiscountField::displayForm(0), QString());

    // Time moves only through advance(), so the pause before a commit can be tested to the
    // millisecond without waiting.
    auto clock = std::make_shared<testing_support::ManualDisplayClock>();
    std::vector<double> commits;
    // Declared before the field, like the list of commits, because the field keeps using both.
    // Locals are destroyed in reverse order, so the field goes first.
    QLabel message;
    CartDiscountField field(0, [&](double pct) { commits.push_back(pct); }, clock, &message);
    field.show();
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    // Each refused text has its own reason: above the range, below it, not a number, or too many
    // decimals. An empty text is no error and means 0 percent.
    const struct {
        const char *typed;
        QString message;  // empty: committed
        std::optional<double> committed;
    } cases[] = {
        {"150", "Enter 100 or less", std::nullopt}, {"-5", "Enter 0 or more", std::nullopt},
        {"abc", invalid, std::nullopt},             {"1.2.3", invalid, std::nullopt},
        {"12.345", "Use at most 2 decimal places", std::nullopt},
        {"5%", invalid, std::nullopt},              {"12.5", {}, 12.5},
        {"100", {}, 100.0},                         {"", {}, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        commits.clear();
        testing_support::retypeKeyByKey(&field, QString::fromLatin1(c.typed));
        // The pause is 350 ms: after 349 nothing may be committed yet, and the next millisecond
        // ends it.
        clock->advance(std::chrono::milliseconds(349));
        EXPECT_TRUE(commits.empty());
        clock->advance(std::chrono::milliseconds(1));
        // Enter commits at once even when the pause has just done so. That is why an accepted
        // value is expected twice below, and a refused one not at all.
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(message.text(), c.message);
        if (c.committed) EXPECT_EQ(commits, (std::vector<double>{*c.committed, *c.committed}));
        else EXPECT_TRUE(commits.empty());
    }

    // A rebuild with focus leaves the text; without focus it follows the line, unless the text
    // is one the field refused.
    testing_support::retypeKeyByKey(&field, QStringLiteral("15"));
    field.setFocus();
    field.setPercent(100);
    // Focus is granted by the window system and may be missing in a run without an active window,
    // so this check is made only when the field has it.
    if (field.hasFocus()) EXPECT_EQ(field.text(), QStringLiteral("15"));
    // Enter settles the typed 15 before focus leaves, so the next setPercent meets a field with
    // nothing pending and may replace its text with 100.
    QTest::keyClick(&field, Qt::Key_Return);
    field.clearFocus();
    field.setPercent(100);
    EXPECT_EQ(field.text(), QStringLiteral("100"));
    testing_support::retypeKeyByKey(&field, QStringLiteral("-1"));
    QTest::keyClick(&field, Qt::Key_Return);
    // The refused "-1" has to survive this call. If it were overwritten, the cashier would lose
    // the text the message is about.
    field.setPercent(20);
    EXPECT_EQ(field.text(), QStringLiteral("-1"));
    // Another line in this row: its percent shows and the message goes.
    field.rebind(20);
    EXPECT_EQ(field.text(), QStringLiteral("20"));
    EXPECT_EQ(message.text(), QString());
}

// The summary listens to the cart and the payment holder, so its labels must change on
// setCashReceived alone, without being rebuilt.
TEST(OrderSummaryTotals, ChangeShortfallAndRiel) {
    auto display = std::make_shared<CustomerDisplayController>();
    auto cart = std::make_shared<CartCubit>(display);
    // The payment holder works without a repository here because the test only sets the cash
    // amount and never charges.
    auto payment = std::make_shared<PaymentCubit>(nullptr);
    PosProductEntity product = productOf(50);
    product.price = 12.34;
    testing_support::await(cart->addItem(product));
    // The default currency settings show both currencies, which is why a riel line is expected.
    // Turning that off is checked further down.
    OrderSummary summary(cart, payment, CurrencySettingsEntity{});
    auto label = [&](const char *name) { return summary.findChild<QLabel *>(QString::fromLatin1(name)); };
    EXPECT_EQ(label("summaryTotal")->text(), QStringLiteral("$12.34"));
    EXPECT_EQ(label("summaryTotalRiel")->text(), QStringLiteral("≈ ៛50,600"));
    struct Case {
        double cash;
        const char *key;
        const char *amount;
    };
    // The label tells which way the difference goes and the amount is always positive. Exact cash
    // counts as change of $0.00, one cent less is short by $0.01, and 20.00 - 12.34 leaves $7.66.
    for (const Case &c : {Case{12.34, "pos.payment.change_due", "$0.00"}, {12.33, "pos.payment.short_by", "$0.01"},
                          {20.0, "pos.payment.change_due", "$7.66"}}) {
        payment->setCashReceived(c.cash);
        EXPECT_EQ(label("summaryTenderLabel")->text(), i18n(QString::fromLatin1(c.key))) << c.cash;
        EXPECT_EQ(label("summaryTenderAmount")->text(), QString::fromLatin1(c.amount)) << c.cash;
    }
    payment->setCashReceived(0);
    // Cash of 0 means nothing has been entered, so the box is hidden instead of saying the sale is
    // short by the whole total. isVisibleTo is used because the summary itself is never shown, and
    // isVisible would be false in any case.
    EXPECT_FALSE(summary.findChild<QWidget *>(QStringLiteral("summaryTenderBox"))->isVisibleTo(&summary));
    CurrencySettingsEntity single;
    single.showDualCurrency = false;
    pos::CartItemRow row(cart->state().items.first(), 0, single, {});
    EXPECT_FALSE(row.rielLabel()->isVisibleTo(&row));
    PosCartItemEntity shirt = cart->state().items.first();
    shirt.name = QStringLiteral("Shirt");
    shirt.variantName = QStringLiteral("Red");
    EXPECT_EQ(pos::CartItemRow::lineName(shirt), QStringLiteral("Shirt(Red)"));
}

// With the theme's pixel-sized text the total still stands half as large again as the lines above it.
TEST(OrderSummaryTotals, TheTotalIsLargerUnderPixelSizedText) {
    const QFont before = QApplication::font();
    // The guard restores the font however the test ends, which matters because the application
    // font applies to all widgets created later.
    const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
    QFont pixels = before;
    // A QFont sized in pixels reports a point size of -1, so enlarging by points would go wrong
    // here. The total must scale the pixel size: 14 * 1.5 = 21.
    pixels.setPixelSize(14);
    QApplication::setFont(pixels);
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    OrderSummary summary(cart, std::make_shared<PaymentCubit>(nullptr), CurrencySettingsEntity{});
    EXPECT_EQ(summary.findChild<QLabel *>(QStringLiteral("summaryTotal"))->font().pixelSize(), 21);
}

// A long name gives way to the variant sold: at every width of the cart panel the row's two lines
// end with the whole variant, the name cut with an ellipsis, and the full text is its tooltip.
TEST(CartRowLayout, ALongNameIsCutBeforeItsVariant) {
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    // The line is taken from a real cart and only its names are replaced, so the other fields are
    // as the application fills them.
    testing_support::await(cart->addItem(productOf(50)));
    PosCartItemEntity line = cart->state().items.first();
    line.name = QStringLiteral("Organic Cotton Crew Neck T-Shirt Long Sleeve Premium");
    line.variantName = QStringLiteral("M, Navy");
    QScrollArea area;
    // With this the row follows the width of the viewport, as it does in the cart panel. No
    // horizontal scrolling means a name that is too long has to be cut.
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new pos::CartItemRow(line, 0, CurrencySettingsEntity{}, {});
    area.setWidget(row);
    area.show();
    for (const int width : {320, 360, 420, 700}) {
        area.resize(width, 300);
        QLabel *name = row->nameLabel();
        // The row lays itself out again after the resize: its name is fitted once it has its width.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            return row->width() == area.viewport()->width() && name->text().endsWith(QStringLiteral("(M, Navy)"));
        })) << name->text().toStdString() << " in " << name->width() << " px at " << width;
        const QFontMetrics metrics(name->font());
        // The rectangle is practically unlimited in height, so the result is the height the
        // wrapped text really needs at the label's width. It may then be compared with two lines.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, name->contentsRect().width(), 1 << 20), Qt::TextWordWrap, name->text());
        EXPECT_LE(needed.height(), 2 * metrics.lineSpacing()) << width;
        // At a generous width the whole name may fit, and then there is neither an ellipsis nor a
        // tooltip to check.
        if (name->text() != pos::CartItemRow::lineName(line)) {
            EXPECT_TRUE(name->text().contains(QStringLiteral("…(M, Navy)"))) << width;
            EXPECT_EQ(name->toolTip(), pos::CartItemRow::lineName(line)) << width;
        }
    }
    // A short name stays whole, and so does a line without a variant.
    PosCartItemEntity shirt = line;
    shirt.name = QStringLiteral("Shirt");
    shirt.variantName = QStringLiteral("Red");
    // The same row is given another line, so the cut name and its fit from the long text must not
    // linger.
    row->update(shirt, 0, CurrencySettingsEntity{});
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("Shirt(Red)"));
    // A width of 0 is what a row has before its first layout; the short name must come back whole
    // then too.
    EXPECT_EQ(pos::CartItemRow::fittedName(shirt, row->nameLabel()->font(), 0), QStringLiteral("Shirt(Red)"));
}

// The cart panel is 320 to 420 wide: at every width the row's remove button and amount stay inside.
TEST(CartRowLayout, EveryControlStaysInsideTheCartPanel) {
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    PosProductEntity product = productOf(50);
    product.name = QStringLiteral("Iced Coffee with Condensed Milk");
    product.sku = QStringLiteral("BEV-0001");
    testing_support::await(cart->addItem(product));
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        // One panel resized across the range, as a window is: the row changes its form in place.
        QScrollArea area;
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new pos::CartItemRow(cart->state().items.first(), 0, CurrencySettingsEntity{}, {});
        area.setWidget(row);
        area.show();
        // The order goes down from 700 to 320 and back up, so the row has to switch to two lines
        // and also return to one.
        for (const int width : {700, 420, 320, 360, 700}) {
            area.resize(width, 300);
            // One turn is not enough: the resize can make the row change its form, and that change
            // asks for another layout in a later turn.
            for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
            const QRect inside = area.viewport()->rect();
            for (const char *name : {"cartLineRemove", "cartLineAmount", "cartLineRiel", "cartDiscountField", "cartQtyPlus"}) {
                auto *part = row->findChild<QWidget *>(QString::fromLatin1(name));
                ASSERT_NE(part, nullptr) << name;
                const QRect at(part->mapTo(area.viewport(), QPoint(0, 0)), part->size());
                EXPECT_TRUE(inside.contains(at)) << name << " at width " << width << " in " << language;
                // A second check in the row's own coordinates: a child is clipped by its parent,
                // so a button could lie inside the viewport and still be cut off by the row.
                EXPECT_TRUE(row->rect().contains(QRect(part->mapTo(row, QPoint(0, 0)), part->size())))
                    << name << " cut by its row at width " << width << " in " << language;
            }
            // Only the two ends are fixed to a form. The widths between are free to use either, as
            // long as all controls stay inside.
            if (width == 320) EXPECT_TRUE(row->twoLines());
            if (width == 700) EXPECT_FALSE(row->twoLines());
        }
    }
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// The currency code is trimmed and compared without regard to case, so " khr " is taken as riel.
// Riel has no decimals, dollars carry both sign and code, and another currency falls back to its
// code before the amount.
TEST(BakongDialogRules, AmountLineQrDataAndSize) {
    BakongState state;
    state.currency = QStringLiteral(" khr ");
    state.amount = 50600;
    EXPECT_EQ(BakongPaymentDialogContent::amountLine(state), QStringLiteral("៛ 50,600"));
    state.currency = QStringLiteral("USD");
    state.amount = 12.34;
    EXPECT_EQ(BakongPaymentDialogContent::amountLine(state), QStringLiteral("$12.34 USD"));
    state.currency = QStringLiteral("THB");
    EXPECT_EQ(BakongPaymentDialogContent::amountLine(state), QStringLiteral("THB 12.34"));
    // The riel amount is the server's, never rounded to the riel step.
    state.currency = QStringLiteral("KHR");
    state.amount = 50649;
    EXPECT_EQ(BakongPaymentDialogContent::amountLine(state), QStringLiteral("៛ 50,649"));

    // The square follows the width between two bounds: 420 gives no more than 260, and 100 still
    // gives 200, so the code stays large enough to scan.
    for (auto [width, side] : {std::pair{420, 260}, {260, 232}, {100, 200}})
        EXPECT_EQ(BakongPaymentDialogContent::qrSide(width), side) << width;

    BakongState paid;
    paid.id = QStringLiteral("pay-1");
    paid.md5 = QStringLiteral("m5");
    paid.transactionId = QStringLiteral("tx-9");
    // The id is present but null, which has to count as missing: the payment's own id takes its
    // place. An id with a value, like "kept" below, is left as it came.
    paid.paymentData = JsonValue(Json{{"status", "paid"}, {"id", nullptr}});
    const Json data = buildBakongSaleQrData(paid).get();
    EXPECT_EQ(data, (Json{{"status", "paid"}, {"id", "pay-1"}, {"md5", "m5"}, {"bakong_transaction_id", "tx-9"}}));
    paid.paymentData = JsonValue(Json{{"id", "kept"}});
    EXPECT_EQ(buildBakongSaleQrData(paid).get()["id"], "kept");
    paid.paymentData.reset();
    paid.transactionId.reset();
    // Without payment data or a transaction the object is built from the payment's md5 and id
    // alone. The transaction key is left out, not written as null.
    EXPECT_EQ(buildBakongSaleQrData(paid).get(), (Json{{"md5", "m5"}, {"id", "pay-1"}}));
}

TEST(BakongDialogRules, PaidBodyShowsReferenceOnlyWithATransaction) {
    BakongPaymentDialogContent content;
    BakongState paid;
    paid.status = BakongStatus::paid;
    content.render(paid, {.onDone = [] {}});
    EXPECT_EQ(content.findChild<QLabel *>(QStringLiteral("bakongReference")), nullptr);
    paid.transactionId = QStringLiteral("tx-1");
    // The same content object is rendered twice, so the reference must appear in a body that has
    // already been drawn without one.
    content.render(paid, {.onDone = [] {}});
    QCoreApplication::processEvents();
    auto *reference = content.findChild<QLabel *>(QStringLiteral("bakongReference"));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->text(), QStringLiteral("tx-1"));
    // The paid body ends with the done action, so the close button is hidden. The dialog is not
    // shown yet, hence isVisibleTo.
    EXPECT_FALSE(content.findChild<QWidget *>(QStringLiteral("bakongClose"))->isVisibleTo(&content));
    paid.amount = 12.34;
    content.render(paid, {.onDone = [] {}});
    content.resize(420, 460);
    content.show();
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // save() does not create folders and returns false when one is missing, so the folder has to
    // exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(content.grab().toImage().save(folder + QStringLiteral("/bakong_dialog_paid.png")));
}

} // namespace
