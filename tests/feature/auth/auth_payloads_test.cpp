#include "core/errors/app_exception.h"
#include "feature/auth/data/auth_json.h"
#include "feature/auth/data/auth_requests.h"
#include "feature/auth/domain/store_info.h"
#include "feature/auth/domain/verify_password_result.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace auth;

namespace {

struct PayloadCase {
    const char *name;
    Json written;
    const char *expected;  // exact text: keys, order and nulls
};

class PayloadWriting : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadWriting, WritesExactKeys) { EXPECT_EQ(json::dump(GetParam().written), QByteArray(GetParam().expected)); }

const QString kId = QStringLiteral("seller@x.test");

INSTANTIATE_TEST_SUITE_P(
    Payloads, PayloadWriting,
    ::testing::Values(
        PayloadCase{"loginWithoutStore", toJson(LoginRequest{kId, QStringLiteral("pw"), std::nullopt}),
                    R"({"identifier":"seller@x.test","password":"pw"})"},
        PayloadCase{"loginWithStore", toJson(LoginRequest{kId, QStringLiteral("pw"), QStringLiteral("s1")}),
                    R"({"identifier":"seller@x.test","password":"pw","store_id":"s1"})"},
        PayloadCase{"registerMinimal",
                    toJson(RegisterRequest{std::nullopt, QStringLiteral("pw"), QStringLiteral("New"), QStringLiteral("User"),
                                    kId, std::nullopt, QStringLiteral("Shop")}),
                    R"({"password":"pw","first_name":"New","last_name":"User","email":"seller@x.test","store_name":"Shop"})"},
        PayloadCase{"registerFull",
                    toJson(RegisterRequest{QStringLiteral("dara"), QStringLiteral("pw"), QStringLiteral("New"),
                                    QStringLiteral("User"), kId, QStringLiteral("012"), QStringLiteral("Shop")}),
                    R"({"user_name":"dara","password":"pw","first_name":"New","last_name":"User","email":"seller@x.test","phone_number":"012","store_name":"Shop"})"},
        PayloadCase{"verifyOtp", toJson(VerifyOTPRequest{kId, QStringLiteral("123456")}),
                    R"({"identifier":"seller@x.test","code":"123456"})"},
        PayloadCase{"verifyResetOtp", toJson(VerifyResetOtpRequest{kId, QStringLiteral("1")}),
                    R"({"identifier":"seller@x.test","code":"1"})"},
        PayloadCase{"resend", toJson(ResendEmailVerificationRequest{kId}), R"({"email":"seller@x.test"})"},
        PayloadCase{"forgot", toJson(ForgotPasswordRequest{kId}), R"({"identifier":"seller@x.test"})"},
        PayloadCase{"reset", toJson(ResetPasswordRequest{kId, QStringLiteral("1"), QStringLiteral("new")}),
                    R"({"identifier":"seller@x.test","code":"1","new_password":"new"})"},
        PayloadCase{"profileWithoutPhoto",
                    toJson(UpdateProfileRequest{QStringLiteral("Dara"), QStringLiteral("Sok"), QStringLiteral("male"), std::nullopt}),
                    R"({"first_name":"Dara","last_name":"Sok","gender":"male","profile_photo":null})"},
        PayloadCase{"profileEmpty", toJson(UpdateProfileRequest{}),
                    R"({"first_name":null,"last_name":null,"gender":null,"profile_photo":null})"},
        PayloadCase{"verifyPassword", toJson(VerifyPasswordForSensitiveOpsRequest{QStringLiteral("pw")}),
                    R"({"password":"pw"})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StoreInfoModel, ReadsDefaultsAndPrintsNameWithCode) {
    const auto store = storeInfoFromJson(Json{{"_id", "s1"}, {"name", "Main"}, {"code", "MB01"}});
    EXPECT_EQ(store.status, QStringLiteral("active"));
    EXPECT_EQ(store.logo, std::nullopt);
    EXPECT_EQ(store.toString(), QStringLiteral("Main (MB01)"));
    EXPECT_EQ(storeInfoFromJson(Json{{"_id", "s1"}, {"name", "M"}, {"code", "C"}, {"status", nullptr}}).status,
              QStringLiteral("active"));
    EXPECT_EQ(
        storeInfoFromJson(Json{{"_id", "s1"}, {"name", "M"}, {"code", "C"}, {"status", "Suspended"}}).status,
        QStringLiteral("Suspended"));
    EXPECT_THROW(storeInfoFromJson(Json{{"_id", "s1"}, {"name", "M"}}), JsonReadError);
    EXPECT_THROW(storeInfoFromJson(Json{{"_id", "s1"}, {"name", "M"}, {"code", "C"}, {"logo", 1}}), JsonReadError);
}

TEST(VerifyPasswordResultModel, ReadsZonedAsInstantAndZonelessAsLocalTime) {
    const auto utc = verifyPasswordResultFromJson(
        Json{{"verified", true}, {"expires_at", "2024-05-01T10:00:00Z"}});
    EXPECT_TRUE(utc.verified);
    EXPECT_EQ(utc.expiresAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()));

    const auto offset = verifyPasswordResultFromJson(
        Json{{"verified", false}, {"expires_at", "2024-05-01T17:00:00+07:00"}});
    EXPECT_EQ(offset.expiresAt, utc.expiresAt);

    const auto local = verifyPasswordResultFromJson(
        Json{{"verified", true}, {"expires_at", "2024-05-01T10:00:00"}});
    EXPECT_EQ(local.expiresAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime));

    EXPECT_EQ(verifyPasswordResultFromJson(toJson(utc)), utc);
}

TEST(VerifyPasswordResultModel, RejectsMissingOrWrongFields) {
    EXPECT_THROW(verifyPasswordResultFromJson(Json{{"expires_at", "2024-05-01T10:00:00Z"}}),
                 JsonReadError);
    EXPECT_THROW(verifyPasswordResultFromJson(
                     Json{{"verified", "true"}, {"expires_at", "2024-05-01T10:00:00Z"}}),
                 JsonReadError);
    EXPECT_THROW(verifyPasswordResultFromJson(Json{{"verified", true}}), JsonReadError);
    EXPECT_THROW(verifyPasswordResultFromJson(Json{{"verified", true}, {"expires_at", "soon"}}),
                 JsonReadError);
}

} // namespace
