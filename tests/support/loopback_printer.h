#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QTcpServer;

namespace testing_support {

// A raw TCP "printer" on 127.0.0.1 at a free port. It records the bytes of every connection it
// accepts; its mode decides how it treats new connections.
class LoopbackPrinter {
public:
    enum class Mode {
        record,       // accept and read everything
        refuse,       // stop listening: connects are refused
        stall,        // accept but never read, so a large write cannot be flushed
        dropOnAccept, // accept and reset the connection at once
        dropOnData,   // accept and reset the connection once its first bytes arrive
    };

    LoopbackPrinter();
    ~LoopbackPrinter();
    LoopbackPrinter(const LoopbackPrinter &) = delete;
    LoopbackPrinter &operator=(const LoopbackPrinter &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const;
    void setMode(Mode mode);

    // One entry per accepted connection, in order, with the bytes it carried so far.
    QList<QByteArray> connections() const;
    int connectionCount() const;
    // Connections the client has closed.
    int closedCount() const;

private:
    struct Record;
    std::shared_ptr<Record> record_;
    std::unique_ptr<QTcpServer> server_;
};

} // namespace testing_support
