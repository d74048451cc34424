#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace product {

enum class EProductReasonKind { reject, suspend };

// The reject or suspend dialog: the product's name and a reason field. The reason, trimmed and
// never empty, when confirmed; nothing when cancelled or closed.
QCoro::Task<std::optional<QString>> askEProductReason(QWidget *context, EProductReasonKind kind, QString productName);

// The inactivate confirmation: true only when confirmed.
QCoro::Task<bool> confirmEProductInactivation(QWidget *context, QString productName);

} // namespace product
