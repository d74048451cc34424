#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testing_support {

// Collects the messages logged while it lives (one capture at a time).
class LogCapture {
public:
    LogCapture() {
        active() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return lines_; }
    bool contains(const QString &part) const {
        for (const auto &line : lines_)
            if (line.contains(part)) return true;
        return false;
    }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

private:
    static LogCapture *&active() {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        if (active()) active()->lines_.append(message);
    }

    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

} // namespace testing_support
