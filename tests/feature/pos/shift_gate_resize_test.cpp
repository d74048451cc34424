// The charge gate's shift sheet over the selling screen as the application hosts it: the screen
// moves between the shell's content area and the window's stack at 950 and lays itself out again
// at 700, and the sheet stays through both with what the cashier typed.

#include "feature/seller/seller_fixture.h"
#include "shift_float_typing.h"

#include "backend.h"
#include "marketplace_server.h"

#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/seller/presentation/seller_pos_gate.h"

#include <QTest>

using namespace pos;
using testing_support::waitUntil;

namespace {

class ShiftGateResizeTest : public seller_testing::SellerShellFixture {
protected:
    ModalSheet *openGateSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() &&
                sheet->content()->objectName() == QLatin1String(ShiftSetupSheet::kContentName))
                return sheet;
        return nullptr;
    }
};

TEST_F(ShiftGateResizeTest, TheChargeGateKeepsItsFloatWhileTheCounterMovesAndLaysOutAgain) {
    signInOwner();
    ASSERT_NE(openShell({1440, 900}), nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The section opens without a shift; the charge asks for one.
    seller::openPosScreen(page->content());
    QPointer<PosScreen> screen;
    ASSERT_TRUE(waitUntil([&] {
        screen = host.findChild<PosScreen *>();
        return screen && screen->products()->state().status == PosProductStatus::loaded;
    }));
    const auto &products = screen->products()->state().products;
    const auto plain = std::find_if(products.begin(), products.end(),
                                    [](const PosProductEntity &p) { return p.variants.isEmpty() && !p.hasVariants && p.stockQty > 2; });
    ASSERT_NE(plain, products.end());
    screen->handleProductTap(*plain);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openGateSheet() != nullptr; }));
    QPointer<ModalSheet> sheet = openGateSheet();
    QLineEdit *edit = pos_testing::pickFirstTerminal(qobject_cast<ShiftSetupContent *>(sheet->content()));
    ASSERT_NE(edit, nullptr);

    // 800: the screen leaves the content area; 600: it lays out for a narrow window; 1440: both back.
    ASSERT_NO_FATAL_FAILURE(pos_testing::typeWhileResizing(sheet, edit, "2", {{800, "5"}, {600, "0"}, {1440, "0009"}},
                                                           [&](int width) { resizeWindow({width, 900}); }));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isWideLayout());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("250000"));
    QTest::mouseClick(sheet->content()->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return session().posShift().has_value() && openGateSheet() == nullptr; }));
    // 250,000 riel at 4,100 is $60.98.
    EXPECT_EQ(pos_testing::storedOpeningFloat(standin.server().backend().documents(), testing_support::demo::seller().userId),
              Json(60.98));
}

} // namespace
