#include "feature/pos/printing/printer_adapter_exception.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/usb_printer_adapter.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::await;
using testing_support::LogCapture;
using testing_support::waitUntil;

namespace pos {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: its slave is a real character device under /dev/pts for the adapter to
// print to, and what reaches it is read back from the master.
class Pty {
public:
    // Holding the slave open keeps the terminal alive while the adapter opens and closes it;
    // without the hold, the master reads EIO once the adapter's last descriptor closes.
    explicit Pty(bool holdSlave = true) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0) return;
        path_ = QString::fromLocal8Bit(name);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (holdSlave) holder_ = ::open(name, O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        closeMaster();
        if (holder_ >= 0) ::close(holder_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return master_ >= 0 && !path_.isEmpty(); }
    QString path() const { return path_; }

    // Everything the device received, once at least `expected` bytes have arrived.
    QByteArray read(qsizetype expected) {
        waitUntil([&] {
            pump();
            return received_.size() >= expected;
        });
        return received_;
    }

    // Reads until every slave descriptor is closed, i.e. a pending write has finished.
    bool drainUntilClosed() {
        return waitUntil([&] { return pump() == EIO; }, 20s);
    }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int pump() {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count > 0) {
                received_.append(buffer, count);
                continue;
            }
            return count == 0 ? 0 : errno;
        }
    }

    int master_ = -1;
    int holder_ = -1;
    QString path_;
    QByteArray received_;
};

PrinterConfig usbConfig(const std::optional<QString> &path) {
    PrinterConfig config;
    config.connectionType = PrinterConnectionType::usb;
    config.usbDevicePath = path;
    return config;
}

QString sendFailure(UsbPrinterAdapter &adapter, QByteArray bytes) {
    try {
        await(adapter.sendBytes(std::move(bytes)));
    } catch (const PrinterAdapterException &e) {
        return e.message;
    }
    return QStringLiteral("<no failure>");
}

QByteArray everyByteValue() {
    QByteArray bytes("\x1B\x40", 2);
    for (int value = 0; value < 256; ++value) bytes.append(char(value));
    return bytes + "\n\r\n";
}

class UsbPrinterAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("jobs")));
    }

    // Commands that are not there until a test writes them; jobs go to a folder of the test.
    UsbSystem system() const {
        UsbSystem system;
        system.deviceRoot = dir.filePath(QStringLiteral("dev"));
        system.lpstatProgram = dir.filePath(QStringLiteral("lpstat"));
        system.lpProgram = dir.filePath(QStringLiteral("lp"));
        system.tempDirectory = jobsDir();
        return system;
    }

    QString jobsDir() const { return dir.filePath(QStringLiteral("jobs")); }

    QString writeScript(const QString &name, const QString &body) const {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("#!/bin/sh\n") + body).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // An lpstat that logs each call's arguments as one line, prints `output` and exits with `code`.
    void fakeLpstat(const QString &output, int code = 0) const {
        writeScript(QStringLiteral("lpstat"), QStringLiteral("echo \"$*\" >> '%1/lpstat.calls'\nprintf '%s' '%2'\nexit %3\n")
                                                  .arg(dir.path(), output, QString::number(code)));
    }

    // An lp that records its arguments, a copy of the job file and the file's mode, then runs `tail`.
    void fakeLp(const QString &tail) const {
        writeScript(QStringLiteral("lp"), QStringLiteral("printf '%s\\n' \"$@\" > '%1/lp.args'\n"
                                                         "for last; do :; done\n"
                                                         "cp \"$last\" '%1/lp.job'\n"
                                                         "stat -c %a \"$last\" > '%1/lp.mode'\n")
                                              .arg(dir.path()) +
                                              tail);
    }

    QByteArray recorded(const QString &name) const {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList leftoverJobs() const { return QDir(jobsDir()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

// ---- listing ------------------------------------------------------------------------------

TEST_F(UsbPrinterAdapterTest, ListsDeviceFilesFirstThenQueuesAttachedOverUsb) {
    const QDir root(system().deviceRoot);
    ASSERT_TRUE(root.mkpath(QStringLiteral("usb")));
    for (const char *name : {"usb/lp1", "usb/lp0", "usb/hiddev0", "ttyUSB0", "ttyACM0", "ttyS0", "cu.usbserial"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fakeLpstat(QStringLiteral("device for Zebra_ZD420: usb://Zebra/ZD420?serial=D4J1\n"
                              "device for Office_Laser: ipp://192.168.1.20/ipp/print\n"
                              "device for -d: usb://Evil/Printer\n"
                              "device for Label_Printer: usb://Brother/QL-700\n"));

    const auto devices = await(UsbPrinterAdapter::listDevices(system()));

    struct Row { QString path, name, description; };
    QList<Row> rows;
    for (const auto &device : devices) {
        rows.append({device.path, device.name, device.description});
        EXPECT_EQ(device.vendorId, 0);
        EXPECT_EQ(device.productId, 0);
    }
    const QString r = root.path();
    const QList<Row> expected{
        {r + "/usb/lp0", "lp0", "USB Printer Device"},
        {r + "/usb/lp1", "lp1", "USB Printer Device"},
        {r + "/ttyACM0", "ttyACM0", "USB Serial Device"},
        {r + "/ttyUSB0", "ttyUSB0", "USB Serial Device"},
        {"cups:Zebra_ZD420", "Zebra ZD420", "Zebra_ZD420"},
        {"cups:Label_Printer", "Label Printer", "Label_Printer"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].path, expected[i].path) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].description, expected[i].description) << i;
    }
    EXPECT_EQ(recorded(QStringLiteral("lpstat.calls")), QByteArray("-v\n"));
}

TEST_F(UsbPrinterAdapterTest, ListingKeepsWhatItFindsWhenPartsFail) {
    // No device folder and no lpstat at all.
    EXPECT_TRUE(await(UsbPrinterAdapter::listDevices(system())).isEmpty());

    // lpstat failing: its output is not read.
    ASSERT_TRUE(QDir(system().deviceRoot).mkpath(QStringLiteral(".")));
    QFile device(system().deviceRoot + "/ttyUSB3");
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    fakeLpstat(QStringLiteral("device for Zebra: usb://Zebra/ZD420\n"), 1);
    const auto devices = await(UsbPrinterAdapter::listDevices(system()));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].path, system().deviceRoot + "/ttyUSB3");
}

