// The floor for start-up: a bare Widgets program that shows a 1280x800 main window and quits
// right after its first frame.
#include "first_frame.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1280, 800);
    FirstFrameExit::install(&window);
    window.show();
    return QApplication::exec();
}
