/*
 * Asks for confirmation of a deletion and runs the caller's action when the answer is yes. The
 * call returns at once; a detached coroutine waits for the dialog's result.
 */
#include "feature/warehouse/presentation/widgets/warehouse_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace warehouse {

void confirmDeletion(QWidget *context, const QString &titleKey, const QString &message, const QString &name,
                     std::function<void()> onConfirm) {
    ConfirmDialogOptions parts;
    parts.objectName = name + QStringLiteral("Dialog");
    // The builders hold their strings by value, so they do not depend on the caller's references
    // staying alive.
    parts.title = [titleKey](QWidget *parent) { return new QLabel(i18n(titleKey), parent); };
    parts.message = [message](QWidget *parent) {
        auto *label = new QLabel(message, parent);
        label->setWordWrap(true);
        return label;
    };
    parts.cancelText = i18n(QStringLiteral("common.cancel"));
    parts.confirmText = i18n(QStringLiteral("common.delete"));
    parts.cancelName = name + QStringLiteral("No");
    parts.confirmName = name + QStringLiteral("Yes");
    parts.confirmColor = QColor(0xD3, 0x2F, 0x2F);
    parts.onConfirmColor = Qt::white;
    ModalSheet *dialog = showConfirmDialog(context, parts);
    // Without a dialog there is no answer to wait for, and onConfirm is dropped unrun.
    if (!dialog) return;
    // The sheet and the callback are parameters rather than captures: parameters live in the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    detached([](QPointer<ModalSheet> sheet, std::function<void()> onConfirm) -> QCoro::Task<> {
        if (!sheet) co_return;
        const QVariant answer = co_await sheet->result();
        // An invalid QVariant converts to false, so a result without a value counts as no.
        if (answer.toBool() && onConfirm) onConfirm();
    }(QPointer<ModalSheet>(dialog), std::move(onConfirm)), "[WarehouseDialogs]");
}

} // namespace warehouse
