/*
 * Fetches one page of categories through the API client and keeps it as list state. The repository
 * builds the query and picks the rows out of the answer; the bloc emits loading, awaits the page,
 * then emits success or failure. Each fetch takes a ticket, and an outcome whose ticket is no
 * longer current is dropped without an emit.
 */
#include "feature/category/category_placeholders.h"

#include "core/errors/error_message.h"
#include "core/network/api_client.h"
#include "core/utils/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace category {

QCoro::Task<QList<CategoryModel>> CategoryRepositoryImpl::getCategories(CategoryListQuery query) {
    QueryParams params{{QStringLiteral("page"), QString::number(query.page)},
                       {QStringLiteral("limit"), QString::number(query.limit)}};
    if (query.sortBy) params.append({QStringLiteral("sort_by"), *query.sortBy});
    if (query.sortOrder) params.append({QStringLiteral("sort_order"), *query.sortOrder});
    RequestArgs args;
    args.query = std::move(params);
    auto request = api->get(QStringLiteral("categories"), std::move(args));
    const auto raw = co_await std::move(request);
    QList<CategoryModel> categories;
    const Json data = raw.data.value_or(Json());
    // The rows are the answer itself when it is an array, else its "data" array; an answer of any
    // other kind yields an empty list.
    const Json *rows = data.is_array() ? &data : json::optArray(data.is_object() ? data : Json::object(), "data");
    if (!rows) co_return categories;
    for (const auto &row : *rows) {
        if (!row.is_object()) continue;
        // "_id" wins whenever the key is present, even when its value is null; "id" is read only
        // when "_id" is missing.
        const auto id = json::scalarText(row.contains("_id") ? row["_id"] : row.value("id", Json()));
        categories.append({id.value_or(QString()), json::string(row, "name")});
    }
    co_return categories;
}

CategoryBloc::CategoryBloc(std::shared_ptr<CategoryRepository> repository)
    : Bloc(CategoryState{}), repository_(std::move(repository)) {
    on<FetchCategories>([this](FetchCategories e) { return onFetch(std::move(e)); });
}

QCoro::Task<> CategoryBloc::onFetch(FetchCategories event) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) { s.status = CategoryStatus::loading; }));
    QString failure;
    try {
        auto request = repository_->getCategories(event.query);
        const auto page = co_await std::move(request);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        QList<CategoryModel> unique;
        // The first row with an id wins and the server's order is kept.
        for (const auto &c : page)
            if (std::none_of(unique.begin(), unique.end(), [&c](const CategoryModel &u) { return u.id == c.id; }))
                unique.append(c);
        emit(with(state(), [&](auto &s) {
            s.status = CategoryStatus::success;
            s.categories = unique;
            // Counts the rows before duplicates are dropped: 10 rows with 2 repeats at limit 10
            // still mean more may follow.
            s.hasReachedMax = page.size() < event.query.limit;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    // The await may have thrown after a newer fetch began, so a late error must not overwrite that
    // fetch's state.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.status = CategoryStatus::failure;
        s.errorMessage = failure;
    }));
}

} // namespace category
