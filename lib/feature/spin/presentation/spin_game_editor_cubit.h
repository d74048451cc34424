#pragma once

#include "core/state/cubit.h"
#include "feature/spin/domain/spin_records.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace spin {

class SpinAdminRepository;

struct SpinEditorState {
    bool loading = true;
    bool savingGeneral = false;
    bool busyItems = false;
    std::optional<QString> error;
    // One shared, mutable game: the general fields write into it as the user types.
    std::shared_ptr<SpinGameDetail> game;
    std::optional<SpinStats> stats;
    int version = 0;

    bool operator==(const SpinEditorState &) const { return false; }
};

// What a slice change ended with: `error` when it failed; a saved change whose reload failed has
// no error but the reload's failure in `reloadFailure`.
struct SpinItemChange {
    std::optional<QString> error;
    std::optional<QString> reloadFailure;
};

// One game being edited. Operations that return a text give none on success, else a
// "spin_admin." key or the failure's text.
class SpinGameEditorCubit final : public Cubit<SpinEditorState> {
public:
    SpinGameEditorCubit(std::shared_ptr<SpinAdminRepository> repository, QString gameId);

    const QString &gameId() const { return gameId_; }

    QCoro::Task<> load();
    void mutate(const std::function<void(SpinGameDetail &)> &change);
    QCoro::Task<std::optional<QString>> saveGeneral();
    QCoro::Task<std::optional<QString>> toggleActive();
    QCoro::Task<SpinItemChange> upsertItem(SpinItemData item);
    QCoro::Task<SpinItemChange> deleteItem(QString itemId);
    // Applied at once; the failure of the reload that follows a refused reorder, else none.
    QCoro::Task<std::optional<QString>> reorder(int oldIndex, int newIndex);

    // The first rule a slice breaks, as a "spin_admin." key.
    static std::optional<QString> validateItem(const SpinItemData &item);
    // Where a slice taken from `oldIndex` lands, given the target counted before the removal.
    static int reorderTarget(int oldIndex, int newIndex, int count);

private:
    QCoro::Task<> reloadGame();
    // The server's copy in place of the game; unsaved general edits stay, so the fields and the
    // next "Save" agree.
    void replaceGame(SpinGameDetail fresh, bool keepGeneralEdits);

    std::shared_ptr<SpinAdminRepository> repository_;
    QString gameId_;
};

} // namespace spin
