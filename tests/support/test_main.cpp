#include <QApplication>
#include <QStandardPaths>

#include "core/widgets/wheel_guard.h"

#include <gtest/gtest.h>

// Every test binary runs with a real QApplication on the offscreen platform, and with Qt's
// test locations so no test touches the user's own settings or data.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OrvaneTests"));
    QApplication::setApplicationName(QStringLiteral("orvane_inventory_tests"));
    // Screens meet the wheel as they do in the application.
    installWheelGuard(&app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
