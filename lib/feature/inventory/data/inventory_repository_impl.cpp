/*
 * Turns the stock calls into requests on ApiClient and the answers back into entities. The two
 * reads build a query, await the GET and convert what comes back. The four writes share one order
 * of steps: serialise the request, pass it to RequestKeys, post the arguments that come back, and
 * settle the key last. An exception from the post or from reading the answer leaves the coroutine
 * before that last step, so the key is then not settled.
 */
#include "feature/inventory/data/inventory_repository_impl.h"

#include "core/network/api_client.h"
#include "core/utils/page_reader.h"
#include "feature/inventory/data/inventory_models.h"
#include "feature/inventory/data/stock_request_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace inventory {

namespace {

// Sent as the limit of both lists, and the page size assumed when an answer has no paging block.
constexpr int kPageSize = 20;

// A missing body, or one that is not an array, gives an empty list and not an error.
template <class T>
QList<T> readArray(const std::optional<Json> &data, T (*read)(const Json &)) {
    QList<T> out;
    if (!data || !data->is_array()) return out;
    // An exception from one entry leaves the function, so the caller gets the whole list or none
    // of it.
    for (const auto &entry : *data) out.append(ApiClient::convertData<T>(entry, read));
    return out;
}

// A bare list whose every entry must be a movement; the paging block as it reads, else the answer
// is the only page.
constexpr PageRules kMovementPages{.listInObject = false,
                                   .objectsOnly = false,
                                   .paging = PageRules::Paging::asGiven,
                                   .unpaged = PageRules::Unpaged::onlyPage};

// Reads the wire model first, then cuts it down to the entity; the model's own updatedAt ends
// here.
InventoryTransaction readTransaction(const Json &json) {
    return ApiClient::convertData<InventoryTransaction>(json, [](const Json &entry) {
        return InventoryTransactionModelX::toEntity(InventoryTransactionModelX::fromApiJson(entry));
    });
}

// For the records in stock-in and stock-out answers: fromJson, without the flattening of embedded
// objects that the list endpoint's records need.
InventoryItem readPlainItem(const Json &json) {
    return InventoryItemModelX::toEntity(InventoryItemModel::fromJson(json));
}

// Marked noreturn, so a caller can go on to use the data right after its check.
[[noreturn]] void missingData(const char *what) {
    throw UnknownException(QStringLiteral("The server answered without %1").arg(QLatin1String(what)));
}

} // namespace

InventoryRepositoryImpl::InventoryRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<InventoryItem>> InventoryRepositoryImpl::listInventory(int page, std::optional<QStringList> productIds,
                                                                         std::optional<QString> warehouseId) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("limit"), QString::number(kPageSize)}};
    // The key is repeated for each id: "a" and "b" give product_ids=a and product_ids=b. An unset
    // list and an empty one both add nothing.
    if (productIds)
        for (const auto &id : *productIds) query.append({QStringLiteral("product_ids"), id});
    if (warehouseId) query.append({QStringLiteral("warehouse_id"), *warehouseId});
    auto call = api_->get(QStringLiteral("inventory"), {.query = query});
    const auto response = co_await std::move(call);
    co_return readArray<InventoryItem>(response.data, &InventoryItemModelX::entityFromApiJson);
}

QCoro::Task<TransactionPage> InventoryRepositoryImpl::listTransactions(TransactionListQuery query) {
    QueryParams params{{QStringLiteral("page"), QString::number(query.page)},
                       {QStringLiteral("limit"), QString::number(kPageSize)}};
    // Tests for unset alone; a filter set to an empty string is still sent.
    const auto addIfSet = [&params](const char *key, const std::optional<QString> &value) {
        if (value) params.append({QLatin1String(key), *value});
    };
    addIfSet("warehouse_id", query.warehouseId);
    addIfSet("transaction_type", query.transactionType);
    addIfSet("from_date", query.fromDate);
    addIfSet("to_date", query.toDate);
    auto call = api_->get(QStringLiteral("inventory/transactions"), {.query = params});
    const auto response = co_await std::move(call);
    auto read = readPage(response, query.page, kPageSize, &readTransaction, kMovementPages);
    // The page size is the server's word where it sends paging, like the rest of the numbers.
    const int limit = response.meta ? response.meta->limit : kPageSize;
    co_return TransactionPage{std::move(read.items), {read.total, read.page, limit, read.totalPages}};
}

QCoro::Task<std::optional<InventoryItem>> InventoryRepositoryImpl::stockIn(StockInRequest request) {
    // The coroutine's own share of the key store: settle runs after the await, when the repository
    // itself may already be gone. The other writes do the same.
    auto keys = keys_;
    const QString path = QStringLiteral("inventory/stock-in");
    // The post must send write.args, which keyed returned, and not the bare body.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(toJson(request))});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    // A failed stock-in arrives as an exception; a success without the record is still a success.
    std::optional<InventoryItem> item;
    // A record of another shape leaves the item unset and the write is still settled; an object
    // that cannot be read throws before settle.
    if (response.data && response.data->is_object())
        if (const auto record = response.data->find("inventory"); record != response.data->end() && record->is_object())
            item = ApiClient::convertData<InventoryItem>(*record, &readPlainItem);
    keys->settle(write);
    co_return item;
}

QCoro::Task<InventoryItem> InventoryRepositoryImpl::stockOut(StockOutRequest request) {
    auto keys = keys_;
    const QString path = QStringLiteral("inventory/stock-out");
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(toJson(request))});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    // Unlike stockIn, this method has no way to return "no record", so a missing or null body
    // becomes an exception.
    if (!response.data || response.data->is_null()) missingData("data");
    auto item = ApiClient::convertData<InventoryItem>(*response.data, &readPlainItem);
    keys->settle(write);
    co_return item;
}

QCoro::Task<void> InventoryRepositoryImpl::submitStockAdjustment(StockAdjustment adjustment) {
    auto keys = keys_;
    const QString path = QStringLiteral("inventory/adjustments");
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(toJson(adjustment))});
    auto call = api_->post(path, write.args);
    // The body of the answer is not read: coming back without an exception is the success.
    co_await std::move(call);
    keys->settle(write);
}

QCoro::Task<void> InventoryRepositoryImpl::createStockTransfer(StockTransfer transfer) {
    // Trimmed before the test, so a text of blanks counts as missing. The check runs before a key
    // is taken or a request made, and its exception reaches the caller through the awaited task.
    transfer.locationId = transfer.locationId.trimmed();
    if (transfer.locationId.isEmpty()) throw ValidationException(QStringLiteral("locationId is required"));
    auto keys = keys_;
    const QString path = QStringLiteral("warehouses/transfer-stock");
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(toJson(transfer))});
    auto call = api_->post(path, write.args);
    co_await std::move(call);
    keys->settle(write);
}

} // namespace inventory
