// The floor for start-up: a bare Widgets program that shows a 1280x800 main window holding one
// label in the system font, so it pays for the font database as the application's first page
// does, and quits right after its first frame.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1280, 800);
    auto *label = new QLabel(QStringLiteral("Orvane Inventory"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    FirstFrameExit::install(&window);
    window.show();
    return QApplication::exec();
}
