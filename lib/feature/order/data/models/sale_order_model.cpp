/*
 * Reads sale orders, with their lines and shipments, from JSON into models, and turns models into
 * entities. Small readers at the top set how tolerant each kind of field is: text of the wrong
 * type throws, while unreadable numbers become 0. The fromJson functions combine them, trying
 * alternative keys and expanded objects in a fixed order. Status words stay text until toEntity()
 * maps them to enums; an order's shipments take that step while the order is read.
 */
#include "feature/order/data/models/sale_order_model.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace order {

namespace {

// Null means that the key is absent or that the JSON is no object; a key holding JSON null still
// gives a pointer, so callers test is_null() too. The pointer refers into the object and must not
// outlive it.
const Json *fieldOf(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A text field: a string or null; any other type fails the read.
std::optional<QString> textField(const Json &object, const char *key) {
    const Json *value = fieldOf(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string())
        throw JsonReadError(QStringLiteral("\"%1\" must be a text, not %2").arg(QLatin1String(key), QLatin1String(value->type_name())));
    // An empty string counts as present, so a caller's default does not replace it: a
    // "country_code" of "" stays empty and does not become "KH".
    return json::qstr(value->get<std::string>());
}

// Any value as its text; null gives none.
std::optional<QString> textForm(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    // Up to 15 significant digits without trailing zeros: 12.50 becomes "12.5" and 100.0 becomes
    // "100".
    if (value->is_number_float()) return QString::number(value->get<double>(), 'g', 15);
    if (auto scalar = json::scalarText(*value)) return scalar;
    // What has no scalar text, such as an object or array, is given as its JSON text.
    return json::qstr(value->dump());
}

std::optional<QString> textFormField(const Json &object, const char *key) { return textForm(fieldOf(object, key)); }

// Null, missing or unparseable give 0.
double numberRule(const Json *value) {
    if (!value) return 0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double parsed = json::qstr(value->get<std::string>()).trimmed().toDouble(&ok);
        // Qt also parses "inf" and "nan", hence the finite test. " 12.5 " gives 12.5, while
        // "1,200" gives 0 because group separators are not accepted.
        return ok && std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

int clampToInt(double value) {
    if (!std::isfinite(value)) return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. Fractions are cut towards zero: 2.9 gives 2, -2.9 gives -2, and 3e9 gives
    // 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

int integerRule(const Json *value) {
    if (!value) return 0;
    if (value->is_number()) return clampToInt(value->get<double>());
    if (value->is_string()) {
        bool ok = false;
        // Text must be a whole number: "3" gives 3 but "3.7" gives 0, whereas the JSON number 3.7
        // gives 3.
        const qint64 parsed = json::qstr(value->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? clampToInt(double(parsed)) : 0;
    }
    return 0;
}

// Keeps "not sent" apart from zero: missing or null gives none, while unreadable text gives a
// present 0.
std::optional<double> optionalDecimal(const Json &object, const char *key) {
    const Json *value = fieldOf(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return numberRule(value);
}

std::optional<QDateTime> dateField(const Json &object, const char *key) {
    const Json *value = fieldOf(object, key);
    if (!value) return std::nullopt;
    // A date rejected with std::range_error is dropped so that the rest of the order can still be
    // read; other exceptions pass on.
    try {
        return parseApiDateTime(*value);
    } catch (const std::range_error &) {
        return std::nullopt;
    }
}

// Earlier keys win, and a null counts as absent: with "_id" null and "id" 5 the result is the 5.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (const Json *value = fieldOf(object, key); value && !value->is_null()) return value;
    return nullptr;
}

// Stricter than firstPresent(): a value of the wrong type under an earlier key throws, even if a
// later key holds good text. An empty string ends the search.
std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (auto text = textField(object, key)) return text;
    return std::nullopt;
}

// A plain id, or the "_id"/"id" of an expanded object.
QString idOf(const Json *value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return json::qstr(value->get<std::string>());
    // An object with neither key gives an empty id.
    if (value->is_object()) return textForm(firstPresent(*value, {"_id", "id"})).value_or(QString());
    return textForm(value).value_or(QString());
}

QString trimmedTextForm(const Json *value) { return textForm(value).value_or(QString()).trimmed(); }

// Tries three sources in turn: the values of "options", then "option_values", then the name.
// Entries "Red" and "M" in "option_values" give "Red / M"; blank values are left out, so no stray
// separator appears.
std::optional<QString> labelOfVariant(const Json &variant) {
    QStringList parts;
    if (const Json *options = fieldOf(variant, "options"); options && options->is_object()) {
        for (const auto &[axis, value] : options->items()) {
            Q_UNUSED(axis);
            const QString text = trimmedTextForm(&value);
            if (!text.isEmpty()) parts << text;
        }
    }
    if (parts.isEmpty()) {
        if (const Json *values = fieldOf(variant, "option_values"); values && values->is_array()) {
            for (const Json &entry : *values) {
                if (!entry.is_object()) continue;
                const QString text = trimmedTextForm(fieldOf(entry, "value"));
                if (!text.isEmpty()) parts << text;
            }
        }
    }
    if (!parts.isEmpty()) return parts.join(QStringLiteral(" / "));
    const QString name = trimmedTextForm(fieldOf(variant, "name"));
    if (!name.isEmpty()) return name;
    return std::nullopt;
}

std::optional<QString> nonEmpty(QString text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<OrderAddress> addressFromJson(const Json *value) {
    if (!value || !value->is_object()) return std::nullopt;
    OrderAddress a;
    a.recipientName = textField(*value, "recipient_name").value_or(QString());
    a.phone = textField(*value, "phone").value_or(QString());
    a.addressLine1 = textField(*value, "address_line1").value_or(QString());
    a.addressLine2 = textField(*value, "address_line2");
    a.addressLineKh = textField(*value, "address_line_kh");
    a.city = textField(*value, "city").value_or(QString());
    a.postalCode = textField(*value, "postal_code").value_or(QString());
    a.countryCode = textField(*value, "country_code").value_or(QStringLiteral("KH"));
    // Tested after all fields are read, so an address object that counts as empty is reported as
    // no address.
    if (a.isEmpty()) return std::nullopt;
    return a;
}

std::optional<OrderPaymentProof> paymentProofFromJson(const Json *value) {
    if (!value || !value->is_object()) return std::nullopt;
    OrderPaymentProof p;
    p.transactionId = textField(*value, "transaction_id");
    p.paidAmount = numberRule(fieldOf(*value, "paid_amount"));
    p.currency = textField(*value, "currency").value_or(QStringLiteral("USD"));
    p.paidAt = dateField(*value, "paid_at");
    p.paymentMethod = textField(*value, "payment_method");
    // Amount and currency have defaults and so prove nothing by themselves. A payment date or a
    // non-empty transaction id is required: a proof with only "paid_amount" 20 gives none.
    if (!p.paidAt && p.transactionId.value_or(QString()).isEmpty()) return std::nullopt;
    return p;
}

// None means that the key is missing or holds no array; an empty array gives an empty list. Model
// needs a static fromJson(), and an exception from one element ends the whole list.
template <class Model>
std::optional<QList<Model>> objectList(const Json &object, const char *key) {
    const Json *value = fieldOf(object, key);
    if (!value || !value->is_array()) return std::nullopt;
    QList<Model> out;
    out.reserve(qsizetype(value->size()));
    for (const Json &entry : *value) {
        if (!entry.is_object())
            throw JsonReadError(QStringLiteral("every element of \"%1\" must be an object").arg(QLatin1String(key)));
        out.append(Model::fromJson(entry));
    }
    return out;
}

QStringList shippingImagesOf(const Json &object) {
    QStringList out;
    const Json *value = fieldOf(object, "shipping_images");
    if (!value || !value->is_array()) return out;
    for (const Json &entry : *value) {
        const QString text = textForm(&entry).value_or(QString());
        // Trimming serves only the test for blanks; the text itself is kept with its spaces.
        if (!text.trimmed().isEmpty()) out << text;
    }
    return out;
}

} // namespace

// Product and variant may each be a plain id or an expanded object. Values found first are kept,
// and later sources fill only what is still lacking. The customs code, for instance, is sought in
// the product, the variant, the variant's product and last the line itself.
OrderLineItemModel OrderLineItemModel::fromJson(const Json &json) {
    OrderLineItemModel line;
    line.sku = firstText(json, {"sku", "variant_sku"});

    const Json *product = fieldOf(json, "product_id");
    if (product && product->is_object()) {
        line.productId = idOf(product);
        line.productName = textFormField(*product, "name").value_or(QString());
        line.hsCode = textField(*product, "hs_code");
    } else {
        line.productId = idOf(product);
        line.productName = textField(json, "product_name").value_or(QString());
    }

    const Json *variant = fieldOf(json, "variant_id");
    if (variant && variant->is_object()) {
        line.variantId = nonEmpty(idOf(variant));
        line.variantLabel = labelOfVariant(*variant);
        if (!line.sku) line.sku = textField(*variant, "sku");
        if (!line.hsCode) line.hsCode = textField(*variant, "hs_code");
        // The variant may carry its own expanded product, which fills in the name and id if the
        // line's "product_id" gave none.
        if (const Json *variantProduct = fieldOf(*variant, "product_id"); variantProduct && variantProduct->is_object()) {
            if (!line.hsCode) line.hsCode = textField(*variantProduct, "hs_code");
            if (line.productName.isEmpty())
                line.productName = textFormField(*variantProduct, "name").value_or(QString());
            if (line.productId.isEmpty()) line.productId = idOf(variantProduct);
        }
    } else if (variant && !variant->is_null()) {
        // A plain id brings no label or codes; an empty one is stored as no variant.
        line.variantId = nonEmpty(idOf(variant));
    }
    // Last on purpose: a code from the expanded objects takes precedence over the line's own.
    if (!line.hsCode) line.hsCode = textField(json, "hs_code");

    line.id = idOf(firstPresent(json, {"_id", "id"}));
    // The second key is used only if "quantity" is missing or null; a "quantity" that is present
    // but unreadable gives 0.
    line.quantity = integerRule(firstPresent(json, {"quantity", "quantity_ordered"}));
    line.quantityShipped = integerRule(fieldOf(json, "quantity_shipped"));
    line.unitPrice = numberRule(fieldOf(json, "unit_price"));
    line.lineTotal = numberRule(firstPresent(json, {"total_price", "line_total"}));
    return line;
}

ShipmentModel ShipmentModel::fromJson(const Json &json) {
    ShipmentModel s;
    s.id = firstText(json, {"_id", "id"}).value_or(QString());
    s.trackingNumber = textField(json, "tracking_number");
    s.carrierId = textField(json, "carrier_id");
    s.statusText = textField(json, "status").value_or(QStringLiteral("PENDING"));
    s.createdAt = dateField(json, "created_at");
    return s;
}

ShipmentEntity ShipmentModel::toEntity() const {
    // Copies only the entity part, leaving the raw status text behind, so the enum has to be set
    // from it here.
    ShipmentEntity entity = *this;
    entity.status = shipmentStatusFromWire(statusText);
    return entity;
}

// JSON that is no object does not throw: every lookup finds nothing and the order keeps its
// defaults, "DRAFT" and "PENDING" among them.
SaleOrderModel SaleOrderModel::fromJson(const Json &json) {
    SaleOrderModel m;
    m.id = firstText(json, {"_id", "id"}).value_or(QString());
    m.orderNumber = textField(json, "order_number").value_or(QString());
    m.customerId = textFormField(json, "customer_id");
    m.createdBy = textFormField(json, "created_by");
    m.customerName = textField(json, "customer_name");
    m.customerPhone = textField(json, "customer_phone");
    m.storeId = textFormField(json, "store_id").value_or(QString());
    m.statusText = textField(json, "sale_order_status").value_or(QStringLiteral("DRAFT"));
    m.paymentStatusText = textField(json, "payment_status").value_or(QStringLiteral("PENDING"));
    m.fulfillmentStatusText = textField(json, "fulfillment_status");
    m.totalAmount = numberRule(fieldOf(json, "total_amount"));
    m.subtotal = optionalDecimal(json, "sub_total_amount");
    m.tax = optionalDecimal(json, "tax_amount");
    m.deliveryFee = optionalDecimal(json, "delivery_fee");
    // Tests for presence, not value: a "delivery_fee" of 0 stays 0, and only a missing or null one
    // falls back to "shipping_amount".
    if (!m.deliveryFee) m.deliveryFee = optionalDecimal(json, "shipping_amount");
    m.discount = optionalDecimal(json, "discount_amount");
    m.paymentMethodType = textField(json, "payment_method_type");
    m.paymentProof = paymentProofFromJson(fieldOf(json, "payment_proof"));
    m.shippingAddress = addressFromJson(fieldOf(json, "shipping_address"));
    const Json *cod = fieldOf(json, "is_cod");
    // Only a JSON true counts; the text "true" or the number 1 gives false.
    m.isCod = cod && cod->is_boolean() && cod->get<bool>();
    m.orderSource = textField(json, "order_source");
    m.createdAt = dateField(json, "created_at");
    m.updatedAt = dateField(json, "updated_at");
    m.printedAt = dateField(json, "printed_at");
    if (auto lines = objectList<OrderLineItemModel>(json, "lines")) {
        // Converting to the base type loses nothing, since the line model adds no fields of its
        // own.
        m.lines = QList<OrderLineItem>(lines->cbegin(), lines->cend());
    }
    if (auto shipments = objectList<ShipmentModel>(json, "shipments")) {
        QList<ShipmentEntity> converted;
        // The order's list holds entities, which have no room for the raw status text. It must
        // therefore be mapped now, before the models are dropped.
        for (const auto &s : *shipments) converted.append(s.toEntity());
        m.shipments = converted;
    }
    m.shippingImages = shippingImagesOf(json);
    return m;
}

QList<SaleOrderModel> SaleOrderModel::fromJsonList(const Json &list) {
    QList<SaleOrderModel> out;
    if (!list.is_array()) return out;
    // Skipping applies only to elements that are no objects. An object with a text field of the
    // wrong type throws and ends the whole list.
    for (const Json &entry : list)
        if (entry.is_object()) out.append(fromJson(entry));
    return out;
}

// The three enums are derived from the raw texts only here, so callers that need them should use
// the entity and not the model.
SaleOrderEntity SaleOrderModel::toEntity() const {
    SaleOrderEntity entity = *this;
    entity.status = saleOrderStatusFromWire(statusText);
    entity.paymentStatus = paymentStatusFromWire(paymentStatusText);
    entity.fulfillmentStatus = fulfillmentStatusFromWire(fulfillmentStatusText);
    return entity;
}

ShippingProvinceCount shippingProvinceCountFromJson(const Json &json) {
    ShippingProvinceCount row;
    row.province = textFormField(json, "province").value_or(QString());
    const Json *count = fieldOf(json, "count");
    if (count && !count->is_null()) {
        // Unlike the amounts of an order, a count sent as text is an error and not a 0. Missing or
        // null leaves the row's default.
        if (!count->is_number()) throw JsonReadError(QStringLiteral("\"count\" must be a number"));
        row.count = clampToInt(count->get<double>());
    }
    return row;
}

} // namespace order
