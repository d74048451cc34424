// The selling screen as a new cashier meets it: one KHQR sale, the shift gate, the camera scan,
// a language change, against the stand-in with the real holders.

#include "support/showing_camera.h"
#include "pos_screen_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"

#include "core/platform/camera_scanner.h"
#include "core/platform/multi_window.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/menu_placement.h"
#include "core/platform/plugin_registry.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/selling/pos_top_bar.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"
#include "feature/pos/printing/printer_config.h"

#include "feature/pos/presentation/selling/product_grid.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/variant_selector_dialog.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_axis_sheet.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "support/fake_display_windows.h"
#include "support/local_time_zone.h"
#include "support/screen_window.h"
#include "support/loopback_printer.h"
#include "support/shipped_texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

using CounterCamera = testing_support::ShowingCamera;

// A page the navigator let go is deleted once the event loop gets back to its level: here, now.
bool deletedNow(const QPointer<PosScreen> &page) {
    // The null receiver takes in the pending deletions of other objects too, not just the page's.
    // The QPointer turns null once the page is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page.isNull();
}

class PosCounterTest : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        // The fakes are registered before the sign-in, and so before a test builds a screen that
        // could look them up.
        PluginRegistry::instance().set<WindowChannel>(windows);
        PluginRegistry::instance().set<CameraScanner>(camera);
        signIn();
    }

    void TearDown() override {
        PosScreenFixture::TearDown();
        // Cleared last, so the plugins are still registered while the base tears down, and the
        // fakes of one test do not reach the next.
        PluginRegistry::instance().clear();
    }

    // Opens the shift through the repository and puts it into the session, so charging does not
    // stop at the shift gate. The requests made so far are then cleared, which leaves a test with
    // its own.
    void openShift() {
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), terminal, 0)));
        standin.clearRequests();
    }

    // The screen as the shell opens it: a page of the window's navigator, above a first page.
    PosScreen *openScreen(int width, int height) {
        host.resize(width, height);
        navigator = new Navigator;
        host.setContent(navigator);
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        // The builder stores the page in `screen`, and the connect further down relies on push
        // having run it by then.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos"), {}}, [this](QWidget *parent) {
            return screen = new PosScreen(pos_testing::roomyPosOptions(clock), parent);
        }});
        host.show();
        // The counter is how tests know that the work after a payment has finished. With the
        // screen as context, the connection ends when the page is deleted.
        QObject::connect(screen, &PosScreen::postPaymentFinished, screen, [this] { ++automationRuns; });
        // Null means the screen did not become ready to sell, which is why callers assert on the
        // result before they use `screen`.
        return readyToSell(screen, printer) ? screen : nullptr;
    }

    PosProductEntity plainProduct() { return plainProductOf(screen); }

    // The display window, opened as the top bar's button does.
    std::shared_ptr<testing_support::FakeDisplayWindow> openDisplay() {
        await(sl.get<CustomerDisplayWindowService>()->openDisplay());
        return windows->last();
    }

    // Starts a KHQR charge of one line and waits for its code.
    void startQrSale() {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        screen->handleProductTap(plainProduct());
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("tenderQr")), Qt::LeftButton);
        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return host.findChild<QWidget *>(QStringLiteral("bakongQr")) != nullptr; }));
    }

    void markCodePaid() {
        auto &documents = standin.server().backend().documents();
        const auto payments = documents.all(QStringLiteral("bakong_payments"));
        ASSERT_EQ(payments.size(), 1u);
        documents.update(QStringLiteral("bakong_payments"),
                         QString::fromStdString(payments.front()["_id"].get<std::string>()), {{"status", "paid"}});
    }

    // A Bakong dialog on show, closing ones aside.
    QWidget *bakongDialog() {
        // A sheet can still be a child of the host while it closes, so finding it is not enough.
        // Null means that no Bakong dialog is open.
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() &&
                sheet->content()->objectName() == QLatin1String(BakongPaymentDialog::kContentName))
                return sheet->content();
        return nullptr;
    }

    std::shared_ptr<CounterCamera> camera = std::make_shared<CounterCamera>();
    // A QPointer because the host's content can be replaced during a test; it then reads null if
    // the navigator was deleted.
    QPointer<Navigator> navigator;
    std::shared_ptr<testing_support::FakeDisplayWindows> windows = std::make_shared<testing_support::FakeDisplayWindows>();
    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    testing_support::LoopbackPrinter printer;
    // Not reset when the page goes. A test that removes the page watches it through a QPointer of
    // its own and leaves this pointer alone afterwards.
    PosScreen *screen = nullptr;
    int automationRuns = 0;
};

TEST_F(PosCounterTest, AKhqrSaleClosesItsDialogAndShowsPaidOnce) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    auto window = openDisplay();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(startQrSale());
    ASSERT_NO_FATAL_FAILURE(markCodePaid());
    // The work after the payment has its own, longer limit. Waiting for it first means that the
    // checks below look at a finished sale.
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    // The sale is recorded: the dialog goes by itself.
    EXPECT_TRUE(waitUntil([&] { return bakongDialog() == nullptr; }));
    EXPECT_TRUE(screen->cart()->state().items.isEmpty());
    // Counted and not merely looked for, so that a second message to the customer's window fails
    // the test.
    EXPECT_EQ(window->methods().count(QStringLiteral("paymentSuccess")), 1);
}

