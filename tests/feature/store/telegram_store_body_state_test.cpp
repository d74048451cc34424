// The chat-bot page's holder against the stand-in: what each call sends and how answers are read,
// the manual chat id, a group link completed on the messenger side, a category link, optimistic
// switches rolled back on refusal, disconnect, a failed status load, and how links are opened.
#include "backend.h"
#include "core/network/api_client.h"
#include "feature/store/presentation/telegram_store_body_state.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "store_standin_session.h"
#include "support/manual_refresh_clock.h"
#include "support/recording_url_launcher.h"

#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace telegram_store_body_state_test {

using namespace store;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct TelegramHolder : ::testing::Test, store_test_support::StoreStandinSession {
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    std::shared_ptr<testing_support::RecordingUrlLauncher> launcher = std::make_shared<testing_support::RecordingUrlLauncher>();
    std::shared_ptr<TelegramStoreBodyState> holder;
    QList<std::pair<bool, QString>> messages;
    QStringList sheets;  // "open <key> <command>" / "close"

    void SetUp() override { signInAs(demo::seller(), demo::storePhnomPenhId()); }
    // The hooks capture this fixture, so the holder is closed while messages and sheets still
    // exist. A test that made no holder has nothing to close.
    void TearDown() override {
        if (holder) holder->close();
    }
    std::shared_ptr<TelegramStoreBodyState> makeHolder(StoreModel store = {}) {
        TelegramStoreBodyState::Settings settings{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(standin.port())),
                                                  QStringLiteral("orvane_alerts_bot")};
        holder = std::make_shared<TelegramStoreBodyState>(api, std::move(store), launcher, clock, settings);
        // The hooks go by position: message, sheet opened, sheet closed. Each one only records, so
        // a test can compare whole lists and notice an extra call as well as a missing one.
        holder->setHooks({[this](bool success, const QString &text) { messages.append({success, text}); },
                          [this](const QString &key, const QString &command, const QString &unopenedLink) {
                              // The unopened part is added only when a link was given. An entry
                              // equal to "open order /link ..." therefore also shows that the
                              // launcher took the link.
                              sheets << QStringLiteral("open %1 %2").arg(key, command) +
                                            (unopenedLink.isEmpty() ? QString() : QStringLiteral(" unopened ") + unopenedLink);
                          },
                          [this] { sheets << QStringLiteral("close"); }});
        return holder;
    }
    // Reads and writes the stored records directly, past the request handlers, so a test can plant
    // values of odd types and then see how the holder reads the answer.
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    void messenger(const char *path, const standin::Json &body) {
        await(api->post(QString::fromLatin1(path), {.data = body}));
    }
    // Keeps the order and the duplicates, so an expectation can check that a message came exactly
    // once.
    QStringList texts(bool success) const {
        QStringList out;
        for (const auto &[ok, text] : messages)
            if (ok == success) out << text;
        return out;
    }
    // The value of the last generated link command "/link <value>".
    QString linkValue() const { return holder->state().state.generatedGroupCommand.value_or(QString()).mid(6); }
    // Links the store on the server only. A holder that already exists learns of it at its next
    // load.
    void linkStoreChat() {
        await(api->put(QStringLiteral("my/telegram/store-chat-id"), {.data = standin::Json{{"chat_id", "-1001234567890"}}}));
    }
    // Advances one poll period and waits for the tick's calls to be answered.
    void pollOnce(const QString &path = QStringLiteral("my/telegram/sync-store-group-link")) {
        // The count is taken before the clock moves; taken afterwards, it could already include
        // the tick's request and the wait below would run out.
        const int before = standin.requestCount(path);
        clock->advance(TelegramStoreBodyState::pollIntervalMs);
        waitUntil([&] { return standin.requestCount(path) > before; });
        // The condition never holds, so this is a plain pause of 150 ms in which the answer can
        // reach the holder. It also gives an unwanted reaction time to appear before a test checks
        // that nothing changed.
        waitUntil([] { return false; }, std::chrono::milliseconds(150));
    }
};