// ---- device files -------------------------------------------------------------------------

TEST_F(UsbPrinterAdapterTest, WritesTheStreamUnchangedToACharacterDeviceAndDisconnects) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    UsbPrinterAdapter adapter(system());
    LogCapture log;

    EXPECT_TRUE(await(adapter.checkReadiness(usbConfig(pty.path()))));
    EXPECT_FALSE(adapter.isConnected()); // readiness changes nothing
    ASSERT_TRUE(await(adapter.connect(usbConfig(pty.path()))));
    EXPECT_TRUE(adapter.isConnected());
    EXPECT_TRUE(await(adapter.connect(usbConfig(pty.path()))));

    // Every byte value, line feeds included: a terminal's output processing must not touch them.
    const QByteArray job = everyByteValue();
    await(adapter.sendBytes(job));
    EXPECT_EQ(pty.read(job.size()), job);
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_EQ(sendFailure(adapter, "again"), QStringLiteral("USB printer not connected (Linux)"));

    // The next job connects again.
    ASSERT_TRUE(await(adapter.checkConnectivity(usbConfig(pty.path()))));
    await(adapter.sendBytes("\x1B@second"));
    EXPECT_EQ(pty.read(job.size() + 8), job + "\x1B@second");

    const QString n = QString::number(job.size());
    EXPECT_TRUE(log.contains("[USB] Linux: serial device ready at " + pty.path()));
    EXPECT_TRUE(log.contains("[USB] Linux: connected to " + pty.path()));
    EXPECT_TRUE(log.contains("[USB] Linux: sending " + n + " bytes — first: 1B 40 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D"));
    EXPECT_TRUE(log.contains("[USB] Linux: sent " + n + " bytes to " + pty.path()));
}

TEST_F(UsbPrinterAdapterTest, FollowsLinksThatLeadToADeviceUnderDev) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const QString link = dir.filePath(QStringLiteral("by-id-printer")); // as /dev/serial/by-id names
    ASSERT_TRUE(QFile::link(pty.path(), link));
    UsbPrinterAdapter adapter(system());
    ASSERT_TRUE(await(adapter.connect(usbConfig(link))));
    await(adapter.sendBytes("\x1B@linked"));
    EXPECT_EQ(pty.read(8), QByteArray("\x1B@linked"));
}

