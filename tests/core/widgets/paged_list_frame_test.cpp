/*
 * Checks the frame that adds pull to refresh at the top of a scrolling list and load more at its
 * end. The frame turns scroll notices, pointer state and calls from code into header and footer
 * phases, calls back to start work, and learns the outcome through its controller. Tests feed it
 * made-up notices or real mouse, wheel and scroll bar input, and move a manual clock to reach its
 * delays. The phase rules are written as tables of steps, single behaviours have tests of their
 * own, and the last test drives a controller through the bloc without a frame.
 */
#include "core/widgets/easy_refresher.h"
#include "core/widgets/refresh_bloc.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Time moves only when the test says so; due callbacks run in time order.
class ManualClock final : public RefreshClock {
public:
    qint64 nowMs() const override { return now_; }
    // A delay of zero or less is due at the current time, but even then the callback waits for the
    // next advance() and does not run inside this call. Ids count up from 1 and are not reused.
    int schedule(int delayMs, std::function<void()> callback) override {
        const int id = ++lastId_;
        pending_[id] = {now_ + std::max(0, delayMs), std::move(callback)};
        return id;
    }
    // Cancelling an id that has already run or was never given erases nothing.
    void cancel(int id) override { pending_.erase(id); }

    // Picks the earliest due callback, runs it and searches again, so callbacks scheduled on the
    // way run too if they fall due by the target. From 1000, advance(960) runs one due at 1700 and
    // then one that it schedules 260 later, at 1960. On equal times the lower id wins, that is,
    // the one scheduled first.
    void advance(qint64 ms) {
        const qint64 target = now_ + ms;
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->second.due <= target && (next == pending_.end() || it->second.due < next->second.due)) next = it;
            if (next == pending_.end()) break;
            // The clock stands at the due time while the callback runs, so delays scheduled there
            // count from that moment and not from the target.
            now_ = std::max(now_, next->second.due);
            auto fn = std::move(next->second.fn);
            // Erased before the call, so the callback can schedule or cancel freely and the search
            // cannot find this entry again.
            pending_.erase(next);
            fn();
        }
        // Covers the time left after the last callback, or the whole step when nothing was due.
        now_ = target;
    }

private:
    struct Pending {
        qint64 due;
        std::function<void()> fn;
    };
    std::map<int, Pending> pending_;
    qint64 now_ = 1000;
    int lastId_ = 0;
};

// A frame over a real scroll area whose content is `contentHeight` tall in a 400 px viewport.
struct Frame {
    explicit Frame(int contentHeight = 2000, EasyRefresher::Options options = {.hasMore = true}) {
        clock = std::make_shared<ManualClock>();
        area = new QScrollArea;
        // Without a border the viewport gets the full 400 px of the frame's height.
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        content = new QWidget;
        // With a resizable widget the content is at least as tall as the viewport. 2000 in 400
        // leaves 1600 to scroll, the default extent in at(); 100 leaves nothing.
        content->setMinimumHeight(contentHeight);
        area->setWidget(content);
        // Created without a parent, so the unique_ptr alone decides when the frame goes, and tests
        // can reset it early.
        frame = std::make_unique<EasyRefresher>(&controller, area, options, nullptr, clock);
        // The callbacks just count. Nothing finishes by itself, so a refresh or load stays busy
        // until the test reports an outcome through the controller.
        frame->setOnRefresh([this] { ++refreshes; });
        frame->setOnLoad([this] { ++loads; });
        frame->resize(360, 400);
    }