// Each case plants a link record and perhaps a preferences record, loads them with a new holder
// and compares the state that was read. The end of the test covers an answer that cannot be read
// at all.
TEST_F(TelegramHolder, StatusAndPreferencesAreReadAsTheServerSendsThem) {
    struct Case {
        const char *name;
        standin::Json link;
        standin::Json preferences;  // null: none stored
        bool linked;
        TgRoutingMode mode;
        bool orderChat;
        bool lowStockChat;
        QString language;
        bool lowStock;
    };
    // The first case has "linked" as the text "true", which counts as not linked, while its
    // routing mode is still read. In the second, "SEPARATE" in capitals falls back to allInOne,
    // and a low-stock chat is read although no order chat is there. In the third, an empty order
    // chat id counts as no chat. Language and low-stock alerts come out as km and true wherever
    // the preferences do not give them.
    const Case cases[] = {
        {"linked only as JSON true", {{"linked", "true"}, {"chat_id", "-1"}, {"routing_mode", "separate"}}, nullptr, false,
         TgRoutingMode::separate, false, false, QStringLiteral("km"), true},
        {"categories without order", {{"linked", true}, {"chat_id", "-1"}, {"routing_mode", "SEPARATE"}, {"categories", {{"low_stock", {{"chat_id", "-5"}}}}}},
         {{"telegram_language", "en"}, {"enable_low_stock", false}}, true, TgRoutingMode::allInOne, false, true, QStringLiteral("en"), false},
        {"empty category id", {{"linked", true}, {"routing_mode", ""}, {"categories", {{"order", {{"chat_id", ""}}}}}}, {{"order_updates", true}},
         true, TgRoutingMode::allInOne, false, false, QStringLiteral("km"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        standin::Json link = c.link;
        link["_id"] = demo::storePhnomPenhId().toStdString();
        // Removed and inserted anew instead of updated: an update merges keys, so categories or a
        // routing mode of the case before would stay in the record.
        documents().remove(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId());
        documents().insertWithId(QStringLiteral("telegram_store_links"), link);
        documents().remove(QStringLiteral("telegram_preferences"), demo::storePhnomPenhId());
        // With no record stored, the expected language and switches are the defaults.
        if (!c.preferences.is_null()) {
            standin::Json preferences = c.preferences;
            preferences["_id"] = demo::storePhnomPenhId().toStdString();
            documents().insertWithId(QStringLiteral("telegram_preferences"), preferences);
        }
        makeHolder();
        await(holder->loadStatus());
        const auto &s = holder->state().state;
        EXPECT_FALSE(s.isLoading);
        EXPECT_EQ(s.linked, c.linked);
        EXPECT_EQ(s.routingMode, c.mode);
        EXPECT_EQ(s.orderChat.linked(), c.orderChat);
        EXPECT_EQ(s.lowStockChat.linked(), c.lowStockChat);
        EXPECT_EQ(s.language, c.language);
        EXPECT_EQ(s.lowStockAlerts, c.lowStock);
        // No case turns these two off, so both must be on whether the preferences name them, leave
        // them out or are not stored.
        EXPECT_TRUE(s.orderAlerts && s.saleTrackingAlerts);
        EXPECT_FALSE(holder->state().loadError);
        // The next round replaces the pointer, and TearDown closes only the last holder.
        holder->close();
    }
    // A text key of another type fails the load: an error to retry, not the unlinked page.
    documents().update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"linked", true}, {"chat_id", 42}});
    makeHolder();
    await(holder->loadStatus());
    // The number 42 as chat_id makes the whole answer unreadable. The failure is kept in loadError
    // for the page to show with a retry, and no passing message is sent for it.
    EXPECT_TRUE(holder->state().loadError);
    EXPECT_FALSE(holder->state().state.isLoading);
    EXPECT_TRUE(messages.isEmpty());
    // Only chat_id is replaced; "linked" stays true from the update before, so the retry must end
    // in the linked state and clear the error.
    documents().update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"chat_id", "-1"}});
    await(holder->retryLoad());
    EXPECT_FALSE(holder->state().loadError);
    EXPECT_TRUE(holder->state().state.linked);
}

TEST_F(TelegramHolder, AFailedFirstLoadIsAnErrorAndASilentOneChangesNothing) {
    await(session->logout());  // no session: the server refuses
    makeHolder();
    // A silent load that fails leaves the holder as it was made, still loading and with no error.
    // The same refusal in the ordinary load below ends the loading and sets the error.
    await(holder->loadStatus(true));
    EXPECT_TRUE(holder->state().state.isLoading);
    EXPECT_FALSE(holder->state().loadError);
    await(holder->loadStatus());
    EXPECT_FALSE(holder->state().state.isLoading);
    // Asserted, because the next line reads the value and must not run on an empty optional.
    ASSERT_TRUE(holder->state().loadError);
    EXPECT_FALSE(holder->state().loadError->isEmpty());
}

