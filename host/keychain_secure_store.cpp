#include "keychain_secure_store.h"

#include "async_latch.h"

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

SecureStoreError failure(const char *what, const QString &key, const QKeychain::Job &job) {
    return SecureStoreError(QStringLiteral("Could not %1 the secure key store entry \"%2\": %3")
                                .arg(QString::fromUtf8(what), key, job.errorString())
                                .toStdString());
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) throw failure("read", key, *job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) throw failure("write", key, *job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(job.get());
    // Removing what is not there leaves the store as asked.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) throw failure("remove", key, *job);
}