    // Describes a scroll position without moving the real scroll bar.
    ScrollNotice at(ScrollNotice::Kind kind, double pixels, double max = 1600) const {
        ScrollNotice n;
        n.kind = kind;
        n.pixels = pixels;
        n.maxExtent = max;
        n.viewportExtent = 400;
        return n;
    }
    // The distance is the whole pull so far, not a step added to the last one: 70 followed by 60
    // goes back below the trigger. Overscroll past the top is negative, hence the sign.
    void pull(double distance) {
        auto n = at(ScrollNotice::Kind::overscroll, 0);
        n.overscroll = -distance;
        n.dragging = true;
        frame->handleScroll(n);
    }
    void press() { frame->setPointerDown(true); }
    // The pointer goes up first and the end notice follows, so the frame sees the scroll end with
    // nothing held down.
    void release() {
        frame->setPointerDown(false);
        frame->handleScroll(at(ScrollNotice::Kind::end, 0));
    }
    // 1500 of 1600 is 100 px before the end, close enough to ask for a page.
    void nearEnd() { frame->handleScroll(at(ScrollNotice::Kind::update, 1500)); }

    // Declared before the frame and so destroyed after it, because the frame holds a pointer to
    // it.
    EasyRefreshController controller;
    // Shared with the frame, so time can still be advanced after the frame is gone.
    std::shared_ptr<ManualClock> clock;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
    std::unique_ptr<EasyRefresher> frame;
    int refreshes = 0;
    int loads = 0;
};

// --- the phase machine, as sequences of steps ----------------------------------------------

struct Step {
    std::string what;
    std::function<void(Frame &)> run;
};

// What must hold after a step. The two counts are totals since the start of the sequence, not what
// the step added.
struct Expect {
    HPhase header;
    FPhase footer;
    int refreshes;
    int loads;
};

struct Sequence {
    std::string name;
    std::vector<std::pair<Step, Expect>> steps;
};

// The step makers capture their arguments by value, because the steps are stored in the test
// parameters and run later on a Frame that does not exist yet.
Step pull(double d) { return {"pull " + std::to_string(int(d)), [d](Frame &f) { f.pull(d); }}; }
Step press() { return {"press", [](Frame &f) { f.press(); }}; }
Step release() { return {"release", [](Frame &f) { f.release(); }}; }
Step nearEnd() { return {"near end", [](Frame &f) { f.nearEnd(); }}; }
Step wait(int ms) { return {"wait " + std::to_string(ms), [ms](Frame &f) { f.clock->advance(ms); }}; }
// Calls refresh() directly; the click on the real chip has its own test below.
Step chip() { return {"chip", [](Frame &f) { f.frame->refresh(); }}; }
Step retry() { return {"retry", [](Frame &f) { f.frame->retryLoad(); }}; }
Step report(std::string what, std::function<void(EasyRefreshController &)> fn) {
    return {what, [fn](Frame &f) { fn(f.controller); }};
}
const Step completed = report("refreshCompleted", [](auto &c) { c.refreshCompleted(); });
// The argument asks for the footer to be reset as well, so a failed or no-more footer goes idle at
// once instead of staying as it was.
const Step completedReset = report("refreshCompleted(reset)", [](auto &c) { c.refreshCompleted(true); });
const Step refreshFailed = report("refreshFailed", [](auto &c) { c.refreshFailed(); });
const Step loadComplete = report("loadComplete", [](auto &c) { c.loadComplete(); });
const Step loadNoData = report("loadNoData", [](auto &c) { c.loadNoData(); });
const Step loadFailed = report("loadFailed", [](auto &c) { c.loadFailed(); });

using H = HPhase;
using F = FPhase;

// Takes a whole sequence as its parameter, so a sequence is one test with a name of its own and a
// frame of its own.
class PhaseSequence : public ::testing::TestWithParam<Sequence> {};

