/*
 * Checks what the customer display draws and how it moves between its welcome, cart, cash and
 * payment views. Most tests put JSON carts and payments into a controller, and the screen built on
 * that controller follows its changes; the tests then read texts, sizes and animation states from
 * the widgets. A few run the display window's entry over an in-process channel and send it calls
 * as the selling window would. The language, style sheet and palette belong to the whole
 * application, so fixtures and helpers that change them put them back. Some tests also save
 * pictures of the views next to the build's binaries.
 */
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "feature/pos/presentation/customer_display/customer_display_cart_view.h"
#include "feature/pos/presentation/customer_display/customer_display_format.h"
#include "feature/pos/presentation/customer_display/customer_display_idle_view.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_views.h"
#include "feature/pos/presentation/customer_display/customer_display_screen.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/qr_symbol.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include "feature/pos/presentation/customer_display/customer_display_shell.h"
#include "feature/pos/presentation/customer_display/customer_display_window.h"

#include "support/async.h"
#include "support/fake_window_channel.h"
#include "support/log_capture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantAnimation>

// Must stand before the ZXing include: with it the result's text() is a UTF-8 std::string, which
// the QR test passes to fromStdString.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using namespace pos;
using namespace pos::customer_display;

namespace {

// The line total is taken as given and not worked out from the other values, so the caller has to
// pass amounts that agree.
PosCartItemEntity line(QString name, qint64 qty, double unit, double discountPct, double lineTotal,
                       std::optional<QString> variant = {}, std::optional<QString> image = {}) {
    PosCartItemEntity item;
    item.name = std::move(name);
    item.qty = qty;
    item.unitPrice = unit;
    item.discountPct = discountPct;
    item.lineTotal = lineTotal;
    item.variantName = std::move(variant);
    item.imageUrl = std::move(image);
    return item;
}

// A cart as the display window receives it: no identifiers, read through the call reader.
Json cartJson(const QList<PosCartItemEntity> &items, double subtotal, double discount, double tax, double total,
              std::optional<std::pair<QString, qint64>> customer = {}) {
    Json lines = Json::array();
    for (const auto &item : items) {
        // A missing variant or picture is written as a JSON null, so the member is present in each
        // line. An optional holding an empty QString is different: it is written as an empty text.
        lines.push_back({{"name", item.name.toStdString()},
                         {"variant_name", item.variantName ? Json(item.variantName->toStdString()) : Json()},
                         {"qty", item.qty},
                         {"unit_price", item.unitPrice},
                         {"discount_pct", item.discountPct},
                         {"line_total", item.lineTotal},
                         {"image_url", item.imageUrl ? Json(item.imageUrl->toStdString()) : Json()}});
    }
    Json cart = {{"items", lines}, {"subtotal", subtotal}, {"discount_amount", discount}, {"tax_amount", tax},
                 {"total", total}};
    // The customer member is left out altogether when there is none, unlike the optional members
    // of a line.
    if (customer) cart["customer"] = {{"name", customer->first.toStdString()}, {"loyalty_points", customer->second}};
    return cart;
}

// The rate and the rounding step keep their defaults of 4100 and 100, on which the riel amounts in
// these tests rest.
CurrencySettingsEntity settings(bool khr, bool dual) {
    CurrencySettingsEntity s;
    s.khrEnabled = khr;
    s.showDualCurrency = dual;
    return s;
}

// The QR string and the md5 are fixed and do not follow the arguments, so tests can compare the
// string whatever amount they show.
CustomerDisplayPaymentData khqr(double amount, QString currency) {
    return {.qrString = QStringLiteral("00020101021229180014khqr@test5303840540512.505802KH6304ABCD"),
            .md5 = QStringLiteral("md5-1"), .amount = amount, .currency = std::move(currency),
            .status = CustomerDisplayPaymentStatus::showingQr, .cashGiven = std::nullopt};
}

class DisplayScreenTest : public ::testing::Test {
protected:
    // The language is set before the screen is built, so its first texts are English whatever ran
    // earlier.
    void SetUp() override {
        Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"), QStringLiteral("en"));
        screen = std::make_unique<CustomerDisplayScreen>(controller);
        screen->resize(1280, 800);
    }
    void TearDown() override {
        // The screen goes first, so it is no longer there to follow the language change. The reset
        // keeps a test that switched to Khmer from passing that on to the next one.
        screen.reset();
        Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"), QStringLiteral("en"));
    }

    void showCart(const QList<PosCartItemEntity> &items, double total, double discount = 0, double tax = 0,
                  std::optional<std::pair<QString, qint64>> customer = {}) {
        // The subtotal is gross, quantity times unit price before discounts, while the total and
        // the discount are taken as passed. A caller with a discounted line has to give both.
        double subtotal = 0;
        for (const auto &item : items) subtotal += double(item.qty) * item.unitPrice;
        controller->updateFromJson(cartJson(items, subtotal, discount, tax, total, customer));
    }
    // The index must exist, as at() does not accept one outside the list. The row belongs to the
    // view, so fetch it again after a cart change that may have removed it.
    customer_display::DisplayItemRow *row(int index) const { return screen->cartView()->rows().at(index)->row(); }

