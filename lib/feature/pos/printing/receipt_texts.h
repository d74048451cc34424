#pragma once

#include "feature/pos/domain/entities/pos_enums.h"

#include <QString>

namespace pos {

// How a payment method reads on a printed receipt or label.
QString receiptPaymentName(PosPaymentMethod method);

} // namespace pos
