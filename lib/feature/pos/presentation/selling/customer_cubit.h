#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/pos/presentation/selling/customer_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace pos {

class PosRepository;

// Searches the loyalty customers by name and phone and remembers the one chosen for the sale.
// Only the newest search counts: an answer to a search that a newer one (or clearing the
// results) replaced is dropped.
class CustomerCubit final : public Cubit<CustomerState> {
public:
    explicit CustomerCubit(std::shared_ptr<PosRepository> repository);

    // Nothing happens when both texts are empty; they go to the server unchanged.
    QCoro::Task<> lookupCustomer(QString name, QString phone);
    void linkCustomer(PosCustomerEntity customer);
    // Back to the initial state; the linked customer stays.
    void clearResults();

private:
    std::shared_ptr<PosRepository> repository_;
    RequestGeneration searches_;
};

} // namespace pos
