/*
 * Carries out the coin calls as coroutines over the API client, for administrators and for
 * sellers. Each call builds its path, query or body, starts the request, awaits it, and passes an
 * answer it needs through single(), many() or answerMap() to the readers in coin_json. Writes that
 * must not happen twice first get a request key from the shared RequestKeys and settle it only
 * after success. Parameters are taken by value because a coroutine keeps its own copies, where a
 * reference could dangle after a suspension. Code after a co_await uses only locals, not the
 * repository's members.
 */
#include "feature/coin/data/coin_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/device_request_options.h"
#include "feature/coin/data/coin_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace coin {

namespace coin_repository_detail {

// The list calls ask for page 1 only, so entries beyond the limit, 50 unless given, are not
// fetched.
QueryParams firstPage(int limit = 50) {
    return {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QString::number(limit)}};
}

// One object of the answer: anything but an object reads as an empty one; no data fails.
template <class Model>
Model single(const ApiResponse<Json> &response, Model (*read)(const Json &)) {
    // Without this check a missing answer would turn into a record full of defaults that looks
    // like real data.
    if (!response.data || response.data->is_null())
        throw UnknownException(QStringLiteral("The answer carried no data"));
    const Json &data = *response.data;
    // An array or a bare text is swapped for an empty object, so the reader returns its defaults.
    // The temporary lives until the conversion has finished.
    return ApiClient::convertData<Model>(data.is_object() ? data : Json::object(), read);
}

// A list as it comes, or the list under "items" (else "data") of an object; anything else is
// empty. Elements that are not objects are skipped.
template <class Model>
QList<Model> many(const ApiResponse<Json> &response, Model (*read)(const Json &)) {
    QList<Model> out;
    // Unlike single(), a list call with no data gives an empty list and does not fail.
    if (!response.data) return out;
    const Json &data = *response.data;
    const Json *list = nullptr;
    if (data.is_array()) {
        list = &data;
    } else if (data.is_object()) {
        auto it = data.find("items");
        // "data" is tried only when "items" is missing or null. With {"items": null, "data":
        // [...]} the second list is used, but {"items": "x", "data": [...]} gives an empty list,
        // because "items" is present and is not an array.
        if (it == data.end() || it->is_null()) it = data.find("data");
        if (it != data.end() && it->is_array()) list = &*it;
    }
    if (!list) return out;
    return ApiClient::convertData<QList<Model>>(*list, [read](const Json &items) {
        QList<Model> models;
        for (const auto &element : items)
            if (element.is_object()) models.append(read(element));
        return models;
    });
}

// Any answer that is not an object becomes an empty one, so an odd reply to a coin move that
// succeeded is not reported as a failure.
JsonValue answerMap(const ApiResponse<Json> &response) {
    if (response.data && response.data->is_object()) return *response.data;
    return Json::object();
}

// The key for the receiver differs by caller: "user_id" for an administrator's issue or burn,
// "customer_id" for a seller's award.
Json moveBody(const char *who, const QString &id, qint64 coins, const QString &reason) {
    return Json{{who, json::str(id)}, {"coins", coins}, {"reason", json::str(reason)}};
}

// Only the id is encoded; prefix and suffix go in as written, so the prefix must end in "/" and a
// suffix must start with one. The id 42 with "/policy" gives "admin/coins/sellers/42/policy".
QString idPath(const char *prefix, const QString &id, const char *suffix = "") {
    return QLatin1String(prefix) + ApiClient::pathSegment(id) + QLatin1String(suffix);
}

} // namespace coin_repository_detail

namespace crd = coin_repository_detail;

// One key store serves the whole life of the repository, so a retry through the same instance
// meets the keys of earlier attempts.
CoinRepositoryImpl::CoinRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<CoinConfig> CoinRepositoryImpl::getConfig() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("admin/coins/config"), {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinConfigFromJson);
}

// The body is sent as given, and the configuration returned is read from the server's answer, not
// from the body.
QCoro::Task<CoinConfig> CoinRepositoryImpl::updateConfig(JsonValue body) {
    auto options = deviceRequestOptions();
    auto call = api_->put(QStringLiteral("admin/coins/config"), {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinConfigFromJson);
}

QCoro::Task<CoinEconomyStats> CoinRepositoryImpl::getEconomy() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("admin/coins/economy"), {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinEconomyStatsFromJson);
}

