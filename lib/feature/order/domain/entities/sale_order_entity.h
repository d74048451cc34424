#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace order {

// Declared in the order of an order's life; the status writer and the status moves rely on it.
enum class SaleOrderStatus { draft, approved, posted, partiallyShipped, completed, cancelled };
// The payment status of a marketplace order (not the POS one).
enum class PaymentStatus { pending, paid, failed, refunded };
enum class FulfillmentStatus { unfulfilled, partial, fulfilled };
enum class ShipmentStatus { pending, shipped, inTransit, outForDelivery, delivered, failed };

// Readers of the wire texts; unknown texts fall back (draft, pending, none, pending).
SaleOrderStatus saleOrderStatusFromWire(const QString &text);
PaymentStatus paymentStatusFromWire(const QString &text);
std::optional<FulfillmentStatus> fulfillmentStatusFromWire(const std::optional<QString> &text);
ShipmentStatus shipmentStatusFromWire(const QString &text);
// "draft", "approved", "posted", "partially_shipped", "completed", "cancelled".
QString wireText(SaleOrderStatus status);
// "SaleOrderStatus.partiallyShipped" and the like.
QString toString(SaleOrderStatus status);
QString toString(PaymentStatus status);
QString toString(FulfillmentStatus status);
QString toString(ShipmentStatus status);

struct OrderAddress {
    QString recipientName;
    QString phone;
    QString addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> addressLineKh;
    QString city;
    QString postalCode;
    QString countryCode = QStringLiteral("KH");

    // No recipient, phone or first line, and no Khmer line; city and postal code do not count.
    bool isEmpty() const;
    // Line 1, line 2, city, postal code; blank parts left out, joined with ", ".
    QString fullLine() const;
    // The Khmer line when it holds text, else fullLine().
    QString displayLine() const;

    bool operator==(const OrderAddress &) const = default;
};

struct OrderPaymentProof {
    std::optional<QString> transactionId;
    double paidAmount = 0;
    QString currency = QStringLiteral("USD");
    std::optional<QDateTime> paidAt;
    std::optional<QString> paymentMethod;

    bool operator==(const OrderPaymentProof &) const = default;
};

struct OrderLineItem {
    QString id;
    QString productId;
    QString productName;
    std::optional<QString> variantId;
    std::optional<QString> variantLabel;
    std::optional<QString> sku;
    std::optional<QString> hsCode;
    int quantity = 0;
    int quantityShipped = 0;
    double unitPrice = 0;
    // As the server sent it; never recomputed from quantity and price.
    double lineTotal = 0;

    bool operator==(const OrderLineItem &) const = default;
};

struct ShipmentEntity {
    QString id;
    std::optional<QString> trackingNumber;
    std::optional<QString> carrierId;
    ShipmentStatus status = ShipmentStatus::pending;
    std::optional<QDateTime> createdAt;

    bool operator==(const ShipmentEntity &) const = default;
};

struct SaleOrderEntity {
    QString id;
    QString orderNumber;
    std::optional<QString> customerId;
    std::optional<QString> createdBy;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    QString storeId;
    SaleOrderStatus status = SaleOrderStatus::draft;
    PaymentStatus paymentStatus = PaymentStatus::pending;
    std::optional<FulfillmentStatus> fulfillmentStatus;
    double totalAmount = 0;
    std::optional<double> subtotal;
    std::optional<double> tax;
    std::optional<double> deliveryFee;
    std::optional<double> discount;
    std::optional<QString> paymentMethodType;
    std::optional<OrderPaymentProof> paymentProof;
    std::optional<OrderAddress> shippingAddress;
    bool isCod = false;
    std::optional<QString> orderSource;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> printedAt;
    std::optional<QList<OrderLineItem>> lines;
    std::optional<QList<ShipmentEntity>> shipments;
    QStringList shippingImages;

    // The customer whose coins the order shows: created-by, else customer id, trimmed; none when both are blank.
    std::optional<QString> coinCustomerId() const;
    // Lines missing or empty: callers that need them fetch the detail.
    bool hasLines() const { return lines && !lines->isEmpty(); }

    bool operator==(const SaleOrderEntity &) const = default;
};

struct ShippingProvinceCount {
    QString province;
    int count = 0;

    bool operator==(const ShippingProvinceCount &) const = default;
};

} // namespace order
