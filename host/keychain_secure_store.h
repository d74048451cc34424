#pragma once

#include "core/platform/secure_store.h"

#include <QDBusConnection>

// Secrets in the system's key store (Secret Service). A missing entry reads as nullopt; with no
// Secret Service on the session bus every call throws SecureStoreUnavailable before any job
// starts; any other failure throws SecureStoreError. There is no plain-text fallback.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char *kService = "orvane_inventory";
    static constexpr const char *kSecretServiceName = "org.freedesktop.secrets";

    // `bus` is where the Secret Service is looked for; the key store jobs use the session bus.
    explicit KeychainSecureStore(QDBusConnection bus = QDBusConnection::sessionBus());

    // A Secret Service runs on `bus` or can be started there.
    static bool isAvailable(const QDBusConnection &bus);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void requireKeyStore() const;

    QDBusConnection bus_;
};
