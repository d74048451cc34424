#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/utils/json_value.h"
#include "feature/uom/domain/unit.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace uom {

class UomRepository;

// Every state emitted reaches the listeners, even one equal to the last (the same filter chosen
// twice): the holder opts in to that. The two messages live for one emission each.
struct UnitManagementState {
    QList<Unit> units;  // the server's order
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> successMessage;
    QString searchQuery;
    UnitFilter filter = UnitFilter::all;
    std::optional<UnitType> typeFilter;

    // The units the list shows: kind, then type, then the search over names, symbol and code.
    QList<Unit> filteredUnits() const;
    // Over the whole list, whatever the search and the filters.
    int globalCount() const;
    int customCount() const;

    bool operator==(const UnitManagementState &) const = default;
};

// Loads every unit once, filters and searches them locally, and writes custom units. Built by
// the units page; the unit form works on the same instance.
class UnitManagementCubit final : public Cubit<UnitManagementState> {
public:
    // Starts loading at once.
    explicit UnitManagementCubit(std::shared_ptr<UomRepository> repository);

    QCoro::Task<> load(bool silent = false);
    void search(const QString &query);
    void setFilter(UnitFilter filter);
    void setTypeFilter(std::optional<UnitType> type);
    // True when the server took the change; the list is then fetched again.
    QCoro::Task<bool> createUnit(JsonValue payload);
    QCoro::Task<bool> updateUnit(QString id, JsonValue payload);
    QCoro::Task<bool> deleteUnit(QString id);
    void clearMessages();

private:
    enum class Write { create, update, remove };
    QCoro::Task<bool> write(Write kind, QString id, JsonValue payload);
    // The current state without its messages, changed by `change`.
    template <class F>
    void publish(F &&change);

    std::shared_ptr<UomRepository> repository_;
    RequestGeneration loads_;
};

} // namespace uom
