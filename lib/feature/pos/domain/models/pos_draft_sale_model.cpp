#include "feature/pos/domain/models/pos_draft_sale_model.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/domain/models/pos_json_readers.h"

namespace pos {

namespace {

const char *typeName(const Json &value) {
    return value.type_name();
}

[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value) {
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3")
                            .arg(QString::fromUtf8(key), QString::fromUtf8(expected), QString::fromUtf8(typeName(value))));
}

const Json &requireValue(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(QString::fromUtf8(key)));
    return *it;
}

double requireNumber(const Json &object, const char *key) {
    const Json &value = requireValue(object, key);
    if (!value.is_number()) wrongType(key, "a number", value);
    return value.get<double>();
}

// Absent or null gives 0; the integer part of any other number.
qint64 optInteger(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    if (!it->is_number()) wrongType(key, "a number", *it);
    return parseInt(*it);
}

double optDouble(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0.0;
    if (!it->is_number()) wrongType(key, "a number", *it);
    return it->get<double>();
}

QDateTime requireDate(const Json &object, const char *key) {
    const QString text = json::requireString(object, key);
    auto date = parseApiDateTime(Json(json::str(text)));
    if (!date) throw JsonReadError(QStringLiteral("field \"%1\" is not a date").arg(QString::fromUtf8(key)));
    return *date;
}

void requireObjectValue(const Json &value, const QString &what) {
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("%1 must be an object, found %2").arg(what, QString::fromUtf8(typeName(value))));
}

PosCartItemEntity readLine(const Json &line) {
    requireObjectValue(line, QStringLiteral("a line"));
    PosCartItemEntity item;
    item.productId = json::requireString(line, "product_id");
    item.variantId = json::optString(line, "variant_id");
    item.name = json::requireString(line, "name");
    item.variantName = json::optString(line, "variant_name");
    item.sku = json::optString(line, "sku");
    requireNumber(line, "qty");
    item.qty = parseInt(line.at("qty"));
    item.unitPrice = requireNumber(line, "unit_price");
    item.discountPct = requireNumber(line, "discount_pct");
    item.lineTotal = requireNumber(line, "line_total");
    item.imageUrl = json::optString(line, "image_url");
    if (!item.imageUrl) item.imageUrl = json::optString(line, "thumbnail_url");
    return item;
}

PosCustomerEntity readCustomer(const Json &customer) {
    PosCustomerEntity entity;
    entity.id = json::requireString(customer, "id");
    entity.name = json::requireString(customer, "name");
    entity.phone = json::optString(customer, "phone");
    entity.email = json::optString(customer, "email");
    entity.tier = json::optString(customer, "tier");
    entity.loyaltyPoints = optInteger(customer, "loyalty_points");
    entity.pointsValue = optDouble(customer, "points_value");
    return entity;
}

Json lineJson(const PosCartItemEntity &item) {
    Json out = Json::object();
    out["product_id"] = json::str(item.productId);
    out["variant_id"] = json::orNull(item.variantId);
    out["name"] = json::str(item.name);
    out["variant_name"] = json::orNull(item.variantName);
    out["sku"] = json::orNull(item.sku);
    out["qty"] = item.qty;
    out["unit_price"] = item.unitPrice;
    out["discount_pct"] = item.discountPct;
    out["line_total"] = item.lineTotal;
    out["image_url"] = json::orNull(item.imageUrl);
    return out;
}

Json customerJson(const PosCustomerEntity &customer) {
    Json out = Json::object();
    out["id"] = json::str(customer.id);
    out["name"] = json::str(customer.name);
    out["phone"] = json::orNull(customer.phone);
    out["email"] = json::orNull(customer.email);
    out["tier"] = json::orNull(customer.tier);
    out["loyalty_points"] = customer.loyaltyPoints;
    out["points_value"] = customer.pointsValue;
    return out;
}

// Local time with its offset: "2026-12-15T20:05:09.120+07:00".
std::string dateText(const QDateTime &value) {
    const QDateTime local = value.toLocalTime();
    return json::str(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + formatTzOffset(local.offsetFromUtc()));
}

} // namespace

PosDraftSaleModel PosDraftSaleModel::fromJson(const Json &json) {
    requireObjectValue(json, QStringLiteral("a parked sale"));
    PosDraftSaleModel model;
    model.id = json::requireString(json, "id");
    model.createdAt = requireDate(json, "created_at");
    model.updatedAt = requireDate(json, "updated_at");

    auto items = json.find("items");
    if (items != json.end() && !items->is_null()) {
        if (!items->is_array()) wrongType("items", "a list", *items);
        int index = 0;
        for (const Json &line : *items) {
            try {
                model.items.append(readLine(line));
            } catch (const JsonReadError &e) {
                throw JsonReadError(QStringLiteral("items[%1]: %2").arg(index).arg(e.message));
            }
            ++index;
        }
    }

    auto customer = json.find("customer");
    if (customer != json.end() && !customer->is_null()) {
        if (!customer->is_object()) wrongType("customer", "an object", *customer);
        try {
            model.customer = readCustomer(*customer);
        } catch (const JsonReadError &e) {
            throw JsonReadError(QStringLiteral("customer: %1").arg(e.message));
        }
    }

    model.couponCode = json::optString(json, "coupon_code");
    model.loyaltyPointsUsed = optInteger(json, "loyalty_points_used");
    model.subtotal = requireNumber(json, "subtotal");
    model.discountAmount = requireNumber(json, "discount_amount");
    model.taxAmount = requireNumber(json, "tax_amount");
    model.total = requireNumber(json, "total");
    model.cashierId = json::optString(json, "cashier_id");
    model.cashierName = json::optString(json, "cashier_name");
    model.terminalId = json::optString(json, "terminal_id");
    model.shiftId = json::optString(json, "shift_id");
    model.notes = json::optString(json, "notes");
    return model;
}

PosDraftSaleModel PosDraftSaleModel::fromJsonString(const QString &text) {
    return fromJson(json::parse(text.toUtf8()));
}

Json PosDraftSaleModel::toJson() const {
    Json out = Json::object();
    out["id"] = json::str(id);
    out["created_at"] = dateText(createdAt);
    out["updated_at"] = dateText(updatedAt);
    Json lines = Json::array();
    for (const auto &item : items) lines.push_back(lineJson(item));
    out["items"] = std::move(lines);
    out["customer"] = customer ? customerJson(*customer) : Json(nullptr);
    out["coupon_code"] = json::orNull(couponCode);
    out["loyalty_points_used"] = loyaltyPointsUsed;
    out["subtotal"] = subtotal;
    out["discount_amount"] = discountAmount;
    out["tax_amount"] = taxAmount;
    out["total"] = total;
    out["cashier_id"] = json::orNull(cashierId);
    out["cashier_name"] = json::orNull(cashierName);
    out["terminal_id"] = json::orNull(terminalId);
    out["shift_id"] = json::orNull(shiftId);
    out["notes"] = json::orNull(notes);
    return out;
}

QString PosDraftSaleModel::toJsonString() const {
    return QString::fromUtf8(json::dump(toJson()));
}

qint64 PosDraftSaleModel::itemCount() const {
    qint64 count = 0;
    for (const auto &item : items) count += item.qty;
    return count;
}

QString PosDraftSaleModel::summary() const {
    const qint64 count = itemCount();
    return QStringLiteral("%1 item%2 – %3")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(MoneyFormatter::formatUsd(total));
}

} // namespace pos