TEST_F(UsbPrinterAdapterTest, RefusesAnythingButAnExistingCharacterDeviceUnderDev) {
    const QByteArray original("keep me");
    auto makeFile = [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(original);
        return true;
    };
    const QString outside = dir.filePath(QStringLiteral("receipt.bin"));
    ASSERT_TRUE(makeFile(outside));
    const QString tag = QString::number(::getpid());
    const QString shmFile = "/dev/shm/orvane_usb_test_file_" + tag;
    const QString shmLink = "/dev/shm/orvane_usb_test_link_" + tag;
    const bool shm = makeFile(shmFile) && QFile::link(outside, shmLink);
    const QString missing = "/dev/orvane_usb_test_missing_" + tag;

    struct Case { const char *why; QString path; bool inDevShm; };
    const QList<Case> cases{
        {"no path", QString(), false},
        {"regular file outside /dev", outside, false},
        {"missing device", missing, false},
        {"directory under /dev", QStringLiteral("/dev/pts"), false},
        {"regular file under /dev", shmFile, true},
        {"link under /dev leading out of it", shmLink, true},
    };
    UsbPrinterAdapter adapter(system());
    for (const Case &c : cases) {
        if (c.inDevShm && !shm) continue; // /dev/shm is not writable here
        const PrinterConfig config = usbConfig(c.path);
        EXPECT_FALSE(await(adapter.connect(config))) << c.why;
        EXPECT_FALSE(await(adapter.checkReadiness(config))) << c.why;
        EXPECT_FALSE(await(adapter.checkConnectivity(config))) << c.why;
        EXPECT_FALSE(adapter.isConnected()) << c.why;
    }
    EXPECT_EQ(sendFailure(adapter, "x"), QStringLiteral("USB printer not connected (Linux)"));

    EXPECT_FALSE(QFile::exists(missing)); // nothing is created
    for (const QString &path : {outside, shm ? shmFile : outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), original) << path.toStdString(); // nor truncated or written
    }
    QFile::remove(shmLink);
    QFile::remove(shmFile);
}

TEST_F(UsbPrinterAdapterTest, SendsEveryLanguageButWarnsWhenTheStreamIsNotEscPos) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    UsbPrinterAdapter adapter(system());
    struct Case { QByteArray bytes; QString logged; };
    const QList<Case> cases{
        {QByteArray("\x1Bp\x00\x19\xFA", 5), "[USB] Linux: sending 5 bytes — first: 1B 70 00 19 FA"},
        {"SIZE 50 mm, 30 mm\r\nCLS\r\nPRINT 1\r\n",
         "[USB] Linux: byte stream does not start with ESC @ — first bytes: "
         "53 49 5A 45 20 35 30 20 6D 6D 2C 20 33 30 20 6D. Proceeding anyway."},
        {"\x1B", "[USB] Linux: byte stream does not start with ESC @ — first bytes: 1B. Proceeding anyway."},
    };
    QByteArray all;
    for (const Case &c : cases) {
        LogCapture log;
        ASSERT_TRUE(await(adapter.connect(usbConfig(pty.path()))));
        await(adapter.sendBytes(c.bytes));
        all += c.bytes;
        EXPECT_EQ(pty.read(all.size()), all);
        EXPECT_TRUE(log.contains(c.logged)) << log.text().toStdString();
    }
}

const QString kNotTakenInTime =
    QStringLiteral("The printer did not take the job in time; check the paper before printing again");

// The failure of a send, with whether the adapter says the job may still print.
std::pair<QString, bool> sendOutcome(UsbPrinterAdapter &adapter, QByteArray bytes) {
    try {
        await(adapter.sendBytes(std::move(bytes)));
    } catch (const PrinterAdapterException &e) {
        return {e.message, e.mayStillPrint};
    }
    return {QStringLiteral("<no failure>"), false};
}