// Runs the steps in order on one frame that is not shown, and compares phases and counts after
// each. The trace names the step, since a failure would otherwise point at the same lines whatever
// the step.
TEST_P(PhaseSequence, FollowsTheSteps) {
    Frame f;
    int index = 0;
    for (const auto &[step, expect] : GetParam().steps) {
        step.run(f);
        SCOPED_TRACE("step " + std::to_string(index++) + ": " + step.what);
        EXPECT_EQ(f.frame->headerPhase(), expect.header);
        EXPECT_EQ(f.frame->footerPhase(), expect.footer);
        EXPECT_EQ(f.refreshes, expect.refreshes);
        EXPECT_EQ(f.loads, expect.loads);
        // The controller is kept in step with the frame.
        if (expect.header != H::dragging && expect.header != H::armed)
            EXPECT_EQ(f.controller.headerPhase(), expect.header);
        // The footer phases are all shared with the controller, whereas a header that is dragging
        // or armed is left out of the comparison above.
        EXPECT_EQ(f.controller.footerPhase(), expect.footer);
    }
}

// The trigger lies at 68, so 60 drags and 70 arms. A finished header shows for 700 ms and fades
// for 260, idle after 960. A no-more or failed footer shows for 1400 ms and slides out in 320,
// idle after 1720. Scrolling loads again no sooner than 800 ms after a load, but a retry does not
// wait. In the last sequence a load starts at 800, and waiting 920 more reaches 1720, when the old
// collapse would have ended: the footer is still loading.
INSTANTIATE_TEST_SUITE_P(
    PagedListFrame, PhaseSequence,
    ::testing::Values(
        Sequence{"PullShortOfTriggerReturnsToIdle",
                 {{press(), {H::idle, F::idle, 0, 0}},
                  {pull(40), {H::dragging, F::idle, 0, 0}},
                  {release(), {H::idle, F::idle, 0, 0}}}},
        Sequence{"PullPastTriggerRefreshesOnceOnRelease",
                 {{press(), {H::idle, F::idle, 0, 0}},
                  {pull(40), {H::dragging, F::idle, 0, 0}},
                  {pull(70), {H::armed, F::idle, 0, 0}},
                  {pull(60), {H::dragging, F::idle, 0, 0}},
                  {pull(90), {H::armed, F::idle, 0, 0}},
                  {release(), {H::refreshing, F::idle, 1, 0}},
                  {pull(90), {H::refreshing, F::idle, 1, 0}},
                  {release(), {H::refreshing, F::idle, 1, 0}}}},
        Sequence{"RefreshOkCollapsesAfter700PlusFade",
                 {{chip(), {H::refreshing, F::idle, 1, 0}},
                  {completedReset, {H::completed, F::idle, 1, 0}},
                  {wait(699), {H::completed, F::idle, 1, 0}},
                  {wait(1), {H::completed, F::idle, 1, 0}},
                  {wait(259), {H::completed, F::idle, 1, 0}},
                  {wait(1), {H::idle, F::idle, 1, 0}},
                  {chip(), {H::refreshing, F::idle, 2, 0}}}},
        Sequence{"RefreshFailureShowsFailedThenIdle",
                 {{chip(), {H::refreshing, F::idle, 1, 0}},
                  {refreshFailed, {H::failed, F::idle, 1, 0}},
                  {pull(90), {H::failed, F::idle, 1, 0}},
                  {chip(), {H::failed, F::idle, 1, 0}},
                  {wait(960), {H::idle, F::idle, 1, 0}}}},
        Sequence{"LoadMoreIsSpacedBy800ms",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadComplete, {H::idle, F::idle, 0, 1}},
                  {wait(500), {H::idle, F::idle, 0, 1}},
                  {nearEnd(), {H::idle, F::idle, 0, 1}},
                  {wait(299), {H::idle, F::idle, 0, 1}},
                  {nearEnd(), {H::idle, F::idle, 0, 1}},
                  {wait(1), {H::idle, F::idle, 0, 1}},
                  {nearEnd(), {H::idle, F::loading, 0, 2}}}},
        Sequence{"LastPageShowsNoMoreThenSlidesOut",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadNoData, {H::idle, F::noMore, 0, 1}},
                  {wait(900), {H::idle, F::noMore, 0, 1}},
                  {nearEnd(), {H::idle, F::noMore, 0, 1}},
                  {wait(500), {H::idle, F::noMore, 0, 1}},
                  {wait(319), {H::idle, F::noMore, 0, 1}},
                  {wait(1), {H::idle, F::idle, 0, 1}},
                  {nearEnd(), {H::idle, F::loading, 0, 2}}}},
        Sequence{"FailedPageRetriesAtOnceWithin800ms",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadFailed, {H::idle, F::failed, 0, 1}},
                  {retry(), {H::idle, F::loading, 0, 2}},
                  {retry(), {H::idle, F::loading, 0, 2}},
                  {wait(1400 + 320), {H::idle, F::loading, 0, 2}}}},
        Sequence{"FailedPageAsksAgainOnScrollAfterCollapse",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadFailed, {H::idle, F::failed, 0, 1}},
                  {wait(1720), {H::idle, F::idle, 0, 1}},
                  {nearEnd(), {H::idle, F::loading, 0, 2}}}},
        Sequence{"RefreshCompletedWithoutResetKeepsFooter",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadNoData, {H::idle, F::noMore, 0, 1}},
                  {chip(), {H::refreshing, F::noMore, 1, 1}},
                  {completed, {H::completed, F::noMore, 1, 1}}}},
        Sequence{"RefreshCompletedWithResetClearsFooterAtOnce",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadFailed, {H::idle, F::failed, 0, 1}},
                  {chip(), {H::refreshing, F::failed, 1, 1}},
                  {completedReset, {H::completed, F::idle, 1, 1}},
                  {wait(1400), {H::idle, F::idle, 1, 1}}}},
        Sequence{"NewLoadCancelsScheduledCollapse",
                 {{nearEnd(), {H::idle, F::loading, 0, 1}},
                  {loadNoData, {H::idle, F::noMore, 0, 1}},
                  {completedReset, {H::completed, F::idle, 0, 1}},
                  {wait(800), {H::completed, F::idle, 0, 1}},
                  {nearEnd(), {H::completed, F::loading, 0, 2}},
                  {wait(600 + 320), {H::idle, F::loading, 0, 2}}}}),
    [](const auto &info) { return info.param.name; });

