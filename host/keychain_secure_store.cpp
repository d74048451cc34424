#include "keychain_secure_store.h"

#include "async_latch.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

template <class JobType>
std::unique_ptr<JobType> makeJob(const QString &key) {
    auto job = std::make_unique<JobType>(QString::fromUtf8(KeychainSecureStore::kService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job to its end; the latch is connected before start() so no early finish is missed.
QCoro::Task<> runJob(QKeychain::Job *job) {
    AsyncLatch finished;
    QObject::connect(job, &QKeychain::Job::finished, job, [finished]() mutable { finished.open(); });
    job->start();
    co_await finished.wait();
}

[[noreturn]] void throwKeychainFailure(const char *what, const QString &key, const QKeychain::Job &job) {
    const std::string text = QStringLiteral("Could not %1 the secure key store entry \"%2\": %3")
                                 .arg(QString::fromUtf8(what), key, job.errorString())
                                 .toStdString();
    if (job.error() == QKeychain::NoBackendAvailable) throw SecureStoreUnavailable(text);
    throw SecureStoreError(text);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QDBusConnection bus) : bus_(std::move(bus)) {}

bool KeychainSecureStore::isAvailable(const QDBusConnection &bus) {
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface *names = bus.interface();
    if (!names) return false;
    const QString service = QString::fromLatin1(kSecretServiceName);
    const QDBusReply<bool> running = names->isServiceRegistered(service);
    if (running.isValid() && running.value()) return true;
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    return startable.isValid() && startable.value().contains(service);
}

// Asked at every call: a key store that starts late in the desktop session is used once it runs.
void KeychainSecureStore::requireKeyStore() const {
    if (!isAvailable(bus_)) throw SecureStoreUnavailable("no Secret Service on the session bus");
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    requireKeyStore();
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throwKeychainFailure("read", key, *job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    requireKeyStore();
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) throwKeychainFailure("write", key, *job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    requireKeyStore();
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(job.get());
    // Removing what is not there leaves the store as asked.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) throwKeychainFailure("remove", key, *job);
}
