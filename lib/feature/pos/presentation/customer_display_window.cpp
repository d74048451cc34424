#include "feature/pos/presentation/customer_display_window.h"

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

QCoro::Task<> runCustomerDisplayWindow(WindowContext context) {
    if (!context.window) throw std::invalid_argument("the customer display has no window");
    if (!context.channel) throw std::invalid_argument("the customer display has no window channel");
    QPointer<QMainWindow> window(context.window);
    window->setWindowTitle(QStringLiteral("Customer Display"));
    window->setCentralWidget(waitingPage());
    context.channel->setMethodHandler([window](QString method, Json) -> QCoro::Task<Json> {
        if ((method == QLatin1String("window_close") || method == QLatin1String("window_hide")) && window) window->hide();
        co_return Json();  // every other call is ignored for now
    });
    window->show();
    co_return;
}

} // namespace pos