// --- single behaviours -----------------------------------------------------------------------

TEST(PagedListFrame, PullIsCappedAndReleaseHoldsTheHeaderAtTheTrigger) {
    Frame f;
    f.press();
    f.pull(500);
    // A pull of 500 is cut to 1.6 * 72 = 115.2.
    EXPECT_DOUBLE_EQ(f.frame->pullDistance(), 1.6 * 72);
    EXPECT_EQ(f.frame->headerText(), "Release to refresh");
    // Still held down, so going back to 30 disarms the header and changes its text.
    f.pull(30);
    EXPECT_EQ(f.frame->headerText(), "Pull to refresh");
    f.pull(80);
    f.release();
    // Released from 80, the header settles at 68 and stays there while refreshing.
    EXPECT_DOUBLE_EQ(f.frame->pullDistance(), 68);
    EXPECT_EQ(f.frame->headerText(), "Refreshing…");
}

TEST(PagedListFrame, ReleaseWhileSettlingCommitsOnlyWithoutDragDetails) {
    Frame f;
    f.press();
    // A position of -80 is 80 px above the top, past the trigger of 68.
    auto settle = f.at(ScrollNotice::Kind::update, -80);
    settle.dragging = true;
    f.frame->handleScroll(settle);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::armed);
    EXPECT_EQ(f.refreshes, 0);
    // The same position without drag details means the content is settling by itself, and that
    // commits the armed refresh although no release was reported.
    settle.dragging = false;
    f.frame->handleScroll(settle);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::refreshing);
    EXPECT_EQ(f.refreshes, 1);
}

