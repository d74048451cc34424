#pragma once

#include "core/state/cubit.h"
#include "feature/notification/domain/notification_enums.h"
#include "feature/notification/domain/notification_repository.h"
#include "feature/notification/domain/unread_count.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AuthService;

namespace notification {

// A repeating timer; tests hand in one they fire themselves.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    // (Re)starts: `tick` runs every `intervalMs` until stop().
    virtual void start(int intervalMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};
using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;

// The inbox's unread counters, polled every 60 s once the seller shell starts it. Lives for the
// whole process. Counters belong to one signed-in user: a change of user (sign-out, another
// sign-in) resets them to zero and drops every answer asked for before the change. Sign-out
// stops the poll; the shell built for the next sign-in starts it again.
class NotificationBadgeCubit final : public Cubit<UnreadCount> {
public:
    static constexpr int kPollIntervalMs = 60 * 1000;

    // `auth` null: no user tracking (tests of the counters alone). `timers` empty: a QTimer.
    explicit NotificationBadgeCubit(std::shared_ptr<NotificationRepository> repository,
                                    std::shared_ptr<AuthService> auth = nullptr, PollTimerFactory timers = {});
    ~NotificationBadgeCubit() override;

    // Restarts the poll: refreshes at once, then every 60 s. With nobody signed in it stays off.
    void startPolling();
    // One fetch of the counters; a failure keeps the last ones.
    QCoro::Task<> refresh();
    void onMarkRead(NotificationCategory category);
    void onMarkAllRead();
    void close() override;

    bool isPolling() const { return timer_ != nullptr; }

private:
    std::optional<QString> currentUserId() const;
    void switchUser(std::optional<QString> userId);
    void stopTimer();

    std::shared_ptr<NotificationRepository> repository_;
    std::shared_ptr<AuthService> auth_;
    PollTimerFactory timers_;
    std::unique_ptr<PollTimer> timer_;
    quint64 sessionEpoch_ = 0;             // advanced at every change of user
    std::optional<QString> userId_;        // whose counters the state holds
};

} // namespace notification
