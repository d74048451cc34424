#pragma once

#include "core/state/cubit.h"
#include "feature/pos/presentation/settings/currency_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace pos {

class CurrencyRepository;

// Loads the currency settings, holds the page's unsaved edits, saves them with the rate audit
// and loads the audit list.
class CurrencyCubit final : public Cubit<CurrencyState> {
public:
    explicit CurrencyCubit(std::shared_ptr<CurrencyRepository> repository);

    QCoro::Task<> loadSettings();
    // Takes the edits into the state, marked unsaved; nothing is stored.
    void updateSettings(CurrencySettingsEntity settings);
    // Records a rate change first when the rate differs from the stored one, then saves.
    QCoro::Task<> saveSettings();
    // The status stays as it is; a failure publishes nothing.
    QCoro::Task<> loadAuditLog();

    // The only author the counter records.
    inline static const QString kChangedBy = QStringLiteral("cashier");

private:
    std::shared_ptr<CurrencyRepository> repository_;
};

} // namespace pos
