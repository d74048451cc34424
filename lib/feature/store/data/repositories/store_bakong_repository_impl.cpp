/*
 * Carries the Bakong account operations to the server through the shared API client. Each call
 * builds its path and body first, awaits the raw answer and then converts it, so a bad id or body
 * throws before the request is made. Creating an account additionally runs through RequestKeys,
 * which is told when the write is settled.
 */
#include "feature/store/data/repositories/store_bakong_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/store/data/models/bakong_account_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace store {

namespace store_bakong_repository_detail {

const QString kAccounts = QStringLiteral("store/bakong/accounts");

QString accountPath(const QString &id) { return QStringLiteral("store/bakong") + QStringLiteral("/accounts/") + ApiClient::pathSegment(id); }

// A create or update has to return the stored account, so an absent or null answer counts as a
// failure here, whereas listAccounts() takes it as an empty list.
StoreBakongAccountModel accountFrom(const ApiResponse<Json> &raw) {
    if (!raw.data || raw.data->is_null()) throw UnknownException(QStringLiteral("The answer carried no data"));
    return ApiClient::convertData<StoreBakongAccountModel>(*raw.data, bakongAccountFromJson);
}

} // namespace store_bakong_repository_detail

StoreBakongRepositoryImpl::StoreBakongRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<QList<StoreBakongAccountModel>> StoreBakongRepositoryImpl::listAccounts() {
    namespace d = store_bakong_repository_detail;
    auto call = api_->get(d::kAccounts, {.query = {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("50")}}});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<StoreBakongAccountModel>>(raw, [](const Json &data) {
        QList<StoreBakongAccountModel> accounts;
        if (data.is_null()) return accounts;
        if (!data.is_array()) throw JsonReadError(QStringLiteral("the accounts must be a list"));
        // One unreadable account throws and fails the whole list; no partial list is returned.
        for (const auto &element : data) accounts.append(bakongAccountFromJson(element));
        return accounts;
    });
    co_return response.data.value_or(QList<StoreBakongAccountModel>{});
}

QCoro::Task<StoreBakongAccountModel> StoreBakongRepositoryImpl::createAccount(StoreBakongAccountCreateBody body) {
    namespace d = store_bakong_repository_detail;
    // This copy lives in the coroutine frame, so the keys outlast the wait even if the repository
    // is destroyed meanwhile.
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), d::kAccounts, {.data = JsonValue(toJson(body))});
    auto call = api_->post(d::kAccounts, write.args);
    const auto raw = co_await std::move(call);
    auto account = d::accountFrom(raw);
    // Reached only once the answer has been read as an account. If the call or the conversion
    // throws, the write stays unsettled.
    keys->settle(write);
    co_return account;
}

QCoro::Task<StoreBakongAccountModel> StoreBakongRepositoryImpl::updateAccount(QString id, StoreBakongAccountUpdateBody body) {
    namespace d = store_bakong_repository_detail;
    const QString path = d::accountPath(id);
    auto call = api_->put(path, {.data = JsonValue(toJson(body))});
    const auto raw = co_await std::move(call);
    co_return d::accountFrom(raw);
}

// Prefers the id in the answer: a string is returned as it is and a number such as 12 becomes
// "12". Without a usable "id" the requested id is returned.
QCoro::Task<QString> StoreBakongRepositoryImpl::deleteAccount(QString id) {
    namespace d = store_bakong_repository_detail;
    const QString path = d::accountPath(id);
    auto call = api_->del(path);
    const auto raw = co_await std::move(call);
    if (raw.data && raw.data->is_object()) {
        const auto it = raw.data->find("id");
        if (it != raw.data->end() && !it->is_null())
            co_return it->is_string() ? json::qstr(it->get<std::string>()) : json::qstr(it->dump());
    }
    co_return id;
}

QCoro::Task<> StoreBakongRepositoryImpl::verifyAccount(BakongVerifyAccountBody body) {
    auto call = api_->post(QStringLiteral("bakong/verify"), {.data = JsonValue(toJson(body))});
    // The answer is discarded; completing without an exception is the whole result.
    co_await std::move(call);
}

} // namespace store
