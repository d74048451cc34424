#pragma once

#include "core/state/cubit.h"
#include "feature/spin/domain/spin_records.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace spin {

class SpinAdminRepository;

struct SpinGamesState {
    bool loading = true;
    std::optional<QString> error;
    QList<SpinGameSummary> games;
    std::optional<SpinStats> stats;

    // Without value equality: every emitted state redraws.
    bool operator==(const SpinGamesState &) const { return false; }
};

// The games with the overall figures. Loads never fail toward the caller; writes fail with their
// call's failure before any reload.
class SpinGamesCubit final : public Cubit<SpinGamesState> {
public:
    explicit SpinGamesCubit(std::shared_ptr<SpinAdminRepository> repository);

    QCoro::Task<> load();
    // The new game's id.
    QCoro::Task<QString> createGame(QString name);
    QCoro::Task<> deleteGame(QString gameId);
    QCoro::Task<> toggleActive(SpinGameSummary game);

private:
    std::shared_ptr<SpinAdminRepository> repository_;
};

} // namespace spin
