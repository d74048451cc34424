#pragma once

#include "core/platform/secure_store.h"

// Secrets in the system's key store (Secret Service). A missing entry reads as nullopt; any other
// failure throws SecureStoreError. There is no plain-text fallback.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char *kService = "orvane_inventory";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};