TEST_F(PosCounterTest, NewSaleWhileTheSaleIsStillRecordedLeavesNoDialog) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    auto window = openDisplay();
    ASSERT_NO_FATAL_FAILURE(startQrSale());
    // Held before the code is marked paid; otherwise the sale could be answered before the button
    // is pressed.
    standin.holdAnswers(QStringLiteral("pos/sales"));
    ASSERT_NO_FATAL_FAILURE(markCodePaid());
    QPushButton *newSale = nullptr;
    // The lookup runs again on each turn and keeps the button in newSale once it exists.
    ASSERT_TRUE(waitUntil([&] { return (newSale = host.findChild<QPushButton *>(QStringLiteral("bakongNewSale"))) != nullptr; },
                          std::chrono::seconds(15)));
    // One held answer shows that the sale request has arrived and is waiting, so the click falls
    // between the payment and the recorded sale.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    QTest::mouseClick(newSale, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Dialog and cart have to be clear while the answer is still held. The late answer must then
    // finish the sale once without bringing a dialog back.
    EXPECT_EQ(bakongDialog(), nullptr);
    EXPECT_TRUE(screen->cart()->state().items.isEmpty());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    EXPECT_EQ(bakongDialog(), nullptr);
    EXPECT_EQ(window->methods().count(QStringLiteral("paymentSuccess")), 1);
}

// The screen goes while the paid code's sale is still being recorded: the dialog goes with it
// and the answer reaches nothing that is gone.
TEST_F(PosCounterTest, TheScreenGoingWhileAKhqrSaleIsRecordedIsNoFault) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    ASSERT_NO_FATAL_FAILURE(startQrSale());
    standin.holdAnswers(QStringLiteral("pos/sales"));
    ASSERT_NO_FATAL_FAILURE(markCodePaid());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }, std::chrono::seconds(15)));
    // Taken before the removal, since only a QPointer can tell later that the page has been
    // destroyed.
    QPointer<PosScreen> gone = screen;
    navigator->removePage(screen);
    ASSERT_TRUE(waitUntil([&] { return deletedNow(gone) && bakongDialog() == nullptr; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 0; }));
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives the
    // released answer time to reach its handlers, and a fault there would show.
    QTest::qWait(100);
    EXPECT_EQ(automationRuns, 0);
}

// Where a control lies in the window: "x,y wxh".
QString placeOf(const QWidget *widget, const QWidget *window) {
    // Mapped to the window and not the parent, so a shift of any container in between shows too. A
    // 40 × 40 button at x 300, y 140 gives "300,140 40x40".
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(widget->width()).arg(widget->height());
}

// A garment with three sizes in stock, one with its own SKU.
PosProductEntity garment() {
    PosProductEntity product;
    product.id = QStringLiteral("garment");
    product.name = QStringLiteral("Linen shirt");
    product.hasVariants = true;
    product.price = 12.0;
    for (const char *size : {"S", "M", "L"}) {
        PosVariantEntity variant;
        variant.id = QStringLiteral("garment-") + QLatin1String(size);
        variant.name = QLatin1String(size);
        variant.attributes = {{QStringLiteral("Size"), QLatin1String(size)}};
        variant.price = 12.0;
        variant.stockQty = 4;
        product.variants << variant;
    }
    // Index 1 is size M. The variant picker's check clicks the card at the same index to get the
    // summary with the SKU.
    product.variants[1].sku = QStringLiteral("SHIRT-M");
    return product;
}

// Rows of three sizes, one in two colours, as the variant manager holds them before a save.
QList<product::VariantEditModel> teeVariantRows() {
    QList<product::VariantEditModel> rows;
    for (const char *size : {"S", "M", "L"}) {
        product::VariantEditModel row;
        row.localId = QStringLiteral("tee-") + QLatin1String(size);
        row.price = 2.5;
        row.stock = 3;
        row.attributes = JsonValue(Json{{"size", size}});
        rows << row;
    }
    // Replaces the attributes of L as a whole, so the size has to be given again beside the
    // colour.
    rows[2].attributes = JsonValue(Json{{"size", "L"}, {"colour", "Red"}});
    return rows;
}

