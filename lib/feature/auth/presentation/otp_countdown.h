#pragma once

#include "core/state/request_generation.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace auth {

// Where the code pages' one-second ticks come from. A page takes the ticker provided above it
// (HolderScope::provide<OtpTicker>); without one it uses a timer of its own.
class OtpTicker {
public:
    virtual ~OtpTicker() = default;
    // Calls `tick` once a second until the returned handle is destroyed.
    virtual std::unique_ptr<QObject> start(std::function<void()> tick) = 0;
};

// Ticks from a timer: one a second of real time.
class OtpTimerTicker final : public OtpTicker {
public:
    std::unique_ptr<QObject> start(std::function<void()> tick) override;
};

// Ticks only when told; lets tests run a countdown without waiting.
class OtpManualTicker final : public OtpTicker {
public:
    std::unique_ptr<QObject> start(std::function<void()> tick) override;
    // Runs `seconds` ticks of every stream still running.
    void advance(int seconds = 1);
    int runningStreams() const;

private:
    std::vector<QPointer<QObject>> streams_;
};

// The code pages' countdown: `length` seconds left and no resend when (re)started, one second less
// at each tick, resending allowed at 0, after which it stops. Restarting cancels the running one.
class OtpCountdown final : public QObject {
    Q_OBJECT
public:
    OtpCountdown(int length, std::shared_ptr<OtpTicker> ticker, QObject *parent = nullptr);

    void restart();
    int length() const { return length_; }
    int secondsLeft() const { return secondsLeft_; }
    bool canResend() const { return canResend_; }
    bool isRunning() const { return stream_ != nullptr; }

Q_SIGNALS:
    void changed();

private:
    void onTick();

    int length_;
    std::shared_ptr<OtpTicker> ticker_;
    std::unique_ptr<QObject> stream_;
    int ticks_ = 0;
    RequestGeneration generation_;
    int secondsLeft_;
    bool canResend_ = false;
};

} // namespace auth
