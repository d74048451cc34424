#pragma once

#include "feature/permission/domain/permission_repository.h"
#include "support/async.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <memory>
#include <optional>

namespace testing_support {

// One catalogue request whose answer the test gives when it wants, so answer order is under control.
// succeed()/fail() return once the waiting request has taken the answer.
class PendingCatalogCall : public QObject {
    Q_OBJECT
public:
    void succeed(permission::RolePermissionCatalogEntity catalog) {
        result = std::move(catalog);
        settle();
    }
    void fail(std::exception_ptr failure) {
        error = std::move(failure);
        settle();
    }

    std::optional<permission::RolePermissionCatalogEntity> result;
    std::exception_ptr error;
    bool done = false;
    bool taken = false;

Q_SIGNALS:
    void settled();

private:
    void settle() {
        done = true;
        Q_EMIT settled();
        testing_support::waitUntil([this] { return taken; });
    }
};

// Stands in for the server only where the order of answers matters; the real repository is
// tested against the stand-in.
class ControlledCatalogRepository : public permission::PermissionRepository {
public:
    QList<std::shared_ptr<PendingCatalogCall>> calls;

    QCoro::Task<permission::RolePermissionCatalogEntity> getRolePermissionCatalog() override {
        auto call = std::make_shared<PendingCatalogCall>();
        calls.append(call);
        if (!call->done) co_await qCoro(call.get(), &PendingCatalogCall::settled);
        call->taken = true;
        if (call->error) std::rethrow_exception(call->error);
        co_return *call->result;
    }
};

} // namespace testing_support
