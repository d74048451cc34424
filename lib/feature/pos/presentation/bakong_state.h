#pragma once

#include "core/utils/json.h"
#include "feature/pos/presentation/cart_state.h"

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
    std::optional<Json> paymentData;   // the whole status answer of a paid payment

    struct Changes {
        std::optional<BakongStatus> status{};
        Nullable<QString> id{};
        std::optional<std::optional<QString>> qrString{};
        std::optional<std::optional<QString>> md5{};
        std::optional<double> amount{};
        std::optional<QString> currency{};
        std::optional<std::optional<QString>> merchantName{};
        Nullable<QDateTime> expiresAt{};
        Nullable<QString> apiStatus{};
        Nullable<QString> transactionId{};
        Nullable<QString> errorMessage{};
        Nullable<Json> paymentData{};
    };
    BakongState copyWith(Changes c) const {
        BakongState next = *this;
        if (c.status) next.status = *c.status;
        next.id = c.id.apply(id);
        if (c.qrString) next.qrString = *c.qrString;
        if (c.md5) next.md5 = *c.md5;
        if (c.amount) next.amount = *c.amount;
        if (c.currency) next.currency = *c.currency;
        if (c.merchantName) next.merchantName = *c.merchantName;
        next.expiresAt = c.expiresAt.apply(expiresAt);
        next.apiStatus = c.apiStatus.apply(apiStatus);
        next.transactionId = c.transactionId.apply(transactionId);
        next.errorMessage = c.errorMessage.apply(errorMessage);
        next.paymentData = c.paymentData.apply(paymentData);
        return next;
    }

    bool operator==(const BakongState &) const = default;
};

} // namespace pos
