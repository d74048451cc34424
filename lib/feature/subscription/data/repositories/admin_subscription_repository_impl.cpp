/*
 * Carries out the administrators' plan calls over HTTP: a method builds its path under one base,
 * awaits the ApiClient call and, where it returns something, converts the JSON data with a reader
 * from the models. Writes that must not be booked twice first get a request key from the shared
 * RequestKeys and are settled only after their answer has come back. Each quote method pairs with
 * a write: the result of quoteInvoice fits confirmInvoice and that of quoteTier fits setTier,
 * which send the quoted terms back. Failures reach the caller as exceptions.
 */
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/json_value.h"
#include "feature/subscription/data/models/admin_subscription_models.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace subscription {

namespace admin_subscription_repository_detail {

// No slash at the end: the paths built from it bring their own.
const QString kBase = QStringLiteral("super-admin/store-plans");

QString planPath(const QString &id) { return kBase + QStringLiteral("/plans/") + ApiClient::pathSegment(id); }
// Only the id goes through pathSegment; the action is appended as it stands. Id 7 with "quote"
// gives super-admin/store-plans/invoices/7/quote.
QString invoicePath(const QString &id, const char *action) {
    return kBase + QStringLiteral("/invoices/") + ApiClient::pathSegment(id) + QLatin1Char('/') + QLatin1String(action);
}

// An element that is no object is not skipped but handed to the reader as an empty object, so the
// result has as many entries as the answer. Data that is no list throws instead of passing for an
// empty one.
template <class T>
QList<T> listOf(const Json &data, T (*read)(const Json &)) {
    if (!data.is_array()) throw JsonReadError(QStringLiteral("the answer must be a list"));
    QList<T> out;
    for (const auto &element : data) out.append(read(plan_values::asObject(element)));
    return out;
}

// The reference points into the response, so the response must be a named variable that outlives
// its use; the callers copy the value out before theirs ends.
template <class T>
const T &required(const ApiResponse<T> &response) {
    // Not an AppException: the holders show their generic text for it.
    if (!response.data) throw std::runtime_error("The answer carried no data");
    return *response.data;
}

// Without an action this is the path of the detail itself. The action does not go through
// pathSegment, so one with a slash spans two segments, as "tier/quote" does.
QString detailPath(const QString &storeId, const char *action = nullptr) {
    QString path = kBase + QStringLiteral("/subscriptions/") + ApiClient::pathSegment(storeId);
    if (action) path += QLatin1Char('/') + QLatin1String(action);
    return path;
}

// The store's detail in an answer; a data value that is no object is a detail of defaults.
AdminSubscriptionDetail detailFrom(const ApiResponse<Json> &raw) {
    const auto response = ApiClient::convert<AdminSubscriptionDetail>(
        raw, [](const Json &data) { return adminSubscriptionDetailFromJson(plan_values::asObject(data)); });
    return required(response);
}

// Sent in UTC with milliseconds, so the quoted moment keeps its fraction and does not depend on
// the local zone: 07:00 at +07:00 goes out as 00:00:00.000Z of the same day. None becomes an
// explicit null, not a missing key.
Json isoOrNull(const std::optional<QDateTime> &when) {
    return when ? Json(json::str(when->toUTC().toString(Qt::ISODateWithMs))) : Json(nullptr);
}

} // namespace admin_subscription_repository_detail

// The api must not be null, as the methods use it unchecked. The RequestKeys made here serve all
// keyed writes of this repository.
AdminSubscriptionRepositoryImpl::AdminSubscriptionRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<AdminPlanConfig>> AdminSubscriptionRepositoryImpl::listPlans() {
    namespace d = admin_subscription_repository_detail;
    auto call = api_->get(d::kBase + QStringLiteral("/plans"));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<AdminPlanConfig>>(
        raw, [](const Json &data) { return d::listOf(data, &adminPlanConfigFromJson); });
    // An answer without data is an empty list; data of another kind has already thrown in listOf.
    co_return response.data.value_or(QList<AdminPlanConfig>{});
}

// The answer is dropped, here and in updatePlan and deletePlan, so an exception is the only sign
// of failure.
QCoro::Task<> AdminSubscriptionRepositoryImpl::createPlan(JsonValue body) {
    namespace d = admin_subscription_repository_detail;
    auto call = api_->post(d::kBase + QStringLiteral("/plans"), {.data = body});
    co_await std::move(call);
}

QCoro::Task<> AdminSubscriptionRepositoryImpl::updatePlan(QString id, JsonValue body) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::planPath(id);
    auto call = api_->put(path, {.data = body});
    co_await std::move(call);
}

QCoro::Task<> AdminSubscriptionRepositoryImpl::deletePlan(QString id) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::planPath(id);
    auto call = api_->del(path);
    co_await std::move(call);
}

