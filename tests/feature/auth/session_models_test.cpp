/*
 * Checks how users and sign-in responses are read from JSON and written back. Most cases start
 * from one valid user object and change a single field, which shows where the reader is lenient
 * and where it throws JsonReadError. The response tests build on the user reader, since a response
 * can carry a user inside it. Round trips go through real JSON text, so writer and reader are
 * tested against each other.
 */
#include "core/errors/app_exception.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using auth::AuthResponse;
using auth::User;
using auth::UserType;
using auth::authResponseFromJson;
using auth::userFromJson;

namespace {

// Built anew on each call, so a test can change its copy freely. The phone number is null on
// purpose: the object is valid with an optional field absent.
Json userJson() {
    return Json{{"_id", "u1"},        {"user_name", "dara"}, {"first_name", "Dara"}, {"last_name", "Sok"},
                {"email", "d@x.test"}, {"phone_number", nullptr}, {"store_id", "s1"}, {"user_type", "store"}};
}

struct UserTypeCase {
    const char *wire;
    UserType expected;
};

class UserTypeReading : public ::testing::TestWithParam<UserTypeCase> {};

// The comparison is exact, letter case included. A text that is not known falls back to customer
// and does not throw.
TEST_P(UserTypeReading, MapsWireValueExactly) {
    auto json = userJson();
    json["user_type"] = GetParam().wire;
    EXPECT_EQ(userFromJson(json).userType, GetParam().expected);
}

// "Admin" differs from "admin" only in case, and "storeOwner" is the name used in the code, not
// the wire value "store"; both therefore read as customer.
INSTANTIATE_TEST_SUITE_P(WireValues, UserTypeReading,
                         ::testing::Values(UserTypeCase{"customer", UserType::customer},
                                           UserTypeCase{"store", UserType::storeOwner},
                                           UserTypeCase{"system", UserType::systemUser},
                                           UserTypeCase{"pos", UserType::posUser},
                                           UserTypeCase{"admin", UserType::admin},
                                           UserTypeCase{"Admin", UserType::customer},
                                           UserTypeCase{"storeOwner", UserType::customer},
                                           UserTypeCase{"", UserType::customer}));

struct BadUserCase {
    const char *name;
    const char *key;
    // Removing a key and setting it to null are separate cases, which is why null itself cannot
    // serve as the sign for removal.
    Json value;  // a discarded value removes the key
};

class UserRejects : public ::testing::TestWithParam<BadUserCase> {};

TEST_P(UserRejects, InvalidField) {
    auto json = userJson();
    if (GetParam().value.is_discarded())
        json.erase(GetParam().key);
    else
        json[GetParam().key] = GetParam().value;
    EXPECT_THROW(userFromJson(json), JsonReadError);
}

// The fallback to customer holds only for texts: a user type that is missing, null or a number is
// refused. Email and store id may be absent, but when present with the wrong type they are refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Fields, UserRejects,
    ::testing::Values(BadUserCase{"missingUserType", "user_type", Json(Json::value_t::discarded)},
                      BadUserCase{"nullUserType", "user_type", nullptr},
                      BadUserCase{"numberUserType", "user_type", 1},
                      BadUserCase{"nullFirstName", "first_name", nullptr},
                      BadUserCase{"missingId", "_id", Json(Json::value_t::discarded)},
                      BadUserCase{"numberId", "_id", 42},
                      BadUserCase{"numberEmail", "email", 5},
                      BadUserCase{"boolStoreId", "store_id", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UserModel, OptionalFieldsMayBeMissingAndTextsStayUntouched) {
    auto json = userJson();
    json.erase("email");
    json.erase("store_id");
    json["last_name"] = "  Sok ";
    const auto user = userFromJson(json);
    EXPECT_EQ(user.email, std::nullopt);
    // Absent here through a null value, while email and store id are absent through missing keys;
    // both forms read as the same empty optional.
    EXPECT_EQ(user.phoneNumber, std::nullopt);
    EXPECT_EQ(user.storeId, std::nullopt);
    EXPECT_EQ(user.lastName, QStringLiteral("  Sok "));
}

TEST(UserModel, WritesEightKeysInOrderWithWireUserType) {
    auto user = userFromJson(userJson());
    // Changed after reading so that the writer has to map a value other than the "store" that came
    // in.
    user.userType = UserType::posUser;
    const auto out = toJson(user);
    std::vector<std::string> keys;
    for (const auto &item : out.items()) keys.push_back(item.key());
    // This is not alphabetical order, so the test also depends on Json keeping keys in the order
    // they were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"_id", "user_name", "first_name", "last_name", "email",
                                              "phone_number", "store_id", "user_type"}));
    EXPECT_EQ(out.at("user_type"), Json("pos"));
    // An absent field is still written, as null, so the object has the same eight keys whatever
    // the user holds.
    EXPECT_TRUE(out.at("phone_number").is_null());
}

TEST(AuthResponseModel, EmptyObjectReadsAllAbsentAndWritesSixNulls) {
    const auto response = authResponseFromJson(Json::object());
    EXPECT_EQ(response, AuthResponse{});
    const auto out = toJson(response);
    // Compared as exact text, which fixes key order and spacing as well as the nulls.
    EXPECT_EQ(json::dump(out), QByteArray(R"({"access_token":null,"refresh_token":null,"user":null,)"
                                          R"("mfa_required":null,"temp_token":null,"message":null})"));
}

TEST(AuthResponseModel, RoundTripsWithAndWithoutUser) {
    // The false matters: it must come back as false and not as absent, which is a different state
    // of the same field.
    AuthResponse full{QStringLiteral("a"), QStringLiteral("r"), userFromJson(userJson()), false,
                      QStringLiteral("t"), QStringLiteral("Welcome")};
    EXPECT_EQ(authResponseFromJson(json::parse(json::dump(toJson(full)))), full);
    // Leaves user and both tokens unset, so their nulls have to read back as absent.
    AuthResponse bare;
    bare.mfaRequired = true;
    bare.tempToken = QStringLiteral("tmp");
    EXPECT_EQ(authResponseFromJson(json::parse(json::dump(toJson(bare)))), bare);
}

TEST(AuthResponseModel, RejectsWrongTypes) {
    EXPECT_THROW(authResponseFromJson(Json{{"user", "u1"}}), JsonReadError);
    // The text "true" is not taken as a boolean; values are not converted between types.
    EXPECT_THROW(authResponseFromJson(Json{{"mfa_required", "true"}}), JsonReadError);
    EXPECT_THROW(authResponseFromJson(Json{{"access_token", 12}}), JsonReadError);
    // The user inside a response follows the same rules as one read alone, so an id without the
    // other required fields is refused.
    EXPECT_THROW(authResponseFromJson(Json{{"user", Json{{"_id", "u1"}}}}), JsonReadError);
    EXPECT_THROW(authResponseFromJson(Json::array()), JsonReadError);
}

} // namespace
