/*
 * Reads the promotion JSON for coupons, flash sales, their analytics and the promotion counts into
 * typed models. Each model's fromJson() starts from a checked object and picks its fields with the
 * helpers in promotion_models_detail. Coupons and flash sales keep the status as raw text, and
 * toEntity() turns it into an enum afterwards. Most coupon and flash sale fields have a fallback
 * when missing, whereas usage points, customer segments and promotion counts insist on theirs. The
 * code after a failed check relies on wrongKind() not returning.
 */
#include "feature/promotion/data/models/promotion_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>

namespace promotion {

namespace promotion_models_detail {

using wire_json::present;
using wire_json::wrongKind;

// Any JSON number as a whole number, a fraction cut toward zero.
qint64 wholeOf(const Json &value, const char *key) {
    if (!value.is_number()) wrongKind(key, "a number");
    // Unsigned values are tested first because is_number_integer() is true for them as well. Read
    // directly as qint64, a value above its maximum would turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > std::uint64_t(std::numeric_limits<qint64>::max())) wrongKind(key, "a whole number in range");
        return qint64(raw);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    // Cuts toward zero, so 12.9 gives 12 and -12.9 gives -12. The lower bound is exclusive because
    // -2^63 itself still fits.
    const double cut = std::trunc(value.get<double>());
    // 2^63 is the first double beyond qint64.
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        wrongKind(key, "a whole number in range");
    // The range check has to come first, since casting a double outside the range of qint64 is
    // undefined behaviour.
    return qint64(cut);
}

// A missing value is none, but one of the wrong kind is still an error.
std::optional<qint64> optWhole(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    return wholeOf(*value, key);
}

// Folds a missing value into 0. Use optWhole() where the caller must tell the two apart.
qint64 whole(const Json &object, const char *key) { return optWhole(object, key).value_or(0); }

// A date that must be text when present; unreadable text is no date. Epoch numbers are refused.
std::optional<QDateTime> dateText(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongKind(key, "an ISO-8601 text");
    return parseApiDateTime(*value);
}

// A flash sale's start or end: any date the API sends, else now.
QDateTime saleBound(const Json &object, const char *key) {
    const auto it = object.find(key);
    // A sale without either bound reads the clock twice, so its start and end can differ by a
    // moment.
    if (it == object.end()) return QDateTime::currentDateTime();
    return parseApiDateTime(*it).value_or(QDateTime::currentDateTime());
}

// The value of the first key that is present and not null.
const Json *firstOf(const Json &object, std::initializer_list<const char *> keys, const char **found) {
    // The order of the keys is their priority. found is written only on a hit, so callers must
    // check the returned pointer before using it; it lets an error name the spelling that was
    // actually sent.
    for (const char *key : keys) {
        if (const Json *value = present(object, key)) {
            *found = key;
            return value;
        }
    }
    return nullptr;
}

// Gives 0 when no key has a value. With total_orders null and totalOrders 7 the result is 7, but a
// first hit of the wrong kind is an error and later keys are not tried.
qint64 wholeAt(const Json &object, std::initializer_list<const char *> keys) {
    const char *key = nullptr;
    const Json *value = firstOf(object, keys, &key);
    return value ? wholeOf(*value, key) : 0;
}

// Works like wholeAt() but keeps the fraction.
double decimalAt(const Json &object, std::initializer_list<const char *> keys) {
    const char *key = nullptr;
    const Json *value = firstOf(object, keys, &key);
    if (!value) return 0.0;
    if (!value->is_number()) wrongKind(key, "a number");
    return value->get<double>();
}

// A string is taken without its quotes, which dump() would add. Other values keep their JSON form,
// so the number 42 becomes "42".
QString textForm(const Json &value) {
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return json::qstr(value.dump());
}

// Product and product id as the flash-sale readers take them.
template <class Model>
void readProduct(Model &model, const Json &object) {
    const auto at = [&object](const char *key) { return present(object, key); };
    // The product may be embedded under either key, and "product" wins.
    model.product = productModelFrom(at("product"));
    if (!model.product) model.product = productModelFrom(at("product_id"));
    // Falls back to product_id when no product could be read or its id is empty. With product_id
    // "p1" there is no product, yet productId is "p1"; an embedded product too partial to parse
    // can still supply its id this way.
    model.productId = model.product && !model.product->id.isEmpty() ? model.product->id : idFrom(at("product_id"));
}

// An invalid date prints as null, so the text forms below always have something to show.
QString dateForm(const QDateTime &value) { return value.isValid() ? value.toString(Qt::ISODateWithMs) : QStringLiteral("null"); }

// Joins the items' own text forms as "[a, b]"; an empty list gives "[]".
template <class List>
QString listForm(const List &items) {
    QStringList parts;
    for (const auto &item : items) parts << item.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A missing value or one that is not an array gives an empty list, and elements that are not
// objects are skipped. An object that Item::fromJson() refuses is not skipped: its exception ends
// the whole read.
template <class Item>
QList<Item> readObjects(const Json &object, const char *key) {
    QList<Item> out;
    const Json *value = present(object, key);
    if (!value || !value->is_array()) return out;
    for (const auto &element : *value)
        if (element.is_object()) out.append(Item::fromJson(element));
    return out;
}

} // namespace promotion_models_detail

// Ignores case, so "ACTIVE" is active. Any text not listed here, including an empty one, counts as
// scheduled.
FlashSaleStatus parseFlashSaleStatus(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("active")) return FlashSaleStatus::active;
    if (lower == QLatin1String("ended")) return FlashSaleStatus::ended;
    if (lower == QLatin1String("cancelled")) return FlashSaleStatus::cancelled;
    return FlashSaleStatus::scheduled;
}

// Accepts a plain text id or an object that carries one, and gives an empty string for anything
// else, numbers included. "id" is tried only when "_id" has no value; an "_id" that is not text
// gives an empty result.
QString idFrom(const Json *value) {
    if (!value) return {};
    if (value->is_string()) return json::qstr(value->get<std::string>());
    if (!value->is_object()) return {};
    const Json *id = wire_json::present(*value, "_id");
    if (!id) id = wire_json::present(*value, "id");
    return id && id->is_string() ? json::qstr(id->get<std::string>()) : QString();
}

// Parse errors are swallowed here so that a broken embedded product does not cost the whole flash
// sale. readProduct() then still gets the id through idFrom().
std::optional<product::ProductModel> productModelFrom(const Json *value) {
    if (!value || !value->is_object()) return std::nullopt;
    try {
        return product::ProductModel::fromJson(*value);
    } catch (const std::exception &) {
        return std::nullopt;  // a partial product is no product
    }
}

CouponModel CouponModel::fromJson(const Json &json) {
    namespace d = promotion_models_detail;
    using wire_json::optDecimal;
    using wire_json::optText;
    const Json &o = wire_json::objectOf(json, "coupon");
    CouponModel m;
    // "_id" wins over "id", and a coupon with neither gets an empty id.
    m.id = optText(o, "_id").value_or(optText(o, "id").value_or(QString()));
    m.name = optText(o, "name").value_or(QString());
    m.code = optText(o, "code").value_or(QString());
    m.discountType = optText(o, "discount_type").value_or(QStringLiteral("fixed"));
    m.amount = optDecimal(o, "amount").value_or(0.0);
    m.startAt = d::dateText(o, "start_at");
    m.endAt = d::dateText(o, "end_at");
    // The limits and the used count stay optional, so a value that was not sent remains distinct
    // from 0.
    m.usageLimit = d::optWhole(o, "usage_limit");
    m.usedCount = d::optWhole(o, "used_count");
    m.perUserLimit = d::optWhole(o, "per_user_limit");
    m.minOrderTotal = optDecimal(o, "min_order_total");
    m.storeId = optText(o, "store_id");
    // A coupon without a status counts as active once toEntity() has run.
    m.wireStatus = optText(o, "status").value_or(QStringLiteral("active"));
    m.createdAt = d::dateText(o, "created_at");
    m.updatedAt = d::dateText(o, "updated_at");
    return m;
}

// Copies the model and derives the status from the raw text. The comparison is exact, so anything
// but lower-case "active" becomes inactive.
Coupon CouponModel::toEntity() const {
    Coupon c = *this;
    c.status = wireStatus == QLatin1String("active") ? CouponStatus::active : CouponStatus::inactive;
    return c;
}

FlashSaleModel FlashSaleModel::fromJson(const Json &json) {
    namespace d = promotion_models_detail;
    using wire_json::optText;
    const Json &o = wire_json::objectOf(json, "flash sale");
    FlashSaleModel m;
    // Fills product and productId together from the two product keys.
    d::readProduct(m, o);
    m.id = optText(o, "_id").value_or(optText(o, "id").value_or(QString()));
    const QString store = idFrom(wire_json::present(o, "store_id"));
    // A missing or blank store id leaves storeId at its default. The trim is only for the test;
    // the stored id is kept as sent.
    if (!store.trimmed().isEmpty()) m.storeId = store;
    m.originalPrice = wire_json::decimal(o, "original_price");
    m.salePrice = wire_json::decimal(o, "sale_price");
    m.discountPercentage = wire_json::decimal(o, "discount_percentage");
    m.startAt = d::saleBound(o, "start_at");
    m.endAt = d::saleBound(o, "end_at");
    m.wireStatus = optText(o, "status").value_or(QStringLiteral("scheduled"));
    // Missing quantities become 0, while boost_priority below stays none when it is missing.
    m.quantityLimit = d::whole(o, "quantity_limit");
    m.quantitySold = d::whole(o, "quantity_sold");
    m.boostPriority = d::optWhole(o, "boost_priority");
    m.boostedUntil = d::dateText(o, "boosted_until");
    m.createdAt = d::dateText(o, "created_at");
    m.updatedAt = d::dateText(o, "updated_at");
    return m;
}

// fromJson() does not set the status enum or the product name, so callers need this step before
// reading either. The name is empty when only the product's id was known.
FlashSale FlashSaleModel::toEntity() const {
    FlashSale s = *this;
    s.productName = product ? product->name : QString();
    s.status = parseFlashSaleStatus(wireStatus);
    return s;
}

FlashSaleAnalyticsModel FlashSaleAnalyticsModel::fromJson(const Json &json) {
    namespace d = promotion_models_detail;
    using wire_json::optText;
    const Json &o = wire_json::objectOf(json, "flash sale analytics");
    FlashSaleAnalyticsModel m;
    d::readProduct(m, o);
    m.flashSaleId = optText(o, "flash_sale_id").value_or(QString());
    // Stored as idFrom() returns it, so a missing store gives an empty id here.
    m.storeId = idFrom(wire_json::present(o, "store_id"));
    m.wireStatus = optText(o, "status").value_or(QStringLiteral("scheduled"));
    m.startAt = d::saleBound(o, "start_at");
    m.endAt = d::saleBound(o, "end_at");
    m.originalPrice = wire_json::decimal(o, "original_price");
    m.salePrice = wire_json::decimal(o, "sale_price");
    m.quantityLimit = d::whole(o, "quantity_limit");
    m.quantitySold = d::whole(o, "quantity_sold");
    // Taken from the response as sent, not worked out from the limit and the quantity sold.
    m.remainingQty = d::whole(o, "remaining_qty");
    m.revenueEstimate = wire_json::decimal(o, "revenue_estimate");
    m.boostPriority = d::optWhole(o, "boost_priority");
    m.boostedUntil = d::dateText(o, "boosted_until");
    return m;
}

// Fills the product name and status enum by the same rules as FlashSaleModel::toEntity().
FlashSaleAnalytics FlashSaleAnalyticsModel::toEntity() const {
    FlashSaleAnalytics a = *this;
    a.productName = product ? product->name : QString();
    a.status = parseFlashSaleStatus(wireStatus);
    return a;
}

// Both fields are required. A date sent as a number or as unreadable text is refused, not
// replaced, and one bad point therefore fails the analytics that contain it.
CouponUsageDataModel CouponUsageDataModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "usage point");
    const Json *date = wire_json::present(o, "date");
    if (!date || !date->is_string()) wire_json::wrongKind("date", "an ISO-8601 text");
    const auto parsed = parseApiDateTime(*date);
    if (!parsed) wire_json::wrongKind("date", "an ISO-8601 text");
    const Json *count = wire_json::present(o, "count");
    if (!count) wire_json::wrongKind("count", "a number");
    CouponUsageDataModel m;
    m.date = *parsed;
    m.count = promotion_models_detail::wholeOf(*count, "count");
    return m;
}

