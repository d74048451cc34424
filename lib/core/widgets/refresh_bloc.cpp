/*
 * Turns list events into calls on the one controller made in the constructor, then emits the state
 * again. RefreshStarted only announces and leaves the controller alone.
 */
#include "core/widgets/refresh_bloc.h"

RefreshBloc::RefreshBloc() : Bloc(RefreshState{std::make_shared<EasyRefreshController>(), 0}) {
    on<RefreshStarted>([this](RefreshStarted) -> QCoro::Task<> {
        announce();
        co_return;
    });
    on<RefreshCompleted>([this](RefreshCompleted) -> QCoro::Task<> {
        controller()->refreshCompleted(true);
        announce();
        co_return;
    });
    on<RefreshFailed>([this](RefreshFailed) -> QCoro::Task<> {
        controller()->refreshFailed();
        announce();
        co_return;
    });
    on<LoadMoreCompleted>([this](LoadMoreCompleted) -> QCoro::Task<> {
        controller()->loadComplete();
        announce();
        co_return;
    });
    on<NoMoreData>([this](NoMoreData) -> QCoro::Task<> {
        controller()->loadNoData();
        announce();
        co_return;
    });
    on<LoadFailed>([this](LoadFailed) -> QCoro::Task<> {
        controller()->loadFailed();
        announce();
        co_return;
    });
}

void RefreshBloc::announce() {
    // The first event takes the revision from 0 to 1; the controller pointer stays the same, so
    // the revision alone makes the two states unequal.
    emit(with(state(), [](RefreshState &s) { ++s.revision; }));
}

void RefreshBloc::close() {
    // On a closed bloc this returns before the controller could be disposed again.
    if (isClosed()) return;
    controller()->dispose();
    Bloc::close();
}
