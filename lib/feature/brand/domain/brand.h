#pragma once

#include "core/enums/shared_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brand {

// A marketplace-wide brand as the server keeps it. Its dates are the server's texts, never parsed.
// A value built in code takes the same defaults as a read with the optional keys missing.
struct Brand {
    QString id;
    QString name;
    std::optional<QString> logoUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> description;
    std::optional<QString> website;
    QString storeId;
    BrandVerificationStatus verificationStatus = BrandVerificationStatus::unverified;
    Status status = Status::active;
    QStringList categoryIds;  // identifiers only; a brand carries no category records
    int productCount = 0;
    int storeCount = 0;
    std::optional<QString> requestedBy;
    std::optional<QString> approvedBy;
    std::optional<QString> approvedAt;
    int sortOrder = 0;
    QString createdAt;
    std::optional<QString> updatedAt;

    bool operator==(const Brand &) const = default;
};

// "Brand(id: ..., name: ..., ...)" for diagnostics.
QString toString(const Brand &brand);
std::size_t qHash(const Brand &brand, std::size_t seed = 0);

} // namespace brand
