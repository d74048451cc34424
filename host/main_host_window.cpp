#include "main_host_window.h"

MainHostWindow::MainHostWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvane Inventory"));
    // No icon of its own: the window shows the application's, which the program gives (main.cpp).
    // An explicit size: Qt then keeps it instead of following the content's preferred size.
    resize(kInitialWidth, kInitialHeight);
}