// The field must hold an id that was verified as it stands before it can be linked. The test walks
// through refused texts, an unknown chat, a verified chat, edits after the check, and the link
// itself.
TEST_F(TelegramHolder, TheManualChatIdIsCheckedVerifiedAndLinked) {
    makeHolder(StoreModel{.telegramChatId = QStringLiteral("-1001234567890")});
    await(holder->loadStatus());
    EXPECT_EQ(holder->chatIdText(), QStringLiteral("-1001234567890"));
    struct Rejected {
        const char *text;
        const char *message;
    };
    // White space alone counts as empty. A leading minus is allowed but a plus is not, a minus
    // without digits is no number, and neither letters nor a decimal point pass.
    for (const auto &c : {Rejected{"", "Enter a Telegram chat ID first"}, Rejected{"   ", "Enter a Telegram chat ID first"},
                          Rejected{"+100", "Chat ID must be numeric (e.g. -1001234567890)"},
                          Rejected{"12a", "Chat ID must be numeric (e.g. -1001234567890)"},
                          Rejected{"-", "Chat ID must be numeric (e.g. -1001234567890)"},
                          Rejected{"1.5", "Chat ID must be numeric (e.g. -1001234567890)"}}) {
        SCOPED_TRACE(c.text);
        messages.clear();
        holder->onChatIdChanged(QString::fromLatin1(c.text));
        await(holder->verifyChatId());
        EXPECT_EQ(texts(false), QStringList{QString::fromLatin1(c.message)});
    }
    // All six texts above were turned down by the holder itself, before a request was made.
    EXPECT_EQ(standin.requestCount(QStringLiteral("store-verify-chat")), 0);
    messages.clear();
    // The field still holds "1.5" and nothing has been verified, so linking stops at the missing
    // check and not at the number format.
    await(holder->linkChatId());
    EXPECT_EQ(texts(false), QStringList{QStringLiteral("Tap Verify first")});

    messages.clear();
    holder->onChatIdChanged(QStringLiteral("  -1009999  "));  // not in the messenger's directory
    await(holder->verifyChatId());
    // The spaces around the id are cut before it is sent, though the field was given them.
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("store-verify-chat")), QByteArray(R"({"chat_id":"-1009999"})"));
    EXPECT_EQ(texts(false), QStringList{QStringLiteral("Chat not found. Add the bot to the chat first.")});
    // One expectation for two rules: a failed check ends the busy state and leaves no verified id
    // behind.
    EXPECT_FALSE(holder->state().verifying || holder->state().verifiedChatId);

    messages.clear();
    holder->onChatIdChanged(QStringLiteral(" -1009876543210 "));
    await(holder->verifyChatId());
    EXPECT_EQ(holder->state().verifiedChatId, QStringLiteral("-1009876543210"));
    EXPECT_EQ(holder->state().verifiedChatType, QStringLiteral("group"));
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Chat verified: PP01 Orders")});
    holder->onChatIdChanged(QStringLiteral(" -1009876543210  "));  // white space keeps it
    EXPECT_TRUE(holder->state().verifiedChatId);
    // The last digit differs, so the id and title from the check no longer belong to the text and
    // both are dropped. Without this, a user could link a chat other than the one on show.
    holder->onChatIdChanged(QStringLiteral("-1009876543211"));
    EXPECT_FALSE(holder->state().verifiedChatId || holder->state().verifiedTitle);
    // The known id is put back and checked anew, so that linking starts from a verified id.
    holder->onChatIdChanged(QStringLiteral("-1009876543210"));
    await(holder->verifyChatId());

    messages.clear();
    await(holder->linkChatId());
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("store-chat-id")), QByteArray(R"({"chat_id":"-1009876543210"})"));
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Telegram linked successfully!")});
    const auto &view = holder->state();
    // A finished link also uses up the verification; the view goes over to the linked state with
    // the group name that the check had shown.
    EXPECT_FALSE(view.linking || view.verifiedChatId);
    EXPECT_TRUE(view.state.linked);
    EXPECT_EQ(view.state.groupName, QStringLiteral("PP01 Orders"));
    EXPECT_TRUE(view.state.isGroup());
    EXPECT_EQ(holder->chatIdText(), QStringLiteral("-1009876543210"));  // the field keeps its text
}

