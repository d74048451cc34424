/*
 * Splits a JSON object whose "variants" is an array into its other fields and a list of separately
 * held rows, and joins them again when the whole is read. An index of zero or more in rowsAt_ goes
 * together with a non-null whole_, the cell that caches the joined object for all copies.
 * Operations that change a value build a new holder with a fresh cell, so a cached object never
 * shows outdated entries.
 */
#include "feature/product/presentation/edit_entries.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace product {

namespace {

constexpr const char *kRowsKey = "variants";

// Where `key` stands among the object's keys; -1 when it has none.
qsizetype indexOfKey(const Json &object, const std::string &key) {
    qsizetype index = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++index)
        if (it.key() == key) return index;
    return -1;
}

// `fields` with "variants" set to `list` as the key of that index.
Json withListAt(const Json &fields, qsizetype at, Json list) {
    // With fields {a, c} and index 1 the result is {a, variants, c}. An index at or past the
    // number of fields is not met in the loop, and the list is appended after it, so it is moved
    // exactly once.
    Json whole = Json::object();
    qsizetype index = 0;
    for (auto it = fields.begin(); it != fields.end(); ++it, ++index) {
        if (index == at) whole.emplace(kRowsKey, std::move(list));
        whole.emplace(it.key(), Json(it.value()));
    }
    if (index <= at) whole.emplace(kRowsKey, std::move(list));
    return whole;
}

} // namespace

struct EditEntries::Whole {
    std::optional<Json> json;
};

EditEntries::EditEntries() : EditEntries(Json::object()) {}

EditEntries::EditEntries(Json entries) {
    // For anything but an object, the iterator is set to end() so that the next test stops before
    // looking at a list.
    const auto list = entries.is_object() ? entries.find(kRowsKey) : entries.end();
    if (list == entries.end() || !list->is_array()) {
        fields_ = JsonValue(std::move(entries));
        return;
    }
    // The index has to be taken while the list is still among the keys; the rows are then moved
    // out and the emptied entry erased.
    rowsAt_ = indexOfKey(entries, kRowsKey);
    rows_.reserve(qsizetype(list->size()));
    for (auto &row : *list) rows_ << JsonValue(std::move(row));
    entries.erase(kRowsKey);
    fields_ = JsonValue(std::move(entries));
    whole_ = std::make_shared<Whole>();
}

EditEntries::EditEntries(const JsonValue &entries) {
    const Json &whole = *entries;
    const auto list = whole.is_object() ? whole.find(kRowsKey) : whole.end();
    if (list == whole.end() || !list->is_array()) fields_ = entries;  // shared as it is
    else *this = EditEntries(Json(whole));
}

const Json &EditEntries::get() const {
    if (!keepsRows()) return *fields_;
    // The cell is reached through a pointer, so this const method can fill it. The returned
    // reference lives only as long as a holder sharing the cell.
    if (!whole_->json) {
        Json list = Json::array();
        for (const JsonValue &row : rows_) list.push_back(*row);
        whole_->json = withListAt(*fields_, rowsAt_, std::move(list));
    }
    return *whole_->json;
}

EditEntries EditEntries::with(const std::string &key, const JsonValue &value) const {
    if (key == kRowsKey) {
        // Not the way a row changes: the new value goes in the list's place and is taken apart anew.
        if (keepsRows()) return EditEntries(withListAt(*fields_, rowsAt_, *value));
        // A value that is not an object is dropped here, and the result starts from an empty
        // object.
        Json whole = fields_->is_object() ? *fields_ : Json::object();
        whole[key] = *value;
        return EditEntries(std::move(whole));
    }
    EditEntries next;
    Json fields = Json::object();
    bool replaced = false;
    if (fields_->is_object()) {
        for (auto it = fields_->begin(); it != fields_->end(); ++it) {
            const bool same = it.key() == key;
            fields.emplace(it.key(), Json(same ? *value : it.value()));
            replaced = replaced || same;
        }
        // The index stays right, since a replaced key keeps its place and a new one goes behind
        // the others: {a, variants} plus b reads {a, variants, b}.
        next.rowsAt_ = rowsAt_;
        next.rows_ = rows_;
        if (keepsRows()) next.whole_ = std::make_shared<Whole>();
    }
    if (!replaced) fields.emplace(key, Json(*value));
    next.fields_ = JsonValue(std::move(fields));
    return next;
}

EditEntries EditEntries::withVariantRows(QList<JsonValue> rows) const {
    EditEntries next = *this;
    if (!keepsRows()) {
        Json fields = fields_->is_object() ? *fields_ : Json::object();
        next.rowsAt_ = indexOfKey(fields, kRowsKey);
        // Without a "variants" key the list goes last: two fields give index 2. A "variants" that
        // is no list gives up its place to the rows instead.
        if (next.rowsAt_ < 0) next.rowsAt_ = qsizetype(fields.size());
        else fields.erase(kRowsKey);
        next.fields_ = JsonValue(std::move(fields));
    }
    next.rows_ = std::move(rows);
    // The copy above still shares this object's cell, which may already hold the old rows, or has
    // none.
    next.whole_ = std::make_shared<Whole>();
    return next;
}

bool EditEntries::operator==(const EditEntries &other) const {
    // Rows first: unchanged ones are the same objects, so a list of hundreds compares in pointers.
    return rowsAt_ == other.rowsAt_ && rows_ == other.rows_ && fields_ == other.fields_;
}

} // namespace product
