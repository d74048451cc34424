/*
 * Implements the unit operations as REST calls under "units" and turns the answers into Unit
 * entities. Each entry is first parsed as a UnitModel and then reduced to a Unit, so the wire
 * format stays inside this layer.
 */
#include "feature/uom/data/uom_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/uom/data/unit_model.h"

#include <nlohmann/json.hpp>

namespace uom {

namespace {

const QString kUnits = QStringLiteral("units");

Unit unitFromJson(const Json &json) { return toEntity(unitModelFromJson(json)); }

// Anything but a list reads as no units; one unreadable entry fails the whole list.
QList<Unit> unitsFromJson(const Json &data) {
    QList<Unit> units;
    if (!data.is_array()) return units;
    for (const auto &entry : data) units.append(unitFromJson(entry));
    return units;
}

// A write the server accepted may come back without the unit; it is stored all the same.
std::optional<Unit> writtenUnit(const ApiResponse<Json> &raw) {
    return ApiClient::convert<Unit>(raw, unitFromJson).data;
}

} // namespace

QCoro::Task<QList<Unit>> UomRepositoryImpl::getUnits() {
    auto call = api_->get(kUnits, RequestArgs{.query = {{QStringLiteral("include_global"), QStringLiteral("true")}}, .data = {}, .options = {}});
    const auto raw = co_await std::move(call);
    // An answer without data becomes an empty list, so callers cannot tell it from a server that
    // has no units.
    co_return ApiClient::convert<QList<Unit>>(raw, unitsFromJson).data.value_or(QList<Unit>());
}

QCoro::Task<std::optional<Unit>> UomRepositoryImpl::createUnit(JsonValue payload) {
    auto call = api_->post(kUnits, RequestArgs{.query = {}, .data = std::move(payload), .options = {}});
    const auto raw = co_await std::move(call);
    // An empty optional means the answer held no unit, not that the write was refused.
    co_return writtenUnit(raw);
}

QCoro::Task<std::optional<Unit>> UomRepositoryImpl::updateUnit(QString id, JsonValue payload) {
    // The id passes through pathSegment before it is joined, so "abc" gives "units/abc".
    const QString path = kUnits + QLatin1Char('/') + ApiClient::pathSegment(id);
    auto call = api_->put(path, RequestArgs{.query = {}, .data = std::move(payload), .options = {}});
    const auto raw = co_await std::move(call);
    co_return writtenUnit(raw);
}

QCoro::Task<> UomRepositoryImpl::deleteUnit(QString id) {
    const QString path = kUnits + QLatin1Char('/') + ApiClient::pathSegment(id);
    auto call = api_->del(path);
    // The answer's content is not used; the task simply ends when the call does.
    co_await std::move(call);
}

} // namespace uom
