#pragma once

#include "main.h"

#include <qcoro/qcorotask.h>

namespace app {

// The back office of a window: its start-up and its first page.
QCoro::Task<> startBackOffice(WindowContext context);

} // namespace app
