/*
 * Translates order statuses between the server's texts and enum values, and derives the address
 * and customer texts from the entities' optional fields. The order status has one table that its
 * reader, its writer and its toString() share; the other statuses are read by comparison and
 * printed from small name arrays. Readers ignore letter case, while the writers use the enum value
 * as an index, so the table and the arrays must stay in enum order.
 */
#include "feature/order/domain/entities/sale_order_entity.h"

#include <array>

namespace order {

namespace {

struct StatusName {
    SaleOrderStatus status;
    const char *wire;
    const char *name;
};

// Row position equals enum value: partiallyShipped is 3 and must be the fourth row. A new status
// needs its row at the matching place and a larger array size; at() throws std::out_of_range for a
// value past the last row.
constexpr std::array<StatusName, 6> kSaleOrderStatuses{{
    {SaleOrderStatus::draft, "draft", "draft"},
    {SaleOrderStatus::approved, "approved", "approved"},
    {SaleOrderStatus::posted, "posted", "posted"},
    {SaleOrderStatus::partiallyShipped, "partially_shipped", "partiallyShipped"},
    {SaleOrderStatus::completed, "completed", "completed"},
    {SaleOrderStatus::cancelled, "cancelled", "cancelled"},
}};

// Trimming only decides whether a part is dropped; the kept parts go in as they are. "St 5", " "
// and "12000" give "St 5, 12000", and nothing but blanks gives an empty string.
QString joinedParts(const QStringList &parts) {
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty()) kept << part;
    return kept.join(QStringLiteral(", "));
}

} // namespace

// Both sides are upper-cased, so "Partially_Shipped" matches. Only the wire column is compared:
// "partiallyShipped", without the underscore, finds no row and becomes draft.
SaleOrderStatus saleOrderStatusFromWire(const QString &text) {
    const QString upper = text.toUpper();
    for (const auto &entry : kSaleOrderStatuses)
        if (upper == QString::fromLatin1(entry.wire).toUpper()) return entry.status;
    return SaleOrderStatus::draft;
}

PaymentStatus paymentStatusFromWire(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("paid")) return PaymentStatus::paid;
    if (lower == QLatin1String("failed") || lower == QLatin1String("payment_failed")) return PaymentStatus::failed;
    if (lower == QLatin1String("refunded")) return PaymentStatus::refunded;
    return PaymentStatus::pending;
}

// Missing and unknown text both give none rather than a default status, which lets the order card
// leave its fulfilment chip out.
std::optional<FulfillmentStatus> fulfillmentStatusFromWire(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString upper = text->toUpper();
    if (upper == QLatin1String("PARTIAL")) return FulfillmentStatus::partial;
    if (upper == QLatin1String("FULFILLED")) return FulfillmentStatus::fulfilled;
    if (upper == QLatin1String("UNFULFILLED")) return FulfillmentStatus::unfulfilled;
    return std::nullopt;
}

ShipmentStatus shipmentStatusFromWire(const QString &text) {
    const QString upper = text.toUpper();
    if (upper == QLatin1String("SHIPPED")) return ShipmentStatus::shipped;
    if (upper == QLatin1String("IN_TRANSIT")) return ShipmentStatus::inTransit;
    if (upper == QLatin1String("OUT_FOR_DELIVERY")) return ShipmentStatus::outForDelivery;
    if (upper == QLatin1String("DELIVERED")) return ShipmentStatus::delivered;
    if (upper == QLatin1String("FAILED")) return ShipmentStatus::failed;
    return ShipmentStatus::pending;
}

QString wireText(SaleOrderStatus status) {
    return QString::fromLatin1(kSaleOrderStatuses.at(static_cast<size_t>(status)).wire);
}

QString toString(SaleOrderStatus status) {
    return QStringLiteral("SaleOrderStatus.") + QLatin1String(kSaleOrderStatuses.at(static_cast<size_t>(status)).name);
}

QString toString(PaymentStatus status) {
    static const std::array<const char *, 4> names{"pending", "paid", "failed", "refunded"};
    return QStringLiteral("PaymentStatus.") + QLatin1String(names.at(static_cast<size_t>(status)));
}

QString toString(FulfillmentStatus status) {
    static const std::array<const char *, 3> names{"unfulfilled", "partial", "fulfilled"};
    return QStringLiteral("FulfillmentStatus.") + QLatin1String(names.at(static_cast<size_t>(status)));
}

QString toString(ShipmentStatus status) {
    static const std::array<const char *, 6> names{"pending", "shipped", "inTransit", "outForDelivery", "delivered",
                                                   "failed"};
    return QStringLiteral("ShipmentStatus.") + QLatin1String(names.at(static_cast<size_t>(status)));
}

// The Khmer line is trimmed before the test, the other three fields are compared as they are.
bool OrderAddress::isEmpty() const {
    return recipientName.isEmpty() && phone.isEmpty() && addressLine1.isEmpty() &&
           (!addressLineKh || addressLineKh->trimmed().isEmpty());
}

QString OrderAddress::fullLine() const {
    QStringList parts{addressLine1};
    if (addressLine2 && !addressLine2->trimmed().isEmpty()) parts << *addressLine2;
    if (!city.isEmpty()) parts << city;
    if (!postalCode.isEmpty()) parts << postalCode;
    return joinedParts(parts);
}

QString OrderAddress::displayLine() const {
    const QString kh = addressLineKh.value_or(QString()).trimmed();
    return kh.isEmpty() ? fullLine() : kh;
}

std::optional<QString> SaleOrderEntity::coinCustomerId() const {
    // The order of the list is the priority: createdBy "  " with customerId " c7 " gives "c7", but
    // any text in createdBy wins.
    for (const auto &candidate : {createdBy, customerId}) {
        const QString trimmed = candidate.value_or(QString()).trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return std::nullopt;
}

} // namespace order
