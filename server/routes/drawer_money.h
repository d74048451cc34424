#pragma once

// The drawer's money at the counter: what a refund gives back of a sale and what leaves the drawer,
// and the figures of a shift, in whole cents as the counter rounds them.

#include "store/json_text.h"

#include <QDateTime>
#include <QString>

namespace standin::drawer {

inline const QString kSales = QStringLiteral("pos_sales");
inline const QString kRefunds = QStringLiteral("pos_refunds");

// A number field of a document; 0 when it is missing or not a number.
double numberOf(const Json &object, const char *key);

// A time field of a document, in UTC.
QDateTime utcOf(const Json &document, const char *key);

// How a sale was paid: its payment block's method, else its own "payment_method".
QString methodOf(const Json &sale);

// A sale refunded before refunds were kept on their own: given back whole, within its own shift.
bool refundedWhole(const Json &sale);

// The units of a sale's line given back so far.
qint64 refundedQuantityOf(const Json &sale, const Json &item);

// A refund of some of a sale's units, worked out against what the sale sold and gave back so far.
struct SaleRefund {
    Json items;              // the sale's lines with their refunded quantities after this refund
    Json lines = Json::array();  // what this refund gives back: product, variant, quantity, unit price
    qint64 amountCents = 0;  // the sale's total shared out over the units, the last refund taking the rest
    qint64 cashCents = 0;    // what leaves the drawer
    bool whole = false;      // nothing of the sale is left to refund after it
};

// `requested` lists product, variant and quantity; an empty list refunds what is left. 422 naming
// the line for a product the sale did not sell or more units than it has left to refund.
SaleRefund refundOfSale(const Json &sale, const Json &requested, const QString &method);

} // namespace standin::drawer