// Writes the same keys that fromJson() reads, with the date as UTC text.
Json CouponUsageDataModel::toJson() const { return Json{{"date", json::str(toApiUtcString(date))}, {"count", count}}; }

QString CouponUsageDataModel::toString() const {
    return QStringLiteral("CouponUsageDataModel(date: %1, count: %2)")
        .arg(promotion_models_detail::dateForm(date))
        .arg(count);
}

// All three fields are required. The percentage may be a whole number and is kept as a double,
// while a fractional count is cut toward zero by wholeOf().
CouponCustomerSegmentModel CouponCustomerSegmentModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "customer segment");
    const Json *name = wire_json::present(o, "segment_name");
    if (!name || !name->is_string()) wire_json::wrongKind("segment_name", "a text");
    const Json *count = wire_json::present(o, "count");
    if (!count) wire_json::wrongKind("count", "a number");
    const Json *percentage = wire_json::present(o, "percentage");
    if (!percentage || !percentage->is_number()) wire_json::wrongKind("percentage", "a number");
    CouponCustomerSegmentModel m;
    m.segmentName = json::qstr(name->get<std::string>());
    m.count = promotion_models_detail::wholeOf(*count, "count");
    m.percentage = percentage->get<double>();
    return m;
}

Json CouponCustomerSegmentModel::toJson() const {
    return Json{{"segment_name", json::str(segmentName)}, {"count", count}, {"percentage", percentage}};
}

