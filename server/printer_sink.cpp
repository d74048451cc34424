/*
 * Accepts connections on the loopback address and appends the bytes they send to one file. start()
 * tests the file before it opens the port; each connection then feeds append() until it
 * disconnects, when the job's size is printed.
 */
#include "printer_sink.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace standin {

PrinterSink::PrinterSink(QString outputPath, QObject *parent) : QTcpServer(parent), outputPath_(std::move(outputPath)) {}

bool PrinterSink::start(quint16 port, QString *error) {
    // Append mode creates a missing file and keeps earlier jobs, so the probe changes no existing
    // content.
    QFile probe(outputPath_);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(outputPath_, probe.errorString());
        return false;
    }
    if (!listen(QHostAddress::LocalHost, port)) {
        if (error) *error = errorString();
        return false;
    }
    return true;
}

void PrinterSink::incomingConnection(qintptr descriptor) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Shared by both lambdas, which outlive this call.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QIODevice::readyRead, this, [this, socket, received] {
        const QByteArray bytes = socket->readAll();
        *received += bytes.size();
        append(bytes);
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket, received] {
        // Picks up bytes still buffered when the connection closed, before the total is printed.
        const QByteArray rest = socket->readAll();
        *received += rest.size();
        append(rest);
        std::printf("[Printer] job of %lld bytes appended to %s\n", static_cast<long long>(*received),
                    qPrintable(outputPath_));
        std::fflush(stdout);
        socket->deleteLater();
    });
}

void PrinterSink::append(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    // Opened anew for each block; a failure is only logged and the connection goes on.
    QFile file(outputPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "[Printer] cannot append to %s\n", qPrintable(outputPath_));
}

} // namespace standin
