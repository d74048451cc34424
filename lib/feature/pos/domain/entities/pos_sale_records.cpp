#include "feature/pos/domain/entities/pos_sale_records.h"

namespace pos {

QString PosSaleEntity::paymentListSubtitle(const QString &suffix) const {
    if (payment) return payment->buildListSubtitle(paymentMethod, suffix);
    return paymentMethodLabel(paymentMethod) + QStringLiteral(" · ") + suffix;
}

QList<QPair<QString, QString>> PosReceiptQueryDto::toQuery() const {
    return {{QStringLiteral("format"), QStringLiteral("json")}};
}

} // namespace pos
