// The Bakong account records: the strict reader and the bodies' key order.
#include "core/errors/app_exception.h"
#include "feature/store/data/models/bakong_account_json.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace bakong_records_test {

using namespace store;

// Checks the Bakong account reader and the writers of its request bodies on plain JSON. The read
// tests start from the complete record that bakongRecord builds, change single keys, and look at
// the value read or at the JsonReadError thrown. The body test compares whole dumped strings, so
// key order and explicit nulls count as much as the values.
Json bakongRecord() {
    return Json{{"_id", "b1"},       {"store_id", "s1"},   {"account_id", "shop@aclb"}, {"email", "a@b"},
                {"status", "weird"}, {"currency", "KHR"},  {"is_default", true},       {"created_at", "2026-02-01T08:00:00Z"}};
}

TEST(BakongAccountRead, OptionalKeysAndCarriedValues) {
    Json json = bakongRecord();
    json["phone_number"] = "";
    const auto a = bakongAccountFromJson(json);
    EXPECT_EQ(a.phoneNumber, QString());  // an empty text stays a text
    EXPECT_FALSE(a.fullName);
    EXPECT_EQ(a.status, QStringLiteral("weird"));
    EXPECT_EQ(a.currency, BakongAccountCurrency::khr);
    ASSERT_TRUE(a.createdAt);
    EXPECT_EQ(a.createdAt->toUTC(), QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC));
    // Null reads as no value, unlike the empty text above. The record in a was read before this
    // change and keeps its empty text for the round trip below.
    json["phone_number"] = nullptr;
    EXPECT_FALSE(bakongAccountFromJson(json).phoneNumber);
    const Json written = toJson(a);
    // The record was read from nine keys, the eight of bakongRecord and phone_number; the writer
    // adds the absent ones, updated_at among them, as null.
    EXPECT_EQ(written.size(), 11u);
    EXPECT_EQ(written.at("updated_at"), nullptr);
    EXPECT_EQ(bakongAccountFromJson(written), a);
}

TEST(BakongAccountRead, RequiredKeysAndKindsFailTheRecord) {
    const std::function<void(Json &)> cases[] = {
        [](Json &j) { j["currency"] = "EUR"; }, [](Json &j) { j.erase("email"); },
        [](Json &j) { j["is_default"] = "true"; }, [](Json &j) { j["account_id"] = 123; },
        [](Json &j) { j["status"] = nullptr; }, [](Json &j) { j["created_at"] = "yesterday"; },
    };
    int index = 0;
    for (const auto &change : cases) {
        // A fresh record for each change, so that a throw comes from that change alone.
        Json json = bakongRecord();
        change(json);
        EXPECT_THROW(bakongAccountFromJson(json), JsonReadError) << "case " << index++;
    }
}

TEST(BakongBodies, AllKeysInOrderWithNullsForAbsentValues) {
    StoreBakongAccountCreateBody create;
    create.accountId = QStringLiteral("shop@aclb");
    create.email = QStringLiteral("a@b");
    create.currency = BakongAccountCurrency::khr;
    EXPECT_EQ(toJson(create).dump(), R"({"account_id":"shop@aclb","phone_number":null,"full_name":null,"email":"a@b",)"
                                     R"("status":null,"currency":"KHR","is_default":false,"metadata":null})");
    StoreBakongAccountUpdateBody update;
    update.accountId = QStringLiteral("x@y");
    update.email = QStringLiteral("e@f");
    update.fullName = QStringLiteral("Full");
    update.isDefault = true;
    // Metadata is held as text but written as JSON: the dump below has an object under the key,
    // not a quoted string.
    update.metadata = QStringLiteral(R"({"note":1})");
    EXPECT_EQ(toJson(update).dump(), R"({"account_id":"x@y","phone_number":null,"full_name":"Full","email":"e@f",)"
                                     R"("status":null,"currency":null,"is_default":true,"metadata":{"note":1}})");
    const BakongVerifyAccountBody verify{QStringLiteral("x@y"), std::nullopt, QStringLiteral("Full"), QStringLiteral("e@f"),
                                         BakongAccountCurrency::usd};
    EXPECT_EQ(toJson(verify).dump(), R"({"account_id":"x@y","phone_number":null,"full_name":"Full","email":"e@f","currency":"USD"})");
}

} // namespace bakong_records_test
