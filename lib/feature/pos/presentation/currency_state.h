#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/presentation/cart_state.h"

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

    struct Changes {
        std::optional<CurrencyStatus> status{};
        std::optional<CurrencySettingsEntity> settings{};
        std::optional<QList<CurrencyAuditLogEntry>> auditLog{};
        Nullable<QString> errorMessage{};
        std::optional<bool> hasUnsavedChanges{};
    };
    CurrencyState copyWith(Changes changes) const {
        CurrencyState next;
        next.status = changes.status.value_or(status);
        next.settings = changes.settings.value_or(settings);
        next.auditLog = changes.auditLog.value_or(auditLog);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        next.hasUnsavedChanges = changes.hasUnsavedChanges.value_or(hasUnsavedChanges);
        return next;
    }

    // The page hears every published state, also one that repeats the current values.
    bool operator==(const CurrencyState &) const { return false; }
    bool sameAs(const CurrencyState &other) const {
        return status == other.status && settings == other.settings && auditLog == other.auditLog &&
               errorMessage == other.errorMessage && hasUnsavedChanges == other.hasUnsavedChanges;
    }
};

} // namespace pos