TEST_F(UsbPrinterAdapterTest, DeviceThatStopsTakingDataTimesOutAndItsLateResultIsIgnored) {
    auto impatient = system();
    impatient.deviceWriteTimeout = 300ms;
    UsbPrinterAdapter adapter(impatient);
    Pty stalled(false); // nobody reads it, so a large write blocks
    ASSERT_TRUE(stalled.ok());
    LogCapture log;
    ASSERT_TRUE(await(adapter.connect(usbConfig(stalled.path()))));
    EXPECT_EQ(sendOutcome(adapter, QByteArray(1 << 20, 'x')), std::pair(kNotTakenInTime, true));
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_TRUE(log.contains("[USB] Linux: serial write failed: timed out"));

    // Meanwhile the adapter moves on to another printer; then the stalled write completes.
    Pty next;
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(await(adapter.connect(usbConfig(next.path()))));
    ASSERT_TRUE(stalled.drainUntilClosed());
    waitUntil([] { return false; }, 200ms); // lets any late notification arrive
    EXPECT_TRUE(adapter.isConnected());
    await(adapter.sendBytes("\x1B@next"));
    EXPECT_EQ(next.read(6), QByteArray("\x1B@next"));
}

TEST_F(UsbPrinterAdapterTest, ALaterJobForADeviceStillBusyWaitsItsTurn) {
    auto impatient = system();
    impatient.deviceWriteTimeout = 300ms;
    UsbPrinterAdapter adapter(impatient);
    Pty stalled(false);
    ASSERT_TRUE(stalled.ok());
    const QByteArray first = QByteArray("\x1B@") + QByteArray(1 << 20, 'x');
    ASSERT_TRUE(await(adapter.connect(usbConfig(stalled.path()))));
    EXPECT_EQ(sendOutcome(adapter, first).first, kNotTakenInTime);
    ASSERT_TRUE(await(adapter.connect(usbConfig(stalled.path()))));
    EXPECT_EQ(sendOutcome(adapter, QByteArray("\x1Bp\x00\x19\xFA", 5)).first, kNotTakenInTime);

    const QByteArray both = first + QByteArray("\x1Bp\x00\x19\xFA", 5);
    EXPECT_EQ(stalled.read(both.size()), both); // each whole, in order
}

// A write that timed out may still print: the manager does not send the job again.
TEST_F(UsbPrinterAdapterTest, ATimedOutJobIsNotSentAgain) {
    struct Huge final : PrinterLanguageDriver {
        QByteArray job = QByteArray("\x1B@") + QByteArray(1 << 20, 'x');
        // Copies: the task moves from an lvalue it is handed.
        QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData, PrinterConfig, std::optional<ReceiptTemplateEntity>) override {
            co_return QByteArray(job);
        }
        QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig, PrinterConfig, int) override { co_return QByteArray(job); }
        QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig) override { co_return QByteArray(job); }
    };
    auto impatient = system();
    impatient.deviceWriteTimeout = 300ms;
    auto driver = std::make_shared<Huge>();
    auto pauses = std::make_shared<int>(0);
    PrinterManager::Parts parts;
    parts.adapters[PrinterConnectionType::usb] = std::make_shared<UsbPrinterAdapter>(impatient);
    parts.drivers[PrinterLanguage::escPos] = driver;
    parts.pause = [pauses](std::chrono::milliseconds) -> QCoro::Task<> {
        ++*pauses;
        co_return;
    };
    PrinterManager manager(std::move(parts));
    Pty stalled(false);
    ASSERT_TRUE(stalled.ok());
    PrinterConfig config = usbConfig(stalled.path());
    config.maxRetries = 3;

    EXPECT_EQ(await(manager.printTestPage(config)), (PrintResult{false, kNotTakenInTime, 1}));
    EXPECT_EQ(*pauses, 0);
    ASSERT_TRUE(stalled.drainUntilClosed());
    EXPECT_EQ(stalled.read(0), driver->job); // once
}

TEST_F(UsbPrinterAdapterTest, DeviceThatVanishedFailsTheWriteAndDisconnects) {
    // The held slave keeps the terminal's number taken after the node goes away; otherwise a
    // test running beside this one could be given the same /dev/pts entry and receive the write.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    UsbPrinterAdapter adapter(system());
    ASSERT_TRUE(await(adapter.connect(usbConfig(pty.path()))));
    pty.closeMaster(); // unplugged: the device node goes away
    ASSERT_FALSE(QFile::exists(pty.path()));
    EXPECT_TRUE(sendFailure(adapter, "\x1B@").startsWith(QStringLiteral("USB serial write failed (Linux): ")));
    EXPECT_FALSE(adapter.isConnected());
}

