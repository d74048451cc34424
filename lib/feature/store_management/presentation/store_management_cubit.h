#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_management/presentation/store_management_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace store_management {

class StoreManagementRepository;

// The platform's store list: pages of twenty, search, status filter and a status change in
// place. A newer first-page load drops an older answer; a further page joins only the list it
// was asked for.
class StoreManagementCubit final : public Cubit<StoreManagementState> {
public:
    static constexpr int kPageSize = 20;

    explicit StoreManagementCubit(std::shared_ptr<StoreManagementRepository> repository);

    QCoro::Task<> load(bool refresh = false);
    QCoro::Task<> filterByStatus(std::optional<QString> status);
    // The query as typed; an empty one clears the search term.
    QCoro::Task<> search(QString query);
    // true when the server accepted the change; the store is changed in place, not reloaded.
    QCoro::Task<bool> updateStatus(QString storeId, StoreStatus status);
    // Drops the search term and the status filter without loading.
    void clearFilters();

private:
    StoreManagementRepository &repository();

    std::shared_ptr<StoreManagementRepository> repository_;
    RequestGeneration loads_;
};

} // namespace store_management
