// The chat-bot screens against the stand-in: from the settings tile to a linked group and back,
// the manual chat id, a category link in separate routing, the order-alert demonstration,
// disconnect, the tile's looks, leaving while a request is held, and screenshots.
#include "backend.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/store/presentation/order_actions_preview_card.h"
#include "feature/store/presentation/store_settings_page.h"
#include "feature/store/presentation/telegram_link_sections.h"
#include "feature/store/presentation/telegram_nav_tile.h"
#include "feature/store/presentation/telegram_store_body_state.h"
#include "feature/store/presentation/telegram_store_page.h"
#include "feature/store/store_module.h"
#include "marketplace_server.h"
#include "settings_preferences.h"
#include "store/document_store.h"
#include "store_standin_session.h"
#include "support/manual_refresh_clock.h"
#include "support/readable_controls.h"
#include "support/recording_url_launcher.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace telegram_store_page_test {

using namespace store;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct TelegramScreen : ::testing::Test, store_test_support::StoreStandinSession {
    QTemporaryDir files;
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    std::shared_ptr<testing_support::RecordingUrlLauncher> launcher = std::make_shared<testing_support::RecordingUrlLauncher>();
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    // Becomes null when the page is destroyed, which lets a test see that leaving really removed
    // it.
    QPointer<TelegramStorePage> page;

    // The locator is cleared first, because it outlives a single test. The shared services are
    // registered before registerStore(), and the sign-in comes before any screen is opened.
    void SetUp() override {
        // Both languages are loaded from the shipped files, so the expected texts are the ones
        // users see and the screenshots can switch to km without another load.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        sl.reset();
        sl.registerSingleton<ApiClient>(api);
        sl.registerSingleton<AuthService>(session);
        sl.registerSingleton<auth::AuthRepository>(authRepo);
        // Stored in the fixture's temporary directory, so no setting carries over from one test to
        // another.
        sl.registerSingleton<Preferences>(std::make_shared<SettingsPreferences>(files.filePath(QStringLiteral("p.ini"))));
        registerStore(sl);
        PluginRegistry::instance().set<UrlLauncher>(launcher);
        signInAs(demo::seller(), demo::storePhnomPenhId());
    }
    // The window goes first, as its pages hold services from the locator. The language is put back
    // because the screenshots end in km.
    void TearDown() override {
        testing_support::closeScreenWindow(host, navigator, nullptr);
        sl.reset();
        PluginRegistry::instance().set<UrlLauncher>(nullptr);
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void openWindow(QSize size) {
        host = new OverlayHost;
        navigator = new Navigator;
        host->setContent(navigator);
        host->resize(size);
        host->show();
        // A blank root page, so that the page under test has one beneath it to go back to.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    }
    // An assertion that fails in here ends only this helper; the test itself carries on with a
    // null page.
    void openPage(QSize size = {1440, 900}, StoreModel store = {}) {
        openWindow(size);
        // A copy of the pointer for the page builder, which then captures the clock itself and not
        // the fixture.
        auto manual = clock;
        page = qobject_cast<TelegramStorePage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/settings/telegram"), {}},
            [store, manual](QWidget *parent) { return new TelegramStorePage(store, parent, manual); }}));
        ASSERT_TRUE(page);
    }
    // Waits for the status to be read and for the section to be the one on show. The page is
    // checked each time, since it may be destroyed during the wait. On a timeout it gives false,
    // so callers assert it.
    bool waitShown(QWidget *section) {
        return waitUntil([this, section] {
            return page && !page->holder()->state().state.isLoading && section->isVisibleTo(page);
        });
    }
    // Changes the server only. Called before a page is opened, or followed by a reload if one is
    // open already.
    void linkStoreChat(const char *chatId = "-1001234567890") {
        await(api->put(QStringLiteral("my/telegram/store-chat-id"), {.data = standin::Json{{"chat_id", chatId}}}));
    }
    void messenger(const char *path, const standin::Json &body) { await(api->post(QString::fromLatin1(path), {.data = body})); }
    QStringList messages() const { return testing_support::shownMessages(host); }
    // Scrolls `target` into view first: a click lands where the window shows it.
    void click(QWidget *target) {
        // Climbs to the nearest scroll area and stops there; a target outside any scroll area is
        // clicked where it is.
        for (QWidget *up = target->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(target);
                break;
            }
        // Scrolling moves the target, so pending layout work is done before its position is used
        // for the click.
        settle();
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // Layout requests are delivered first and the remaining events after them, so that sizes and
    // visibility are up to date when a test clicks, compares or takes a picture.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // The tile may not exist yet right after the page is pushed, so it is searched for repeatedly.
    // Gives null after the timeout.
    TelegramNavTile *settingsTile() {
        TelegramNavTile *tile = nullptr;
        waitUntil([&] {
            tile = host->findChild<TelegramNavTile *>();
            return tile != nullptr;
        });
        return tile;
    }
    void openSettings(QSize size) {
        openWindow(size);
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/settings"), {}}, [](QWidget *parent) { return new StoreSettingsPage(parent); }});
    }
};

