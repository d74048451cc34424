#include "feature/auth/data/auth_repository_impl.h"

#include "core/network/device_request_options.h"
#include "feature/auth/data/auth_json.h"
#include "feature/auth/domain/auth_exceptions.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace auth {

namespace {

// A successful envelope without data is no AppException: the user sees the generic error text.
template <class T>
T requireData(ApiResponse<T> response) {
    if (!response.data) throw std::runtime_error("The server answered without data");
    return std::move(*response.data);
}

// Calls are started in a statement of their own and then awaited: g++ 12 mishandles temporaries
// that live across a co_await in the same full expression.
RequestArgs bodyArgs(Json body, bool appToken) {
    RequestArgs args;
    args.data = std::move(body);
    args.useDefaultToken = appToken;
    // The server counts wrong passwords per account and caller: this installation says which it is.
    nameDeviceIfKnown(args.options);
    return args;
}

bool isTrue(const Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->template get<bool>();
}

QList<StoreInfo> readStores(const Json &object) {
    QList<StoreInfo> stores;
    if (!json::hasValue(object, "stores")) return stores;
    for (const auto &item : json::requireArray(object, "stores")) stores.append(storeInfoFromJson(item));
    return stores;
}

const std::function<AuthResponse(const Json &)> kAuthResponse = [](const Json &data) {
    return authResponseFromJson(data);
};

} // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

AuthResponse AuthRepositoryImpl::readSignInReply(const Json &data) {
    if (data.is_object()) {
        if (isTrue(data, "verify_required"))
            throw VerifyRequiredException(json::optString(data, "identifier").value_or(QString()));
        if (isTrue(data, "store_select_required"))
            throw StoreSelectRequiredException(readStores(data),
                                               json::optString(data, "temp_token").value_or(QString()));
    }
    return authResponseFromJson(data);
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::login(LoginRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/login"), bodyArgs(toJson(request), true));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, &AuthRepositoryImpl::readSignInReply));
}

QCoro::Task<UserStoresResult> AuthRepositoryImpl::getUserStores(QString identifier) {
    auto api = api_;  // keeps the client alive until the reply
    RequestArgs args;
    args.query.append({QStringLiteral("identifier"), identifier});
    args.useDefaultToken = true;
    auto call = api->get(QStringLiteral("auth/user-stores"), std::move(args));
    const auto data = requireData(co_await std::move(call));
    if (!data.is_object()) throw JsonReadError(QStringLiteral("the store lookup answer must be an object"));
    // Read after the call: a bad store object fails with the read failure itself.
    co_return UserStoresResult{json::optBool(data, "found").value_or(false), readStores(data)};
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::selectStore(QString tempToken, QString storeId) {
    auto api = api_;  // keeps the client alive until the reply
    Json body = Json::object();
    body["temp_token"] = json::str(tempToken);
    body["store_id"] = json::str(storeId);
    auto call = api->post(QStringLiteral("auth/select-store"), bodyArgs(std::move(body), true));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::registerStore(RegisterRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/register/store"), bodyArgs(toJson(request), true));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::verifyOtp(VerifyOTPRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/verify-otp"), bodyArgs(toJson(request), true));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<> AuthRepositoryImpl::resendEmailVerification(ResendEmailVerificationRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/resend-verification"), bodyArgs(toJson(request), true));
    co_await std::move(call);
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::verifyMfa(QString code, QString tempToken) {
    auto api = api_;  // keeps the client alive until the reply
    Json body = Json::object();
    body["code"] = json::str(code);
    body["temp_token"] = json::str(tempToken);
    auto call = api->post(QStringLiteral("auth/mfa/verify"), bodyArgs(std::move(body), false));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::forgotPassword(ForgotPasswordRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/forgot-password"), bodyArgs(toJson(request), false));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::verifyResetOtp(VerifyResetOtpRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/verify-reset-otp"), bodyArgs(toJson(request), false));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::resetPassword(ResetPasswordRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->patch(QStringLiteral("auth/reset-password"), toJson(request));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<AuthResponse> AuthRepositoryImpl::updateProfile(UpdateProfileRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->patch(QStringLiteral("my/profile"), toJson(request));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<AuthResponse>(raw, kAuthResponse));
}

QCoro::Task<VerifyPasswordForSensitiveOpsResult> AuthRepositoryImpl::verifyPasswordForSensitiveOps(
    VerifyPasswordForSensitiveOpsRequest request) {
    auto api = api_;  // keeps the client alive until the reply
    auto call = api->post(QStringLiteral("auth/verify-password"), bodyArgs(toJson(request), false));
    auto raw = co_await std::move(call);
    co_return requireData(ApiClient::convert<VerifyPasswordForSensitiveOpsResult>(raw, &verifyPasswordResultFromJson));
}

} // namespace auth
