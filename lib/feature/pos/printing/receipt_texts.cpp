/*
 * Turns a payment method into its fixed receipt wording.
 */
#include "feature/pos/printing/receipt_texts.h"

namespace pos {

QString receiptPaymentName(PosPaymentMethod method) {
    switch (method) {
    case PosPaymentMethod::card: return QStringLiteral("Card");
    case PosPaymentMethod::qr: return QStringLiteral("QR/Bakong");
    case PosPaymentMethod::split: return QStringLiteral("Split");
    // Leaves the switch for the final return, which also serves values outside the enum.
    case PosPaymentMethod::cash: break;
    }
    return QStringLiteral("Cash");
}

} // namespace pos
