#include "feature/pos/domain/entities/pos_sale_payment_entity.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/domain/models/pos_json_readers.h"

#include <QStringList>

#include <cmath>

namespace pos {

namespace {
const QString kJoin = QStringLiteral(" · ");

std::optional<double> parseAmount(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<QString> anyTextOf(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return anyText(value);
}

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

std::optional<PosSalePaymentEntity> PosSalePaymentEntity::tryParse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    PosSalePaymentEntity p;

    const Json &split = member(value, "split_payments");
    if (split.is_array()) {
        QList<PosSplitPaymentLine> lines;
        for (const Json &entry : split) {
            if (!entry.is_object()) continue;
            const auto method = readText(member(entry, "method"), "method");
            lines.append({parsePaymentMethod(method.value_or(QString())),
                          parseAmount(member(entry, "amount")).value_or(0.0)});
        }
        p.splitPayments = std::move(lines);
    }

    p.cashReceived = parseAmount(member(value, "cash_received"));
    p.changeGiven = parseAmount(member(value, "change_given"));
    p.paidAmount = parseAmount(memberOr(value, "paid_amount", "amount"));

    p.cardLast4 = anyTextOf(member(value, "card_last4"));
    p.cardAuthCode = anyTextOf(member(value, "card_auth_code"));
    p.bakongPaymentId = anyTextOf(memberOr(value, "bakong_payment_id", "id"));
    p.bakongTransactionId = anyTextOf(member(value, "bakong_transaction_id"));
    p.md5 = anyTextOf(member(value, "md5"));
    p.paidCurrency = anyTextOf(memberOr(value, "paid_currency", "currency"));
    p.paymentStatus = anyTextOf(memberOr(value, "payment_status", "status"));
    return p;
}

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