// Follows the whole way: the tile reads the status, opens the page, a group is linked there, and
// the tile reads the status again on return.
TEST_F(TelegramScreen, TheTileOpensThePageAGroupLinksAndTheTileTurnsGreenOnReturn) {
    openSettings({1440, 900});
    TelegramNavTile *tile = settingsTile();
    ASSERT_TRUE(tile);
    // Exactly one read belongs to the tile at this point. The tile's texts are checked only after
    // that request has gone out.
    ASSERT_TRUE(waitUntil([this] { return standin.requestCount(QStringLiteral("my/telegram/store-status")) == 1; }));
    settle();
    EXPECT_EQ(tile->titleText(), QStringLiteral("Connect Store Group"));
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Link a store group"));
    EXPECT_TRUE(tile->hintShown());

    click(tile->entry());
    page = qobject_cast<TelegramStorePage *>(navigator->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(page->unlinkedSection()));
    EXPECT_EQ(page->appBar()->statusText(), QStringLiteral("Not Connected"));
    click(page->unlinkedSection()->generateButton());
    ASSERT_TRUE(waitUntil([this] { return page->unlinkedSection()->readyCard() != nullptr; }));
    auto *card = page->unlinkedSection()->readyCard();
    // The card with the generated link takes the place of the button that made it.
    EXPECT_FALSE(page->unlinkedSection()->generateButton()->isVisibleTo(page));
    click(card->addBotButton());
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(launcher->opened.first().scheme(), QStringLiteral("tg"));

    // Asked before anything has happened in the group, so the button must say so and leave the
    // card in place.
    click(card->checkButton());
    ASSERT_TRUE(waitUntil([this] { return messages().contains(QStringLiteral("Not linked yet. Paste /link in the group, then tap Check again.")); }));
    // The value after the six characters of "/link "; the bot receives it as its start value.
    const QString value = page->holder()->state().state.generatedGroupCommand->mid(6);
    messenger("test/telegram/bot-added", {{"chat_id", "-1001234567890"}, {"value", value.toStdString()}});
    // The 3 s poll may see it first; then the card is gone already.
    if (auto *ready = page->unlinkedSection()->readyCard()) click(ready->checkButton());
    ASSERT_TRUE(waitShown(page->linkedSection()));
    EXPECT_TRUE(messages().contains(QStringLiteral("Telegram group linked successfully!")));
    EXPECT_EQ(page->appBar()->statusText(), QStringLiteral("✅ Connected"));
    EXPECT_EQ(page->appBar()->lineText(), QStringLiteral("Store Group Connected"));
    // The tooltip carries the full line with the group name, so it is compared instead of the
    // label's own text.
    EXPECT_EQ(page->linkedSection()->channelType()->toolTip(), QStringLiteral("Store Group • Phnom Penh Central Team"));
    EXPECT_EQ(page->linkedSection()->channelChatId()->text(), QStringLiteral("Chat ID: -1001234567890"));

    // Taken before going back, because the open page has read the status as well. The return must
    // add exactly one read.
    const int reads = standin.requestCount(QStringLiteral("my/telegram/store-status"));
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // Processing events in a loop does not carry out deferred deletions, so they are sent by
        // hand. Until then the page would still exist and the pointer below would not be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tile->linked();
    }));
    EXPECT_FALSE(page);
    EXPECT_EQ(standin.requestCount(QStringLiteral("my/telegram/store-status")), reads + 1);
    EXPECT_EQ(tile->titleText(), QStringLiteral("Telegram Connected"));
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Store Group Connected"));
    EXPECT_FALSE(tile->hintShown());
}

