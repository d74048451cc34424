#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace pos {

// The failure a printer transport raises; the send loop retries on it and on nothing else.
class PrinterAdapterException : public std::exception {
public:
    // mayStillPrint: the bytes may yet reach the paper (a write that timed out goes on in the
    // background), so sending them again could print the job twice.
    explicit PrinterAdapterException(QString message, bool mayStillPrint = false)
        : message(std::move(message)), mayStillPrint(mayStillPrint), what_(toString().toUtf8()) {}

    QString toString() const { return QStringLiteral("PrinterAdapterException: ") + message; }
    const char *what() const noexcept override { return what_.constData(); }

    QString message;
    bool mayStillPrint = false;

private:
    QByteArray what_;
};

} // namespace pos