    // Declared before the screen and therefore destroyed after it, so the screen's controller
    // lasts as long as the screen does.
    std::shared_ptr<CustomerDisplayController> controller = std::make_shared<CustomerDisplayController>();
    std::unique_ptr<CustomerDisplayScreen> screen;
};

TEST(CustomerDisplayFormat, AmountTexts) {
    EXPECT_EQ(dollarText(12.5), "$12.50");
    // Half a cent rounds up. For riel, 12.50 × 4100 is 51,250, which goes up to 51,300 at a step
    // of 100.
    EXPECT_EQ(dollarText(0.125), "$0.13");
    EXPECT_EQ(rielText(12.5, CurrencySettingsEntity{}), "៛51,300");
    EXPECT_EQ(currencyText(12.5, "USD"), "USD 12.50");
    // The currency code is matched without regard to case or surrounding spaces. Riel gets its
    // sign and no decimals, dollars put the code after the amount, and another currency puts it in
    // front.
    const struct {
        double amount;
        const char *currency;
        const char *line;
    } cases[] = {{50000, "KHR", "៛ 50,000"}, {50000, " khr ", "៛ 50,000"}, {12.5, "usd", "12.50 USD"},
                 {12.5, "USD", "12.50 USD"}, {3, "thb", "THB 3.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatCustomerAmountLine(khqr(c.amount, QString::fromUtf8(c.currency))), QString::fromUtf8(c.line))
            << c.currency;
    // Riel beside a payment needs a dollar payment and riel switched on. The dual currency setting
    // does not matter here, as the first case has it off.
    EXPECT_TRUE(rielAppliesTo(khqr(1, "usd"), settings(true, false)));
    EXPECT_FALSE(rielAppliesTo(khqr(1, "KHR"), settings(true, true)));
    EXPECT_FALSE(rielAppliesTo(khqr(1, "USD"), settings(false, true)));
}

// A width of 300 gives 272, a little less than the card. A width of 200 is raised to the smallest
// side of 220, and 400 is held at the largest, 300.
TEST(CustomerDisplayQr, SideFollowsTheCardWidthWithinLimits) {
    EXPECT_EQ(QrSymbol::sideFor(200), 220);
    EXPECT_EQ(QrSymbol::sideFor(300), 272);
    EXPECT_EQ(QrSymbol::sideFor(400), 300);
}

TEST(CustomerDisplayQr, TheDrawnSymbolReadsBackAsTheServersStringAtLevelM) {
    const QString text = QStringLiteral("00020101021229180014khqr@test5303840540512.505802KH6304ABCD");
    // One byte of grey per pixel is what the Lum format of the barcode reader expects.
    const QImage image = QrSymbol::render(text, 272).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(272, 272));
    // The quiet margin is white.
    for (int i = 0; i < 272; ++i) {
        ASSERT_EQ(qGray(image.pixel(i, 0)), 255);
        ASSERT_EQ(qGray(image.pixel(0, i)), 255);
    }
    // The reader works on the image's own bytes without a copy, so the image must outlive the
    // call. The row length is passed because QImage pads its rows to a multiple of four bytes.
    const auto result = ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())});
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(QString::fromStdString(result.text()), text);
    EXPECT_EQ(result.ecLevel(), "M");
    // An empty text gives a null image, not a symbol with nothing in it.
    EXPECT_TRUE(QrSymbol::render(QString(), 272).isNull());
}

// The steps walk one screen through its states without rebuilding it. Lines decide between the
// full welcome and the cart; a KHQR or paid payment adds an overlay over either, while a cash
// tender gets a side panel and needs lines to show.
TEST_F(DisplayScreenTest, ChoosesTheViewsFromTheLinesAndThePayment) {
    EXPECT_TRUE(screen->showsFullWelcome());
    EXPECT_EQ(screen->overlay(), nullptr);

    // No lines: a cash tender has nothing to stand beside.
    controller->showCashPayment(10.0);
    EXPECT_TRUE(screen->showsFullWelcome());
    EXPECT_FALSE(screen->showsCashPanel());

    // No lines and a KHQR code: the welcome under the card.
    controller->showQrPayment(khqr(10, "USD"));
    EXPECT_TRUE(screen->showsFullWelcome());
    ASSERT_NE(screen->overlay(), nullptr);
    EXPECT_NE(screen->overlay()->qrView(), nullptr);

    showCart({line("Tea", 2, 2.5, 0, 5.0)}, 5.0);
    EXPECT_FALSE(screen->showsFullWelcome());
    EXPECT_FALSE(screen->showsCashPanel());
    ASSERT_NE(screen->overlay(), nullptr);  // the cart stays drawn under the card

    controller->markPaymentSuccess();
    ASSERT_NE(screen->overlay(), nullptr);
    EXPECT_NE(screen->overlay()->successView(), nullptr);

    // The cash tender replaces the paid one, so the thank-you overlay must go as the panel comes.
    controller->showCashPayment(5.0, 2.0);
    EXPECT_TRUE(screen->showsCashPanel());
    EXPECT_EQ(screen->overlay(), nullptr);

    controller->clearPayment();
    EXPECT_FALSE(screen->showsCashPanel());
    // The first 26 characters end just inside the word "lines", so this pins the view and its left
    // side but not the contents of the cart.
    EXPECT_EQ(screen->describe().left(26), "view=cart left=welcome lin");

    controller->clear();
    EXPECT_TRUE(screen->showsFullWelcome());
    EXPECT_EQ(screen->describe(), "view=welcome overlay=none");
}