// The link is made in the holder but completed in the messenger, so the holder finds out by
// polling. The test follows the generated command from the clipboard to a group message and then
// to the tick that sees the link.
TEST_F(TelegramHolder, AGroupLinkCompletedInTheMessengerIsSeenOnTheNextTickAndAnnouncedOnce) {
    makeHolder();
    await(holder->loadStatus());
    EXPECT_FALSE(holder->state().state.linked);
    await(holder->generateGroupLink());
    const auto &s = holder->state().state;
    ASSERT_TRUE(s.generatedGroupLink && s.generatedGroupCommand);
    EXPECT_TRUE(s.generatedGroupCommand->startsWith(QLatin1String("/link ")));
    EXPECT_EQ(s.botUsername, QStringLiteral("orvane_alerts_bot"));
    // The command is copied as part of generating the link, which is why the message speaks of
    // pasting it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *s.generatedGroupCommand);
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Copied! Add bot to group — it may auto-link, or paste the command in the group.")});
    EXPECT_TRUE(holder->linkPolling());

    // The messenger app is missing: the web link opens instead.
    launcher->refusedSchemes = {QStringLiteral("tg")};
    holder->addBotToGroup();
    // The launcher records refused attempts too, so the app link and the web link that follows it
    // are both in the list.
    ASSERT_EQ(launcher->opened.size(), 2);
    EXPECT_EQ(launcher->opened.at(0).scheme(), QStringLiteral("tg"));
    EXPECT_EQ(launcher->opened.at(1).toString(), *s.generatedGroupLink);

    pollOnce();  // not linked yet: a silent tick
    EXPECT_FALSE(holder->state().state.linked);
    // The one message is the copy notice from above; a tick that finds no link adds none.
    EXPECT_EQ(messages.size(), 1);

    // Someone posts the command in the group. linkValue() cuts the six characters of "/link " and
    // the test puts them back, so the value is the one the server generated.
    messenger("test/telegram/chat-message", {{"chat_id", "-1001234567890"}, {"text", ("/link " + linkValue()).toStdString()}});
    pollOnce();
    ASSERT_TRUE(waitUntil([this] { return holder->state().state.linked; }));
    EXPECT_EQ(holder->state().state.groupName, QStringLiteral("Phnom Penh Central Team"));
    // Once linked, the generated link is dropped and the poll ends, so later ticks have nothing to
    // announce.
    EXPECT_FALSE(holder->state().state.generatedGroupLink);
    EXPECT_FALSE(holder->linkPolling());
    await(holder->syncGroupLink());  // the button after the tick: no second announcement
    EXPECT_EQ(texts(true).count(QStringLiteral("Telegram group linked successfully!")), 1);
    EXPECT_TRUE(texts(false).isEmpty());
}

