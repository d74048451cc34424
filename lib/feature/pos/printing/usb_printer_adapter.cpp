#include "feature/pos/printing/usb_printer_adapter.h"

#include "feature/pos/printing/printer_adapter_exception.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace pos {

namespace {

const QString kCupsPrefix = QStringLiteral("cups:");
const QString kSerialDescription = QStringLiteral("USB Serial Device");
const QString kPrinterClassDescription = QStringLiteral("USB Printer Device");
// The job may still print after this, so the cashier looks before printing it again.
const QString kNotTakenInTime =
    QStringLiteral("The printer did not take the job in time; check the paper before printing again");

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

void log(const QString &text) { qInfo().noquote() << QStringLiteral("[USB] Linux: ") + text; }
void warn(const QString &text) { qWarning().noquote() << QStringLiteral("[USB] Linux: ") + text; }

// ESC @ (initialise) or ESC p (drawer pulse).
bool looksLikeEscPos(const QByteArray &bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1B) return false;
    const auto second = static_cast<unsigned char>(bytes[1]);
    return second == 0x40 || second == 0x70;
}

QList<UsbPrinterDevice> listDeviceFiles(const QString &root) {
    QList<UsbPrinterDevice> devices;
    // Device nodes only show up with QDir::System.
    const auto filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive;
    const QDir printerClass(root + QStringLiteral("/usb"));
    for (const QString &entry : printerClass.entryList({QStringLiteral("lp*")}, filters, QDir::Name))
        devices.append({printerClass.path() + QLatin1Char('/') + entry, entry, kPrinterClassDescription, 0, 0});
    const QDir serial(root);
    for (const QString &entry :
         serial.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, filters, QDir::Name))
        devices.append({serial.path() + QLatin1Char('/') + entry, entry, kSerialDescription, 0, 0});
    return devices;
}

QString runFailure(const ProgramRun &run) { return run.error.isEmpty() ? QStringLiteral("unknown error") : run.error; }

} // namespace

UsbPrinterAdapter::UsbPrinterAdapter(UsbSystem system) : system_(std::move(system)) {}

QString UsbPrinterAdapter::hexDump(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.left(16).toHex(' ').toUpper());
}

QCoro::Task<QList<UsbPrinterDevice>> UsbPrinterAdapter::listDevices(UsbSystem system) {
    QList<UsbPrinterDevice> devices;
    try {
        devices = listDeviceFiles(system.deviceRoot);
        auto call = runProgram(system.lpstatProgram, {QStringLiteral("-v")}, system.lpstatTimeout);
        const ProgramRun run = co_await std::move(call);
        if (run.outcome != ProgramRun::Outcome::finished || run.exitCode != 0) co_return devices;
        const QString output = QString::fromLocal8Bit(run.standardOutput);
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (!line.contains(QStringLiteral("usb://"))) continue;
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon < 0) continue;
            // "device for <queue>: usb://..."
            const QString queue = line.left(colon).split(QLatin1Char(' ')).last().trimmed();
            if (queue.isEmpty() || !isValidQueueName(queue)) continue;
            const bool listed = std::any_of(devices.cbegin(), devices.cend(),
                                            [&](const UsbPrinterDevice &d) { return d.description == queue; });
            if (listed) continue;
            devices.append({kCupsPrefix + queue, QString(queue).replace(QLatin1Char('_'), QLatin1Char(' ')), queue, 0, 0});
        }
    } catch (...) {
        // The listing keeps whatever it found.
    }
    co_return devices;
}

QString UsbPrinterAdapter::connectedPath() const {
    if (queueName_) return kCupsPrefix + *queueName_;
    return devicePath_.value_or(QString());
}

void UsbPrinterAdapter::forget() {
    connected_ = false;
    devicePath_.reset();
    resolvedDevicePath_.clear();
    queueName_.reset();
}

QCoro::Task<bool> UsbPrinterAdapter::connect(PrinterConfig config) {
    const QString path = config.usbDevicePath.value_or(QString());
    if (isConnected()) {
        if (path == connectedPath()) co_return true;
        // The profile now names another printer: the open connection leads to the old one.
        log(QStringLiteral("printer changed, leaving ") + connectedPath());
        forget();
    }
    if (path.isEmpty()) {
        warn(QStringLiteral("no USB device path in printer config"));
        co_return false;
    }
    if (path.startsWith(kCupsPrefix)) {
        const QString queue = path.mid(kCupsPrefix.size());
        if (!isValidQueueName(queue)) {
            warn(QStringLiteral("refusing CUPS queue name ") + quoted(queue));
            co_return false;
        }
        log(QStringLiteral("using CUPS queue ") + quoted(queue));
        queueName_ = queue;
        devicePath_.reset();
        resolvedDevicePath_.clear();
        connected_ = true;
        co_return true;
    }
    const CharacterDevice device = resolveCharacterDevice(path);
    if (device.status == CharacterDevice::Status::missing) {
        log(QStringLiteral("device not found at ") + path);
        co_return false;
    }
    if (device.status == CharacterDevice::Status::refused) {
        warn(QStringLiteral("refusing ") + path + QStringLiteral(": ") + device.problem);
        co_return false;
    }
    devicePath_ = path;
    resolvedDevicePath_ = device.resolvedPath;
    queueName_.reset();
    connected_ = true;
    log(QStringLiteral("connected to ") + path);
    co_return true;
}