TEST(PagedListFrame, RequestRefreshNeedsAnIdleHeaderAndAnAttachedFrame) {
    EasyRefreshController lonely;
    lonely.requestRefresh();  // no frame: nothing happens
    EXPECT_EQ(lonely.headerPhase(), HPhase::idle);

    Frame f;
    f.controller.requestRefresh();
    EXPECT_EQ(f.refreshes, 1);
    // The first refresh is still running, so this request is dropped, not queued.
    f.controller.requestRefresh();
    EXPECT_EQ(f.refreshes, 1);
    // The frame has to detach itself as it is destroyed, or the controller would keep a pointer to
    // a frame that is gone.
    f.frame.reset();
    EXPECT_FALSE(f.controller.hasAttachedFrame());
}

TEST(PagedListFrame, NearEndAtTheVeryTopTriggersOnlyWithoutScrollExtent) {
    Frame f;
    // With an extent of 100 the top is also just 100 px from the end, yet a list standing at its
    // top has not been scrolled, so nothing loads.
    f.frame->handleScroll(f.at(ScrollNotice::Kind::update, 0, 100));
    EXPECT_EQ(f.loads, 0);
    // With no extent at all there is nothing to scroll, so the top counts as the end.
    f.frame->handleScroll(f.at(ScrollNotice::Kind::update, 0, 0));
    EXPECT_EQ(f.loads, 1);
}

TEST(PagedListFrame, RefreshDisabledLeavesOnlyLoadMore) {
    // Turns off the chip and the pull; the scroll end keeps working.
    Frame f(2000, {.enableRefresh = false, .hasMore = true});
    f.frame->show();
    EXPECT_FALSE(f.frame->isChipVisible());
    f.press();
    f.pull(100);
    f.release();
    EXPECT_EQ(f.frame->headerPhase(), HPhase::idle);
    EXPECT_EQ(f.frame->headerText(), "");
    f.frame->refresh();  // a refresh from code still runs
    EXPECT_EQ(f.refreshes, 1);
    // The refresh from code has not been reported finished, and it does not hold back the load.
    f.nearEnd();
    EXPECT_EQ(f.loads, 1);
}

TEST(PagedListFrame, FooterIsShownOnlyWhileHasMoreHolds) {
    Frame f;
    f.frame->show();
    f.nearEnd();
    EXPECT_EQ(f.frame->footerText(), "Loading…");
    f.controller.loadFailed();
    EXPECT_EQ(f.frame->footerText(), "Load failed Retry");
    // An outcome reported with no load running still changes the footer, here straight from failed
    // to no more.
    f.controller.loadNoData();
    EXPECT_EQ(f.frame->footerText(), "All caught up");
    // Clears the text at once, with the clock standing still, so no collapse time is needed.
    f.frame->setHasMore(false);
    EXPECT_EQ(f.frame->footerText(), "");
    f.nearEnd();
    EXPECT_EQ(f.loads, 1);
}

TEST(PagedListFrame, OnLoadRetryReplacesTheBuiltInRetry) {
    Frame f;
    int retries = 0;
    // With a handler set, the retry is left to it: the frame neither calls its own load callback
    // nor leaves the failed phase, so the handler's side has to report what follows.
    f.frame->setOnLoadRetry([&] { ++retries; });
    f.nearEnd();
    f.controller.loadFailed();
    f.frame->retryLoad();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(f.frame->footerPhase(), FPhase::failed);
}

TEST(PagedListFrame, ShortContentAsksForTheNextPageAfterTheFrame) {
    for (bool hasMore : {true, false}) {
        SCOPED_TRACE(hasMore ? "hasMore" : "no more");
        // 100 px of content in a 400 px view cannot be scrolled, so no scroll notice will ask for
        // the next page and the frame has to ask by itself.
        Frame f(100, {.hasMore = hasMore});
        f.frame->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.loads, 0);  // never during layout
        // Advancing by zero runs what is already due: the request was put on the clock instead of
        // being made during layout.
        f.clock->advance(0);
        EXPECT_EQ(f.loads, hasMore ? 1 : 0);
        EXPECT_EQ(f.frame->footerText(), hasMore ? "Loading…" : "");
    }
}