// A line that comes and goes moves no control under the pointer, at both widths in both
// languages: the combination count of "Generate variants" after "+ Size" (the next preset chip
// stays), the variant manager's "N selected" bar ("Select all" and the rows stay), the counter's
// scan result (the search and the category bar stay while and after it shows; a sold-out
// product's result names it) and the variant picker's summary after a variant is chosen (its add
// button stays).
TEST_F(PosCounterTest, LinesThatComeAndGoMoveNoControl) {
    // Like the other checks, this one notes the places before, while and after the line shows, as
    // text, so that a failure prints both places. ask() is left pending while the sheet is being
    // used and is awaited only after Cancel.
    const auto generateVariants = [&](bool english) {
        auto asked = product::VariantAxisSheet::ask(&host);
        auto *sheet = host.findChild<product::VariantAxisSheet *>();
        ASSERT_NE(sheet, nullptr);
        // The sheet is measured once its currency is loaded, so a late load cannot pass for a move
        // caused by the count.
        ASSERT_TRUE(waitUntil([&] { return sheet->inputCurrency()->isLoaded(); }));
        // The opening animation moves the whole sheet; it is ended before the first measurement.
        if (auto *modal = ModalSheet::of(sheet)) modal->finishAnimationForTesting();
        QCoreApplication::processEvents();
        const auto nextChip = [&] { return placeOf(sheet->presetChip(QStringLiteral("Color")), &host).toStdString(); };
        const auto before = nextChip();
        QTest::mouseClick(sheet->presetChip(QStringLiteral("Size")), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The exact wording is checked in English only. In Khmer it is enough that a count shows,
        // since the point is where the chip lies.
        if (english) ASSERT_EQ(sheet->countLabel()->text(), "1 combination");
        else ASSERT_FALSE(sheet->countLabel()->text().isEmpty());
        EXPECT_EQ(nextChip(), before) << "with \"" << sheet->countLabel()->text().toStdString() << "\"";
        // Removes the axis just added, which empties the count again, so the place can be compared
        // without the line.
        QTest::mouseClick(sheet->removeButton(0), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet->countLabel()->text().isEmpty());
        EXPECT_EQ(nextChip(), before) << "after the count went";
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // Cancelling must give no value. Awaiting here also brings the pending question to its end
        // before the next round asks again.
        EXPECT_FALSE(await(std::move(asked)).has_value());
        // The next round finds its sheet by type, so the old one must be destroyed first or
        // findChild could return it.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return host.findChild<product::VariantAxisSheet *>() == nullptr;
        }));
    };

    // Shows the variant manager alone in the window, with three rows that were never saved.
    // Choosing the first row brings up the selection bar, and clearing the selection takes it
    // away.
    const auto selectionBar = [&] {
        product::VariantManagementInputs inputs;
        inputs.rows = teeVariantRows();
        inputs.repository = sl.get<product::ProductRepository>();
        inputs.onChanged = [](QList<product::VariantEditModel>) {};
        auto *section = new product::VariantManagementSection(std::move(inputs));
        host.setContent(section);
        ASSERT_TRUE(waitUntil([&] { return section->priceCurrency()->isLoaded(); }));
        QCoreApplication::processEvents();
        const auto rows = section->findChildren<QWidget *>(QStringLiteral("variantRow"));
        ASSERT_EQ(rows.size(), 3);
        const QWidget *selectAll = section->findChild<QCheckBox *>(QStringLiteral("variantsSelectAll"));
        const QWidget *bar = section->findChild<QWidget *>(QStringLiteral("variantsSelectionBar"));
        // Watches "Select all" and the second row. The click goes to the first row, so a bar that
        // took room above the list would push these two down.
        const auto places = [&] { return (placeOf(selectAll, &host) + QStringLiteral(" / ") + placeOf(rows.at(1), &host)).toStdString(); };
        const auto before = places();
        QTest::mouseClick(rows.at(0)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(places(), before) << "with the bar";
        QTest::mouseClick(section->findChild<QPushButton *>(QStringLiteral("variantsClearSelection")), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(bar->isVisible());
        EXPECT_EQ(places(), before) << "after the bar went";
    };

    const auto scanBanner = [&] {
        // The category tabs come in after the page is shown. The tab bar is one of the two
        // controls measured, so it must be filled first.
        ASSERT_TRUE(waitUntil([&] { return !screen->productPanel()->tabCategories().isEmpty(); }));
        QCoreApplication::processEvents();
        auto *scan = screen->productPanel()->scanField();
        const QWidget *search = screen->productPanel()->searchField();
        const QWidget *tabs = screen->productPanel()->tabBar();
        const auto places = [&] { return (placeOf(search, &host) + QStringLiteral(" / ") + placeOf(tabs, &host)).toStdString(); };
        const auto before = places();
        // Types the code key by key and ends with Return. The result is true once the lookup is
        // over and its card shows, and false if waitUntil runs out of time.
        const auto scanCode = [&](const QString &code) {
            scan->setFocus();
            QTest::keyClicks(scan, code);
            QTest::keyClick(scan, Qt::Key_Return);
            return waitUntil([&] { return !scan->isProcessing() && scan->isResultShown(); });
        };

        // Takes the first product without variants that has a barcode and more than 2 in stock, so
        // the scan can end in a plain sale line and needs no choice from the cashier.
        std::optional<PosProductEntity> plain;
        for (const auto &p : screen->products()->state().products)
            if (!plain && !p.hasVariants && p.variants.isEmpty() && p.stockQty > 2 && p.barcode) plain = p;
        ASSERT_TRUE(plain);
        ASSERT_TRUE(scanCode(*plain->barcode));
        QCoreApplication::processEvents();
        EXPECT_EQ(places(), before) << "while \"" << scan->resultText().toStdString() << "\" shows";
        // The card's time runs on the manual clock, so moving it by kCardTime ends the card
        // without a real wait.
        clock->advance(BarcodeScanField::kCardTime);
        QCoreApplication::processEvents();
        ASSERT_FALSE(scan->isResultShown());
        EXPECT_EQ(places(), before) << "after it went";

        // The second scan brings the other kind of result, for the sold-out product, whose text
        // has to carry the product's name.
        ASSERT_TRUE(scanCode(standin::seed::posSeedBarcode(1, 19)));
        QCoreApplication::processEvents();
        // Asserted first because the next line reads through the optional.
        ASSERT_TRUE(screen->products()->state().scannedProduct);
        EXPECT_TRUE(scan->resultText().contains(screen->products()->state().scannedProduct->name)) << scan->resultText().toStdString();
        EXPECT_EQ(places(), before) << "while \"" << scan->resultText().toStdString() << "\" shows";
        // Width and language are part of the file name, so the four rounds of the loop do not
        // overwrite each other's picture.
        EXPECT_TRUE(host.grab().save(artifactFolder() + QStringLiteral("/counter_scan_result_%1_%2.png")
                                                           .arg(host.width())
                                                           .arg(Localization::instance().languageCode())));
    };

    // Hands the screen a made-up product with variants, as if its tile had been tapped, and
    // watches the picker's add button while a choice is made and undone.
    const auto variantPicker = [&] {
        screen->handleProductTap(garment());
        VariantSelectorDialog *picker = nullptr;
        // Only a visible picker counts, so one left hidden in the tree is not mistaken for the one
        // just opened.
        ASSERT_TRUE(waitUntil([&] {
            for (auto *shown : host.findChildren<VariantSelectorDialog *>())
                if (shown->isVisible()) picker = shown;
            return picker != nullptr;
        }));
        QCoreApplication::processEvents();
        const std::string add = placeOf(picker->addButton(), &host).toStdString();
        // The size with its own SKU: the summary under the list then has its longest form.
        QTest::mouseClick(picker->cards().at(1), Qt::LeftButton);
        ASSERT_TRUE(picker->selected());
        QCoreApplication::processEvents();
        EXPECT_EQ(placeOf(picker->addButton(), &host).toStdString(), add) << "with a variant chosen";
        // A second click on the chosen card takes the choice back, so the summary goes and the
        // button is compared once more.
        QTest::mouseClick(picker->cards().at(1), Qt::LeftButton);
        ASSERT_FALSE(picker->selected());
        QCoreApplication::processEvents();
        EXPECT_EQ(placeOf(picker->addButton(), &host).toStdString(), add) << "with the choice undone";
        if (auto *sheet = ModalSheet::of(picker)) sheet->closeWith();
        // The sheet must be gone before the cart is cleared and the next round replaces the
        // window's content.
        ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
        // The scanned lines go with the sale, so the next visit is offered no parked sale.
        screen->cart()->clearCart();
    };

    // `page` checks bring their own content or sheet and need only a bare window; `counter` checks
    // need the selling screen open.
    enum class Opens { page, counter };
    const struct {
        const char *line;
        Opens opens;
        std::function<void(bool english)> check;
    } lines[] = {
        {"combination count", Opens::page, generateVariants},
        {"selection bar", Opens::page, [&](bool) { selectionBar(); }},
        {"scan result", Opens::counter, [&](bool) { scanBanner(); }},
        {"variant picker summary", Opens::counter, [&](bool) { variantPicker(); }},
    };
    // Two widths in two languages give four rounds of four checks, 16 in all.
    for (const int width : {800, 1280})
        for (const char *language : {"en", "km"}) {
            Localization::instance().setLanguage(QString::fromLatin1(language));
            // The counter's lines follow each other on one visit, as a cashier meets them.
            bool onCounter = false;
            for (const auto &line : lines) {
                SCOPED_TRACE(std::string(line.line) + " at " + std::to_string(width) + " " + language);
                // In each round the first two lines put a blank page into the window, the third
                // opens the counter, and the fourth finds onCounter set and stays on the same
                // visit.
                if (line.opens == Opens::counter && !onCounter) {
                    ASSERT_NE(openScreen(width, 800), nullptr);
                } else if (line.opens == Opens::page) {
                    host.resize(width, 800);
                    // The blank page takes the place of what the line before left in the window,
                    // including the counter of the previous round.
                    host.setContent(new QWidget);
                    host.show();
                }
                onCounter = line.opens == Opens::counter;
                line.check(QLatin1String(language) == QLatin1String("en"));
                // An ASSERT inside a check leaves only that lambda, so the failure is asked for
                // here; later checks would otherwise run on a half-finished state.
                if (HasFatalFailure()) return;
            }
        }
}

// The display window is its own process with its own texts: it is told each language switch,
// made on the counter or after the counter went.
TEST_F(PosCounterTest, TheDisplayWindowIsToldEachLanguageSwitch) {
    ASSERT_NE(openScreen(1280, 800), nullptr);
    auto window = openDisplay();
    ASSERT_NE(window, nullptr);
    // Each match overwrites the one before, so the result is the last language sent, or empty if
    // none was. The argument is a string that itself holds JSON, hence the comparison with raw
    // text.
    const auto languageTold = [&] {
        QString told;
        for (const auto &call : window->calls)
            if (call.method == QLatin1String("updateLanguage")) told = QString::fromStdString(call.argument.get<std::string>());
        return told;
    };
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_TRUE(waitUntil([&] { return languageTold() == QLatin1String(R"({"language":"km"})"); })) << languageTold().toStdString();

    // The page is really destroyed before the second switch, so this passes only if telling the
    // window does not depend on the page.
    QPointer<PosScreen> gone = screen;
    navigator->removePage(screen);
    ASSERT_TRUE(waitUntil([&] { return deletedNow(gone); }));
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(waitUntil([&] { return languageTold() == QLatin1String(R"({"language":"en"})"); })) << languageTold().toStdString();
}

TEST_F(PosCounterTest, AShiftOpenedAtTheChargeGateShowsInTheTopBar) {
    // No shift is opened beforehand on purpose: with none in the session, the charge button leads
    // to the shift sheet.
    ASSERT_NE(openScreen(1280, 800), nullptr);
    auto *badge = screen->topBar()->findChild<QLabel *>(QStringLiteral("posShiftBadge"));
    EXPECT_FALSE(badge->isVisible());
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    // The cast also proves that the open sheet is the shift set-up and not, say, a payment.
    auto *gate = qobject_cast<ShiftSetupContent *>(openSheet()->content());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !gate->isLoading(); }));
    gate->select(0);
    // The amount field appears only after a choice has been made, so submitting waits for it.
    ASSERT_TRUE(waitUntil([&] { return gate->amountField() != nullptr; }));
    gate->submit();
    // Both are needed: the session holds the new shift, and the sheet has closed over the counter.
    ASSERT_TRUE(waitUntil([&] { return session().posShift().has_value() && openSheet() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return badge->isVisible(); }));
    EXPECT_TRUE(badge->text().contains(i18n("pos.top_bar.shift_open")));
}

