#pragma once

#include "core/enums/shared_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace product {

// One row of the e-product review queue: a store product that asks for a marketplace listing.
struct EProductItem {
    QString id;
    QString name;
    std::optional<QString> image;
    std::optional<QString> thumbnailUrl;
    QString storeId;
    std::optional<QString> storeName;
    std::optional<QString> storeLogo;
    std::optional<QString> storeCode;
    EcommerceStatus ecommerceStatus = EcommerceStatus::requested;
    std::optional<QDateTime> ecommerceSubmissionAt;
    std::optional<QDateTime> ecommerceApprovedAt;
    std::optional<QDateTime> ecommerceRejectedAt;
    std::optional<QString> ecommerceRejectionReason;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> createdAt;

    // The row after a moderation move: a given time replaces its own, an absent one keeps it (a
    // copy never empties a time); the reason is emptied by `clearRejectionReason`, else replaced
    // when given.
    EProductItem copyWith(EcommerceStatus newStatus, std::optional<QDateTime> approvedAt = std::nullopt,
                          std::optional<QDateTime> rejectedAt = std::nullopt,
                          std::optional<QString> rejectionReason = std::nullopt, bool clearRejectionReason = false) const {
        EProductItem next = *this;
        next.ecommerceStatus = newStatus;
        if (approvedAt) next.ecommerceApprovedAt = approvedAt;
        if (rejectedAt) next.ecommerceRejectedAt = rejectedAt;
        if (clearRejectionReason) next.ecommerceRejectionReason.reset();
        else if (rejectionReason) next.ecommerceRejectionReason = rejectionReason;
        return next;
    }

    bool operator==(const EProductItem &) const = default;
};

// The filters of one queue request; absent values are left out of it.
struct EProductListQuery {
    int page = 1;
    int limit = 20;
    std::optional<QString> ecommerceStatus;
    std::optional<QString> storeId;
    std::optional<QString> search;
    std::optional<QString> barcode;

    bool operator==(const EProductListQuery &) const = default;
};

// One page of the queue and the paging the server reported (1 page when it sent none).
struct EProductQueuePage {
    QList<EProductItem> items;
    int page = 1;
    int totalPages = 1;
    int total = 0;

    bool operator==(const EProductQueuePage &) const = default;
};

} // namespace product
