/*
 * Builds the POS records (terminals, shifts, variants, products, promotions and customers) from
 * API JSON. Each `fromJson` fills a fresh model through the shared readers, with defaults for what
 * is absent. Products take the most work: inventory rows are summed first, laid over the variants,
 * added up to the product's stock, and checked for negative values once all figures are final. The
 * list readers skip entries that are not objects, but an exception from one record ends the whole
 * list.
 */
#include "feature/pos/data/pos_record_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/json_checks.h"
#include "feature/pos/data/pos_json_readers.h"

#include <QHash>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace pos {

namespace {
std::optional<QString> text(const Json &json, const char *key) { return memberText(json, key); }

// The second key is not looked at when the first holds a text, even an empty one.
std::optional<QString> textOr(const Json &json, const char *key, const char *fallbackKey) {
    if (auto first = text(json, key)) return first;
    return text(json, fallbackKey);
}

// Stricter than the number readers: 1 or "true" throws. None is kept apart from false so that the
// caller can choose its own default.
std::optional<bool> boolean(const Json &json, const char *key) {
    const Json &value = member(json, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_boolean())
        throw JsonReadError(QStringLiteral("field \"%1\" must be a boolean, found %2")
                                .arg(QLatin1String(key), QString::fromUtf8(value.type_name())));
    return value.get<bool>();
}

// The argument order is the order of preference. A 0 counts as present, so a stock of 0 under `a`
// is not overruled by `b` or `c`.
const Json &firstPresent(const Json &json, const char *a, const char *b, const char *c) {
    const Json &first = memberOr(json, a, b);
    return first.is_null() ? member(json, c) : first;
}

// The counter sells at no price below zero and counts no stock below zero.
void requireSellable(const PosVariantEntity &variant, const QString &product) {
    const QString label = variant.name.isEmpty() ? variant.id : variant.name;
    // Names the record for the error message: product "Tea" with variant "Large" gives "Tea
    // (Large)", and if either is empty the other stands alone.
    const QString record = label.isEmpty() ? product : product.isEmpty() ? label : product + QStringLiteral(" (%1)").arg(label);
    json::requireNotBelowZero(variant.price, record, "price");
    json::requireNotBelowZero(double(variant.stockQty), record, "stock_qty");
}

// The rows point at members of the entity, and `readFields` applies them to the model built on it,
// which is why it takes the two types separately.
constexpr TextField<PosTerminalEntity> kTerminalTexts[] = {
    {"code", &PosTerminalEntity::code},
    {"warehouse_id", &PosTerminalEntity::warehouseId},
};
constexpr DateField<PosTerminalEntity> kTerminalDates[] = {
    {"last_seen_at", &PosTerminalEntity::lastSeenAt},
    {"created_at", &PosTerminalEntity::createdAt},
    {"updated_at", &PosTerminalEntity::updatedAt},
};
constexpr TextField<PosCustomerEntity> kCustomerTexts[] = {
    {"phone", &PosCustomerEntity::phone},
    {"email", &PosCustomerEntity::email},
    {"tier", &PosCustomerEntity::tier},
};
} // namespace

// --- terminal ---

PosTerminalModel PosTerminalModel::fromJson(const Json &json) {
    PosTerminalModel m;
    m.id = readId(json);
    m.name = text(json, "name").value_or(QString());
    readFields(json, m, kTerminalTexts);
    m.status = posTerminalStatusFromString(text(json, "status"));
    readFields(json, m, kTerminalDates);
    return m;
}

QList<PosTerminalModel> PosTerminalModel::fromJsonList(const Json &list) { return readObjects(list, &fromJson); }

// --- shift ---

PosShiftModel PosShiftModel::fromJson(const Json &json) {
    PosShiftModel m;
    m.id = readId(json);
    m.terminalId = text(json, "terminal_id").value_or(QString());
    m.cashierId = text(json, "cashier_id").value_or(QString());
    m.openingFloat = parseDouble(member(json, "opening_float"));
    // Null leaves `closingCash` unset, which keeps a shift without a count apart from one counted
    // at 0. A value that is present but unreadable gives 0.
    const Json &closing = member(json, "closing_cash");
    if (!closing.is_null()) m.closingCash = parseDouble(closing);
    m.rawStatus = text(json, "status").value_or(QStringLiteral("OPEN"));
    // Without a readable date the moment of reading is used, so two reads of the same record can
    // differ.
    m.openedAt = readDate(member(json, "opened_at")).value_or(QDateTime::currentDateTime());
    m.closedAt = readDate(member(json, "closed_at"));
    // Needs `rawStatus` set above, so a missing status is parsed as "OPEN".
    m.status = parseShiftStatus(m.rawStatus);
    m.notes = text(json, "notes");
    return m;
}

