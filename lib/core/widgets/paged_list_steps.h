#pragma once

// Included by the screens of paged lists whose holder state names `error`, `page` and
// `totalPages` and whose holder offers load(refresh) and loadMore().

#include "core/widgets/easy_refresh_controller.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

// A pull-down refresh: reloads the first page and tells the frame how it ended. The frame's
// controller may go with its screen while the page loads.
template <class Holder>
QCoro::Task<> refreshPagedList(QPointer<EasyRefreshController> controller, std::shared_ptr<Holder> holder) {
    auto loading = holder->load(true);
    co_await std::move(loading);
    if (!controller) co_return;
    const auto &state = holder->state();
    controller->refreshEnded(state.error.has_value(), state.page < state.totalPages);
}

// The next page near the end of the list; the footer says so when there is none.
template <class Holder>
QCoro::Task<> loadNextPage(QPointer<EasyRefreshController> controller, std::shared_ptr<Holder> holder) {
    if (holder->state().page >= holder->state().totalPages) {
        if (controller) controller->loadNoData();
        co_return;
    }
    auto loading = holder->loadMore();
    co_await std::move(loading);
    if (!controller) co_return;
    const auto &state = holder->state();
    controller->loadEnded(state.error.has_value(), state.page < state.totalPages);
}
