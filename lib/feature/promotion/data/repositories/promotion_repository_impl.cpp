/*
 * Turns coupon and flash-sale operations into requests on the shared ApiClient and their JSON
 * answers into entities. A read builds its path or query, awaits the call, has ApiClient::convert
 * run a reader such as modelsOf or objectModel, and then, except for the counts, drops the wire
 * form in entitiesOf or singleEntity. Coupon writes await the call and ignore its answer, bulk
 * generation aside; flash-sale writes return the sale, deletion aside. No method touches a member
 * after a co_await, so whatever is needed later must be a parameter or a local. Bulk generation
 * alone uses the shared RequestKeys, which must be settled last.
 */
#include "feature/promotion/data/repositories/promotion_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/date_helpers.h"
#include "feature/promotion/data/models/promotion_models.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace promotion {

namespace promotion_repository_detail {

const QString kCoupons = QStringLiteral("coupons");
const QString kFlashSales = QStringLiteral("flash-sales");

// The suffix is joined after the id has been encoded, so its slash stays a separator: "coupons",
// "c1" and "/pause" give "coupons/c1/pause". Pass only fixed text as the suffix, because it is not
// encoded.
QString itemPath(const QString &collection, const QString &id, const char *suffix = "") {
    return collection + QLatin1Char('/') + ApiClient::pathSegment(id) + QLatin1String(suffix);
}

QueryParams pageQuery(int page, int limit) {
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
}

// A list as it comes, or the list under a nested "data"; anything else is empty.
const Json *unwrapList(const Json &value) {
    // The returned pointer looks into the caller's value and must not outlive it. Only one level
    // is opened: an array under "data" is found, one under "data" inside "data" is not.
    if (value.is_array()) return &value;
    if (value.is_object()) {
        const auto it = value.find("data");
        if (it != value.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

template <class Model>
QList<Model> modelsOf(const Json &data) {
    QList<Model> out;
    const Json *list = unwrapList(data);
    if (!list) return out;
    // Elements that are not objects are skipped, so an object followed by 5 and null gives one
    // model. An object that its reader rejects is not skipped: the exception leaves the loop and
    // the whole list fails.
    for (const auto &element : *list)
        if (element.is_object()) out.append(Model::fromJson(element));
    return out;
}

template <class Model, class Entity>
QList<Entity> entitiesOf(const ApiResponse<QList<Model>> &response) {
    QList<Entity> out;
    // A list answer without data counts as no entries, whereas singleEntity throws for the same
    // case.
    if (!response.data) return out;
    out.reserve(response.data->size());
    for (const auto &model : *response.data) out.append(model.toEntity());
    return out;
}

template <class Model>
Model objectModel(const Json &data) {
    // Checked before the reader runs, so that a null, a text or a list fails here instead of
    // reaching fromJson.
    if (!data.is_object()) throw JsonReadError(QStringLiteral("the answer must be an object"));
    return Model::fromJson(data);
}

template <class Model>
auto singleEntity(const ApiResponse<Model> &response) {
    // There is no neutral entity to return for a single record, so missing data becomes an
    // exception. The return type follows the model's toEntity(), which lets coupon and flash-sale
    // analytics share this helper.
    if (!response.data) throw UnknownException(QStringLiteral("The answer carried no data"));
    return response.data->toEntity();
}

// Keys in the order the server documents; absent values are left out, so an update cannot clear
// a limit or a date.
Json couponBody(const Coupon &coupon, bool update) {
    // These four keys are sent on create and on update alike, even when a text is empty or the
    // amount is 0. An update therefore needs a fully filled coupon, not just the changed fields.
    Json body{{"name", json::str(coupon.name)},
              {"code", json::str(coupon.code)},
              {"discount_type", json::str(coupon.discountType)},
              {"amount", coupon.amount}};
    if (coupon.startAt) body["start_at"] = json::str(toApiUtcString(*coupon.startAt));
    if (coupon.endAt) body["end_at"] = json::str(toApiUtcString(*coupon.endAt));
    if (coupon.usageLimit) body["usage_limit"] = *coupon.usageLimit;
    if (coupon.perUserLimit) body["per_user_limit"] = *coupon.perUserLimit;
    if (coupon.minOrderTotal) body["min_order_total"] = *coupon.minOrderTotal;
    // The two forms differ only here: an update carries the status and never the store, a create
    // carries the store when there is one and never the status.
    if (update)
        body["status"] = json::str(couponStatusName(coupon.status));
    else if (coupon.storeId)
        body["store_id"] = json::str(*coupon.storeId);
    return body;
}

// Shared tail of the flash-sale writes that answer with the sale. It takes the task by value, so
// the coroutine frame owns it until the answer arrives; an answer that is no object or has no data
// ends in an exception.
QCoro::Task<FlashSale> flashSaleCall(QCoro::Task<ApiResponse<Json>> call) {
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<FlashSaleModel>(raw, objectModel<FlashSaleModel>);
    co_return singleEntity(response);
}

} // namespace promotion_repository_detail

// One RequestKeys is made per repository and kept across calls, which is what lets a later retry
// meet the key of an earlier attempt.
PromotionRepositoryImpl::PromotionRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<Coupon>> PromotionRepositoryImpl::getCoupons(int page, int limit) {
    namespace d = promotion_repository_detail;
    auto call = api_->get(d::kCoupons, {.query = d::pageQuery(page, limit)});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<CouponModel>>(raw, d::modelsOf<CouponModel>);
    co_return d::entitiesOf<CouponModel, Coupon>(response);
}

QCoro::Task<> PromotionRepositoryImpl::createCoupon(Coupon coupon) {
    namespace d = promotion_repository_detail;
    auto call = api_->post(d::kCoupons, {.data = JsonValue(d::couponBody(coupon, false))});
    co_await std::move(call);
}

QCoro::Task<> PromotionRepositoryImpl::updateCoupon(Coupon coupon) {
    namespace d = promotion_repository_detail;
    // The coupon's id travels in the path only; couponBody does not write it.
    const QString path = d::itemPath(d::kCoupons, coupon.id);
    auto call = api_->patch(path, JsonValue(d::couponBody(coupon, true)));
    co_await std::move(call);
}

QCoro::Task<> PromotionRepositoryImpl::pauseCoupon(QString id) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kCoupons, id, "/pause");
    // The action is named by the path, so the body is an empty JSON object.
    auto call = api_->patch(path, JsonValue(Json::object()));
    co_await std::move(call);
}

QCoro::Task<> PromotionRepositoryImpl::resumeCoupon(QString id) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kCoupons, id, "/resume");
    auto call = api_->patch(path, JsonValue(Json::object()));
    co_await std::move(call);
}