TEST(PagedListFrame, ShortContentKeepsAskingAfterEachPageOnceTheSpacingHasPassed) {
    // The page's rows arrive while the footer is still busy, so no resize of theirs asks again.
    Frame f(100);
    f.frame->show();
    QCoreApplication::processEvents();
    f.clock->advance(0);
    ASSERT_EQ(f.loads, 1);
    f.controller.loadComplete();
    // Gives the frame its chance to look at the short content again; the spacing makes it postpone
    // the request.
    f.clock->advance(0);
    EXPECT_EQ(f.loads, 1) << "not before the spacing between two loads";
    f.clock->advance(EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 2) << "still short: the next page, postponed rather than dropped";

    // The end reached, then the list starts over while "All caught up" is still on show: once it
    // has gone, the short list asks again.
    f.controller.loadNoData();
    f.frame->setHasMore(false);
    // Off and on again stands for a list that starts over with pages to come, while the footer
    // still shows the end.
    f.frame->setHasMore(true);
    f.clock->advance(EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 2) << "not while the end is on show";
    // Long enough for the footer to show, slide out and then let a postponed request through: 1400
    // + 320 + 800 = 2520 ms.
    f.clock->advance(EasyRefresher::footerCollapseMs + EasyRefresher::footerAnimationMs + EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 3);

    // A failed page waits for its retry; once the content fills the view, nothing more is asked.
    f.controller.loadFailed();
    // Well past the collapse, so it is the failure that holds the request back and not the footer
    // still being on show.
    f.clock->advance(EasyRefresher::footerCollapseMs + EasyRefresher::footerAnimationMs + 2 * EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 3) << "no retry by itself";
    // Scrolling to the end may ask again once the failed footer has gone.
    f.nearEnd();
    ASSERT_EQ(f.loads, 4);
    f.content->setMinimumHeight(2000);
    // Lets the scroll area take in the new height before the load is reported complete, so the
    // frame finds the view filled when it looks again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.controller.loadComplete();
    f.clock->advance(2 * EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 4);
}

TEST(PagedListFrame, AnEndReachedTooSoonAfterALoadAsksOnceTheSpacingHasPassed) {
    // A person wheels to the end right after a page landed; at the end the wheel moves nothing more.
    Frame f;
    f.frame->show();
    QCoreApplication::processEvents();
    QScrollBar *bar = f.area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Moving the real scroll bar makes the frame load, with no notice sent by the test.
    bar->setValue(bar->maximum());
    ASSERT_EQ(f.loads, 1);
    f.controller.loadComplete();
    // Runs what is due now, so nothing from the first load is left waiting when the bar moves
    // again.
    f.clock->advance(0);
    // A scroll bar set to the value it already has sends no signal, so it steps back by one and
    // returns to the end.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    EXPECT_EQ(f.loads, 1) << "not before the spacing between two loads";
    f.clock->advance(EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 2) << "still at the end: the next page, postponed rather than dropped";
    f.controller.loadComplete();
    // Moved away before the spacing has passed: the position counts when a postponed request comes
    // due, not when it was put off.
    bar->setValue(0);
    f.clock->advance(2 * EasyRefresher::loadMoreSpacingMs);
    EXPECT_EQ(f.loads, 2) << "away from the end nothing more is asked";
}

TEST(PagedListFrame, ReplacingTheControllerMovesTheAttachedAction) {
    Frame f;
    EasyRefreshController other;
    // The frame detaches from the old controller and attaches to the new one in this call.
    f.frame->setController(&other);
    EXPECT_FALSE(f.controller.hasAttachedFrame());
    f.controller.requestRefresh();
    EXPECT_EQ(f.refreshes, 0);
    // Changes the old controller alone; the frame no longer listens to it.
    f.controller.loadNoData();
    EXPECT_EQ(f.frame->footerPhase(), FPhase::idle);
    other.requestRefresh();
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_EQ(other.headerPhase(), HPhase::refreshing);
}

