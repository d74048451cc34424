/*
 * Works out which status moves a user may make on an order and carries a chosen one out through
 * the order repository. The offer is a fixed table of targets per current status, filtered by
 * permission. Carrying out a move first asks what that target needs, such as a confirmation or a
 * reason, then awaits the repository call and reports the outcome as a message. The two dialogs
 * built here come in pairs: one function shows the dialog, another awaits its answer and treats a
 * value of the wrong type as backing out.
 */
#include "feature/order/presentation/order_status_actions.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/reason_field.h"
#include "feature/order/domain/repositories/order_repository.h"
#include "feature/order/presentation/shipping_image_upload_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace order {

namespace {

const QString kOrderActionResource = QStringLiteral("order");

// Draft is never among the candidate targets and gets an empty key. With no default in the switch,
// a compiler that warns on unhandled enumerators points here when a status is added.
QString successKeyOf(SaleOrderStatus target) {
    switch (target) {
    case SaleOrderStatus::approved: return QStringLiteral("order.action.confirm_success");
    case SaleOrderStatus::posted: return QStringLiteral("order.action.mark_posted_success");
    case SaleOrderStatus::partiallyShipped: return QStringLiteral("order.action.mark_partially_shipped_success");
    case SaleOrderStatus::completed: return QStringLiteral("order.action.mark_completed_success");
    case SaleOrderStatus::cancelled: return QStringLiteral("order.action.cancel_success");
    case SaleOrderStatus::draft: break;
    }
    return {};
}

QString filledButtonStyle(const QColor &color) {
    return QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:8px 16px;font-weight:600;}")
        .arg(color.name());
}

} // namespace

// Moves only go forward but may skip steps: approved can go straight to completed. Completed and
// cancelled are end states and offer nothing.
QList<SaleOrderStatus> OrderStatusActions::candidateTargets(SaleOrderStatus current) {
    using S = SaleOrderStatus;
    switch (current) {
    case S::draft: return {S::approved, S::cancelled};
    case S::approved: return {S::posted, S::partiallyShipped, S::completed, S::cancelled};
    case S::posted: return {S::partiallyShipped, S::completed, S::cancelled};
    case S::partiallyShipped: return {S::completed, S::cancelled};
    case S::completed:
    case S::cancelled: break;
    }
    return {};
}

// The current status plays no part, so true does not mean the order can make the move from where
// it stands; candidateTargets settles that.
bool OrderStatusActions::canPerform(const PermissionChecker *permissions, SaleOrderStatus target) {
    if (!permissions) return false;
    auto has = [&](const char *action) { return permissions->hasPermission(QString::fromLatin1(action), kOrderActionResource); };
    switch (target) {
    case SaleOrderStatus::draft: return has("manage");
    case SaleOrderStatus::approved: return has("process");
    case SaleOrderStatus::posted:
    case SaleOrderStatus::partiallyShipped: return has("process") || has("manage");
    case SaleOrderStatus::completed: return has("manage");
    case SaleOrderStatus::cancelled: return has("cancel");
    }
    return false;
}

// For an approved order and a user who holds only "process", the four candidates shrink to posted
// and partiallyShipped: completed needs "manage" and cancelled needs "cancel".
QList<SaleOrderStatus> OrderStatusActions::allowedTargets(const PermissionChecker *permissions, SaleOrderStatus current) {
    QList<SaleOrderStatus> out;
    for (auto target : candidateTargets(current))
        if (canPerform(permissions, target)) out << target;
    return out;
}

// The colours for completed and cancelled are repeated as literals on the confirm buttons of the
// two dialogs below, so a change here has to be made there too.
StatusMovePresentation OrderStatusActions::presentationFor(SaleOrderStatus target) {
    switch (target) {
    case SaleOrderStatus::draft: return {QColor(0x607D8B), QChar(0xEF4A), QStringLiteral("order.status.draft")};
    case SaleOrderStatus::approved: return {QColor(0x1E88E5), QChar(0xE86C), QStringLiteral("order.action.confirm")};
    case SaleOrderStatus::posted: return {QColor(0xF57C00), QChar(0xE1A1), QStringLiteral("order.action.mark_posted")};
    case SaleOrderStatus::partiallyShipped:
        return {QColor(0xE65100), QChar(0xE558), QStringLiteral("order.action.mark_partially_shipped")};
    case SaleOrderStatus::completed: return {QColor(0x2E7D32), QChar(0xE8F9), QStringLiteral("order.action.mark_completed")};
    case SaleOrderStatus::cancelled: return {QColor(0xC62828), QChar(0xE5C9), QStringLiteral("order.action.cancel")};
    }
    return {};
}

ModalSheet *OrderStatusActions::showConfirmComplete(QWidget *context) {
    // Turns a key into a builder that makes the label once the dialog supplies a parent. The inner
    // lambda copies the key because it runs after label() has returned, when a reference would
    // dangle.
    auto label = [](QString key) {
        return [key](QWidget *parent) {
            auto *l = new QLabel(i18n(key), parent);
            l->setWordWrap(true);
            return l;
        };
    };
    return showConfirmDialog(context, {.objectName = QStringLiteral("OrderCompleteConfirmDialog"),
                                       .title = label(QStringLiteral("order.action.complete_confirm_title")),
                                       .message = label(QStringLiteral("order.action.complete_confirm_body")),
                                       .cancelText = i18n(QStringLiteral("common.cancel")),
                                       .confirmText = i18n(QStringLiteral("order.action.mark_completed")),
                                       .cancelName = QStringLiteral("order_complete_cancel"),
                                       .confirmName = QStringLiteral("order_complete_confirm"),
                                       .confirmColor = QColor(0x2E7D32),
                                       .onConfirmColor = Qt::white});
}

