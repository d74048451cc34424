// The built-in province table and its id functions, the rule and document JSON as the form reads
// and writes it, the amount input filter and filling every province.

#include "feature/delivery_config/data/cambodia_provinces.h"
#include "feature/delivery_config/data/kh_area.h"
#include "feature/delivery_config/presentation/pages/area_price_rules_section.h"
#include "feature/delivery_config/presentation/pages/area_rule.h"
#include "feature/delivery_config/presentation/pages/delivery_config_document.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace delivery_config;

namespace delivery_config_records_test {

// Feeds the value functions behind the delivery form with literal texts and compares the results,
// with no server or signed-in session. JSON output is mostly compared as dumped text, so the order
// of keys and the form of numbers (2.0 rather than 2) count as much as the values. The province
// table is the fixed point: this helper takes its names from it, and the fill test relies on its
// 25 rows and their order. An id outside the table gives a rule with an empty name.
AreaRule provinceRuleFor(const QString &id, double fee) {
    AreaRule rule;
    rule.areaId = id;
    rule.areaName = findProvinceById(id) ? findProvinceById(id)->nameEn : QString();
    rule.fee = fee;
    return rule;
}

} // namespace delivery_config_records_test

using namespace delivery_config_records_test;

TEST(DeliveryProvinces, TableAndIdFunctions) {
    const auto &all = cambodiaProvinces();
    ASSERT_EQ(all.size(), 25);
    // An id is the row's position plus one, padded to two digits, so row 0 holds "01" and row 11
    // holds "12".
    for (int i = 0; i < all.size(); ++i) EXPECT_EQ(all.at(i).id, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const KhProvinceItem &p) { return p.kmFromPhnomPenh > 0; }), 24)
        << "only Phnom Penh has no distance";
    ASSERT_NE(findProvinceById("12"), nullptr);
    EXPECT_EQ(findProvinceById("12")->nameEn, "Phnom Penh");
    EXPECT_EQ(findProvinceById("12"), &all.at(11)) << "a record found by id is the table's own";
    EXPECT_EQ(findProvinceById("08")->kmFromPhnomPenh, 18);
    EXPECT_EQ(findProvinceById("25")->nameKm, QStringLiteral("ត្បូងឃ្មុំ"));
    // The lookup compares the whole text, without padding, trimming or reading it as a number: "1"
    // does not find "01" and " 12" does not find "12". "00" and "26" lie just outside the two ends
    // of the table.
    for (const char *missing : {"1", "012", " 12", "26", "00", ""}) EXPECT_EQ(findProvinceById(QString::fromLatin1(missing)), nullptr) << missing;

    struct Case {
        const char *areaId, *province, *district;
    };
    // Both functions cut by length, two characters for the province and four for the district, and
    // a shorter id comes back whole: "123" gives "12" and "123". Nothing is looked up, so "1"
    // passes through although no province has that id.
    for (const Case c : {Case{"120101", "12", "1201"}, Case{"1", "1", "1"}, Case{"", "", ""}, Case{"123", "12", "123"},
                         Case{"0802", "08", "0802"}}) {
        EXPECT_EQ(provinceIdOf(QString::fromLatin1(c.areaId)), QLatin1String(c.province)) << c.areaId;
        EXPECT_EQ(districtIdOf(QString::fromLatin1(c.areaId)), QLatin1String(c.district)) << c.areaId;
    }
}

