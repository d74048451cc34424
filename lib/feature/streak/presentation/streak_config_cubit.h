#pragma once

#include "core/state/cubit.h"
#include "feature/streak/presentation/streak_config_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace streak {

class StreakAdminRepository;

// The streak settings page's state. Saving and switching answer none on success, else the text
// to show: a "streak_admin." key for a refusal before sending, or the failure's words.
class StreakConfigCubit final : public Cubit<StreakConfigState> {
public:
    explicit StreakConfigCubit(std::shared_ptr<StreakAdminRepository> repository);

    // The settings, then the figures; a failure of the figures leaves them out.
    QCoro::Task<> load();
    QCoro::Task<std::optional<QString>> save();
    // Confirmed by the server: the held settings are replaced by its answer.
    QCoro::Task<std::optional<QString>> toggleEnabled();
    // Edits the held settings in place; nothing is sent until saved.
    void mutate(const std::function<void(StreakConfigAdmin &)> &change);

    // The refusal key for settings that may not be saved, none when they may.
    static std::optional<QString> validate(const StreakConfigAdmin &config);

private:
    std::shared_ptr<StreakAdminRepository> repository_;
};

} // namespace streak