TEST_F(UsbPrinterAdapterTest, ConnectedAdapterFollowsAChangeOfPrinter) {
    Pty first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    UsbPrinterAdapter adapter(system());
    ASSERT_TRUE(await(adapter.connect(usbConfig(first.path()))));
    ASSERT_TRUE(await(adapter.checkConnectivity(usbConfig(second.path()))));
    await(adapter.sendBytes("\x1B@other"));
    EXPECT_EQ(second.read(7), QByteArray("\x1B@other"));
    EXPECT_TRUE(first.read(0).isEmpty());
}

// ---- print queues -------------------------------------------------------------------------

TEST_F(UsbPrinterAdapterTest, QueueConnectsWithoutCommandsAndReadinessAsksLpstat) {
    writeScript(QStringLiteral("lpstat"),
                QStringLiteral("echo \"$*\" >> '%1/lpstat.calls'\n"
                               "[ \"$2\" = Zebra_ZD420 ] && exit 0\n"
                               "echo 'lpstat: Invalid destination name in list \"'$2'\"' >&2\nexit 1\n")
                    .arg(dir.path()));
    UsbPrinterAdapter adapter(system());
    LogCapture log;

    ASSERT_TRUE(await(adapter.connect(usbConfig(QStringLiteral("cups:Zebra_ZD420")))));
    EXPECT_TRUE(adapter.isConnected());
    EXPECT_TRUE(recorded(QStringLiteral("lpstat.calls")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[USB] Linux: using CUPS queue \"Zebra_ZD420\"")));

    EXPECT_TRUE(await(adapter.checkReadiness(usbConfig(QStringLiteral("cups:Zebra_ZD420")))));
    EXPECT_FALSE(await(adapter.checkReadiness(usbConfig(QStringLiteral("cups:Gone")))));
    EXPECT_EQ(recorded(QStringLiteral("lpstat.calls")), QByteArray("-v Zebra_ZD420\n-v Gone\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("[USB] Linux: CUPS queue \"Zebra_ZD420\" is available")));
    EXPECT_TRUE(log.contains(QStringLiteral("[USB] Linux: CUPS queue \"Gone\" not found (lpstat exit 1)")));

    QFile::remove(system().lpstatProgram);
    EXPECT_FALSE(await(adapter.checkReadiness(usbConfig(QStringLiteral("cups:Zebra_ZD420")))));
    EXPECT_TRUE(log.contains(QStringLiteral("[USB] Linux: lpstat check failed: ")));
}

TEST_F(UsbPrinterAdapterTest, QueueJobGoesToLpAsAPrivateRawFileThatIsRemovedAfterwards) {
    fakeLp(QStringLiteral("exit 0\n"));
    UsbPrinterAdapter adapter(system());
    LogCapture log;
    ASSERT_TRUE(await(adapter.connect(usbConfig(QStringLiteral("cups:Zebra_ZD420")))));
    const QByteArray job = everyByteValue();
    await(adapter.sendBytes(job));
    EXPECT_FALSE(adapter.isConnected());

    const QList<QByteArray> args = recorded(QStringLiteral("lp.args")).split('\n');
    ASSERT_EQ(args.size(), 6); // five arguments and the final newline
    EXPECT_EQ(args.mid(0, 4), (QList<QByteArray>{"-d", "Zebra_ZD420", "-o", "raw"}));
    const QFileInfo file(QString::fromLocal8Bit(args[4]));
    EXPECT_EQ(file.absolutePath(), QDir(jobsDir()).absolutePath());
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("orvane_print_"))) << file.fileName().toStdString();
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".bin")));
    EXPECT_EQ(recorded(QStringLiteral("lp.job")), job);
    EXPECT_EQ(recorded(QStringLiteral("lp.mode")), QByteArray("600\n"));
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(leftoverJobs().isEmpty());
    EXPECT_TRUE(log.contains(QString("[USB] Linux: sending %1 bytes via CUPS \"Zebra_ZD420\"").arg(job.size())));
    EXPECT_TRUE(log.contains(QStringLiteral("[USB] Linux: lp submitted job to \"Zebra_ZD420\" successfully")));
}

