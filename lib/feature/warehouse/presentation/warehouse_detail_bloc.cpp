/*
 * Loads a warehouse with its zones and applies zone changes to the loaded list. A load runs in
 * onFetch, guarded by a ticket so that the newest one wins. A zone change goes through mutate:
 * created, updated or deleted makes the repository call and returns a Patch, a function from the
 * old node list to the new one, which mutate runs on the state's current zones. After a wait the
 * handlers check isClosed() before they emit, as the page may have gone meanwhile.
 */
#include "feature/warehouse/presentation/warehouse_detail_bloc.h"

#include "core/errors/error_message.h"

namespace warehouse {

WarehouseDetailBloc::WarehouseDetailBloc(std::shared_ptr<WarehouseRepository> repository)
    : Bloc(WarehouseDetailState{}), repository_(std::move(repository)) {
    on<FetchWarehouseDetails>([this](FetchWarehouseDetails e) { return onFetch(std::move(e)); });
    on<CreateZone>([this](CreateZone e) { return onCreate(std::move(e)); });
    on<UpdateZone>([this](UpdateZone e) { return onUpdate(std::move(e)); });
    on<DeleteZone>([this](DeleteZone e) { return onDelete(std::move(e)); });
}

QCoro::Task<> WarehouseDetailBloc::onFetch(FetchWarehouseDetails event) {
    // Holds the bloc until the coroutine ends; the page may drop its own pointer while an answer
    // is still under way.
    auto self = keepAlive();
    // A newer load makes an older one's answers stale.
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) { s.status = WarehouseDetailStatus::loading; }));
    QString failure;
    try {
        auto warehouseCall = repository_->getWarehouse(event.id);
        Warehouse loaded = co_await std::move(warehouseCall);
        // With load A still waiting when load B starts, B's ticket is the current one, so A's
        // answer ends here and cannot overwrite B's.
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        auto nodesCall = repository_->getLocations(event.id);
        QList<WarehouseLocation> nodes = co_await std::move(nodesCall);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        // Both results go out in one emit, so no state pairs a new warehouse with the zones of an
        // earlier load.
        emit(with(state(), [&loaded, &nodes](auto &s) {
            s.status = WarehouseDetailStatus::success;
            s.warehouse = std::move(loaded);
            s.zones = std::move(nodes);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    // A stale load's failure is dropped as well; otherwise it would replace the newer load's
    // result with an error.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.status = WarehouseDetailStatus::failure;
        s.errorMessage = failure;
    }));
}

QCoro::Task<> WarehouseDetailBloc::mutate(std::function<QCoro::Task<Patch>()> change) {
    auto self = keepAlive();
    // Clearing the old text lets the page report the same error twice in a row, since it shows a
    // message when the text differs from the previous state's.
    emit(with(state(), [](auto &s) {
        s.isZoneMutating = true;
        s.zoneErrorMessage.reset();
    }));
    QString failure;
    try {
        auto call = change();
        const Patch patch = co_await std::move(call);
        if (isClosed()) co_return;
        emit(with(state(), [&patch](auto &s) {
            // Patches the zones of this moment: with A and B loaded, a create of C and a delete of
            // B that overlap end as A, C in either order of answers.
            s.zones = patch(s.zones);
            s.isZoneMutating = false;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.isZoneMutating = false;
        s.zoneErrorMessage = failure;
    }));
}

namespace warehouse_detail_bloc_detail {

using Patch = std::function<QList<WarehouseLocation>(QList<WarehouseLocation>)>;

QCoro::Task<Patch> created(std::shared_ptr<WarehouseRepository> repository, CreateZone event) {
    auto call = repository->createLocation(std::move(event.warehouseId), std::move(event.payload));
    WarehouseLocation node = co_await std::move(call);
    co_return [node](QList<WarehouseLocation> nodes) {
        nodes.append(node);
        return nodes;
    };
}

QCoro::Task<Patch> updated(std::shared_ptr<WarehouseRepository> repository, UpdateZone event) {
    auto call = repository->updateLocation(event.zoneId, std::move(event.payload));
    WarehouseLocation node = co_await std::move(call);
    co_return [node, id = event.zoneId](QList<WarehouseLocation> nodes) {
        // If a reload has dropped the node meanwhile, nothing matches and the list stays as it is.
        for (auto &n : nodes)
            if (n.id == id) n = node;
        return nodes;
    };
}

// Only the node itself leaves the list; its children stay as they are.
QCoro::Task<Patch> deleted(std::shared_ptr<WarehouseRepository> repository, DeleteZone event) {
    auto call = repository->deleteLocation(event.zoneId);
    co_await std::move(call);
    co_return [id = event.zoneId](QList<WarehouseLocation> nodes) {
        nodes.removeIf([&id](const WarehouseLocation &n) { return n.id == id; });
        return nodes;
    };
}

} // namespace warehouse_detail_bloc_detail

QCoro::Task<> WarehouseDetailBloc::onCreate(CreateZone event) {
    auto repository = repository_;
    // Made apart from its co_await: GCC 12 destroys the captures of a lambda inside an awaited
    // expression twice.
    auto running = mutate([repository, event] { return warehouse_detail_bloc_detail::created(repository, event); });
    co_await std::move(running);
}

QCoro::Task<> WarehouseDetailBloc::onUpdate(UpdateZone event) {
    auto repository = repository_;
    // Kept in two steps for the compiler reason given in onCreate; joining them would bring the
    // problem back.
    auto running = mutate([repository, event] { return warehouse_detail_bloc_detail::updated(repository, event); });
    co_await std::move(running);
}

QCoro::Task<> WarehouseDetailBloc::onDelete(DeleteZone event) {
    auto repository = repository_;
    auto running = mutate([repository, event] { return warehouse_detail_bloc_detail::deleted(repository, event); });
    co_await std::move(running);
}

} // namespace warehouse
