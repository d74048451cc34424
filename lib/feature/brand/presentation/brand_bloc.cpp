#include "feature/brand/presentation/brand_bloc.h"

#include "core/errors/error_message.h"

#include <QDebug>

namespace brand {

BrandBloc::BrandBloc(std::shared_ptr<BrandRepository> repository) : Bloc(BrandState{}), repository_(std::move(repository)) {
    on<FetchBrands>([this](FetchBrands e) { return onFetch(std::move(e)); });
    on<CreateBrand>([this](CreateBrand e) { return onCreate(std::move(e)); });
    on<UpdateBrand>([this](UpdateBrand e) { return onUpdate(std::move(e)); });
}

QCoro::Task<> BrandBloc::onFetch(FetchBrands event) {
    auto self = keepAlive();
    const BrandListQuery query = event.query.value_or(BrandListQuery{});
    const bool furtherPage = query.page != 1;
    RequestGeneration::Ticket ticket = 0;
    if (furtherPage) {
        if (state().hasReachedMax || state().isFetchingMore) co_return;
        // A further page belongs to the first page in force; a newer first page drops it.
        ticket = generation_.current();
        emit(with(state(), [](auto &s) {
            s.isFetchingMore = true;
            s.errorMessage.reset();
        }));
    } else {
        ticket = generation_.next();
        emit(with(state(), [](auto &s) {
            s.status = BrandStatus::loading;
            s.currentPage = 1;
            s.hasReachedMax = false;
            s.isFetchingMore = false;
            s.errorMessage.reset();
        }));
    }
    QString failure;
    try {
        auto call = repository_->getBrands(query);
        const BrandPage page = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        const QList<Brand> brands = furtherPage ? state().brands + page.brands : page.brands;
        emit(with(state(), [&brands, &page, &query](auto &s) {
            s.status = BrandStatus::success;
            s.brands = brands;
            s.totalCount = page.total;
            s.currentPage = query.page;
            s.hasReachedMax = brands.size() >= page.total || page.brands.isEmpty();
            s.isFetchingMore = false;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.status = BrandStatus::failure;
        s.errorMessage = failure;
        s.isFetchingMore = false;
    }));
}

QCoro::Task<> BrandBloc::onCreate(CreateBrand event) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.formStatus = BrandStatus::loading; }));
    std::optional<QString> failure;
    try {
        auto call = repository_->createBrand(std::move(event.payload));
        co_await std::move(call);
    } catch (const SavedBrandUnreadable &e) {
        qWarning().noquote() << "[BrandBloc] brand created, its answer unread:" << e.message;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    finishSave(failure);
}

QCoro::Task<> BrandBloc::onUpdate(UpdateBrand event) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.formStatus = BrandStatus::loading; }));
    std::optional<QString> failure;
    try {
        auto call = repository_->updateBrand(std::move(event.id), std::move(event.payload));
        co_await std::move(call);
    } catch (const SavedBrandUnreadable &e) {
        qWarning().noquote() << "[BrandBloc] brand updated, its answer unread:" << e.message;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    finishSave(failure);
}

// A save whose answer could not be read has still been made, so it counts as saved: a retry
// would make a second brand.
void BrandBloc::finishSave(const std::optional<QString> &failure) {
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.formStatus = BrandStatus::failure;
            s.errorMessage = failure;
        }));
        return;
    }
    emit(with(state(), [](auto &s) { s.formStatus = BrandStatus::success; }));
    // The saved brand is not kept: the first page of the default query is read again.
    add(FetchBrands{});
}

} // namespace brand