// Not a coroutine itself: it builds the body at once and hands back the task of moveCoins(), as
// burnCoins() and awardReward() do.
QCoro::Task<JsonValue> CoinRepositoryImpl::issueCoins(QString userId, qint64 coins, QString reason) {
    return moveCoins(QStringLiteral("admin/coins/issue"), crd::moveBody("user_id", userId, coins, reason));
}

QCoro::Task<JsonValue> CoinRepositoryImpl::burnCoins(QString userId, qint64 coins, QString reason) {
    return moveCoins(QStringLiteral("admin/coins/burn"), crd::moveBody("user_id", userId, coins, reason));
}

QCoro::Task<JsonValue> CoinRepositoryImpl::moveCoins(QString path, JsonValue body) {
    // A local copy of the pointer keeps the key store alive for settle(), even if the repository
    // is destroyed while the request is under way.
    auto keys = keys_;
    // The key is taken for this method, path and body before sending, and write.args holds the
    // arguments that are then posted.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body, .options = deviceRequestOptions()});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    // Reached only when the request succeeded. If the co_await throws, the key stays unsettled,
    // which lets a retry of the same move be recognised as a repeat.
    keys->settle(write);
    co_return crd::answerMap(response);
}

QCoro::Task<CoinFraudDashboard> CoinRepositoryImpl::getFraudDashboard() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("admin/coins/fraud/dashboard"), {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinFraudDashboardFromJson);
}

QCoro::Task<QList<CoinRiskEvent>> CoinRepositoryImpl::getRiskEvents(std::optional<QString> band, int limit) {
    auto options = deviceRequestOptions();
    QueryParams query;
    // Without a band no filter is sent. With "block" and a limit of 20 the query is band=block,
    // page=1, limit=20.
    if (band) query.append({QStringLiteral("band"), *band});
    query.append(crd::firstPage(limit));
    auto call = api_->get(QStringLiteral("admin/coins/fraud/events"), {.query = query, .options = options});
    const auto response = co_await std::move(call);
    co_return crd::many(response, &coinRiskEventFromJson);
}

QCoro::Task<> CoinRepositoryImpl::resolveRiskEvent(QString eventId, QString decision, std::optional<QString> note,
                                                   bool reverse) {
    const QString path = crd::idPath("admin/coins/fraud/events/", eventId, "/resolve");
    auto options = deviceRequestOptions();
    Json body{{"decision", json::str(decision)}};
    // Optional parts go into the body only when they are set, so a plain decision sends neither
    // "reverse": false nor an empty note.
    if (reverse) body["reverse"] = true;
    if (note) body["note"] = json::str(*note);
    auto call = api_->post(path, {.data = JsonValue(std::move(body)), .options = options});
    // The answer's content is dropped; awaiting still matters, because that is where a failed
    // request throws.
    co_await std::move(call);
}

QCoro::Task<QList<CoinCashout>> CoinRepositoryImpl::getCashouts(QString status) {
    auto options = deviceRequestOptions();
    QueryParams query;
    // No status: every cash-out.
    if (!status.isEmpty()) query.append({QStringLiteral("status"), status});
    query.append(crd::firstPage());
    auto call = api_->get(QStringLiteral("admin/coins/cashouts"), {.query = query, .options = options});
    const auto response = co_await std::move(call);
    co_return crd::many(response, &coinCashoutFromJson);
}

QCoro::Task<CoinCashout> CoinRepositoryImpl::processCashout(QString cashoutId, QString action) {
    const QString path = crd::idPath("admin/coins/cashouts/", cashoutId, "/process");
    auto keys = keys_;
    JsonValue body = Json{{"action", json::str(action)}};
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body, .options = deviceRequestOptions()});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    // Read before settling, unlike in moveCoins(): if the answer carries no data or cannot be
    // converted, this throws and the key stays unsettled for a retry.
    auto cashout = crd::single(response, &coinCashoutFromJson);
    keys->settle(write);
    co_return cashout;
}

