#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"

#include <QColor>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ModalSheet;
class PermissionChecker;
class QWidget;

namespace order {

// How a status move is shown: the colour of the target status, an icon and the move's label key.
struct StatusMovePresentation {
    QColor color;
    QChar icon;  // a Material Icons glyph
    QString labelKey;
};

// The status moves of one order that the signed-in user may make, and carrying one out.
class OrderStatusActions {
public:
    OrderStatusActions() = delete;

    // The moves offered from `current`, in menu order, before permissions are asked.
    static QList<SaleOrderStatus> candidateTargets(SaleOrderStatus current);
    // Whether `permissions` allow moving an order to `target`; no checker allows nothing.
    static bool canPerform(const PermissionChecker *permissions, SaleOrderStatus target);
    // The candidates `permissions` allow, in menu order.
    static QList<SaleOrderStatus> allowedTargets(const PermissionChecker *permissions, SaleOrderStatus current);
    static StatusMovePresentation presentationFor(SaleOrderStatus target);

    // True once the server accepted the move; false when the user backed out or it failed.
    static QCoro::Task<bool> changeStatus(QWidget *context, SaleOrderEntity order, SaleOrderStatus target);
    // True only on the dialog's confirm button.
    static QCoro::Task<bool> confirmComplete(QWidget *context);
    // The trimmed, non-empty reason, or none when the dialog closed otherwise.
    static QCoro::Task<std::optional<QString>> askCancelReason(QWidget *context);

    // The dialogs themselves, for the pages and for tests to find.
    static ModalSheet *showConfirmComplete(QWidget *context);
    static ModalSheet *showCancelReason(QWidget *context);
};

} // namespace order
