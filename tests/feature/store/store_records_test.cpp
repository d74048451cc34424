// The store profile records: what reads, what fails, and what the writers send.
#include "core/errors/app_exception.h"
#include "feature/store/data/models/store_model_json.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace store_records_test {

using namespace store;

// Checks how store, KYC and update payload records are read from and written to plain JSON.
// minimalStore holds just the three keys a store cannot do without, and the tests add or break
// keys from there. Absent and null optional keys take defaults, wrong kinds and unknown words
// throw JsonReadError, and the writers are held to an exact list of keys.
Json minimalStore() { return Json{{"_id", "s1"}, {"name", "PP01 shop"}, {"code", "PP01"}}; }

TEST(StoreModelRead, MissingAndNullKeysTakeTheirDefaults) {
    Json json = minimalStore();
    json["owner_id"] = nullptr;
    json["status"] = nullptr;
    const StoreModel s = storeModelFromJson(json);
    // A null owner becomes an empty text, whereas the logo and banner, which are missing, stay
    // without a value.
    EXPECT_EQ(s.ownerId, QString());
    EXPECT_EQ(s.status, Status::active);
    EXPECT_FALSE(s.isDeleted);
    EXPECT_FALSE(s.kycStatus);
    EXPECT_FALSE(s.logo);
    EXPECT_FALSE(s.bannerUrl);
}

TEST(StoreModelRead, UnreadableRecordsFail) {
    // The phone and is_deleted cases show that an optional key may be absent but not of another
    // kind: the number 855123 is not turned into text, nor "false" into a flag.
    const std::function<void(Json &)> cases[] = {
        [](Json &j) { j.erase("_id"); },
        [](Json &j) { j["name"] = nullptr; },
        [](Json &j) { j["code"] = 12; },
        [](Json &j) { j["status"] = "suspended"; },
        [](Json &j) { j["kyc_status"] = "waiting"; },
        [](Json &j) { j["phone"] = 855123; },
        [](Json &j) { j["is_deleted"] = "false"; },
    };
    int index = 0;
    for (const auto &change : cases) {
        // Rebuilt for each case, so that one broken key cannot hide another.
        Json json = minimalStore();
        change(json);
        EXPECT_THROW(storeModelFromJson(json), JsonReadError) << "case " << index;
        ++index;
    }
    EXPECT_THROW(storeModelFromJson(Json::array()), JsonReadError);
}

TEST(StoreModelRead, WriterRoundTripsAllSeventeenKeysInOrder) {
    Json json = minimalStore();
    json["status"] = "pending";
    json["kyc_status"] = "approved";
    json["logo"] = "https://cdn/logo.jpg";
    json["is_deleted"] = true;
    json["created_at"] = "2026-01-01 10:00";
    // An unknown key does not fail the read, and it does not come back out either, as the list of
    // keys below shows.
    json["ignored"] = 5;
    const StoreModel s = storeModelFromJson(json);
    const Json written = toJson(s);
    // The check on order works because Json keeps the order of insertion; a type that sorts its
    // keys would put address right after _id.
    std::vector<std::string> keys;
    for (const auto &item : written.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"_id", "name", "code", "owner_id", "currency_id", "status", "kyc_status",
                                              "description", "logo", "banner_url", "address", "phone", "contact_email",
                                              "telegram_chat_id", "is_deleted", "created_at", "updated_at"}));
    EXPECT_EQ(written.at("status"), "pending");
    EXPECT_TRUE(written.at("description").is_null());
    EXPECT_EQ(written.at("created_at"), "2026-01-01 10:00");  // kept as received
    // The nulls written for absent fields read like missing keys, so the record comes back equal.
    EXPECT_EQ(storeModelFromJson(written), s);
    EXPECT_TRUE(toString(s).startsWith(QStringLiteral("StoreModel(id: s1, name: PP01 shop")));
}

TEST(KycStatusRead, RequiredFieldsAndStatusTexts) {
    const Json good{{"store_id", "s1"}, {"status", "rejected"}, {"submission_date", "2026-01-15"}, {"rejection_reason", "blurry"}};
    const KycStatusModel kyc = kycStatusFromJson(good);
    EXPECT_EQ(kyc.status, KYCStatus::rejected);
    EXPECT_EQ(kyc.rejectionReason, QStringLiteral("blurry"));
    EXPECT_EQ(toJson(kyc), good);
    for (const char *key : {"store_id", "status", "submission_date"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(kycStatusFromJson(missing), JsonReadError) << key;
    }
    Json other = good;
    // Starts with a known status, so a match on the beginning alone would let it through.
    other["status"] = "approved_later";
    EXPECT_THROW(kycStatusFromJson(other), JsonReadError);
}

TEST(UpdateStorePayloadWrite, NineKeysInOrderWithoutThePaths) {
    UpdateStorePayload p;
    p.name = QStringLiteral("New");
    p.status = Status::inactive;
    // A path names a local file for upload and is no part of the JSON; banner_url is a separate
    // field and stays null below.
    p.bannerPath = QStringLiteral("/tmp/b.jpg");
    const Json written = toJson(p);
    EXPECT_EQ(written.dump(), R"({"name":"New","description":null,"logo":null,"banner_url":null,"address":null,)"
                              R"("phone":null,"contact_email":null,"telegram_chat_id":null,"status":"inactive"})");
}

} // namespace store_records_test