TEST_F(PosCounterTest, TheNarrowScanButtonPutsTheCameraCodeInTheCart) {
    openShift();
    ASSERT_NE(openScreen(600, 900), nullptr);
    ASSERT_FALSE(screen->isWideLayout());
    const PosProductEntity product = plainProduct();
    ASSERT_TRUE(product.barcode.has_value());
    // Starts on the other page, so that ending on page 0 below is a real change and not just where
    // the screen began.
    screen->setMobilePage(1);
    auto scanWith = [&](const QString &code) {
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("posScanButton")), Qt::LeftButton);
        // The page alone is not enough: the camera must also have its callback, or there would be
        // nothing to report the code to.
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
        auto report = camera->onBarcodes;  // the page may end the session inside the call
        report({code});
        // A code read closes the scanner page by itself; no button is pressed to come back.
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == screen; }));
    };
    ASSERT_NO_FATAL_FAILURE(scanWith(*product.barcode));
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    EXPECT_EQ(screen->cart()->state().items.first().productId, product.id);
    EXPECT_EQ(screen->mobilePage(), 0);  // the products page, as after a typed code

    // A code that no product has must give a message naming it and leave the cart as the first
    // scan left it, with one line.
    ASSERT_NO_FATAL_FAILURE(scanWith(QStringLiteral("0000000000000")));
    const QString notFound = i18n("pos.barcode.not_found", {{QStringLiteral("barcode"), QStringLiteral("0000000000000")}});
    EXPECT_TRUE(waitUntil([&] {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(notFound)) return true;
        return false;
    }));
    EXPECT_EQ(screen->cart()->state().items.size(), 1);
}

