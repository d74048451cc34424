/*
 * Holds each JSON value behind a shared pointer to const, with one common null for
 * default-constructed values.
 */
#include "core/utils/json_value.h"

#include <nlohmann/json.hpp>

namespace {
const std::shared_ptr<const Json> &nullValue() {
    static const auto null = std::make_shared<const Json>(nullptr);
    return null;
}
} // namespace

JsonValue::JsonValue() : value_(nullValue()) {}

JsonValue::JsonValue(Json value) : value_(std::make_shared<const Json>(std::move(value))) {}

bool JsonValue::operator==(const JsonValue &other) const {
    // Copies share a pointer, which spares comparing the contents.
    return value_ == other.value_ || *value_ == *other.value_;
}
