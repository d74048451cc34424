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

// The question before an action that moves money or stops a store: its message names the amount
// (through MoneyFormatter) and the store, or how many stores the change reaches. The dialog is
// "ActionConfirmDialog" with the buttons "actionCancel" and "actionConfirm"; only the confirm
// button answers true. `destructive` paints the confirm button in the error colour.
struct ActionQuestion {
    QString title;
    QString message;
    QString confirmText;
    bool destructive = false;
    QString cancelText;  // "common.cancel" when empty
};

ModalSheet *askBeforeAction(QWidget *context, const ActionQuestion &question);