QCoro::Task<QList<AdminPendingInvoice>> AdminSubscriptionRepositoryImpl::listPendingInvoices() {
    namespace d = admin_subscription_repository_detail;
    // Asks for the first page with a limit of 50 and does not page on.
    auto call = api_->get(d::kBase + QStringLiteral("/invoices"),
                          {.query = {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("50")}}});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<AdminPendingInvoice>>(
        raw, [](const Json &data) { return d::listOf(data, &adminPendingInvoiceFromJson); });
    co_return response.data.value_or(QList<AdminPendingInvoice>{});
}

QCoro::Task<InvoiceBooking> AdminSubscriptionRepositoryImpl::quoteInvoice(QString id) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::invoicePath(id, "quote");
    // Declared outside the try so that only the request is covered by the catch. A
    // NotFoundException leaves it empty; other errors, and those of the conversion below, go on to
    // the caller.
    std::optional<ApiResponse<Json>> raw;
    try {
        auto call = api_->get(path);
        raw = co_await std::move(call);
    } catch (const NotFoundException &) {
        // A server without quotes books by its own rule; the question says so.
    }
    // The id is filled in so the caller can still tell which invoice this is about. With priced
    // false, confirmInvoice sends no terms.
    if (!raw) co_return InvoiceBooking{.priced = false, .invoiceId = id};
    const auto response = ApiClient::convert<InvoiceBooking>(
        *raw, [](const Json &data) { return invoiceBookingFromJson(plan_values::asObject(data)); });
    const InvoiceBooking booking = d::required(response);
    // A booking for another invoice must not be shown or confirmed under this id.
    if (booking.invoiceId != id) throw JsonReadError(QStringLiteral("The quote is of another invoice"));
    co_return booking;
}

// Books the payment, on the quoted terms if there are any. Pass the booking from quoteInvoice
// unchanged, since its period end and suspended flag are what goes into the body.
QCoro::Task<> AdminSubscriptionRepositoryImpl::confirmInvoice(QString id, std::optional<InvoiceBooking> quoted) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::invoicePath(id, "confirm");
    RequestArgs args;
    // Without a priced quote the request has no body at all, which differs from a body whose
    // period_end is null.
    if (quoted && quoted->priced)
        args.data = JsonValue(Json{{"period_end", d::isoOrNull(quoted->periodEnd)}, {"suspended", quoted->suspended}});
    // The local copy keeps the RequestKeys alive across the await, so settle needs nothing of this
    // repository by then.
    auto keys = keys_;
    // The method, path and arguments go into keyed together, so the body must be complete before
    // this line. Send write.args afterwards: args has been moved from.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, std::move(args));
    auto call = api_->post(path, write.args);
    co_await std::move(call);
    // Not reached when the call throws, so the write stays unsettled for a retry.
    keys->settle(write);
}

QCoro::Task<> AdminSubscriptionRepositoryImpl::rejectInvoice(QString id, QString reason) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::invoicePath(id, "reject");
    auto call = api_->post(path, {.data = JsonValue(Json{{"reason", json::str(reason)}})});
    co_await std::move(call);
}

QCoro::Task<AdminSubscriptionPage> AdminSubscriptionRepositoryImpl::listSubscriptions(int page, std::optional<QString> status,
                                                                                      std::optional<QString> tier,
                                                                                      QString search) {
    namespace d = admin_subscription_repository_detail;
    QueryParams query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("limit"), QString::number(subscriptionPageSize)}};
    // A filter that is none is left out of the query rather than sent empty. Page 2 with status
    // "past_due", no tier and an empty search sends just page, limit and status.
    if (status) query.append({QStringLiteral("status"), *status});
    if (tier) query.append({QStringLiteral("tier"), *tier});
    if (!search.isEmpty()) query.append({QStringLiteral("search"), search});
    auto call = api_->get(d::kBase + QStringLiteral("/subscriptions"), {.query = query});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<AdminSubscriptionPage>(
        raw, [](const Json &data) { return adminSubscriptionPageFromJson(plan_values::asObject(data)); });
    // An answer without data throws here, so it cannot pass for a page without rows.
    co_return d::required(response);
}

QCoro::Task<SubscriptionStats> AdminSubscriptionRepositoryImpl::getStats() {
    namespace d = admin_subscription_repository_detail;
    auto call = api_->get(d::kBase + QStringLiteral("/stats"));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<SubscriptionStats>(
        raw, [](const Json &data) { return subscriptionStatsFromJson(plan_values::asObject(data)); });
    co_return d::required(response);
}