// The tile's texts depend on the kind of chat as well as on the link, and a read that fails must
// not turn a linked tile back.
TEST_F(TelegramScreen, TileLooksFollowTheStatusAndAFailedReadKeepsThem) {
    linkStoreChat("7012345678");  // a person's own chat with the bot
    openSettings({1280, 800});
    TelegramNavTile *tile = settingsTile();
    ASSERT_TRUE(tile);
    ASSERT_TRUE(waitUntil([&] { return tile->linked(); }));
    EXPECT_EQ(tile->titleText(), QStringLiteral("Telegram Connected"));
    // For a private chat the second line repeats the title; "Store Group Connected" is kept for
    // groups.
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Telegram Connected"));
    // "linked" as text is not linked; an unreadable answer changes nothing.
    auto &documents = standin.server().backend().documents();
    // A number as chat_type makes the answer unreadable, so the tile keeps showing the last good
    // status.
    documents.update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"chat_type", 5}});
    await(tile->checkStatus());
    EXPECT_TRUE(tile->linked());
    // chat_type becomes text again in the same update, so this answer can be read. The tile then
    // changes because of "linked" alone, which is text and not true.
    documents.update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"linked", "true"}, {"chat_type", "group"}});
    await(tile->checkStatus());
    EXPECT_FALSE(tile->linked());
    EXPECT_EQ(tile->titleText(), QStringLiteral("Connect Store Group"));
    EXPECT_TRUE(tile->hintShown());
}

// Checks the state of the buttons around the verification: the link button follows the verified
// id, not the mere presence of text.
TEST_F(TelegramScreen, TheManualChatIdIsVerifiedBeforeItCanBeLinked) {
    openPage({1440, 900}, StoreModel{.telegramChatId = QStringLiteral("-1009876543210")});
    auto *section = page->unlinkedSection();
    ASSERT_TRUE(waitShown(section));
    EXPECT_EQ(section->chatIdField()->text(), QStringLiteral("-1009876543210"));
    // The field is already filled from the store, but a stored id counts as unverified too.
    EXPECT_FALSE(section->linkButton()->isEnabled());
    // The answer is held back so that the busy state can be looked at; otherwise it could be over
    // before the checks below.
    standin.holdAnswers(QStringLiteral("store-verify-chat"));
    click(section->verifyButton());
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    EXPECT_FALSE(section->verifyButton()->isEnabled());
    EXPECT_EQ(section->verifyButton()->text(), QStringLiteral("Verifying..."));
    // Only the button is locked during the check; the field can still be edited.
    EXPECT_TRUE(section->chatIdField()->lineEdit()->isEnabled());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([section] { return section->verifiedBox()->isVisibleTo(section); }));
    EXPECT_EQ(section->verifiedTitle()->text(), QStringLiteral("PP01 Orders"));
    EXPECT_EQ(section->verifiedDetail()->text(), QStringLiteral("ID: -1009876543210 • group"));
    EXPECT_TRUE(section->linkButton()->isEnabled());
    EXPECT_TRUE(section->verifiedMark()->isVisibleTo(section));

    // One more digit makes it another id, so the box and the link button must go at once, without
    // a request.
    QTest::keyClick(section->chatIdField()->lineEdit(), Qt::Key_1);
    EXPECT_FALSE(section->verifiedBox()->isVisibleTo(section));
    EXPECT_FALSE(section->linkButton()->isEnabled());
    // The text is the verified id again. The test still presses Verify and waits for the link
    // button before it links.
    QTest::keyClick(section->chatIdField()->lineEdit(), Qt::Key_Backspace);
    click(section->verifyButton());
    ASSERT_TRUE(waitUntil([section] { return section->linkButton()->isEnabled(); }));
    click(section->linkButton());
    ASSERT_TRUE(waitShown(page->linkedSection()));
    EXPECT_TRUE(messages().contains(QStringLiteral("Telegram linked successfully!")));
    EXPECT_EQ(page->linkedSection()->channelType()->toolTip(), QStringLiteral("Store Group • PP01 Orders"));
}

