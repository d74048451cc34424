#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTemporaryFile;

#include <qcoro/qcorotask.h>

#include <chrono>

namespace pos {

// What the USB printer adapter needs of the machine: where device files are listed, the
// print-service commands and the time limits. Tests point the commands at small scripts.
struct UsbSystem {
    QString deviceRoot = QStringLiteral("/dev");      // for listing only; opening always requires /dev
    QString lpstatProgram = QStringLiteral("lpstat"); // a bare name is looked up on PATH
    QString lpProgram = QStringLiteral("lp");
    QString tempDirectory;                            // empty: the system's temporary folder
    std::chrono::milliseconds deviceWriteTimeout{8000};
    std::chrono::milliseconds lpTimeout{8000};
    // A stuck print service must not hold a job forever.
    std::chrono::milliseconds lpstatTimeout{30000};
};

// The end of one program run.
struct ProgramRun {
    enum class Outcome { finished, failedToStart, crashed, timedOut };
    Outcome outcome = Outcome::failedToStart;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // why the run did not finish normally
};

// Runs a program with an argument list, without a shell; a run that outlasts the time-out is
// killed, so it cannot act after its caller has given up on it.
QCoro::Task<ProgramRun> runProgram(QString program, QStringList arguments, std::chrono::milliseconds timeout);

// Fills a print job file for lp: QTemporaryFile creates it exclusively with mode 0600 and removes
// it when it goes out of scope. Throws when the file cannot be created or written.
void writePrintJob(QTemporaryFile &job, const QByteArray &bytes);

// A printer device path checked before anything is opened.
struct CharacterDevice {
    enum class Status { found, missing, refused };
    Status status = Status::missing;
    QString resolvedPath; // the canonical path, when found
    QString problem;      // why it was refused
};

// Only a character device under /dev is ever written to; symbolic links are followed first, so
// /dev/serial/by-id names work and links out of /dev are refused.
CharacterDevice resolveCharacterDevice(const QString &path);

struct DeviceWrite {
    bool timedOut = false;
    QString error; // empty on success
};

// Opens the device (never creating or truncating anything), writes the whole stream and closes
// it on a thread of its own, so a device that does not drain cannot stall the event loop. When
// the time-out passes first the write goes on in the background and its result is dropped.
// Writes to one device take turns: a later one starts only once the earlier one has ended.
QCoro::Task<DeviceWrite> writeCharacterDevice(QString resolvedPath, QByteArray bytes,
                                              std::chrono::milliseconds timeout);

// Whether a print-queue name may be handed to lp and lpstat: not empty, at most 127 bytes, no
// leading "-" (it would read as an option) and none of the characters CUPS refuses in names.
bool isValidQueueName(const QString &name);

} // namespace pos
