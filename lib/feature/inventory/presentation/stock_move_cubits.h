#pragma once

#include "core/state/cubit.h"
#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/stock_requests.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

// The holders behind the stock-in and stock-out forms: one request at a time and its outcome.
namespace inventory {

class InventoryRepository;

struct StockMoveInitial {
    bool operator==(const StockMoveInitial &) const = default;
};
struct StockMoveSubmitting {
    bool operator==(const StockMoveSubmitting &) const = default;
};
struct StockMoveFailure {
    QString message;
    bool operator==(const StockMoveFailure &) const = default;
};

// The stock-in's record is none when the server confirmed it without sending it back: the stock
// is recorded all the same.
struct StockInSuccess {
    std::optional<InventoryItem> item;
    bool operator==(const StockInSuccess &) const = default;
};
struct StockOutSuccess {
    bool operator==(const StockOutSuccess &) const = default;
};

using StockInState = std::variant<StockMoveInitial, StockMoveSubmitting, StockInSuccess, StockMoveFailure>;
using StockOutState = std::variant<StockMoveInitial, StockMoveSubmitting, StockOutSuccess, StockMoveFailure>;

class StockInCubit final : public Cubit<StockInState> {
    Q_OBJECT
public:
    explicit StockInCubit(std::shared_ptr<InventoryRepository> repository);

    QCoro::Task<void> submit(StockInRequest request);
    void reset();

private:
    std::shared_ptr<InventoryRepository> repository_;
};

class StockOutCubit final : public Cubit<StockOutState> {
    Q_OBJECT
public:
    explicit StockOutCubit(std::shared_ptr<InventoryRepository> repository);

    QCoro::Task<void> submit(StockOutRequest request);
    void reset();

private:
    std::shared_ptr<InventoryRepository> repository_;
};

} // namespace inventory