QCoro::Task<bool> UsbPrinterAdapter::checkReadiness(PrinterConfig config) {
    const QString path = config.usbDevicePath.value_or(QString());
    if (path.isEmpty()) {
        warn(QStringLiteral("no USB device path to check"));
        co_return false;
    }
    if (path.startsWith(kCupsPrefix)) {
        auto call = checkQueue(path.mid(kCupsPrefix.size()));
        co_return co_await std::move(call);
    }
    const CharacterDevice device = resolveCharacterDevice(path);
    switch (device.status) {
    case CharacterDevice::Status::found:
        log(QStringLiteral("serial device ready at ") + path);
        co_return true;
    case CharacterDevice::Status::missing:
        log(QStringLiteral("device not found at ") + path);
        co_return false;
    case CharacterDevice::Status::refused:
        break;
    }
    warn(QStringLiteral("refusing ") + path + QStringLiteral(": ") + device.problem);
    co_return false;
}

QCoro::Task<bool> UsbPrinterAdapter::checkQueue(QString queue) {
    if (!isValidQueueName(queue)) {
        warn(QStringLiteral("refusing CUPS queue name ") + quoted(queue));
        co_return false;
    }
    auto call = runProgram(system_.lpstatProgram, {QStringLiteral("-v"), queue}, system_.lpstatTimeout);
    const ProgramRun run = co_await std::move(call);
    if (run.outcome != ProgramRun::Outcome::finished) {
        log(QStringLiteral("lpstat check failed: ") + runFailure(run));
        co_return false;
    }
    if (run.exitCode == 0) {
        log(QStringLiteral("CUPS queue ") + quoted(queue) + QStringLiteral(" is available"));
        co_return true;
    }
    log(QStringLiteral("CUPS queue ") + quoted(queue) + QStringLiteral(" not found (lpstat exit ") +
        QString::number(run.exitCode) + QLatin1Char(')'));
    co_return false;
}

QCoro::Task<bool> UsbPrinterAdapter::checkConnectivity(PrinterConfig config) {
    try {
        auto call = connect(std::move(config));
        co_return co_await std::move(call);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> UsbPrinterAdapter::sendBytes(QByteArray bytes) {
    if (!isConnected()) throw PrinterAdapterException(QStringLiteral("USB printer not connected (Linux)"));
    const QString count = QString::number(bytes.size());
    if (looksLikeEscPos(bytes))
        log(QStringLiteral("sending ") + count + QStringLiteral(" bytes — first: ") + hexDump(bytes));
    else
        warn(QStringLiteral("byte stream does not start with ESC @ — first bytes: ") + hexDump(bytes) +
             QStringLiteral(". Proceeding anyway."));
    if (queueName_) {
        auto call = sendViaCups(std::move(bytes));
        co_await std::move(call);
    } else {
        auto call = writeToDevice(std::move(bytes));
        co_await std::move(call);
    }
    forget();
}

QCoro::Task<> UsbPrinterAdapter::writeToDevice(QByteArray bytes) {
    const QString path = devicePath_.value_or(QString());
    auto call = writeCharacterDevice(resolvedDevicePath_, bytes, system_.deviceWriteTimeout);
    const DeviceWrite result = co_await std::move(call);
    if (!result.timedOut && result.error.isEmpty()) {
        log(QStringLiteral("sent ") + QString::number(bytes.size()) + QStringLiteral(" bytes to ") + path);
        co_return;
    }
    const QString message =
        result.timedOut ? kNotTakenInTime : QStringLiteral("USB serial write failed (Linux): ") + result.error;
    warn(QStringLiteral("serial write failed: ") +
         (result.timedOut ? QStringLiteral("timed out, the write goes on in the background") : result.error));
    connected_ = false;
    devicePath_.reset();
    resolvedDevicePath_.clear();
    throw PrinterAdapterException(message, result.timedOut);
}

QCoro::Task<> UsbPrinterAdapter::sendViaCups(QByteArray bytes) {
    const QString queue = queueName_.value_or(QString());
    log(QStringLiteral("sending ") + QString::number(bytes.size()) + QStringLiteral(" bytes via CUPS ") + quoted(queue));

    const QDir folder(system_.tempDirectory.isEmpty() ? QDir::tempPath() : system_.tempDirectory);
    QTemporaryFile job(folder.absoluteFilePath(QStringLiteral("orvane_print_") +
                                               QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                               QStringLiteral("_XXXXXX.bin")));
    writePrintJob(job, bytes);

    ProgramRun run;
    QString failure;
    try {
        auto call = runProgram(system_.lpProgram,
                               {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw"), job.fileName()},
                               system_.lpTimeout);
        run = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    job.remove();

    if (failure.isEmpty() && run.outcome == ProgramRun::Outcome::finished && run.exitCode == 0) {
        log(QStringLiteral("lp submitted job to ") + quoted(queue) + QStringLiteral(" successfully"));
        co_return;
    }
    connected_ = false;
    queueName_.reset();
    if (!failure.isEmpty()) throw PrinterAdapterException(QStringLiteral("CUPS send error (Linux): ") + failure);
    switch (run.outcome) {
    case ProgramRun::Outcome::finished: {
        const QString error = QString::fromLocal8Bit(run.standardError).trimmed();
        log(QStringLiteral("lp failed (exit ") + QString::number(run.exitCode) + QStringLiteral("): ") + error);
        throw PrinterAdapterException(QStringLiteral("CUPS print failed: ") + error);
    }
    case ProgramRun::Outcome::timedOut:
        // lp was killed at its limit, perhaps after the queue had taken the job.
        log(QStringLiteral("lp did not finish in time"));
        throw PrinterAdapterException(kNotTakenInTime, true);
    case ProgramRun::Outcome::failedToStart:
    case ProgramRun::Outcome::crashed:
        break;
    }
    throw PrinterAdapterException(QStringLiteral("CUPS send error (Linux): ") + runFailure(run));
}

} // namespace pos
