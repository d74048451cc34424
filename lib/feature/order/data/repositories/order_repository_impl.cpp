/*
 * Turns sale-order calls into HTTP requests on the shared API client and turns the JSON replies
 * into models, entities or plain values. Each method builds its path, query or body first, starts
 * the call, awaits it, and then unwraps the answer with the helpers at the top, which accept a
 * payload both bare and nested under another "data" key. Methods returning nothing drop the reply,
 * so an exception from the await is the caller's only sign of failure.
 */
#include "feature/order/data/repositories/order_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/page_reader.h"

#include <nlohmann/json.hpp>

namespace order {

namespace {

// Returns a reference into `data`, not a copy, so the argument has to outlive the result.
const Json &innerDataOr(const Json &data) {
    if (data.is_object()) {
        const auto it = data.find("data");
        if (it != data.end()) return *it;
    }
    return data;
}

// The rows alone tell whether more follow, a full page promising another; the server's paging
// block is not read.
constexpr PageRules kOrderPages{.paging = PageRules::Paging::ignored, .unpaged = PageRules::Unpaged::fullPageMore};

// The per-row converter that getOrders hands to readPage.
SaleOrderModel orderFromJson(const Json &json) {
    return ApiClient::convertData<SaleOrderModel>(json, &SaleOrderModel::fromJson);
}

// Always yields an object: {"data": {...}} gives the inner one, {"data": [...]} gives the outer
// one because the inner is no object, and an array or null gives {}.
Json orderObjectOf(const Json &data) {
    if (!data.is_object()) return Json::object();
    if (const Json &inner = innerDataOr(data); inner.is_object()) return inner;
    return data;
}

QList<ShippingProvinceCount> provincesOf(const Json &data) {
    // Both branches are references to existing values, so a long list is not copied here.
    const Json &rows = data.is_object() ? innerDataOr(data) : data;
    QList<ShippingProvinceCount> out;
    if (!rows.is_array()) return out;
    for (const Json &row : rows)
        if (row.is_object()) out.append(shippingProvinceCountFromJson(row));
    return out;
}

// Tries the keys in this order and skips missing or null ones: {"s3_key": null, "url": "x"} gives
// "x". An empty string ends the search instead, so {"s3_key": "", "url": "x"} throws.
QString uploadedKeyOf(const Json &data) {
    const Json object = orderObjectOf(data);
    for (const char *key : {"s3_key", "cdn_url", "url"}) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) continue;
        // A value that is not a string still counts, as its scalar text or, failing that, as its
        // JSON dump.
        const QString text = it->is_string() ? json::qstr(it->get<std::string>())
                                             : json::scalarText(*it).value_or(json::qstr(it->dump()));
        if (!text.isEmpty()) return text;
        break;  // the first present key decides, even when it is empty
    }
    throw UnknownException(QStringLiteral("Image upload did not return a key"));
}

// Judged by the file name alone, in any letter case: "A.JPG" gives image/jpeg. The bytes are not
// looked at.
QString imageContentType(const QString &name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return QStringLiteral("image/jpeg");
    return QStringLiteral("application/octet-stream");
}

// The id goes through pathSegment but `action` is appended as it is, so pass only fixed words such
// as "confirm".
QString orderPath(const QString &orderId, const char *action = nullptr) {
    QString path = QStringLiteral("sale-orders/") + ApiClient::pathSegment(orderId);
    if (action) path += QLatin1Char('/') + QLatin1String(action);
    return path;
}

} // namespace

OrderRepositoryImpl::OrderRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QueryParams OrderRepositoryImpl::ordersQuery(int pageSize, const OrderListQuery &q) {
    QueryParams query{{QStringLiteral("page"), QString::number(q.page)},
                      {QStringLiteral("limit"), QString::number(pageSize)},
                      {QStringLiteral("sort_by"), QStringLiteral("created_at")},
                      {QStringLiteral("sort_order"), q.sortOrder}};
    // Status is sent in lower case, while the excluded statuses below keep the case they came in.
    if (q.status && !q.status->isEmpty()) query.append({QStringLiteral("status"), q.status->toLower()});
    if (q.orderNumber && !q.orderNumber->isEmpty()) query.append({QStringLiteral("order_number"), *q.orderNumber});
    if (q.shippingProvince && !q.shippingProvince->isEmpty())
        query.append({QStringLiteral("shipping_province"), *q.shippingProvince});
    // Unset and false are alike here: neither sends the parameter, so it can't be used to ask for
    // printed orders only.
    if (q.unprinted.value_or(false)) query.append({QStringLiteral("unprinted"), QStringLiteral("true")});
    if (q.excludeStatuses && !q.excludeStatuses->isEmpty())
        query.append({QStringLiteral("exclude_statuses"), q.excludeStatuses->join(QLatin1Char(','))});
    return query;
}