QCoro::Task<> PromotionRepositoryImpl::deleteCoupon(QString id) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kCoupons, id);
    auto call = api_->del(path);
    co_await std::move(call);
}

QCoro::Task<QStringList> PromotionRepositoryImpl::bulkGenerateCoupons(JsonValue request) {
    namespace d = promotion_repository_detail;
    // A local copy of the shared pointer keeps the keys alive while the coroutine is suspended,
    // even if the repository is destroyed before settle() runs.
    auto keys = keys_;
    const QString path = d::kCoupons + QStringLiteral("/bulk-generate");
    // The key is tied to the method, path and body. The post below must send write.args and not
    // the bare request, or the key would not go with it.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = request});
    auto call = api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QStringList>(raw, [](const Json &data) {
        QStringList codes;
        // An answer that is no array gives no codes instead of failing, and the write is still
        // settled. Unlike modelsOf, this does not look under a nested "data".
        if (!data.is_array()) return codes;
        // A code given as a number is its decimal text.
        for (const auto &code : data)
            codes << (code.is_string() ? json::qstr(code.get<std::string>()) : json::qstr(code.dump()));
        return codes;
    });
    // Reached only once the call and the conversion have both succeeded. If either throws, the key
    // stays unsettled, so that a retry of the same request does not make a second batch.
    keys->settle(write);
    co_return response.data.value_or(QStringList{});
}

QCoro::Task<CouponAnalytics> PromotionRepositoryImpl::getCouponAnalytics(QString couponId) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kCoupons, couponId, "/analytics");
    auto call = api_->get(path);
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<CouponAnalyticsModel>(raw, d::objectModel<CouponAnalyticsModel>);
    co_return d::singleEntity(response);
}

QCoro::Task<QList<FlashSale>> PromotionRepositoryImpl::getFlashSales(int page, int limit) {
    namespace d = promotion_repository_detail;
    auto call = api_->get(d::kFlashSales, {.query = d::pageQuery(page, limit)});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<FlashSaleModel>>(raw, d::modelsOf<FlashSaleModel>);
    co_return d::entitiesOf<FlashSaleModel, FlashSale>(response);
}

QCoro::Task<FlashSale> PromotionRepositoryImpl::createFlashSale(JsonValue body) {
    namespace d = promotion_repository_detail;
    auto call = api_->post(d::kFlashSales, {.data = body});
    auto sale = d::flashSaleCall(std::move(call));
    co_return co_await std::move(sale);
}

QCoro::Task<FlashSale> PromotionRepositoryImpl::updateFlashSale(QString id, JsonValue body) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kFlashSales, id);
    auto call = api_->patch(path, body);
    auto sale = d::flashSaleCall(std::move(call));
    co_return co_await std::move(sale);
}

QCoro::Task<FlashSale> PromotionRepositoryImpl::stopFlashSale(QString id) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kFlashSales, id, "/stop");
    auto call = api_->patch(path, JsonValue(Json::object()));
    auto sale = d::flashSaleCall(std::move(call));
    co_return co_await std::move(sale);
}

QCoro::Task<FlashSale> PromotionRepositoryImpl::boostFlashSale(QString id, int days, int priority) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kFlashSales, id, "/boost");
    // Both numbers are sent as given, without a range check: 3 days at priority 1 become {"days":
    // 3, "priority": 1}.
    auto call = api_->post(path, {.data = JsonValue(Json{{"days", days}, {"priority", priority}})});
    auto sale = d::flashSaleCall(std::move(call));
    co_return co_await std::move(sale);
}

QCoro::Task<> PromotionRepositoryImpl::deleteFlashSale(QString id) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kFlashSales, id);
    auto call = api_->del(path);
    co_await std::move(call);
}

QCoro::Task<FlashSaleAnalytics> PromotionRepositoryImpl::getFlashSaleAnalytics(QString flashSaleId) {
    namespace d = promotion_repository_detail;
    const QString path = d::itemPath(d::kFlashSales, flashSaleId, "/analytics");
    auto call = api_->get(path);
    const auto raw = co_await std::move(call);
    const auto response =
        ApiClient::convert<FlashSaleAnalyticsModel>(raw, d::objectModel<FlashSaleAnalyticsModel>);
    co_return d::singleEntity(response);
}

QCoro::Task<PromotionTotals> PromotionRepositoryImpl::getPromotionCounts() {
    namespace d = promotion_repository_detail;
    auto call = api_->get(QStringLiteral("promotions/counts"));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<PromotionTotals>(raw, promotionTotalsOf);
    // Missing data is an error here, so that a failed read cannot pass for a store with zero
    // promotions.
    if (!response.data) throw JsonReadError(QStringLiteral("the answer carried no promotion counts"));
    co_return *response.data;
}

} // namespace promotion