// The page goes while the camera page is open: the code read afterwards reaches nothing.
TEST_F(PosCounterTest, TheScreenGoingWhileTheCameraIsOpenIsNoFault) {
    openShift();
    ASSERT_NE(openScreen(600, 900), nullptr);
    // Read while the page still exists, since the product is taken from the screen's own state.
    const PosProductEntity product = plainProduct();
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("posScanButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
    QPointer<PosScreen> gone = screen;
    navigator->removePage(screen);
    ASSERT_TRUE(waitUntil([&] { return deletedNow(gone); }));
    // The camera page is still open above the removed screen and its session still takes a code,
    // so the report runs with its first receiver gone.
    auto report = camera->onBarcodes;
    report({*product.barcode});
    // Depth 1 is the blank first page alone: the scanner page has closed after the code although
    // the counter is no longer under it.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    // A few more turns of the event loop let queued work run, so that a late use of the destroyed
    // page would come to light.
    QTest::qWait(50);
}

TEST(MenuPlacementTest, AMenuStaysInsideTheWindow) {
    const QRect window(100, 50, 800, 600);  // x 100 … 899, y 50 … 649
    const QSize menu(200, 150);
    // The edges decide the numbers. Normally the menu hangs at the button's lower left: y 100 + 40
    // = 140. At the right edge the button ends at 900, so x is 900 - 200 = 700. At the bottom 640
    // + 150 would pass 650, so the menu goes above: 600 - 150 = 450.
    struct Case {
        const char *name;
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {"room below and right: under the button", QRect(300, 100, 40, 40), QPoint(300, 140)},
        {"at the right edge: right edges lined up", QRect(860, 100, 40, 40), QPoint(700, 140)},
        {"at the bottom: above the button", QRect(300, 600, 40, 40), QPoint(300, 450)},
        {"bottom right corner", QRect(860, 600, 40, 40), QPoint(700, 450)},
        {"a button wider than the room", QRect(100, 100, 120, 40), QPoint(100, 140)},
    };
    for (const Case &c : cases) EXPECT_EQ(menuPositionWithin(c.anchor, menu, window), c.expected) << c.name;
    // Larger than the window: it starts at the window's corner.
    EXPECT_EQ(menuPositionWithin(QRect(860, 600, 40, 40), QSize(900, 700), window), QPoint(100, 50));
}

TEST_F(PosCounterTest, TheNarrowTopBarMenuOpensInsideTheWindow) {
    openShift();
    ASSERT_NE(openScreen(600, 900), nullptr);
    auto *button = screen->topBar()->findChild<QToolButton *>(QStringLiteral("posTopBarMenu"));
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu *menu = nullptr;
    // The open menu is a popup window of its own, so the application is asked for it. The cast
    // gives null while another kind of popup, or none, is active.
    ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    QCoreApplication::processEvents();
    // A popup's geometry() is in screen coordinates, so the window's rectangle has to be in the
    // same ones to be compared.
    const QRect window = windowRectOf(&host);
    EXPECT_TRUE(window.contains(menu->geometry())) << menu->geometry().x() << "," << menu->geometry().width() << " in "
                                                   << window.x() << "," << window.width();
    EXPECT_EQ(menu->actions().size(), 4);
    // An open popup holds the mouse and keyboard, so it is closed before the fixture tears the
    // window down.
    menu->close();
}

// A category tab's tiles show the stock a sale took and a refund gave back, without a refresh.
TEST_F(PosCounterTest, ATilesStockFollowsASaleAndItsRefund) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // the counter's days
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    PosProductPanel *panel = screen->productPanel();
    // Index 1 is clicked next, so at least two tabs must exist.
    ASSERT_TRUE(waitUntil([&] { return panel->tabBar()->count() > 1; }));
    QTest::mouseClick(panel->tabBar(), Qt::LeftButton, {}, panel->tabBar()->tabRect(1).center());
    QWidget *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ProductGrid *grid = panel->visibleGrid();
        // The grid can still be missing, or be that of a search, while the tab's products load;
        // both just mean waiting another turn.
        if (!grid || grid->objectName() == QLatin1String("posSearchGrid")) return false;
        for (QWidget *c : grid->cards())
            if (!card && c && c->findChild<QLabel *>(QStringLiteral("stockPill")) &&
                !c->findChild<QWidget *>(QStringLiteral("variantHint")))
                card = c;  // on the tab's first page, which a reload brings back
        return card != nullptr;
    }));
    const QString productId = card->property("productId").toString();
    // Stays -1 if the product is not in the state, and the assertion then fails. More than 1 is
    // needed so that the tile still has stock to show after one is sold.
    qint64 stock = -1;
    for (const auto &p : screen->products()->state().products)
        if (p.id == productId) stock = p.stockQty;
    ASSERT_GT(stock, 1);
    // Finds the tile anew by product id on each call, because a reload may replace the cards and
    // `card` could then point at nothing. The text is empty while no such tile is on show.
    auto pillOnShow = [&] {
        ProductGrid *grid = panel->visibleGrid();
        for (QWidget *c : grid ? grid->cards() : QList<QWidget *>())
            if (c && c->isVisible() && c->property("productId").toString() == productId)
                if (auto *pill = c->findChild<QLabel *>(QStringLiteral("stockPill"))) return pill->text();
        return QString();
    };
    auto stockText = [](qint64 n) { return i18n(QStringLiteral("pos.products.stock"), {{QStringLiteral("stockQty"), QString::number(n)}}); };
    ASSERT_EQ(pillOnShow(), stockText(stock));

    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("addToCart")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    // With 5 in stock the pill has to read 5 before the sale, 4 after it and 5 again once it is
    // refunded, with no reload asked for by the test.
    EXPECT_TRUE(waitUntil([&] { return pillOnShow() == stockText(stock - 1); })) << pillOnShow().toStdString();

    // Refunded on the sale history page: back at the counter the tile holds it again.
    const QString saleId = screen->lastCompletedSaleId().value_or(QString());
    QTest::mouseClick(screen->topBar()->findChild<QToolButton *>(QStringLiteral("posReports")), Qt::LeftButton);
    QWidget *tile = nullptr;
    // The tile is matched by the id of the sale just made and must offer a refund, so another sale
    // in the history cannot be refunded by mistake.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *t : host.findChildren<QFrame *>(QStringLiteral("saleTile")))
            if (t->isVisible() && t->property("saleId").toString() == saleId && t->findChild<QToolButton *>(QStringLiteral("saleRefund")))
                tile = t;
        return tile != nullptr;
    }));
    QTest::mouseClick(tile->findChild<QToolButton *>(QStringLiteral("saleRefund")), Qt::LeftButton);
    ModalSheet *dialog = testing_support::waitForSheetNamed(&host, QStringLiteral("RefundSaleDialog"));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->content()->findChild<QPlainTextEdit *>(QStringLiteral("refundReason")), QStringLiteral("Wrong size"));
    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("refundConfirm")), Qt::LeftButton);
    // The sale's tile leaving the list is the sign that the refund has gone through; going back
    // earlier could show the old stock for a good reason.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *t : host.findChildren<QFrame *>(QStringLiteral("saleTile")))
            if (t->isVisible() && t->property("saleId").toString() == saleId) return false;
        return true;
    }));
    ASSERT_TRUE(navigator->goBack());
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == screen; }));
    EXPECT_TRUE(waitUntil([&] { return pillOnShow() == stockText(stock); })) << pillOnShow().toStdString();
}

