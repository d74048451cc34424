/*
 * Publishes a customer search step by step as states: searching at once, then found or error when
 * the repository has answered. A ticket taken before the request ties the answer to its search, so
 * a later lookup or clearResults() makes a pending answer void. States are built from the current
 * one, which is how the linked customer survives a new search.
 */
#include "feature/pos/presentation/selling/customer_cubit.h"

#include "core/errors/error_message.h"
#include "feature/pos/domain/pos_repository.h"

#include <exception>

namespace pos {

CustomerCubit::CustomerCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<CustomerState>(CustomerState{}), repository_(std::move(repository)) {}

QCoro::Task<> CustomerCubit::lookupCustomer(QString name, QString phone) {
    if (name.isEmpty() && phone.isEmpty()) co_return;
    auto self = keepAlive();
    const auto ticket = searches_.next();
    emit(with(state(), [](auto &s) {
        s.status = CustomerStatus::searching;
        s.results.clear();
        s.errorMessage.reset();
    }));

    // The failure is kept instead of published in the catch block, so the ticket check below
    // covers both outcomes: a late error is dropped just like a late result.
    std::exception_ptr failure;
    QList<PosCustomerEntity> found;
    try {
        auto lookup = repository_->lookupCustomer(name, phone);
        found = co_await std::move(lookup);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !searches_.isCurrent(ticket)) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = CustomerStatus::error;
            s.results.clear();
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.status = CustomerStatus::found;
        s.results = std::move(found);
    }));
}

void CustomerCubit::linkCustomer(PosCustomerEntity customer) {
    emit(with(state(), [&](auto &s) {
        s.status = CustomerStatus::linked;
        s.linkedCustomer = std::move(customer);
    }));
}

void CustomerCubit::clearResults() {
    searches_.invalidate();
    emit(with(state(), [](auto &s) {
        s.status = CustomerStatus::initial;
        s.results.clear();
        s.errorMessage.reset();
    }));
}

} // namespace pos