// --- variant ---

PosVariantModel PosVariantModel::fromJson(const Json &json) {
    PosVariantModel m;
    // Read before the name, which may have to be made from them. Values of any JSON type are
    // accepted: a 42 becomes "42".
    const Json &attributes = memberOr(json, "attributes", "options");
    if (attributes.is_object())
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            m.attributes.append({json::qstr(it.key()), anyText(it.value())});

    m.name = text(json, "name").value_or(QString()).trimmed();
    // A nameless variant is called after its attributes, so Size = M alone gives "Size: M" and
    // several are joined by the dot. Without attributes the SKU serves, and the name stays empty
    // if that is missing too.
    if (m.name.isEmpty()) {
        if (!m.attributes.isEmpty()) {
            QStringList parts;
            for (const auto &[name, value] : m.attributes) parts.append(name + QStringLiteral(": ") + value);
            m.name = parts.join(QStringLiteral(" • "));
        } else {
            m.name = text(json, "sku").value_or(QString()).trimmed();
        }
    }
    m.id = readId(json);
    m.sku = text(json, "sku");
    m.price = parseDouble(member(json, "price"));
    // This is the variant's own figure; the product reader replaces it when inventory rows name
    // the variant.
    m.stockQty = parseInt(firstPresent(json, "stock_qty", "stockQty", "stock"));
    return m;
}

// --- product ---

