#include "app/back_office.h"

#include "app/my_app.h"
#include "app/start_up.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace app {

QCoro::Task<> startBackOffice(WindowContext context) {
    if (!context.window) co_return;
    QPointer<QMainWindow> window = context.window;
    AppTheme::light().apply(*qApp);
    window->setWindowTitle(QStringLiteral("Orvane Inventory"));
    // The page's frame is there at once; its content follows when the start-up is done.
    auto *pending = new QWidget(window);
    pending->setObjectName(QStringLiteral("BackOfficeStartPage"));
    window->setCentralWidget(pending);

    bool started = true;
    try {
        auto starting = runBackOfficeStartUp(window);
        co_await std::move(starting);
    } catch (const std::exception &e) {
        qCritical().noquote() << "[StartUp] The back office could not start:" << QString::fromUtf8(e.what());
        started = false;
    }
    if (!window) co_return;
    if (!started) {
        showStartFailure(*window);
        co_return;
    }
    window->setCentralWidget(new MyApp(window));
}

} // namespace app
