/*
 * Converts a parked sale to its stored JSON and back. Tables of key and member pointer drive both
 * directions: `readStored` and `writeStored` walk the same rows, so a new row is read and written
 * without further code. Reading runs from the text through `posDraftSaleFromJson`, which takes id
 * and dates, lines, customer, the draft's own fields and then the charge, and stops at the first
 * fault with an exception. Faults inside a line, the customer or the charge are rethrown with that
 * part's name in front. Writing goes through `toJson`, which builds the parts in much the same
 * order.
 */
#include "feature/pos/data/pos_draft_sale_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "feature/pos/data/pos_json_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <variant>

namespace pos {

namespace {

// Does not return, so callers can use it as a plain guard and go on with the value as if its type
// were proven.
[[noreturn]] void wrongDraftType(const char *key, const char *expected, const Json &value) {
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3")
                            .arg(QString::fromUtf8(key), QString::fromUtf8(expected), QString::fromUtf8(value.type_name())));
}

// A stored null counts as missing here. The result refers into `object`, which must outlive it.
const Json &requireDraftValue(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(QString::fromUtf8(key)));
    return *it;
}

// Digits held as text are refused, although `parseInt` would accept them.
double requireDraftNumber(const Json &object, const char *key) {
    const Json &value = requireDraftValue(object, key);
    if (!value.is_number()) wrongDraftType(key, "a number", value);
    return value.get<double>();
}

// Absent or null gives none; any other value must be a number.
const Json *optionalDraftNumber(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_number()) wrongDraftType(key, "a number", *it);
    return &*it;
}

// The text is wrapped in a JSON value again because `parseApiDateTime` takes one.
QDateTime requireDraftDate(const Json &object, const char *key) {
    const QString text = json::requireString(object, key);
    auto date = parseApiDateTime(Json(json::str(text)));
    if (!date) throw JsonReadError(QStringLiteral("field \"%1\" is not a date").arg(QString::fromUtf8(key)));
    return *date;
}

void requireDraftObject(const Json &value, const QString &what) {
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("%1 must be an object, found %2").arg(what, QString::fromUtf8(value.type_name())));
}

// One stored field of a record, in the order it is written. Texts are required, optional texts
// are written as null when unset, and a number that is not `required` reads as 0 when absent
// (integers keep the integer part of any number).
template <class Record>
struct StoredField {
    const char *key;
    // The alternative held by the variant decides how the field is read and written. A member of a
    // further type needs a new alternative here and a branch in both visitors.
    std::variant<QString Record::*, std::optional<QString> Record::*, qint64 Record::*, double Record::*> member;
    bool required = true;
};

// `std::visit` turns the stored alternative back into a typed member pointer, and the `if
// constexpr` chain compiles just the branch for that type. Fields are filled in table order, so a
// throw leaves the record partly filled; callers let the exception discard it.
template <class Record, std::size_t N>
void readStored(const Json &object, Record &record, const StoredField<Record> (&fields)[N]) {
    for (const auto &field : fields) {
        const char *key = field.key;
        std::visit(
            [&](auto member) {
                auto &out = record.*member;
                using T = std::remove_reference_t<decltype(out)>;
                if constexpr (std::is_same_v<T, QString>) {
                    out = json::requireString(object, key);
                } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
                    out = json::optString(object, key);
                } else if (field.required) {
                    if constexpr (std::is_same_v<T, qint64>) {
                        // Called for its check alone. The value is read again by `parseInt`
                        // because a trip through double would round large integers:
                        // 9007199254740993 would come back as 9007199254740992.
                        requireDraftNumber(object, key);
                        out = parseInt(object.at(key));
                    } else {
                        out = requireDraftNumber(object, key);
                    }
                } else {
                    // An absent key gives 0, while a number such as 12.9 gives 12 for an integer
                    // member and 12.9 for a real one. A present value of another type still
                    // throws.
                    const Json *value = optionalDraftNumber(object, key);
                    if constexpr (std::is_same_v<T, qint64>)
                        out = value ? parseInt(*value) : 0;
                    else
                        out = value ? value->get<double>() : 0.0;
                }
            },
            field.member);
    }
}

