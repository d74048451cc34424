// The spin records' reading and writing rules, the win shares, the slice checks, the reorder
// index rule and the colour rules.
#include "core/errors/app_exception.h"
#include "feature/spin/data/spin_json.h"
#include "feature/spin/presentation/spin_game_editor_cubit.h"
#include "feature/spin/presentation/spin_layout.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace spin_rules_test {

using namespace spin;

// Checks the plain rules of the spin feature with no server and no event loop. JSON text goes in
// through the reader functions and is compared field by field, records built in memory are turned
// into request bodies and compared key by key, and the static rules of SpinGameEditorCubit are
// called directly. Several tests walk a local table in which each row pairs an input with its
// expected result. The tests share no state, so their order does not matter. Malformed text makes
// this helper throw nlohmann's parse error, which fails the test that passed it.
Json parsed(const char *text) { return Json::parse(text); }

TEST(SpinRules, SpinHexReadsCodesAndFallsBackToOpaqueAmber) {
    // Six digits get a full alpha in front, so FFB300 reads as 0xFFFFB300, while eight digits
    // bring their own, as 80FF0000 does. Three digits are not widened: "#abc" is read as the
    // number 0xABC, which leaves the alpha at 0. Outer spaces are ignored, and words that are no
    // hex number give the amber.
    const struct {
        const char *code;
        QRgb argb;
    } cases[] = {
        {"#FFB300", 0xFFFFB300}, {"FFB300", 0xFFFFB300},  {"80FF0000", 0x80FF0000}, {"#abc", 0x00000ABC},
        {"not a colour", 0xFFFFB300}, {"", 0xFFFFB300}, {" #1E88E5 ", 0xFF1E88E5},
    };
    // The comparison needs rgba(), because QColor::rgb() reports every colour as opaque and would
    // hide the 0x80 and 0x00 alphas.
    for (const auto &c : cases) EXPECT_EQ(spinHex(QString::fromLatin1(c.code)).rgba(), c.argb) << c.code;
}

TEST(SpinRules, DarkColoursAreTellable) {
    // The grey #757575 has 117 of 255 in each channel, so a tone a little below the middle already
    // counts as dark, while amber counts as light.
    const struct {
        const char *code;
        bool dark;
    } cases[] = {{"#000000", true}, {"#FFFFFF", false}, {"#FFB300", false}, {"#3949AB", true}, {"#757575", true}};
    for (const auto &c : cases) EXPECT_EQ(spinIsDark(spinHex(QString::fromLatin1(c.code))), c.dark) << c.code;
}

TEST(SpinRules, WidthRulesFollowTheWindowClass) {
    // The pairs 950 and 949 pin the exact width where the editor gets its second column and the
    // content limit rises from 720 to 1120. The wide flag does not simply grow with the width: it
    // holds at 280, not at 500 or 599, and again at 800.
    const struct {
        int width;
        // An empty optional means there is no limit on the content width, as in the rows of 599
        // and below.
        std::optional<int> maxContent;
        bool twoColumns;
        int gridColumns;
        bool wide;
    } cases[] = {
        {1200, 1120, true, 2, true}, {950, 1120, true, 2, true},    {949, 720, false, 2, true},
        {800, 720, false, 2, true},  {599, std::nullopt, false, 1, false}, {500, std::nullopt, false, 1, false},
        {280, std::nullopt, false, 1, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SpinResponsive::maxContentWidth(c.width), c.maxContent) << c.width;
        EXPECT_EQ(SpinResponsive::useTwoColumnEditor(c.width), c.twoColumns) << c.width;
        EXPECT_EQ(SpinResponsive::gamesGridColumns(c.width), c.gridColumns) << c.width;
        EXPECT_EQ(SpinResponsive::isWide(c.width), c.wide) << c.width;
    }
    // The second argument sets the bottom margin, which is 100 when it is left out; the other
    // three sides are 32 at this width.
    EXPECT_EQ(SpinResponsive::listPadding(1200).bottom(), 100);
    EXPECT_EQ(SpinResponsive::listPadding(1200, 110), QMargins(32, 32, 32, 110));
}