QCoro::Task<Page<SaleOrderModel>> OrderRepositoryImpl::getOrders(int pageSize, OrderListQuery query) {
    // The local copy keeps the client alive while the coroutine is suspended, even if this
    // repository is destroyed meanwhile. The other methods do the same, and none touches a member
    // after its await.
    auto api = api_;
    auto call = api->get(QStringLiteral("sale-orders"), {.query = ordersQuery(pageSize, query)});
    auto raw = co_await std::move(call);
    co_return readPage(raw, query.page, pageSize, &orderFromJson, kOrderPages);
}

QCoro::Task<SaleOrderEntity> OrderRepositoryImpl::getOrderDetail(QString orderId) {
    auto api = api_;
    auto call = api->get(orderPath(orderId));
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<SaleOrderEntity>(
        raw, [](const Json &data) { return SaleOrderModel::fromJson(orderObjectOf(data)).toEntity(); });
    // A missing order is an error, whereas getShippingProvinces answers missing data with an empty
    // list.
    if (!response.data) throw UnknownException(QStringLiteral("The server answered the order without data"));
    co_return std::move(*response.data);
}

QCoro::Task<QList<ShippingProvinceCount>> OrderRepositoryImpl::getShippingProvinces() {
    auto api = api_;
    auto call = api->get(QStringLiteral("sale-orders/shipping-provinces"));
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<QList<ShippingProvinceCount>>(raw, &provincesOf);
    co_return response.data.value_or(QList<ShippingProvinceCount>{});
}

QCoro::Task<void> OrderRepositoryImpl::confirmOrder(QString orderId) {
    auto api = api_;
    auto call = api->patch(orderPath(orderId, "confirm"), JsonValue(Json::object()));
    co_await std::move(call);
}

QCoro::Task<void> OrderRepositoryImpl::updateOrderStatus(QString orderId, SaleOrderStatus status,
                                                         std::optional<QStringList> shippingImages) {
    auto api = api_;
    Json body = Json::object();
    body["status"] = json::str(wireText(status));
    // An empty list is treated like no list: the key is left out, so this call can't clear images.
    if (shippingImages && !shippingImages->isEmpty()) {
        Json images = Json::array();
        for (const QString &image : *shippingImages) images.push_back(json::str(image));
        body["shipping_images"] = std::move(images);
    }
    auto call = api->patch(orderPath(orderId, "status"), JsonValue(std::move(body)));
    co_await std::move(call);
}

QCoro::Task<void> OrderRepositoryImpl::cancelOrder(QString orderId, QString reason) {
    auto api = api_;
    // Pairs that start with a string make a JSON object. Restock is sent as false on each cancel.
    Json body{{"reason", json::str(reason)}, {"restock", false}};
    auto call = api->post(orderPath(orderId, "cancel"), {.data = JsonValue(std::move(body))});
    co_await std::move(call);
}

QCoro::Task<void> OrderRepositoryImpl::markPrinted(QStringList orderIds) {
    auto api = api_;
    Json ids = Json::array();
    // An empty list is not stopped here; it posts an empty array.
    for (const QString &id : orderIds) ids.push_back(json::str(id));
    Json body{{"order_ids", std::move(ids)}};
    auto call = api->post(QStringLiteral("sale-orders/mark-printed"), {.data = JsonValue(std::move(body))});
    co_await std::move(call);
}

QCoro::Task<QString> OrderRepositoryImpl::uploadShippingImage(LocalImageFile file) {
    auto api = api_;
    MultipartForm form;
    form.fields.append({QStringLiteral("directory"), QStringLiteral("orders")});
    form.files.append({QStringLiteral("file"), file.name, imageContentType(file.name), file.bytes});
    auto call = api->post(QStringLiteral("upload/single"), {.data = std::move(form)});
    auto raw = co_await std::move(call);
    // A reply without data becomes null, in which uploadedKeyOf finds no key, so it throws rather
    // than returning an empty string.
    co_return uploadedKeyOf(raw.data ? *raw.data : Json(nullptr));
}

} // namespace order
