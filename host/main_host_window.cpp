#include "main_host_window.h"

#include "core/widgets/app_icon.h"

MainHostWindow::MainHostWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvane Inventory"));
    setWindowIcon(applicationIcon());
    // An explicit size: Qt then keeps it instead of following the content's preferred size.
    resize(kInitialWidth, kInitialHeight);
}