// The field filters nothing while typing. The text is judged when Verify is pressed, and the
// complaint stands under the field.
TEST_F(TelegramScreen, TheChatIdTakesEveryKeyAndTextThatIsNoIdIsRefusedUnderTheField) {
    openPage();
    auto *section = page->unlinkedSection();
    ASSERT_TRUE(waitShown(section));
    auto *edit = section->chatIdField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("-100987654321x"));
    EXPECT_EQ(edit->text(), QStringLiteral("-100987654321x"));  // nothing is filtered out
    click(section->verifyButton());
    settle();
    EXPECT_FALSE(section->chatIdMessage()->text().isEmpty());
    // A fixed pause: a request sent by mistake would have time to arrive before the count is
    // checked.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(standin.requestCount(QStringLiteral("store-verify-chat")), 0);

    struct Case {
        const char *typed;
        const char *sent;
    };
    // The grouped form -1,009,876,543,210 is sent without its commas, as -1009876543210, and both
    // forms must reach the same chat.
    for (const Case c : {Case{"-1009876543210", "-1009876543210"}, Case{"-1,009,876,543,210", "-1009876543210"}}) {
        SCOPED_TRACE(c.typed);
        // Cleared with keys as a user would do it, so the field's own change handling runs. That
        // is also what removes the message of the refused text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_TRUE(section->chatIdMessage()->text().isEmpty());
        const int before = standin.requestCount(QStringLiteral("store-verify-chat"));
        click(section->verifyButton());
        ASSERT_TRUE(waitUntil([&] { return section->verifiedBox()->isVisibleTo(section); }));
        EXPECT_EQ(standin.requestCount(QStringLiteral("store-verify-chat")), before + 1);
        // The expected body is put together from the id that should be sent, not from the typed
        // text.
        EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("store-verify-chat")),
                  QByteArray(R"({"chat_id":")") + c.sent + QByteArray(R"("})"));
        // Cleaning the id for the request must not rewrite what the user sees in the field.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
    }
}

