/*
 * Turns the warehouse detail state and its events into text and hash values. Both event functions
 * hand the variant to std::visit with a visitor that has one overload per alternative, so an
 * alternative added to WarehouseDetailEvent does not compile until both visitors handle it.
 */
#include "feature/warehouse/presentation/warehouse_detail_state.h"

#include "feature/warehouse/domain/entities/warehouse_text_form.h"

namespace warehouse {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

QString toString(WarehouseDetailStatus status) {
    // Indexed by the enumerator's integer value, so the order must match the enum: loading is 1
    // and gives "WarehouseDetailStatus.loading". An enumerator added without a name here would
    // read past the array.
    static const char *const names[] = {"initial", "loading", "success", "failure"};
    return QStringLiteral("WarehouseDetailStatus.") + QLatin1String(names[int(status)]);
}

QString toString(const WarehouseDetailState &s) {
    return Fields(QStringLiteral("WarehouseDetailState"))
        .add("status", toString(s.status))
        .add("warehouse", s.warehouse)
        .add("zones", s.zones)
        .add("isZoneMutating", s.isZoneMutating)
        .add("errorMessage", s.errorMessage)
        .add("zoneErrorMessage", s.zoneErrorMessage)
        .str();
}

std::size_t qHash(const WarehouseDetailState &s, std::size_t seed) {
    // Mixes in the same six members that the defaulted operator== compares, so that equal states
    // can hash alike under one seed. A member added to the struct belongs here and in toString()
    // too.
    return (Hash(seed, Kind::detailState) << s.status << s.warehouse << s.zones << s.isZoneMutating << s.errorMessage
                                          << s.zoneErrorMessage)
        .value();
}

namespace warehouse_detail_state_detail {

struct DetailEventText {
    QString operator()(const FetchWarehouseDetails &e) const {
        return Fields(QStringLiteral("WarehouseDetailEvent.fetchDetails")).add("id", e.id).str();
    }
    QString operator()(const CreateZone &e) const {
        return Fields(QStringLiteral("WarehouseDetailEvent.createZone")).add("warehouseId", e.warehouseId).add("payload", e.payload).str();
    }
    QString operator()(const UpdateZone &e) const {
        return Fields(QStringLiteral("WarehouseDetailEvent.updateZone")).add("zoneId", e.zoneId).add("payload", e.payload).str();
    }
    QString operator()(const DeleteZone &e) const {
        return Fields(QStringLiteral("WarehouseDetailEvent.deleteZone")).add("zoneId", e.zoneId).str();
    }
};

struct DetailEventHash {
    std::size_t seed;
    // The Kind sets apart events that carry the same string: fetching "z1" and deleting "z1" feed
    // in the same text and differ only by their Kind.
    std::size_t operator()(const FetchWarehouseDetails &e) const { return (Hash(seed, Kind::fetchDetails) << e.id).value(); }
    std::size_t operator()(const CreateZone &e) const {
        return (Hash(seed, Kind::createZone) << e.warehouseId << e.payload).value();
    }
    std::size_t operator()(const UpdateZone &e) const { return (Hash(seed, Kind::updateZone) << e.zoneId << e.payload).value(); }
    std::size_t operator()(const DeleteZone &e) const { return (Hash(seed, Kind::deleteZone) << e.zoneId).value(); }
};

} // namespace warehouse_detail_state_detail

QString toString(const WarehouseDetailEvent &event) {
    return std::visit(warehouse_detail_state_detail::DetailEventText{}, event);
}

std::size_t qHash(const WarehouseDetailEvent &event, std::size_t seed) {
    return std::visit(warehouse_detail_state_detail::DetailEventHash{seed}, event);
}

} // namespace warehouse
