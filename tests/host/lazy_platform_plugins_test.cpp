#include "lazy_platform_plugins.h"

#include "core/platform/file_dialogs.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::await;

const char *const kLibraries[] = {"orvane_camera_scanner", "orvane_video_player", "orvane_bluetooth_le",
                                  "orvane_print_dialog", "orvane_geolocation", "orvane_codes",
                                  "orvane_animation", "orvane_documents"};

// The program looks for its plug-in libraries in its own folder; this test runs from tests/.
TEST(LazyPlatformPlugins, TheBuildPutsEveryLibraryBesideTheProgram) {
    const QString programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    for (const char *library : kLibraries)
        EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("/lib%1.so").arg(QLatin1String(library)))) << library;
}

// The real libraries are loaded by the program's own check (the test "host_plugin_libraries");
// what is checked here is the way back when a library is missing.
TEST(LazyPlatformPlugins, WithoutTheirLibraryThePluginsAreNotAvailableAndSayWhichIsMissing) {
    QTemporaryDir empty;
    testing_support::LogCapture log;

    LazyCameraScanner camera(empty.path());
    EXPECT_THROW(camera.createSession(), PlatformUnavailable);
    EXPECT_THROW(camera.createSession(), PlatformUnavailable);
    LazyVideoPlayer video(empty.path());
    EXPECT_THROW(video.open(QUrl(QStringLiteral("file:///clip.mp4")), {}), PlatformUnavailable);
    LazyBluetoothLe bluetooth(empty.path());
    EXPECT_FALSE(await(bluetooth.isAdapterOn(), 5s));
    EXPECT_THROW(bluetooth.startScan(), PlatformUnavailable);
    LazyPrintDialog print(empty.path(), nullptr);
    EXPECT_THROW(await(print.sharePdf("%PDF-1.4", QStringLiteral("a.pdf")), 5s), PlatformUnavailable);
    LazyGeolocation geolocation(empty.path());
    EXPECT_FALSE(await(geolocation.serviceEnabled(), 5s));
    EXPECT_EQ(await(geolocation.requestPermission(), 5s), LocationPermission::denied);
    for (const LibraryModule module : {LibraryModule::codes, LibraryModule::animation, LibraryModule::documents})
        EXPECT_EQ(loadLibraryModule(empty.path(), module), nullptr);

    for (const char *library : kLibraries)  // one attempt each, however often the plug-in is used
        EXPECT_EQ(log.lines().filter(QStringLiteral("cannot load %1 ").arg(QLatin1String(library))).size(), 1)
            << library << "\n" << log.text().toStdString();
}

} // namespace