QCoro::Task<CoinSellerPolicyView> CoinRepositoryImpl::getSellerPolicy(QString storeId) {
    const QString path = crd::idPath("admin/coins/sellers/", storeId, "/policy");
    auto options = deviceRequestOptions();
    auto call = api_->get(path, {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinSellerPolicyViewFromJson);
}

// Writes to the same path that getSellerPolicy() reads. Nothing is returned, so a caller that
// wants the stored policy has to fetch it again.
QCoro::Task<> CoinRepositoryImpl::setSellerPolicy(QString storeId, JsonValue body) {
    const QString path = crd::idPath("admin/coins/sellers/", storeId, "/policy");
    auto options = deviceRequestOptions();
    auto call = api_->put(path, {.data = body, .options = options});
    co_await std::move(call);
}

QCoro::Task<CoinSellerActivity> CoinRepositoryImpl::getSellerActivity(QString storeId) {
    const QString path = crd::idPath("admin/coins/sellers/", storeId, "/activity");
    auto options = deviceRequestOptions();
    auto call = api_->get(path, {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinSellerActivityFromJson);
}

QCoro::Task<CoinBalance> CoinRepositoryImpl::getSellerBalance() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("seller/coins/balance"), {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinBalanceFromJson);
}

// Fetches at most the first 50 promotions, as firstPage() is used with its default limit.
QCoro::Task<QList<CoinPromotion>> CoinRepositoryImpl::getPromotions() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("seller/coins/promotions"), {.query = crd::firstPage(), .options = options});
    const auto response = co_await std::move(call);
    co_return crd::many(response, &coinPromotionFromJson);
}

QCoro::Task<CoinPromotion> CoinRepositoryImpl::createPromotion(JsonValue body) {
    auto keys = keys_;
    const QString path = QStringLiteral("seller/coins/promotions");
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body, .options = deviceRequestOptions()});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    // As with a cash-out, the promotion must be readable before its key is settled.
    auto promotion = crd::single(response, &coinPromotionFromJson);
    keys->settle(write);
    co_return promotion;
}

// Goes out as a PUT on the promotion's own path without a request key, unlike createPromotion(),
// where a repeat could make a second promotion.
QCoro::Task<CoinPromotion> CoinRepositoryImpl::updatePromotion(QString promotionId, JsonValue body) {
    const QString path = crd::idPath("seller/coins/promotions/", promotionId);
    auto options = deviceRequestOptions();
    auto call = api_->put(path, {.data = body, .options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &coinPromotionFromJson);
}

QCoro::Task<> CoinRepositoryImpl::deletePromotion(QString promotionId) {
    const QString path = crd::idPath("seller/coins/promotions/", promotionId);
    auto options = deviceRequestOptions();
    auto call = api_->del(path, {.options = options});
    co_await std::move(call);
}

QCoro::Task<QList<CoinReward>> CoinRepositoryImpl::getRewards() {
    auto options = deviceRequestOptions();
    auto call = api_->get(QStringLiteral("seller/coins/rewards"), {.query = crd::firstPage(), .options = options});
    const auto response = co_await std::move(call);
    co_return crd::many(response, &coinRewardFromJson);
}

// Posts to the path that getRewards() lists from, and shares the keyed flow of moveCoins(), so the
// result is the raw answer object and not a CoinReward.
QCoro::Task<JsonValue> CoinRepositoryImpl::awardReward(QString customerId, qint64 coins, QString reason) {
    return moveCoins(QStringLiteral("seller/coins/rewards"), crd::moveBody("customer_id", customerId, coins, reason));
}

// The customer's details, balance and recent transactions come from this one answer; a part that
// is missing reads as empty or zero.
QCoro::Task<CustomerCoinView> CoinRepositoryImpl::viewCustomerCoins(QString customerId) {
    const QString path = crd::idPath("seller/coins/customers/", customerId);
    auto options = deviceRequestOptions();
    auto call = api_->get(path, {.options = options});
    const auto response = co_await std::move(call);
    co_return crd::single(response, &customerCoinViewFromJson);
}

} // namespace coin