// A desktop where nothing takes the messenger's links: every address is refused.
TEST_F(TelegramScreen, ALinkNothingCanOpenIsSaidAndOfferedToCopy) {
    launcher->refusedSchemes = {QStringLiteral("tg"), QStringLiteral("http"), QStringLiteral("https")};
    openPage();
    ASSERT_TRUE(waitShown(page->unlinkedSection()));
    click(page->unlinkedSection()->generateButton());
    ASSERT_TRUE(waitUntil([this] { return page->unlinkedSection()->readyCard() != nullptr; }));
    auto *card = page->unlinkedSection()->readyCard();
    // The box with the link appears only after an attempt to open it has failed.
    EXPECT_FALSE(card->unopenedBox()->isVisibleTo(page));
    click(card->addBotButton());
    ASSERT_EQ(launcher->opened.size(), 2);  // the app, then the web
    ASSERT_TRUE(waitUntil([this] {
        return messages().contains(QStringLiteral("Could not open Telegram. Copy the /link command and add the bot manually."));
    }));
    settle();
    ASSERT_TRUE(card->unopenedBox()->isVisibleTo(page));
    // The link is shown in a line edit, where it can be selected, and must equal the card's link
    // in full.
    auto *linkText = card->unopenedBox()->findChild<QLineEdit *>(QStringLiteral("tgUnopenedLinkText"));
    ASSERT_TRUE(linkText);
    EXPECT_EQ(linkText->text(), card->link());  // whole, not cut
    testing_support::saveScreenshot(host, QStringLiteral("telegram_link_not_opened.png"));
    click(card->unopenedBox()->findChild<QPushButton *>(QStringLiteral("tgCopyLink")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), card->link());
    EXPECT_TRUE(waitUntil([this] { return messages().contains(QStringLiteral("Link copied")); }));
    // Cancelling removes the card, so the page is back at the start before the store is linked
    // from outside.
    click(card->cancelButton());
    ASSERT_TRUE(waitUntil([this] { return page->unlinkedSection()->readyCard() == nullptr; }));

    // A category link: the sheet does not claim the messenger opened and offers the link.
    linkStoreChat();
    // The store was linked on the server while the page was open, so the page has to read its
    // status again. The load is not awaited; waitShown() below waits for its result.
    detached(page->holder()->retryLoad(), "[test]");
    auto *linked = page->linkedSection();
    ASSERT_TRUE(waitShown(linked));
    click(linked->routingChip(TgRoutingMode::separate));
    click(linked->row(1).generate);
    QPointer<ModalSheet> sheet = testing_support::waitForSheetNamed(host, QStringLiteral("CategoryLinkProgressSheet"));
    ASSERT_TRUE(sheet);
    // All the label texts of the sheet are gathered, so the absence of a sentence can be checked
    // wherever it might stand.
    QStringList said;
    for (auto *label : sheet->findChildren<QLabel *>()) said << label->text();
    EXPECT_FALSE(said.contains(QStringLiteral("Telegram opened — pick a group and add the bot")));
    // Compared through the text key, so the check follows the shipped wording for the step that
    // asks the user to open the link.
    EXPECT_TRUE(said.contains(i18n(QStringLiteral("store.telegram_step_open_link"))));
    // Ends the opening movement, so the picture shows the sheet in its final place.
    sheet->finishAnimationForTesting();
    testing_support::saveScreenshot(host, QStringLiteral("telegram_category_link_not_opened.png"));
    auto *sheetLink = sheet->findChild<QLineEdit *>(QStringLiteral("tgUnopenedLinkText"));
    ASSERT_TRUE(sheetLink);
    EXPECT_TRUE(sheetLink->text().contains(QLatin1String("startgroup=")));
    EXPECT_TRUE(messages().contains(QStringLiteral("Could not open Telegram. Add the bot manually and paste the /link command from your clipboard.")));
}

// Goes from the routing choice to a linked order chat and back to an unlinked one. Row 0 is the
// primary chat and row 1 the order notifications.
TEST_F(TelegramScreen, ACategoryLinkInSeparateRoutingClosesItsSheetWithOneMessage) {
    linkStoreChat();
    openPage();
    auto *linked = page->linkedSection();
    ASSERT_TRUE(waitShown(linked));
    EXPECT_FALSE(linked->separateCard()->isVisibleTo(page));
    click(linked->routingChip(TgRoutingMode::separate));
    EXPECT_TRUE(linked->separateCard()->isVisibleTo(page));  // at once
    EXPECT_EQ(linked->row(0).status->text(), QStringLiteral("Primary chat (auto)"));
    EXPECT_EQ(linked->row(1).status->text(), QStringLiteral("Not linked"));
    click(linked->row(1).generate);
    QPointer<ModalSheet> sheet = testing_support::waitForSheetNamed(host, QStringLiteral("CategoryLinkProgressSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("tgProgressTitle"))->text(), QStringLiteral("Linking Order Notifications"));
    // Only the row being linked shows that it is busy; the row below keeps its button.
    EXPECT_TRUE(linked->row(1).busy->isVisibleTo(page));
    EXPECT_TRUE(linked->row(2).generate->isVisibleTo(page));
    // The copied command is used only while no order chat is linked. Otherwise the text is empty
    // and the next line stops the test.
    const QString command = page->holder()->state().state.orderChat.linked() ? QString() : QGuiApplication::clipboard()->text();
    ASSERT_TRUE(command.startsWith(QLatin1String("/link ")));

    messenger("test/telegram/chat-message", {{"chat_id", "-1009876543210"}, {"text", command.toStdString()}});
    // The page was given the manual clock, so this one step is the poll tick that finds the new
    // chat.
    clock->advance(TelegramStoreBodyState::pollIntervalMs);
    // The sheet may have been deleted already or may still be closing; either counts as closed.
    ASSERT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); }));
    ASSERT_TRUE(waitUntil([&] { return linked->row(1).status->text() == QLatin1String("-1009876543210"); }));
    EXPECT_EQ(messages().count(QStringLiteral("Order Notifications linked!")), 1);
    EXPECT_TRUE(navigator->currentPage() == page);  // only the sheet closed
    // More ticks and a pause after the success: the poll must have ended, so the message is not
    // repeated and the page is not closed along with the sheet.
    clock->advance(6000);
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(messages().count(QStringLiteral("Order Notifications linked!")), 1);
    EXPECT_TRUE(linked->row(1).unlink->isVisibleTo(page));

    click(linked->row(1).unlink);
    ModalSheet *dialog = testing_support::waitForSheetNamed(host, QStringLiteral("TelegramCategoryUnlinkDialog"));
    ASSERT_TRUE(dialog);
    // Clicked directly, as the dialog lies over the page and not in its scroll area. The unlink is
    // done only after this confirmation.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("tgCategoryUnlinkConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return linked->row(1).status->text() == QLatin1String("Not linked"); }));
    EXPECT_TRUE(messages().contains(QStringLiteral("Order Notifications unlinked")));
}

