/*
 * Exercises the message cards that AppMessage::show lays over an OverlayHost window: how they
 * stack, where they rest for a given width, and how they leave. Each test gets its own 800 x 600
 * host and passes host->content() to show(), while AppMessageOverlay::of(host) gives the list of
 * cards of that window. Slides are not waited for: finishAnimationForTesting() jumps to their end,
 * and for a leaving card that also completes the removal. Leaving the list and being destroyed are
 * two steps, so tests hold a card that may go in a QPointer and run flushDeletes() before
 * expecting null.
 */
#include "core/widgets/app_message.h"

#include "core/widgets/overlay_host.h"
#include "support/async.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Parses the label's text as HTML and returns what a reader would see, so an escaped angle bracket
// comes back as the plain character. Comparing label->text() directly would tie the tests to the
// way the card writes its HTML.
QString messageText(const QLabel *label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// deleteLater() posts a DeferredDelete event that stays queued while no event loop runs. A null
// receiver delivers these events for all objects at once, so plain pointers to removed cards
// dangle afterwards.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class AppMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<OverlayHost>();
        host->resize(800, 600);
        host->show();
        // Clicks sent through windowHandle() need a window that is on screen. A fatal failure in
        // SetUp() makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // No title, no action and a 60 s life, so the card outlasts the test unless the test itself
    // makes it leave.
    AppMessageCard *showLong(const QString &text) {
        return AppMessage::show(host->content(), text, {}, AppMessageType::info, {}, 60s);
    }

    std::unique_ptr<OverlayHost> host;
};

TEST_F(AppMessageTest, FourthMessageRemovesTheOldestAtOnceAndTheOthersStay) {
    QPointer<AppMessageCard> first = showLong("one");
    QPointer<AppMessageCard> second = showLong("two");
    QPointer<AppMessageCard> third = showLong("three");
    // With the slide-ins ended, the three cards are at rest and visible when the fourth arrives.
    for (auto *card : {first.data(), second.data(), third.data()}) card->finishAnimationForTesting();

    QPointer<AppMessageCard> fourth = showLong("four");
    auto *overlay = AppMessageOverlay::of(host.get());
    // The list runs from oldest to newest: after one, two, three and four it holds two, three and
    // four.
    EXPECT_EQ(overlay->cards(), (QList<AppMessageCard *>{second, third, fourth}));
    // The card has left the list but the object still exists, which is what allows the visibility
    // check before the deferred delete runs.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());  // gone without an exit animation
    flushDeletes();
    EXPECT_TRUE(first.isNull());

    for (auto *card : {second.data(), third.data()}) {
        EXPECT_TRUE(card->isVisible());
        EXPECT_FALSE(card->isDismissing());
    }
    // The newest card lies over the older ones at the shared anchor.
    fourth->finishAnimationForTesting();
    // childAt() returns the deepest child at that point, which may be a label inside the card, so
    // a descendant counts as well as the card itself.
    QWidget *top = host->childAt(fourth->geometry().center());
    EXPECT_TRUE(top == fourth || fourth->isAncestorOf(top));
}

TEST_F(AppMessageTest, TimerTapAndCloseMarkTogetherRemoveTheCardOnce) {
    // A second card shows that the removal takes the clicked card off the list and nothing else.
    auto *other = showLong("stays");
    QPointer<AppMessageCard> card = AppMessage::show(host->content(), "hello", {}, AppMessageType::success, {}, 60s);
    card->finishAnimationForTesting();
    QSignalSpy started(card.data(), &AppMessageCard::dismissStarted);
    QSignalSpy left(card.data(), &AppMessageCard::left);

    // The first of three requests to leave. It starts the exit; the two that follow find the card
    // already dismissing and must not start another or emit dismissStarted again.
    QTest::mouseClick(card.data(), Qt::LeftButton, {}, QPoint(20, 10));
    card->dismiss();  // what the timer does when it fires
    QTest::mouseClick(card->findChild<QAbstractButton *>("AppMessageClose"), Qt::LeftButton);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(card->isVisible());  // still sliding out

    // Ending the exit slide is what emits left and takes the card off the list, so both are
    // checked after this call.
    card->finishAnimationForTesting();
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(AppMessageOverlay::of(host.get())->cards(), QList<AppMessageCard *>{other});
    flushDeletes();
    EXPECT_TRUE(card.isNull());
}

