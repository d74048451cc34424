#include "core/widgets/confirm_dialog.h"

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
