#include "support/loopback_printer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <stdexcept>

#include <unistd.h>

namespace testing_support {

struct LoopbackPrinter::Record {
    Mode mode = Mode::record;
    int port = 0;
    QList<QByteArray> connections;
    int closed = 0;
    QList<QPointer<QTcpSocket>> sockets;
    QList<qintptr> stalled; // descriptors nobody reads
};

namespace {

class RecordingServer final : public QTcpServer {
public:
    using Handler = std::function<void(qintptr)>;
    explicit RecordingServer(Handler handler) : handler_(std::move(handler)) {}

protected:
    void incomingConnection(qintptr descriptor) override { handler_(descriptor); }

private:
    Handler handler_;
};

} // namespace

LoopbackPrinter::LoopbackPrinter() : record_(std::make_shared<Record>()) {
    std::weak_ptr<Record> weak = record_;
    server_ = std::make_unique<RecordingServer>([weak](qintptr descriptor) {
        auto record = weak.lock();
        if (!record) {
            ::close(int(descriptor));
            return;
        }
        if (record->mode == Mode::stall) {
            record->connections.append(QByteArray());
            record->stalled.append(descriptor);
            return;
        }
        auto *socket = new QTcpSocket();
        socket->setSocketDescriptor(descriptor);
        const int index = record->connections.size();
        record->connections.append(QByteArray());
        record->sockets.append(socket);
        if (record->mode == Mode::dropOnAccept) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        const bool dropOnData = record->mode == Mode::dropOnData;
        QObject::connect(socket, &QIODevice::readyRead, socket, [weak, socket, index, dropOnData] {
            auto record = weak.lock();
            const QByteArray data = socket->readAll();
            if (record) record->connections[index].append(data);
            if (dropOnData) {
                socket->abort();
                socket->deleteLater();
            }
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [weak, socket, index] {
            auto record = weak.lock();
            if (record) {
                record->connections[index].append(socket->readAll());
                ++record->closed;
            }
            socket->deleteLater();
        });
    });
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("loopback printer cannot listen");
    record_->port = server_->serverPort();
}

LoopbackPrinter::~LoopbackPrinter() {
    server_->close();
    for (const auto &socket : record_->sockets)
        if (socket) {
            socket->disconnect();
            socket->abort();
            delete socket.data();
        }
    for (qintptr descriptor : record_->stalled) ::close(int(descriptor));
}

int LoopbackPrinter::port() const { return record_->port; }

void LoopbackPrinter::setMode(Mode mode) {
    record_->mode = mode;
    if (mode == Mode::refuse) server_->close();
    else if (!server_->isListening() && !server_->listen(QHostAddress::LocalHost, quint16(record_->port)))
        throw std::runtime_error("loopback printer cannot listen again");
}

QList<QByteArray> LoopbackPrinter::connections() const { return record_->connections; }
int LoopbackPrinter::connectionCount() const { return int(record_->connections.size()); }
int LoopbackPrinter::closedCount() const { return record_->closed; }

} // namespace testing_support