TEST_F(AppMessageTest, TheTimerDismissesAfterTheDuration) {
    // The QPointer turns null if the card is deleted during the wait; the predicate and the line
    // after the wait both test it before touching the card.
    QPointer<AppMessageCard> card = AppMessage::show(host->content(), "short", {}, AppMessageType::warning, {}, 1ms);
    // On a busy machine the timer can fire before the slide-in has moved at all; the card then
    // leaves at once and is gone before anyone sees it dismissing.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !card || card->isDismissing(); }, 2s));
    if (card) card->finishAnimationForTesting();
    EXPECT_TRUE(AppMessageOverlay::of(host.get())->cards().isEmpty());
}

// A y of -1 marks a card that rests at the bottom and is checked by its bottom edge. The height is
// not compared, because it depends on the text, and stays 0 in the cases.
struct PlacementCase {
    int width;
    QRect expected;  // resting place in a window `width` x 500
    QPoint entranceOffset;  // direction of the slide-in: 30% of the card's height or width
};

class AppMessagePlacement : public AppMessageTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(AppMessagePlacement, NarrowWindowsUseTheBottomCentreWideOnesTheTopRight) {
    const PlacementCase c = GetParam();
    host->resize(c.width, 500);
    auto *card = showLong("placed");
    const QRect rest = card->restingGeometry();
    // Must be read before the animation is finished: this is the position from which the card
    // slides in.
    const QRect start = card->geometry();
    card->finishAnimationForTesting();
    const QRect end = card->geometry();

    EXPECT_EQ(end, rest);
    EXPECT_EQ(end.x(), c.expected.x());
    EXPECT_EQ(end.width(), c.expected.width());
    // QRect::bottom() is y + height - 1, so the bottom case adds 1 to get the true edge, which
    // lies 16 px above the window's 500.
    if (c.expected.y() >= 0)
        EXPECT_EQ(end.y(), c.expected.y());
    else
        EXPECT_EQ(end.bottom() + 1, 500 - 16);
    const QPoint offset = start.topLeft() - end.topLeft();
    // At width 600 the direction is (1, 0) and the card 360 wide, so it starts 0.3 * 360 = 108 px
    // right of its resting place.
    const QPoint expectedOffset(qRound(c.entranceOffset.x() * 0.3 * end.width()),
                                qRound(c.entranceOffset.y() * 0.3 * end.height()));
    EXPECT_EQ(offset, expectedOffset);
}

// 599 and 600 sit on either side of the breakpoint. Below it the card spans the window less 16 px
// each side, 599 - 32 = 567; from 600 on it is 360 wide at x = 600 - 16 - 360 = 224. A window of
// 20 would give 20 - 32 = -12, so the width is held at 0.
INSTANTIATE_TEST_SUITE_P(Widths, AppMessagePlacement,
                         ::testing::Values(PlacementCase{599, QRect(16, -1, 567, 0), QPoint(0, 1)},
                                           PlacementCase{600, QRect(224, 16, 360, 0), QPoint(1, 0)},
                                           PlacementCase{20, QRect(16, -1, 0, 0), QPoint(0, 1)}));

TEST_F(AppMessageTest, ACardFollowsTheWindowAcrossTheBreakpoint) {
    auto *card = showLong("moving");
    card->finishAnimationForTesting();
    EXPECT_EQ(card->geometry().topLeft(), QPoint(800 - 16 - 360, 16));
    // Nothing is shown again and nothing is waited for: the card has to be in its new place when
    // resize() returns.
    host->resize(500, 400);
    EXPECT_EQ(card->geometry().x(), 16);
    EXPECT_EQ(card->geometry().width(), 500 - 32);
    EXPECT_EQ(card->geometry().bottom() + 1, 400 - 16);
}

