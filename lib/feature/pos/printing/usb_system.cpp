#include "feature/pos/printing/usb_system.h"

#include "core/state/await_signal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace pos {

namespace {

// One lock per device: a write that timed out goes on in the background, and the next job for
// the same device must not start until it has ended.
std::shared_ptr<std::mutex> deviceLock(const QByteArray &path) {
    static std::mutex guard;
    static std::map<QByteArray, std::weak_ptr<std::mutex>> locks;
    const std::lock_guard hold(guard);
    auto &slot = locks[path];
    auto lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    return lock;
}

QString errnoText(int error) { return QString::fromStdString(std::error_code(error, std::generic_category()).message()); }

// Runs on the writer thread: plain system calls only.
QString writeDevice(const QByteArray &path, const QByteArray &bytes) {
    // Non-blocking only while opening: a serial line waiting for carrier would hold the open.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return errnoText(errno);
    QString error;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errnoText(errno);
    } else if (!S_ISCHR(info.st_mode)) {
        error = QStringLiteral("not a character device");
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errnoText(errno);
    }
    if (error.isEmpty() && ::isatty(fd)) {
        // A terminal line turns every 0x0A into 0x0D 0x0A by default, which corrupts printer data.
        termios mode {};
        if (::tcgetattr(fd, &mode) != 0) {
            error = errnoText(errno);
        } else if (mode.c_oflag & OPOST) {
            mode.c_oflag &= ~tcflag_t(OPOST);
            if (::tcsetattr(fd, TCSANOW, &mode) != 0) error = errnoText(errno);
        }
    }
    qsizetype written = 0;
    while (error.isEmpty() && written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno != EINTR) error = errnoText(errno);
        } else if (count == 0) {
            error = QStringLiteral("the device took no data");
        } else {
            written += count;
        }
    }
    if (::close(fd) != 0 && error.isEmpty() && errno != EINTR) error = errnoText(errno);
    return error;
}

} // namespace

QCoro::Task<ProgramRun> runProgram(QString program, QStringList arguments, std::chrono::milliseconds timeout) {
    auto process = std::make_unique<QProcess>();
    QProcess *p = process.get();
    p->setProgram(program);
    p->setArguments(arguments);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(QIODevice::ReadOnly);
    // Ends when it finished or failed to start; another error (a crash) leaves it to `finished`.
    const QDeadlineTimer deadline(timeout);
    bool ended = p->state() == QProcess::NotRunning;
    while (!ended) {
        const qint64 left = deadline.isForever() ? -1 : std::max<qint64>(0, deadline.remainingTime());
        auto waiting = awaitSignal(p, anyOf(&QProcess::finished, &QProcess::errorOccurred), std::chrono::milliseconds(left));
        const std::optional<std::size_t> fired = co_await std::move(waiting);
        if (!fired) break;
        ended = *fired == 0 || p->error() == QProcess::FailedToStart || p->state() == QProcess::NotRunning;
    }

    ProgramRun run;
    if (!ended) {
        p->kill();
        p->waitForFinished(3000);
        run.outcome = ProgramRun::Outcome::timedOut;
        run.error = QStringLiteral("timed out");
        co_return run;
    }
    if (p->error() == QProcess::FailedToStart) {
        run.outcome = ProgramRun::Outcome::failedToStart;
        run.error = p->errorString();
        co_return run;
    }
    run.standardOutput = p->readAllStandardOutput();
    run.standardError = p->readAllStandardError();
    if (p->exitStatus() == QProcess::CrashExit) {
        run.outcome = ProgramRun::Outcome::crashed;
        run.error = p->errorString();
        co_return run;
    }
    run.outcome = ProgramRun::Outcome::finished;
    run.exitCode = p->exitCode();
    co_return run;
}

void writePrintJob(QTemporaryFile &job, const QByteArray &bytes) {
    if (!job.open())
        throw std::runtime_error("Cannot create the print job file: " + job.errorString().toStdString());
    if (job.write(bytes) != bytes.size() || !job.flush())
        throw std::runtime_error("Cannot write the print job file: " + job.errorString().toStdString());
    job.close();
}

CharacterDevice resolveCharacterDevice(const QString &path) {
    CharacterDevice device;
    if (path.isEmpty()) return device;
    const QByteArray native = QFile::encodeName(path);
    char resolved[PATH_MAX];
    if (!::realpath(native.constData(), resolved)) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return device;
        device.status = CharacterDevice::Status::refused;
        device.problem = errnoText(error);
        return device;
    }
    const QString canonical = QFile::decodeName(resolved);
    device.status = CharacterDevice::Status::refused;
    if (!canonical.startsWith(QStringLiteral("/dev/"))) {
        device.problem = QStringLiteral("not under /dev");
        return device;
    }
    struct stat info {};
    if (::stat(resolved, &info) != 0) {
        device.status = CharacterDevice::Status::missing;
        return device;
    }
    if (!S_ISCHR(info.st_mode)) {
        device.problem = QStringLiteral("not a character device");
        return device;
    }
    device.status = CharacterDevice::Status::found;
    device.resolvedPath = canonical;
    return device;
}

QCoro::Task<DeviceWrite> writeCharacterDevice(QString resolvedPath, QByteArray bytes,
                                              std::chrono::milliseconds timeout) {
    // The writer owns its promise and copies of its inputs, so it may outlive this coroutine.
    QPromise<QString> promise;
    QFuture<QString> future = promise.future();
    try {
        const QByteArray path = QFile::encodeName(resolvedPath);
        std::thread writer([promise = std::move(promise), path, lock = deviceLock(path), bytes]() mutable {
            promise.start();
            const std::lock_guard oneAtATime(*lock);
            promise.addResult(writeDevice(path, bytes));
            promise.finish();
        });
        writer.detach();
    } catch (const std::system_error &e) {
        co_return DeviceWrite{false, QString::fromLocal8Bit(e.what())};
    }
    QFutureWatcher<QString> watcher;
    // The watcher reports a future that finished meanwhile from the event loop, after this.
    watcher.setFuture(future);
    bool ended = future.isFinished();
    if (!ended) {
        auto waiting = awaitSignal(&watcher, &QFutureWatcherBase::finished, timeout);
        ended = (co_await std::move(waiting)).has_value();
    }
    if (!ended) co_return DeviceWrite{true, {}};
    if (future.resultCount() < 1) co_return DeviceWrite{false, QStringLiteral("the write was abandoned")};
    co_return DeviceWrite{false, future.result()};
}

bool isValidQueueName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.toUtf8().size() > 127) return false;
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code <= 0x20 || code == 0x7F) return false;
        if (code < 0x80) {
            if (QStringLiteral("/\\?'\"#").contains(c)) return false;
        } else if (!c.isPrint() || c.isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace pos