// The preview buttons only show what would happen in the messenger. A tap starts the two seconds
// again instead of leaving the first tap's time running.
TEST_F(TelegramScreen, TheDemonstrationResetsTwoSecondsAfterTheLastTap) {
    linkStoreChat();
    openPage();
    ASSERT_TRUE(waitShown(page->linkedSection()));
    auto *card = page->linkedSection()->previewCard();
    // Looking at the order is not a decision, so no action is selected.
    click(card->viewButton());
    EXPECT_FALSE(card->selectedAction());
    click(card->acceptButton());
    EXPECT_EQ(card->banner()->text(), QStringLiteral("✅ In Telegram: Order will be Accepted and customer notified automatically!"));
    // The second tap comes at 1500 ms. At 3000 ms the first tap's two seconds are long over, but
    // only 1500 ms have passed since the second, so the banner stays. It goes at 3500 ms, two
    // seconds after the last tap.
    clock->advance(1500);
    click(card->rejectButton());
    EXPECT_EQ(card->banner()->text(), QStringLiteral("❌ In Telegram: Order will be Rejected and customer notified automatically!"));
    clock->advance(1500);
    EXPECT_TRUE(card->banner()->isVisibleTo(card));
    clock->advance(500);
    EXPECT_FALSE(card->banner()->isVisibleTo(card));
    EXPECT_FALSE(card->selectedAction());
    // Hours have two digits and run to 24, without a morning or evening mark.
    EXPECT_EQ(OrderActionsPreviewCard::timeNow(QTime(9, 5)), QStringLiteral("09:05"));
    EXPECT_EQ(OrderActionsPreviewCard::timeNow(QTime(21, 30)), QStringLiteral("21:30"));
}

