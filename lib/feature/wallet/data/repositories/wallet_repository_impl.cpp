/*
 * Carries out the wallet calls as coroutines over ApiClient. Reads send a GET and pass the
 * envelope's data through dataOf to a reader of the wallet JSON. Requesting, approving, rejecting
 * and marking as paid all end in keyedPost, which sends the body under a request key and settles
 * that key once the answer has been read. Cancelling is a plain POST without a key.
 */
#include "feature/wallet/data/repositories/wallet_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/wallet/data/models/wallet_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace wallet {

namespace wallet_repository_detail {

const QString kMyWithdrawals = QStringLiteral("my/wallet/withdrawals");
const QString kAdminWithdrawals = QStringLiteral("admin/store-withdrawals");

// The envelope's data as an object (anything else reads as an empty one); none is a failure.
template <class T>
T dataOf(const ApiResponse<Json> &raw, T (*read)(const Json &)) {
    if (!raw.data) throw UnknownException(QStringLiteral("The answer carried no data"));
    const Json data = raw.data->is_object() ? *raw.data : Json::object();
    return ApiClient::convertData<T>(data, read);
}

QueryParams pageQuery(int page, int limit) {
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
}

} // namespace wallet_repository_detail

namespace wrd = wallet_repository_detail;

WalletRepositoryImpl::WalletRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<StoreWalletData> WalletRepositoryImpl::getStoreWallet(int page) {
    auto call = api_->get(QStringLiteral("my/wallet/store"), {.query = wrd::pageQuery(page, 20)});
    const auto raw = co_await std::move(call);
    co_return wrd::dataOf(raw, storeWalletDataFromJson);
}

QCoro::Task<StoreWithdrawalPage> WalletRepositoryImpl::getMyWithdrawals() {
    auto call = api_->get(wrd::kMyWithdrawals, {.query = wrd::pageQuery(1, 20)});
    const auto raw = co_await std::move(call);
    co_return wrd::dataOf(raw, storeWithdrawalPageFromJson);
}

QCoro::Task<std::optional<WalletPayoutAccount>> WalletRepositoryImpl::getPayoutAccount() {
    // Asks for one page of 50, so the payout account is chosen among those.
    auto call = api_->get(QStringLiteral("store/bakong/accounts"), {.query = wrd::pageQuery(1, 50)});
    const auto raw = co_await std::move(call);
    // Goes around dataOf because this answer is a list, which dataOf would turn into an empty
    // object. Missing data becomes null, and payoutAccountOfList reads that as no account instead
    // of a failure.
    co_return ApiClient::convertData<std::optional<WalletPayoutAccount>>(raw.data.value_or(Json()), payoutAccountOfList);
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::requestWithdrawal(double amount, std::optional<QString> note,
                                                                     std::optional<QString> bakongAccountId) {
    // The body is built here, before the task is returned, and keyedPost takes it by value, so the
    // running task does not refer back to these parameters.
    return keyedPost(wrd::kMyWithdrawals, withdrawalRequestBody(amount, note, bakongAccountId));
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::cancelWithdrawal(QString id) {
    const QString path = wrd::kMyWithdrawals + QLatin1Char('/') + ApiClient::pathSegment(id) + QStringLiteral("/cancel");
    auto call = api_->post(path);
    const auto raw = co_await std::move(call);
    co_return wrd::dataOf(raw, storeWithdrawalFromJson);
}

QCoro::Task<StoreWithdrawalPage> WalletRepositoryImpl::getAdminWithdrawals(std::optional<QString> status) {
    QueryParams query;
    // None and an empty status both mean no filter; the query then holds page and limit alone.
    if (status && !status->isEmpty()) query.append({QStringLiteral("status"), *status});
    query.append(wrd::pageQuery(1, 50));
    auto call = api_->get(wrd::kAdminWithdrawals, {.query = query});
    const auto raw = co_await std::move(call);
    co_return wrd::dataOf(raw, storeWithdrawalPageFromJson);
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::adminMove(QString id, QString action, Json body) {
    // Id 42 with "approve" gives admin/store-withdrawals/42/approve. Only the id is encoded, since
    // the callers pass the action as a literal.
    const QString path = wrd::kAdminWithdrawals + QLatin1Char('/') + ApiClient::pathSegment(id) + QLatin1Char('/') + action;
    auto sending = keyedPost(path, std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::keyedPost(QString path, Json body) {
    // A share of its own keeps the keys alive until settle, even if the repository is destroyed
    // during the wait.
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(std::move(body))});
    auto call = api_->post(path, write.args);
    const auto raw = co_await std::move(call);
    auto withdrawal = wrd::dataOf(raw, storeWithdrawalFromJson);
    // Reached only after the answer was read as a withdrawal. A failed call or an unreadable
    // answer throws before this line, so the key stays unsettled for a retry.
    keys->settle(write);
    co_return withdrawal;
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::approveWithdrawal(QString id) {
    return adminMove(std::move(id), QStringLiteral("approve"), Json::object());
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::rejectWithdrawal(QString id, std::optional<QString> note) {
    return adminMove(std::move(id), QStringLiteral("reject"), withdrawalRejectBody(note));
}

QCoro::Task<StoreWithdrawal> WalletRepositoryImpl::markWithdrawalPaid(QString id, std::optional<QString> payoutReference) {
    return adminMove(std::move(id), QStringLiteral("paid"), withdrawalPaidBody(payoutReference));
}

} // namespace wallet
