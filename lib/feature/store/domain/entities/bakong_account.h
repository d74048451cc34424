#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace store {

enum class BakongAccountCurrency { usd, khr };

// One receiving account as the server reports it; the status text is carried unchanged.
struct StoreBakongAccountModel {
    QString id;
    QString storeId;
    QString accountId;
    std::optional<QString> phoneNumber;
    std::optional<QString> fullName;
    QString email;
    QString status;
    BakongAccountCurrency currency = BakongAccountCurrency::usd;
    bool isDefault = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const StoreBakongAccountModel &) const = default;
};

// The body of a create; an update (below) may leave the currency out. "metadata" is a JSON object
// in its compact text, so that domain code needs no JSON header.
struct StoreBakongAccountCreateBody {
    QString accountId;
    std::optional<QString> phoneNumber;
    std::optional<QString> fullName;
    QString email;
    std::optional<QString> status;
    BakongAccountCurrency currency = BakongAccountCurrency::usd;
    bool isDefault = false;
    std::optional<QString> metadata;

    bool operator==(const StoreBakongAccountCreateBody &) const = default;
};

struct StoreBakongAccountUpdateBody {
    QString accountId;
    std::optional<QString> phoneNumber;
    std::optional<QString> fullName;
    QString email;
    std::optional<QString> status;
    std::optional<BakongAccountCurrency> currency;
    bool isDefault = false;
    std::optional<QString> metadata;

    bool operator==(const StoreBakongAccountUpdateBody &) const = default;
};

struct BakongVerifyAccountBody {
    QString accountId;
    std::optional<QString> phoneNumber;
    std::optional<QString> fullName;
    QString email;
    BakongAccountCurrency currency = BakongAccountCurrency::usd;

    bool operator==(const BakongVerifyAccountBody &) const = default;
};

// "USD" or "KHR".
QString bakongCurrencyText(BakongAccountCurrency currency);

} // namespace store
