#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace pos {

// The failure a printer transport raises; the send loop retries on it and on nothing else.
class PrinterAdapterException : public std::exception {
public:
    explicit PrinterAdapterException(QString message)
        : message(std::move(message)), what_(toString().toUtf8()) {}

    QString toString() const { return QStringLiteral("PrinterAdapterException: ") + message; }
    const char *what() const noexcept override { return what_.constData(); }

    QString message;

private:
    QByteArray what_;
};

} // namespace pos
