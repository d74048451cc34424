#pragma once

#include "main.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace pos {

// True exactly when the text is a JSON object whose "type" is "customer_display"; never throws.
bool isCustomerDisplayWindow(const QString &launchArguments);

// Runs the customer display in this window: installs its call handler and shows the window.
// Throws when the display cannot start.
QCoro::Task<> runCustomerDisplayWindow(WindowContext context);

} // namespace pos