// The shortest form prints just enough digits to read back the same double, so 12.5 prints as
// "12.5".
QString CouponCustomerSegmentModel::toString() const {
    return QStringLiteral("CouponCustomerSegmentModel(segmentName: %1, count: %2, percentage: %3)")
        .arg(segmentName)
        .arg(count)
        .arg(QString::number(percentage, 'g', QLocale::FloatingPointShortest));
}

CouponAnalyticsModel CouponAnalyticsModel::fromJson(const Json &json) {
    namespace d = promotion_models_detail;
    const Json &outer = wire_json::objectOf(json, "coupon analytics");
    const Json *inner = wire_json::present(outer, "data");
    // The figures may come wrapped in a "data" object or stand at the top level. A "data" value
    // that is not an object is ignored and the outer object is read.
    const Json &o = inner && inner->is_object() ? *inner : outer;
    CouponAnalyticsModel m;
    const char *key = nullptr;
    // The id may be a number as well as text, so it goes through textForm(); without one, couponId
    // keeps its default.
    if (const Json *id = d::firstOf(o, {"coupon_id", "couponId"}, &key)) m.couponId = d::textForm(*id);
    m.totalOrders = d::wholeAt(o, {"total_orders", "totalOrders"});
    m.totalRevenue = d::decimalAt(o, {"total_revenue", "totalRevenue"});
    // Three spellings are accepted for this figure, and the earliest in the list with a value is
    // used.
    m.totalDiscountGiven = d::decimalAt(o, {"total_discount_given", "total_discount_amount", "totalDiscountGiven"});
    m.averageDiscount = d::decimalAt(o, {"average_discount", "averageDiscount"});
    // The parsed points are models while the list holds plain entities, so they are appended one
    // by one.
    for (const auto &point : d::readObjects<CouponUsageDataModel>(o, "usage_over_time")) m.usageOverTime.append(point);
    for (const auto &segment : d::readObjects<CouponCustomerSegmentModel>(o, "customer_segments"))
        m.customerSegments.append(segment);
    return m;
}

