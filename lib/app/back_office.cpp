#include "app/back_office.h"

#include "app/my_app.h"
#include "app/start_up.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QPalette>
#include <QMainWindow>
#include <QPointer>

namespace app {

void showStartPage(QMainWindow &window) {
    window.setWindowTitle(QStringLiteral("Orvane Inventory"));
    auto *page = new QWidget(&window);
    page->setObjectName(QStringLiteral("BackOfficeStartPage"));
    // The theme's background before the theme itself, which waits for the first frame.
    QPalette background = page->palette();
    background.setColor(QPalette::Window, AppColorScheme::light().surface);
    page->setPalette(background);
    page->setAutoFillBackground(true);
    window.setCentralWidget(page);
}

QCoro::Task<> startBackOffice(WindowContext context) {
    if (!context.window) co_return;
    QPointer<QMainWindow> window = context.window;
    // The page's frame is on the screen at once (the host may have shown it already); the theme,
    // the start-up and the content follow.
    if (!window->centralWidget() || window->centralWidget()->objectName() != QLatin1String("BackOfficeStartPage"))
        showStartPage(*window);
    auto painted = firstFrameOut(window);
    co_await std::move(painted);
    if (!window) co_return;
    AppTheme::light().apply(*qApp);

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