// The first half shows that nothing is sent until the question is confirmed; the second that a
// status which cannot be read leads to the error view.
TEST_F(TelegramScreen, DisconnectAsksFirstAndAFailedLoadOffersARetry) {
    linkStoreChat();
    openPage();
    auto *linked = page->linkedSection();
    ASSERT_TRUE(waitShown(linked));
    click(linked->disconnectButton());
    ModalSheet *dialog = testing_support::waitForSheetNamed(host, QStringLiteral("TelegramDisconnectDialog"));
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("tgDisconnectCancel")), Qt::LeftButton);
    // Gives a request sent in spite of the cancel time to arrive before the count is checked.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(standin.requestCount(QStringLiteral("store-unlink")), 0);
    click(linked->disconnectButton());
    dialog = testing_support::waitForSheetNamed(host, QStringLiteral("TelegramDisconnectDialog"));
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("tgDisconnectConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitShown(page->unlinkedSection()));
    EXPECT_TRUE(messages().contains(QStringLiteral("Telegram disconnected")));

    // A status that cannot be read shows an error with a retry, not the linking screens.
    testing_support::closeScreenWindow(host, navigator, nullptr);
    auto &documents = standin.server().backend().documents();
    // A number as group_name makes the answer unreadable, though the store is marked as linked.
    documents.update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"linked", true}, {"group_name", 7}});
    openPage({560, 1000});
    ASSERT_TRUE(waitUntil([this] { return page->errorView()->isVisibleTo(page); }));
    auto *error = page->errorView()->findChild<ErrorView *>();
    ASSERT_TRUE(error && error->retryButton());
    EXPECT_FALSE(page->unlinkedSection()->isVisibleTo(page));
    // Replaces only the group name; "linked" stays true, so the retry must lead to the linked
    // section and not to the linking screens.
    documents.update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(), {{"group_name", "Team"}});
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(waitShown(page->linkedSection()));
}

// Checks the painted result, since a switch or an icon can have the right state and still look
// wrong.
TEST_F(TelegramScreen, AlertSwitchesAreSwitchesAndALinkedGroupsActionsShowTheirIcons) {
    // The application's look applies as long as this object lives, which is until the end of the
    // test.
    testing_support::AppLookScope look;
    linkStoreChat();
    // Routing mode and order chat are set before the page opens, so row 1 shows its replace and
    // unlink actions from the first load.
    await(api->put(QStringLiteral("my/telegram/store-routing-mode"), {.data = standin::Json{{"mode", "separate"}}}));
    standin.server().backend().documents().update(QStringLiteral("telegram_store_links"), demo::storePhnomPenhId(),
                                                  {{"categories", {{"order", {{"chat_id", "-1009876543210"}}}}}});
    openPage();
    auto *linked = page->linkedSection();
    ASSERT_TRUE(waitShown(linked));
    ASSERT_TRUE(waitUntil([&] { return linked->row(1).unlink->isVisibleTo(page); }));
    settle();

    // A thumb on a track: right and in the accent when on, left and white when off.
    const auto colourAt = [](QWidget *w, double x) { return w->grab().toImage().pixelColor(int(w->width() * x), w->height() / 2); };
    // Each colour channel may differ by less than 40, which leaves room for smoothed edges.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
    };
    auto *orders = linked->alertSwitch(0);
    ASSERT_TRUE(orders->isChecked());
    // At least one and a half times as wide as high; a height of 20 asks for a width of 30. A
    // square check box would fail.
    EXPECT_GE(orders->width(), orders->height() * 3 / 2);
    // The samples are taken at half the height. When on, the thumb covers 75% of the width and has
    // the accent colour, while 25% must show another one.
    EXPECT_TRUE(near(colourAt(orders, 0.75), QColor(0x2C, 0xA5, 0xE0))) << colourAt(orders, 0.75).name().toStdString();
    EXPECT_FALSE(near(colourAt(orders, 0.25), colourAt(orders, 0.75)));
    click(orders);
    ASSERT_FALSE(orders->isChecked());
    settle();
    // After the click the thumb has moved to the left and turned white, so the sample is taken at
    // 30%; the right side now shows the track.
    EXPECT_TRUE(near(colourAt(orders, 0.3), Qt::white)) << colourAt(orders, 0.3).name().toStdString();
    EXPECT_FALSE(near(colourAt(orders, 0.8), Qt::white)) << colourAt(orders, 0.8).name().toStdString();  // the track
    ASSERT_TRUE(waitUntil([this] { return standin.requestCount(QStringLiteral("my/telegram/notifications")) == 1; }));
    // Only the switch that was clicked is in the body.
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), QStringLiteral("my/telegram/notifications")), QByteArray(R"({"order_updates":false})"));

    // The replace and unlink actions: a glyph that stands out from its face, not a filled blob.
    for (QPushButton *action : {linked->row(1).replace, linked->row(1).unlink}) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_FALSE(action->icon().isNull());
        // Pixels of the glyph that stand apart from the face by 3 to 1 at least, as the window
        // shows it: the card behind the button included.
        EXPECT_GE(testing_support::inkPixels(linked->separateCard(), action, 3.0), 20);
        // These buttons show only a glyph, so the tooltip has to carry the words.
        EXPECT_FALSE(action->toolTip().isEmpty());
    }
}

