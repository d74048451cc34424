/*
 * Turns the analytics JSON into models and entities and back. Each fromJson passes its input
 * through wire_json::objectOf with a name for the part, then reads fields by wire key; nested
 * blocks go to their own model, so a reply is read from the outside in. The toJson methods work
 * the other way, wrapping plain entities in their models where needed. Some values are settled
 * here rather than copied: percentages when none were sent, forecast totals, labels with a
 * fallback key, and order times in several shapes. The functions share no mutable state.
 */
#include "feature/store_analytics/data/store_analytics_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace store_analytics {

namespace {

// The caller names Model and the compiler deduces Item, so a list of plain entities can be written
// through its model, which is built around each item just for the call.
template <class Model, class Item>
Json listJson(const QList<Item> &items) {
    // A default Json is null; starting from an array makes an empty list come out as [] instead.
    Json out = Json::array();
    for (const auto &item : items) out.push_back(Model{item}.toJson());
    return out;
}

Json textJson(const QString &value) { return value.toStdString(); }
// A missing value is written as null so that its key stays in the output; empty text stays empty
// text.
Json optTextJson(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(nullptr); }

// Trimmed text when the value is text that is not blank; anything else counts as missing.
std::optional<QString> usableText(const Json &object, const char *key) {
    // A number or null under the key counts like a missing key, which lets callers chain
    // value_or() to the next source. "  cash " gives "cash", while "   " gives none.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString trimmed = QString::fromStdString(it->get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Going from 120 to 150 gives 30 / 120 * 100 = 25. With nothing to divide by, growth from 0 to a
// positive value is reported as 100, and 0 to 0 as 0.
double percentChange(double current, double previous) {
    if (previous != 0.0) return (current - previous) / previous * 100.0;
    return current > 0.0 ? 100.0 : 0.0;
}

// The value of the first non-null revenue member when it is a number; otherwise none.
std::optional<double> revenueMember(const Json &object) {
    // The order of the keys is their priority. {"revenue": null, "total_revenue": 40} gives 40,
    // but {"predicted_revenue": "12", "revenue": 12} gives none, because the search stops at the
    // first non-null member even when it is not a number.
    for (const char *key : {"predicted_revenue", "revenue", "total_revenue", "value"}) {
        const Json *value = wire_json::present(object, key);
        if (!value) continue;
        if (value->is_number()) return value->get<double>();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Never fails on an unknown value: null, other words and other JSON types all end up as the
// unfiltered type. " POS " still matches pos after lowering and trimming.
SalesQueryType salesQueryTypeFromJson(const Json &value) {
    if (value.is_null()) return SalesQueryType::all;
    // get<std::string>() throws on anything but text, so other types are turned into their JSON
    // text first; 5 becomes "5", which matches no type.
    const QString wire = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    const QString normal = wire.toLower().trimmed();
    if (normal == QLatin1String("online")) return SalesQueryType::online;
    if (normal == QLatin1String("pos")) return SalesQueryType::pos;
    return SalesQueryType::all;
}

// --- summary and comparison ---

SummaryCardModel SummaryCardModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "summary");
    // Values are matched to fields by position, not by key, here and in the other brace returns of
    // this file. Changing the field order of an entity means changing the order of these reads
    // too.
    return {{wire_json::decimal(o, "income"), wire_json::whole(o, "orders"),
             wire_json::decimal(o, "avg_order_value"), wire_json::decimal(o, "refund_rate")}};
}
Json SummaryCardModel::toJson() const {
    return {{"income", income}, {"orders", orders}, {"avg_order_value", avgOrderValue}, {"refund_rate", refundRate}};
}

ComparisonBlockModel ComparisonBlockModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "comparison block");
    return {wire_json::decimal(o, "income"), wire_json::whole(o, "orders"), wire_json::decimal(o, "avg_order_value")};
}
Json ComparisonBlockModel::toJson() const {
    return {{"income", income}, {"orders", orders}, {"avg_order_value", avgOrderValue}};
}