TEST_F(DisplayScreenTest, CartRowsShowQuantitiesDiscountsAndGrossAmounts) {
    showCart({line("Green tea", 5, 2.0, 0, 10.0, QStringLiteral("Large")), line("Bun", 2, 1.5, 10, 2.7)}, 12.7, 0.3);
    const auto rows = screen->cartView()->rows();
    ASSERT_EQ(rows.size(), 2);
    // The badge counts lines and not units: there are seven units here.
    EXPECT_EQ(screen->cartView()->itemCountBadge()->text(), "2 items");

    EXPECT_EQ(row(0)->qtyText(), "5");
    EXPECT_EQ(row(0)->unitText(), "$2.00");
    EXPECT_EQ(row(0)->discountText(), "-");
    EXPECT_EQ(row(0)->grossText(), "");
    EXPECT_EQ(row(0)->lineTotalText(), "$10.00");
    // 10.00 × 4100 is 41,000, already a multiple of the step of 100.
    EXPECT_EQ(row(0)->rielText(), "៛41,000");

    EXPECT_EQ(row(1)->discountText(), "10%");
    // The gross amount, 2 × 1.50, appears because the line is discounted; the first line leaves
    // that text empty.
    EXPECT_EQ(row(1)->grossText(), "$3.00");
    EXPECT_EQ(row(1)->lineTotalText(), "$2.70");

    const TotalsPanel *totals = screen->cartView()->totals();
    // The subtotal is 5 × 2.00 + 2 × 1.50 = 13.00, and 0.30 off gives 12.70. In riel that is
    // 52,070, rounded to 52,100.
    EXPECT_EQ(totals->subtotalRow()->amountText(), "$13.00");
    // isHidden() asks whether the row itself was hidden. isVisible() would be false for each
    // widget here, because this test does not show the screen.
    EXPECT_FALSE(totals->discountRow()->isHidden());
    EXPECT_EQ(totals->discountRow()->amountText(), "-$0.30");
    EXPECT_TRUE(totals->taxRow()->isHidden());
    EXPECT_EQ(totals->dollarTotal()->text(), "$12.70");
    EXPECT_EQ(totals->rielTotal()->text(), "៛52,100");
    EXPECT_TRUE(totals->customerRow()->isHidden());

    // One line of five units counts as one line.
    showCart({line("Green tea", 5, 2.0, 0, 10.0)}, 10.0);
    EXPECT_EQ(screen->cartView()->itemCountBadge()->text(), "1 item");
}

// Riel beside a line needs both settings, while the riel total needs just riel switched on. The
// box with both totals and the row with the single one replace each other, so exactly one of them
// is not hidden in each case.
TEST_F(DisplayScreenTest, RielTextsFollowTheCurrencySettings) {
    const struct {
        bool khr, dual;
        bool lineRiel, rielTotal;
    } cases[] = {{true, true, true, true}, {true, false, false, true}, {false, true, false, false}};
    for (const auto &c : cases) {
        controller->updateCurrencySettings(settings(c.khr, c.dual));
        showCart({line("Tea", 1, 2.0, 0, 2.0)}, 2.0, 0, 0.2);
        const TotalsPanel *totals = screen->cartView()->totals();
        EXPECT_EQ(!row(0)->rielText().isEmpty(), c.lineRiel) << c.khr << c.dual;
        EXPECT_EQ(!totals->dualTotalBox()->isHidden(), c.rielTotal) << c.khr << c.dual;
        EXPECT_EQ(totals->singleTotalRow()->isHidden(), c.rielTotal) << c.khr << c.dual;
        // The tax of 0.20 passed above brings the tax row out; with a tax of zero it stays hidden.
        EXPECT_FALSE(totals->taxRow()->isHidden());
        if (!c.khr) EXPECT_EQ(totals->singleTotal()->text(), "$2.00");
    }
}

TEST_F(DisplayScreenTest, ACustomerShowsWithPointsOnlyWhenTheyHaveAny) {
    showCart({line("Tea", 1, 2.0, 0, 2.0)}, 2.0, 0, 0, std::pair{QStringLiteral("Dara"), qint64(120)});
    // The pointer is used again after the second cart, so the row must be updated in place. Zero
    // points give an empty text and not "0 points".
    const CustomerRow *customer = screen->cartView()->totals()->customerRow();
    EXPECT_FALSE(customer->isHidden());
    EXPECT_EQ(customer->nameText(), "Dara");
    EXPECT_EQ(customer->pointsText(), "120 points");
    showCart({line("Tea", 1, 2.0, 0, 2.0)}, 2.0, 0, 0, std::pair{QStringLiteral("Dara"), qint64(0)});
    EXPECT_EQ(customer->pointsText(), "");
}

TEST_F(DisplayScreenTest, RowsWithoutIdentifiersAreKeptByPosition) {
    screen->show();
    showCart({line("Tea", 1, 2.0, 0, 2.0), line("Bun", 1, 1.0, 0, 1.0)}, 3.0);
    // The widget pointers are kept to compare identity. Position is the only key a line has here,
    // so the first row must stay the same widget while its quantity goes from 1 to 3, and a cart
    // with fewer lines drops rows from the end.
    const auto before = screen->cartView()->rows();
    showCart({line("Tea", 3, 2.0, 0, 6.0), line("Bun", 1, 1.0, 0, 1.0), line("Cake", 1, 4.0, 0, 4.0)}, 11.0);
    const auto after = screen->cartView()->rows();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(row(0)->qtyText(), "3");
    EXPECT_EQ(row(2)->nameText(), "Cake");
    EXPECT_LT(after[2]->progress(), 1.0);  // only the new row enters
    showCart({line("Tea", 3, 2.0, 0, 6.0)}, 6.0);
    EXPECT_EQ(screen->cartView()->rows().size(), 1);
}

