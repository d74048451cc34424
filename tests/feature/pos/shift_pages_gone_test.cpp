// The shift pages removed while their request is held at the stand-in: the answer lands on
// nothing that is gone, and what the server did stays the cashier's.

#include "pos_screen_fixture.h"

#include "seed/pos_seed.h"

#include "core/routing/navigator.h"
#include "core/widgets/custom_buttons.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/shift/shift_close_screen.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Numbers count from 1 while the sheet's rows count from 0, so goneTerminal(1) is the terminal
// that select(0) picks below.
QString goneTerminal(int number) { return standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, number); }

class ShiftPagesGone : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        host.show();
    }

    // Builds the content straight under the page, with no modal sheet around it, so that a test
    // can delete it by itself at a chosen moment.
    ShiftSetupContent *setupContent() {
        auto *content = new ShiftSetupContent(cashierId(), sl.get<PosRepository>(), sl.get<AuthService>(),
                                              sl.get<CurrencyCubit>(), page);
        content->show();
        return content;
    }
};

TEST_F(ShiftPagesGone, TheSetUpSheetGoesWhileItsTerminalsAreAskedFor) {
    standin.holdAnswers(QStringLiteral("pos/terminals"));
    QPointer<ShiftSetupContent> content = setupContent();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    // Deleted outright before the answers are released, so the terminals arrive when their
    // receiver no longer exists.
    delete content.data();
    standin.releaseHeldAnswers();
    // Nothing observable marks the arrival of an answer nobody takes, so the event loop simply
    // runs for a while; a handler still touching the deleted content would fail in this time.
    QTest::qWait(100);
    EXPECT_TRUE(content.isNull());
}

TEST_F(ShiftPagesGone, AShiftOpenedAfterTheSheetWentIsStillTheCashiers) {
    QPointer<ShiftSetupContent> content = setupContent();
    ASSERT_TRUE(waitUntil([&] { return !content->isLoading(); }));
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    QTest::keyClicks(content->amountField()->lineEdit(), QStringLiteral("100000"));
    // Held only from here on, because the listing and the lookup behind select(0) must be answered
    // first; the one held answer is then the open itself.
    standin.holdAnswers(QStringLiteral("pos/shifts/open"));
    content->submit();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    delete content.data();
    standin.releaseHeldAnswers();
    // The content is already deleted, so the shift can reach the session only by a path that does
    // not need the widget.
    ASSERT_TRUE(waitUntil([&] { return session().posShift().has_value(); }));
    EXPECT_EQ(session().posShift()->terminalId, goneTerminal(1));
}

TEST_F(ShiftPagesGone, TheCloseScreenGoesWhileTheCloseIsHeld) {
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), goneTerminal(1), 0.0)));
    auto *navigator = new Navigator;
    host.setContent(navigator);
    // A page underneath gives pop() something to go back to, and lets the depth at the end show a
    // pop too many.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/base"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    QPointer<ShiftCloseScreen> screen = qobject_cast<ShiftCloseScreen *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/pos/close-shift"), {}},
        [](QWidget *parent) { return new ShiftCloseScreen(sl.get<ShiftReportCubit>(), parent); }}));
    ASSERT_FALSE(screen.isNull());
    // An empty drawer weighed against the summary closes without a question.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("shiftSummary")) != nullptr; }));
    standin.holdAnswers(QStringLiteral("pos/shifts/close"));
    QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    navigator->pop();
    // A deleteLater is not carried out by ordinary event processing at this level, so pending
    // deletions are delivered by hand; the screen must be gone before the answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(screen.isNull());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !session().posShift().has_value(); }));
    // Two pages were pushed and one was popped here; a late answer that popped again would have
    // taken the base page too.
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