ComparisonChangesModel ComparisonChangesModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "changes");
    // orders_pct is read as a decimal although the order counts are whole numbers, since a change
    // in percent can be a fraction.
    return {wire_json::decimal(o, "income_pct"), wire_json::decimal(o, "orders_pct"),
            wire_json::decimal(o, "avg_order_value_pct")};
}
Json ComparisonChangesModel::toJson() const {
    return {{"income_pct", incomePct}, {"orders_pct", ordersPct}, {"avg_order_value_pct", aovPct}};
}

ComparisonPeriodRangeModel ComparisonPeriodRangeModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "range");
    return {wire_json::text(o, "from"), wire_json::text(o, "to")};
}
Json ComparisonPeriodRangeModel::toJson() const { return {{"from", textJson(from)}, {"to", textJson(to)}}; }

// Either side may be missing on its own; it then stays unset and toJson() writes null for it.
ComparisonPeriodModel ComparisonPeriodModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "period");
    ComparisonPeriodModel m;
    if (const Json *c = wire_json::nested(o, "current")) m.current = ComparisonPeriodRangeModel::fromJson(*c);
    if (const Json *p = wire_json::nested(o, "previous")) m.previous = ComparisonPeriodRangeModel::fromJson(*p);
    return m;
}
Json ComparisonPeriodModel::toJson() const {
    return {{"current", current ? current->toJson() : Json(nullptr)},
            {"previous", previous ? previous->toJson() : Json(nullptr)}};
}

ComparisonDataModel ComparisonDataModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "comparison");
    const Json *current = wire_json::nested(o, "current");
    const Json *previous = wire_json::nested(o, "previous");
    // Without both blocks there is nothing to compare, so the read fails here rather than going on
    // with zeros. When both are missing the error names current. The changes and period blocks
    // below are optional.
    if (!current) throw JsonReadError(QStringLiteral("current is required"));
    if (!previous) throw JsonReadError(QStringLiteral("previous is required"));
    ComparisonDataModel m{ComparisonBlockModel::fromJson(*current), ComparisonBlockModel::fromJson(*previous), {}, {}};
    if (const Json *changes = wire_json::nested(o, "changes")) m.changes = ComparisonChangesModel::fromJson(*changes);
    if (const Json *period = wire_json::nested(o, "period")) m.period = ComparisonPeriodModel::fromJson(*period);
    return m;
}
Json ComparisonDataModel::toJson() const {
    return {{"current", current.toJson()},
            {"previous", previous.toJson()},
            {"changes", changes ? changes->toJson() : Json(nullptr)},
            {"period", period ? period->toJson() : Json(nullptr)}};
}
// Differences are worked out from the two blocks in every case; percentages are computed only when
// the JSON had no changes block. Income of 150 against 120 gives a delta of 30 and, if computed,
// 25 percent.
PeriodComparison ComparisonDataModel::toEntity() const {
    PeriodComparison e;
    e.incomeDelta = current.income - previous.income;
    e.ordersDelta = current.orders - previous.orders;
    e.avgOrderValueDelta = current.avgOrderValue - previous.avgOrderValue;
    // The block is taken as a whole: once it is present, its three percentages are used and none
    // is recomputed from the blocks.
    if (changes) {
        e.incomePct = changes->incomePct;
        e.ordersPct = changes->ordersPct;
        e.avgOrderValuePct = changes->aovPct;
    } else {
        e.incomePct = percentChange(current.income, previous.income);
        // Both counts become double first; with whole numbers, 5 against 4 orders would divide 1
        // by 4 and lose the 25 percent.
        e.ordersPct = percentChange(double(current.orders), double(previous.orders));
        e.avgOrderValuePct = percentChange(current.avgOrderValue, previous.avgOrderValue);
    }
    // Only the previous range is passed on. Without it the entity keeps its default dates.
    if (period && period->previous) {
        e.previousFrom = period->previous->from;
        e.previousTo = period->previous->to;
    }
    return e;
}

// --- revenue ---

