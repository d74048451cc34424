#pragma once

#include "core/services/pos_shift_entity.h"

#include <QString>

#include <optional>

namespace pos {

enum class PosTerminalStatus { active, inactive };
enum class PosPaymentMethod { cash, card, qr, split };
enum class PosPromotionType { percentage, fixed, buyXGetY };

// "inactive" in any letter case is inactive; anything else, absent included, is active.
PosTerminalStatus posTerminalStatusFromString(const std::optional<QString> &text);
QString toWire(PosTerminalStatus status);

// "card", "qr" and "split" in any letter case; anything else is cash.
PosPaymentMethod parsePaymentMethod(const QString &text);
// The wire form: "cash", "card", "qr", "split".
QString toWire(PosPaymentMethod method);

// "OPEN" in any letter case is open; anything else is closed.
PosShiftStatus parseShiftStatus(const QString &text);

// "percentage"; "buy_x_get_y" or "bxgy"; anything else is fixed. Any letter case.
PosPromotionType parsePromotionType(const QString &text);

} // namespace pos
