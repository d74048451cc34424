/*
 * Checks the conversions behind banners with no server or window: a JSON row is read into a
 * BannerModel, written back as JSON, and both directions are compared. The rows start from one
 * small valid record, and a test adds, replaces or erases keys in it, so a failure points at the
 * key that was changed. The same small row also feeds the checks of defaults, equality, hash and
 * text form. List queries and the page state are built directly, as they are not read from JSON.
 */
#include "core/errors/app_exception.h"
#include "feature/banner/data/banner_json.h"
#include "feature/banner/presentation/banner_state.h"
#include "support/local_time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace banner;

namespace {

// The small row the tests build on, with the optional keys left out so that their defaults show.
// Its values are repeated as literals in the defaults and text form tests, so a change here has to
// be made there too.
Json recordsBannerRow() {
    return Json{{"_id", "b1"},
                {"title", "New Year"},
                {"image_url", "https://cdn.example/b1.jpg"},
                {"link_type", "url"},
                {"placement", "homepage_hero"}};
}

// Replaces the key when the base row has it and adds it otherwise. A null value leaves the key
// present and holding null, which is a different input from an erased key.
Json recordsBannerWith(const char *key, Json value) {
    Json row = recordsBannerRow();
    row[key] = std::move(value);
    return row;
}

// Builds the expected instant directly in UTC, so it does not depend on the local zone a test
// sets.
QDateTime recordsBannerUtc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

// Three groups of words are covered: the current ones, older ones that map to a current placement,
// and unknown ones, which fall back to homepageHero instead of failing.
TEST(BannerRecords, PlacementWordsOlderOnesAndStrangersReadAsTheirPlacement) {
    const std::pair<const char *, BannerPlacement> cases[] = {
        {"homepage_hero", BannerPlacement::homepageHero},
        {"homepage_grid", BannerPlacement::homepageGrid},
        {"homepage_strip", BannerPlacement::homepageStrip},
        {"category_top", BannerPlacement::categoryTop},
        {"category_deal_strip", BannerPlacement::categoryDealStrip},
        {"search_top", BannerPlacement::searchTop},
        {"product_detail_bottom", BannerPlacement::productDetailBottom},
        {"home_top", BannerPlacement::homepageHero},
        {"home_middle", BannerPlacement::homepageGrid},
        {"home_bottom", BannerPlacement::homepageStrip},
        {"product_top", BannerPlacement::productDetailBottom},
        {"checkout", BannerPlacement::productDetailBottom},
        {"sidebar", BannerPlacement::homepageGrid},
        // Case matters: a current word in capitals is a stranger.
        {"HOMEPAGE_GRID", BannerPlacement::homepageHero},
        {"Checkout", BannerPlacement::homepageHero},
        {"footer", BannerPlacement::homepageHero},
        {"", BannerPlacement::homepageHero},
    };
    for (const auto &[word, placement] : cases) {
        EXPECT_EQ(bannerPlacementFromJson(QString::fromUtf8(word)), placement) << word;
        // The same word goes through a whole row as well, so the model reader has to apply the
        // same mapping as the single function.
        EXPECT_EQ(bannerModelFromJson(recordsBannerWith("placement", word)).placement, placement) << word;
    }
    // Only current words are written.
    for (const auto placement : values<BannerPlacement>())
        EXPECT_EQ(bannerPlacementFromJson(bannerPlacementToJson(placement)), placement);
    // The round trip above would also accept an older word, since home_top reads as homepageHero
    // too. A literal pins the exact spelling for this value.
    EXPECT_EQ(bannerPlacementToJson(BannerPlacement::categoryDealStrip), "category_deal_strip");
}

// Null and an unknown word differ here: null stays no platform at all, while a stranger such as
// "tablet" or "IOS" becomes the platform all.
TEST(BannerRecords, PlatformWordsMapOlderOnesAndKeepNoneAsNone) {
    const std::pair<Json, std::optional<BannerPlatform>> cases[] = {
        {"all", BannerPlatform::all},          {"ios", BannerPlatform::ios},     {"android", BannerPlatform::android},
        {"web", BannerPlatform::web},          {"mobile", BannerPlatform::android}, {"desktop", BannerPlatform::web},
        {"tablet", BannerPlatform::all},       {"IOS", BannerPlatform::all},     {nullptr, std::nullopt},
    };
    for (const auto &[word, platform] : cases) {
        EXPECT_EQ(bannerPlatformFromNullableJson(word), platform) << word.dump();
        const BannerModel read = bannerModelFromJson(recordsBannerWith("platform", word));
        EXPECT_EQ(read.platform, platform) << word.dump();
        // An older word is not preserved: "mobile" reads as android and is written as "android".
        // Without a platform the key is still written, holding null; at() would throw if it were
        // left out.
        EXPECT_EQ(toJson(read).at("platform"), platform ? Json(wireValue(*platform).toStdString()) : Json(nullptr));
    }
    // A missing key reads like null, not like the platform all.
    EXPECT_FALSE(bannerModelFromJson(recordsBannerRow()).platform.has_value());
}

TEST(BannerRecords, MissingCountsAndFlagTakeTheirDefaults) {
    const BannerModel read = bannerModelFromJson(recordsBannerRow());
    // The placement is not set although the row says homepage_hero, so the comparison also
    // requires homepageHero to be the default of a new model.
    BannerModel built;
    built.id = QStringLiteral("b1");
    built.title = QStringLiteral("New Year");
    built.imageUrl = QStringLiteral("https://cdn.example/b1.jpg");
    built.linkType = BannerLinkType::url;
    EXPECT_EQ(read, built);
    // Equality with a default-built model cannot tell what the defaults are, so the values are
    // checked on their own.
    EXPECT_EQ(read.sortOrder + read.clickCount + read.impressionCount, 0);
    EXPECT_TRUE(read.isActive);
    // Null reads like a missing key; fractions are cut toward zero.
    Json row = recordsBannerWith("is_active", nullptr);
    row["sort_order"] = nullptr;
    row["click_count"] = 7.9;
    // A negative fraction tells cutting from rounding down: -2.5 gives -2, where rounding down
    // would give -3.
    row["impression_count"] = -2.5;
    const BannerModel nulls = bannerModelFromJson(row);
    EXPECT_TRUE(nulls.isActive);
    EXPECT_EQ(nulls.sortOrder, 0);
    EXPECT_EQ(nulls.clickCount, 7);
    EXPECT_EQ(nulls.impressionCount, -2);
}

// Unlike an unknown placement or platform, an unknown link type is an error, and so is a value of
// the wrong JSON type. One bad row makes the list reader throw instead of returning the rows it
// could read.
TEST(BannerRecords, ARowThatCannotBeReadFailsAndFailsTheWholeList) {
    struct Broken {
        const char *why;
        Json row;
    };
    // The key is erased, not set to null, to test absence itself.
    Json noId = recordsBannerRow();
    noId.erase("_id");
    Json noImage = recordsBannerRow();
    noImage.erase("image_url");
    Json noPlacement = recordsBannerRow();
    noPlacement.erase("placement");
    Json noLinkType = recordsBannerRow();
    noLinkType.erase("link_type");
    const Broken cases[] = {
        {"missing id", noId},
        {"missing image", noImage},
        {"missing placement", noPlacement},
        {"missing link type", noLinkType},
        {"unknown link type", recordsBannerWith("link_type", "page")},
        {"link type in capitals", recordsBannerWith("link_type", "URL")},
        {"null title", recordsBannerWith("title", nullptr)},
        {"number as title", recordsBannerWith("title", 5)},
        {"number as subtitle", recordsBannerWith("subtitle", 5)},
        {"number as platform", recordsBannerWith("platform", 1)},
        {"text as count", recordsBannerWith("click_count", "3")},
        {"text as flag", recordsBannerWith("is_active", "true")},
        {"date that is no date", recordsBannerWith("starts_at", "next week")},
        {"number as date", recordsBannerWith("ends_at", 1700000000000)},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(bannerModelFromJson(c.row), JsonReadError) << c.why;
        // The bad row stands second, after a good one, so a reader that checked only the first row
        // or skipped bad ones would fail here.
        EXPECT_THROW(bannerModelListFromJson(Json::array({recordsBannerRow(), c.row})), JsonReadError) << c.why;
    }
    // An element that is not an object fails the list in the same way.
    EXPECT_THROW(bannerModelListFromJson(Json::array({recordsBannerRow(), "b2"})), JsonReadError);
    // Rows with the same id are both kept; the list reader does not merge duplicates.
    EXPECT_EQ(bannerModelListFromJson(Json::array({recordsBannerRow(), recordsBannerRow()})).size(), 2);
}

TEST(BannerRecords, DatesAreInstantsAndTextWithoutAZoneIsUtc) {
    // A zone away from UTC gives the test its force: on a machine running in UTC, text wrongly
    // read as local time would give the same instant.
    const testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    Json row = recordsBannerRow();
    row["starts_at"] = "2025-04-10T00:00:00";        // no zone: UTC, 07:00 in Phnom Penh
    row["ends_at"] = "2025-04-20T09:30:00+07:00";
    row["created_at"] = "2025-01-02T03:04:05.678Z";
    const BannerModel read = bannerModelFromJson(row);
    EXPECT_EQ(*read.startsAt, recordsBannerUtc(2025, 4, 10, 0, 0));
    EXPECT_EQ(read.startsAt->toLocalTime().date(), QDate(2025, 4, 10));
    // 09:30 at +07:00 is 02:30 UTC; the offset is applied, not dropped.
    EXPECT_EQ(*read.endsAt, recordsBannerUtc(2025, 4, 20, 2, 30));
    // Dates are written in UTC with milliseconds, so the offset of the input text does not survive
    // the round trip, only its instant.
    const Json written = toJson(read);
    EXPECT_EQ(written.at("starts_at"), "2025-04-10T00:00:00.000Z");
    EXPECT_EQ(written.at("ends_at"), "2025-04-20T02:30:00.000Z");
    EXPECT_EQ(written.at("created_at"), "2025-01-02T03:04:05.678Z");
    EXPECT_EQ(written.at("updated_at"), nullptr);
}

TEST(BannerRecords, TheWriterGivesAllNineteenKeysInOrderAndReadsBackEqual) {
    // Each optional key has a value here that differs from its default, so a field lost in reading
    // or writing shows up as a difference.
    Json full = {{"_id", "b9"},
                 {"title", "Coffee"},
                 {"subtitle", "Fresh"},
                 {"image_url", "https://cdn.example/b9.jpg"},
                 {"thumbnail_url", "https://cdn.example/b9t.jpg"},
                 {"link_type", "flash_sale"},
                 {"link_ref", "fs-1"},
                 {"placement", "search_top"},
                 {"platform", "web"},
                 {"lang", "km"},
                 {"sort_order", 3},
                 {"is_active", false},
                 {"starts_at", "2025-04-10T00:00:00.000Z"},
                 {"ends_at", "2025-04-20T00:00:00.000Z"},
                 {"click_count", 12},
                 {"impression_count", 400},
                 {"created_by", "u1"},
                 {"created_at", "2025-01-02T03:04:05.678Z"},
                 {"updated_at", "2025-01-03T03:04:05.678Z"}};
    const BannerModel read = bannerModelFromJson(full);
    // This can hold only because the dates above are already in the written form, UTC with three
    // digits of milliseconds.
    EXPECT_EQ(toJson(read), full);
    EXPECT_EQ(bannerModelFromJson(toJson(read)), read);

    Json sparse = toJson(bannerModelFromJson(recordsBannerRow()));
    // An assertion and not an expectation, because the loop below moves through both objects in
    // step and would run past the end of a shorter one.
    ASSERT_EQ(sparse.size(), 19u);
    auto key = sparse.begin();
    for (auto expected = full.begin(); expected != full.end(); ++expected, ++key) EXPECT_EQ(key.key(), expected.key());
    for (const char *absent : {"subtitle", "thumbnail_url", "link_ref", "platform", "lang", "starts_at", "created_by"})
        EXPECT_TRUE(sparse.at(absent).is_null()) << absent;
}

TEST(BannerRecords, ListQueryGivesOnlyTheFiltersSetInOrder) {
    using Pairs = QList<QPair<QString, QString>>;
    BannerListQuery both{BannerPlacement::productDetailBottom, BannerPlatform::ios};
    // A filter that is not set gives no pair at all, not a pair with an empty value.
    EXPECT_EQ(toQuery(BannerListQuery{}), Pairs{});
    EXPECT_EQ(toQuery(BannerListQuery{std::nullopt, BannerPlatform::android}), (Pairs{{"platform", "android"}}));
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(toQuery(both), (Pairs{{"placement", "product_detail_bottom"}, {"platform", "ios"}}));
}

TEST(BannerRecords, EqualityHashAndTextFormCoverEveryField) {
    const BannerModel a = bannerModelFromJson(recordsBannerRow());
    BannerModel b = a;
    b.impressionCount = 1;
    EXPECT_NE(a, b);
    // A hash that left out impressionCount would give the same number for both models.
    EXPECT_NE(qHash(a), qHash(b));
    // Models read separately from equal rows must hash alike, as equal keys in a hash table have
    // to.
    EXPECT_EQ(qHash(a), qHash(bannerModelFromJson(recordsBannerRow())));
    // The exact text is pinned: absent values print as null, strings stand without quotes, and
    // enum values carry their type name.
    EXPECT_EQ(toString(a),
              "BannerModel(id: b1, title: New Year, subtitle: null, imageUrl: https://cdn.example/b1.jpg, thumbnailUrl: null, "
              "linkType: BannerLinkType.url, linkRef: null, placement: BannerPlacement.homepageHero, platform: null, "
              "lang: null, sortOrder: 0, isActive: true, startsAt: null, endsAt: null, clickCount: 0, impressionCount: 0, "
              "createdBy: null, createdAt: null, updatedAt: null)");

    BannerState state;
    EXPECT_EQ(toString(state),
              "BannerState(status: BannerStatus.initial, banners: [], errorMessage: null, formStatus: BannerStatus.initial, "
              "formErrorMessage: null)");
    BannerState failed = state;
    // Only the form's error differs between the two states, so equality and hash have to take in
    // the form part as well as the list part.
    failed.formErrorMessage = QStringLiteral("x");
    EXPECT_NE(failed, state);
    EXPECT_NE(qHash(failed), qHash(state));
    EXPECT_EQ(toString(BannerStatus::failure), "BannerStatus.failure");
}

} // namespace