// Writes every row, whatever its `required` flag says, so optional numbers are stored as 0 rather
// than left out. Assigning by key replaces a value already present under it.
template <class Record, std::size_t N>
void writeStored(Json &out, const Record &record, const StoredField<Record> (&fields)[N]) {
    for (const auto &field : fields) {
        std::visit(
            [&](auto member) {
                const auto &value = record.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QString>)
                    out[field.key] = json::str(value);
                else if constexpr (std::is_same_v<T, std::optional<QString>>)
                    out[field.key] = json::orNull(value);
                else
                    out[field.key] = value;
            },
            field.member);
    }
}

using StoredLine = PosCartItemEntity;
// The keys are the stored format: renaming one makes sales already in the box fail on a required
// field, or lose an optional one without notice.
const StoredField<StoredLine> kLineFields[] = {
    {"product_id", &StoredLine::productId},
    {"variant_id", &StoredLine::variantId},
    {"name", &StoredLine::name},
    {"variant_name", &StoredLine::variantName},
    {"sku", &StoredLine::sku},
    {"qty", &StoredLine::qty},
    {"unit_price", &StoredLine::unitPrice},
    {"discount_pct", &StoredLine::discountPct},
    {"line_total", &StoredLine::lineTotal},
    {"image_url", &StoredLine::imageUrl}, // older entries: "thumbnail_url"
};

using StoredCustomer = PosCustomerEntity;
// The two points rows are not required, so a stored customer without them still loads, with 0
// points and value 0.
const StoredField<StoredCustomer> kCustomerFields[] = {
    {"id", &StoredCustomer::id},
    {"name", &StoredCustomer::name},
    {"phone", &StoredCustomer::phone},
    {"email", &StoredCustomer::email},
    {"tier", &StoredCustomer::tier},
    {"loyalty_points", &StoredCustomer::loyaltyPoints, false},
    {"points_value", &StoredCustomer::pointsValue, false},
};

// The draft's own fields after its lines and customer.
using StoredDraft = PosDraftSaleModel;
// The amounts are stored and read back as they are; nothing here recomputes the total from the
// lines.
const StoredField<StoredDraft> kDraftFields[] = {
    {"coupon_code", &StoredDraft::couponCode},
    {"loyalty_points_used", &StoredDraft::loyaltyPointsUsed, false},
    {"subtotal", &StoredDraft::subtotal},
    {"discount_amount", &StoredDraft::discountAmount},
    {"tax_amount", &StoredDraft::taxAmount},
    {"total", &StoredDraft::total},
    {"cashier_id", &StoredDraft::cashierId},
    {"cashier_name", &StoredDraft::cashierName},
    {"terminal_id", &StoredDraft::terminalId},
    {"shift_id", &StoredDraft::shiftId},
    {"notes", &StoredDraft::notes},
};

PosCartItemEntity readDraftLine(const Json &line) {
    requireDraftObject(line, QStringLiteral("a line"));
    PosCartItemEntity item;
    readStored(line, item, kLineFields);
    // Runs after the table so that `image_url` wins when both keys exist. The writer knows just
    // the new key, so saving such a sale again moves the address over.
    if (!item.imageUrl) item.imageUrl = json::optString(line, "thumbnail_url");
    return item;
}

// Local time with its offset: "2026-12-15T20:05:09.120+07:00".
std::string draftDateText(const QDateTime &value) {
    // The offset is taken from the converted value, not from the current time, so a date on the
    // other side of a daylight saving change gets the offset that held then. Milliseconds are
    // kept, which matters because lists are sorted by `updatedAt`.
    const QDateTime local = value.toLocalTime();
    return json::str(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + formatTzOffset(local.offsetFromUtc()));
}

} // namespace