TEST_F(DisplayScreenTest, PicturesLoadFromTheirAddressAndAnEmptyAddressIsNone) {
    // The folder is deleted when this goes out of scope, so it has to last until the picture has
    // loaded.
    QTemporaryDir dir;
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(0x4C, 0xAF, 0x50));
    const QString path = dir.filePath(QStringLiteral("tea.png"));
    ASSERT_TRUE(picture.save(path));
    // The second line passes an empty address, not a missing one. Both mean no picture, and no
    // image widget is made for it.
    showCart({line("Tea", 1, 2.0, 0, 2.0, {}, QUrl::fromLocalFile(path).toString()),
              line("Bun", 1, 1.0, 0, 1.0, {}, QString())},
             3.0);
    auto *loaded = row(0)->findChild<AppNetworkImage *>();
    ASSERT_NE(loaded, nullptr);
    // Loading finishes through the event loop, so the phase has to be waited for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return loaded->phase() == AppNetworkImage::Phase::loaded; }));
    EXPECT_EQ(row(1)->findChild<AppNetworkImage *>(), nullptr);
}

TEST_F(DisplayScreenTest, CashTenderShowsDueReceivedAndChange) {
    screen->show();
    showCart({line("Tea", 5, 2.5, 0, 12.5)}, 12.5);

    controller->showCashPayment(12.5);
    ASSERT_TRUE(screen->showsCashPanel());
    // This pointer is used through the whole test: a later cash amount must update the same view.
    // A new view for each amount would restart its motion and leave the pointer dangling.
    CashPaymentView *cash = screen->cashPanel()->view();
    EXPECT_EQ(cash->amountDueText(), "USD 12.50");
    EXPECT_EQ(cash->amountDueRielText(), "៛51,300");
    EXPECT_FALSE(cash->showsCashReceived());
    EXPECT_TRUE(cash->showsWaitingLine());

    // Below the amount due: received shown, the change box still at zero size.
    controller->showCashPayment(12.5, 10.0);
    EXPECT_EQ(screen->cashPanel()->view(), cash);
    EXPECT_TRUE(cash->showsCashReceived());
    EXPECT_FALSE(cash->showsWaitingLine());
    EXPECT_EQ(cash->cashReceivedText(), "USD 10.00");
    // 10.00 against 12.50 due leaves no change, so the text is zero and the box has not started to
    // grow.
    EXPECT_EQ(cash->changeText(), "USD 0.00");
    EXPECT_EQ(cash->changeBoxScale(), 0.0);
    EXPECT_FALSE(cash->isChangeBoxGrowing());

    // Above it: the box springs in and then stays.
    controller->showCashPayment(12.5, 20.0);
    EXPECT_EQ(cash->changeText(), "USD 7.50");
    EXPECT_TRUE(cash->isChangeBoxGrowing());
    // Jumps to the end of the spring, so the test does not depend on real time.
    cash->finishAnimations();
    EXPECT_EQ(cash->changeBoxScale(), 1.0);
    // The cash falls below the amount due again, yet the box keeps its full size. It grows once
    // per view and does not shrink while the cashier corrects the entry.
    controller->showCashPayment(12.5, 12.0);
    EXPECT_EQ(cash->changeBoxScale(), 1.0);
    EXPECT_FALSE(cash->isChangeBoxGrowing());

    // Riel off: no riel texts.
    controller->updateCurrencySettings(settings(false, false));
    // The tender is shown again after the settings change, and the riel text is read after that.
    controller->showCashPayment(12.5, 20.0);
    EXPECT_EQ(cash->amountDueRielText(), "");
}

// The view is created with 20.00 already given for 12.50, so there is no step from no change to
// change to animate. The box begins at full size.
TEST_F(DisplayScreenTest, ACashViewThatArrivesWithChangeShowsTheBoxAtOnce) {
    showCart({line("Tea", 5, 2.5, 0, 12.5)}, 12.5);
    controller->showCashPayment(12.5, 20.0);
    ASSERT_TRUE(screen->showsCashPanel());
    EXPECT_EQ(screen->cashPanel()->view()->changeBoxScale(), 1.0);
    EXPECT_FALSE(screen->cashPanel()->view()->isChangeBoxGrowing());
}

TEST_F(DisplayScreenTest, KhqrCardAndThankYouShowTheAmounts) {
    showCart({line("Tea", 5, 2.5, 0, 12.5)}, 12.5);
    controller->showQrPayment(khqr(50000, "KHR"));
    ASSERT_NE(screen->overlay(), nullptr);
    KhqrCard *card = screen->overlay()->qrView()->card();
    EXPECT_EQ(card->amountText(), "៛ 50,000");
    // The helper's QR string does not depend on its arguments, so the amount of 1 here has no
    // effect.
    EXPECT_EQ(card->qrPanel()->qrString(), khqr(1, "KHR").qrString);
    // The accessible name carries the amount as the card writes it, riel sign and grouping
    // included.
    EXPECT_EQ(card->qrPanel()->accessibleName(), "Bakong QR code for ៛ 50,000");

    // A cash payment marked paid thanks for the amount due, not the cash given.
    controller->showCashPayment(12.5, 20.0);
    controller->markPaymentSuccess();
    ASSERT_NE(screen->overlay(), nullptr);
    ASSERT_NE(screen->overlay()->successView(), nullptr);
    // For a cash payment this view writes the code first, while the KHQR card would write the same
    // sum as "12.50 USD".
    EXPECT_EQ(screen->overlay()->successView()->amountText(), "USD 12.50");
    EXPECT_EQ(screen->describe(), "view=cart left=welcome lines=[Teax5] total=$12.50|៛51,300 overlay=paid paid=USD 12.50");
}

