#include "core/services/notification_service.h"

#include "core/platform/desktop_notifications.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/services/box_store.h"
#include "core/services/notification_pages.h"
#include "core/widgets/app_message.h"

#include <QDateTime>
#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString kBoxName = QStringLiteral("missed_notifications_v1");
constexpr auto kToastDuration = std::chrono::milliseconds(4000);

QString eventText(const Json &event) {
    return QString::fromStdString(event.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A non-blank text field at the top level of the event; ids sent as whole numbers count too.
std::optional<QString> textField(const Json &event, const char *key) {
    if (!event.is_object()) return std::nullopt;
    const auto it = event.find(key);
    if (it == event.end()) return std::nullopt;
    QString text;
    if (it->is_string())
        text = QString::fromStdString(it->get<std::string>());
    else if (it->is_number_integer())
        text = QString::number(it->get<qint64>());
    else
        return std::nullopt;
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

QString failureText(const std::exception &e) {
    return QString::fromUtf8(e.what());
}

} // namespace

NotificationService::NotificationService(std::shared_ptr<DesktopNotifications> desktop,
                                         std::shared_ptr<BoxStore> boxes,
                                         std::shared_ptr<const NotificationPages> pages)
    : desktop_(std::move(desktop)), boxes_(std::move(boxes)), pages_(std::move(pages)) {}

NotificationService::~NotificationService() = default;

qint64 NotificationService::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

std::shared_ptr<DesktopNotifications> NotificationService::desktopPlugin() {
    if (!desktop_) desktop_ = PluginRegistry::instance().find<DesktopNotifications>();
    return desktop_;
}

QCoro::Task<> NotificationService::init() {
    if (initialised_) co_return;
    std::weak_ptr<int> alive = alive_;
    openBox();

    QString failure;
    try {
        auto desktop = desktopPlugin();
        if (!desktop) throw std::runtime_error("no desktop notification service");
        auto initializing = desktop->initialize([this, alive](QString payload) {
            if (alive.expired()) return;
            handleNotificationPayload(payload);
        });
        co_await std::move(initializing);
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (alive.expired()) co_return;
    if (!failure.isEmpty()) qWarning().noquote() << "[NotificationService] initialize failed:" << failure;

    auto asking = requestPermission();
    co_await std::move(asking);
    if (alive.expired()) co_return;
    initialised_ = true;
}

QCoro::Task<> NotificationService::loginUser(QString) {
    co_return;
}

QCoro::Task<> NotificationService::requestPermission() {
    QString failure;
    try {
        auto desktop = desktopPlugin();
        if (!desktop) throw std::runtime_error("no desktop notification service");
        // The answer is not kept: notifications are shown whatever it was.
        auto asking = desktop->requestPermission();
        co_await std::move(asking);
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!failure.isEmpty()) qWarning().noquote() << "[NotificationService] requestPermission failed:" << failure;
}

QCoro::Task<> NotificationService::promptForPermissionAfterMount() {
    if (permissionPromptRunning_) co_return;
    permissionPromptRunning_ = true;
    std::weak_ptr<int> alive = alive_;
    auto asking = requestPermission();
    co_await std::move(asking);
    if (alive.expired()) co_return;
    permissionPromptRunning_ = false;
}

QCoro::Task<> NotificationService::showSocketNotification(QString message, QString channelType, Json event,
                                                          QString title) {
    std::weak_ptr<int> alive = alive_;
    QString failure;
    try {
        auto desktop = desktopPlugin();
        if (!desktop) throw std::runtime_error("no desktop notification service");
        DesktopNotification notification;
        notification.id = int(now() % 1000000);
        notification.title = title;
        notification.body = message;
        notification.payload = eventText(event);
        notification.channelId = QStringLiteral("orvane_store_") + channelType;
        notification.channelName = QStringLiteral("Orvane Store ") + channelType;
        notification.channelDescription = QStringLiteral("Orvane Store ") + channelType + QStringLiteral(" notifications");
        auto showing = desktop->show(std::move(notification));
        co_await std::move(showing);
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (alive.expired()) co_return;
    if (!failure.isEmpty()) {
        qWarning().noquote() << "[NotificationService] showing the desktop notification failed:" << failure;
        co_return;
    }

    try {
        showToast(message, title, event);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[NotificationService] showing the toast failed:" << e.what();
        co_return;
    }

    try {
        storeEvent(event);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[NotificationService] storing the event failed:" << e.what();
    }
}

void NotificationService::showToast(const QString &message, const QString &title, const Json &event) {
    if (!navigatorKey.isOnScreen()) return;
    Navigator *navigator = navigatorKey.currentState();
    QWidget *context = navigator->currentPage() ? navigator->currentPage() : navigator;
    std::weak_ptr<int> alive = alive_;
    AppMessage::show(context, message, title.trimmed().isEmpty() ? QString() : title, AppMessageType::info,
                     QStringLiteral("View"), kToastDuration, [this, alive, event] {
                         if (alive.expired()) return;
                         handleNotificationTap(event);
                     });
}

bool NotificationService::openBox() {
    if (box_) return true;
    try {
        if (!boxes_) throw std::runtime_error("no box store");
        box_ = openTextBoxWithRecovery(*boxes_, kBoxName);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[NotificationService] opening the box failed:" << e.what();
        box_.reset();
    }
    return box_ != nullptr;
}

void NotificationService::storeEvent(const Json &event) {
    if (!openBox()) return;
    // Two events in the same millisecond each keep an entry.
    qint64 at = now();
    while (box_->get(QString::number(at))) ++at;
    box_->put(QString::number(at), eventText(event));

    // Only the newest entries stay; keys are times, so they compare as numbers, not as texts.
    const QStringList keys = box_->keys();
    if (keys.size() <= maxStoredEvents) return;
    std::vector<std::pair<qint64, QString>> byTime;
    byTime.reserve(keys.size());
    for (const QString &key : keys) {
        bool ok = false;
        const qint64 time = key.toLongLong(&ok);
        byTime.emplace_back(ok ? time : std::numeric_limits<qint64>::min(), key);
    }
    std::sort(byTime.begin(), byTime.end());
    const auto surplus = byTime.size() - size_t(maxStoredEvents);
    for (size_t i = 0; i < surplus; ++i) box_->remove(byTime[i].second);
}

void NotificationService::handleNotificationPayload(const QString &payload) {
    if (payload.trimmed().isEmpty()) return;
    const auto event = json::tryParse(payload.toUtf8());
    if (!event || !event->is_object()) return;
    handleNotificationTap(*event);
}

void NotificationService::handleNotificationTap(const Json &event) {
    const auto screen = textField(event, "screen");
    if (!screen || !event.at("screen").is_string()) return;
    if (!navigatorKey.isOnScreen()) return;
    Navigator *navigator = navigatorKey.currentState();

    const NotificationPages none;
    const NotificationPages &pages = pages_ ? *pages_ : none;

    if (*screen == QLatin1String("order_detail") || *screen == QLatin1String("store_order_detail")) {
        const auto orderId = textField(event, "order_id");
        if (!orderId || !pages.orderDetail) return;
        navigator->push(PageRoute{{QStringLiteral("OrderDetailPage"), {}},
                                  [build = pages.orderDetail, id = *orderId](QWidget *parent) {
                                      return build(id, parent);
                                  }});
    } else if (*screen == QLatin1String("pos_sale_detail")) {
        const auto saleId = textField(event, "sale_id");
        if (!saleId || !pages.posSaleDetail) return;
        navigator->push(PageRoute{{QStringLiteral("PosSaleDetailPage"), {}},
                                  [build = pages.posSaleDetail, id = *saleId,
                                   receipt = textField(event, "receipt_number")](QWidget *parent) {
                                      return build(id, receipt, parent);
                                  }});
    } else if (*screen == QLatin1String("stock_in")) {
        if (!pages.stockIn) return;
        navigator->push(PageRoute{{QStringLiteral("StockInPage"), {}},
                                  [build = pages.stockIn, product = textField(event, "product_id")](QWidget *parent) {
                                      return build(product, parent);
                                  }});
    } else if (*screen == QLatin1String("home")) {
        navigator->popToFirst();
    }
}
