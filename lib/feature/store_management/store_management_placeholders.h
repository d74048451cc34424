#pragma once

// Placeholder until the store_management feature lands: only the paged store list that the
// e-product store picker reads.

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class ApiClient;

namespace store_management {

// A store row of the platform's store list; every value read as text.
struct AdminStore {
    QString id;
    QString name;
    QString code;
    QString status = QStringLiteral("active");
    std::optional<QString> kycStatus;
    std::optional<QString> logo;
    std::optional<QString> phone;
    std::optional<QString> contactEmail;
    std::optional<QDateTime> createdAt;

    bool operator==(const AdminStore &) const = default;
};

AdminStore adminStoreFromJson(const Json &json);

struct AdminStoreList {
    QList<AdminStore> stores;
    int total = 0;

    bool operator==(const AdminStoreList &) const = default;
};

class StoreManagementRepository {
public:
    virtual ~StoreManagementRepository() = default;
    // GET "super-admin/stores": "page", "limit", "search" when not empty, "status" when given.
    virtual QCoro::Task<AdminStoreList> getStores(int page, int limit, std::optional<QString> search,
                                                  std::optional<QString> status) = 0;
};

class StoreManagementRepositoryImpl final : public StoreManagementRepository {
public:
    explicit StoreManagementRepositoryImpl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}
    QCoro::Task<AdminStoreList> getStores(int page, int limit, std::optional<QString> search,
                                          std::optional<QString> status) override;
    std::shared_ptr<ApiClient> api;
};

} // namespace store_management
