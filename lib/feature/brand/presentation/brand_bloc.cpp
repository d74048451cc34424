/*
 * Turns brand events into repository calls and the states that follow from them. FetchBrands goes
 * through onFetch, which replaces or extends the list, while CreateBrand and UpdateBrand share
 * save, which drives formStatus and ends by adding a fetch. A newer first page voids older answers
 * through generation_, and after a wait the bloc must still be open before anything is emitted.
 */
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
        // The brands shown so far stay in the state until the answer replaces them.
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
        // state() is read after the wait and the ticket check, so the page is appended to the list
        // as it is now.
        const QList<Brand> brands = furtherPage ? state().brands + page.brands : page.brands;
        emit(with(state(), [&brands, &page, &query](auto &s) {
            s.status = BrandStatus::success;
            s.brands = brands;
            s.totalCount = page.total;
            s.currentPage = query.page;
            // With a total of 25 and ten a page, 10 and 20 brands leave more to load and 25 end
            // the list. An empty page ends it too, whatever the total says, so loading cannot go
            // on for ever.
            s.hasReachedMax = brands.size() >= page.total || page.brands.isEmpty();
            s.isFetchingMore = false;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    // currentPage and brands stay as they were: when page 3 fails, currentPage is still 2 and the
    // next load asks for page 3 again.
    emit(with(state(), [&failure](auto &s) {
        s.status = BrandStatus::failure;
        s.errorMessage = failure;
        s.isFetchingMore = false;
    }));
}

QCoro::Task<> BrandBloc::onCreate(CreateBrand event) {
    // This is no coroutine, so the event is gone once it returns; the lambda therefore owns the
    // payload and shares the repository.
    return save([repository = repository_, payload = std::move(event.payload)] { return repository->createBrand(payload); });
}

QCoro::Task<> BrandBloc::onUpdate(UpdateBrand event) {
    return save([repository = repository_, id = std::move(event.id), payload = std::move(event.payload)] {
        return repository->updateBrand(id, payload);
    });
}

QCoro::Task<> BrandBloc::save(std::function<QCoro::Task<Brand>()> call) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.formStatus = BrandStatus::loading; }));
    std::optional<QString> failure;
    try {
        auto pending = call();
        co_await std::move(pending);
    } catch (const SavedBrandUnreadable &e) {
        // The server made the change; only its answer is unreadable. Counted as saved, so that
        // a retry cannot make a second brand.
        qWarning().noquote() << "[BrandBloc] saved, but the answer could not be read:" << e.message;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.formStatus = BrandStatus::failure;
            s.errorMessage = failure;
        }));
        co_return;
    }
    emit(with(state(), [](auto &s) { s.formStatus = BrandStatus::success; }));
    // The saved brand is not kept: the first page of the default query is read again.
    add(FetchBrands{});
}

} // namespace brand