TEST_F(UsbPrinterAdapterTest, LpFailuresDisconnectAndStillRemoveTheJobFile) {
    struct Case { const char *why; std::optional<QString> lpTail; QString message; bool exact; };
    const QList<Case> cases{
        {"non-zero exit", QStringLiteral("echo '  lp: The printer or class does not exist.  ' >&2\nexit 2\n"),
         QStringLiteral("CUPS print failed: lp: The printer or class does not exist."), true},
        {"no answer in time", QStringLiteral("exec sleep 30\n"), kNotTakenInTime, true},
        {"crash", QStringLiteral("kill -SEGV $$\n"), QStringLiteral("CUPS send error (Linux): "), false},
        {"lp missing", std::nullopt, QStringLiteral("CUPS send error (Linux): "), false},
    };
    for (const Case &c : cases) {
        // Only the case that waits for the limit gets a short one: under load a shell that fails
        // at once can take longer than half a second to start.
        auto quick = system();
        if (c.message == kNotTakenInTime) quick.lpTimeout = 500ms;
        for (const char *name : {"lp", "lp.job", "lp.args"}) QFile::remove(dir.filePath(QString::fromLatin1(name)));
        if (c.lpTail) fakeLp(*c.lpTail);
        UsbPrinterAdapter adapter(quick);
        LogCapture log;
        ASSERT_TRUE(await(adapter.connect(usbConfig(QStringLiteral("cups:Zebra")))));
        const auto [failure, mayStillPrint] = sendOutcome(adapter, "\x1B@receipt");
        // lp killed at its limit may already have queued the job.
        EXPECT_EQ(mayStillPrint, c.message == kNotTakenInTime) << c.why;
        if (c.exact) {
            EXPECT_EQ(failure, c.message) << c.why;
        } else {
            EXPECT_TRUE(failure.startsWith(c.message)) << c.why << ": " << failure.toStdString();
        }
        EXPECT_FALSE(adapter.isConnected()) << c.why;
        EXPECT_TRUE(leftoverJobs().isEmpty()) << c.why;
        if (c.lpTail) {
            EXPECT_FALSE(recorded(QStringLiteral("lp.job")).isEmpty()) << c.why; // lp did see the job
        }
        if (c.message.startsWith(QStringLiteral("CUPS print failed"))) {
            EXPECT_TRUE(log.contains(
                QStringLiteral("[USB] Linux: lp failed (exit 2): lp: The printer or class does not exist.")));
        }
    }
}

TEST_F(UsbPrinterAdapterTest, RefusesQueueNamesThatCouldReadAsOptionsOrAreNotCupsNames) {
    fakeLpstat(QString());
    fakeLp(QStringLiteral("exit 0\n"));
    UsbPrinterAdapter adapter(system());
    for (const QString &path : {QStringLiteral("cups:"), QStringLiteral("cups:-d"), QStringLiteral("cups:--help"),
                                QStringLiteral("cups:two words"), QStringLiteral("cups:a/b"),
                                QStringLiteral("cups:tab\there"), QStringLiteral("cups:new\nline"),
                                QStringLiteral("cups:") + QString(128, QLatin1Char('q'))}) {
        const PrinterConfig config = usbConfig(path);
        EXPECT_FALSE(await(adapter.connect(config))) << path.toStdString();
        EXPECT_FALSE(await(adapter.checkReadiness(config))) << path.toStdString();
        EXPECT_FALSE(await(adapter.checkConnectivity(config))) << path.toStdString();
        EXPECT_FALSE(adapter.isConnected());
    }
    EXPECT_TRUE(recorded(QStringLiteral("lpstat.calls")).isEmpty());
    EXPECT_TRUE(recorded(QStringLiteral("lp.args")).isEmpty());
}

TEST_F(UsbPrinterAdapterTest, JobFileThatCannotBeWrittenFailsWithoutDisconnecting) {
    fakeLp(QStringLiteral("exit 0\n"));
    auto broken = system();
    broken.tempDirectory = dir.filePath(QStringLiteral("no-such-folder"));
    UsbPrinterAdapter adapter(broken);
    ASSERT_TRUE(await(adapter.connect(usbConfig(QStringLiteral("cups:Zebra")))));
    bool adapterFailure = false;
    bool otherFailure = false;
    try {
        await(adapter.sendBytes("\x1B@"));
    } catch (const PrinterAdapterException &) {
        adapterFailure = true;
    } catch (const std::exception &) {
        otherFailure = true;
    }
    EXPECT_FALSE(adapterFailure);
    EXPECT_TRUE(otherFailure);
    EXPECT_TRUE(adapter.isConnected());
    EXPECT_TRUE(recorded(QStringLiteral("lp.args")).isEmpty());
}

} // namespace
} // namespace pos
