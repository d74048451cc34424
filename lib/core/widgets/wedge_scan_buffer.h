#pragma once

#include <QKeyEvent>
#include <QString>

#include <chrono>
#include <optional>

// How the keystrokes of a keyboard-wedge scanner make one code: characters less than the gap
// apart, by the key events' own times, ended by Enter or Return. A longer pause starts afresh, so
// a person typing by hand makes no code; a held key's repeats and Enter on nothing give nothing.
class WedgeScanBuffer {
public:
    static constexpr std::chrono::milliseconds kKeyGap{200};

    struct Outcome {
        bool taken = false;           // the press belonged to a scan and goes no further
        std::optional<QString> code;  // set by the Enter that ended one
    };

    explicit WedgeScanBuffer(std::chrono::milliseconds gap = kKeyGap) : gap_(gap) {}

    Outcome feed(const QKeyEvent &event) {
        if (event.isAutoRepeat()) return {};
        const quint64 at = event.timestamp();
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
    const QString &pending() const { return buffer_; }
    void clear() { buffer_.clear(); }

private:
    // An event stamped before the last one counts as within the gap.
    bool withinGap(quint64 at) const { return at <= lastAt_ || at - lastAt_ <= quint64(gap_.count()); }

    std::chrono::milliseconds gap_;
    QString buffer_;
    quint64 lastAt_ = 0;
};
