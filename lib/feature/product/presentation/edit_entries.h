#pragma once

#include "core/utils/json_value.h"

#include <QList>

#include <memory>
#include <string>

namespace product {

// The edit wizard's entries: a JSON object in insertion order whose "variants" list, when it is
// one, is kept row by row with every row shared. A change to one row copies that row, not the
// list, and two versions compare row by row on identity first. Immutable; copies share.
class EditEntries {
public:
    EditEntries();  // an empty object
    EditEntries(Json entries);  // NOLINT(google-explicit-constructor): the holder takes a Json as it comes
    EditEntries(const JsonValue &entries);  // NOLINT(google-explicit-constructor)

    // The whole object with "variants" in its place: put together on the first read of a value
    // whose rows are kept apart, and shared by its copies. Read on one thread.
    const Json &get() const;
    const Json &operator*() const { return get(); }
    const Json *operator->() const { return &get(); }

    // Every entry but the kept list; all of them when "variants" is no list.
    const Json &fields() const { return *fields_; }
    bool keepsRows() const { return rowsAt_ >= 0; }
    const QList<JsonValue> &variantRows() const { return rows_; }

    // A copy with `key` set to `value`; a "variants" list is taken apart into rows.
    EditEntries with(const std::string &key, const JsonValue &value) const;
    // A copy whose "variants" list is these rows, in the list's place (last when it had none).
    EditEntries withVariantRows(QList<JsonValue> rows) const;

    bool operator==(const EditEntries &other) const;

private:
    JsonValue fields_;
    qsizetype rowsAt_ = -1;  // the list's index among the keys of the whole object
    QList<JsonValue> rows_;
    struct Whole;
    std::shared_ptr<Whole> whole_;  // made with the value while rows are kept, so copies share it
};

} // namespace product
