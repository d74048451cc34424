#pragma once

#include "core/state/cubit.h"
#include "core/state/page_loads.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

class PosRepository;

struct PosTerminalsState {
    QList<PosTerminalEntity> terminals;
    std::optional<PosTerminalStatus> statusFilter;
    QString query;
    int page = 1;
    bool hasMore = false;
    bool loading = true;
    bool loadingMore = false;
    std::optional<QString> error;
    bool creating = false;
    std::optional<QString> createError;

    bool operator==(const PosTerminalsState &) const = default;
};

// The terminals list of the store with its search and status filter, and the create. A first
// page replaces what an older load would bring: only the newest load's answer is taken, and a
// further page only extends the list it was asked for.
class PosTerminalsCubit final : public Cubit<PosTerminalsState> {
public:
    static constexpr int kLimit = 20;

    explicit PosTerminalsCubit(std::shared_ptr<PosRepository> repository);

    // Page 1 with the current query and filter, replacing the rows.
    QCoro::Task<> refresh();
    // The next page, appended; only when none is loading and the server has more.
    QCoro::Task<> loadMore();
    // Stored at once; the caller decides when to load.
    void setQuery(QString query);
    // Sets the filter and loads page 1 at once.
    QCoro::Task<> setStatusFilter(std::optional<PosTerminalStatus> status);
    // None once created and the first page reloaded; else the failure's text.
    QCoro::Task<std::optional<QString>> createTerminal(QString name, std::optional<QString> code,
                                                       std::optional<QString> warehouseId, PosTerminalStatus status);

private:
    QCoro::Task<> load(PageLoads::Step step, bool append);

    std::shared_ptr<PosRepository> repository_;
    PageLoads pages_;
};

} // namespace pos