TEST(SpinRules, ReadersFillDefaultsAndFailOnWrongKinds) {
    const SpinGameDetail game = spinGameDetailFromJson(parsed(
        R"({"_id":"g1","name":"","theme_color":"","max_spins_per_day":0,"is_enabled":"true",
            "items":[{"type":"","color":"","_id":7,"image":"spin/a.png"},5,{"label_en":"B","image_url":"http://x/b.png","image":"k"}]})"));
    EXPECT_EQ(game.name, QStringLiteral("Lucky Wheel"));
    EXPECT_EQ(game.themeColor, QStringLiteral("#FFB300"));
    // A limit of 0 is treated like a missing one and becomes 10, so a game cannot be read back
    // with zero spins per day.
    EXPECT_EQ(game.maxSpinsPerDay, 10);
    EXPECT_FALSE(game.isEnabled);  // the text "true" is no flag
    ASSERT_EQ(game.items.size(), 2);  // the number entry is skipped
    EXPECT_EQ(game.items[0].type, QStringLiteral("coins"));
    EXPECT_EQ(game.items[0].color, QStringLiteral("#FFB300"));
    // A numeric id is accepted and turned into text, here 7 into "7".
    EXPECT_EQ(game.items[0].id, QStringLiteral("7"));
    // Without an image_url the image key fills imageUrl; the next entry has both, and there
    // image_url wins while the key stays in image.
    EXPECT_EQ(game.items[0].imageUrl, QStringLiteral("spin/a.png"));
    EXPECT_EQ(game.items[1].imageUrl, QStringLiteral("http://x/b.png"));
    EXPECT_EQ(game.items[1].image, QStringLiteral("k"));
    // A slice without the flag counts as enabled.
    EXPECT_TRUE(game.items[0].isEnabled);

    EXPECT_EQ(spinGameSummaryFromJson(parsed(R"({"win_rate":0.456,"name":null})")).name, QStringLiteral("Lucky Wheel"));
    // Quoted numbers are not converted: a weight of "5" throws. The same strictness applies to
    // items as an object, although a single bad entry inside a proper list is merely skipped.
    EXPECT_THROW(spinGameDetailFromJson(parsed(R"({"items":[{"weight":"5"}]})")), JsonReadError);
    EXPECT_THROW(spinGameDetailFromJson(parsed(R"({"items":{}})")), JsonReadError);
    EXPECT_THROW(spinStatsFromJson(parsed(R"({"total_spins":true})")), JsonReadError);
    // Fractions are cut, not rounded, so 2.9 gives 2.
    EXPECT_EQ(spinGameDetailFromJson(parsed(R"({"priority":2.9})")).priority, 2);

    const SpinCouponConfig config = spinCouponConfigFromJson(parsed(
        R"({"discount_type":"","expiry_days":0,"min_order_amount":0,
            "applicable_categories":["c1",{"_id":"c2","name":"Phones"},{"name":"Nameless"},{"id":"c3"}]})"));
    EXPECT_EQ(config.discountType, QStringLiteral("percent"));
    // Zero is replaced only where it makes no sense: expiry 0 becomes 7 days, but a minimum order
    // of 0 is kept, and a missing maximum discount stays unset.
    EXPECT_EQ(config.expiryDays, 7);
    EXPECT_EQ(config.minOrderAmount, 0.0);
    EXPECT_EQ(config.maxDiscount, std::nullopt);
    // The two category lists do not run in parallel. A bare string or an object without a name
    // adds only an id, and an object without an id adds only a name, which gives three ids and two
    // names here, so never pair them by index.
    EXPECT_EQ(config.categoryIds, (QStringList{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    EXPECT_EQ(config.categoryNames, (QStringList{QStringLiteral("Phones"), QStringLiteral("Nameless")}));

    const SpinUploadedImage keyOnly = spinUploadedImageFromJson(parsed(R"({"s3_key":"spin/k.jpg"})"));
    // With only a key in the answer, the key doubles as the url. A null answer gives an empty
    // record, and cdn_url is preferred over url.
    EXPECT_EQ(keyOnly, (SpinUploadedImage{QStringLiteral("spin/k.jpg"), QStringLiteral("spin/k.jpg")}));
    EXPECT_EQ(spinUploadedImageFromJson(Json(nullptr)), SpinUploadedImage{});
    EXPECT_EQ(spinUploadedImageFromJson(parsed(R"({"s3_key":"k","url":"u","cdn_url":"c"})")).url, QStringLiteral("c"));
}

TEST(SpinRules, SliceBodiesCarryCouponKeysOnlyForCouponRewards) {
    SpinItemData item = SpinItemData::empty(3);
    item.labelEn = QStringLiteral("Prize");
    item.couponCode = QStringLiteral("SAVE5");
    // The coupon fields stay filled for every row below, which proves that toJson decides by the
    // type and not by whether the fields hold something.
    item.couponConfig = SpinCouponConfig::forRewardType(QStringLiteral("coupon"));
    item.id = QStringLiteral("kept-out");
    item.imageUrl = QStringLiteral("http://x/y.png");
    const struct {
        const char *type;
        bool coupon;
    } cases[] = {{"coins", false}, {"coupon", true}, {"discount", true}, {"free_shipping", true},
                 {"mystery", false}, {"product", false}, {"nothing", false}};
    for (const auto &c : cases) {
        item.type = QString::fromLatin1(c.type);
        const Json body = *item.toJson();
        EXPECT_EQ(body.contains("coupon_config"), c.coupon) << c.type;
        EXPECT_EQ(body.contains("coupon_code"), c.coupon) << c.type;
        EXPECT_FALSE(body.contains("_id"));
        EXPECT_FALSE(body.contains("image_url"));
        // The picture's url is never sent in place of its key: with imageUrl set but no key, image
        // goes out as null.
        EXPECT_TRUE(body.at("image").is_null());
    }
    item.type = QStringLiteral("coins");
    const JsonValue coinsBody = item.toJson();
    std::vector<std::string> keys;
    for (auto it = coinsBody->begin(); it != coinsBody->end(); ++it) keys.push_back(it.key());
    // The order of the keys is compared too, so Json has to keep insertion order; nlohmann's
    // default type would sort them and put color first.
    EXPECT_EQ(keys, (std::vector<std::string>{"label_en", "label_km", "type", "value", "weight", "color", "image",
                                              "is_jackpot", "is_enabled", "order"}));
}

TEST(SpinRules, CouponConfigBodiesDropWhatTheTypeDoesNotUse) {
    SpinCouponConfig freeShipping(QStringLiteral("free_shipping"), 25, 7);
    freeShipping.maxDiscount = 5;
    freeShipping.minOrderAmount = 0;
    // For free shipping the value 25 is sent as 0, and both the maximum discount and the minimum
    // order of 0 are left out. nlohmann compares numbers by value, so 0 and 0.0 match.
    EXPECT_EQ(*freeShipping.toJson(), parsed(R"({"discount_type":"free_shipping","discount_value":0,"expiry_days":7})"));
    SpinCouponConfig fixed(QStringLiteral("fixed"), 2.5, 14);
    fixed.maxDiscount = 5;
    fixed.minOrderAmount = 10;
    fixed.codePrefix = QString();
    // A maximum discount belongs to percent coupons only, so the 5 set above is dropped here,
    // while the percent body below keeps its 3.
    EXPECT_EQ(*fixed.toJson(), parsed(R"({"discount_type":"fixed","discount_value":2.5,"min_order_amount":10.0,"expiry_days":14})"));
    SpinCouponConfig percent(QStringLiteral("percent"), 10, 7);
    percent.maxDiscount = 3;
    percent.categoryIds = {QStringLiteral("c1")};
    percent.codePrefix = QStringLiteral("SPIN");
    EXPECT_EQ(*percent.toJson(), parsed(R"({"discount_type":"percent","discount_value":10.0,"max_discount":3.0,"expiry_days":7,
                                            "applicable_categories":["c1"],"code_prefix":"SPIN"})"));
}

TEST(SpinRules, GeneralBodySendsElevenKeysWithDatesAsUtcOrNull) {
    SpinGameDetail game;
    game.name = QStringLiteral(" Wheel ");
    // 07:00 at seven hours ahead of UTC is midnight UTC on the same day, which is what the body
    // must show.
    game.startsAt = QDateTime(QDate(2026, 3, 1), QTime(7, 0), QTimeZone(7 * 3600));
    const Json body = *game.generalJson();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description_en", "description_km", "is_enabled", "priority",
                                              "cost_per_spin", "free_spins_per_day", "max_spins_per_day", "theme_color",
                                              "starts_at", "ends_at"}));
    EXPECT_EQ(body.at("name"), " Wheel ");
    // The first 19 characters end at the seconds, so the check does not depend on how fractions or
    // the zone are written.
    EXPECT_EQ(body.at("starts_at").get<std::string>().substr(0, 19), "2026-03-01T00:00:00");
    // An unset date still sends its key with null instead of leaving it out.
    EXPECT_TRUE(body.at("ends_at").is_null());
}