TEST(DeliveryRecords, AreaRuleAndAddressJson) {
    struct Case {
        const char *in;
        const char *out;
    };
    // A missing or null type reads as province, and a missing fee as 0.0. Numbers and texts are
    // converted to what the field needs: id 1201 becomes "1201", fee "1.5" becomes 1.5 and 3 days
    // become "3". An optional value that cannot be used, such as "yes" for a flag or an empty text
    // for days, is left out on writing.
    for (const Case c : {
             Case{R"({"area_id":"12","area_name":"Phnom Penh"})", R"({"area_type":"province","area_id":"12","area_name":"Phnom Penh","fee":0.0})"},
             Case{R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":2,"cod_enabled":false,"estimated_days":"1-2"})",
                  R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":2.0,"cod_enabled":false,"estimated_days":"1-2"})"},
             Case{R"({"area_type":"district","area_id":1201,"fee":"1.5","cod_enabled":null,"estimated_days":""})",
                  R"({"area_type":"district","area_id":"1201","area_name":"","fee":1.5})"},
             Case{R"({"area_type":null,"area_id":"08","fee":3.25,"cod_enabled":"yes","estimated_days":3})",
                  R"({"area_type":"province","area_id":"08","area_name":"","fee":3.25,"estimated_days":"3"})"},
         }) {
        EXPECT_EQ(toJson(areaRuleFromJson(Json::parse(c.in))).dump(), c.out) << c.in;
    }

    // A numeric id becomes text here as well. Without a Khmer name the label is the English name
    // alone, with no empty brackets after it.
    const auto numeric = khAreaFromJson(Json::parse(R"({"id":1201,"name_en":"Chamkar Mon"})"));
    EXPECT_EQ(numeric.id, "1201");
    EXPECT_EQ(numeric.nameKm, "");
    EXPECT_EQ(numeric.label(), "Chamkar Mon");
    EXPECT_EQ(khAreaFromJson(Json::parse(R"({"id":"1202","name_en":"Doun Penh","name_km":"ដូនពេញ"})")).label(),
              QStringLiteral("Doun Penh (ដូនពេញ)"));
}

TEST(DeliveryRecords, DocumentReadAndWritten) {
    // Read: the defaults, the mode only for exactly "area", amounts as their text forms, rules objects only.
    const auto empty = deliveryFormFromDocument(Json::object());
    // Ties the reader's fallbacks to the defaults of the form type: a default changed on one side
    // alone fails here.
    EXPECT_EQ(empty, DeliveryConfigFormValues{});
    // The form keeps amounts as texts while the document holds decimals, hence 5.0 in the dump for
    // the form's "5".
    EXPECT_EQ(deliveryDocument("mobile", "KH", empty).dump(),
              R"({"platform":"mobile","country":"KH","delivery_mode":"base","base_delivery_fee":1.0,)"
              R"("free_shipping_threshold":25.0,"cod_fee":0.0,"cod_min_order":5.0,"cod_max_order":200.0,)"
              R"("cod_enabled":true,"cod_available_provinces":[],"area_price_rules":[]})");

    // Mixes numbers, a text and a null among the amounts. A number becomes its shortest text, so 1
    // reads as "1" and not "1.0".
    const auto read = deliveryFormFromDocument(Json::parse(
        R"({"delivery_mode":"AREA","base_delivery_fee":2.5,"free_shipping_threshold":"30","cod_fee":1,"cod_min_order":null,)"
        R"("cod_enabled":false,"area_price_rules":[3,{"area_id":"12"},{"area_id":"08","fee":2}]})"));
    EXPECT_EQ(read.deliveryMode, "base") << "upper case is no area mode";
    EXPECT_EQ(read.baseDeliveryFee, "2.5");
    EXPECT_EQ(read.freeShippingThreshold, "30");
    EXPECT_EQ(read.codFee, "1");
    EXPECT_EQ(read.codMinOrder, "5") << "null reads as the default";
    EXPECT_FALSE(read.codEnabled);
    ASSERT_EQ(read.areaRules.size(), 2) << "the number is skipped";
    // Skipping the leading 3 leaves no gap, so the rule for "08", third in the array, is at index
    // 1.
    EXPECT_EQ(read.areaRules.at(1).fee, 2.0);
    // Null or an object in place of the array gives no rules, and the mode beside it is still
    // read.
    for (const char *rules : {R"({"delivery_mode":"area","area_price_rules":null})", R"({"delivery_mode":"area","area_price_rules":{"a":1}})"}) {
        const auto values = deliveryFormFromDocument(Json::parse(rules));
        EXPECT_EQ(values.deliveryMode, "area");
        EXPECT_TRUE(values.areaRules.isEmpty()) << rules;
    }

    // Written: trimmed texts as decimals, defaults for texts that do not parse, rules also in base mode.
    DeliveryConfigFormValues edited;
    // One path for each amount: " 3 " is trimmed to 3.0, "." and "x" fall back to 25.0 and 200.0,
    // the empty text falls back to 0.0, and "7.5" is taken as typed.
    edited.baseDeliveryFee = " 3 ";
    edited.freeShippingThreshold = ".";
    edited.codFee = "";
    edited.codMinOrder = "7.5";
    edited.codMaxOrder = "x";
    edited.codEnabled = false;
    edited.areaRules = {provinceRuleFor("12", 1.25)};
    const Json written = deliveryDocument("web", "SG", edited);
    EXPECT_EQ(written.at("platform"), "web");
    EXPECT_EQ(written.at("country"), "SG");
    EXPECT_EQ(written.at("base_delivery_fee").dump(), "3.0");
    EXPECT_EQ(written.at("free_shipping_threshold").dump(), "25.0");
    EXPECT_EQ(written.at("cod_fee").dump(), "0.0");
    EXPECT_EQ(written.at("cod_min_order").dump(), "7.5");
    EXPECT_EQ(written.at("cod_max_order").dump(), "200.0");
    // The rule's unset flag and days are left out rather than written as null.
    EXPECT_EQ(written.at("area_price_rules").dump(), R"([{"area_type":"province","area_id":"12","area_name":"Phnom Penh","fee":1.25}])");
}

