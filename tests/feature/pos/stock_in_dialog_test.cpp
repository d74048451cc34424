/*
 * Records stock from the selling screen: a long press on a product card opens the stock-in dialog,
 * and submitting it must bring the new quantity back to the grid. The fixture signs in, opens a
 * shift and waits for the loaded products before a test begins. Tests then find a card by its
 * name, hold it down until the dialog appears, and judge the result by the product state, the
 * toast and the requests counted since the last clearing. One test closes the dialog without
 * recording, the other records with a search in place.
 */
#include "pos_screen_fixture.h"
#include "seed/pos_seed.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_in_form.h"
#include "feature/inventory/presentation/warehouse_picker.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/product_grid.h"
#include "feature/pos/presentation/selling/stock_in_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

class GridStockInTest : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        // The session gets its shift before the screen is built, so the screen starts with a shift
        // already open.
        session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), terminal, 0)));
        host.resize(1200, 800);
        screen = new PosScreen({}, nullptr);
        host.setContent(screen);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == PosProductStatus::loaded; }));
        // Drops the requests of signing in and of the first load, so a test starts counting from
        // zero.
        standin.clearRequests();
    }

    // Searches only the grid now visible and gives null when there is none or no card bears the
    // name; with equal names the first card wins.
    QWidget *cardOf(const QString &name) {
        ProductGrid *grid = screen->productPanel()->visibleGrid();
        if (!grid) return nullptr;
        for (QWidget *card : grid->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("productName")); label && label->text() == name)
                return card;
        return nullptr;
    }
    // The button stays down while the event loop runs, which lets the press grow into a long one.
    // It is released whether or not the dialog came, so no press is left hanging.
    StockInDialogShell *longPress(QWidget *card) {
        QTest::mousePress(card, Qt::LeftButton);
        StockInDialogShell *shell = nullptr;
        const bool shown = waitUntil([&] { return (shell = host.findChild<StockInDialogShell *>()) != nullptr; });
        QTest::mouseRelease(card, Qt::LeftButton);
        return shown ? shell : nullptr;
    }
    // Points into the cubit's current product list, so use it at once and do not keep it across a
    // reload; the tests hold their starting product as a copy for this reason.
    const PosProductEntity *product(const QString &id) const {
        for (const auto &p : screen->products()->state().products)
            if (p.id == id) return &p;
        return nullptr;
    }
    int productLoads() const { return standin.requestCount(QStringLiteral("pos/products")); }
    // A label may carry markup, so its text is turned into plain text before comparing: a bold
    // "Stock recorded" still matches the bare words.
    bool toastShown(const QString &text) {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>()) {
                QTextDocument doc;
                doc.setHtml(label->text());
                if (doc.toPlainText() == text) return true;
            }
        return false;
    }

    PosScreen *screen = nullptr;
};

TEST_F(GridStockInTest, ClosingTheDialogRecordsAndReloadsNothing) {
    const PosProductEntity first = screen->products()->state().products.first();
    StockInDialogShell *shell = longPress(cardOf(first.name));
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->findChild<QLabel *>(QStringLiteral("stockInDialogProduct"))->text() == first.name);
    auto *form = shell->findChild<inventory::StockInForm *>();
    // The form loads its warehouses by itself; waiting for the choice keeps those requests from
    // arriving after the clearing below.
    ASSERT_TRUE(waitUntil([&] { return form->warehousePicker()->selected().has_value(); }));
    standin.clearRequests();
    QPointer<StockInDialogShell> open(shell);
    QTest::mouseClick(shell->closeButton(), Qt::LeftButton);
    // A dialog that is deleted and one that is only hidden both count as closed, and the QPointer
    // makes it possible to ask after either.
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // Gives a reload queued by the closing a chance to be sent before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(productLoads(), 0);
    EXPECT_FALSE(toastShown(QStringLiteral("Stock recorded")));
}

TEST_F(GridStockInTest, RecordedStockShowsOnTheCardAndKeepsTheSearch) {
    const PosProductEntity chosen = screen->products()->state().products.first();
    // The first word of the name, so "Iced Tea" would search for "Iced" and the chosen product
    // stays among the results.
    const QString word = chosen.name.section(QLatin1Char(' '), 0, 0);
    QTest::keyClicks(screen->productPanel()->searchField(), word);
    ASSERT_TRUE(waitUntil([&] {
        // All three are needed: with the query alone the old list could still be showing, and the
        // long press would meet a card about to be replaced.
        return screen->products()->state().searchQuery == word &&
               screen->products()->state().status == PosProductStatus::loaded && cardOf(chosen.name) != nullptr;
    }));

    StockInDialogShell *shell = longPress(cardOf(chosen.name));
    ASSERT_NE(shell, nullptr);
    auto *form = shell->findChild<inventory::StockInForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->effectiveProductId(), chosen.id);
    // The first warehouse is chosen without asking.
    ASSERT_TRUE(waitUntil([&] { return form->warehousePicker()->selected().has_value(); }));
    form->quantityField()->lineEdit()->setText(QStringLiteral("5"));
    // Cleared after the search and right before submitting, so a product request found below can
    // only come from the reload.
    standin.clearRequests();
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return host.findChild<StockInDialogShell *>() == nullptr; }));
    EXPECT_TRUE(toastShown(QStringLiteral("Stock recorded")));
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each round because the reload replaces the list; while the product is
        // not there the wait goes on.
        const auto *now = product(chosen.id);
        return now && now->stockQty == chosen.stockQty + 5;
    }));
    EXPECT_EQ(screen->products()->state().searchQuery, word);
    bool searched = false;
    // The query kept in the state could be right while the reload asked for everything, so the
    // request itself is checked, decoded because the word may travel percent-encoded.
    for (const auto &r : standin.requests())
        if (r.path.endsWith(QLatin1String("pos/products")) && r.query.toString(QUrl::FullyDecoded).contains(word)) searched = true;
    EXPECT_TRUE(searched);
}

} // namespace