// While the card moves, a picture of it is drawn and the live card is hidden; at the end of the
// entrance the two change places. Leaving does the same in reverse: the screen gives up the
// overlay at once, but the widget lives on until its fade is over.
TEST_F(DisplayScreenTest, TheCardScalesInAsAPictureAndFadesOutWhenThePaymentGoes) {
    screen->show();
    controller->showQrPayment(khqr(12.5, "USD"));
    PaymentOverlay *overlay = screen->overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isEntering());
    EXPECT_TRUE(overlay->hasCardPicture());
    EXPECT_FALSE(overlay->card()->isVisible());
    ASSERT_FALSE(screen->grab().isNull());  // draws the picture mid-entrance
    overlay->finishEntrance();
    EXPECT_TRUE(overlay->card()->isVisible());

    // A guarded pointer turns null when the overlay is deleted, so the last check can read it; a
    // plain pointer would dangle by then.
    QPointer<PaymentOverlay> leaving(overlay);
    controller->clearPayment();
    EXPECT_EQ(screen->overlay(), nullptr);
    ASSERT_TRUE(leaving);  // still fading
    // Sets a point in the middle of the fade directly, so the half-faded state is drawn without
    // waiting for it.
    leaving->setFade(0.5);
    EXPECT_TRUE(leaving->hasCardPicture());
    EXPECT_FALSE(leaving->card()->isVisible());
    ASSERT_FALSE(screen->grab().isNull());
    screen->finishAnimations();
    EXPECT_FALSE(leaving);
}

// The limits hold in a real panel too: at a width of 200 the symbol is still 220, wider than the
// panel itself. The picture is made at the same size as the side reported for it.
TEST_F(DisplayScreenTest, TheQrPanelDrawsWithinItsLimits) {
    for (const auto &[width, side] : {std::pair{200, 220}, std::pair{400, 300}}) {
        QrPanel panel(khqr(1, "USD").qrString, QStringLiteral("1.00 USD"));
        panel.resize(width, panel.heightForWidth(width));
        panel.show();
        // Lets the pending show, layout and paint events run before the sizes are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.symbolSide(), side);
        EXPECT_EQ(panel.symbol().width(), side);
    }
}

TEST(CustomerDisplayMotion, WavingDotsFollowTheirPhase) {
    EXPECT_DOUBLE_EQ(WavingDots::dotOpacity(0.0, 0), 0.2);
    EXPECT_DOUBLE_EQ(WavingDots::dotScale(0.5, 0), 1.0);
    EXPECT_NEAR(WavingDots::dotOpacity(0.28, 1), 1.0, 1e-9);  // phase 0.5
    EXPECT_NEAR(WavingDots::dotScale(0.56, 2), 0.7, 1e-9);     // phase 1.0 wraps to 0
}

// The display window's entry run in `host` over the in-process window channel; the selling
// window's end of it.
std::shared_ptr<WindowController> runDisplayWindow(QMainWindow &host) {
    auto main = std::make_shared<testing_support::FakeWindowChannel>();
    auto window = main->createWindow(Json{{"type", "customer_display"}});
    // The entry needs the far end of the channel, which just the fake controller offers. If the
    // cast fails the caller gets null and has to check for it.
    auto *fake = dynamic_cast<testing_support::FakeWindowController *>(window.get());
    if (!fake) return nullptr;
    // The display window puts the light theme on the application; later tests get theirs back.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    // The theme is set while the entry runs, so the old style sheet and palette can be put back
    // once it has finished. Restoring the application's style does not stop the window, which goes
    // on answering calls.
    testing_support::await(runCustomerDisplayWindow(WindowContext{&host, fake->window()}));
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    return window;
}

TEST_F(DisplayScreenTest, TheDisplayWindowDrawsTheScreenAndIgnoresPresses) {
    QMainWindow host;
    host.resize(1280, 800);
    auto window = runDisplayWindow(host);
    ASSERT_NE(window, nullptr);

    auto *shell = qobject_cast<CustomerDisplayShell *>(host.centralWidget());
    ASSERT_NE(shell, nullptr);
    // The test does not show the host itself, so the entry must have done so.
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(host.windowTitle(), "Customer Display");
    const Json cart = cartJson({line("Tea", 2, 2.5, 0, 5.0)}, 5.0, 0, 0, 5.0);
    // The cart goes out as a JSON string holding the dumped object, the form the call reader
    // accepts. The total of 5.00 reads as ៛20,500 at the default rate of 4100.
    testing_support::await(window->invokeMethod(QStringLiteral("updateCart"), Json(cart.dump())));
    EXPECT_EQ(shell->screen()->describe(), "view=cart left=welcome lines=[Teax2] total=$5.00|៛20,500 overlay=none");

    // A press anywhere changes nothing.
    QTest::mouseClick(shell, Qt::LeftButton, {}, QPoint(900, 200));
    EXPECT_EQ(shell->screen()->describe(), "view=cart left=welcome lines=[Teax2] total=$5.00|៛20,500 overlay=none");
}