// A category link needs a linked store chat and separate routing. Its poll may end only for the
// category it was started for, and it closes the sheet and announces the link once.
TEST_F(TelegramHolder, ACategoryLinkClosesOnlyItsSheetOnceLinked) {
    linkStoreChat();
    makeHolder();
    await(holder->loadStatus());
    await(holder->setRoutingMode(TgRoutingMode::separate));
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("store-routing-mode")), QByteArray(R"({"mode":"separate"})"));
    // The count is kept so that choosing the mode already in force can be shown to send nothing.
    const int routingCalls = standin.requestCount(QStringLiteral("store-routing-mode"));
    await(holder->setRoutingMode(TgRoutingMode::separate));  // already in force: no call
    EXPECT_EQ(standin.requestCount(QStringLiteral("store-routing-mode")), routingCalls);

    await(holder->linkCategoryChat(QStringLiteral("order")));
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("generate-category-link")), QByteArray(R"({"category":"order"})"));
    ASSERT_EQ(sheets.size(), 1);
    // The copied command is kept for two uses: the sheet must have been opened with the same text,
    // and its value later completes the link.
    const QString command = QGuiApplication::clipboard()->text();
    EXPECT_EQ(sheets.first(), QStringLiteral("open order ") + command);
    EXPECT_EQ(holder->state().linkingCategory, QStringLiteral("order"));
    ASSERT_EQ(launcher->opened.size(), 1);  // the app took it
    EXPECT_TRUE(launcher->openedTexts().first().startsWith(QLatin1String("tg://resolve?domain=orvane_alerts_bot&startgroup=")));

    // The category poll is followed by its read of the notification preferences, not by the group
    // sync path that pollOnce() waits for by default.
    pollOnce(QStringLiteral("my/notifications/preferences"));
    EXPECT_EQ(sheets.size(), 1);
    // The low-stock chat does not end an order link.
    documents().update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(),
                       {{"categories", {{"low_stock", {{"chat_id", "-1005550001111"}}}}}});
    pollOnce(QStringLiteral("my/notifications/preferences"));
    EXPECT_EQ(sheets.size(), 1);
    // The bot is added with the start value instead of a pasted command. mid(6) leaves what
    // follows "/link ".
    messenger("test/telegram/bot-added", {{"chat_id", "-1009876543210"}, {"value", command.mid(6).toStdString()}});
    pollOnce(QStringLiteral("my/notifications/preferences"));
    ASSERT_TRUE(waitUntil([this] { return sheets.size() == 2; }));
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("open order ") + command, QStringLiteral("close")}));
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Order Notifications linked!")});
    EXPECT_FALSE(holder->categoryPolling());
    EXPECT_FALSE(holder->state().linkingCategory);
    EXPECT_EQ(holder->state().state.orderChat.chatId, QStringLiteral("-1009876543210"));
    // Ten more seconds on the clock must not bring the announcement a second time.
    clock->advance(10000);
    EXPECT_EQ(texts(true).size(), 1);

    // A sheet closed by the user stops the poll: a link made afterwards is not announced.
    messages.clear();
    await(holder->linkCategoryChat(QStringLiteral("low_stock")));
    // Stands for the page's report that the user has dismissed the sheet. The holder must stop its
    // poll on this call.
    holder->categorySheetClosed();
    EXPECT_FALSE(holder->categoryPolling());
    clock->advance(9000);
    EXPECT_TRUE(messages.isEmpty());

    await(holder->unlinkCategoryChat(QStringLiteral("order")));
    // The last request is a read of the preferences, so the unlinked state below is backed by the
    // server's answer.
    EXPECT_EQ(standin.requests().last().path.endsWith(QLatin1String("notifications/preferences")), true);
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Order Notifications unlinked")});
    EXPECT_FALSE(holder->state().state.orderChat.linked());
}

// The seller's writes succeed first, which gives the refused writes a known state to return to:
// low-stock alerts off and the language en.
TEST_F(TelegramHolder, SwitchesLanguageAndRoutingRollBackWhenRefused) {
    linkStoreChat();
    makeHolder();
    await(holder->loadStatus());
    await(holder->toggleLowStockAlerts(false));
    // Only the switch that was changed is sent, so the other alert settings are not written along
    // with it.
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("my/telegram/notifications")), QByteArray(R"({"enable_low_stock":false})"));
    await(holder->setLanguage(QStringLiteral("en")));
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("my/telegram/language")), QByteArray(R"({"language":"en"})"));
    EXPECT_FALSE(holder->state().state.lowStockAlerts);

    // Staff without the store's update right: every write is refused.
    signInAs(addSettingsReader(), demo::storePhnomPenhId());
    messages.clear();
    // Replaces all three hooks. The two for the sheet are left empty, as this test links no
    // category.
    holder->setHooks({[this](bool success, const QString &text) { messages.append({success, text}); }, {}, {}});
    // Kept without waiting, so that the next line sees the state before the server has answered.
    // Waiting afterwards shows the return to the old value.
    auto toggled = holder->toggleOrderAlerts(false);
    EXPECT_FALSE(holder->state().state.orderAlerts);  // at once
    await(std::move(toggled));
    EXPECT_TRUE(holder->state().state.orderAlerts);
    await(holder->toggleSaleTrackingAlerts(false));
    EXPECT_TRUE(holder->state().state.saleTrackingAlerts);
    await(holder->setLanguage(QStringLiteral("km")));
    // The rollback goes to the value before the refused call, en, and not to the default, km.
    EXPECT_EQ(holder->state().state.language, QStringLiteral("en"));
    // The three refused writes so far are rolled back without a message. The routing mode, next,
    // is rolled back and also gives the server's reason.
    EXPECT_TRUE(messages.isEmpty());
    await(holder->setRoutingMode(TgRoutingMode::separate));
    EXPECT_EQ(holder->state().state.routingMode, TgRoutingMode::allInOne);
    EXPECT_EQ(texts(false), QStringList{QStringLiteral("Missing permission store update")});

    // A refused disconnect keeps the link and says why.
    await(holder->unlink());
    EXPECT_TRUE(holder->state().state.linked);
    EXPECT_FALSE(holder->state().state.isLoading);
    EXPECT_EQ(holder->state().state.error, QStringLiteral("Missing permission store update"));
}

