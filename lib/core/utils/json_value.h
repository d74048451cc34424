#pragma once

#include "core/utils/json.h"

#include <memory>

// A JSON value carried by a record whose header stays free of the JSON library (a product's
// specifications, a notification's data). Immutable and shared, so copies are cheap; equal
// when the values are equal.
class JsonValue {
public:
    JsonValue();  // JSON null
    JsonValue(Json value);  // NOLINT(google-explicit-constructor): records take a Json as it comes

    const Json &get() const { return *value_; }
    const Json &operator*() const { return *value_; }
    const Json *operator->() const { return value_.get(); }

    bool operator==(const JsonValue &other) const;

private:
    std::shared_ptr<const Json> value_;
};
