/*
 * Checks a TCP print sink that writes what it receives to a file. One test sends two jobs over
 * loopback and compares the file byte for byte; the other starts a sink on a path inside a missing
 * folder.
 */
#include "printer_sink.h"
#include "support/async.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void sendJob(quint16 port, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(5000);
}

TEST(PrinterSink, AppendsEveryJobToItsFileInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jobs.bin"));
    standin::PrinterSink sink(path);
    QString error;
    ASSERT_TRUE(sink.start(0, &error)) << error.toStdString();

    // The length is given because the job holds a zero byte, at which a constructor without a
    // length would stop.
    const QByteArray first("\x1b@Receipt one\n\x1dV\x00", 18);
    const QByteArray second("\x1b@Receipt two\n", 14);
    sendJob(sink.serverPort(), first);
    // The first job must be in the file before the second is sent, or the two connections could be
    // written in either order.
    EXPECT_TRUE(testing_support::waitUntil([&] { return contents(path) == first; }));
    sendJob(sink.serverPort(), second);
    EXPECT_TRUE(testing_support::waitUntil([&] { return contents(path) == first + second; }));
}

TEST(PrinterSink, AnUnwritableOutputIsReportedBeforeListening) {
    standin::PrinterSink sink(QStringLiteral("/nonexistent-folder/jobs.bin"));
    QString error;
    EXPECT_FALSE(sink.start(0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(sink.isListening());
}

} // namespace
