#pragma once

#include "feature/store/domain/entities/bakong_account.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace store {

// The signed-in store's Bakong receiving accounts; every failure reaches the caller.
class StoreBakongRepository {
public:
    virtual ~StoreBakongRepository() = default;

    virtual QCoro::Task<QList<StoreBakongAccountModel>> listAccounts() = 0;
    virtual QCoro::Task<StoreBakongAccountModel> createAccount(StoreBakongAccountCreateBody body) = 0;
    virtual QCoro::Task<StoreBakongAccountModel> updateAccount(QString id, StoreBakongAccountUpdateBody body) = 0;
    // The id of the deleted account.
    virtual QCoro::Task<QString> deleteAccount(QString id) = 0;
    // Completes when the account passed.
    virtual QCoro::Task<> verifyAccount(BakongVerifyAccountBody body) = 0;
};

} // namespace store
