#pragma once

// Panels and the delete question the warehouse screens share.

#include "shared/centred_panel.h"

#include <QString>

#include <functional>

class QWidget;

namespace warehouse {

// Asks "delete?" with `titleKey` and `message`; `onConfirm` runs only after the red delete button.
// It may run after the asking screen has gone, so it must hold what it touches by QPointer.
// Object names: `name` + "Dialog" for the dialog, `name` + "No" and `name` + "Yes" for its buttons.
void confirmDeletion(QWidget *context, const QString &titleKey, const QString &message, const QString &name,
                     std::function<void()> onConfirm);

} // namespace warehouse
