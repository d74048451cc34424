/*
 * Checks the broadcast records without a server: how JSON from the API is read, how requests and
 * templates are written, and how a draft from the form becomes a request. Reading is lenient about
 * unknown words and missing fields but throws when a count or a nested object has the wrong type.
 * Writing is compared as text, so key order and left-out keys count. The draft tests follow one
 * path, from the raw form text through draftRequest to toJson or audienceBody, with isSendable and
 * isSchedulable as the checks before a send.
 */
#include "core/errors/app_exception.h"
#include "feature/platform_notification/data/platform_notification_json.h"
#include "feature/platform_notification/domain/broadcast_draft.h"
#include "support/local_time_zone.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace platform_notification;

namespace broadcast_records_test {

// Compact text makes the order of keys and the absence of a key part of each comparison.
std::string dumped(const Json &json) { return json.dump(); }

// Matching is exact in case and spelling. "Sent" and the double-l "cancelled" both read as draft,
// as do null, a number and a missing status, and none of them throws.
TEST(BroadcastRecords, StatusesReadExactlyAndEverythingElseIsDraft) {
    const struct {
        Json value;
        PlatformNotificationStatus status;
    } cases[] = {
        {"scheduled", PlatformNotificationStatus::scheduled}, {"sending", PlatformNotificationStatus::sending},
        {"sent", PlatformNotificationStatus::sent},           {"partial", PlatformNotificationStatus::partial},
        {"failed", PlatformNotificationStatus::failed},       {"canceled", PlatformNotificationStatus::canceled},
        {"cancelled", PlatformNotificationStatus::draft},     {"Sent", PlatformNotificationStatus::draft},
        {"draft", PlatformNotificationStatus::draft},         {nullptr, PlatformNotificationStatus::draft},
        {7, PlatformNotificationStatus::draft},
    };
    for (const auto &c : cases) {
        // The entry holds nothing but an id and the status, so the other fields also show that
        // they may be missing.
        const auto read = platformNotificationFromJson({{"_id", "n1"}, {"status", c.value}});
        EXPECT_EQ(read.status, c.status) << c.value.dump();
    }
    EXPECT_EQ(platformNotificationFromJson(Json::object()).status, PlatformNotificationStatus::draft);
    EXPECT_EQ(toString(PlatformNotificationStatus::canceled), QStringLiteral("PlatformNotificationStatus.canceled"));
    EXPECT_EQ(PlatformNotificationStatusX::label(PlatformNotificationStatus::partial), QStringLiteral("Partial"));
    // rgba() has the alpha in its top byte, so this is an opaque grey.
    EXPECT_EQ(PlatformNotificationStatusX::color(PlatformNotificationStatus::canceled).rgba(), 0xFF757575u);
    // Cancelling is offered for a scheduled broadcast but no longer once sending has begun.
    EXPECT_TRUE(PlatformNotificationStatusX::isCancelable(PlatformNotificationStatus::scheduled));
    EXPECT_FALSE(PlatformNotificationStatusX::isCancelable(PlatformNotificationStatus::sending));
}

// An unknown or missing category reads as promotional, and an unknown or missing target as
// customer. Matching is exact here too, so "System_Alert" falls back.
TEST(BroadcastRecords, CategoriesAndTargetsFallBackToTheirFirstValue) {
    // The type is spelled out because the compiler cannot deduce pairs from nested braces.
    for (const auto &[text, category] : std::initializer_list<std::pair<Json, PlatformNotificationCategory>>{
             {"system_alert", PlatformNotificationCategory::systemAlert},
             {"order_payment", PlatformNotificationCategory::orderPayment},
             {"loyalty_reward", PlatformNotificationCategory::loyaltyReward},
             {"promotional", PlatformNotificationCategory::promotional},
             {"System_Alert", PlatformNotificationCategory::promotional},
             {nullptr, PlatformNotificationCategory::promotional}})
        EXPECT_EQ(notificationTemplateFromJson({{"category", text}}).category, category) << text.dump();
    EXPECT_EQ(PlatformNotificationCategoryX::label(PlatformNotificationCategory::orderPayment), QStringLiteral("Order & Payment"));
    EXPECT_EQ(PlatformNotificationTargetX::fromApi(QStringLiteral("both")), PlatformNotificationTarget::both);
    // The plural is not the API's word, so it reads as customer and not as seller.
    EXPECT_EQ(PlatformNotificationTargetX::fromApi(QStringLiteral("sellers")), PlatformNotificationTarget::customer);
    EXPECT_EQ(PlatformNotificationTargetX::fromApi(std::nullopt), PlatformNotificationTarget::customer);
    EXPECT_EQ(PlatformNotificationTargetX::labelEn(PlatformNotificationTarget::seller), QStringLiteral("Sellers"));
}

// One entry mixes odd but readable values, and the loop after it lists the shapes that must throw.
// Words, flags and ids are read leniently; counts, texts and lists must have the right type.
TEST(BroadcastRecords, HistoryEntryReadsTolerantlyButCountsMustBeNumbers) {
    const Json entry = {{"_id", 5},
                        {"title", {{"en", "Sale"}, {"km", ""}}},
                        {"message", {{"en", "Now"}, {"km", "ឥឡូវ"}}},
                        {"estimated_audience", 12.9},
                        {"is_test", "true"},
                        {"results", Json::array({{{"app_type", "seller"}, {"recipients", 3}, {"failed", 1}, {"success", true}},
                                                 "not an object",
                                                 {{"app_type", "web"}, {"success", 1}}})},
                        {"action_buttons", Json::array({{{"id", "b"}, {"text", {{"en", "Open"}}}, {"icon", nullptr}}})}};
    const auto n = platformNotificationFromJson(entry);
    // A numeric id is turned into text.
    EXPECT_EQ(n.id, QStringLiteral("5"));
    // 12.9 loses its fraction and is not rounded up to 13.
    EXPECT_EQ(n.estimatedAudience, 12);
    // The text "true" is not the boolean true, so the flag stays off.
    EXPECT_FALSE(n.isTest);
    EXPECT_EQ(n.totalRecipients, 0);  // no "stats"
    EXPECT_EQ(n.totalFailed, 0);
    EXPECT_EQ(n.title.primary(), QStringLiteral("Sale"));
    // primary() prefers the Khmer text and falls back to English when that is empty, as it is for
    // the title above.
    EXPECT_EQ(n.message.primary(), QStringLiteral("ឥឡូវ"));
    // Three elements went in; the plain string among them is skipped and does not fail the entry.
    ASSERT_EQ(n.results.size(), 2);
    EXPECT_TRUE(n.results[0].isSellerApp());
    EXPECT_EQ(n.results[0].recipients, 3);
    EXPECT_FALSE(n.results[1].isSellerApp());
    // The number 1 does not count as true either.
    EXPECT_FALSE(n.results[1].success);
    ASSERT_EQ(n.actionButtons.size(), 1);
    EXPECT_EQ(n.actionButtons[0].text.en, QStringLiteral("Open"));
    EXPECT_FALSE(n.actionButtons[0].icon.has_value());

    // In turn: a count given as text, a count given as a boolean, a list where the stats object
    // belongs, a plain string for a two-language text, and an object where the results list
    // belongs.
    for (const Json &broken : {Json{{"estimated_audience", "12"}}, Json{{"stats", {{"total_failed", true}}}},
                               Json{{"stats", Json::array()}}, Json{{"title", "Sale"}}, Json{{"results", Json::object()}}})
        EXPECT_THROW(platformNotificationFromJson(broken), JsonReadError) << broken.dump();
    // The estimate is as strict about its counts as the history is.
    EXPECT_THROW(audienceEstimateFromJson({{"breakdown", {{"seller", "2"}}}}), JsonReadError);
    // A list skips entries that are not objects.
    EXPECT_EQ(platformNotificationsFrom(Json::array({1, Json::object(), "x"})).size(), 1);
    // A null document gives an empty list, while a wrong type inside an entry throws.
    EXPECT_TRUE(platformNotificationsFrom(Json()).isEmpty());
}

// All accepted forms name one instant, 07:30 UTC, which is 14:30 on the clock in Phnom Penh. Text
// that is no date and values that are no text give no schedule and do not throw.
TEST(BroadcastRecords, DatesWithoutAZoneAreUtcAndNumbersAreNoDate) {
    // Fixes the local zone at UTC+7, so that the local clock time checked below does not depend on
    // the machine.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    const QDateTime instant(QDate(2026, 3, 5), QTime(7, 30), Qt::UTC);
    const auto read = [](Json value) { return platformNotificationFromJson({{"schedule_at", value}}).scheduleAt; };
    ASSERT_TRUE(read("2026-03-05T07:30:00.000Z"));
    EXPECT_EQ(*read("2026-03-05T07:30:00.000Z"), instant);
    // The value is converted to local time on reading, ready to be shown.
    EXPECT_EQ(read("2026-03-05T07:30:00.000Z")->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(read("2026-03-05T07:30:00.000Z")->time(), QTime(14, 30));
    // Taken as local time, this text would be 00:30 UTC; without a zone it is read as UTC.
    EXPECT_EQ(*read("2026-03-05T07:30:00"), instant);
    EXPECT_EQ(*read("2026-03-05T14:30:00+07:00"), instant);
    EXPECT_FALSE(read("next week"));
    EXPECT_FALSE(read(1772695800000));
    EXPECT_FALSE(read(nullptr));
}

// Only the boolean false switches a template off. A missing value, null and even the text "false"
// leave it active.
TEST(BroadcastRecords, TemplatesReadActiveUnlessFalse) {
    EXPECT_TRUE(notificationTemplateFromJson(Json::object()).isActive);
    EXPECT_TRUE(notificationTemplateFromJson({{"is_active", nullptr}}).isActive);
    EXPECT_TRUE(notificationTemplateFromJson({{"is_active", "false"}}).isActive);
    EXPECT_FALSE(notificationTemplateFromJson({{"is_active", false}}).isActive);
    const auto t = notificationTemplateFromJson({{"_id", "t1"}, {"image", "notifications/a.jpg"}, {"image_url", "http://x/a.jpg"}});
    // The stored key and the address to show are kept as separate fields; neither is derived from
    // the other.
    EXPECT_EQ(t.image, QStringLiteral("notifications/a.jpg"));
    EXPECT_EQ(t.imageUrl, QStringLiteral("http://x/a.jpg"));
}

// Shows which empty values vanish and which are written all the same. Optional texts such as
// image, deep_link and icon are dropped when unset or empty, while both languages of a text, the
// button list and is_active are written.
TEST(BroadcastRecords, WritersKeepTheWireOrderAndLeaveOutEmptyValues) {
    TemplatePayload payload;
    payload.name = QStringLiteral("Sale");
    payload.category = PlatformNotificationCategory::loyaltyReward;
    payload.title = {QStringLiteral("Hi"), QString()};
    payload.message = {QStringLiteral("Body"), QStringLiteral("សារ")};
    // Present but empty, to show that this is treated like no image at all: the expected text has
    // no image key.
    payload.image = QString();
    payload.deepLink = QStringLiteral("orvane://coins");
    EXPECT_EQ(dumped(toJson(payload)),
              R"({"name":"Sale","category":"loyalty_reward","title":{"en":"Hi","km":""},"message":{"en":"Body","km":"សារ"},)"
              R"("deep_link":"orvane://coins","action_buttons":[],"is_active":true})");

    // The first button has an empty icon and the second no deep link, so each loses a different
    // key. The second button's empty text is still written in both languages.
    payload.actionButtons = {{QStringLiteral("b1"), {QStringLiteral("Go"), QStringLiteral("ទៅ")}, QStringLiteral("orvane://go"), QString()},
                             {QStringLiteral("b2"), {}, std::nullopt, QStringLiteral("star")}};
    payload.isActive = false;
    EXPECT_EQ(dumped(toJson(payload)["action_buttons"]),
              R"([{"id":"b1","text":{"en":"Go","km":"ទៅ"},"deep_link":"orvane://go"},{"id":"b2","text":{"en":"","km":""},"icon":"star"}])");
    EXPECT_EQ(toJson(payload)["is_active"], false);

    AudienceFilters onlyNever;
    onlyNever.hasOrdered = false;
    // Asking for people who never ordered is a filter too, so a false here must not be mistaken
    // for an unset value.
    EXPECT_FALSE(onlyNever.isEmpty());
    EXPECT_EQ(dumped(toJson(onlyNever)), R"({"has_ordered":false})");
    // Filled by position, in the order in which the keys appear in the expected text.
    AudienceFilters all{{QStringLiteral("Kampot"), QStringLiteral("Phnom Penh")}, {QStringLiteral("gold")}, 25.5, true,
                        {QStringLiteral("active")}, {QStringLiteral("u1")}};
    EXPECT_EQ(dumped(toJson(all)),
              R"({"provinces":["Kampot","Phnom Penh"],"loyalty_tiers":["gold"],"min_total_spent":25.5,"has_ordered":true,)"
              R"("store_statuses":["active"],"user_ids":["u1"]})");
}

// Once a template is chosen, texts and links left over in the form must not go out with it. The
// title and deep link set here are missing from the expected body.
TEST(BroadcastRecords, ATemplateSendWritesItsIdTargetAndTestFlagOnly) {
    BroadcastDraft draft;
    draft.templateId = QStringLiteral("tpl1");
    draft.title = {QStringLiteral("ignored"), {}};
    draft.deepLink = QStringLiteral("orvane://ignored");
    draft.target = PlatformNotificationTarget::seller;
    draft.userIdsText = QStringLiteral("u1");  // not in test mode: not sent
    EXPECT_EQ(dumped(toJson(draftRequest(draft))), R"({"template_id":"tpl1","target_type":"seller","is_test":false})");
    // The estimate needs to know whom to count, so neither the template id nor the test flag is
    // part of its body.
    EXPECT_EQ(dumped(audienceBody(draftRequest(draft))), R"({"target_type":"seller"})");
}

// Takes untidy form input through to the body: texts are trimmed, blank optional ones dropped, and
// amounts and ids parsed from free text.
TEST(BroadcastRecords, InlineTestSendKeepsUserIdsInOrderWithRepeats) {
    BroadcastDraft draft;
    draft.category = PlatformNotificationCategory::systemAlert;
    draft.title = {QStringLiteral("  Hello "), QString()};
    draft.message = {QStringLiteral("Body"), QStringLiteral(" សារ ")};
    draft.imageKey = QString();
    // Nothing is left of this after trimming, so no deep_link is written.
    draft.deepLink = QStringLiteral("   ");
    draft.target = PlatformNotificationTarget::both;
    draft.provinces = {QStringLiteral("Kep")};
    // Becomes the number 12.5: the spaces go, and the trailing zero has no meaning in JSON.
    draft.minTotalSpentText = QStringLiteral(" 12.50 ");
    draft.testMode = true;
    draft.userIdsText = QStringLiteral(" a1 , , b2,, a1 ");
    // Splitting at the commas gives five pieces, two of them blank. The blanks are dropped and the
    // rest trimmed, but the second a1 stays and the order is kept.
    EXPECT_EQ(parseUserIds(draft.userIdsText), (QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("a1")}));
    EXPECT_EQ(dumped(toJson(draftRequest(draft))),
              R"({"category":"system_alert","title":{"en":"Hello","km":""},"message":{"en":"Body","km":"សារ"},)"
              R"("target_type":"both","filters":{"provinces":["Kep"],"min_total_spent":12.5,"user_ids":["a1","b2","a1"]},"is_test":true})");
    // The estimate carries the filters (user ids included) and nothing else.
    EXPECT_EQ(dumped(audienceBody(draftRequest(draft))),
              R"({"target_type":"both","filters":{"provinces":["Kep"],"min_total_spent":12.5,"user_ids":["a1","b2","a1"]}})");
    // Sendable with the good amount, so the refusals below are due to the amount alone.
    EXPECT_TRUE(isSendable(draft));
    // An amount that is no amount is no filter, and the draft is not sent to everyone instead.
    for (const char *bad : {"twelve", "-5", "12.5.0", "1.234"}) {
        // Words, a negative amount, a second decimal point and a third decimal place are each
        // refused.
        draft.minTotalSpentText = QString::fromLatin1(bad);
        EXPECT_FALSE(draftFilters(draft).minTotalSpent.has_value()) << bad;
        // Dropping the filter alone would widen the audience to everyone, so the draft itself must
        // become unsendable.
        EXPECT_FALSE(isSendable(draft)) << bad;
    }
}

// The same 14:30 on the form is a different instant in each zone. Phnom Penh is 7 hours ahead of
// UTC, giving 07:30; New York is 5 hours behind on this winter date, giving 19:30.
TEST(BroadcastRecords, ScheduleGoesOutInUtcFromTheLocalClockTime) {
    const struct {
        const char *zone;
        const char *expected;
    } cases[] = {{"Asia/Phnom_Penh", "2026-03-05T07:30:00.000Z"}, {"America/New_York", "2026-03-05T19:30:00.000Z"}};
    for (const auto &c : cases) {
        // Must come before the date is built, because a local QDateTime takes its meaning from the
        // current zone.
        testing_support::LocalTimeZone zone(c.zone);
        BroadcastDraft draft;
        draft.templateId = QStringLiteral("tpl1");
        draft.scheduleAt = QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime);
        EXPECT_EQ(toJson(draftRequest(draft))["schedule_at"], c.expected) << c.zone;
    }
}

// Covers the two checks before a send: whether the draft is complete, and whether its time lies in
// the allowed range.
TEST(BroadcastRecords, SendTimeCheck) {
    const auto draftWith = [](std::optional<QString> templateId, LocalizedText title, LocalizedText message, bool test,
                              QString ids) {
        BroadcastDraft draft;
        draft.templateId = std::move(templateId);
        draft.title = std::move(title);
        draft.message = std::move(message);
        draft.testMode = test;
        draft.userIdsText = std::move(ids);
        return draft;
    };
    const LocalizedText blank{QStringLiteral("  "), QString()};
    // One language is enough: as a message beside an English title, this makes a sendable draft.
    const LocalizedText khmerOnly{QString(), QStringLiteral("ចំណងជើង")};
    const LocalizedText english{QStringLiteral("Title"), QString()};
    // Without a template both title and message need some text beyond spaces. With one they may be
    // blank, but test mode still needs at least one id, and " , ," holds none.
    const struct {
        BroadcastDraft draft;
        bool sendable;
    } cases[] = {
        {draftWith(std::nullopt, english, khmerOnly, false, {}), true},
        {draftWith(std::nullopt, blank, english, false, {}), false},
        {draftWith(std::nullopt, english, blank, false, {}), false},
        {draftWith(QStringLiteral("t1"), blank, blank, false, {}), true},
        {draftWith(QStringLiteral("t1"), blank, blank, true, QStringLiteral(" , ,")), false},
        {draftWith(QStringLiteral("t1"), blank, blank, true, QStringLiteral("u9")), true},
    };
    int row = 0;
    for (const auto &c : cases) EXPECT_EQ(isSendable(c.draft), c.sendable) << "row " << row++;

    // The current time is passed in, so the limits can be tested to the second.
    const QDateTime now(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC);
    EXPECT_TRUE(isSchedulable(now.addSecs(60), now));
    EXPECT_TRUE(isSchedulable(now.addDays(365), now));
    // The present moment itself is too late; the time must lie after it.
    EXPECT_FALSE(isSchedulable(now, now));
    EXPECT_FALSE(isSchedulable(now.addSecs(-60), now));
    // Exactly 365 days is still allowed above, and one second more is not.
    EXPECT_FALSE(isSchedulable(now.addDays(365).addSecs(1), now));
}

} // namespace broadcast_records_test