// The window is closed while the status request is still unanswered, and the answer arrives
// afterwards. It must not reach widgets that no longer exist.
TEST_F(TelegramScreen, LeavingWhileTheStatusIsHeldIsSafe) {
    standin.holdAnswers(QStringLiteral("my/telegram/store-status"));
    openPage();
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->loadingView()->isVisibleTo(page));
    testing_support::closeScreenWindow(host, navigator, nullptr);
    standin.releaseHeldAnswers();
    // Time for the late answer to be handled, so that a fault in doing so would show up within
    // this test.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(page);
}

// Takes the pictures of each state in two languages and two window sizes, four rounds in all. Each
// state gets a window of its own, and the server is changed between windows.
TEST_F(TelegramScreen, Screenshots) {
    // Style sheet and palette belong to the whole application, so they are kept here and put back
    // after the last round.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            const QString suffix = QStringLiteral("%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height());
            // The round before ended with a linked store, so each one starts by unlinking it.
            await(api->del(QStringLiteral("my/telegram/store-unlink")));
            openSettings(size);
            TelegramNavTile *tile = settingsTile();
            ASSERT_TRUE(tile);
            // The count runs on over the rounds, so the fixed pause after it is what gives this
            // round's status time to reach the tile.
            waitUntil([&] { return standin.requestCount(QStringLiteral("store-status")) > 0; });
            waitUntil([] { return false; }, std::chrono::milliseconds(300));
            host->findChild<QScrollArea *>()->ensureWidgetVisible(tile);
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_tile_unlinked_") + suffix);
            testing_support::closeScreenWindow(host, navigator, nullptr);

            openPage(size);
            ASSERT_TRUE(waitShown(page->unlinkedSection()));
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_not_linked_") + suffix);
            click(page->unlinkedSection()->generateButton());
            ASSERT_TRUE(waitUntil([this] { return page->unlinkedSection()->readyCard() != nullptr; }));
            // Called directly instead of through a click, so that the picture shows the card after
            // its command was copied.
            page->unlinkedSection()->readyCard()->copyLinkCommand();
            settle();
            page->scrollArea()->ensureWidgetVisible(page->unlinkedSection()->readyCard());
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_link_ready_") + suffix);
            testing_support::closeScreenWindow(host, navigator, nullptr);

            // Linked on the server while no window is open, so the next page reads it with its
            // first load.
            linkStoreChat();
            await(api->put(QStringLiteral("my/telegram/store-routing-mode"), {.data = standin::Json{{"mode", "separate"}}}));
            openPage(size);
            ASSERT_TRUE(waitShown(page->linkedSection()));
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_linked_") + suffix);
            auto *linked = page->linkedSection();
            page->scrollArea()->ensureWidgetVisible(linked->separateCard());
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_linked_channels_") + suffix);
            // The tap shows the banner, and the clock is not moved afterwards, so it cannot
            // disappear before the picture is taken.
            click(linked->previewCard()->acceptButton());
            page->scrollArea()->ensureWidgetVisible(linked->previewCard(), 0, 0);
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_linked_demo_") + suffix);
            page->scrollArea()->ensureWidgetVisible(linked->disconnectButton());
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_linked_settings_") + suffix);
            testing_support::closeScreenWindow(host, navigator, nullptr);

            openSettings(size);
            tile = settingsTile();
            ASSERT_TRUE(tile);
            // Unlike the unlinked picture, this one can wait for a visible change, as a new tile
            // is not linked until its status has been read.
            ASSERT_TRUE(waitUntil([&] { return tile->linked(); }));
            host->findChild<QScrollArea *>()->ensureWidgetVisible(tile);
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("telegram_tile_linked_") + suffix);
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace telegram_store_page_test