TEST(PagedListFrame, TimersThatFindTheFrameGoneDoNothing) {
    Frame f;
    f.frame->refresh();
    f.nearEnd();
    f.controller.refreshFailed();
    // Now a header fade and a footer collapse are both waiting on the clock.
    f.controller.loadNoData();
    f.frame.reset();
    // 5000 ms is past both 960 and 1720, so both would have gone idle if the callbacks still
    // acted. The controller keeps the last reported phases.
    f.clock->advance(5000);
    EXPECT_EQ(f.controller.headerPhase(), HPhase::failed);
    EXPECT_EQ(f.controller.footerPhase(), FPhase::noMore);
}

// --- the real widgets: mouse, wheel and scroll bar ------------------------------------------

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    // A move event names no button of its own and carries the held ones in buttons, as Qt's real
    // events do. On a release the caller passes none, since the button is already up.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivered within the call, so a test can read the new phase on its next line.
    QApplication::sendEvent(target, &event);
}

TEST(PagedListFrame, MouseDragDownAtTheTopRefreshes) {
    Frame f;
    auto *row = new QLabel("row", f.content);  // the press lands on a child of the content
    row->setGeometry(0, 0, 300, 40);
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));

    sendMouse(row, QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton);
    EXPECT_TRUE(f.frame->isPointerDown());
    // From the press at y = 10 the pointer has moved 40 px here and 90 px at the next move, below
    // and past the trigger of 68.
    sendMouse(row, QEvent::MouseMove, {20, 50}, Qt::LeftButton);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::dragging);
    sendMouse(row, QEvent::MouseMove, {24, 100}, Qt::LeftButton);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::armed);
    sendMouse(row, QEvent::MouseButtonRelease, {24, 100}, Qt::NoButton);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::refreshing);
    EXPECT_EQ(f.refreshes, 1);

    // Not at the top: a drag is no pull.
    f.controller.refreshCompleted();
    // Longer than the 960 ms the completed header needs, so the second drag starts from idle.
    f.clock->advance(1000);
    f.area->verticalScrollBar()->setValue(300);
    sendMouse(f.area->viewport(), QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton);
    // 140 px down would be more than enough at the top; with the list scrolled to 300 it starts no
    // pull.
    sendMouse(f.area->viewport(), QEvent::MouseMove, {20, 150}, Qt::LeftButton);
    sendMouse(f.area->viewport(), QEvent::MouseButtonRelease, {20, 150}, Qt::NoButton);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::idle);
    EXPECT_EQ(f.refreshes, 1);
}

void sendWheel(QWidget *target, int angle) {
    const QPoint pos(50, 50);
    // A positive angle turns the wheel towards the top, 120 being one notch. Without a scroll
    // phase nothing marks the end of the gesture, so the frame has to settle it by time.
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(PagedListFrame, WheelOverscrollAtTheTopRefreshesWhenItSettles) {
    Frame f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    // The list is already at its top, so the notches have nothing to scroll and add up to a pull,
    // while the bar stays at 0.
    for (int i = 0; i < 4; ++i) sendWheel(f.area->viewport(), 120);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::armed);
    EXPECT_EQ(f.area->verticalScrollBar()->value(), 0);
    // No further wheel event in this time counts as letting go, and the armed header refreshes.
    f.clock->advance(EasyRefresher::wheelSettleMs);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::refreshing);
    EXPECT_EQ(f.refreshes, 1);
}

TEST(PagedListFrame, ShortWheelPullSettlesBackToIdle) {
    Frame f;
    f.frame->show();
    // A single notch pulls too little to arm, so the same wait takes the header back to idle
    // without a refresh.
    sendWheel(f.area->viewport(), 120);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::dragging);
    f.clock->advance(EasyRefresher::wheelSettleMs);
    EXPECT_EQ(f.frame->headerPhase(), HPhase::idle);
    EXPECT_EQ(f.refreshes, 0);
}

