#pragma once

#include "feature/pos/domain/entities/pos_enums.h"
#include "core/services/pos_shift_entity.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pos {

// A selling terminal of the store.
struct PosTerminalEntity {
    QString id;
    QString name;
    std::optional<QString> code;
    std::optional<QString> warehouseId; // whose stock the terminal sells
    PosTerminalStatus status = PosTerminalStatus::active;
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const PosTerminalEntity &) const = default;
};

// Attribute name and value pairs in the order the server sent them.
using PosAttributes = QList<QPair<QString, QString>>;

struct PosVariantEntity {
    QString id;
    QString name;
    std::optional<QString> sku;
    double price = 0.0;
    qint64 stockQty = 0;
    PosAttributes attributes;

    bool operator==(const PosVariantEntity &) const = default;
};

// A product as the counter sells it.
struct PosProductEntity {
    QString id;
    QString name;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    double price = 0.0;
    qint64 stockQty = 0;
    std::optional<QString> categoryId;
    std::optional<QString> imageUrl;
    bool hasVariants = false;
    QList<PosVariantEntity> variants;
    std::optional<PosVariantEntity> scannedVariant; // the variant a barcode lookup matched

    bool operator==(const PosProductEntity &) const = default;
};

struct PosPromotionEntity {
    QString id;
    QString name;
    PosPromotionType type = PosPromotionType::fixed;
    double value = 0.0;
    double minPurchase = 0.0;
    QList<QString> applicableProductIds;

    bool operator==(const PosPromotionEntity &) const = default;
};

// One cart line; built and changed only by the cart.
struct PosCartItemEntity {
    QString productId;
    std::optional<QString> variantId;
    QString name;
    std::optional<QString> variantName;
    std::optional<QString> sku;
    qint64 qty = 0;
    double unitPrice = 0.0;
    double discountPct = 0.0;
    double lineTotal = 0.0;
    std::optional<QString> imageUrl;

    struct Changes {
        std::optional<qint64> qty{};
        std::optional<double> discountPct{};
        std::optional<double> lineTotal{};
    };
    // Only the quantity, the discount and the line total ever change.
    PosCartItemEntity copyWith(const Changes &changes) const {
        PosCartItemEntity next = *this;
        if (changes.qty) next.qty = *changes.qty;
        if (changes.discountPct) next.discountPct = *changes.discountPct;
        if (changes.lineTotal) next.lineTotal = *changes.lineTotal;
        return next;
    }

    bool operator==(const PosCartItemEntity &) const = default;
};

// A loyalty customer.
struct PosCustomerEntity {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> tier;
    qint64 loyaltyPoints = 0;
    double pointsValue = 0.0; // money value of the points

    bool operator==(const PosCustomerEntity &) const = default;
};

} // namespace pos