QString CouponAnalyticsModel::toString() const {
    namespace d = promotion_models_detail;
    // The stored entities are wrapped in models again, because listForm() needs their toString().
    QList<CouponUsageDataModel> usage;
    for (const auto &point : usageOverTime) usage.append(CouponUsageDataModel{point});
    QList<CouponCustomerSegmentModel> segments;
    for (const auto &segment : customerSegments) segments.append(CouponCustomerSegmentModel{segment});
    const auto number = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    return QStringLiteral("CouponAnalyticsModel(couponId: %1, totalOrders: %2, totalRevenue: %3, totalDiscountGiven: "
                          "%4, averageDiscount: %5, usageOverTime: %6, customerSegments: %7)")
        .arg(couponId)
        .arg(totalOrders)
        .arg(number(totalRevenue), number(totalDiscountGiven), number(averageDiscount), d::listForm(usage),
             d::listForm(segments));
}

// A hash must not cover a field that equality ignores, or equal values could end up with different
// hashes. This holds for the two overloads below as well.
size_t qHash(const CouponUsageData &value, size_t seed) { return qHashMulti(seed, value.date, value.count); }

size_t qHash(const CouponCustomerSegment &value, size_t seed) {
    return qHashMulti(seed, value.segmentName, value.count, value.percentage);
}