// Sending needs a linked chat but no alert that is switched on: the order alerts are off when the
// test message goes out.
TEST_F(TelegramHolder, TestMessageAndDisconnect) {
    makeHolder();
    await(holder->loadStatus());
    await(holder->sendTestNotification());  // no chat: no call
    EXPECT_EQ(standin.requestCount(QStringLiteral("store-test-notification")), 0);
    linkStoreChat();
    await(holder->loadStatus());
    await(holder->toggleOrderAlerts(false));
    await(holder->sendTestNotification());
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Test notification sent to your Telegram!")});
    EXPECT_FALSE(holder->state().sendingTest);
    const auto posted = await(api->get(QStringLiteral("test/telegram/messages")));
    ASSERT_TRUE(posted.data);
    EXPECT_EQ(posted.data->back().value("text", std::string()), "🔔 Test notification from Phnom Penh Central");

    holder->onChatIdChanged(QStringLiteral("-123"));
    messages.clear();
    await(holder->unlink());
    // Compares the whole state with a blank one, so a value left from the old chat would fail
    // here. The typed chat id lives outside that state and stays.
    EXPECT_EQ(holder->state().state, TgStoreState::blank());
    EXPECT_EQ(texts(true), QStringList{QStringLiteral("Telegram disconnected")});
    EXPECT_EQ(holder->chatIdText(), QStringLiteral("-123"));
    // A new load shows that the server has dropped the link too, not just the holder.
    await(holder->loadStatus());
    EXPECT_FALSE(holder->state().state.linked);
}

// The holder tries the app's address first when the link is one of the bot's group links, and
// falls back to the web address if the app refuses.
TEST_F(TelegramHolder, LinksOpenInTheMessengerAppWithTheValueEncodedElseOnTheWeb) {
    makeHolder();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(standin.port());
    struct Case {
        QString link;
        bool appRefused;
        QStringList opened;
    };
    // In the first case a%2Bb%26c%20d stands for "a+b&c d"; decoded in the app link, its & would
    // begin another parameter, so it must stay encoded. With the app refused, both addresses are
    // tried in order. A link without startgroup, or on another host, is opened as it is.
    const Case cases[] = {
        {base + QStringLiteral("orvane_alerts_bot?startgroup=a%2Bb%26c%20d"), false,
         {QStringLiteral("tg://resolve?domain=orvane_alerts_bot&startgroup=a%2Bb%26c%20d")}},
        {base + QStringLiteral("orvane_alerts_bot?startgroup=v1"), true,
         {QStringLiteral("tg://resolve?domain=orvane_alerts_bot&startgroup=v1"), base + QStringLiteral("orvane_alerts_bot?startgroup=v1")}},
        {base + QStringLiteral("orvane_alerts_bot"), false, {base + QStringLiteral("orvane_alerts_bot")}},
        {QStringLiteral("https://elsewhere.example/bot?startgroup=v1"), false, {QStringLiteral("https://elsewhere.example/bot?startgroup=v1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        launcher->opened.clear();
        launcher->refusedSchemes = c.appRefused ? QStringList{QStringLiteral("tg")} : QStringList{};
        // True also when the app refused, because the web address was then taken.
        EXPECT_TRUE(holder->openGroupBotLink(c.link));
        EXPECT_EQ(launcher->openedTexts(), c.opened);
    }
    // The path looks like a bot name, but the host is not the configured one, so no name is read.
    EXPECT_EQ(holder->botUsernameFromLink(QStringLiteral("https://elsewhere.example/bot")), std::nullopt);
    // The bot entry asks the app with an empty start value, then the web.
    launcher->opened.clear();
    launcher->refusedSchemes = {QStringLiteral("tg"), QStringLiteral("http")};
    EXPECT_FALSE(holder->openBotLink(holder->botWebLink()));
    EXPECT_EQ(launcher->openedTexts(),
              (QStringList{QStringLiteral("tg://resolve?domain=orvane_alerts_bot&start="), base + QStringLiteral("orvane_alerts_bot")}));
}

} // namespace telegram_store_body_state_test