// The parameter `json` does not clash with the namespace `json`: a name before `::` is looked up
// among namespaces and types, not variables.
PosDraftSaleModel posDraftSaleFromJson(const Json &json) {
    requireDraftObject(json, QStringLiteral("a parked sale"));
    PosDraftSaleModel model;
    model.id = json::requireString(json, "id");
    model.createdAt = requireDraftDate(json, "created_at");
    model.updatedAt = requireDraftDate(json, "updated_at");

    auto items = json.find("items");
    // Absent or null means a sale without lines; any other value that is not a list is refused.
    if (items != json.end() && !items->is_null()) {
        if (!items->is_array()) wrongDraftType("items", "a list", *items);
        int index = 0;
        for (const Json &line : *items) {
            try {
                model.items.append(readDraftLine(line));
            } catch (const JsonReadError &e) {
                // Positions count from 0: a text as quantity in the third line reads `items[2]:
                // field "qty" must be a number, found string`. The message goes in last, so a
                // percent sign inside it is not taken for a placeholder.
                throw JsonReadError(QStringLiteral("items[%1]: %2").arg(index).arg(e.message));
            }
            ++index;
        }
    }

    auto customer = json.find("customer");
    if (customer != json.end() && !customer->is_null()) {
        if (!customer->is_object()) wrongDraftType("customer", "an object", *customer);
        try {
            PosCustomerEntity entity;
            // Filled as a separate object first, since `model.customer` is an optional that is
            // empty up to here.
            readStored(*customer, entity, kCustomerFields);
            model.customer = std::move(entity);
        } catch (const JsonReadError &e) {
            throw JsonReadError(QStringLiteral("customer: %1").arg(e.message));
        }
    }

    readStored(json, model, kDraftFields);

    auto charge = json.find("charge");
    if (charge != json.end() && !charge->is_null()) {
        if (!charge->is_object()) wrongDraftType("charge", "an object", *charge);
        try {
            // Trimming makes a reference of blanks equal to none, which then lifts the demand for
            // a request below.
            model.charge.clientReference = json::requireString(*charge, "client_reference").trimmed();
            // An attempt without the request it posted could never be told from another.
            const auto request = charge->find("request");
            // A null request counts as not posted. Thus reference "A1" with a null request throws,
            // while an empty reference with a null request passes.
            const bool posted = request != charge->end() && !request->is_null();
            if (posted && !request->is_object()) wrongDraftType("request", "an object", *request);
            if (!model.charge.clientReference.isEmpty() && !posted)
                throw JsonReadError(QStringLiteral("missing required field \"request\""));
            if (posted) model.charge.request = *request;
            // The default applies to an absent key alone: a stored null is returned as null and
            // fails the boolean check, unlike the null `confirmed_attempts` below. `value` returns
            // a copy, kept alive by the reference until the block ends.
            const Json &conflicted = charge->value("conflicted", Json(false));
            if (!conflicted.is_boolean()) wrongDraftType("conflicted", "true or false", conflicted);
            model.charge.conflicted = conflicted.get<bool>();
            const Json *attempts = optionalDraftNumber(*charge, "confirmed_attempts");
            // Negative counts are raised to 0, so a stored -3 reads as 0, the same as an absent
            // key.
            model.charge.confirmedAttempts = attempts ? std::max<qint64>(parseInt(*attempts), 0) : 0;
        } catch (const JsonReadError &e) {
            throw JsonReadError(QStringLiteral("charge: %1").arg(e.message));
        }
    }
    return model;
}

PosDraftSaleModel posDraftSaleFromJsonString(const QString &text) {
    return posDraftSaleFromJson(json::parse(text.toUtf8()));
}

// The counterpart of `posDraftSaleFromJson`; a key changed here must be changed there too, as id,
// dates, items, customer and charge are not covered by the tables.
Json toJson(const PosDraftSaleModel &draft) {
    Json out = Json::object();
    out["id"] = json::str(draft.id);
    out["created_at"] = draftDateText(draft.createdAt);
    out["updated_at"] = draftDateText(draft.updatedAt);
    Json lines = Json::array();
    for (const auto &item : draft.items) {
        Json line = Json::object();
        writeStored(line, item, kLineFields);
        lines.push_back(std::move(line));
    }
    out["items"] = std::move(lines);
    // Stays null for a sale without a customer, so the key is written all the same and the reader
    // takes it as no customer.
    Json customer(nullptr);
    if (draft.customer) {
        customer = Json::object();
        writeStored(customer, *draft.customer, kCustomerFields);
    }
    out["customer"] = std::move(customer);
    writeStored(out, draft, kDraftFields);
    Json charge(nullptr);
    // An empty charge is stored as null, and the reader then leaves the model's default charge in
    // place. Otherwise the four keys are written together, as the reader demands a request beside
    // a reference.
    if (!draft.charge.isEmpty()) {
        charge = Json::object();
        charge["client_reference"] = json::str(draft.charge.clientReference);
        charge["request"] = draft.charge.request.get();
        charge["conflicted"] = draft.charge.conflicted;
        charge["confirmed_attempts"] = draft.charge.confirmedAttempts;
    }
    out["charge"] = std::move(charge);
    return out;
}

QString toJsonString(const PosDraftSaleModel &draft) { return QString::fromUtf8(json::dump(toJson(draft))); }

} // namespace pos