RevenuePointModel RevenuePointModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "revenue point");
    return {{wire_json::text(o, "label"), wire_json::decimal(o, "revenue")}};
}
Json RevenuePointModel::toJson() const { return {{"label", textJson(label)}, {"revenue", revenue}}; }

RevenueDataModel RevenueDataModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "revenue");
    return {wire_json::text(o, "group_by"), wire_json::listOf<RevenuePointModel>(o, "data")};
}
Json RevenueDataModel::toJson() const {
    return {{"group_by", textJson(groupBy)}, {"data", listJson<RevenuePointModel>(data)}};
}

// Accepts a ready total, a list of daily values or an object with a revenue member. 70 gives 70,
// [10, {"revenue": 5}, "3"] gives 15, and {"value": 70} gives 70. Text, null and other shapes give
// 0.
double forecastTotalFromJson(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_array()) {
        double sum = 0.0;
        for (const auto &item : value) {
            // List items may be bare numbers or objects, even mixed; an item with no usable number
            // adds nothing instead of failing the whole sum.
            if (item.is_number()) sum += item.get<double>();
            else if (item.is_object()) sum += revenueMember(item).value_or(0.0);
        }
        return sum;
    }
    if (value.is_object()) return revenueMember(value).value_or(0.0);
    return 0.0;
}

RevenueForecastModel RevenueForecastModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "forecast");
    // Fetched as raw JSON because the shape can vary; forecastTotalFromJson() sorts that out. A
    // missing forecast becomes 0.
    const Json *seven = wire_json::present(o, "next_7_days");
    const Json *thirty = wire_json::present(o, "next_30_days");
    return {{seven ? forecastTotalFromJson(*seven) : 0.0, thirty ? forecastTotalFromJson(*thirty) : 0.0,
             wire_json::whole(o, "based_on_days"), wire_json::whole(o, "days_with_sales")}};
}
// Writes the totals, not the daily values they came from. Reading this output again takes the
// plain number path and gives the same totals.
Json RevenueForecastModel::toJson() const {
    return {{"next_7_days", next7Days}, {"next_30_days", next30Days}, {"based_on_days", basedOnDays},
            {"days_with_sales", daysWithSales}};
}

// A value that is not a list gives no slices, and list items that are not objects are skipped, so
// one odd entry does not cost the others.
QList<BreakdownSlice> slicesFromJson(const Json &value, const char *labelKey, const char *fallbackKey) {
    QList<BreakdownSlice> out;
    if (!value.is_array()) return out;
    for (const auto &item : value) {
        if (!item.is_object()) continue;
        BreakdownSlice slice;
        // The specific label wins over the general one if it is non-empty text: {"payment_method":
        // "", "key": "cash"} is labelled "cash".
        for (const char *key : {labelKey, fallbackKey}) {
            const auto it = item.find(key);
            if (it != item.end() && it->is_string() && !it->get<std::string>().empty()) {
                slice.key = QString::fromStdString(it->get<std::string>());
                break;
            }
        }
        // Reached even when no label was found, so the slice's revenue and orders still count,
        // under its default key.
        slice.revenue = wire_json::decimal(item, "revenue");
        slice.orders = wire_json::whole(item, "orders");
        out.append(slice);
    }
    return out;
}

RevenueBreakdownModel RevenueBreakdownModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "breakdown");
    // Captures o by reference, which is fine because the lambda is used only within this call.
    // Each breakdown has its own label key and shares "key" as the fallback.
    const auto slices = [&o](const char *key, const char *label) {
        const Json *value = wire_json::present(o, key);
        return value ? slicesFromJson(*value, label, "key") : QList<BreakdownSlice>{};
    };
    return {{slices("by_payment_method", "payment_method"), slices("by_product_type", "order_type"),
             slices("by_order_source", "source")}};
}
Json RevenueBreakdownModel::toJson() const { return Json::object(); }

// --- profit and loss ---