// The selling window tells the display its language; the display draws its page again in it.
// A language it has no texts in changes nothing.
TEST_F(DisplayScreenTest, TheDisplayWindowFollowsTheLanguageItIsTold) {
    QMainWindow host;
    auto window = runDisplayWindow(host);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host.minimumSize(), customer_display::kSmallestWindow);
    // Looks the label up afresh on each use, because a redraw may replace the widgets. If the
    // shell or the label is missing it gives an empty text, which the comparison with the
    // translation then catches.
    const auto welcome = [&host] {
        auto *shell = qobject_cast<CustomerDisplayShell *>(host.centralWidget());
        auto *title = shell ? shell->screen()->fullWelcome()->findChild<QLabel *>(QStringLiteral("CustomerDisplayWelcomeTitle"))
                            : nullptr;
        return title ? title->text() : QString();
    };
    const QString english = welcome();
    ASSERT_EQ(english, i18n("pos.customer_display.welcome_title"));

    testing_support::LogCapture log;
    // The handler's failure does not come back through the call: awaiting it succeeds, and the
    // error shows up in the log. The capture has to begin before this call.
    testing_support::await(window->invokeMethod(QStringLiteral("updateLanguage"), Json(R"({"language":"xx"})")));
    EXPECT_EQ(Localization::instance().languageCode(), "en");
    EXPECT_TRUE(log.contains(QStringLiteral("IPC handler error"))) << log.text().toStdString();

    testing_support::await(window->invokeMethod(QStringLiteral("updateLanguage"), Json(R"({"language":"km"})")));
    EXPECT_EQ(Localization::instance().languageCode(), "km");
    EXPECT_EQ(welcome(), i18n("pos.customer_display.welcome_title"));
    // Without this check the test would also pass if both languages had the same title.
    EXPECT_NE(welcome(), english);
    EXPECT_EQ(host.windowTitle(), i18n("pos.customer_display.title"));
}

// Without a second window the display is this screen on a page of the selling window: a language
// switch there draws each view again in the new language, with the same lines and amounts.
TEST_F(DisplayScreenTest, TheInWindowDisplayRedrawsInTheNewLanguage) {
    // Collects the labels that would be on show with the screen, leaving out those of views it
    // keeps hidden.
    const auto shown = [this] {
        QStringList texts;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            if (label->isVisibleTo(screen.get())) texts << label->text();
        return texts;
    };
    // Each key's text in the language in use is on show, and none of the texts it had before.
    const auto speaks = [&](const QStringList &keys, const QStringList &before = {}) {
        // Returns the texts of the keys in the present language, to be passed as `before` after
        // the next switch. A key whose text is the same in both languages is reported as well,
        // since it could not show that a redraw took place.
        const QStringList texts = shown();
        QStringList now;
        for (const QString &key : keys) {
            now << i18n(key);
            EXPECT_TRUE(texts.contains(now.last())) << key.toStdString() << " " << now.last().toStdString();
        }
        for (const QString &old : before) {
            EXPECT_FALSE(now.contains(old)) << "the key has one text in both languages: " << old.toStdString();
            EXPECT_FALSE(texts.contains(old)) << "still shown: " << old.toStdString();
        }
        return now;
    };
    screen->show();
    showCart({line("Tea", 2, 2.5, 0, 5.0)}, 5.0);
    controller->showCashPayment(5.0, 10.0);
    // Ends the motions first, so labels of a view on its way out are not counted as still shown.
    screen->finishAnimations();
    const QStringList cashKeys = {"pos.customer_display.your_order", "pos.summary.subtotal",
                                  "pos.customer_display.cash_payment_title", "pos.customer_display.amount_due"};
    const QStringList english = speaks(cashKeys);
    // The description holds view names, lines and amounts but no translated words, so it must be
    // the same in both languages.
    const QString described = screen->describe();

    Localization::instance().setLanguage(QStringLiteral("km"));
    screen->finishAnimations();
    speaks(cashKeys, english);
    EXPECT_EQ(screen->describe(), described) << "the same lines and amounts";

    controller->clearPayment();
    controller->showQrPayment(khqr(5.0, QStringLiteral("USD")));
    screen->finishAnimations();
    // The second round goes from Khmer back to English with a KHQR card on show, so the overlay is
    // covered as well as the panel and the switch is tried in both directions.
    const QStringList khmer = speaks({"pos.customer_display.scan_to_pay", "pos.customer_display.your_order"});
    Localization::instance().setLanguage(QStringLiteral("en"));
    screen->finishAnimations();
    speaks({"pos.customer_display.scan_to_pay", "pos.customer_display.your_order"}, khmer);
    EXPECT_TRUE(screen->describe().contains(QStringLiteral("overlay=khqr khqr=5.00 USD"))) << screen->describe().toStdString();
}

// Each view at the display's size, into the build folder for review.
struct ScreenshotCase {
    const char *name;
    const char *language;
};

class CustomerDisplayScreenshot : public DisplayScreenTest, public ::testing::WithParamInterface<ScreenshotCase> {
protected:
    // The old style is saved before the light theme replaces it. The base set-up builds an English
    // screen, so after the language of the case is loaded a new screen takes its place and is
    // built in that language from the start.
    void SetUp() override {
        previousSheet_ = qApp->styleSheet();
        previousPalette_ = QApplication::palette();
        AppTheme::light().apply(*qApp);
        DisplayScreenTest::SetUp();
        Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"),
                                      QString::fromLatin1(GetParam().language));
        screen = std::make_unique<CustomerDisplayScreen>(controller);
        screen->resize(1280, 800);
    }
    void TearDown() override {
        // The screen is destroyed before the style is restored, so it is not styled again on its
        // way out.
        DisplayScreenTest::TearDown();
        qApp->setStyleSheet(previousSheet_);
        QApplication::setPalette(previousPalette_);
    }

