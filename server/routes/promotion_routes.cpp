/*
 * Answers the HTTP routes for a store's coupons and flash sales, whose records live in the
 * backend's document store. addPromotionRoutes binds the paths to handlers that work alike: load
 * the record through ownCoupon or ownFlashSale, which tie it to the session's store, check the
 * body key by key, merge it, check the merged whole, then write. Refused input leaves as a thrown
 * HttpError before the first write. A coupon's status is stored as set, while a flash sale's
 * follows the clock, so handlers must take sales from ownFlashSale or flashSaleNow before they
 * decide anything by status.
 */
#include "routes/promotion_routes.h"

#include "backend.h"
#include "routes/money_checks.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/order_seed.h"
#include "seed/promotion_seed.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace promotion_routes_detail {

// A larger limit in the query is cut down to this, not refused.
constexpr int kCouponMaxLimit = 100;
// bulkGenerate makes one create call per coupon, so this bounds the work a single request can ask
// for.
constexpr int kBulkMaxCount = 5000;

// Returns the error without throwing it, so the throw stays visible at the place of the check. The
// flash sale checks use it too, which gives both kinds of promotion the same 422 answer.
HttpError couponRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// The store is taken from the session, not from the path or the body, and the lookups and
// ownership checks below rest on it. A session without a store gets 403 here instead of a query
// for an empty store id.
QString couponStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// A missing item gives the fallback, but one that is present has to parse: "limit=", "limit=0",
// "limit=abc" and a number too large for int are refused. With fallbacks of 1 and 20, callers can
// count on a result of at least 1, which keeps page - 1 from going below zero.
int couponQueryNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1) throw couponRefused(QStringLiteral("%1 must be a positive whole number").arg(name));
    return value;
}

// The store's coupons, newest first.
std::vector<Json> storeCoupons(Backend &backend, const QString &storeId) {
    // No date is compared here: the order rests on findBy giving the oldest record first, which
    // the reversal then turns round.
    auto coupons = backend.documents().findBy(seed::kCoupons, QStringLiteral("store_id"), str(storeId));
    std::reverse(coupons.begin(), coupons.end());
    return coupons;
}

// Loads the coupon named by the path's "id". One that belongs to another store gets the same 404
// as one that does not exist, so the answer does not reveal that the id is in use. Handlers call
// this before they read, change or delete a coupon.
Json ownCoupon(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto found = backend.documents().get(seed::kCoupons, id);
    if (!found || textOf(*found, "store_id") != couponStoreOf(request))
        throw HttpError(404, QStringLiteral("Coupon not found"), QStringLiteral("not_found"));
    return *found;
}

// Treats a null value like a key that was left out, so a PATCH that sends null for a field leaves
// the stored value as it is. The pointer refers into body, which must outlive it and stay
// unchanged while it is used.
const Json *couponField(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// Gives the text trimmed, so "  Spring  " is stored as "Spring" and later comparisons of codes are
// not upset by stray spaces.
QString couponText(const Json &value, const char *key) {
    if (!value.is_string() || qstr(value.get<std::string>()).trimmed().isEmpty())
        throw couponRefused(QStringLiteral("%1 must be a text that is not blank").arg(QLatin1String(key)));
    return qstr(value.get<std::string>()).trimmed();
}

// The match is exact: "Active" or "active " is refused where "active" is allowed. A value that is
// not a string becomes an empty text, which fails the same test because the lists passed in hold
// no empty entry.
QString couponChoice(const Json &value, const char *key, const QStringList &allowed) {
    const QString text = value.is_string() ? qstr(value.get<std::string>()) : QString();
    if (!allowed.contains(text))
        throw couponRefused(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), allowed.join(", ")));
    return text;
}

// Zero passes here; a field that must be above it, such as a coupon's amount, is tested again in
// checkCoupon.
double couponNumber(const Json &value, const char *key) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0)
        throw couponRefused(QStringLiteral("%1 must be a number of at least 0").arg(QLatin1String(key)));
    return value.get<double>();
}

// Both bounds are inclusive. A number written with a fraction, such as 5.0, is not an integer to
// the JSON library and is refused. An unsigned value too large for qint64 turns negative in the
// conversion and fails the lower bound, as the callers pass a low of 0 or 1.
qint64 couponWhole(const Json &value, const char *key, qint64 low, qint64 high) {
    if (!value.is_number_integer() || value.get<qint64>() < low || value.get<qint64>() > high)
        throw couponRefused(QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high));
    return value.get<qint64>();
}

// An ISO-8601 instant; text without a zone is UTC. Kept as UTC with "Z".
QString couponInstant(const Json &value, const char *key) {
    // Text that is not a string or does not parse leaves an invalid QDateTime, which the next
    // check refuses.
    QDateTime at = value.is_string() ? QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODateWithMs) : QDateTime();
    if (!at.isValid()) throw couponRefused(QStringLiteral("%1 must be an ISO-8601 date-time").arg(QLatin1String(key)));
    // Text without a zone parses as local time. Setting the spec relabels the same clock reading
    // and does not convert it, so "2030-05-01T10:00:00" becomes 10:00Z whatever zone the server
    // runs in, while "2030-05-01T10:00:00+02:00" has its own offset and becomes 08:00Z.
    if (at.timeSpec() == Qt::LocalTime) at.setTimeSpec(Qt::UTC);
    return isoUtc(at.toMSecsSinceEpoch());
}

