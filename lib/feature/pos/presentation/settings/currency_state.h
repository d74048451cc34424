#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class CurrencyStatus { idle, loading, loaded, saving, error };

// The currency settings being shown or edited, and the rate audit.
struct CurrencyState {
    CurrencyStatus status = CurrencyStatus::idle;
    CurrencySettingsEntity settings;
    QList<CurrencyAuditLogEntry> auditLog;
    std::optional<QString> errorMessage;
    bool hasUnsavedChanges = false;

    // The page hears every published state, also one that repeats the current values.
    bool operator==(const CurrencyState &) const { return false; }
    bool sameAs(const CurrencyState &other) const {
        return status == other.status && settings == other.settings && auditLog == other.auditLog &&
               errorMessage == other.errorMessage && hasUnsavedChanges == other.hasUnsavedChanges;
    }
};

} // namespace pos