TEST(DeliveryRecords, AmountsReadWholeOrNotAtAll) {
    struct Case {
        const char *typed;
        std::optional<double> value;
    };
    // No leading part of a text stands in for it: a letter, a minus or a second point make it no amount.
    for (const Case c : {Case{"12.5", 12.5}, Case{"1,250", 1250.0}, Case{"12.5a", std::nullopt}, Case{"12-", std::nullopt},
                         Case{"1.2.3", std::nullopt}, Case{"abc3.5", std::nullopt}, Case{"-5", std::nullopt},
                         Case{".", std::nullopt}, Case{"", std::nullopt}}) {
        // Comparing optionals keeps "no amount" apart from an amount of zero. A comma only groups
        // digits, so "1,250" is 1250.
        EXPECT_EQ(amountValue(QString::fromLatin1(c.typed)), c.value) << c.typed;
    }
    EXPECT_EQ(amountValue(QStringLiteral("១២")), 12.0) << "Khmer digits read as the same amount";
    // The second argument is the fallback for a text that is no amount, so "-5" gives 1.0 and
    // neither -5 nor 5.
    EXPECT_EQ(parseAmount(QStringLiteral("-5"), 1.0), 1.0);
}

TEST(DeliveryRecords, FillAllProvincesAddsOnlyTheMissing) {
    // From nothing, with an empty fee text: all 25 at fee 1, in table order.
    const auto filled = fillAllProvinces({}, QString());
    ASSERT_EQ(filled.size(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(filled.at(i).areaId, cambodiaProvinces().at(i).id);
        EXPECT_EQ(filled.at(i).areaName, cambodiaProvinces().at(i).nameEn);
        EXPECT_EQ(filled.at(i).fee, 1.0);
        // This asks whether the optionals hold a value, so a flag explicitly set to false would
        // fail too.
        EXPECT_FALSE(filled.at(i).codEnabled || filled.at(i).estimatedDays);
    }
    EXPECT_EQ(configuredProvinceCount(filled), 25);

    // Three provinces (one twice) and a district rule: 22 are added at the base fee, none changed.
    AreaRule district;
    district.areaType = "district";
    district.areaId = "1201";
    district.fee = 4;
    const QList<AreaRule> existing{provinceRuleFor("12", 2), provinceRuleFor("08", 3), district, provinceRuleFor("12", 5),
                                   provinceRuleFor("17", 6)};
    EXPECT_EQ(configuredProvinceCount(existing), 3) << "two rules for one province count once, districts never";
    const auto added = fillAllProvinces(existing, " 2.75 ");
    ASSERT_EQ(added.size(), existing.size() + 22);
    // The five given rules stay in front in their old order, both rules for "12" included with
    // their fees 2 and 5. The additions follow them, which makes 27 rules for 25 provinces.
    EXPECT_EQ(added.mid(0, existing.size()), existing);
    for (const auto &rule : added.mid(existing.size())) {
        EXPECT_EQ(rule.fee, 2.75);
        EXPECT_NE(rule.areaId, "12");
    }
    // The count rises from 3 to 25 with 22 additions, so each one must be a different province
    // that had no rule. That covers "08" and "17", which the loop does not check.
    EXPECT_EQ(configuredProvinceCount(added), 25);
}
