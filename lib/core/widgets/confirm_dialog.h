#pragma once

#include <QColor>
#include <QString>

#include <functional>

class ModalSheet;
class QLabel;
class QWidget;

// A yes/no dialog on the window's sheet layer: title, message, a text "cancel" button (answers
// false) and a filled confirm button (answers true). Closing it any other way answers nothing.
struct ConfirmDialogOptions {
    QString objectName;                         // of the dialog's content
    std::function<QLabel *(QWidget *)> title;   // built by the caller, which may retranslate it
    std::function<QLabel *(QWidget *)> message;
    QString cancelText;
    QString confirmText;
    QString cancelName;   // object names, for tests and accessibility
    QString confirmName;
    QColor confirmColor;
    QColor onConfirmColor;
};

ModalSheet *showConfirmDialog(QWidget *context, const ConfirmDialogOptions &parts);