private:
    QString previousSheet_;
    QPalette previousPalette_;
};

TEST_P(CustomerDisplayScreenshot, RendersTheView) {
    const QString view = QString::fromLatin1(GetParam().name);
    QTemporaryDir dir;
    // Writes a small picture of one colour and returns its file address, so the screenshots need
    // no network. The folder above must last until the pictures have loaded.
    const auto picture = [&](const QString &name, QColor color) {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    };
    screen->show();
    if (view != QLatin1String("welcome")) {
        // The amounts agree: 3 × 2.25 less 10 % is 6.075, shown as 6.08, and 7.00 + 6.08 + 0.75 is
        // 13.83. The lines cover a variant, a discount with a long name, and a line without a
        // picture.
        showCart({line("Iced latte", 2, 3.5, 0, 7.0, QStringLiteral("Large, oat milk"), picture("latte.png", QColor(0xC0, 0x8A, 0x5B))),
                  line("Butter croissant with almond cream and a long name that needs two lines", 3, 2.25, 10, 6.08, {},
                       picture("croissant.png", QColor(0xF2, 0xC1, 0x4E))),
                  line("Mineral water", 1, 0.75, 0, 0.75)},
                 13.83, 0.67, 0, std::pair{QStringLiteral("Sokha Chan"), qint64(340)});
    }
    if (view == QLatin1String("cash")) controller->showCashPayment(13.83, 20.0);
    if (view == QLatin1String("khqr")) controller->showQrPayment(khqr(13.83, QStringLiteral("USD")));
    if (view == QLatin1String("thank_you")) {
        // There has to be a payment before it can be marked paid; without one the mark changes
        // nothing.
        controller->showQrPayment(khqr(13.83, QStringLiteral("USD")));
        controller->markPaymentSuccess();
    }
    // Let the pictures arrive, then settle every motion.
    for (auto *image : screen->findChildren<AppNetworkImage *>())
        testing_support::waitUntil([image] { return image->phase() != AppNetworkImage::Phase::loading; });
    QCoreApplication::processEvents();
    screen->finishAnimations();
    // Animations that play once are moved to their end. Those that repeat are left alone, as they
    // have no resting state to jump to.
    for (QVariantAnimation *animation : screen->findChildren<QVariantAnimation *>())
        if (animation->loopCount() == 1 && animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    QCoreApplication::processEvents();

    // Every text is a translation, not a bare key.
    for (const QLabel *label : screen->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("pos."))) << label->text().toStdString();

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // English pictures have no suffix: the cart is saved as customer_display_cart.png in English
    // and as customer_display_cart_km.png in Khmer.
    const QString suffix = QLatin1String(GetParam().language) == QLatin1String("en")
                               ? QString()
                               : QStringLiteral("_") + QLatin1String(GetParam().language);
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("customer_display_%1%2.png").arg(view, suffix));
    const QImage image = screen->grab().toImage();
    // A grabbed picture is measured in device pixels, so this size holds at a device pixel ratio
    // of 1.
    ASSERT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// Some views appear in two languages, so the name is joined from both, as in cart_en and cart_km.
// GoogleTest accepts letters, digits and underscores in it and needs it to be unique.
INSTANTIATE_TEST_SUITE_P(Views, CustomerDisplayScreenshot,
                         ::testing::Values(ScreenshotCase{"welcome", "en"}, ScreenshotCase{"cart", "en"},
                                           ScreenshotCase{"cash", "en"}, ScreenshotCase{"khqr", "en"},
                                           ScreenshotCase{"thank_you", "en"}, ScreenshotCase{"cart", "km"},
                                           ScreenshotCase{"cash", "km"}),
                         [](const auto &info) {
                             return std::string(info.param.name) + "_" + std::string(info.param.language);
                         });

} // namespace

// Rows enter while the whole cart fades in or out; whatever the timing, every view paints
// without painter faults and each row ends in its place.
TEST_F(DisplayScreenTest, RowsEnteringUnderTheCrossFadePaintWithoutFaults) {
    // This test lets real time pass, so the entrances and the cross-fade overlap as they would in
    // use. The log is captured after the window is exposed, and the search is for "QPainter"
    // because Qt reports painter misuse as warnings under that name.
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    testing_support::LogCapture log;
    const QList<PosCartItemEntity> two = {line("Tea", 3, 2.5, 0, 7.5), line("Bun", 2, 2.5, 0, 5.0)};
    // The first wait is used twice, before the third line is added and again after the clearing.
    // The pairs run from no wait at all to 320 ms, so the cart is cleared at different points of
    // the rows' entrance.
    const struct {
        int beforeMore, beforeClear;
    } timings[] = {{0, 0}, {20, 10}, {160, 160}, {320, 80}};
    for (const auto &t : timings) {
        showCart(two, 12.5);
        QTest::qWait(t.beforeMore);
        showCart(two + QList{line("Rice", 1, 2.5, 0, 2.5)}, 15.0);
        QTest::qWait(t.beforeClear);
        controller->clear();
        QTest::qWait(t.beforeMore);
    }
    // A quick sale: cash, paid and cleared while the rows still enter.
    showCart(two, 12.5);
    controller->showCashPayment(12.5, 20.0);
    QTest::qWait(10);
    controller->markPaymentSuccess();
    controller->clear();
    QTest::qWait(50);
    showCart(two, 12.5);
    // Long enough for the rows to finish by themselves. finishAnimations is not called, so a row
    // that stuck halfway would show up in the checks below.
    QTest::qWait(600);
    EXPECT_FALSE(log.contains(QStringLiteral("QPainter"))) << log.text().toStdString();
    for (const AnimatedCartItem *item : screen->cartView()->rows()) {
        EXPECT_EQ(item->progress(), 1.0);
        // At rest the row fills its animated item exactly, with no offset left over from the
        // entrance.
        EXPECT_EQ(item->row()->geometry(), item->rect());
        EXPECT_TRUE(item->row()->isVisible());
    }
}