size_t qHash(const CouponAnalytics &value, size_t seed) {
    seed = qHashMulti(seed, value.couponId, value.totalOrders, value.totalRevenue, value.totalDiscountGiven,
                      value.averageDiscount);
    // Each list is hashed element by element through the overloads above, with the seed carried
    // on, so the order of the elements counts.
    seed = qHashRange(value.usageOverTime.begin(), value.usageOverTime.end(), seed);
    return qHashRange(value.customerSegments.begin(), value.customerSegments.end(), seed);
}

namespace promotion_models_detail {

// Stricter than wholeOf(): 3.0 is refused because it is not stored as an integer. An unsigned
// value too large for qint64 turns negative when read and is caught by the test against 0.
int countOf(const Json &section, const char *sectionKey, const char *key) {
    const auto it = section.find(key);
    if (it == section.end() || !it->is_number_integer() || it->get<qint64>() < 0 ||
        it->get<qint64>() > std::numeric_limits<int>::max())
        throw JsonReadError(QStringLiteral("the %1 count of %2 must be a whole number of at least 0")
                                .arg(QLatin1String(key), QLatin1String(sectionKey)));
    return int(it->get<qint64>());
}

PromotionCounts countsOf(const Json &data, const char *sectionKey) {
    const auto it = data.find(sectionKey);
    if (it == data.end() || !it->is_object())
        throw JsonReadError(QStringLiteral("the counts of %1 are missing").arg(QLatin1String(sectionKey)));
    // The counts are placed by position, active before upcoming. Both are int, so a swap would
    // compile unnoticed.
    return {countOf(*it, sectionKey, "active"), countOf(*it, sectionKey, "upcoming")};
}

} // namespace promotion_models_detail

// Both sections and all four counts must be there. The first bad one throws, so a caller never
// gets partly filled totals.
PromotionTotals promotionTotalsOf(const Json &data) {
    if (!data.is_object()) throw JsonReadError(QStringLiteral("the promotion counts must be an object"));
    namespace d = promotion_models_detail;
    return {d::countsOf(data, "coupons"), d::countsOf(data, "flash_sales")};
}

} // namespace promotion
