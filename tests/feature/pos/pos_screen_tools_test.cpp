// The selling screen's counter tools against the stand-in: a scanned code, the variant selector,
// the customer lookup and the parked sales page, as the screen opens and answers them.

#include "pos_screen_fixture.h"

#include "seed/pos_seed.h"

#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/selling/customer_lookup_dialog.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/history/draft_sale_page.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/variant_selector_dialog.h"

#include "support/fake_display_windows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Brings the selling screen up ready to sell before each test: a signed-in cashier, an open shift
// held in the session, and a screen pushed on a navigator inside a shown host. The tests then act
// through its widgets or public methods and wait on cubit state before checking results, because
// those arrive asynchronously.
class PosScreenTools : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        // The shift is opened through the repository and put in the session before the screen is
        // built, so the screen finds one from the start.
        session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), terminal, 0)));
        host.resize(1200, 800);
        auto *navigator = new Navigator;
        host.setContent(navigator);
        // The route builder creates the screen under the parent it is handed and keeps a plain
        // pointer for the tests. The builder must have run before the wait below, which
        // dereferences that pointer.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos"), {}}, [this](QWidget *parent) {
                                      screen = new PosScreen(pos_testing::roomyPosOptions(clock), parent);
                                      return screen;
                                  }});
        host.show();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an unloaded
        // grid. The parked sale test reads the product list straight away and depends on this.
        ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == PosProductStatus::loaded; }));
    }

    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    PosScreen *screen = nullptr;
};

// The scan sells the product; the grid is not searched for the code.
TEST_F(PosScreenTools, AScannedCodeAddsItsProductAndSearchesNothing) {
    PosProductPanel *panel = screen->productPanel();
    ASSERT_NE(panel->scanField(), nullptr);
    const QString code = standin::seed::posSeedBarcode(1, 1);
    QTest::keyClicks(panel->scanField(), code);
    QTest::keyClick(panel->scanField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    EXPECT_EQ(screen->cart()->state().items.first().qty, 1);
    // The typed code must not leak into the search box, nor leave a query set on the product
    // cubit.
    EXPECT_EQ(panel->searchField()->text(), QString());
    EXPECT_FALSE(screen->products()->state().searchQuery);
}

TEST_F(PosScreenTools, TheChosenVariantIsAddedWithItsQuantity) {
    await(screen->products()->searchProducts(QStringLiteral("APP-")));
    std::optional<PosProductEntity> garment;
    // There is no break, so the last product with variants in the results is kept. With none, the
    // optional stays empty and the assertion below stops the test.
    for (const auto &p : screen->products()->state().products)
        if (!p.variants.isEmpty()) garment = p;
    ASSERT_TRUE(garment);
    // Walks to the first variant with at least two in stock, enough for the quantity chosen below.
    // Stock of 0, 1 and 5 gives index 2. The seed has to hold such a variant.
    qsizetype index = 0;
    while (garment->variants.at(index).stockQty < 2) ++index;

    screen->handleProductTap(*garment);
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *dialog = qobject_cast<VariantSelectorDialog *>(sheet->content());
    ASSERT_NE(dialog, nullptr);
    dialog->tapVariant(index);
    dialog->changeQuantity(2);
    dialog->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    const auto &line = screen->cart()->state().items.first();
    EXPECT_EQ(line.variantId, garment->variants.at(index).id);
    EXPECT_EQ(line.qty, 2);
}

TEST_F(PosScreenTools, TheCustomerRowOpensTheLookupOnTheScreensHolders) {
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("posCustomerAdd")), Qt::LeftButton);
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *dialog = qobject_cast<CustomerLookupDialog *>(sheet->content());
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("Srey"));
    dialog->searchButton()->click();
    // The link button is looked up by name until the search has produced a result to link.
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QPushButton *>(QStringLiteral("customerLink")) != nullptr; }));
    dialog->findChild<QPushButton *>(QStringLiteral("customerLink"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().customer.has_value(); }));
    // Both checks read the screen's own cubits, which shows that the dialog worked on those and
    // not on copies.
    EXPECT_EQ(screen->cart()->state().customer->name, QStringLiteral("Srey Pov"));
    EXPECT_EQ(screen->customers()->state().status, CustomerStatus::linked);
}

TEST_F(PosScreenTools, AResumedParkedSaleFillsTheCart) {
    // Picks the first product that has no variants and more than two in stock, so the tap can fill
    // the cart without the variant selector.
    screen->handleProductTap([&] {
        for (const auto &p : screen->products()->state().products)
            if (p.variants.isEmpty() && p.stockQty > 2) return p;
        return PosProductEntity{};
    }());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    // Copied by value, because parking empties the cart and the lines are compared again after
    // resuming.
    const auto parkedItems = screen->cart()->state().items;
    await(screen->saveDraftManually());
    ASSERT_TRUE(screen->cart()->state().items.isEmpty());
    ASSERT_EQ(screen->drafts()->state().drafts.size(), 1);

    // Started without waiting, since the test itself must tap a tile on the page this opens. The
    // next line reads the current page at once, so the push has to happen within this call.
    detached(screen->openDrafts(), "[test]");
    auto *page = qobject_cast<DraftSalePage *>(Navigator::of(screen)->currentPage());
    ASSERT_NE(page, nullptr);
    auto *tile = page->findChild<QWidget *>(QStringLiteral("draftTile"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !screen->cart()->state().items.isEmpty(); }));
    EXPECT_EQ(screen->cart()->state().items, parkedItems);
    // The draft is still listed after resuming, and the screen remembers its id as the active one.
    EXPECT_EQ(screen->activeDraftId(), screen->drafts()->state().drafts.first().id);
}

} // namespace