// A KHQR card that arrives before the window shows, then a picture of a hidden part: laying out
// the window for it must not re-enter the card's own picture without end.
TEST_F(DisplayScreenTest, AHiddenWindowWithACardCanBePicturedAndShown) {
    // The order is the point of this test: the card exists and the screen is resized while still
    // hidden, and grabbing the cart view then lays out the hidden window with the card's entrance
    // unfinished.
    controller->showQrPayment(khqr(12.5, "USD"));
    ASSERT_NE(screen->overlay(), nullptr);
    screen->resize(1000, 700);
    EXPECT_FALSE(screen->cartView()->grab().isNull());
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    EXPECT_TRUE(screen->overlay()->hasCardPicture());
    // The overlay has followed the resize to 1000 × 700, although it was made at the earlier size.
    EXPECT_EQ(screen->overlay()->geometry(), screen->rect());
}

namespace {

// The labels of the table's header and amount cells, and of the totals, whose text is on show
// and wider than the label or than what the label's parent shows of it.
QStringList clippedTableTexts(const CustomerDisplayScreen &screen) {
    QStringList clipped;
    const QWidget *view = screen.cartView();
    // Measures the width across and not the height. A label 100 px wide that starts at 30 in a
    // parent 110 px wide shows 80 px; a text of 90 px in it is listed as "80 of 90 px".
    const auto check = [&clipped, view](const QLabel *label) {
        if (!label->isVisibleTo(label->window()) || label->text().isEmpty()) return;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        // What every ancestor up to the cart view leaves of it across (a row scrolled out of
        // sight is as wide as the others).
        int left = label->contentsRect().left();
        int right = label->contentsRect().right();
        for (const QWidget *parent = label->parentWidget(); parent; parent = parent->parentWidget()) {
            // The parent's left edge in the label's own coordinates, so it is negative when the
            // label starts further in. In the example x is −30, and the right limit becomes −30 +
            // 110 − 1 = 79.
            const int x = label->mapFrom(parent, QPoint(0, 0)).x();
            left = std::max(left, x);
            right = std::min(right, x + parent->width() - 1);
            if (parent == view) break;
        }
        // QRect's right edge is the last pixel inside, hence the + 1. A label wholly outside its
        // parent would give a negative width, which is held at zero.
        const QRect shown(left, 0, std::max(0, right - left + 1), 1);
        if (needed > shown.width())
            clipped << QStringLiteral("%1 (%2 of %3 px)").arg(label->text()).arg(shown.width()).arg(needed);
    };
    for (const QLabel *label : screen.cartView()->findChildren<QLabel *>()) {
        // Icon labels are left out of the measurement.
        if (label->objectName() == QLatin1String("CustomerDisplayIcon")) continue;
        check(label);
    }
    return clipped;
}

} // namespace

// The smallest display window, in both languages: no header and no amount of the table or the
// totals is cut, with riel beside each line, a discount and a gross amount on show.
TEST_F(DisplayScreenTest, TheTableFitsTheSmallestWindowInBothLanguages) {
    CurrencySettingsEntity dual = settings(true, true);
    controller->updateCurrencySettings(dual);
    for (const char *language : {"en", "km"}) {
        // The language changes before the new screen is built, so that screen has its texts in it
        // from the start.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        screen = std::make_unique<CustomerDisplayScreen>(controller);
        screen->resize(customer_display::kSmallestWindow);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Large amounts make the texts wide: 3 × 1234.50 is 3703.50, less 10 % is 3333.15, or
        // ៛13,665,900 in riel. With 13.20 and 1.10 the total is 3347.45, and the discount is the
        // 370.35 taken off the croissants.
        showCart({line("Iced latte with oat milk", 12, 1.10, 0, 13.20), line("Butter croissant", 3, 1234.5, 10, 3333.15),
                  line("Water", 1, 1.10, 0, 1.10)},
                 3347.45, 370.35);
        // The cash panel stands beside the cart, so the table is checked with that panel on show.
        controller->showCashPayment(3347.45, 3400.0);
        QCoreApplication::processEvents();
        screen->finishAnimations();
        QCoreApplication::processEvents();
        // Gives the layout time to settle. The result is not used here, because the check below
        // names the texts that are still cut and their widths.
        testing_support::waitUntil([&] { return clippedTableTexts(*screen).isEmpty(); });
        const QStringList clipped = clippedTableTexts(*screen);
        EXPECT_TRUE(clipped.isEmpty()) << language << ": " << clipped.join(QStringLiteral(", ")).toStdString();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        screen->grab().save(folder + QStringLiteral("/customer_display_smallest_") + QLatin1String(language) +
                            QStringLiteral(".png"));
        // The controller outlives the screen of this round, so it is emptied for the next language
        // to start without lines or a payment. The currency settings survive the clearing, which
        // is why they are set once before the loop.
        controller->clear();
    }
}
