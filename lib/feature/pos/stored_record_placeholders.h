/*
 * Keeps three kinds of record as bare JSON and gives each an adapter that turns it into bytes and
 * back. The template holds the conversion once, and the final classes only choose a record type
 * and its number.
 */
#pragma once

// Stored printer and currency records: their JSON text, until the real layouts land.

#include "core/services/box_store.h"
#include "core/services/record_adapter.h"
#include "core/utils/json.h"

namespace pos {

struct StoredPrinterProfile {
    Json json;
    bool operator==(const StoredPrinterProfile &) const = default;
};
struct StoredCurrencyAuditLogEntry {
    Json json;
    bool operator==(const StoredCurrencyAuditLogEntry &) const = default;
};
struct StoredExchangeRate {
    Json json;
    bool operator==(const StoredExchangeRate &) const = default;
};

// T must be an aggregate starting with its Json member: encode reads record.json, and decode
// brace-initialises T from the parsed bytes.
template <class T, int Id>
class JsonRecordAdapter : public TypedRecordAdapter<T> {
public:
    int typeId() const override { return Id; }

protected:
    QByteArray encode(const T &record) const override { return json::dump(record.json); }
    T decode(const QByteArray &bytes) const override { return T{json::parse(bytes)}; }
};

class StoredPrinterProfileAdapter final : public JsonRecordAdapter<StoredPrinterProfile, 71> {};
class StoredCurrencyAuditLogEntryAdapter final : public JsonRecordAdapter<StoredCurrencyAuditLogEntry, 72> {};
class StoredExchangeRateAdapter final : public JsonRecordAdapter<StoredExchangeRate, 73> {};

} // namespace pos
