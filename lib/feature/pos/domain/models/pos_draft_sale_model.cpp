#include "feature/pos/domain/models/pos_draft_sale_model.h"

#include "core/utils/money_formatter.h"

namespace pos {

qint64 PosDraftSaleModel::itemCount() const {
    qint64 count = 0;
    for (const auto &item : items) count += item.qty;
    return count;
}

QString PosDraftSaleModel::summary() const {
    const qint64 count = itemCount();
    return QStringLiteral("%1 item%2 – %3")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(MoneyFormatter::formatUsd(total));
}

} // namespace pos
