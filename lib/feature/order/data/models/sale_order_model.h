#pragma once

#include "core/utils/json.h"
#include "feature/order/domain/entities/sale_order_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace order {

// The wire readers of a sale order. Each model is its entity plus what the wire keeps raw: the
// status texts, read into enums by toEntity(). A text field holding a number, object or array,
// or a list element that is no object, throws JsonReadError; nothing is partly read.

struct OrderLineItemModel : OrderLineItem {
    static OrderLineItemModel fromJson(const Json &json);
    OrderLineItem toEntity() const { return *this; }
};

struct ShipmentModel : ShipmentEntity {
    QString statusText = QStringLiteral("PENDING");

    static ShipmentModel fromJson(const Json &json);
    ShipmentEntity toEntity() const;
};

struct SaleOrderModel : SaleOrderEntity {
    QString statusText = QStringLiteral("DRAFT");
    QString paymentStatusText = QStringLiteral("PENDING");
    std::optional<QString> fulfillmentStatusText;

    static SaleOrderModel fromJson(const Json &json);
    // Every element that is an object; the others are skipped.
    static QList<SaleOrderModel> fromJsonList(const Json &list);
    SaleOrderEntity toEntity() const;
};

// "count" must be a number (or null/absent).
ShippingProvinceCount shippingProvinceCountFromJson(const Json &json);

} // namespace order
