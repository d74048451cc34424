#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The marketplace sale orders of PP01 (and a few of BB01): every status, several provinces,
// Khmer names and addresses with subscript consonants, one order long enough for three invoice
// pages, and more than 200 unprinted orders that a batch print may take. Deterministic ids,
// numbers and times, so tests can name them.
void seedOrderDemoData(DocumentStore &documents);

inline const QString kSaleOrders = QStringLiteral("sale_orders");

// The id and number of order `number` (from 1) of `store` (1 PP01, 3 BB01).
QString orderSeedId(int store, int number);
QString orderSeedNumber(int store, int number);

// How many orders PP01 has; order 1 is a draft, order 2 the long one, order 3 has a Khmer name
// with a subscript consonant, order 4 a Latin name.
inline constexpr int kPhnomPenhOrderCount = 320;
inline constexpr int kLongOrderNumber = 2;
inline constexpr int kLongOrderLineCount = 36;
inline constexpr int kBattambangOrderCount = 6;
// A delivered order of PP01 whose buyer opened a dispute ("dispute_status" "open").
inline constexpr int kDisputedOrderNumber = 316;

// Orders of PP01 whose payment was refunded ("payment_status" "REFUNDED"): two completed, one
// posted.
inline constexpr std::array<int, 3> kRefundedOrderNumbers{9, 12, 20};

// Order lines carry their goods' "unit_cost", except those of one product in six; BB01 sells
// below cost.

// The marketplace customers behind the orders' "customer_id"s, one record each: name, phone,
// e-mail, "customer_type" (every fourth from customer 1 "gold", from 2 "platinum", the others
// "normal") and a "profile_picture" "media/files/customer<id>.bmp" for all but every fifth from
// customer 3.
inline const QString kCustomers = QStringLiteral("customers");
inline constexpr int kOrderCustomerIdCount = 100;
QString orderCustomerId(int customer);
// The bytes (a small bitmap) of a seeded customer picture, by its file name.
QByteArray seededCustomerPicture(const QString &fileName);

} // namespace standin::seed
