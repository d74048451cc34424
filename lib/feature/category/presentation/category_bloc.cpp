/*
 * Runs the category list and the saving of a category as coroutines that call the repository and
 * emit changed copies of one state. List loading works on status, isFetchingMore and
 * hasReachedMax, saving on formStatus, and errorMessage is shared by both. Fetches carry a ticket
 * from generation_, checked after each wait, so an answer overtaken by a newer first page is
 * dropped. A successful save ends by queuing a fresh first page.
 */
#include "feature/category/presentation/category_bloc.h"

#include "core/errors/error_message.h"

#include <QSet>

namespace category {

namespace category_bloc_detail {

// The platform categories put in front of a first page: the screen's filters, the first hundred.
CategoryListQuery platformQueryFor(const CategoryListQuery &query) {
    // storeId and the sorting are not carried over, so the platform rows come newest first
    // whatever order the screen asked for.
    CategoryListQuery platform;
    platform.name = query.name;
    platform.isLeaf = query.isLeaf;
    platform.status = query.status;
    platform.page = 1;
    platform.limit = 100;
    platform.categoryType = CategoryType::platform;
    return platform;
}

// Each id once, the first copy kept where it stands.
QList<CategoryModel> firstOfEachId(const QList<CategoryModel> &categories) {
    // Pages can overlap when rows move on the server between two reads: [a, b] followed by [b, c]
    // gives [a, b, c], with b as first read.
    QList<CategoryModel> kept;
    QSet<QString> seen;
    kept.reserve(categories.size());
    for (const auto &category : categories) {
        if (seen.contains(category.id)) continue;
        seen.insert(category.id);
        kept.append(category);
    }
    return kept;
}

} // namespace category_bloc_detail

using namespace category_bloc_detail;

CategoryBloc::CategoryBloc(std::shared_ptr<CategoryRepository> repository)
    : Bloc(CategoryState{}), repository_(std::move(repository)) {
    on<FetchCategories>([this](FetchCategories e) { return onFetch(std::move(e)); });
    on<CreateCategory>([this](CreateCategory e) { return onCreate(std::move(e)); });
    on<UpdateCategory>([this](UpdateCategory e) { return onUpdate(std::move(e)); });
}

QCoro::Task<> CategoryBloc::onFetch(FetchCategories event) {
    // Members are used after each co_await, so self is held until the coroutine ends.
    auto self = keepAlive();
    const CategoryListQuery query = event.query.value_or(CategoryListQuery{});
    const bool furtherPage = query.page != 1;
    RequestGeneration::Ticket ticket = 0;
    if (furtherPage) {
        // While a first page is on its way a further one would continue the list it replaces.
        if (state().hasReachedMax || state().isFetchingMore || state().status == CategoryStatus::loading) co_return;
        // A further page continues the list of the first page in force; a newer first page drops it.
        ticket = generation_.current();
        emit(with(state(), [](auto &s) { s.isFetchingMore = true; }));
    } else {
        // The new ticket outdates fetches still under way. An outdated further page returns
        // without touching the state, so its isFetchingMore has to be cleared here or paging would
        // stay blocked.
        ticket = generation_.next();
        emit(with(state(), [](auto &s) {
            s.status = CategoryStatus::loading;
            s.hasReachedMax = false;
            s.isFetchingMore = false;
        }));
    }
    QString failure;
    try {
        QList<CategoryModel> platform;
        if (event.includePlatform && !furtherPage) {
            auto platformCall = repository_->getCategories(platformQueryFor(query));
            // The platform rows are awaited before the page is asked for; if either read fails,
            // the list in the state stays as it was.
            platform = co_await std::move(platformCall);
            if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        }
        auto call = repository_->getCategories(query);
        const QList<CategoryModel> page = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        // The list is read after the wait. Whatever stands on the left wins over a copy in the new
        // page.
        const QList<CategoryModel> merged = firstOfEachId((furtherPage ? state().categories : platform) + page);
        // Counted on the raw page, before duplicates go. With limit 10, a page of 7 ends the list;
        // a page of exactly 10 does not, and the next one, being empty, does.
        const bool reachedMax = page.size() < query.limit;
        emit(with(state(), [&merged, reachedMax](auto &s) {
            s.status = CategoryStatus::success;
            s.categories = merged;
            s.hasReachedMax = reachedMax;
            s.isFetchingMore = false;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    // hasReachedMax is left alone, so a further page that failed can be asked for again.
    emit(with(state(), [&failure](auto &s) {
        s.status = CategoryStatus::failure;
        s.errorMessage = failure;
        s.isFetchingMore = false;
    }));
}

QCoro::Task<> CategoryBloc::onCreate(CreateCategory event) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.formStatus = CategoryStatus::loading; }));
    // None means the save went through; finishSave decides by that alone.
    std::optional<QString> failure;
    try {
        auto call = repository_->createCategory(std::move(event.request));
        co_await std::move(call);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    finishSave(failure);
}

QCoro::Task<> CategoryBloc::onUpdate(UpdateCategory event) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.formStatus = CategoryStatus::loading; }));
    std::optional<QString> failure;
    try {
        auto call = repository_->updateCategory(std::move(event.id), std::move(event.request));
        co_await std::move(call);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    finishSave(failure);
}

// Expects that the caller has checked isClosed(), as it emits in both cases.
void CategoryBloc::finishSave(const std::optional<QString> &failure) {
    if (failure) {
        emit(with(state(), [&failure](auto &s) {
            s.formStatus = CategoryStatus::failure;
            s.errorMessage = failure;
        }));
        return;
    }
    emit(with(state(), [](auto &s) { s.formStatus = CategoryStatus::success; }));
    // The saved record is not kept: the first page of the default query is read again.
    add(FetchCategories{});
}

} // namespace category

