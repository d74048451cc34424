#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/pos/presentation/bakong/bakong_state.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class ApiClient;

namespace pos {

class CustomerDisplayController;

// A running periodic timer; destroying it stops it.
class BakongPollTimer {
public:
    virtual ~BakongPollTimer() = default;
};
// Starts a periodic timer on this thread's event loop (QTimer by default; hand-driven in tests).
using BakongTimerFactory =
    std::function<std::unique_ptr<BakongPollTimer>(std::chrono::milliseconds interval, std::function<void()> onTick)>;

// Asks the server for a KHQR payment of the cart total, shows it here and on the customer
// display, and polls its status until it is paid or ends.
class BakongCubit final : public Cubit<BakongState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{3000};
    inline static const QString kAmountTooSmall = QStringLiteral("Amount must be at least 0.01");

    BakongCubit(std::shared_ptr<ApiClient> api, std::shared_ptr<CustomerDisplayController> display,
                BakongTimerFactory timers = {});
    ~BakongCubit() override;

    QCoro::Task<> generateQr(double amount);
    void reset();
    void close() override;

    // True while a status request is waiting for its answer; ticks meanwhile send nothing.
    bool isChecking() const { return generation_.isCurrent(checkingTicket_) && checking_; }

private:
    void startPolling(QString md5);
    void stopPolling();
    QCoro::Task<> checkStatus(QString md5);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<CustomerDisplayController> display_;
    BakongTimerFactory timers_;
    std::unique_ptr<BakongPollTimer> poll_;
    // Bumped by every generate, reset and close: answers of an earlier payment are dropped.
    RequestGeneration generation_;
    RequestGeneration::Ticket checkingTicket_ = 0;
    bool checking_ = false;
};

} // namespace pos
