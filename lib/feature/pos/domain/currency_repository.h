#pragma once

#include "core/services/currency_settings_reader.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace pos {

// The store's currency settings on this machine, and the audit of manual rate changes.
// Its reading side is what other features see.
class CurrencyRepository : public CurrencySettingsReader {
public:
    // Throws when the preference store does not take the text.
    virtual QCoro::Task<> saveSettings(CurrencySettingsEntity settings) = 0;
    // One audit record and one rate-history record of the same instant.
    virtual QCoro::Task<> recordRateChange(QString changedBy, SupportedCurrency currency, bool isManual,
                                           double newRate, double oldRate) = 0;
    // The newest 100 entries, newest first; throws when a stored record cannot be read.
    virtual QCoro::Task<QList<CurrencyAuditLogEntry>> getAuditLog() = 0;
};

} // namespace pos