ProfitAndLossPeriodModel ProfitAndLossPeriodModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "period");
    return {{wire_json::text(o, "from"), wire_json::text(o, "to")}};
}
Json ProfitAndLossPeriodModel::toJson() const { return {{"from", textJson(from)}, {"to", textJson(to)}}; }

ProfitAndLossSummaryModel ProfitAndLossSummaryModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "summary");
    // The inner braces hold the summary entity's values; sales_tax sits outside them because it
    // belongs to the model alone.
    return {{wire_json::decimal(o, "gross_sales"), wire_json::decimal(o, "discounts"),
             wire_json::decimal(o, "refunds"), wire_json::decimal(o, "net_sales"),
             wire_json::decimal(o, "net_revenue"), wire_json::decimal(o, "cogs"), wire_json::decimal(o, "gross_profit"),
             wire_json::decimal(o, "operating_expenses"), wire_json::decimal(o, "net_profit"),
             wire_json::whole(o, "missing_cost_lines")},
            wire_json::decimal(o, "sales_tax")};
}
Json ProfitAndLossSummaryModel::toJson() const {
    return {{"gross_sales", grossSales},   {"discounts", discounts},
            {"sales_tax", salesTax},       {"refunds", refunds},
            {"net_sales", netSales},       {"net_revenue", netRevenue},
            {"cogs", cogs},                {"gross_profit", grossProfit},
            {"operating_expenses", operatingExpenses}, {"net_profit", netProfit},
            {"missing_cost_lines", missingCostLines}};
}

ProfitAndLossSegmentModel ProfitAndLossSegmentModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "segment");
    return {{wire_json::text(o, "key"), wire_json::text(o, "label"), wire_json::decimal(o, "amount")}};
}
Json ProfitAndLossSegmentModel::toJson() const {
    return {{"key", textJson(key)}, {"label", textJson(label)}, {"amount", amount}};
}

ProfitAndLossPieModel ProfitAndLossPieModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "pie");
    // Segments are parsed by their model but kept as plain ProfitAndLossSegment items, which is
    // why toJson() wraps them again.
    return {{wire_json::text(o, "basis"), wire_json::decimal(o, "basis_amount"),
             wire_json::listOf<ProfitAndLossSegmentModel, ProfitAndLossSegment>(o, "segments")}};
}
Json ProfitAndLossPieModel::toJson() const {
    return {{"basis", textJson(basis)},
            {"basis_amount", basisAmount},
            {"segments", listJson<ProfitAndLossSegmentModel>(segments)}};
}

ProfitAndLossModel ProfitAndLossModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "profit and loss");
    ProfitAndLossModel m;
    const auto it = o.find("query_type");
    // A missing key and an explicit null both mean all sales.
    m.queryType = it == o.end() ? SalesQueryType::all : salesQueryTypeFromJson(*it);
    // The three blocks are optional. One that is missing leaves the model's default in place, so a
    // partial reply can still be read.
    if (const Json *period = wire_json::nested(o, "period")) m.period = ProfitAndLossPeriodModel::fromJson(*period);
    if (const Json *summary = wire_json::nested(o, "summary")) {
        // Kept in a local because two fields come from it: the summary entity, and the sales tax,
        // which the model stores beside it.
        const auto read = ProfitAndLossSummaryModel::fromJson(*summary);
        m.summary = read;
        m.salesTax = read.salesTax;
    }
    if (const Json *pie = wire_json::nested(o, "pie")) m.pie = ProfitAndLossPieModel::fromJson(*pie);
    return m;
}
Json ProfitAndLossModel::toJson() const {
    return {{"query_type", salesQueryTypeWireValue(queryType).toStdString()},
            {"period", ProfitAndLossPeriodModel{period}.toJson()},
            {"summary", ProfitAndLossSummaryModel{summary, salesTax}.toJson()},
            {"pie", ProfitAndLossPieModel{pie}.toJson()}};
}

// --- orders ---

