#include "feature/pos/domain/entities/pos_enums.h"

namespace pos {

PosTerminalStatus posTerminalStatusFromString(const std::optional<QString> &text) {
    if (text && text->toLower() == QLatin1String("inactive")) return PosTerminalStatus::inactive;
    return PosTerminalStatus::active;
}

QString toWire(PosTerminalStatus status) {
    return status == PosTerminalStatus::inactive ? QStringLiteral("inactive") : QStringLiteral("active");
}

PosPaymentMethod parsePaymentMethod(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("card")) return PosPaymentMethod::card;
    if (lower == QLatin1String("qr")) return PosPaymentMethod::qr;
    if (lower == QLatin1String("split")) return PosPaymentMethod::split;
    return PosPaymentMethod::cash;
}

QString toWire(PosPaymentMethod method) {
    switch (method) {
    case PosPaymentMethod::card: return QStringLiteral("card");
    case PosPaymentMethod::qr: return QStringLiteral("qr");
    case PosPaymentMethod::split: return QStringLiteral("split");
    case PosPaymentMethod::cash: break;
    }
    return QStringLiteral("cash");
}

PosShiftStatus parseShiftStatus(const QString &text) {
    return text.toUpper() == QLatin1String("OPEN") ? PosShiftStatus::open : PosShiftStatus::closed;
}

PosPromotionType parsePromotionType(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("percentage")) return PosPromotionType::percentage;
    if (lower == QLatin1String("buy_x_get_y") || lower == QLatin1String("bxgy")) return PosPromotionType::buyXGetY;
    return PosPromotionType::fixed;
}

} // namespace pos
