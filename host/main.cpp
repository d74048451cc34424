#include "child_window_channel.h"
#include "first_frame_probe.h"
#include "host_arguments.h"
#include "lazy_platform_plugins.h"
#include "main_host_window.h"
#include "main_window_channel.h"
#include "plugin_library.h"
#include "register_generated_plugins.h"
#include "screens_channel.h"
#include "window_end_watch.h"

#include "app/back_office.h"
#include "app/start_up.h"
#include "core/widgets/app_icon.h"
#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "main.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

// The window system takes a window's icon in every size it has (seven pictures decoded, about
// 1.4 MB to an X server) and no frame of the window shows it: the main window gets it while its
// splash, shown for 900 ms at least, is up.
constexpr int kWindowIconAfterFrameMs = 300;

void startApplication(QMainWindow *window, std::shared_ptr<WindowChannel> channel) {
    registerGeneratedPlugins(PluginRegistry::instance(), channel);
    appMain(WindowContext{window, std::move(channel)});
}

// The main window's first frame shows none of these, so they start once it is out: the channel's
// handlers, the platform's plug-ins and the application. The channel's server waits for the first
// further window.
QCoro::Task<> startMainWindow(QPointer<QMainWindow> window, std::shared_ptr<MainWindowChannel> channel) {
    auto painted = app::firstFrameOut(window);
    co_await std::move(painted);
    if (!window) co_return;
    QTimer::singleShot(kWindowIconAfterFrameMs, window.data(), [] { QApplication::setWindowIcon(applicationIcon()); });
    installScreensChannel(*channel);
    startApplication(window, std::move(channel));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The build's check that every plug-in library loads into this program (ctest runs it).
    if (qEnvironmentVariable("ORVANE_CHECK_PLUGIN_LIBRARIES") == QLatin1String("1"))
        return checkPluginLibraries(pluginFolder()) ? 0 : 1;
    // A further window connects to the main window, through the network module, before the
    // platform's plug-ins are registered.
    installLibraryModuleLoader(pluginFolder());
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("orvane_inventory"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the windows to the desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane-inventory"));

    QString error;
    const auto arguments = parseHostArguments(QApplication::arguments(), &error);
    if (!arguments) {
        qCritical().noquote() << "[Host]" << error;
        return 2;
    }

    MainHostWindow window;
    std::shared_ptr<WindowChannel> channel;
    if (arguments->windowId == 0) {
        auto main = std::make_shared<MainWindowChannel>(QCoreApplication::applicationFilePath());
        channel = main;
        app::showStartPage(window);
        window.show();
        FirstFrameProbe::installIfRequested(window.windowHandle());
        detached(startMainWindow(&window, main), "[Host]");
    } else {
        // Further windows start hidden and are shown when asked.
        QApplication::setWindowIcon(applicationIcon());
        auto child = std::make_shared<ChildWindowChannel>(arguments->windowId, arguments->windowArgs, arguments->windowServer);
        child->setWindow(&window);
        // A further window lives only as long as the main window it serves.
        auto quit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
        QObject::connect(child.get(), &ChildWindowChannel::mainWindowLost, &app, quit);
        QObject::connect(child.get(), &ChildWindowChannel::closeRequested, &app, [&window, quit] {
            window.close();
            quit();
        });
        // Nor does it outlive its own window: the main window then sees the process end.
        QObject::connect(new WindowEndWatch(&window), &WindowEndWatch::windowDestroyed, &app, quit);
        child->connectToMain();
        channel = child;
        startApplication(&window, channel);
    }

    const int result = QApplication::exec();
    // Services hold Qt objects and database connections: release them while Qt still runs.
    sl.reset();
    PluginRegistry::instance().clear();
    return result;
}
