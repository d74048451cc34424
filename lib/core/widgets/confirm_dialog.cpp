#include "core/widgets/confirm_dialog.h"

#include "core/widgets/modal_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ModalSheet *showConfirmDialog(QWidget *context, const ConfirmDialogSpec &spec) {
    auto *content = new QWidget;
    content->setObjectName(spec.objectName);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    QLabel *title = spec.title(content);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    layout->addWidget(title);
    QLabel *text = spec.message(content);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(spec.cancelText, content);
    cancel->setObjectName(spec.cancelName);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    auto *confirm = new QPushButton(spec.confirmText, content);
    confirm->setObjectName(spec.confirmName);
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }"
                                          "QPushButton:hover { background-color: %3; }")
                               .arg(spec.confirmColor.name(), spec.onConfirmColor.name(),
                                    spec.confirmColor.darker(110).name()));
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
