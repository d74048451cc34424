#include "orvane_inventory_binary.h"
#include "support/async.h"
#include "support/virtual_display.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString startedBinary() {
#ifdef ORVANE_INVENTORY_BINARY
    return QStringLiteral(ORVANE_INVENTORY_BINARY);
#else
    return {};
#endif
}

// The program up to its first page painted (the splash, after the first frame), with the
// dynamic loader naming every library it opens, whether needed by another or opened by the
// program (glibc's LD_DEBUG=files).
TEST(ProgramStart, LoadsNoneOfTheLibrariesItsFirstPageDoesNotUse) {
    const QString binary = startedBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("page"));
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // No session bus: with one, the key store's Secret Service library (and the GObject it
    // needs) loads to restore the session, which is the key store's, not a deferred feature's;
    // and the program must not touch the key store of the user running the tests.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(binary, {});
    ASSERT_TRUE(program.waitForFinished(120'000)) << "the program did not reach its first page";
    const QString output = QString::fromLocal8Bit(program.readAll());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0) << output.right(4000).toStdString();

    QStringList opened;
    const QRegularExpression file(QStringLiteral(R"(file=(\S+) \[)"));
    for (auto it = file.globalMatch(output); it.hasNext();) opened << QFileInfo(it.next().captured(1)).fileName();
    // The program's own Qt libraries show the loader did report.
    ASSERT_FALSE(opened.filter(QStringLiteral("libQt6Widgets")).isEmpty()) << output.left(2000).toStdString();
    for (const char *library : {"libZXing", "librlottie", "libzip", "libpango", "libcairo", "libgobject",
                                "libQt6Network", "libQt6WebSockets", "libQCoro6Network", "libgssapi", "libproxy",
                                "liborvane_codes", "liborvane_animation", "liborvane_documents", "liborvane_network"})
        EXPECT_TRUE(opened.filter(QLatin1String(library)).isEmpty())
            << library << " is loaded at start: " << opened.join(QLatin1Char(' ')).toStdString();
}

// On an X display the main window's icon, which no frame shows, waits until the splash is up
// (its cost before the first frame is bench_startup's to show); it must still reach the window
// system in every size the program has.
TEST(ProgramStart, OnAnXDisplayTheMainWindowGetsTheIconInEverySize) {
    const QString binary = startedBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xdotool.isEmpty() || xprop.isEmpty()) GTEST_SKIP() << "xdotool or xprop is not installed";
    testing_support::VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "no X server could be started";

    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(binary, {});
    ASSERT_TRUE(program.waitForStarted());
    const QString windows = testing_support::runXTool(
        xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(program.processId())},
        display.name());
    const QString window = windows.section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty()) << program.readAll().right(4000).toStdString();

    QStringList expected;
    for (int size : {16, 32, 48, 64, 128, 256, 512}) expected << QStringLiteral("%1 x %1").arg(size);
    QStringList sizes;
    const QRegularExpression header(QStringLiteral(R"(Icon \((\d+ x \d+)\))"));
    const bool given = testing_support::waitUntil(
        [&] {
            const QString icon = testing_support::runXTool(xprop, {QStringLiteral("-id"), window, QStringLiteral("-len"), QStringLiteral("100000000"),
                                                                  QStringLiteral("_NET_WM_ICON")},
                                                           display.name());
            // xprop shows only the first part of a long property unless given a length.
            sizes.clear();
            for (auto it = header.globalMatch(icon); it.hasNext();) sizes << it.next().captured(1);
            return !sizes.isEmpty();
        },
        std::chrono::seconds(60));
    program.kill();
    program.waitForFinished(15'000);
    ASSERT_TRUE(given) << "the window never got an icon";
    EXPECT_EQ(sizes, expected);
}

} // namespace