// The badge counts the sales waiting on the shelf: one loaded back into the cart is not waiting,
// and it waits again once the cart lets it go.
TEST_F(PosCounterTest, TheParkedBadgeCountsOnlySalesNotInTheCart) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    auto *badge = screen->findChild<QLabel *>(QStringLiteral("posDraftBadge"));
    // Asks only whether the badge is hidden within the screen, so a page lying over the counter
    // does not change the answer. An empty text stands for a hidden badge.
    auto badgeShown = [&] { return badge->isVisibleTo(screen) ? badge->text() : QString(); };
    EXPECT_EQ(badgeShown(), QString());
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("posDraftSave")), Qt::LeftButton);
    // Saving parks the sale and empties the cart, and with the cart empty the parked sale counts
    // as waiting.
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.isEmpty() && badgeShown() == QLatin1String("1"); }));

    // Opens the list of parked sales and taps the one on it. It is used twice, so it ends only
    // when the counter is back on top with the line in its cart.
    auto resume = [&] {
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("posDraftOpen")), Qt::LeftButton);
        QWidget *tile = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The current page and the tile are looked up on each turn, since the page may open
            // before its list has arrived.
            auto *page = navigator->currentPage();
            tile = page ? page->findChild<QWidget *>(QStringLiteral("draftTile")) : nullptr;
            return tile && tile->isVisible();
        }));
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 10));
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == screen && screen->cart()->state().items.size() == 1; }));
    };
    ASSERT_NO_FATAL_FAILURE(resume());
    EXPECT_EQ(badgeShown(), QString());
    EXPECT_EQ(screen->drafts()->state().drafts.size(), 1);  // still stored until it is paid

    // The cashier empties the cart: the parked sale waits again.
    QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("cartLineRemove")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.isEmpty(); }));
    // The badge goes 1, hidden, 1 while the stored draft stays the same one: loading it hides it
    // from the count, and emptying the cart brings it back.
    EXPECT_EQ(badgeShown(), QStringLiteral("1"));

    // Resumed and paid: it is gone from the shelf and from the badge.
    ASSERT_NO_FATAL_FAILURE(resume());
    EXPECT_EQ(badgeShown(), QString());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    // Paying is what deletes the draft, so both the finished sale and the empty list are awaited
    // before the badge is read.
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1 && screen->drafts()->state().drafts.isEmpty(); },
                          pos_testing::kPostPaymentTime));
    EXPECT_EQ(badgeShown(), QString());
}

