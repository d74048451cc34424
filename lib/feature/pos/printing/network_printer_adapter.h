#pragma once

#include "core/network/network_engine.h"
#include "feature/pos/printing/printer_connection_adapter.h"

#include <QMetaObject>

#include <QPointer>
#include <QString>

#include <chrono>

namespace pos {

// Raw TCP printing (port 9100 printers). Each successful send closes the connection, so the next
// job connects again.
class NetworkPrinterAdapter final : public PrinterConnectionAdapter {
public:
    struct Timings {
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds flushTimeout{10000};
        std::chrono::milliseconds closeDelay{500}; // lets the printer take the tail before the close
    };

    NetworkPrinterAdapter() : NetworkPrinterAdapter(Timings{}) {}
    explicit NetworkPrinterAdapter(Timings timings);
    ~NetworkPrinterAdapter() override;
    NetworkPrinterAdapter(const NetworkPrinterAdapter &) = delete;
    NetworkPrinterAdapter &operator=(const NetworkPrinterAdapter &) = delete;

    QCoro::Task<bool> connect(PrinterConfig config) override;
    bool isConnected() const override { return connected_ && socket_; }
    QCoro::Task<> sendBytes(QByteArray bytes) override;
    QCoro::Task<bool> checkReadiness(PrinterConfig config) override;
    QCoro::Task<bool> checkConnectivity(PrinterConfig config) override;

private:
    void dropSocket();   // aborts and forgets the socket
    void stopWatching(); // forgets the socket, leaving it to close by itself

    Timings timings_;
    QPointer<TcpLink> socket_;
    QMetaObject::Connection errorWatch_;
    bool connected_ = false;
    QString host_; // the printer the open socket leads to
    int port_ = 0;
};

} // namespace pos
