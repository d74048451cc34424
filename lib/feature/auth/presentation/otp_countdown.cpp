#include "feature/auth/presentation/otp_countdown.h"

#include <QTimer>

#include <algorithm>

namespace auth {

namespace {

// A stream of manual ticks; the ticker calls it while it lives.
class ManualStream final : public QObject {
public:
    explicit ManualStream(std::function<void()> tick) : tick(std::move(tick)) {}
    std::function<void()> tick;
};

} // namespace

std::unique_ptr<QObject> OtpTimerTicker::start(std::function<void()> tick) {
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1000);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
    timer->start();
    return timer;
}

std::unique_ptr<QObject> OtpManualTicker::start(std::function<void()> tick) {
    auto stream = std::make_unique<ManualStream>(std::move(tick));
    streams_.emplace_back(stream.get());
    return stream;
}

void OtpManualTicker::advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
        std::erase_if(streams_, [](const QPointer<QObject> &s) { return s.isNull(); });
        // A tick may end its own stream or start another; this second reaches those alive now.
        const auto now = streams_;
        for (const auto &stream : now)
            if (stream) static_cast<ManualStream *>(stream.data())->tick();
    }
}

int OtpManualTicker::runningStreams() const {
    return int(std::count_if(streams_.begin(), streams_.end(), [](const QPointer<QObject> &s) { return !s.isNull(); }));
}

OtpCountdown::OtpCountdown(int length, std::shared_ptr<OtpTicker> ticker, QObject *parent)
    : QObject(parent), length_(length), ticker_(ticker ? std::move(ticker) : std::make_shared<OtpTimerTicker>()),
      secondsLeft_(length) {}

void OtpCountdown::restart() {
    stream_.reset();
    const auto ticket = generation_.next();
    ticks_ = 0;
    secondsLeft_ = length_;
    canResend_ = false;
    Q_EMIT changed();
    // A tick of a stream that was cancelled, or outlived this countdown, does nothing.
    stream_ = ticker_->start([self = QPointer<OtpCountdown>(this), ticket] {
        if (self && self->generation_.isCurrent(ticket)) self->onTick();
    });
}

void OtpCountdown::onTick() {
    if (!stream_) return;
    secondsLeft_ = length_ - 1 - ticks_;
    ++ticks_;
    if (secondsLeft_ <= 0) {
        secondsLeft_ = 0;
        canResend_ = true;
        // Its own tick is running: let the stream go once the tick has returned.
        generation_.invalidate();
        stream_.release()->deleteLater();
    }
    Q_EMIT changed();
}

} // namespace auth

#include "moc_otp_countdown.cpp"
