#pragma once

#include "core/state/bloc.h"
#include "core/widgets/easy_refresh_controller.h"

#include <memory>
#include <variant>

struct RefreshStarted {};
struct RefreshCompleted {};
struct RefreshFailed {};
struct LoadMoreCompleted {};
struct NoMoreData {};
struct LoadFailed {};

using RefreshEvent =
    std::variant<RefreshStarted, RefreshCompleted, RefreshFailed, LoadMoreCompleted, NoMoreData, LoadFailed>;

// Holds the controller of one list screen. Every event is announced again with the same
// controller, so `revision` tells one announcement from the next.
struct RefreshState {
    std::shared_ptr<EasyRefreshController> controller;
    int revision = 0;
    bool operator==(const RefreshState &) const = default;
};

// Drives a list frame's controller from events, for screens whose list state is event-driven.
class RefreshBloc final : public Bloc<RefreshEvent, RefreshState> {
public:
    RefreshBloc();

    const std::shared_ptr<EasyRefreshController> &controller() const { return state().controller; }

    // Disposes the controller, then closes.
    void close() override;

private:
    void announce();
};
