#include "feature/notification/presentation/notification_badge_cubit.h"

#include "core/services/auth_service.h"
#include "core/state/detached.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace notification {

namespace {

class QtPollTimer final : public PollTimer {
public:
    void start(int intervalMs, std::function<void()> tick) override {
        timer_.stop();
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start(intervalMs);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

} // namespace

NotificationBadgeCubit::NotificationBadgeCubit(std::shared_ptr<NotificationRepository> repository,
                                               std::shared_ptr<AuthService> auth, PollTimerFactory timers)
    : Cubit(UnreadCount{}), repository_(std::move(repository)), auth_(std::move(auth)), timers_(std::move(timers)) {
    if (!timers_) timers_ = [] { return std::make_unique<QtPollTimer>(); };
    userId_ = currentUserId();
    if (auth_) {
        QObject::connect(auth_.get(), &AuthService::userChanged, this, [this](const std::optional<auth::User> &user) {
            switchUser(user ? std::optional<QString>(user->id) : std::nullopt);
        });
    }
}

NotificationBadgeCubit::~NotificationBadgeCubit() = default;

std::optional<QString> NotificationBadgeCubit::currentUserId() const {
    if (!auth_) return std::nullopt;
    const auto user = auth_->currentUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

void NotificationBadgeCubit::switchUser(std::optional<QString> userId) {
    // Signed out: nobody to poll for until the next shell build starts the poll again.
    if (auth_ && !userId) stopTimer();
    if (userId == userId_) return;
    userId_ = std::move(userId);
    ++sessionEpoch_;
    emit(UnreadCount{});
}

void NotificationBadgeCubit::startPolling() {
    if (isClosed()) return;
    // A shell built for another user than the counters belong to starts from zero.
    switchUser(currentUserId());
    if (auth_ && !userId_) return;
    stopTimer();
    timer_ = timers_();
    detached(refresh(), "[NotificationBadgeCubit]");
    timer_->start(kPollIntervalMs, [this] { detached(refresh(), "[NotificationBadgeCubit]"); });
}

QCoro::Task<> NotificationBadgeCubit::refresh() {
    auto self = keepAlive();
    const quint64 epoch = sessionEpoch_;
    std::optional<UnreadCount> counts;
    try {
        auto call = repository_->getUnreadCount();
        counts = co_await std::move(call);
    } catch (const std::exception &e) {
        qInfo().noquote() << "[NotificationBadgeCubit] Unread count not refreshed:" << e.what();
    }
    if (!counts || isClosed()) co_return;
    // Refreshes are not serialised: each one answers, unless the user changed while it ran.
    if (epoch == sessionEpoch_) emit(*counts);
}

void NotificationBadgeCubit::onMarkRead(NotificationCategory category) {
    auto next = state();
    if (next.total <= 0) return;
    auto lower = [](int &counter) { counter = std::max(0, counter - 1); };
    lower(next.total);
    switch (category) {
    case NotificationCategory::order: lower(next.order); break;
    case NotificationCategory::promo: lower(next.promo); break;
    default: lower(next.system); break;
    }
    emit(next);
}

void NotificationBadgeCubit::onMarkAllRead() { emit(UnreadCount{}); }

void NotificationBadgeCubit::stopTimer() {
    if (timer_) timer_->stop();
    timer_.reset();
}

void NotificationBadgeCubit::close() {
    stopTimer();
    Cubit::close();
}

} // namespace notification
