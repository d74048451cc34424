#pragma once

#include "support/async.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>

namespace testing_support {

// A private X server for the test's windows; ends with the object. No name when none could start.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) return;
        // The server picks a free display and writes its number.
        process_.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1280x1024x24")});
        if (!waitUntil([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                       std::chrono::seconds(15)))
            return;
        const QByteArray number = process_.readLine().trimmed();
        if (!number.isEmpty()) name_ = QLatin1Char(':') + QString::fromLatin1(number);
    }
    ~VirtualDisplay() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;
    const QString &name() const { return name_; }

private:
    QProcess process_;
    QString name_;
};

// Runs an X tool against `display` and gives its output; the event loop runs meanwhile.
inline QString runXTool(const QString &tool, const QStringList &arguments, const QString &display) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace testing_support
