#pragma once

#include "core/services/record_adapter.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QString>

namespace pos {

// A printer profile as the box keeps it (record type 71).
struct StoredPrinterProfile {
    QString id;
    QString name;
    QString configJson;   // the configuration's JSON as text
    QString templateJson; // the template's JSON as text
    bool isDefault = false;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;

    // Times are cut to whole milliseconds.
    static StoredPrinterProfile fromEntity(const PrinterProfileEntity &profile);
    // Throws JsonReadError when a JSON text cannot be read or a time is out of range.
    PrinterProfileEntity toEntity() const;
    PrinterConfig config() const;
    StoredPrinterProfile withDefault(bool isDefault, qint64 updatedAtMs) const;

    bool operator==(const StoredPrinterProfile &) const = default;
};

// Field-numbered layout: 0 id, 1 name, 2 configJson, 3 templateJson (texts), 4 isDefault
// (boolean), 5 createdAtMs, 6 updatedAtMs (integers). All seven are required; unknown numbers are
// skipped.
class StoredPrinterProfileAdapter final : public TypedRecordAdapter<StoredPrinterProfile> {
public:
    int typeId() const override { return 71; }

protected:
    QByteArray encode(const StoredPrinterProfile &record) const override;
    StoredPrinterProfile decode(const QByteArray &bytes) const override;
};

} // namespace pos
