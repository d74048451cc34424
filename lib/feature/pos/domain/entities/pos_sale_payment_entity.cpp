#include "feature/pos/domain/entities/pos_sale_payment_entity.h"

#include "core/utils/money_formatter.h"

#include <QStringList>

#include <cmath>

namespace pos {

namespace {
const QString kJoin = QStringLiteral(" · ");

bool nonEmpty(const std::optional<QString> &text) { return text && !text->isEmpty(); }

QString usd(double amount) { return MoneyFormatter::formatUsd(amount); }

std::optional<QString> transactionHint(const std::optional<QString> &transactionId) {
    if (!transactionId) return std::nullopt;
    const QString trimmed = transactionId->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.size() <= 10) return trimmed;
    return QStringLiteral("…") + trimmed.right(8);
}

std::optional<QString> paidAmountLabel(const PosSalePaymentEntity &p) {
    if (!p.paidAmount) return std::nullopt;
    const double amount = *p.paidAmount;
    const bool whole = std::isfinite(amount) && amount == std::trunc(amount);
    QString label = MoneyFormatter::formatNumber(amount, whole ? 0 : 2);
    const QString currency = p.paidCurrency.value_or(QString()).trimmed();
    if (!currency.isEmpty()) label += QLatin1Char(' ') + currency;
    return label;
}
} // namespace

QString paymentMethodLabel(PosPaymentMethod method) { return toWire(method).toUpper(); }

QString PosSalePaymentEntity::buildListSubtitle(PosPaymentMethod method, const QString &suffix) const {
    QStringList parts{paymentMethodLabel(method)};
    switch (method) {
    case PosPaymentMethod::cash:
        if (cashReceived) parts.append(QStringLiteral("Received ") + usd(*cashReceived));
        if (changeGiven && *changeGiven > 0) parts.append(QStringLiteral("Change ") + usd(*changeGiven));
        break;
    case PosPaymentMethod::card:
        if (nonEmpty(cardLast4)) parts.append(QStringLiteral("•••• ") + *cardLast4);
        if (nonEmpty(cardAuthCode)) parts.append(QStringLiteral("Auth ") + *cardAuthCode);
        break;
    case PosPaymentMethod::qr:
        if (auto label = paidAmountLabel(*this)) parts.append(*label);
        if (auto hint = transactionHint(bakongTransactionId)) parts.append(QStringLiteral("TX ") + *hint);
        break;
    case PosPaymentMethod::split:
        if (splitPayments && !splitPayments->isEmpty()) {
            QStringList lines;
            for (const auto &line : *splitPayments)
                lines.append(paymentMethodLabel(line.method) + QLatin1Char(' ') + usd(line.amount));
            parts.append(lines.join(QStringLiteral(" + ")));
        }
        break;
    }
    parts.append(suffix);
    return parts.join(kJoin);
}

QList<QPair<QString, QString>> PosSalePaymentEntity::detailRows(PosPaymentMethod method) const {
    QList<QPair<QString, QString>> rows{{QStringLiteral("Method"), paymentMethodLabel(method)}};
    switch (method) {
    case PosPaymentMethod::cash:
        if (cashReceived) rows.append({QStringLiteral("Cash received"), usd(*cashReceived)});
        if (changeGiven && *changeGiven > 0) rows.append({QStringLiteral("Change given"), usd(*changeGiven)});
        break;
    case PosPaymentMethod::card:
        if (nonEmpty(cardLast4)) rows.append({QStringLiteral("Card"), QStringLiteral("•••• ") + *cardLast4});
        if (nonEmpty(cardAuthCode)) rows.append({QStringLiteral("Auth code"), *cardAuthCode});
        break;
    case PosPaymentMethod::qr:
        if (auto label = paidAmountLabel(*this)) rows.append({QStringLiteral("Paid amount"), *label});
        if (nonEmpty(paymentStatus)) rows.append({QStringLiteral("Status"), paymentStatus->toUpper()});
        if (nonEmpty(bakongTransactionId)) rows.append({QStringLiteral("Bakong TX"), *bakongTransactionId});
        if (nonEmpty(bakongPaymentId)) rows.append({QStringLiteral("Payment ID"), *bakongPaymentId});
        if (nonEmpty(md5)) rows.append({QStringLiteral("MD5"), *md5});
        break;
    case PosPaymentMethod::split:
        if (splitPayments)
            for (const auto &line : *splitPayments) rows.append({paymentMethodLabel(line.method), usd(line.amount)});
        break;
    }
    return rows;
}

} // namespace pos
