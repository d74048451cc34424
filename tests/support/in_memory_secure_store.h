#pragma once

#include "core/platform/secure_store.h"

#include <QMap>
#include <QString>

namespace testing_support {

// A key store kept in memory. The switches make the next calls fail the way a locked or
// broken system key store would (SecureStoreError).
class InMemorySecureStore : public SecureStore {
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    bool unavailable = false;  // every call throws SecureStoreUnavailable, as without a Secret Service
    int failNextWrites = 0;  // counts down: only the next N writes fail
    int writeCount = 0;      // attempts, failed ones included
    int removeCount = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (unavailable) throw SecureStoreUnavailable("no key store");
        if (failReads) throw SecureStoreError("secure store read failed");
        auto it = values.constFind(key);
        if (it == values.constEnd()) co_return std::nullopt;
        co_return *it;
    }

    QCoro::Task<> write(QString key, QString value) override {
        ++writeCount;
        if (unavailable) throw SecureStoreUnavailable("no key store");
        if (failWrites) throw SecureStoreError("secure store write failed");
        if (failNextWrites > 0) {
            --failNextWrites;
            throw SecureStoreError("secure store write failed");
        }
        values.insert(key, value);
        co_return;
    }

    QCoro::Task<> remove(QString key) override {
        ++removeCount;
        if (unavailable) throw SecureStoreUnavailable("no key store");
        if (failRemoves) throw SecureStoreError("secure store remove failed");
        values.remove(key);
        co_return;
    }
};

} // namespace testing_support
