#pragma once

#include "core/utils/json_value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pos {

enum class BakongStatus { idle, generating, ready, polling, paid, failed, expired };

// One KHQR payment as the payment dialog follows it.
struct BakongState {
    BakongStatus status = BakongStatus::idle;
    std::optional<QString> id;
    std::optional<QString> qrString;
    std::optional<QString> md5;
    double amount = 0.0;
    QString currency = QStringLiteral("USD");
    std::optional<QString> merchantName;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> apiStatus;  // trimmed, lower-case
    std::optional<QString> transactionId;
    std::optional<QString> errorMessage;
    std::optional<JsonValue> paymentData; // the whole status answer of a paid payment

    bool operator==(const BakongState &) const = default;
};

} // namespace pos
