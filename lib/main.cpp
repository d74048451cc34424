/*
 * Picks the role of a window from its launch arguments and starts that role as a detached
 * coroutine. appMain reads the arguments first; an absent channel or an exception leaves them
 * empty. startCustomerDisplay catches what the display's start-up throws, so a failure ends in a
 * visible error page and does not reach the detached runner.
 */
#include "main.h"

#include "app/back_office.h"
#include "app/customer_display_error_app.h"
#include "core/state/detached.h"
#include "core/widgets/wheel_guard.h"
#include "feature/pos/presentation/customer_display/customer_display_window.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMainWindow>
#include <QPointer>

namespace {

// Any failure to read the window's definition makes it a back-office window.
QString launchArgumentsOf(const WindowContext &context) {
    if (!context.channel) return {};
    try {
        return context.channel->launchArguments();
    } catch (const std::exception &e) {
        qWarning() << "[Main] the window's definition is unavailable:" << e.what();
    } catch (...) {
        qWarning() << "[Main] the window's definition is unavailable";
    }
    return {};
}

} // namespace

QCoro::Task<> startCustomerDisplay(WindowContext context, std::function<QCoro::Task<>(WindowContext)> run) {
    // The window may be destroyed while `run` waits; the pointer then turns null and the failure
    // is only logged.
    QPointer<QMainWindow> window(context.window);
    std::optional<QString> failure;
    try {
        co_await run(context);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure) co_return;
    qWarning().noquote() << QStringLiteral("[CustomerDisplayWindow] Fatal bootstrap error: ") + *failure;
    if (!window) co_return;
    window->setCentralWidget(new app::CustomerDisplayErrorApp);
    window->setWindowTitle(QString());
    window->show();
}

int appMain(const WindowContext &context) {
    // Installed before the branch, so both kinds of window get it.
    installWheelGuard(QCoreApplication::instance());
    if (pos::isCustomerDisplayWindow(launchArgumentsOf(context))) {
        // Nothing of the back office runs in a display window.
        detached(startCustomerDisplay(context, &pos::runCustomerDisplayWindow), "[CustomerDisplayWindow]");
        return 0;
    }
    detached(app::startBackOffice(context), "[Main]");
    return 0;
}
