/*
 * Turns the warehouse list's state and its events into readable text and into hash values. Both go
 * field by field: text is collected by Fields, hashes by Hash, which starts from the caller's seed
 * and a Kind naming the type at hand. Events are a variant, so std::visit passes the held
 * alternative to the matching overload of EventText or EventHash. A field added to one of these
 * structs joins its defaulted equality by itself, but shows up in text and hash only once it is
 * listed here.
 */
#include "feature/warehouse/presentation/warehouse_list_state.h"

#include "feature/warehouse/domain/entities/warehouse_text_form.h"

namespace warehouse {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

// The enum value is the index into names, so the array must keep the enumerators' order: success
// is 2 and gives "WarehouseListStatus.success". A fifth enumerator without a name here would read
// past the array.
QString toString(WarehouseListStatus status) {
    static const char *const names[] = {"initial", "loading", "success", "failure"};
    return QStringLiteral("WarehouseListStatus.") + QLatin1String(names[int(status)]);
}

QString toString(const WarehouseListState &s) {
    return Fields(QStringLiteral("WarehouseListState"))
        .add("status", toString(s.status))
        .add("warehouses", s.warehouses)
        .add("errorMessage", s.errorMessage)
        .add("currentPage", s.currentPage)
        .add("limit", s.limit)
        .add("totalCount", s.totalCount)
        .add("hasReachedMax", s.hasReachedMax)
        .add("isFetchingMore", s.isFetchingMore)
        .add("activeSearch", s.activeSearch)
        .add("activeTypeFilter", s.activeTypeFilter)
        .add("activeStatusFilter", s.activeStatusFilter)
        .str();
}

// Feeds in the same eleven fields the defaulted equality compares; a value outside that set could
// give two equal states different hashes.
std::size_t qHash(const WarehouseListState &s, std::size_t seed) {
    return (Hash(seed, Kind::listState) << s.status << s.warehouses << s.errorMessage << s.currentPage << s.limit
                                        << s.totalCount << s.hasReachedMax << s.isFetchingMore << s.activeSearch
                                        << s.activeTypeFilter << s.activeStatusFilter)
        .value();
}

namespace warehouse_list_state_detail {

struct EventText {
    QString operator()(const FetchWarehouses &e) const {
        return Fields(QStringLiteral("WarehouseListEvent.fetchWarehouses"))
            .add("page", e.page)
            .add("limit", e.limit)
            .add("storeId", e.storeId)
            .add("search", e.search)
            .add("type", e.type)
            .add("status", e.status)
            .str();
    }
    QString operator()(const DeleteWarehouse &e) const {
        return Fields(QStringLiteral("WarehouseListEvent.deleteWarehouse")).add("id", e.id).str();
    }
    QString operator()(const SetDefaultWarehouse &e) const {
        return Fields(QStringLiteral("WarehouseListEvent.setDefault")).add("id", e.id).str();
    }
};

// DeleteWarehouse and SetDefaultWarehouse both carry just an id, so for the same id the Kind is
// what sets their hashes apart.
struct EventHash {
    std::size_t seed;
    std::size_t operator()(const FetchWarehouses &e) const {
        return (Hash(seed, Kind::fetchWarehouses) << e.page << e.limit << e.storeId << e.search << e.type << e.status).value();
    }
    std::size_t operator()(const DeleteWarehouse &e) const { return (Hash(seed, Kind::deleteWarehouse) << e.id).value(); }
    std::size_t operator()(const SetDefaultWarehouse &e) const { return (Hash(seed, Kind::setDefault) << e.id).value(); }
};

} // namespace warehouse_list_state_detail

// A new alternative in WarehouseListEvent does not compile until EventText has an overload for it;
// EventHash is bound the same way below.
QString toString(const WarehouseListEvent &event) { return std::visit(warehouse_list_state_detail::EventText{}, event); }

std::size_t qHash(const WarehouseListEvent &event, std::size_t seed) {
    return std::visit(warehouse_list_state_detail::EventHash{seed}, event);
}

} // namespace warehouse
