/*
 * Runs the paging steps against a holder whose loads stop at a gate, so a test can act while a
 * load is half done. loadNextPage and refreshPagedList run until the holder suspends; finish()
 * sets the outcome and resumes the load on the same call stack, so the expectations after it need
 * no event loop.
 */
#include "core/widgets/paged_list_steps.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <optional>
#include <utility>

namespace {

// A paged list holder whose loads wait until the test lets them end.
struct GatedHolder {
    struct State {
        std::optional<QString> error;
        int page = 1;
        int totalPages = 2;
    };
    struct Wait {
        GatedHolder *holder;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) { holder->waiting = handle; }
        void await_resume() const {}
    };

    const State &state() const { return state_; }
    QCoro::Task<> load(bool) {
        ++loads;
        co_await Wait{this};
        state_.page = 1;
    }
    QCoro::Task<> loadMore() {
        ++loads;
        co_await Wait{this};
        state_.page += 1;
    }
    void finish(std::optional<QString> error = std::nullopt) {
        state_.error = std::move(error);
        // The handle is taken out before the resume, so a load that suspends again can store its
        // own. With nothing waiting, only the error is set.
        if (auto handle = std::exchange(waiting, {})) handle.resume();
    }

    State state_;
    std::coroutine_handle<> waiting;
    int loads = 0;
};

TEST(PagedListSteps, TheFooterFollowsHowEachPageEnded) {
    EasyRefreshController controller;
    auto holder = std::make_shared<GatedHolder>();

    auto more = loadNextPage(QPointer(&controller), holder);
    holder->finish();
    EXPECT_EQ(holder->state().page, 2);
    EXPECT_EQ(controller.footerPhase(), FPhase::noMore);

    // The last page is shown: nothing is asked for.
    auto none = loadNextPage(QPointer(&controller), holder);
    EXPECT_EQ(holder->loads, 1);

    // The fake load goes back to page 1 even when it ends with an error, so the next step again
    // has a second page to ask for.
    auto refresh = refreshPagedList(QPointer(&controller), holder);
    holder->finish(QStringLiteral("offline"));
    EXPECT_EQ(controller.headerPhase(), HPhase::failed);
    auto failing = loadNextPage(QPointer(&controller), holder);
    holder->finish(QStringLiteral("offline"));
    EXPECT_EQ(controller.footerPhase(), FPhase::failed);
}

TEST(PagedListSteps, AControllerGoneWhileThePageLoadsIsNotTouched) {
    auto holder = std::make_shared<GatedHolder>();
    auto *controller = new EasyRefreshController;
    const QPointer<EasyRefreshController> watched(controller);
    auto more = loadNextPage(watched, holder);
    // The QPointer turns null here while the load is still suspended; the page must still advance.
    delete controller;
    holder->finish();
    EXPECT_EQ(holder->state().page, 2);
    auto refresh = refreshPagedList(watched, holder);
    holder->finish();
    EXPECT_EQ(holder->loads, 2);
}

} // namespace
