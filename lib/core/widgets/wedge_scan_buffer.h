#pragma once

#include <QKeyEvent>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// How the keystrokes of a keyboard-wedge scanner make one code: characters less than the gap
// apart, by the key events' own times or a given clock, ended by Enter or Return. A longer pause starts afresh, so
// a person typing by hand makes no code; a held key's repeats and Enter on nothing give nothing.
class WedgeScanBuffer {
public:
    static constexpr std::chrono::milliseconds kKeyGap{200};

    struct Outcome {
        bool taken = false;           // the press belonged to a scan and goes no further
        std::optional<QString> code;  // set by the Enter that ended one
    };

    // Milliseconds on a steady scale, for a screen whose tests drive its time by hand.
    using Clock = std::function<quint64()>;

    explicit WedgeScanBuffer(std::chrono::milliseconds gap = kKeyGap, Clock clock = {})
        : gap_(gap), clock_(std::move(clock)) {}

    Outcome feed(const QKeyEvent &event) {
        if (event.isAutoRepeat()) return {};
        const quint64 at = clock_ ? clock_() : event.timestamp();
        if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
            const QString code = withinGap(at) ? buffer_.trimmed() : QString();
            buffer_.clear();
            if (code.isEmpty()) return {};
            return {true, code};
        }
        const QString text = event.text();
        if (text.isEmpty()) return {};
        for (const QChar c : text)
            if (c.category() == QChar::Other_Control) return {};
        if (!buffer_.isEmpty() && !withinGap(at)) buffer_.clear();
        buffer_ += text;
        lastAt_ = at;
        return {true, {}};
    }
    // With a clock, a scan whose gap has passed holds nothing any more.
    QString pending() const { return clock_ && !withinGap(clock_()) ? QString() : buffer_; }
    void clear() { buffer_.clear(); }

private:
    // An event stamped before the last one counts as within the gap.
    bool withinGap(quint64 at) const { return at <= lastAt_ || at - lastAt_ < quint64(gap_.count()); }

    std::chrono::milliseconds gap_;
    Clock clock_;
    QString buffer_;
    quint64 lastAt_ = 0;
};
