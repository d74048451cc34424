#pragma once

#include <QString>
#include <QTcpServer>

namespace standin {

// A stand-in network printer: accepts raw jobs (ESC/POS and the label languages) on
// 127.0.0.1 and appends every byte it receives to one file, so a person without a printer can
// see a receipt arrive.
class PrinterSink final : public QTcpServer {
public:
    explicit PrinterSink(QString outputPath, QObject *parent = nullptr);

    bool start(quint16 port, QString *error);
    const QString &outputPath() const { return outputPath_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void append(const QByteArray &bytes);

    QString outputPath_;
};

} // namespace standin
