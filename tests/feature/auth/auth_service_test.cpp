#include "core/errors/app_exception.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_json.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::await;
using testing_support::InMemoryPreferences;
using testing_support::InMemorySecureStore;

namespace {

const QString kSession = QStringLiteral("auth_response");
const QString kShift = QStringLiteral("pos_shift_v1");

auth::User sampleServiceUser(const QString &id = QStringLiteral("u1")) {
    return auth::User{id, QStringLiteral("dara"), QStringLiteral("Dara"), QStringLiteral("Sok"),
                      std::nullopt, std::nullopt, QStringLiteral("s1"), auth::UserType::storeOwner};
}

auth::AuthResponse sampleSession() {
    auth::AuthResponse r;
    r.accessToken = QStringLiteral("access-1");
    r.refreshToken = QStringLiteral("refresh-1");
    r.user = sampleServiceUser();
    r.message = QStringLiteral("ok");
    return r;
}

pos::PosShiftEntity sampleShift() {
    pos::PosShiftEntity s;
    s.id = QStringLiteral("sh1");
    s.terminalId = QStringLiteral("t1");
    s.cashierId = QStringLiteral("u1");
    s.openingFloat = 50.5;
    s.openedAt = QDateTime(QDate(2024, 5, 1), QTime(8, 30), QTimeZone::utc());
    return s;
}

QString text(const Json &j) { return QString::fromUtf8(json::dump(j)); }

struct Fixture : ::testing::Test {
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<AuthService> service = std::make_shared<AuthService>(secure, prefs);
    std::vector<std::optional<auth::User>> announced;

    void SetUp() override {
        QObject::connect(service.get(), &AuthService::userChanged,
                         [this](const std::optional<auth::User> &u) { announced.push_back(u); });
    }
};

using AuthServiceRestore = Fixture;

TEST_F(AuthServiceRestore, RestoresSessionAndShiftSilently) {
    secure->values[kSession] = text(toJson(sampleSession()));
    prefs->values[kShift] = text(AuthService::posShiftToJson(sampleShift()));
    await(service->init());
    EXPECT_EQ(service->authResponse(), sampleSession());
    EXPECT_EQ(service->currentUser(), sampleServiceUser());
    EXPECT_EQ(service->posShift(), sampleShift());
    EXPECT_EQ(service->getAccessToken(), QStringLiteral("access-1"));
    EXPECT_TRUE(announced.empty());
}

TEST_F(AuthServiceRestore, ShiftWithoutSessionIsRestored) {
    prefs->values[kShift] = text(AuthService::posShiftToJson(sampleShift()));
    await(service->init());
    EXPECT_EQ(service->authResponse(), std::nullopt);
    EXPECT_EQ(service->posShift(), sampleShift());
}

TEST_F(AuthServiceRestore, MigratesLegacyPreferenceIntoSecureStoreOnce) {
    const auto stored = text(toJson(sampleSession()));
    prefs->values[kSession] = stored;
    await(service->init());
    EXPECT_EQ(service->authResponse(), sampleSession());
    EXPECT_EQ(secure->values.value(kSession), stored);
    EXPECT_FALSE(prefs->contains(kSession));
}

TEST_F(AuthServiceRestore, LeftoverLegacyPreferenceIsRemovedWhenSecureStoreHoldsSession) {
    secure->values[kSession] = text(toJson(sampleSession()));
    auto other = sampleSession();
    other.accessToken = QStringLiteral("stale");
    prefs->values[kSession] = text(toJson(other));
    await(service->init());
    EXPECT_EQ(service->getAccessToken(), QStringLiteral("access-1"));
    EXPECT_FALSE(prefs->contains(kSession));
}

struct CorruptCase {
    const char *name;
    std::optional<QString> session;
    std::optional<QString> shift;
    bool failRead = false;
};

class AuthServiceCorrupt : public Fixture, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(AuthServiceCorrupt, DeletesBothEntriesAndAnnouncesNobody) {
    const auto &c = GetParam();
    if (c.session) secure->values[kSession] = *c.session;
    if (c.shift) prefs->values[kShift] = *c.shift;
    secure->failReads = c.failRead;
    await(service->init());
    EXPECT_FALSE(secure->values.contains(kSession));
    EXPECT_FALSE(prefs->contains(kShift));
    EXPECT_EQ(service->authResponse(), std::nullopt);
    EXPECT_EQ(service->posShift(), std::nullopt);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], std::nullopt);
}

