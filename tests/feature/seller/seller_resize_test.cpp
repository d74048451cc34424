// The page a user is on stays on show as the window crosses the desktop width, either way, and
// the selling screen keeps its way back at every width.

#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/pos_top_bar.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_pos_gate.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seller_fixture.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace seller;
using testing_support::waitUntil;

namespace {

const QSize kWideWindow(1280, 800);
const QSize kNarrowWindow(800, 1000);

class SellerResizeTest : public seller_testing::SellerShellFixture {
protected:
    void SetUp() override {
        SellerShellFixture::SetUp();
        signInCashier();
        pos::PosShiftEntity shift;
        shift.id = QStringLiteral("shift-1");
        shift.terminalId = QStringLiteral("terminal-1");
        shift.cashierId = testing_support::demo::seller().userId;
        shift.openedAt = QDateTime::currentDateTimeUtc();
        session().setPosShift(shift);
    }

    // The selling screen the user sees, wherever it lies.
    pos::PosScreen *shownPosScreen() {
        for (auto *screen : host.findChildren<pos::PosScreen *>())
            if (screen->isVisible()) return screen;
        return nullptr;
    }

    static QToolButton *backArrow(pos::PosScreen *screen) {
        return screen->topBar()->findChild<QToolButton *>(QStringLiteral("posBack"));
    }
};

TEST_F(SellerResizeTest, TheSellingScreenStaysThroughNarrowAndWideWithAWayBack) {
    ASSERT_NE(openShell(kNarrowWindow), nullptr);
    testing_support::await(handlePosNavigation(QPointer<QWidget>(page->content()->homeColumn())));
    ASSERT_EQ(navigator->depth(), 2);
    QPointer<pos::PosScreen> screen = qobject_cast<pos::PosScreen *>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->cart() != nullptr && screen->topBar()->isVisible(); }));
    EXPECT_TRUE(backArrow(screen)->isVisible());

    // Wide: the same screen (its cart with it), in the content area beside the rail.
    resizeWindow(kWideWindow);
    ASSERT_TRUE(waitUntil([&] { return page->content()->contentNavigator() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(shownPosScreen(), screen.data());
    EXPECT_EQ(page->content()->contentNavigator()->currentPage(), screen.data());
    EXPECT_TRUE(page->content()->rail()->isVisible());
    EXPECT_EQ(page->navigation()->state(), section_index::pos);
    EXPECT_TRUE(backArrow(screen)->isVisible());

    // Narrow again: still the same screen, above the shell's home.
    resizeWindow(kNarrowWindow);
    ASSERT_TRUE(waitUntil([&] { return page->content()->homeColumn() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->currentPage(), screen.data());
    EXPECT_EQ(shownPosScreen(), screen.data());
    EXPECT_TRUE(backArrow(screen)->isVisible());

    // The arrow leads back to the shell's home.
    QTest::mouseClick(backArrow(screen), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }));
}

TEST_F(SellerResizeTest, TheDesktopSellingScreenAndWhatItOpenedStayOnANarrowWindow) {
    ASSERT_NE(openShell(kWideWindow), nullptr);
    page->navigation()->select(section_index::pos);
    Navigator *content = page->content()->contentNavigator();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<pos::PosScreen *>(content->currentPage()) != nullptr; }));
    QPointer<pos::PosScreen> screen = qobject_cast<pos::PosScreen *>(content->currentPage());
    // A page the selling screen opened over itself.
    QPointer<QWidget> above = content->push(
        PageRoute{RouteSettings{QStringLiteral("/pos/sale-history"), {}}, [](QWidget *parent) { return new QWidget(parent); }});

    resizeWindow(kNarrowWindow);
    ASSERT_TRUE(waitUntil([&] { return page->content()->homeColumn() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->currentPage(), above.data());
    ASSERT_FALSE(screen.isNull());
    navigator->pop();
    EXPECT_EQ(navigator->currentPage(), screen.data());
    EXPECT_TRUE(backArrow(screen)->isVisible());
}

} // namespace