TEST(PagedListFrame, ScrollingNearTheEndLoadsAndRetryClickLoadsAgain) {
    Frame f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    QScrollBar *bar = f.area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 500);
    // 400 px before the end is still too far and 100 px is near enough, so the distance that
    // triggers a load lies between the two.
    bar->setValue(bar->maximum() - 400);
    EXPECT_EQ(f.loads, 0);
    bar->setValue(bar->maximum() - 100);
    EXPECT_EQ(f.loads, 1);

    f.controller.loadFailed();
    QWidget *footer = f.frame->footerWidget();
    ASSERT_TRUE(footer->isVisible());
    // The clock has not moved since the first load, so this also shows that a retry by click skips
    // the spacing.
    QTest::mouseClick(footer, Qt::LeftButton, {}, footer->rect().center());
    EXPECT_EQ(f.loads, 2);
    EXPECT_EQ(f.frame->footerPhase(), FPhase::loading);
}

TEST(PagedListFrame, ChipClickRefreshes) {
    Frame f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    ASSERT_TRUE(f.frame->isChipVisible());
    QWidget *chip = f.frame->refreshChip();
    EXPECT_EQ(chip->geometry().top(), 10);
    // right() is the last pixel inside the chip, one less than left plus width, hence the - 1 to
    // get the true gap of 14.
    EXPECT_EQ(f.frame->width() - chip->geometry().right() - 1, 14);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(f.refreshes, 1);
    // The chip hides while a refresh runs, so it cannot be clicked a second time meanwhile.
    EXPECT_FALSE(f.frame->isChipVisible());
}

// --- RefreshBloc -----------------------------------------------------------------------------

TEST(RefreshBlocTest, EachEventDrivesTheControllerAndIsAnnounced) {
    // No frame is attached, so the phases read below come from the controller alone and no timer
    // takes them back to idle.
    auto bloc = std::make_shared<RefreshBloc>();
    auto controller = bloc->controller();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->headerPhase(), HPhase::idle);
    EXPECT_EQ(controller->footerPhase(), FPhase::idle);
    int announced = 0;
    QObject context;
    // Gets the state before and after an event. The controller is the same object in each new
    // state, so a listener may hold on to it.
    bloc->listen(&context, [&](const RefreshState &, const RefreshState &now) {
        ++announced;
        EXPECT_EQ(now.controller, controller);
    });

    // Announced before add() returns, as the count is checked with no event loop in between.
    bloc->add(RefreshStarted{});
    EXPECT_EQ(announced, 1);
    bloc->add(NoMoreData{});
    EXPECT_EQ(controller->footerPhase(), FPhase::noMore);
    // Also clears the no-more footer, like a completion with reset.
    bloc->add(RefreshCompleted{});
    EXPECT_EQ(controller->headerPhase(), HPhase::completed);
    EXPECT_EQ(controller->footerPhase(), FPhase::idle);
    bloc->add(RefreshFailed{});
    EXPECT_EQ(controller->headerPhase(), HPhase::failed);
    bloc->add(LoadFailed{});
    EXPECT_EQ(controller->footerPhase(), FPhase::failed);
    bloc->add(LoadMoreCompleted{});
    EXPECT_EQ(controller->footerPhase(), FPhase::idle);
    bloc->add(LoadMoreCompleted{});  // same phase, still announced
    // One for each of the seven add() calls above, whether or not a phase changed.
    EXPECT_EQ(announced, 7);

    // Closing disposes the controller, and a late report after that leaves its phase as it was.
    bloc->close();
    EXPECT_TRUE(controller->isDisposed());
    controller->loadNoData();
    EXPECT_EQ(controller->footerPhase(), FPhase::idle);
}

} // namespace