OrderStatusStatsModel OrderStatusStatsModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "order stats");
    // The wire names differ from the fields for two counts: "processing" fills confirmed and
    // "delivered" fills completed. toJson() maps them back.
    return {{wire_json::whole(o, "pending"), wire_json::whole(o, "processing"), wire_json::whole(o, "shipped"),
             wire_json::whole(o, "delivered"), wire_json::whole(o, "cancelled")}};
}
Json OrderStatusStatsModel::toJson() const {
    return {{"pending", pending}, {"processing", confirmed}, {"shipped", shipped}, {"delivered", completed},
            {"cancelled", cancelled}};
}

// Takes a plain value or one wrapped as {"$date": ...}. An object without that member becomes null
// before it reaches parseApiDateTime().
std::optional<QDateTime> analyticsDateTimeFromJson(const Json &value) {
    Json inner = value;
    if (value.is_object()) {
        const auto it = value.find("$date");
        inner = it == value.end() ? Json(nullptr) : *it;
    }
    // A timestamp may arrive as a float; the fraction is cut off toward zero so that the parser
    // gets a whole number, 1500.9 becoming 1500.
    if (inner.is_number_float()) inner = qint64(std::trunc(inner.get<double>()));
    return parseApiDateTime(inner);
}

RecentOrderItemModel RecentOrderItemModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "recent order");
    RecentOrderItemModel m;
    m.id = wire_json::text(o, "_id");
    m.orderNumber = wire_json::text(o, "order_number");
    m.channel = wire_json::text(o, "channel", QStringLiteral("online"));
    m.customerId = wire_json::text(o, "customer_id");
    const auto customerIt = o.find("customer");
    // Falls back to an empty object, so the lookups below need no check of their own: with no
    // customer block they simply find nothing.
    const Json customer = customerIt != o.end() && customerIt->is_object() ? *customerIt : Json::object();
    // The order's own customer_name wins, then the name in the customer block, then empty text.
    // Blank text counts as missing, so a customer_name of "  " still lets the nested name through.
    m.customerName = usableText(o, "customer_name").value_or(usableText(customer, "name").value_or(QString()));
    m.customerPhone = usableText(customer, "phone").value_or(QString());
    m.customerEmail = usableText(customer, "email").value_or(QString());
    m.profilePicture = usableText(customer, "profile_picture");
    m.customerType = usableText(customer, "customer_type").value_or(QStringLiteral("normal"));
    m.total = wire_json::decimal(o, "total_amount");
    m.status = wire_json::text(o, "status");
    m.paymentStatus = wire_json::text(o, "payment_status");
    const auto created = o.find("created_at");
    // A time that is absent or cannot be parsed is left invalid here. toJson() turns that into
    // null and toEntity() into the current time.
    if (created != o.end()) m.createdAt = analyticsDateTimeFromJson(*created).value_or(QDateTime());
    return m;
}
// A valid time is written as local time with milliseconds. Qt adds no offset to local times in
// this format, so a reader has to take the text as local.
Json RecentOrderItemModel::toJson() const {
    return {{"_id", textJson(id)},
            {"order_number", textJson(orderNumber)},
            {"channel", textJson(channel)},
            {"customer_id", textJson(customerId)},
            {"customerName", textJson(customerName)},
            {"customerPhone", textJson(customerPhone)},
            {"customerEmail", textJson(customerEmail)},
            {"profilePicture", optTextJson(profilePicture)},
            {"customerType", textJson(customerType)},
            {"total_amount", total},
            {"status", textJson(status)},
            {"payment_status", textJson(paymentStatus)},
            {"created_at", createdAt.isValid()
                               ? Json(createdAt.toLocalTime().toString(Qt::ISODateWithMs).toStdString())
                               : Json(nullptr)}};
}
// Copies the entity part and fills in a missing time with now. The model itself is not changed, so
// two calls on an order without a time can give different times.
RecentOrderItem RecentOrderItemModel::toEntity() const {
    RecentOrderItem entity = *this;
    if (!entity.createdAt.isValid()) entity.createdAt = QDateTime::currentDateTime();
    return entity;
}

