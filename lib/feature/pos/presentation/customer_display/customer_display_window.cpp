#include "feature/pos/presentation/customer_display/customer_display_window.h"

#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/customer_display/customer_display_screen.h"
#include "feature/pos/presentation/customer_display/customer_display_shell.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/customer_display/customer_display_method_call.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pos {

bool isCustomerDisplayWindow(const QString &launchArguments) {
    if (launchArguments.isEmpty()) return false;
    const auto decoded = json::tryParse(launchArguments.toUtf8());
    if (!decoded || !decoded->is_object()) return false;
    const auto type = decoded->find("type");
    return type != decoded->end() && type->is_string() && type->get<std::string>() == "customer_display";
}

namespace {

QString paymentText(const std::optional<CustomerDisplayPaymentData> &payment) {
    if (!payment) return QStringLiteral("none");
    switch (payment->status) {
    case CustomerDisplayPaymentStatus::showingQr: return QStringLiteral("qr");
    case CustomerDisplayPaymentStatus::showingCash: return QStringLiteral("cash");
    case CustomerDisplayPaymentStatus::paid: return QStringLiteral("paid");
    }
    return QStringLiteral("none");
}

// Applies one call; a failure is logged and the call still completes towards the selling window.
QCoro::Task<Json> applyCall(std::shared_ptr<CustomerDisplayController> controller, QPointer<QMainWindow> window,
                            QPointer<CustomerDisplayShell> shell, QString method, Json args) {
    std::optional<QString> failure;
    try {
        auto call = handleCustomerDisplayMethodCall(std::move(args), controller, method, [window] {
            if (window) window->hide();
        });
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure) {
        qWarning().noquote() << QStringLiteral("[CustomerDisplayWindow] IPC handler error: ") + *failure;
    } else {
        // What the customer now sees, for whoever reads the display's log.
        const QString shows = shell ? shell->screen()->describe() : QStringLiteral("nothing");
        qDebug().noquote() << QStringLiteral("[CustomerDisplayWindow] applied %1: %2 lines, total %3, payment %4; shows %5")
                                  .arg(method)
                                  .arg(controller->items().size())
                                  .arg(MoneyFormatter::formatUsd(controller->total()), paymentText(controller->payment()),
                                       shows);
    }
    co_return Json();
}

} // namespace

QCoro::Task<> runCustomerDisplayWindow(WindowContext context) {
    if (!context.window) throw std::invalid_argument("the customer display has no window");
    if (!context.channel) throw std::invalid_argument("the customer display has no window channel");
    QPointer<QMainWindow> window(context.window);
    // The same language as the back office: the choice saved in the shared preferences.
    Localization::instance().init(PluginRegistry::instance().find<Preferences>());
    // This window's own controller: it forwards nothing and changes only through the calls.
    auto controller = std::make_shared<CustomerDisplayController>();
    // The page comes after the handler; calls read it through this shared slot.
    auto shell = std::make_shared<QPointer<CustomerDisplayShell>>();
    context.channel->setMethodHandler([controller, window, shell](QString method, Json args) -> QCoro::Task<Json> {
        return applyCall(controller, window, *shell, std::move(method), std::move(args));
    });
    window->setMinimumSize(customer_display::kSmallestWindow);
    window->show();
    AppTheme::light().apply(*qApp);
    window->setWindowTitle(i18n(QStringLiteral("pos.customer_display.title")));
    *shell = new CustomerDisplayShell(controller);
    window->setCentralWidget(*shell);
    // Another language (the selling window's "updateLanguage"): the screen draws itself again;
    // the title is the window's.
    onLanguageChange(window.data(), [window] {
        if (window) window->setWindowTitle(i18n(QStringLiteral("pos.customer_display.title")));
    });
    co_return;
}

} // namespace pos