TEST(SpinRules, WinSharesCountOnlyEnabledWeightedSlices) {
    SpinGameDetail game;
    for (int weight : {1, 1, 2}) {
        SpinItemData item = SpinItemData::empty(0);
        item.weight = weight;
        game.items.append(item);
    }
    EXPECT_EQ(game.totalWeight(), 4);
    // The share is the slice's weight over the total: 1 of 4 gives 0.25 and 2 of 4 gives 0.5.
    EXPECT_DOUBLE_EQ(game.probability(game.items[0]), 0.25);
    EXPECT_DOUBLE_EQ(game.probability(game.items[2]), 0.5);
    // Switching off the slice of weight 2 leaves a total of 2, so each remaining slice rises to 1
    // of 2 and the disabled one falls to 0.
    game.items[2].isEnabled = false;
    EXPECT_DOUBLE_EQ(game.probability(game.items[0]), 0.5);
    EXPECT_DOUBLE_EQ(game.probability(game.items[2]), 0.0);
    game.items[0].weight = -3;  // counts as nothing
    EXPECT_EQ(game.totalWeight(), 1);
    for (auto &item : game.items) item.isEnabled = false;
    EXPECT_EQ(game.totalWeight(), 0);
    // With a total of 0 the share is defined as 0, which avoids dividing by zero.
    EXPECT_DOUBLE_EQ(game.probability(game.items[1]), 0.0);
}