PendingActionOrderModel PendingActionOrderModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "pending order");
    return {{wire_json::text(o, "_id"), wire_json::text(o, "type"), wire_json::text(o, "customer_name"),
             wire_json::decimal(o, "total_amount")}};
}
Json PendingActionOrderModel::toJson() const {
    return {{"_id", textJson(id)}, {"type", textJson(type)}, {"customer_name", textJson(customerName)},
            {"total_amount", total}};
}

PendingActionDataModel PendingActionDataModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "pending action");
    // The order of the two lists matters: both have the same type, so swapping them would compile
    // and mix up unconfirmed orders with open disputes.
    return {wire_json::listOf<PendingActionOrderModel>(o, "unconfirmed"),
            wire_json::listOf<PendingActionOrderModel>(o, "dispute_open")};
}
Json PendingActionDataModel::toJson() const {
    return {{"unconfirmed", listJson<PendingActionOrderModel>(unconfirmed)},
            {"dispute_open", listJson<PendingActionOrderModel>(disputeOpen)}};
}

// --- customers and stock ---

CustomerStatsModel CustomerStatsModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "customer stats");
    // The first three values are whole counts; the churn rate and average value are decimals.
    return {{wire_json::whole(o, "new_customers"), wire_json::whole(o, "returning_customers"),
             wire_json::whole(o, "total"), wire_json::decimal(o, "churn_rate"), wire_json::decimal(o, "avg_ltv")}};
}
Json CustomerStatsModel::toJson() const {
    return {{"new_customers", newCustomers}, {"returning_customers", returningCustomers}, {"total", total},
            {"churn_rate", churnRate}, {"avg_ltv", avgLtv}};
}

TopCustomerModel TopCustomerModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "top customer");
    TopCustomerModel m;
    // The first non-null of the two ids decides, even when it is empty text.
    m.id = wire_json::present(o, "customer_id") ? wire_json::text(o, "customer_id") : wire_json::text(o, "user_id");
    // Read separately from id, so when customer_id is absent both fields hold the same user id.
    m.userId = wire_json::text(o, "user_id");
    // A blank name is reduced to empty text, so a caller can test isEmpty() without trimming.
    m.name = usableText(o, "name").value_or(QString());
    m.email = wire_json::text(o, "email");
    m.phone = wire_json::text(o, "phone");
    m.profilePicture = wire_json::optText(o, "profile_picture");
    // A missing type falls back to "normal", the same default as for recent orders.
    m.customerType = wire_json::text(o, "customer_type", QStringLiteral("normal"));
    m.totalSpend = wire_json::decimal(o, "total_spend");
    m.orderCount = wire_json::whole(o, "order_count");
    return m;
}
Json TopCustomerModel::toJson() const {
    return {{"id", textJson(id)},          {"user_id", textJson(userId)},
            {"name", textJson(name)},      {"email", textJson(email)},
            {"phone", textJson(phone)},    {"profile_picture", optTextJson(profilePicture)},
            {"customer_type", textJson(customerType)}, {"total_spend", totalSpend},
            {"order_count", orderCount}};
}

TopCustomersDataModel TopCustomersDataModel::fromJson(const Json &json) {
    return {wire_json::listOf<TopCustomerModel>(wire_json::objectOf(json, "top customers"), "top_customers")};
}
Json TopCustomersDataModel::toJson() const {
    return {{"top_customers", listJson<TopCustomerModel>(topCustomers)}};
}

StockLevelModel StockLevelModel::fromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "stock level");
    // All four counts are taken as sent; nothing is derived from the others or checked against the
    // total.
    return {{wire_json::whole(o, "total_products"), wire_json::whole(o, "high_stock"),
             wire_json::whole(o, "low_stock"), wire_json::whole(o, "out_of_stock")}};
}
Json StockLevelModel::toJson() const {
    return {{"total_products", totalProducts}, {"high_stock", highStock}, {"low_stock", lowStock},
            {"out_of_stock", outOfStock}};
}

} // namespace store_analytics