// The English words of the selling screen's texts that Khmer words otherwise, named arguments
// left out: none of them may stay on show once the language is Khmer.
QStringList englishOnlyWords() {
    const Json en = testing_support::readShippedTexts(QStringLiteral("en"));
    const Json km = testing_support::readShippedTexts(QStringLiteral("km"));
    QStringList words;
    // Walks both texts side by side by key. A key that Khmer lacks gives a null value, which
    // equals no English text, so its words are kept and an untranslated text shows up in the
    // tests.
    std::function<void(const Json &, const Json &)> walk = [&](const Json &english, const Json &khmer) {
        for (auto it = english.begin(); it != english.end(); ++it) {
            const Json other = khmer.is_object() && khmer.contains(it.key()) ? khmer.at(it.key()) : Json();
            if (it->is_object()) {
                walk(*it, other);
                continue;
            }
            // Values that are no strings, and texts worded the same in both languages, say nothing
            // about a missed switch and are left out.
            if (!it->is_string() || (other.is_string() && other == *it)) continue;
            // Cut at the named arguments, because on the screen these are already filled in. "Save
            // {name} now" gives "Save" and "now".
            for (const QString &part : QString::fromStdString(it->get<std::string>()).split(QRegularExpression(QStringLiteral("\\{[^}]*\\}")))) {
                const QString word = part.trimmed();
                // At least four Latin letters are required, as shorter pieces would turn up inside
                // other texts by chance: of "Save" and "now" only "Save" stays. Repeats are
                // dropped.
                if (word.count(QRegularExpression(QStringLiteral("[A-Za-z]"))) >= 4 && !words.contains(word)) words << word;
            }
        }
    };
    // The English section must exist, or at() throws. A missing Khmer section counts as empty, so
    // its English words are all kept.
    walk(en.at("pos"), km.value("pos", Json::object()));
    walk(en.at("number_input"), km.value("number_input", Json::object()));  // the messages of number fields
    return words;
}

// Every text on show inside `root`: labels, buttons, placeholders, tabs, tooltips.
QStringList textsOnShow(QWidget *root) {
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Visible as seen from `root`: hidden pages and panels inside it are skipped, whether or
        // not the window itself is on the screen.
        if (!widget->isVisibleTo(root)) continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) texts << button->text();
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) texts << edit->placeholderText();
        if (auto *tabs = qobject_cast<QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        // Asked of each visible widget whatever its kind, since a tooltip can sit on a plain
        // container too.
        texts << widget->toolTip();
    }
    // Many widgets have no text or tooltip; without this the list would be full of empty entries.
    texts.removeAll(QString());
    return texts;
}