TEST(SpinRules, SliceChecksGiveTheFirstBrokenRule) {
    // Starts from a slice that passes every check, so each row breaks only what its change
    // touches. A passing slice returns no key, which becomes an empty QString here.
    const auto check = [](std::function<void(SpinItemData &)> change) {
        SpinItemData item = SpinItemData::empty(0);
        item.labelEn = QStringLiteral("Prize");
        change(item);
        return SpinGameEditorCubit::validateItem(item).value_or(QString());
    };
    const auto coupon = [](const char *type, double value, int days) {
        // The captures are copies because the returned function runs long after this call's
        // parameters are gone.
        return [=](SpinItemData &i) {
            i.type = QStringLiteral("coupon");
            i.couponConfig = SpinCouponConfig(QString::fromLatin1(type), value, days);
        };
    };
    // The first row breaks two rules, a blank label and a weight of -1, and must report the label,
    // which fixes the order of the checks. A coupon passes with either a code or a valid config.
    const struct {
        const char *name;
        std::function<void(SpinItemData &)> change;
        const char *key;
    } cases[] = {
        {"blank label", [](SpinItemData &i) { i.labelEn = QStringLiteral("  "); i.weight = -1; }, "spin_admin.label_en_required"},
        {"negative weight", [](SpinItemData &i) { i.weight = -1; }, "spin_admin.weight_invalid"},
        {"zero weight", [](SpinItemData &i) { i.weight = 0; }, ""},
        {"coins without value", [](SpinItemData &i) { i.value = 0; }, "spin_admin.coin_value_required"},
        {"coupon with blank code", [](SpinItemData &i) { i.type = QStringLiteral("discount"); i.couponCode = QStringLiteral(" "); },
         "spin_admin.coupon_required"},
        {"coupon with a code", [](SpinItemData &i) { i.type = QStringLiteral("coupon"); i.couponCode = QStringLiteral("A1"); }, ""},
        {"no expiry", coupon("percent", 10, 0), "spin_admin.coupon_expiry_invalid"},
        {"no discount", coupon("fixed", 0, 7), "spin_admin.coupon_value_required"},
        {"150 percent", coupon("percent", 150, 7), "spin_admin.coupon_percent_invalid"},
        {"free shipping at 0", coupon("free_shipping", 0, 7), ""},
        {"product without value", [](SpinItemData &i) { i.type = QStringLiteral("product"); i.value = 0; }, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(check(c.change), QString::fromLatin1(c.key)) << c.name;
}

TEST(SpinRules, ReorderTargetCountsBeforeTheRemoval) {
    // The target is a gap counted while the slice is still in the list. Moving 0 to gap 3 of 3
    // lands at 2, because taking the slice out shifts the later ones down by one; moving 2 to 0
    // needs no shift. A target beyond the end, such as 9, lands on the last index, 2.
    const struct {
        int from, to, count, landed;
    } cases[] = {{0, 3, 3, 2}, {2, 0, 3, 0}, {0, 2, 3, 1}, {1, 1, 3, 1}, {2, 9, 3, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(SpinGameEditorCubit::reorderTarget(c.from, c.to, c.count), c.landed) << c.from << "->" << c.to;
}

} // namespace spin_rules_test
