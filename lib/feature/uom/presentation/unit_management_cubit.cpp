/*
 * Keeps the list of units with its filters and runs the requests that read or change it. Every
 * change of state goes through publish, which first drops the previous messages. load fetches the
 * whole list, and loads_ lets only the newest load store its outcome. Create, update and delete
 * share write, which sends the change, awaits a silent load and then reports success.
 */
#include "feature/uom/presentation/unit_management_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "feature/uom/domain/uom_repository.h"

#include <algorithm>
#include <exception>

namespace uom {

// A unit must pass every filter that is set. The query is matched in lower case, so "KG" finds the
// symbol "kg"; an empty query lets all units through.
QList<Unit> UnitManagementState::filteredUnits() const {
    const QString query = searchQuery.toLower();
    QList<Unit> shown;
    for (const Unit &unit : units) {
        if (filter == UnitFilter::global && !unit.isGlobal) continue;
        if (filter == UnitFilter::custom && unit.isGlobal) continue;
        if (typeFilter && unit.unitType != *typeFilter) continue;
        if (!query.isEmpty()) {
            const bool found = unit.name.toLower().contains(query) ||
                               (unit.nameKm && unit.nameKm->toLower().contains(query)) ||
                               unit.symbol.toLower().contains(query) || unit.code.toLower().contains(query);
            if (!found) continue;
        }
        shown.append(unit);
    }
    return shown;
}

int UnitManagementState::globalCount() const {
    return int(std::count_if(units.begin(), units.end(), [](const Unit &unit) { return unit.isGlobal; }));
}

int UnitManagementState::customCount() const { return int(units.size()) - globalCount(); }

UnitManagementCubit::UnitManagementCubit(std::shared_ptr<UomRepository> repository)
    : Cubit(UnitManagementState{}, Delivery::everyEmit), repository_(std::move(repository)) {
    detached(load(), "[UnitManagementCubit]");
}

template <class F>
void UnitManagementCubit::publish(F &&change) {
    // The messages are reset before the change runs, so a change can set a new one without it
    // being wiped.
    emit(with(state(), [&](UnitManagementState &s) {
        s.error.reset();
        s.successMessage.reset();
        change(s);
    }));
}

QCoro::Task<> UnitManagementCubit::load(bool silent) {
    auto self = keepAlive();
    // Taken before the request goes out. If a second load starts while the first is pending, the
    // first one's ticket is outdated and its late answer, or its failure, is dropped.
    const auto ticket = loads_.next();
    if (!silent) publish([](auto &s) { s.loading = true; });
    std::optional<QList<Unit>> units;
    std::exception_ptr failure;
    try {
        auto call = repository_->getUnits();
        units = co_await std::move(call);
    } catch (...) {
        // Kept for later, so that success and failure both pass the check below before they touch
        // the state.
        failure = std::current_exception();
    }
    // A load that a newer one replaced leaves the state to it.
    if (!self || isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (units) {
        publish([&](auto &s) {
            s.units = std::move(*units);
            s.loading = false;
        });
    } else {
        const QString text = errorMessage(failure);
        publish([&](auto &s) {
            s.loading = false;
            s.error = text;
        });
    }
}

void UnitManagementCubit::search(const QString &query) {
    publish([&](auto &s) { s.searchQuery = query; });
}

void UnitManagementCubit::setFilter(UnitFilter filter) {
    publish([&](auto &s) { s.filter = filter; });
}

void UnitManagementCubit::setTypeFilter(std::optional<UnitType> type) {
    publish([&](auto &s) { s.typeFilter = type; });
}

void UnitManagementCubit::clearMessages() {
    // The change is empty on purpose: publish has already reset both messages.
    publish([](auto &) {});
}

QCoro::Task<bool> UnitManagementCubit::createUnit(JsonValue payload) {
    return write(Write::create, {}, std::move(payload));
}

QCoro::Task<bool> UnitManagementCubit::updateUnit(QString id, JsonValue payload) {
    return write(Write::update, std::move(id), std::move(payload));
}

QCoro::Task<bool> UnitManagementCubit::deleteUnit(QString id) { return write(Write::remove, std::move(id), {}); }

QCoro::Task<bool> UnitManagementCubit::write(Write kind, QString id, JsonValue payload) {
    auto self = keepAlive();
    publish([](auto &s) { s.loading = true; });
    std::exception_ptr failure;
    try {
        // What the server answers is not used: the list is fetched again below.
        switch (kind) {
        case Write::create: {
            auto call = repository_->createUnit(payload);
            co_await std::move(call);
            break;
        }
        case Write::update: {
            auto call = repository_->updateUnit(id, payload);
            co_await std::move(call);
            break;
        }
        case Write::remove: {
            auto call = repository_->deleteUnit(id);
            co_await std::move(call);
            break;
        }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed cubit must not emit any more, but the caller still learns whether the server took
    // the change.
    if (!self || isClosed()) co_return !failure;
    if (failure) {
        const QString text = errorMessage(failure);
        publish([&](auto &s) {
            s.loading = false;
            s.error = text;
        });
        co_return false;
    }
    // Silent because loading is already on. load catches a failed fetch itself, so a change the
    // server took still returns true when only the refetch fails.
    auto reload = load(true);
    co_await std::move(reload);
    // Checked again, since the cubit can be closed during the reload.
    if (isClosed()) co_return true;
    const QString done = kind == Write::create   ? QStringLiteral("Unit created successfully")
                         : kind == Write::update ? QStringLiteral("Unit updated successfully")
                                                 : QStringLiteral("Unit deleted");
    publish([&](auto &s) {
        // Needed although load normally clears it: a reload replaced by a newer one returns
        // without touching the state.
        s.loading = false;
        s.successMessage = done;
    });
    co_return true;
}

} // namespace uom
