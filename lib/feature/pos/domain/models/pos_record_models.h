#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Readers of the POS records as the server sends them. Missing values take defaults; a text
// field holding another JSON type throws JsonReadError.
namespace pos {

struct PosTerminalModel {
    QString id;
    QString name;
    std::optional<QString> code;
    std::optional<QString> warehouseId;
    PosTerminalStatus status = PosTerminalStatus::active;
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static PosTerminalModel fromJson(const Json &json);
    static QList<PosTerminalModel> fromJsonList(const Json &list);
    PosTerminalEntity toEntity() const;
    bool operator==(const PosTerminalModel &) const = default;
};

struct PosShiftModel {
    QString id;
    QString terminalId;
    QString cashierId;
    double openingFloat = 0.0;
    std::optional<double> closingCash;
    QString rawStatus; // as received
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> notes;

    static PosShiftModel fromJson(const Json &json);
    PosShiftEntity toEntity() const;
    bool operator==(const PosShiftModel &) const = default;
};

struct PosVariantModel {
    QString id;
    QString name;
    std::optional<QString> sku;
    double price = 0.0;
    qint64 stockQty = 0;
    PosAttributes attributes;

    static PosVariantModel fromJson(const Json &json);
    PosVariantEntity toEntity() const;
    bool operator==(const PosVariantModel &) const = default;
};

struct PosProductModel {
    QString id;
    QString name;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    double price = 0.0;
    qint64 stockQty = 0;
    std::optional<QString> categoryId;
    std::optional<QString> imageUrl;
    bool hasVariants = false;
    QList<PosVariantModel> variants;
    std::optional<PosVariantModel> scannedVariant;

    // Derives the sellable stock from the product's inventory rows when it has them.
    static PosProductModel fromJson(const Json &json);
    static QList<PosProductModel> fromJsonList(const Json &list);
    PosProductEntity toEntity() const;
    bool operator==(const PosProductModel &) const = default;
};

struct PosPromotionModel {
    QString id;
    QString name;
    QString rawType; // as received
    double value = 0.0;
    double minPurchase = 0.0;
    QList<QString> applicableProductIds;

    static PosPromotionModel fromJson(const Json &json);
    PosPromotionEntity toEntity() const;
    bool operator==(const PosPromotionModel &) const = default;
};

struct PosCustomerModel {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> tier;
    qint64 loyaltyPoints = 0;
    double pointsValue = 0.0;

    static PosCustomerModel fromJson(const Json &json);
    static QList<PosCustomerModel> fromJsonList(const Json &list);
    PosCustomerEntity toEntity() const;
    bool operator==(const PosCustomerModel &) const = default;
};

} // namespace pos
