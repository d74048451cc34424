#pragma once

#include "core/services/currency_settings_entity.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pos {

// One applied dollar-to-riel rate.
struct ExchangeRateEntity {
    SupportedCurrency from = SupportedCurrency::usd;
    SupportedCurrency to = SupportedCurrency::khr;
    double rate = 0.0;
    bool isManual = true;
    QDateTime effectiveAt;

    bool operator==(const ExchangeRateEntity &) const = default;
};

// One recorded rate change.
struct CurrencyAuditLogEntry {
    QString id;
    SupportedCurrency currency = SupportedCurrency::khr;
    double oldRate = 0.0;
    double newRate = 0.0;
    bool isManual = true;
    QString changedBy;
    QDateTime changedAt;
    std::optional<QString> notes;

    bool operator==(const CurrencyAuditLogEntry &) const = default;
};

} // namespace pos
