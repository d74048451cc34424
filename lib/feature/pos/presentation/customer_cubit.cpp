#include "feature/pos/presentation/customer_cubit.h"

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
    emit(state().copyWith(CustomerStatus::searching,
                          {.results = QList<PosCustomerEntity>{}, .errorMessage = std::nullopt}));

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
        emit(state().copyWith(CustomerStatus::error,
                              {.results = QList<PosCustomerEntity>{}, .errorMessage = errorMessage(failure)}));
        co_return;
    }
    emit(state().copyWith(CustomerStatus::found, {.results = std::move(found)}));
}

void CustomerCubit::linkCustomer(PosCustomerEntity customer) {
    emit(state().copyWith(CustomerStatus::linked, {.linkedCustomer = std::move(customer)}));
}

void CustomerCubit::clearResults() {
    searches_.invalidate();
    emit(state().copyWith(CustomerStatus::initial,
                          {.results = QList<PosCustomerEntity>{}, .errorMessage = std::nullopt}));
}

} // namespace pos
