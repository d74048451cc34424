/*
 * Asks the reviewer for what an action needs before it is sent: a reason to reject or suspend, or
 * a yes to inactivate. Both functions are coroutines that open a dialog, wait for its result and
 * turn the QVariant into a typed answer. Leaving without confirming gives no reason, or false. The
 * dialog is held in a QPointer, since it may already be gone when a button handler or the
 * coroutine reaches for it.
 */
#include "feature/product/eproduct/presentation/eproduct_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/reason_field.h"
#include "feature/product/eproduct/presentation/eproduct_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace product {

QCoro::Task<std::optional<QString>> askEProductReason(QWidget *context, EProductReasonKind kind, QString productName) {
    // This one flag picks the texts, the object name and the accent colour; layout and flow are
    // the same for both kinds.
    const bool reject = kind == EProductReasonKind::reject;
    const QColor accent = reject ? eproduct_look::kRed : eproduct_look::kOrange;
    auto *content = new QWidget;
    content->setObjectName(reject ? QStringLiteral("EProductRejectDialog") : QStringLiteral("EProductSuspendDialog"));
    content->setMinimumWidth(320);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(i18n(reject ? QStringLiteral("eproduct.dialog.reject_title") : QStringLiteral("eproduct.dialog.suspend_title")),
                             content);
    title->setObjectName(QStringLiteral("eproduct_dialog_title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *name = new QLabel(productName, content);
    name->setObjectName(QStringLiteral("eproduct_dialog_product"));
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    name->setWordWrap(true);
    column->addWidget(name);
    auto *label = new QLabel(i18n(reject ? QStringLiteral("eproduct.dialog.reject_reason_label")
                                         : QStringLiteral("eproduct.dialog.suspend_reason_label")),
                             content);
    label->setWordWrap(true);
    column->addWidget(label);
    auto *field = new ReasonField(QStringLiteral("eproduct_reason_field"), content);
    // The visible label is a separate widget, so its text is also given to the input for screen
    // readers.
    field->edit()->setAccessibleName(label->text());
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(i18n(QStringLiteral("common.cancel")), content);
    cancel->setObjectName(QStringLiteral("eproduct_dialog_cancel"));
    cancel->setProperty("variant", "text");
    auto *confirm = new QPushButton(
        i18n(reject ? QStringLiteral("eproduct.dialog.reject_button") : QStringLiteral("eproduct.dialog.suspend_button")), content);
    confirm->setObjectName(QStringLiteral("eproduct_dialog_confirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 18px;"
                                          " padding: 8px 18px; font-weight: 600; }")
                               .arg(accent.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog, .maxWidth = 480});
    // Closes without a value, which the type check at the end turns into nullopt. Using content as
    // the context ends the connection when the content is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [sheet, field] {
        const auto reason = field->reason();  // a blank one keeps the dialog open and says so
        if (reason && sheet) sheet->closeWith(*reason);
    });
    // Submitting from the field goes through the button's click, so the blank check has a single
    // path.
    field->setOnSubmit([button = QPointer<QPushButton>(confirm)] {
        if (button) button->click();
    });
    // Focus waits for the next turn of the event loop, after the dialog has been put up. With
    // field as the context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field, [field] { field->edit()->setFocus(Qt::OtherFocusReason); });
    if (!sheet) co_return std::nullopt;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // Checks the type before converting: an invalid QVariant would become an empty string and pass
    // for a reason.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> confirmEProductInactivation(QWidget *context, QString productName) {
    QPointer<ModalSheet> dialog = showConfirmDialog(
        context, {.objectName = QStringLiteral("EProductInactivateDialog"),
                  .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("eproduct.dialog.inactivate_title")), parent); },
                  .message =
                      [productName](QWidget *parent) {
                          // The product name fills the "name" placeholder, so each translation can
                          // put it where its grammar needs it.
                          auto *label = new QLabel(
                              i18n(QStringLiteral("eproduct.dialog.inactivate_body"), {{QStringLiteral("name"), productName}}), parent);
                          label->setWordWrap(true);
                          return label;
                      },
                  .cancelText = i18n(QStringLiteral("common.cancel")),
                  .confirmText = i18n(QStringLiteral("eproduct.dialog.inactivate_button")),
                  .cancelName = QStringLiteral("eproduct_inactivate_cancel"),
                  .confirmName = QStringLiteral("eproduct_inactivate_confirm"),
                  .confirmColor = eproduct_look::kGrey,
                  .onConfirmColor = Qt::white});
    // Without a dialog there is nobody to ask, and that counts as a no.
    if (!dialog) co_return false;
    auto asking = dialog->result();
    const QVariant answer = co_await std::move(asking);
    // An invalid QVariant converts to false, so a dialog closed without an answer never confirms.
    co_return answer.toBool();
}

} // namespace product
