#include "feature/pos/data/stored_currency_records.h"

#include <nlohmann/json.hpp>

namespace pos {

JsonValue parseJsonRecord(const QByteArray &bytes) { return json::parse(bytes); }

JsonValue decodeFieldRecord(const QByteArray &bytes) { return field_record::decode(bytes); }

} // namespace pos
