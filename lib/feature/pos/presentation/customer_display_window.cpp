/*
 * Recognises a customer display launch, fills the window with a waiting page and answers the calls
 * that arrive over the window channel. Each call passes through applyCall, which hands it to one
 * controller shared by all calls, logs the outcome and completes with an empty result. The handler
 * is installed before the window is shown, so it is in place once the customer can see the
 * display.
 */
#include "feature/pos/presentation/customer_display_window.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/presentation/customer_display_controller.h"
#include "feature/pos/presentation/customer_display_method_call.h"

#include <QDebug>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace pos {

bool isCustomerDisplayWindow(const QString &launchArguments) {
    if (launchArguments.isEmpty()) return false;
    const auto decoded = json::tryParse(launchArguments.toUtf8());
    if (!decoded || !decoded->is_object()) return false;
    const auto type = decoded->find("type");
    // The string test comes before the value is read as text, so {"type": 5} gives false instead
    // of throwing.
    return type != decoded->end() && type->is_string() && type->get<std::string>() == "customer_display";
}

namespace {

// Until the sale engine drives it, the display only says it is waiting for the counter.
QWidget *waitingPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("CustomerDisplayWaitingPage"));
    QPalette background = page->palette();
    background.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    page->setPalette(background);
    // A plain child widget leaves its background unpainted, so without this the dark Window colour
    // set above would not show.
    page->setAutoFillBackground(true);
    auto *label = new QLabel(QStringLiteral("Waiting for the counter."), page);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(24);
    label->setFont(font);
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, QColor(255, 255, 255, 200));
    label->setPalette(text);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return page;
}

} // namespace

namespace {

QString paymentText(const std::optional<CustomerDisplayPaymentData> &payment) {
    if (!payment) return QStringLiteral("none");
    switch (payment->status) {
    case CustomerDisplayPaymentStatus::showingQr: return QStringLiteral("qr");
    case CustomerDisplayPaymentStatus::showingCash: return QStringLiteral("cash");
    case CustomerDisplayPaymentStatus::paid: return QStringLiteral("paid");
    }
    // Reached only by a status outside the cases above; it then reads like no payment.
    return QStringLiteral("none");
}

// Applies one call; a failure is logged and the call still completes towards the selling window.
QCoro::Task<Json> applyCall(std::shared_ptr<CustomerDisplayController> controller, QPointer<QMainWindow> window,
                            QString method, Json args) {
    std::optional<QString> failure;
    try {
        // The window may be destroyed while the call is still running; the guarded pointer is then
        // null and hiding is skipped.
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
        // Read after the call has finished, so the line count, total and payment are those the
        // call left behind.
        qDebug().noquote() << QStringLiteral("[CustomerDisplayWindow] applied %1: %2 lines, total %3, payment %4")
                                  .arg(method)
                                  .arg(controller->items().size())
                                  .arg(MoneyFormatter::formatUsd(controller->total()), paymentText(controller->payment()));
    }
    co_return Json();
}

} // namespace

// As this is a coroutine, the two throws below reach the caller when it awaits the task.
QCoro::Task<> runCustomerDisplayWindow(WindowContext context) {
    if (!context.window) throw std::invalid_argument("the customer display has no window");
    if (!context.channel) throw std::invalid_argument("the customer display has no window channel");
    QPointer<QMainWindow> window(context.window);
    window->setWindowTitle(QStringLiteral("Customer Display"));
    window->setCentralWidget(waitingPage());
    // This window's own controller: it forwards nothing and changes only through the calls.
    auto controller = std::make_shared<CustomerDisplayController>();
    // The handler shares ownership of the controller, which outlives this function that way.
    // applyCall takes its arguments by value, so a call that is waiting holds its own references.
    context.channel->setMethodHandler([controller, window](QString method, Json args) -> QCoro::Task<Json> {
        return applyCall(controller, window, std::move(method), std::move(args));
    });
    window->show();
    co_return;
}

} // namespace pos