const QString kGoodSession = text(toJson(sampleSession()));
const QString kGoodShift = text(AuthService::posShiftToJson(sampleShift()));

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthServiceCorrupt,
    ::testing::Values(CorruptCase{"sessionNotJson", QStringLiteral("not json"), kGoodShift},
                      CorruptCase{"sessionNotObject", QStringLiteral("[1,2]"), kGoodShift},
                      CorruptCase{"sessionBadUser", QStringLiteral(R"({"user":{"_id":"u1"}})"), kGoodShift},
                      CorruptCase{"shiftNotJson", kGoodSession, QStringLiteral("{oops")},
                      CorruptCase{"shiftNumberId", kGoodSession, QStringLiteral(R"({"id":7})")},
                      CorruptCase{"shiftTextFloat", kGoodSession, QStringLiteral(R"({"openingFloat":"5"})")},
                      CorruptCase{"keyStoreUnreadable", kGoodSession, kGoodShift, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct ShiftReadCase {
    const char *name;
    Json stored;
    pos::PosShiftStatus status;
    bool epochOpenedAt;
    bool hasClosedAt;
};

class ShiftReading : public ::testing::TestWithParam<ShiftReadCase> {};

TEST_P(ShiftReading, FollowsStoredFormRules) {
    const auto shift = AuthService::posShiftFromJson(GetParam().stored);
    EXPECT_EQ(shift.status, GetParam().status);
    const QDateTime epochLocal(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(shift.openedAt == epochLocal, GetParam().epochOpenedAt);
    EXPECT_EQ(shift.closedAt.has_value(), GetParam().hasClosedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShiftReading,
    ::testing::Values(
        ShiftReadCase{"closed", Json{{"status", "closed"}, {"openedAt", "2024-05-01T08:00:00Z"},
                                     {"closedAt", "2024-05-01T17:00:00.250Z"}},
                      pos::PosShiftStatus::closed, false, true},
        ShiftReadCase{"capitalClosedIsOpen", Json{{"status", "CLOSED"}}, pos::PosShiftStatus::open, true, false},
        ShiftReadCase{"otherStatusIsOpen", Json{{"status", "paused"}}, pos::PosShiftStatus::open, true, false},
        ShiftReadCase{"emptyObject", Json::object(), pos::PosShiftStatus::open, true, false},
        ShiftReadCase{"unparsableDates", Json{{"openedAt", "yesterday"}, {"closedAt", "later"}},
                      pos::PosShiftStatus::open, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShiftStoredForm, MissingTextsAndNumbersDefaultAndRoundTripKeepsEverything) {
    const auto empty = AuthService::posShiftFromJson(Json{{"id", nullptr}, {"closingCash", nullptr}});
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.openingFloat, 0.0);
    EXPECT_EQ(empty.closingCash, std::nullopt);

    auto full = sampleShift();
    full.status = pos::PosShiftStatus::closed;
    full.closingCash = 120.25;
    full.closedAt = QDateTime(QDate(2024, 5, 1), QTime(17, 0, 0, 125), QTimeZone::utc());
    full.notes = QStringLiteral("counted twice");
    const auto written = AuthService::posShiftToJson(full);
    EXPECT_EQ(written.at("openedAt"), Json("2024-05-01T08:30:00.000Z"));
    EXPECT_EQ(written.at("status"), Json("closed"));
    EXPECT_EQ(AuthService::posShiftFromJson(json::parse(json::dump(written))), full);
    EXPECT_EQ(written.size(), 9u);
}

using AuthServiceSession = Fixture;

TEST_F(AuthServiceSession, SetAuthStoresSessionClearsShiftAndAnnouncesUser) {
    service->setPosShift(sampleShift());
    ASSERT_TRUE(prefs->contains(kShift));
    await(service->setAuth(sampleSession()));
    EXPECT_EQ(service->posShift(), std::nullopt);
    EXPECT_FALSE(prefs->contains(kShift));
    EXPECT_EQ(auth::authResponseFromJson(json::parse(secure->values.value(kSession).toUtf8())), sampleSession());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], sampleServiceUser());
}

TEST_F(AuthServiceSession, RefreshWithTokensOnlyKeepsUserShiftAndMissingRefreshToken) {
    await(service->setAuth(sampleSession()));
    service->setPosShift(sampleShift());
    await(service->saveAuthResponse(Json{{"access_token", "access-2"}, {"refresh_token", nullptr}}));

    auto expected = sampleSession();
    expected.accessToken = QStringLiteral("access-2");
    EXPECT_EQ(service->authResponse(), expected);
    EXPECT_EQ(service->posShift(), sampleShift());
    EXPECT_TRUE(prefs->contains(kShift));
    EXPECT_EQ(auth::authResponseFromJson(json::parse(secure->values.value(kSession).toUtf8())), expected);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1], sampleServiceUser());
}

TEST_F(AuthServiceSession, RefreshWithUserReplacesWholeSession) {
    await(service->setAuth(sampleSession()));
    auto replaced = sampleSession();
    replaced.user = sampleServiceUser(QStringLiteral("u2"));
    replaced.accessToken = QStringLiteral("access-9");
    replaced.refreshToken.reset();
    replaced.message.reset();
    await(service->saveAuthResponse(toJson(replaced)));
    EXPECT_EQ(service->authResponse(), replaced);
}

TEST_F(AuthServiceSession, RefreshWithoutSessionReadsWholeAnswer) {
    await(service->saveAuthResponse(Json{{"access_token", "a"}}));
    EXPECT_EQ(service->getAccessToken(), QStringLiteral("a"));
    EXPECT_EQ(service->currentUser(), std::nullopt);
}

TEST_F(AuthServiceSession, RefreshWithWrongTypedTokenFailsAndKeepsSession) {
    await(service->setAuth(sampleSession()));
    EXPECT_THROW(await(service->saveAuthResponse(Json{{"access_token", 42}})), JsonReadError);
    EXPECT_THROW(await(service->saveAuthResponse(Json{{"refresh_token", Json::object()}})), JsonReadError);
    EXPECT_EQ(service->authResponse(), sampleSession());
}

TEST_F(AuthServiceSession, WriteFailureClearsAndRetriesOnce) {
    secure->values[kSession] = QStringLiteral("old");
    secure->failNextWrites = 1;
    await(service->setAuth(sampleSession()));
    EXPECT_EQ(secure->writeCount, 2);
    EXPECT_EQ(secure->values.value(kSession), text(toJson(sampleSession())));
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(AuthServiceSession, PersistentWriteFailureKeepsSessionInMemoryOnly) {
    secure->failWrites = true;
    await(service->setAuth(sampleSession()));
    EXPECT_EQ(secure->writeCount, 2);
    EXPECT_FALSE(secure->values.contains(kSession));
    EXPECT_EQ(service->authResponse(), sampleSession());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], sampleServiceUser());
}

TEST_F(AuthServiceSession, LogoutForgetsEverythingEvenWhenDeletionFails) {
    await(service->setAuth(sampleSession()));
    service->setPosShift(sampleShift());
    secure->failRemoves = true;
    await(service->logout());
    EXPECT_EQ(service->getAccessToken(), std::nullopt);
    EXPECT_EQ(service->getRefreshToken(), std::nullopt);
    EXPECT_EQ(service->posShift(), std::nullopt);
    EXPECT_FALSE(prefs->contains(kShift));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1], std::nullopt);
}

TEST_F(AuthServiceSession, ClearPosSessionDeletesStoredShift) {
    service->setPosShift(sampleShift());
    EXPECT_EQ(AuthService::posShiftFromJson(json::parse(prefs->values.value(kShift).toUtf8())), sampleShift());
    service->clearPosSession();
    EXPECT_EQ(service->posShift(), std::nullopt);
    EXPECT_FALSE(prefs->contains(kShift));
}

} // namespace