// Returns the number in "sent", or 0 when the server gives none, so 0 does not prove that nobody
// was reached.
QCoro::Task<int> AdminSubscriptionRepositoryImpl::broadcast(QString tier, QString title, QString message) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::kBase + QStringLiteral("/broadcast");
    auto keys = keys_;
    const JsonValue body = Json{{"tier", json::str(tier)}, {"title", json::str(title)}, {"message", json::str(message)}};
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body});
    auto call = api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<int>(raw, [](const Json &data) {
        // An absent or null "sent" counts as 0, while another kind fails the read.
        const auto it = plan_values::asObject(data).find("sent");
        if (it == plan_values::asObject(data).end() || it->is_null()) return 0;
        if (!it->is_number()) throw JsonReadError(QStringLiteral("\"sent\" must be a number"));
        return plan_values::toInt(*it);
    });
    // Comes after the conversion, so an answer that cannot be read leaves the write unsettled as a
    // lost one does.
    keys->settle(write);
    co_return response.data.value_or(0);
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::getDetail(QString storeId) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId);
    auto call = api_->get(path);
    const auto raw = co_await std::move(call);
    co_return d::detailFrom(raw);
}

// Asks what a change of tier would cost and book without making it. It handles a NotFoundException
// as quoteInvoice does, with an empty raw leading to an unpriced change.
QCoro::Task<TierChange> AdminSubscriptionRepositoryImpl::quoteTier(QString storeId, QString tier, QString interval) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "tier/quote");
    std::optional<ApiResponse<Json>> raw;
    try {
        auto call = api_->get(path, {.query = {{QStringLiteral("tier"), tier}, {QStringLiteral("interval"), interval}}});
        raw = co_await std::move(call);
    } catch (const NotFoundException &) {
        // A server without quotes books by its own rule; the question says so.
    }
    // The tier and interval asked for are carried over; the kind unpriced makes setTier leave the
    // amount and the end out of its body.
    if (!raw) co_return TierChange{.kind = TierChange::Kind::unpriced, .tier = tier, .interval = interval};
    const auto response = ApiClient::convert<TierChange>(
        *raw, [](const Json &data) { return tierChangeFromJson(plan_values::asObject(data)); });
    const TierChange change = d::required(response);
    // The interval is not compared for "basic". Asked for "pro" by "year", an answer by "month" is
    // refused; asked for "basic", either interval passes.
    if (change.tier != tier || (tier != QLatin1String("basic") && change.interval != interval))
        throw JsonReadError(QStringLiteral("The quote is of another plan"));
    co_return change;
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::setTier(QString storeId, QString tier, QString interval,
                                                                              std::optional<QString> note,
                                                                              std::optional<TierChange> quoted) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "tier");
    Json body{{"tier", json::str(tier)}, {"interval", json::str(interval)}};
    if (note) body["note"] = json::str(*note);
    // Three cases reach the server: no quote or an unpriced one leaves both keys out, a quoted
    // value is sent, and a quote without an amount or an end sends null for it.
    if (quoted && quoted->kind != TierChange::Kind::unpriced) {
        body["amount"] = quoted->amount ? Json(*quoted->amount) : Json(nullptr);
        body["period_end"] = d::isoOrNull(quoted->storedEnd);
    }
    // The body must be finished here, since keyedDetail derives the request key with it.
    auto sending = keyedDetail(QStringLiteral("PUT"), path, std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::extend(QString storeId, int days, std::optional<QString> note) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "extend");
    Json body{{"days", days}};
    if (note) body["note"] = json::str(*note);
    auto sending = keyedDetail(QStringLiteral("POST"), path, std::move(body));
    co_return co_await std::move(sending);
}

// Shared by setTier and extend: keys the write, sends it, reads the detail and then settles. A
// method other than "PUT" is sent as POST, so the name given to keyed matches the real request
// only for these two.
QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::keyedDetail(QString method, QString path, JsonValue body) {
    namespace d = admin_subscription_repository_detail;
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(method, path, {.data = std::move(body)});
    auto call = method == QLatin1String("PUT") ? api_->put(path, write.args) : api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    // Read before settling: if the detail is malformed or missing this throws, and the write stays
    // unsettled.
    auto detail = d::detailFrom(raw);
    keys->settle(write);
    co_return detail;
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::suspend(QString storeId, QString reason) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "suspend");
    auto call = api_->post(path, {.data = JsonValue(Json{{"reason", json::str(reason)}})});
    const auto raw = co_await std::move(call);
    co_return d::detailFrom(raw);
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::resume(QString storeId) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "resume");
    // Sends an empty object as the body; a plain Json() would be null. cancelAutoRenew posts with
    // no body.
    auto call = api_->post(path, {.data = JsonValue(Json::object())});
    const auto raw = co_await std::move(call);
    co_return d::detailFrom(raw);
}

QCoro::Task<AdminSubscriptionDetail> AdminSubscriptionRepositoryImpl::cancelAutoRenew(QString storeId) {
    namespace d = admin_subscription_repository_detail;
    const QString path = d::detailPath(storeId, "cancel-renew");
    auto call = api_->post(path);
    const auto raw = co_await std::move(call);
    co_return d::detailFrom(raw);
}

} // namespace subscription