PosProductModel PosProductModel::fromJson(const Json &json) {
    PosProductModel m;
    const QString named = text(json, "name").value_or(QString()).trimmed();
    // Used in error messages alone; the model's name is read again further down, untrimmed.
    const QString record = named.isEmpty() ? readId(json) : named;
    const Json &inventories = member(json, "inventories");
    // Three sums over the same rows. With rows A 3, A 2 and one of 4 whose variant is null,
    // `perVariant` holds A = 5, `rowsWithoutVariant` is 4 and `allRows` is 9.
    QHash<QString, qint64> perVariant;
    qint64 allRows = 0;
    qint64 rowsWithoutVariant = 0;
    if (inventories.is_array()) {
        for (const Json &row : inventories) {
            if (!row.is_object()) continue;
            const qint64 quantity = parseInt(member(row, "quantity"));
            // Checked row by row, since a -2 beside a 10 would vanish in the sum.
            json::requireNotBelowZero(double(quantity), record, "inventories.quantity");
            const Json &variantId = member(row, "variant_id");
            if (variantId.is_string() && !variantId.get_ref<const std::string &>().empty())
                perVariant[json::qstr(variantId.get<std::string>())] += quantity;
            if (variantId.is_null()) rowsWithoutVariant += quantity;
            allRows += quantity;
        }
    }

    const Json &variants = member(json, "variants");
    if (variants.is_array()) {
        for (const Json &entry : variants) {
            if (!entry.is_object()) continue;
            PosVariantEntity variant = PosVariantModel::fromJson(entry);
            // Inventory rows overrule the stock stated in the variant; a variant without rows
            // keeps its own. This must happen before the sum over the variants below.
            if (auto it = perVariant.constFind(variant.id); it != perVariant.constEnd()) variant.stockQty = *it;
            m.variants.append(std::move(variant));
        }
    }

    // A flag that is given wins over the list. The default needs `m.variants` already filled, and
    // the stock rule below depends on the result.
    m.hasVariants = boolean(json, "has_variants").value_or(!m.variants.isEmpty());

    if (inventories.is_array()) {
        if (m.hasVariants) {
            // Continuing the example, A with 5, a variant B without rows but with its own stock of
            // 1, and the 4 loose pieces make 10. Rows of a variant that is not listed are not part
            // of this sum.
            qint64 sum = rowsWithoutVariant;
            for (const auto &variant : m.variants) sum += variant.stockQty;
            m.stockQty = sum;
        } else {
            m.stockQty = allRows;
        }
    } else {
        m.stockQty = parseInt(firstPresent(json, "stock", "stock_qty", "stockQty"));
    }

    const Json &scanned = member(json, "variant");
    if (scanned.is_object()) {
        // Copied because the stock is put in before parsing and the source is const.
        Json copy = scanned;
        const QString scannedId = readId(copy);
        if (auto it = perVariant.constFind(scannedId); it != perVariant.constEnd())
            copy["stock_qty"] = *it;
        else if (!copy.contains("stock_qty") && !copy.contains("stockQty") && !copy.contains("stock"))
            copy["stockQty"] = m.stockQty;
        m.scannedVariant = PosVariantModel::fromJson(copy);
    }

    // No thumbnail (absent or empty): the cover picture, marked as such or else the first one.
    auto given = [](std::optional<QString> address) {
        return address && !address->isEmpty() ? address : std::nullopt;
    };
    m.imageUrl = given(text(json, "thumbnail_url"));
    if (!m.imageUrl) m.imageUrl = given(textOr(json, "thumbnailUrl", "image_url"));
    if (!m.imageUrl) {
        const Json &images = member(json, "images");
        if (images.is_array()) {
            // `first` keeps the first usable address, `last` that of the latest image object, even
            // if empty or unset. Without a usable cover `first` is taken; if there is none, `last`
            // decides whether the result is an empty text or unset.
            std::optional<QString> last;
            std::optional<QString> first;
            for (const Json &image : images) {
                if (!image.is_object()) continue;
                auto candidate = text(image, "thumbnail_url");
                if (!candidate) candidate = textOr(image, "thumbnailUrl", "url");
                last = candidate;
                // Comes before the cover test, so a cover without an address does not end the
                // search.
                if (!given(candidate)) continue;
                if (!first) first = candidate;
                const Json &cover = member(image, "is_cover");
                // Other types are ignored here rather than refused, unlike in `boolean`.
                if (cover.is_boolean() && cover.get<bool>()) {
                    m.imageUrl = candidate;
                    break;
                }
            }
            if (!m.imageUrl) m.imageUrl = first ? first : last;
        }
    }

    m.id = readId(json);
    m.name = text(json, "name").value_or(QString());
    m.barcode = text(json, "barcode");
    m.sku = text(json, "sku");
    m.price = parseDouble(memberOr(json, "selling_price", "price"));
    m.categoryId = textOr(json, "primary_category_id", "category_id");
    // The checks wait until here because stock and variants are settled by now. The scanned
    // variant is checked on its own, since it is parsed from a separate copy and not taken from
    // the list.
    json::requireNotBelowZero(m.price, record, "selling_price");
    json::requireNotBelowZero(double(m.stockQty), record, "stock");
    for (const auto &variant : m.variants) requireSellable(variant, record);
    if (m.scannedVariant) requireSellable(*m.scannedVariant, record);
    return m;
}

QList<PosProductModel> PosProductModel::fromJsonList(const Json &list) { return readObjects(list, &fromJson); }

// --- promotion ---

PosPromotionModel PosPromotionModel::fromJson(const Json &json) {
    PosPromotionModel m;
    // Ids of any JSON type are taken as text, so a number 42 becomes "42". Anything but an array
    // leaves the list empty.
    const Json &ids = member(json, "applicable_product_ids");
    if (ids.is_array())
        for (const Json &id : ids) m.applicableProductIds.append(anyText(id));
    m.id = readId(json);
    m.name = text(json, "name").value_or(QString());
    // The default is set on the raw text, so a promotion without a type goes through
    // `parsePromotionType` as "fixed".
    m.rawType = text(json, "type").value_or(QStringLiteral("fixed"));
    m.type = parsePromotionType(m.rawType);
    m.value = parseDouble(member(json, "value"));
    m.minPurchase = parseDouble(member(json, "min_purchase"));
    return m;
}

// --- customer ---

PosCustomerModel PosCustomerModel::fromJson(const Json &json) {
    PosCustomerModel m;
    m.id = readId(json);
    m.name = text(json, "name").value_or(QString());
    readFields(json, m, kCustomerTexts);
    // Missing points give 0, as in a stored draft, but here digits held as text are accepted too.
    m.loyaltyPoints = parseInt(member(json, "loyalty_points"));
    m.pointsValue = parseDouble(member(json, "points_value"));
    return m;
}

QList<PosCustomerModel> PosCustomerModel::fromJsonList(const Json &list) { return readObjects(list, &fromJson); }

} // namespace pos