// The checked fields of a coupon body; keys it leaves out stay out. `bulk` reads the shared
// fields of a bulk generation (no code, no status).
Json couponFields(const Json &body, bool bulk) {
    // Each value is checked alone here; rules that tie fields together wait for checkCoupon, since
    // a PATCH may carry just one half of a pair. Keys not named below, among them store_id and
    // used_count, are dropped, so a body cannot set them.
    Json fields = Json::object();
    if (const Json *v = couponField(body, "name")) fields["name"] = str(couponText(*v, "name"));
    if (!bulk) {
        if (const Json *v = couponField(body, "code")) fields["code"] = str(couponText(*v, "code"));
        if (const Json *v = couponField(body, "status"))
            fields["status"] = str(couponChoice(*v, "status", {QStringLiteral("active"), QStringLiteral("inactive")}));
    }
    if (const Json *v = couponField(body, "discount_type"))
        fields["discount_type"] = str(couponChoice(*v, "discount_type", {QStringLiteral("percent"), QStringLiteral("fixed")}));
    if (const Json *v = couponField(body, "amount")) fields["amount"] = couponNumber(*v, "amount");
    for (const char *key : {"start_at", "end_at"})
        if (const Json *v = couponField(body, key)) fields[key] = str(couponInstant(*v, key));
    // Zero is accepted because checkCoupon reads a usage_limit below 1 as no limit.
    for (const char *key : {"usage_limit", "per_user_limit"})
        if (const Json *v = couponField(body, key)) fields[key] = couponWhole(*v, key, 0, 1'000'000'000);
    if (const Json *v = couponField(body, "min_order_total"))
        fields["min_order_total"] = money_checks::checkedAmount(*v, QStringLiteral("min_order_total"));
    return fields;
}

// The rules over the whole coupon, after a change is merged in.
void checkCoupon(const Json &coupon, bool requireCode) {
    // Expects values that have been through couponFields: the typed reads below would throw a JSON
    // error, not a 422, on a value of the wrong type.
    for (const char *key : {"name", "discount_type", "amount"})
        if (!couponField(coupon, key)) throw couponRefused(QStringLiteral("%1 is required").arg(QLatin1String(key)));
    // A bulk generation passes false, since its codes are made after this check.
    if (requireCode && !couponField(coupon, "code")) throw couponRefused(QStringLiteral("code is required"));
    const double amount = coupon.at("amount").get<double>();
    if (amount <= 0) throw couponRefused(QStringLiteral("amount must be above 0"));
    const bool fixed = textOf(coupon, "discount_type") == QLatin1String("fixed");
    // Exactly 100 percent is allowed. The cap does not apply to a fixed discount, which is an
    // amount of money and is held to whole cents instead.
    if (!fixed && amount > 100) throw couponRefused(QStringLiteral("a percentage cannot exceed 100"));
    if (fixed) money_checks::wholeCents(coupon.at("amount"), QStringLiteral("amount"));
    const Json *minimum = couponField(coupon, "min_order_total");
    // A fixed discount of 15 with a minimum order of 10 is refused; 10 with a minimum of 10
    // passes. Without a minimum there is nothing to compare with.
    if (fixed && minimum && amount > minimum->get<double>())
        throw couponRefused(QStringLiteral("A fixed discount cannot be above the minimum order total"));
    const Json *usage = couponField(coupon, "usage_limit");
    const Json *perUser = couponField(coupon, "per_user_limit");
    // A usage limit below 1 reads as unlimited.
    if (usage && perUser && usage->get<qint64>() >= 1 && perUser->get<qint64>() > usage->get<qint64>())
        throw couponRefused(QStringLiteral("per_user_limit cannot be above usage_limit"));
    const Json *start = couponField(coupon, "start_at");
    const Json *end = couponField(coupon, "end_at");
    // Both texts are parsed again so that instants are compared, not strings. Equal start and end
    // pass here, unlike in a flash sale, where checkFlashSale wants the end to be later.
    if (start && end &&
        QDateTime::fromString(qstr(end->get<std::string>()), Qt::ISODateWithMs) <
            QDateTime::fromString(qstr(start->get<std::string>()), Qt::ISODateWithMs))
        throw couponRefused(QStringLiteral("end_at must not be before start_at"));
}

// The codes are put in upper case, so a lookup must use upper case as well. exceptId leaves out
// the coupon being changed; the empty default suits a new coupon, which has no id yet.
QSet<QString> codesOf(Backend &backend, const QString &storeId, const QString &exceptId = {}) {
    QSet<QString> codes;
    for (const auto &coupon : backend.documents().findBy(seed::kCoupons, QStringLiteral("store_id"), str(storeId)))
        if (textOf(coupon, "_id") != exceptId) codes.insert(textOf(coupon, "code").toUpper());
    return codes;
}

// Codes that differ just in case count as the same: with "SPRING10" stored, "Spring10" is refused.
// When the change carries no code the store is not searched at all. On an update the coupon's own
// id must be passed, or sending its unchanged code back would clash with itself.
void requireUniqueCode(Backend &backend, const QString &storeId, const Json &fields, const QString &exceptId = {}) {
    if (!fields.contains("code")) return;
    if (codesOf(backend, storeId, exceptId).contains(textOf(fields, "code").toUpper()))
        throw couponRefused(QStringLiteral("The store already has the code %1").arg(textOf(fields, "code")));
}

// Lays down the full set of keys first, so a stored coupon has null where the body gave nothing,
// then writes the checked fields over them. A status in the fields replaces the default "active".
// used_count starts at 0 and cannot be overridden, as couponFields does not pass it on.
Json newCoupon(const QString &storeId, const Json &fields) {
    Json coupon{{"store_id", str(storeId)},  {"name", nullptr},           {"code", nullptr},
                {"discount_type", nullptr},  {"amount", nullptr},         {"start_at", nullptr},
                {"end_at", nullptr},         {"usage_limit", nullptr},    {"used_count", 0},
                {"per_user_limit", nullptr}, {"min_order_total", nullptr}, {"status", "active"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) coupon[it.key()] = it.value();
    return coupon;
}

// Letters and digits that cannot be mistaken for one another.
QString bulkCode(const QString &prefix) {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code = prefix + QLatin1Char('-');
    // The draws come from the system's random source, not a seeded sequence, so one code does not
    // help to foretell the next. bounded excludes its upper limit, which keeps the index within
    // the alphabet.
    for (int i = 0; i < 8; ++i) code += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return code;
}

// Checks the whole request before the first coupon is created, so refused input leaves no
// half-made batch. The coupons share the checked fields and differ in their code; the answer lists
// the codes alone, not the records.
Reply bulkGenerate(Backend &backend, const Request &request) {
    const QString storeId = couponStoreOf(request);
    const Json body = request.jsonBody();
    const Json *prefixValue = couponField(body, "code_prefix");
    // A missing prefix becomes an empty text and fails the length check below. The upper case
    // matters: codesOf gives upper-case codes, and bulkCode adds characters in upper case only, so
    // the clash test in the loop can compare directly.
    const QString prefix = prefixValue ? couponText(*prefixValue, "code_prefix").toUpper() : QString();
    if (prefix.size() < 2 || prefix.size() > 16) throw couponRefused(QStringLiteral("code_prefix must have 2 to 16 characters"));
    const Json *countValue = couponField(body, "count");
    if (!countValue) throw couponRefused(QStringLiteral("count is required"));
    const int count = int(couponWhole(*countValue, "count", 1, kBulkMaxCount));
    const Json fields = couponFields(body, true);
    checkCoupon(fields, false);

    // Read once for the batch, then extended with each new code, so the loop guards against the
    // store's codes and against its own without a query per coupon.
    QSet<QString> taken = codesOf(backend, storeId);
    Json codes = Json::array();
    for (int i = 0; i < count; ++i) {
        QString code;
        // Draws again until the code is free. The number of possible codes is far above
        // kBulkMaxCount, so a repeat of the loop is the exception.
        do code = bulkCode(prefix);
        while (taken.contains(code));
        taken.insert(code);
        Json coupon = newCoupon(storeId, fields);
        coupon["code"] = str(code);
        backend.documents().create(seed::kCoupons, std::move(coupon));
        codes.push_back(str(code));
    }
    return envelope(codes, QStringLiteral("Coupons generated"), 201);
}

// Orders that count: placed and not called off.
bool countedOrder(const Json &order) {
    const QString status = textOf(order, "sale_order_status");
    return status != QLatin1String("DRAFT") && status != QLatin1String("CANCELLED");
}

// Whatever is not gold or platinum counts as Regular, including the empty tier couponAnalytics
// records for a customer who is no longer found. The three names here are thus the full set that
// couponAnalytics looks for.
QString tierName(const QString &tier) {
    if (tier == QLatin1String("gold")) return QStringLiteral("Gold");
    if (tier == QLatin1String("platinum")) return QStringLiteral("Platinum");
    return QStringLiteral("Regular");
}

// Rounds to two decimals, so 8.3333 gives 8.33. Applied to finished sums and not to each step, so
// that rounding errors do not add up.
double cents(double value) { return std::round(value * 100.0) / 100.0; }

// Works the figures out from the orders that carry the coupon's id, in one pass; the coupon's own
// used_count is not consulted. Money is summed unrounded and rounded in the answer.
Reply couponAnalytics(Backend &backend, const Request &request) {
    const Json coupon = ownCoupon(backend, request);
    const QString couponId = textOf(coupon, "_id");
    int orders = 0;
    double revenue = 0, discount = 0;
    QMap<QString, int> perDay;                     // "yyyy-MM-dd" (UTC): uses
    QMap<QString, QString> tierOfCustomer;         // customer id: tier
    for (const auto &order : backend.documents().findBy(seed::kSaleOrders, QStringLiteral("coupon_id"), str(couponId))) {
        // The lookup is by coupon id alone, so the store is compared here as well.
        if (textOf(order, "store_id") != textOf(coupon, "store_id") || !countedOrder(order)) continue;
        ++orders;
        revenue += order.value("total_amount", 0.0);
        discount += order.value("coupon_discount", 0.0);
        // The day is taken after the change to UTC: an order placed at 23:30-02:00 counts for the
        // next day.
        const QDateTime placed = QDateTime::fromString(textOf(order, "placed_at"), Qt::ISODateWithMs).toUTC();
        perDay[placed.date().toString(Qt::ISODate)] += 1;
        const QString customer = textOf(order, "customer_id");
        // Stands after the sums on purpose: an order without a customer, or a second one by the
        // same customer, still counts as an order but adds nobody to the segments. The second test
        // also spares a repeated customer lookup.
        if (customer.isEmpty() || tierOfCustomer.contains(customer)) continue;
        const auto record = backend.documents().get(seed::kCustomers, customer);
        tierOfCustomer.insert(customer, record ? textOf(*record, "customer_type") : QString());
    }
    Json usage = Json::array();
    // QMap walks its keys in order, and "yyyy-MM-dd" sorts as text the way the days follow each
    // other, so the list is in date order. Days without an order have no entry.
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        usage.push_back({{"date", str(it.key() + QStringLiteral("T00:00:00.000Z"))}, {"count", it.value()}});
    QMap<QString, int> perSegment;
    for (const auto &tier : tierOfCustomer) perSegment[tierName(tier)] += 1;
    Json segments = Json::array();
    // A fixed order for the answer; segments without customers are left out.
    for (const QString &name : {QStringLiteral("Regular"), QStringLiteral("Gold"), QStringLiteral("Platinum")}) {
        if (!perSegment.contains(name)) continue;
        const int users = perSegment.value(name);
        // Shares of distinct customers, not of orders, to two decimals: 1 of 3 gives 10000 / 3 =
        // 3333.33, rounded to 3333, then 33.33. The division cannot meet zero, because a segment
        // exists only if tierOfCustomer has an entry.
        segments.push_back({{"segment_name", str(name)},
                            {"count", users},
                            {"percentage", std::round(users * 10000.0 / double(tierOfCustomer.size())) / 100.0}});
    }
    return envelope(Json{{"coupon_id", str(couponId)},
                         {"total_orders", orders},
                         {"total_revenue", cents(revenue)},
                         {"total_discount_given", cents(discount)},
                         {"average_discount", orders ? cents(discount / orders) : 0.0},
                         {"usage_over_time", std::move(usage)},
                         {"customer_segments", std::move(segments)}});
}

// Reading asks for the general promotion permission, which flashSaleAccess asks for too; that fits
// "promotions/counts", which is registered with this access and reports on both kinds. Changes
// need the permission for coupons alone.
Access couponAccess() {
    Access access = Access::of(Caller::session);
    access.read = Permission{QStringLiteral("promotion"), QStringLiteral("view")};
    const Permission manage{QStringLiteral("coupon"), QStringLiteral("manage")};
    access.create = manage;
    access.update = manage;
    access.remove = manage;
    return access;
}

// Serves both pause and resume. It writes the status and nothing else, so dates and limits stay as
// they were, and repeating the call gives the same result.
Reply setCouponStatus(Backend &backend, const Request &request, const char *status) {
    const Json coupon = ownCoupon(backend, request);
    request.jsonBody();  // {} is the body; anything but an object is refused
    const auto updated = backend.documents().update(seed::kCoupons, textOf(coupon, "_id"), {{"status", status}});
    return envelope(*updated);
}

// ---- flash sales

constexpr int kFlashSaleMaxLimit = 100;

// Separate from couponAccess so that managing flash sales and managing coupons can be granted
// apart.
Access flashSaleAccess() {
    Access access = Access::of(Caller::session);
    access.read = Permission{QStringLiteral("promotion"), QStringLiteral("view")};
    const Permission manage{QStringLiteral("flash_sale"), QStringLiteral("manage")};
    access.create = manage;
    access.update = manage;
    access.remove = manage;
    return access;
}

// Expects a date that has been through couponInstant; callers that handle new input run
// checkFlashSale first, which makes sure both dates are there.
qint64 flashInstantMs(const Json &sale, const char *key) {
    return QDateTime::fromString(textOf(sale, key), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Where the clock puts a sale; one called off stays cancelled.
QString flashStatusByTime(const Json &sale, qint64 now) {
    // Tested first, because the dates of a cancelled sale are kept and would otherwise bring it
    // back to life once its start came round.
    if (textOf(sale, "status") == QLatin1String("cancelled")) return QStringLiteral("cancelled");
    if (flashInstantMs(sale, "start_at") > now) return QStringLiteral("scheduled");
    // The start belongs to the sale and the end does not: a sale from 10:00 to 12:00 is active at
    // 10:00:00.000 and ended at 12:00:00.000. requireFreeWindow counts the same way, so sales may
    // follow each other without a gap.
    if (flashInstantMs(sale, "end_at") <= now) return QStringLiteral("ended");
    return QStringLiteral("active");
}

// The sale with the status the clock gives it now: a status stored at the last save goes stale.
Json flashSaleNow(Backend &backend, Json sale) {
    sale["status"] = str(flashSaleStatus(backend, sale));
    return sale;
}

// Like ownCoupon, it answers 404 for another store's sale, and it also sets the status by the
// clock. Callers that pass the result to flashSaleOver depend on that.
Json ownFlashSale(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto found = backend.documents().get(seed::kFlashSales, id);
    if (!found || textOf(*found, "store_id") != couponStoreOf(request))
        throw HttpError(404, QStringLiteral("Flash sale not found"), QStringLiteral("not_found"));
    return flashSaleNow(backend, *found);
}

// The sale as every answer shows it: its product embedded as the product paths give it (null
// when the product has gone), "product_id" kept as the id.
Json shownFlashSale(Backend &backend, Json sale, const Request &request) {
    sale = flashSaleNow(backend, std::move(sale));
    const auto product = backend.documents().get(product_records::kCatalogue, textOf(sale, "product_id"));
    // The product must belong to the sale's store as well as exist; otherwise the sale is shown
    // with a null product.
    sale["product"] = product && textOf(*product, "store_id") == textOf(sale, "store_id")
                          ? product_records::withEmbeds(backend, *product, request)
                          : Json(nullptr);
    return sale;
}

// The checked fields of a create or change body; keys it leaves out stay out.
Json flashSaleFields(Backend &backend, const Request &request, const Json &body) {
    Json fields = Json::object();
    // The server takes the original price from the product and moves the status by the clock.
    for (const char *key : {"original_price", "status"})
        if (body.contains(key))
            throw couponRefused(QStringLiteral("%1 is set by the server and cannot be sent").arg(QLatin1String(key)));
    if (const Json *v = couponField(body, "product_id")) {
        const QString id = v->is_string() ? qstr(v->get<std::string>()).trimmed() : QString();
        // An empty id, which also stands for a value that is not a string, is not looked up and
        // ends in the same refusal as an unknown product.
        const auto product = id.isEmpty() ? std::nullopt : backend.documents().get(product_records::kCatalogue, id);
        if (!product || textOf(*product, "store_id") != couponStoreOf(request))
            throw couponRefused(QStringLiteral("product_id must name a product of the store"));
        fields["product_id"] = str(id);
        // The price is copied at this moment. A later change of the product's price does not reach
        // the sale until a PATCH sends product_id again, even with the same id. A product without
        // a price gives 0, and checkFlashSale then refuses a sale price above that.
        fields["original_price"] = product->value("selling_price", 0.0);
    }
    if (const Json *v = couponField(body, "sale_price")) fields["sale_price"] = money_checks::checkedAmount(*v, QStringLiteral("sale_price"));
    if (const Json *v = couponField(body, "discount_percentage")) {
        const double percent = couponNumber(*v, "discount_percentage");
        if (percent > 100) throw couponRefused(QStringLiteral("discount_percentage must be from 0 to 100"));
        fields["discount_percentage"] = percent;
    }
    for (const char *key : {"start_at", "end_at"})
        if (const Json *v = couponField(body, key)) fields[key] = str(couponInstant(*v, key));
    // At least 1, unlike a coupon's usage_limit: zero has no meaning of "unlimited" for a sale.
    if (const Json *v = couponField(body, "quantity_limit"))
        fields["quantity_limit"] = couponWhole(*v, "quantity_limit", 1, 1'000'000'000);
    return fields;
}

// The rules over the whole sale, after a change is merged in.
void checkFlashSale(const Json &sale) {
    // discount_percentage is not asked for; saveFlashSale starts it at 0.
    for (const char *key : {"product_id", "sale_price", "start_at", "end_at", "quantity_limit"})
        if (!couponField(sale, key)) throw couponRefused(QStringLiteral("%1 is required").arg(QLatin1String(key)));
    // Equal instants are refused too, since a sale that ends as it starts would never be active.
    if (flashInstantMs(sale, "end_at") <= flashInstantMs(sale, "start_at"))
        throw couponRefused(QStringLiteral("end_at must be after start_at"));
    // Matters for a change to a running sale: with 40 units sold the limit may drop to 40 but not
    // to 39.
    if (sale.value("quantity_sold", 0) > sale.at("quantity_limit").get<qint64>())
        throw couponRefused(QStringLiteral("quantity_limit cannot be below the units already sold"));
    // Compares with the price copied into the sale, so sending a new product_id alone can fail
    // here if that product is cheaper than the stored sale price.
    if (sale.at("sale_price").get<double>() > sale.value("original_price", 0.0))
        throw couponRefused(QStringLiteral("sale_price cannot be above the product's price"));
}

// One product runs one sale at a time: windows of sales not called off may not overlap.
void requireFreeWindow(Backend &backend, const Json &sale, const QString &exceptId) {
    // Needs both dates in place, so checkFlashSale has to run before this.
    const qint64 start = flashInstantMs(sale, "start_at");
    const qint64 end = flashInstantMs(sale, "end_at");
    for (const auto &other : backend.documents().findBy(seed::kFlashSales, QStringLiteral("product_id"), sale.at("product_id"))) {
        // exceptId keeps a sale from clashing with its own stored window when it is changed; it is
        // empty for a new sale. Ended sales stay in the comparison, which does no harm to windows
        // that begin after them.
        if (textOf(other, "_id") == exceptId || textOf(other, "store_id") != textOf(sale, "store_id") ||
            textOf(other, "status") == QLatin1String("cancelled"))
            continue;
        // Two windows overlap when each starts before the other ends. Against a sale from 10:00 to
        // 12:00, one from 12:00 to 14:00 passes because 12:00 < 12:00 is false, while one from
        // 11:59 is refused.
        if (flashInstantMs(other, "start_at") < end && start < flashInstantMs(other, "end_at"))
            throw couponRefused(QStringLiteral("The product already has a flash sale from %1 to %2")
                                    .arg(textOf(other, "start_at"), textOf(other, "end_at")));
    }
}

// Creates a sale when current is empty and changes it otherwise, so both go through the same
// checks on the merged record. For a change the caller must have refused a sale that is over, as
// this method does not test it.
Reply saveFlashSale(Backend &backend, const Request &request, std::optional<Json> current) {
    const Json fields = flashSaleFields(backend, request, request.jsonBody());
    Json sale = current ? *current
                        : Json{{"store_id", str(couponStoreOf(request))},
                               {"product_id", nullptr},
                               {"original_price", 0.0},
                               {"sale_price", nullptr},
                               {"discount_percentage", 0.0},
                               {"start_at", nullptr},
                               {"end_at", nullptr},
                               {"status", "scheduled"},
                               {"quantity_limit", nullptr},
                               {"quantity_sold", 0},
                               {"boost_priority", nullptr},
                               {"boosted_until", nullptr}};
    // Overlaying the fields before the checks lets a PATCH send just one date or price and still
    // be judged against the stored rest.
    for (auto it = fields.begin(); it != fields.end(); ++it) sale[it.key()] = it.value();
    checkFlashSale(sale);
    requireFreeWindow(backend, sale, current ? textOf(*current, "_id") : QString());
    // Worked out after the merge, since new dates can move the status: a sale whose start has
    // already passed is stored as "active" at once.
    sale["status"] = str(flashSaleStatus(backend, sale));
    if (!current) {
        const Json created = backend.documents().create(seed::kFlashSales, std::move(sale));
        return envelope(shownFlashSale(backend, created, request), QStringLiteral("Flash sale created"), 201);
    }
    // The update is given the whole merged sale, so the id and creation time are taken out to keep
    // them from being written as changes.
    sale.erase("_id");
    sale.erase("created_at");
    const auto updated = backend.documents().update(seed::kFlashSales, textOf(*current, "_id"), sale);
    return envelope(shownFlashSale(backend, *updated, request), QStringLiteral("Flash sale updated"));
}

// Reads the status in the record as it stands, so the sale must come from ownFlashSale; a stored
// "active" may have run out since the last save.
bool flashSaleOver(const Json &sale) {
    const QString status = textOf(sale, "status");
    return status == QLatin1String("ended") || status == QLatin1String("cancelled");
}

// A sale that has not begun is called off; a running one ends now. Either way its boost ends with it.
Reply stopFlashSale(Backend &backend, const Request &request) {
    const Json sale = ownFlashSale(backend, request);
    request.jsonBody();  // {} is the body; anything but an object is refused
    if (flashSaleOver(sale)) throw couponRefused(QStringLiteral("The flash sale is over already"));
    const QString now = isoUtc(backend.clockMs());
    Json changes{{"status", "cancelled"}};
    // Moving end_at to now is what makes the stop last: flashStatusByTime goes by the dates and
    // would otherwise call the sale active again. It also frees the rest of the window for
    // requireFreeWindow. A sale not yet begun keeps its dates and relies on "cancelled".
    if (textOf(sale, "status") == QLatin1String("active")) changes = {{"status", "ended"}, {"end_at", str(now)}};
    // Compared as text, which works because ISO-8601 instants in UTC with one layout sort in time
    // order. A boost that has already run out keeps its own end.
    if (const QString boosted = textOf(sale, "boosted_until"); !boosted.isEmpty() && boosted > now) changes["boosted_until"] = str(now);
    const auto updated = backend.documents().update(seed::kFlashSales, textOf(sale, "_id"), changes);
    return envelope(shownFlashSale(backend, *updated, request), QStringLiteral("Flash sale stopped"));
}

// Sets priority and end of the boost together; a further boost replaces the earlier one and does
// not add its days to it.
Reply boostFlashSale(Backend &backend, const Request &request) {
    const Json sale = ownFlashSale(backend, request);
    const Json body = request.jsonBody();
    const Json *days = couponField(body, "days");
    const Json *priority = couponField(body, "priority");
    if (!days || !priority) throw couponRefused(QStringLiteral("days and priority are required"));
    // Kept as qint64 so the multiplication into milliseconds stays in 64 bits: 30 days are
    // 2,592,000,000 ms, more than an int holds.
    const qint64 boostDays = couponWhole(*days, "days", 1, 30);
    const qint64 boostPriority = couponWhole(*priority, "priority", 1, 1000);
    if (flashSaleOver(sale)) throw couponRefused(QStringLiteral("An ended flash sale cannot be boosted"));
    const auto updated = backend.documents().update(
        seed::kFlashSales, textOf(sale, "_id"),
        {{"boost_priority", boostPriority}, {"boosted_until", str(isoUtc(nowMs() + boostDays * 24 * 3600 * 1000))}});
    return envelope(shownFlashSale(backend, *updated, request), QStringLiteral("Flash sale boosted"));
}

// Uses the sale as the other answers show it, so the status and the embedded product agree with
// them. The revenue is the units sold times the sale price held now, 3 at 19.99 giving 59.97; no
// orders are read, so a changed price revalues earlier units too.
Reply flashSaleAnalytics(Backend &backend, const Request &request) {
    const Json sale = shownFlashSale(backend, ownFlashSale(backend, request), request);
    const qint64 limit = sale.value("quantity_limit", qint64(0));
    const qint64 sold = sale.value("quantity_sold", qint64(0));
    return envelope(Json{{"flash_sale_id", sale.at("_id")},
                         {"store_id", sale.at("store_id")},
                         {"product_id", sale.at("product_id")},
                         {"product", sale.at("product")},
                         {"status", sale.at("status")},
                         {"start_at", sale.at("start_at")},
                         {"end_at", sale.at("end_at")},
                         {"original_price", sale.at("original_price")},
                         {"sale_price", sale.at("sale_price")},
                         {"quantity_limit", limit},
                         {"quantity_sold", sold},
                         {"remaining_qty", std::max<qint64>(0, limit - sold)},
                         {"revenue_estimate", cents(double(sold) * sale.value("sale_price", 0.0))},
                         {"boost_priority", sale.value("boost_priority", Json(nullptr))},
                         {"boosted_until", sale.value("boosted_until", Json(nullptr))}});
}

// The header's figures over every promotion of the store, by the stand-in's clock. Coupons:
// active while switched on and inside their dates, upcoming while their start lies ahead whatever
// their status. Flash sales: active and scheduled by the status the clock gives them.
Reply promotionCounts(Backend &backend, const Request &request) {
    const QString storeId = couponStoreOf(request);
    // Read once, so that the whole count is made for a single instant; for the same reason the
    // sales below go to flashStatusByTime with this value and not to flashSaleStatus, which reads
    // the clock on each call.
    const qint64 now = backend.clockMs();
    // An empty result means the coupon has no such date. It leaves that side open in the active
    // test, while a coupon without a start cannot be upcoming.
    const auto instant = [](const Json &record, const char *key) -> std::optional<qint64> {
        const Json *value = couponField(record, key);
        if (!value || !value->is_string()) return std::nullopt;
        return QDateTime::fromString(qstr(value->get<std::string>()), Qt::ISODateWithMs).toMSecsSinceEpoch();
    };
    int couponsActive = 0, couponsUpcoming = 0;
    for (const auto &coupon : backend.documents().findBy(seed::kCoupons, QStringLiteral("store_id"), str(storeId))) {
        const auto start = instant(coupon, "start_at");
        const auto end = instant(coupon, "end_at");
        if (textOf(coupon, "status") == QLatin1String("active") && (!start || *start < now) && (!end || *end > now))
            ++couponsActive;
        if (start && *start > now) ++couponsUpcoming;
    }
    int salesActive = 0, salesScheduled = 0;
    for (const auto &sale : backend.documents().findBy(seed::kFlashSales, QStringLiteral("store_id"), str(storeId))) {
        const QString status = flashStatusByTime(sale, now);
        if (status == QLatin1String("active")) ++salesActive;
        else if (status == QLatin1String("scheduled")) ++salesScheduled;
    }
    return envelope(Json{{"coupons", {{"active", couponsActive}, {"upcoming", couponsUpcoming}}},
                         {"flash_sales", {{"active", salesActive}, {"upcoming", salesScheduled}}}});
}

} // namespace promotion_routes_detail

// Ties the rule in flashStatusByTime to the backend's clock. It sits outside the detail namespace
// but is used within it as well, by flashSaleNow and saveFlashSale, so a change here reaches both
// what is shown and what is stored.
QString flashSaleStatus(Backend &backend, const Json &sale) {
    return promotion_routes_detail::flashStatusByTime(sale, backend.clockMs());
}

// The handlers keep a bare pointer to the backend, so it must outlive them.
void addPromotionRoutes(Router &router, Backend &backend) {
    namespace d = promotion_routes_detail;
    auto *b = &backend;
    const Access access = d::couponAccess();

    router.add(QStringLiteral("GET"), QStringLiteral("coupons"), access, [b](const Request &request) {
        const int page = d::couponQueryNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::couponQueryNumber(request, QStringLiteral("limit"), 20), d::kCouponMaxLimit);
        const auto coupons = d::storeCoupons(*b, d::couponStoreOf(request));
        Json items = Json::array();
        // Computed in size_t so that a very large page number does not overflow int. Page 3 with a
        // limit of 20 starts at index 40; a page past the end gives an empty list along with the
        // true total.
        const size_t first = size_t(page - 1) * size_t(limit);
        for (size_t i = first; i < coupons.size() && i < first + size_t(limit); ++i) items.push_back(coupons.at(i));
        return pageEnvelope(std::move(items), page, limit, int(coupons.size()));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("coupons"), access, [b](const Request &request) {
        const QString storeId = d::couponStoreOf(request);
        const Json body = request.jsonBody();
        // A body may name the store, but only the one in the session; a missing or null store_id
        // is accepted, and the stored value comes from the session either way.
        if (const Json *store = d::couponField(body, "store_id"); store && (!store->is_string() || qstr(store->get<std::string>()) != storeId))
            throw d::couponRefused(QStringLiteral("store_id must be the signed-in store"));
        const Json fields = d::couponFields(body, false);
        d::checkCoupon(fields, true);
        d::requireUniqueCode(*b, storeId, fields);
        const Json created = b->documents().create(seed::kCoupons, d::newCoupon(storeId, fields));
        return envelope(created, QStringLiteral("Coupon created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("coupons/:id"), access, [b](const Request &request) {
        const Json coupon = d::ownCoupon(*b, request);
        const Json fields = d::couponFields(request.jsonBody(), false);
        // The merged copy serves the check alone. With a percentage of 50 and a minimum order of
        // 30 stored, a PATCH of discount_type to "fixed" is sound as a field but refused here,
        // since 50 is above 30. The update below writes just the fields that were sent.
        Json merged = coupon;
        for (auto it = fields.begin(); it != fields.end(); ++it) merged[it.key()] = it.value();
        d::checkCoupon(merged, true);
        d::requireUniqueCode(*b, textOf(coupon, "store_id"), fields, textOf(coupon, "_id"));
        const auto updated = b->documents().update(seed::kCoupons, textOf(coupon, "_id"), fields);
        return envelope(*updated, QStringLiteral("Coupon updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("coupons/:id"), access, [b](const Request &request) {
        const Json coupon = d::ownCoupon(*b, request);
        b->documents().remove(seed::kCoupons, textOf(coupon, "_id"));
        return envelope(nullptr, QStringLiteral("Coupon deleted"));
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("coupons/:id/pause"), access,
               [b](const Request &request) { return d::setCouponStatus(*b, request, "inactive"); });
    router.add(QStringLiteral("PATCH"), QStringLiteral("coupons/:id/resume"), access,
               [b](const Request &request) { return d::setCouponStatus(*b, request, "active"); });

    router.add(QStringLiteral("POST"), QStringLiteral("coupons/bulk-generate"), access,
               [b](const Request &request) { return d::bulkGenerate(*b, request); });

    router.add(QStringLiteral("GET"), QStringLiteral("coupons/:id/analytics"), access,
               [b](const Request &request) { return d::couponAnalytics(*b, request); });

    router.add(QStringLiteral("GET"), QStringLiteral("promotions/counts"), access,
               [b](const Request &request) { return d::promotionCounts(*b, request); });

    const Access flash = d::flashSaleAccess();
    router.add(QStringLiteral("GET"), QStringLiteral("flash-sales"), flash, [b](const Request &request) {
        const int page = d::couponQueryNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(d::couponQueryNumber(request, QStringLiteral("limit"), 20), d::kFlashSaleMaxLimit);
        const QString storeId = d::couponStoreOf(request);
        auto sales = b->documents().findBy(seed::kFlashSales, QStringLiteral("store_id"), str(storeId));
        if (const QString status = request.queryValue(QStringLiteral("status")).trimmed(); !status.isEmpty()) {
            static const QStringList known{QStringLiteral("scheduled"), QStringLiteral("active"), QStringLiteral("ended"),
                                           QStringLiteral("cancelled")};
            if (!known.contains(status))
                throw d::couponRefused(QStringLiteral("status must be one of %1").arg(known.join(QStringLiteral(", "))));
            // Filters by the status the clock gives, not the stored one, and before paging, so the
            // total and the pages count matching sales alone.
            std::erase_if(sales, [&](const Json &sale) { return flashSaleStatus(*b, sale) != status; });
        }
        // created_at is compared as text, newest first; sales with equal times keep the order in
        // which the store gave them.
        std::stable_sort(sales.begin(), sales.end(),
                         [](const Json &x, const Json &y) { return textOf(x, "created_at") > textOf(y, "created_at"); });
        Json items = Json::array();
        const size_t first = size_t(page - 1) * size_t(limit);
        // The product is embedded for the sales of this page only, which spares lookups for the
        // rest.
        for (size_t i = first; i < sales.size() && i < first + size_t(limit); ++i)
            items.push_back(d::shownFlashSale(*b, sales.at(i), request));
        return pageEnvelope(std::move(items), page, limit, int(sales.size()));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("flash-sales"), flash,
               [b](const Request &request) { return d::saveFlashSale(*b, request, std::nullopt); });
    router.add(QStringLiteral("PATCH"), QStringLiteral("flash-sales/:id"), flash, [b](const Request &request) {
        const Json sale = d::ownFlashSale(*b, request);
        // Holds for cancelled sales as well; without it, new dates could set an ended sale running
        // again.
        if (d::flashSaleOver(sale)) throw d::couponRefused(QStringLiteral("An ended flash sale cannot be changed"));
        return d::saveFlashSale(*b, request, sale);
    });
    router.add(QStringLiteral("DELETE"), QStringLiteral("flash-sales/:id"), flash, [b](const Request &request) {
        const Json sale = d::ownFlashSale(*b, request);
        b->documents().remove(seed::kFlashSales, textOf(sale, "_id"));
        return envelope(nullptr, QStringLiteral("Flash sale deleted"));
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("flash-sales/:id/stop"), flash,
               [b](const Request &request) { return d::stopFlashSale(*b, request); });
    router.add(QStringLiteral("POST"), QStringLiteral("flash-sales/:id/boost"), flash,
               [b](const Request &request) { return d::boostFlashSale(*b, request); });
    router.add(QStringLiteral("GET"), QStringLiteral("flash-sales/:id/analytics"), flash,
               [b](const Request &request) { return d::flashSaleAnalytics(*b, request); });
}

} // namespace standin