TEST_F(AppMessageTest, TheActionRunsThenTheCardLeaves) {
    bool dismissingWhenRun = true;
    int runs = 0;
    // Declared before the call because the lambda captures it by reference. It is read at click
    // time, when the assignment has long been made.
    QPointer<AppMessageCard> card;
    card = AppMessage::show(host->content(), "saved", "Order", AppMessageType::info, "View", 60s, [&] {
        ++runs;
        dismissingWhenRun = card->isDismissing();
    });
    auto *action = card->findChild<QPushButton *>("AppMessageAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "View");
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // False shows that the callback ran before the dismissal began, so an action still finds its
    // card in place.
    EXPECT_FALSE(dismissingWhenRun);
    EXPECT_TRUE(card->isDismissing());
    QTest::mouseClick(action, Qt::LeftButton);  // a leaving card's action does not run again
    EXPECT_EQ(runs, 1);

    // A label without an action, or an action without a label, shows no button.
    auto *labelOnly = AppMessage::show(host->content(), "x", {}, AppMessageType::info, "View", 60s);
    auto *actionOnly = AppMessage::show(host->content(), "x", {}, AppMessageType::info, {}, 60s, [] {});
    EXPECT_EQ(labelOnly->findChild<QPushButton *>("AppMessageAction"), nullptr);
    EXPECT_EQ(actionOnly->findChild<QPushButton *>("AppMessageAction"), nullptr);
}

TEST_F(AppMessageTest, TitleAndMessageLines) {
    auto *titled = AppMessage::show(host->content(), "Order #12 is paid", "New order", AppMessageType::success, {}, 60s);
    auto *title = titled->findChild<QLabel *>("AppMessageTitle");
    auto *text = titled->findChild<QLabel *>("AppMessageText");
    ASSERT_TRUE(title && text);
    EXPECT_EQ(messageText(title), "New order");
    EXPECT_EQ(messageText(text), "Order #12 is paid");
    // With a title, the title takes the bold 13 px line and the message drops to 12 px normal.
    // Without one, the message itself is 13 px medium, as checked below.
    EXPECT_EQ(title->font().pixelSize(), 13);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(text->font().pixelSize(), 12);
    EXPECT_EQ(text->font().weight(), QFont::Normal);
    EXPECT_LT(title->geometry().bottom(), text->geometry().top());

    auto *plain = AppMessage::error(host->content(), "<b>not bold</b>");
    EXPECT_EQ(plain->type(), AppMessageType::error);
    // No title label is created at all, rather than an empty one that would take up space.
    EXPECT_EQ(plain->findChild<QLabel *>("AppMessageTitle"), nullptr);
    auto *only = plain->findChild<QLabel *>("AppMessageText");
    EXPECT_EQ(messageText(only), "<b>not bold</b>");  // shown as typed, never as markup
    EXPECT_EQ(only->font().pixelSize(), 13);
    EXPECT_EQ(only->font().weight(), QFont::Medium);
}

TEST_F(AppMessageTest, ShortcutsAndMissingWindows) {
    EXPECT_EQ(AppMessage::success(host->content(), "a")->type(), AppMessageType::success);
    EXPECT_EQ(AppMessage::info(host->content(), "a")->type(), AppMessageType::info);
    EXPECT_EQ(AppMessage::warning(host->content(), "a")->type(), AppMessageType::warning);
    // A null context, or a widget that is not inside an OverlayHost, gives null instead of a card,
    // so callers must check before using the result.
    EXPECT_EQ(AppMessage::show(nullptr, "a", {}, AppMessageType::info), nullptr);
    QWidget loose;
    EXPECT_EQ(AppMessage::info(&loose, "a"), nullptr);
}

TEST_F(AppMessageTest, TheRestOfTheWindowStaysUsable) {
    auto *button = new QPushButton("below", host->content());
    button->setGeometry(10, 10, 100, 30);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    showLong("over the top right")->finishAnimationForTesting();
    // Sent through the window so that an overlay covering the whole host would swallow it. The
    // button's centre is near (60, 25), far left of the card, which starts at x = 424. The point
    // is in content() coordinates and fits as long as content() starts at the host's top left
    // corner.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(clicks, 1);
}

} // namespace
