#pragma once

#include "core/enums/shared_enums.h"

#include <QString>

#include <optional>

namespace store {

// The store's public profile. Times stay the server's text: the page shows none of them.
struct StoreModel {
    QString id;
    QString name;
    QString code;
    QString ownerId;
    std::optional<QString> currencyId;
    Status status = Status::active;
    std::optional<KYCStatus> kycStatus;
    std::optional<QString> description;
    std::optional<QString> logo;
    std::optional<QString> bannerUrl;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> contactEmail;
    std::optional<QString> telegramChatId;
    bool isDeleted = false;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const StoreModel &) const = default;
};

// The store's identity-check record.
struct KycStatusModel {
    QString storeId;
    KYCStatus status = KYCStatus::pending;
    QString submissionDate;
    std::optional<QString> rejectionReason;

    bool operator==(const KycStatusModel &) const = default;
};

// A profile save. The two paths are local files that go up as the "logo" and "banner" parts.
struct UpdateStorePayload {
    QString name;
    std::optional<QString> description;
    std::optional<QString> logo;
    std::optional<QString> bannerUrl;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> contactEmail;
    std::optional<QString> telegramChatId;
    std::optional<Status> status;
    std::optional<QString> logoPath;
    std::optional<QString> bannerPath;

    bool operator==(const UpdateStorePayload &) const = default;
};

} // namespace store