QCoro::Task<bool> OrderStatusActions::confirmComplete(QWidget *context) {
    QPointer<ModalSheet> sheet = showConfirmComplete(context);
    if (!sheet) co_return false;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // The type is checked first because QVariant converts freely: a string such as "ok" would
    // become true through toBool().
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// The sheet closes with a QString only when the field yields a reason; the back button passes no
// value, and askCancelReason tells the two apart by type.
ModalSheet *OrderStatusActions::showCancelReason(QWidget *context) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("OrderCancelReasonDialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(i18n(QStringLiteral("order.action.cancel")), content);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    column->addWidget(title);
    auto *fieldLabel = new QLabel(i18n(QStringLiteral("order.action.cancel_reason")), content);
    column->addWidget(fieldLabel);
    auto *field = new ReasonField(QStringLiteral("order_cancel_reason"), content);
    field->edit()->setPlaceholderText(i18n(QStringLiteral("order.action.cancel_reason_hint")));
    field->edit()->setAccessibleName(fieldLabel->text());
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *back = new QPushButton(i18n(QStringLiteral("common.cancel")), content);
    back->setObjectName(QStringLiteral("order_cancel_reason_back"));
    back->setFlat(true);
    auto *confirm = new QPushButton(i18n(QStringLiteral("order.action.cancel")), content);
    confirm->setObjectName(QStringLiteral("order_cancel_reason_confirm"));
    confirm->setStyleSheet(filledButtonStyle(QColor(0xC62828)));
    buttons->addWidget(back);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    auto *sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog});
    // With content as context object, the connection ends when content is destroyed, so the raw
    // pointers captured here and in the next handler are not used after that.
    QObject::connect(back, &QPushButton::clicked, content, [content] {
        if (auto *s = ModalSheet::of(content)) s->closeWith();
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [content, field] {
        const auto reason = field->reason();  // a blank one keeps the dialog open and says so
        if (!reason) return;
        if (auto *s = ModalSheet::of(content)) s->closeWith(*reason);
    });
    // Submitting from the field clicks the confirm button, so both routes share one check of the
    // reason. This callback is not a connection that Qt cuts when the button goes, hence the
    // QPointer.
    field->setOnSubmit([button = QPointer<QPushButton>(confirm)] {
        if (button) button->click();
    });
    field->edit()->setFocus();
    return sheet;
}

QCoro::Task<std::optional<QString>> OrderStatusActions::askCancelReason(QWidget *context) {
    QPointer<ModalSheet> sheet = showCancelReason(context);
    if (!sheet) co_return std::nullopt;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // toString() on an empty variant would give an empty string, which changeStatus would accept
    // as a reason and go on to cancel the order.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

// Permissions are not asked here; allowedTargets is where they are applied. Every question to the
// user comes before the repository call is created, so backing out leaves the order untouched and
// shows no message. The order is taken by value, so the coroutine keeps its own copy across the
// waits.
QCoro::Task<bool> OrderStatusActions::changeStatus(QWidget *contextWidget, SaleOrderEntity order, SaleOrderStatus target) {
    // The widget may be destroyed during a wait. The pointer then reads null and the message is
    // left out, while the result still tells how the call went.
    QPointer<QWidget> context = contextWidget;
    auto repository = sl.maybeGet<OrderRepository>();
    std::exception_ptr failure;
    try {
        // Thrown so that a missing repository reaches the same error message as a refused call,
        // and before any dialog opens.
        if (!repository) throw AppException(missingServiceMessage(QStringLiteral("Orders")));
        switch (target) {
        case SaleOrderStatus::approved: {
            auto call = repository->confirmOrder(order.id);
            co_await std::move(call);
            break;
        }
        case SaleOrderStatus::partiallyShipped: {
            if (!context) co_return false;
            auto asking = ShippingImageUploadSheet::show(context);
            const std::optional<QStringList> images = co_await std::move(asking);
            // None means the sheet was dismissed and stops the move; an empty list means the
            // pictures were skipped, and the move goes ahead.
            if (!images) co_return false;
            auto call = repository->updateOrderStatus(order.id, target, *images);
            co_await std::move(call);
            break;
        }
        case SaleOrderStatus::completed: {
            auto asking = confirmComplete(context);
            const bool confirmed = co_await std::move(asking);
            if (!confirmed) co_return false;
            auto call = repository->updateOrderStatus(order.id, target);
            co_await std::move(call);
            break;
        }
        case SaleOrderStatus::cancelled: {
            auto asking = askCancelReason(context);
            const std::optional<QString> reason = co_await std::move(asking);
            if (!reason) co_return false;
            auto call = repository->cancelOrder(order.id, *reason);
            co_await std::move(call);
            break;
        }
        // Of the targets candidateTargets offers, only posted lands here: it needs no question
        // first.
        default: {
            auto call = repository->updateOrderStatus(order.id, target);
            co_await std::move(call);
            break;
        }
        }
        if (context) AppMessage::success(context, i18n(successKeyOf(target)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (context) AppMessage::error(context, errorMessage(failure));
        co_return false;
    }
    co_return true;
}

} // namespace order
