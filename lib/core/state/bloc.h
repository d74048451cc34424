#pragma once

#include "core/state/cubit.h"
#include "core/state/detached.h"

#include <array>
#include <functional>
#include <variant>

namespace detail {
template <class E, class V>
struct VariantIndex;
template <class E, class... Ts>
struct VariantIndex<E, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = {std::is_same_v<E, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (matches[i]) return i;
        return sizeof...(Ts);
    }();
    static_assert(value < sizeof...(Ts), "event type is not part of the bloc's event variant");
};
} // namespace detail

// A state holder driven by events: each kind of `Event` (a std::variant) has its own handler,
// registered with on<Kind>(...). Handlers run as soon as the event is added; events added after
// close() are dropped.
template <class Event, class S>
class Bloc : public Cubit<S> {
public:
    using Cubit<S>::Cubit;
    using Handler = std::function<QCoro::Task<>(const Event &)>;

    void add(Event event) {
        if (this->isClosed()) return;
        auto &handler = handlers_[event.index()];
        if (!handler) return;
        detached(dispatch(this->keepAlive(), handler, std::move(event)), "[Bloc]");
    }

protected:
    template <class Kind>
    void on(std::function<QCoro::Task<>(Kind)> handler) {
        handlers_[detail::VariantIndex<Kind, Event>::value] = [handler](const Event &e) {
            return handler(std::get<Kind>(e));
        };
    }

private:
    static QCoro::Task<> dispatch(typename Cubit<S>::Ref self, Handler handler, Event event) {
        co_await handler(event);
    }

    std::array<Handler, std::variant_size_v<Event>> handlers_{};
};
