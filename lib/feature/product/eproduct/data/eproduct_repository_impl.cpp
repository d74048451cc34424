/*
 * Fetches pages of the review queue and posts moderation moves through the shared ApiClient. A
 * listing turns the query into pairs, awaits the reply and converts its rows. The moves that
 * approve, reject, suspend, inactivate and reactivate a product differ only in the last path
 * segment and in whether a reason is sent, so they all go through moderate().
 */
#include "feature/product/eproduct/data/eproduct_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/product/eproduct/data/eproduct_item_json.h"

#include <nlohmann/json.hpp>

namespace product {

namespace eproduct_repository_detail {

const QString kEpQueue = QStringLiteral("super-admin/products");

// Null data counts as an empty page. One bad row throws out of the loop, so no partial list is
// returned.
QList<EProductItem> epQueueRows(const Json &data) {
    if (data.is_null()) return {};
    if (!data.is_array()) throw JsonReadError(QStringLiteral("EProductItem: the rows are not a list"));
    QList<EProductItem> rows;
    rows.reserve(qsizetype(data.size()));
    for (const Json &row : data) rows.append(eProductItemFromJson(row));
    return rows;
}

} // namespace eproduct_repository_detail

using namespace eproduct_repository_detail;

QCoro::Task<EProductQueuePage> EProductRepositoryImpl::listProducts(EProductListQuery query) {
    // The coroutine keeps its own reference to the client, which stays alive across the await even
    // if the repository is destroyed meanwhile. Nothing after the await touches a member.
    auto api = api_;
    auto call = api->get(kEpQueue, {.query = toQuery(query)});
    const auto raw = co_await std::move(call);
    EProductQueuePage page;
    // Without data the page has no items, and without meta it keeps its defaults of page 1 of 1
    // and a total of 0.
    if (raw.data) page.items = ApiClient::convertData<QList<EProductItem>>(*raw.data, epQueueRows);
    if (raw.meta) {
        page.totalPages = raw.meta->totalPages;
        page.page = raw.meta->page;
        page.total = raw.meta->total;
    }
    co_return page;
}

// The parameters are taken by value so that the coroutine owns them while it waits. Id "42" with
// "approve" posts to super-admin/products/42/approve. The action is appended as it stands, so
// callers pass a plain path word. Without a reason the body is an empty object.
QCoro::Task<> EProductRepositoryImpl::moderate(QString id, QString action, std::optional<QString> reason) {
    auto api = api_;
    Json body = Json::object();
    if (reason) body["reason"] = json::str(*reason);
    const QString path = kEpQueue + QLatin1Char('/') + ApiClient::pathSegment(id) + QLatin1Char('/') + action;
    auto call = api->post(path, {.data = JsonValue(std::move(body))});
    co_await std::move(call);
}

QCoro::Task<> EProductRepositoryImpl::approveProduct(QString id) { return moderate(std::move(id), QStringLiteral("approve"), std::nullopt); }
QCoro::Task<> EProductRepositoryImpl::rejectProduct(QString id, QString reason) {
    return moderate(std::move(id), QStringLiteral("reject"), std::move(reason));
}
QCoro::Task<> EProductRepositoryImpl::suspendProduct(QString id, QString reason) {
    return moderate(std::move(id), QStringLiteral("suspend"), std::move(reason));
}
QCoro::Task<> EProductRepositoryImpl::inactivateProduct(QString id) {
    return moderate(std::move(id), QStringLiteral("inactivate"), std::nullopt);
}
QCoro::Task<> EProductRepositoryImpl::reactivateProduct(QString id) {
    return moderate(std::move(id), QStringLiteral("reactivate"), std::nullopt);
}

} // namespace product
