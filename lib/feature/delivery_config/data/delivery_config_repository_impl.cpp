/*
 * Reads and writes the delivery configuration and looks up districts and communes through
 * ApiClient. Both configuration calls share one path and pass their answer through documentOf,
 * which throws on anything but an object. Both area lookups go through fetchAreas, which is
 * lenient instead: an answer of an unexpected shape gives an empty list.
 */
#include "feature/delivery_config/data/delivery_config_repository_impl.h"

#include <nlohmann/json.hpp>

namespace delivery_config {

namespace delivery_config_repository_detail {

// A document must be an object: anything else from the server is a broken answer, not a
// configuration the form could fill itself from.
JsonValue documentOf(const std::optional<Json> &data, const char *what) {
    // Must come first, because the lines below dereference data.
    if (!data || data->is_null()) return Json::object();
    if (!data->is_object()) throw JsonReadError(QStringLiteral("%1: data is not an object").arg(QLatin1String(what)));
    return *data;
}

} // namespace delivery_config_repository_detail

using namespace delivery_config_repository_detail;

QCoro::Task<JsonValue> DeliveryConfigRepositoryImpl::getConfig(QString country, QString platform) {
    RequestArgs args;
    args.query = {{QStringLiteral("platform"), platform}, {QStringLiteral("country"), country}};
    auto call = api_->get(QStringLiteral("admin/delivery-config"), std::move(args));
    const auto response = co_await std::move(call);
    co_return documentOf(response.data, "admin/delivery-config");
}

QCoro::Task<JsonValue> DeliveryConfigRepositoryImpl::upsertConfig(JsonValue document) {
    RequestArgs args;
    // Copied rather than moved, since document is still needed as the result when the answer is
    // empty.
    args.data = document;
    auto call = api_->put(QStringLiteral("admin/delivery-config"), std::move(args));
    const auto response = co_await std::move(call);
    // Tested before documentOf, which would turn a missing or null answer into {} and lose the
    // document just sent.
    if (!response.data || response.data->is_null()) co_return document;
    co_return documentOf(response.data, "admin/delivery-config");
}

QCoro::Task<QList<KhArea>> DeliveryConfigRepositoryImpl::getDistricts(QString provinceId) {
    // Not a coroutine itself: it hands on the task of fetchAreas, whose by-value parameters keep
    // path and query alive.
    return fetchAreas(QStringLiteral("addresses/districts"), {{QStringLiteral("province_id"), provinceId}});
}

QCoro::Task<QList<KhArea>> DeliveryConfigRepositoryImpl::getCommunes(QString districtId) {
    return fetchAreas(QStringLiteral("addresses/communes"), {{QStringLiteral("district_id"), districtId}});
}

QCoro::Task<QList<KhArea>> DeliveryConfigRepositoryImpl::fetchAreas(QString path, QueryParams query) {
    RequestArgs args;
    args.query = std::move(query);
    auto call = api_->get(path, std::move(args));
    const auto response = co_await std::move(call);
    QList<KhArea> areas;
    if (!response.data) co_return areas;
    // Points into response, so response has to stay in scope until the loop ends.
    const Json *list = &*response.data;
    // The array may come bare or under "data": {"data": [{...}, 5]} yields one area, as entries
    // that are not objects are skipped, while an object without "data" leaves list null and yields
    // none.
    if (list->is_object()) {
        const auto inner = list->find("data");
        list = inner != list->end() ? &*inner : nullptr;
    }
    if (!list || !list->is_array()) co_return areas;
    for (const auto &entry : *list)
        if (entry.is_object()) areas << khAreaFromJson(entry);
    co_return areas;
}

} // namespace delivery_config