// The texts on show inside `root` that hold one of `words`, each with the word.
QStringList wordsOnShow(QWidget *root, const QStringList &words) {
    // Matches parts of a text and minds upper and lower case. A text holding two of the words is
    // listed twice, once with each, so a failure names the words at fault.
    QStringList left;
    for (const QString &text : textsOnShow(root))
        for (const QString &word : words)
            if (text.contains(word)) left << text + QStringLiteral("  <- ") + word;
    return left;
}

TEST_F(PosCounterTest, SwitchingToKhmerRerendersEveryTextOnShow) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->productPanel()->tabCategories().isEmpty(); }));
    QCoreApplication::processEvents();
    const QStringList words = englishOnlyWords();
    // Guards the checks below: with an empty word list nothing could be found, and they would pass
    // without testing anything.
    ASSERT_GT(words.size(), 20);
    auto englishLeft = [&] { return wordsOnShow(screen, words); };
    ASSERT_FALSE(englishLeft().isEmpty());  // the English screen reads as English
    // Switched while the page is open. It is not built again, so each text has to be set anew by
    // the widget that shows it.
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    EXPECT_EQ(englishLeft(), QStringList());
    // The narrow layout too, with its own bar and buttons.
    host.resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(englishLeft(), QStringList());
}

// Switched on the open page, there and back, with the passing parts on show too: a scan's result
// card, the change due of cash typed and a quantity's message.
TEST_F(PosCounterTest, TheOpenScreenFollowsTheLanguageThereAndBack) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->productPanel()->tabCategories().isEmpty(); }));
    QWidget *scan = screen->productPanel()->scanField();
    scan->setFocus();
    QTest::keyClicks(scan, QStringLiteral("0000000"));
    QTest::keyClick(scan, Qt::Key_Return);
    // The card alone is not enough: while the spinner turns the lookup is still running and the
    // final text is not there yet.
    ASSERT_TRUE(waitUntil([&] {
        auto *card = scan->findChild<QWidget *>(QStringLiteral("barcodeResultCard"));
        return card && card->isVisible() && !scan->findChild<QWidget *>(QStringLiteral("barcodeSpinner"))->isVisible();
    }));
    // A quantity it cannot take, left with its message.
    auto *row = screen->findChild<pos::CartItemRow *>();
    QTest::mouseClick(row->quantityField(), Qt::LeftButton);
    testing_support::retypeKeyByKey(row->quantityField(), QStringLiteral("-2"));
    auto *cash = screen->findChild<CurrencyAmountField *>();
    ASSERT_NE(cash, nullptr);
    QTest::mouseClick(cash->lineEdit(), Qt::LeftButton);
    // The sum fits the field's own currency and is meant to be more than the sale costs, so that
    // the change due has something to show.
    QTest::keyClicks(cash->lineEdit(), cash->inputCurrency() == SupportedCurrency::usd ? QStringLiteral("500") : QStringLiteral("2050000"));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("summaryTenderBox"))->isVisible(); }));
    QCoreApplication::processEvents();

    const QStringList words = englishOnlyWords();
    auto englishLeft = [&] { return wordsOnShow(screen, words); };
    // U+1780 to U+17FF is the Khmer block. The riel sign U+17DB lies inside it and also stands
    // beside prices in English, so it is taken out before the match.
    auto khmerLeft = [&] {
        QStringList left;
        for (const QString &text : textsOnShow(screen))
            if (QString(text).remove(QChar(0x17DB)).contains(QRegularExpression(QStringLiteral("[\\x{1780}-\\x{17FF}]"))))
                left << text;  // the riel sign aside
        return left;
    };
    // Checked both ways before the switch: English is there and Khmer is not, so the two searches
    // are known to tell the languages apart on this screen.
    ASSERT_FALSE(englishLeft().isEmpty());
    EXPECT_EQ(khmerLeft(), QStringList());
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    EXPECT_EQ(englishLeft(), QStringList());
    // Finding no English would also be true of a screen that lost its texts, so some Khmer has to
    // be there.
    EXPECT_FALSE(khmerLeft().isEmpty());
    Localization::instance().setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_EQ(khmerLeft(), QStringList());
}

// Pictures of the selling screen as a cashier sees it, in both languages and both sizes.
TEST_F(PosCounterTest, ScreenshotsAtBothSizesInBothLanguages) {
    openShift();
    ASSERT_NE(openScreen(1280, 800), nullptr);
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    // Names and tabs have to match in number and not be empty, so no picture is taken of a
    // half-filled category bar.
    ASSERT_TRUE(waitUntil([&] { return screen->productPanel()->categoryNames().size() == screen->productPanel()->tabCategories().size() &&
                                       !screen->productPanel()->tabCategories().isEmpty(); }));
    auto shoot = [&](const char *name) {
        // A resize lays rows out again over a few turns of the event loop.
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        // save() returns false when the file cannot be written, so a missing folder fails the test
        // and does not just leave the picture out.
        EXPECT_TRUE(host.grab().toImage().save(artifactFolder() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    shoot("counter_1280x800_en");
    Localization::instance().setLanguage(QStringLiteral("km"));
    shoot("counter_1280x800_km");
    // Size and language change one at a time, so the four pictures take three steps, and each step
    // is made on the open page.
    host.resize(800, 1000);
    shoot("counter_800x1000_km");
    Localization::instance().setLanguage(QStringLiteral("en"));
    shoot("counter_800x1000_en");
}

} // namespace
