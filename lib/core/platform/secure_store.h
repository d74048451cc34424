#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system has no key store to ask (no Secret Service on the session bus): nothing can be read,
// written or deleted, as opposed to an entry that failed.
class SecureStoreUnavailable : public SecureStoreError {
public:
    using SecureStoreError::SecureStoreError;
};

// Secrets (session tokens) kept by the system's key store. Failures throw SecureStoreError
// (SecureStoreUnavailable when there is no key store at all); there is never a plain-text fallback.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
