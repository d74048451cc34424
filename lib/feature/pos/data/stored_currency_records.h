#pragma once

// Stored currency records in the box store's field-numbered layout; the printer profile record
// lives in printing/stored_printer_profile.h.

#include "core/services/box_store.h"
#include "core/services/field_record.h"
#include "core/services/record_adapter.h"
#include "core/utils/json_value.h"
#include "feature/pos/printing/stored_printer_profile.h"

namespace pos {

struct StoredCurrencyAuditLogEntry {
    JsonValue json;
    bool operator==(const StoredCurrencyAuditLogEntry &) const = default;
};
struct StoredExchangeRate {
    JsonValue json;
    bool operator==(const StoredExchangeRate &) const = default;
};

// The readers behind the adapters below, out of line so that this header needs no JSON library.
JsonValue parseJsonRecord(const QByteArray &bytes);
JsonValue decodeFieldRecord(const QByteArray &bytes);

template <class T, int Id>
class JsonRecordAdapter : public TypedRecordAdapter<T> {
public:
    int typeId() const override { return Id; }

protected:
    QByteArray encode(const T &record) const override { return json::dump(*record.json); }
    T decode(const QByteArray &bytes) const override { return T{parseJsonRecord(bytes)}; }
};

// Records held as numbered fields ("0", "1", ...) written in the field-numbered layout.
template <class T, int Id>
class FieldRecordAdapter : public TypedRecordAdapter<T> {
public:
    int typeId() const override { return Id; }

protected:
    QByteArray encode(const T &record) const override { return field_record::encode(*record.json); }
    T decode(const QByteArray &bytes) const override { return T{decodeFieldRecord(bytes)}; }
};

class StoredCurrencyAuditLogEntryAdapter final : public FieldRecordAdapter<StoredCurrencyAuditLogEntry, 72> {};
class StoredExchangeRateAdapter final : public FieldRecordAdapter<StoredExchangeRate, 73> {};

} // namespace pos
