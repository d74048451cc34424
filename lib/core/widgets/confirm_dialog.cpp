#include "core/widgets/confirm_dialog.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ModalSheet *showConfirmDialog(QWidget *context, const ConfirmDialogOptions &parts) {
    auto *content = new QWidget;
    content->setObjectName(parts.objectName);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    QLabel *title = parts.title(content);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    layout->addWidget(title);
    QLabel *text = parts.message(content);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(parts.cancelText, content);
    cancel->setObjectName(parts.cancelName);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    auto *confirm = new QPushButton(parts.confirmText, content);
    confirm->setObjectName(parts.confirmName);
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }"
                                          "QPushButton:hover { background-color: %3; }")
                               .arg(parts.confirmColor.name(), parts.onConfirmColor.name(),
                                    parts.confirmColor.darker(110).name()));
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::dialog;
    options.maxWidth = 400;
    QPointer<ModalSheet> dialog = ModalSheet::show(context, content, options);
    QObject::connect(cancel, &QPushButton::clicked, content, [dialog] {
        if (dialog) dialog->closeWith(false);
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [dialog] {
        if (dialog) dialog->closeWith(true);
    });
    return dialog;
}

ModalSheet *askBeforeAction(QWidget *context, const ActionQuestion &question) {
    const AppColorScheme colors = AppColorScheme::light();
    const QString title = question.title;
    const QString message = question.message;
    return showConfirmDialog(context, {.objectName = QStringLiteral("ActionConfirmDialog"),
                                       .title = [title](QWidget *parent) {
                                           auto *label = new QLabel(title, parent);
                                           label->setWordWrap(true);
                                           return label;
                                       },
                                       .message = [message](QWidget *parent) {
                                           auto *label = new QLabel(message, parent);
                                           label->setWordWrap(true);
                                           return label;
                                       },
                                       .cancelText = question.cancelText.isEmpty() ? i18n(QStringLiteral("common.cancel")) : question.cancelText,
                                       .confirmText = question.confirmText,
                                       .cancelName = QStringLiteral("actionCancel"),
                                       .confirmName = QStringLiteral("actionConfirm"),
                                       .confirmColor = question.destructive ? colors.error : colors.primary,
                                       .onConfirmColor = question.destructive ? colors.onError : colors.onPrimary});
}
