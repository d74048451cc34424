#pragma once

#include "main.h"

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace app {

// The window's title and an empty page in the theme's background: all a first frame shows.
void showStartPage(QMainWindow &window);

// The back office of a window: its start-up and its first page.
QCoro::Task<> startBackOffice(WindowContext context);

} // namespace app
