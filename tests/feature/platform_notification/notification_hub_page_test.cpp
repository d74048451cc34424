// The broadcast hub against the stand-in as the platform administrator: the tabs load once each
// and the action button follows them; a template made, changed and deleted through the editor
// with two buttons at most; a failed save keeps the editor; the page and the editor removed
// while their requests are held; the bare page without services; the screenshots.

#include "notification_screens_fixture.h"

#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "feature/platform_notification/presentation/compose_send_page.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/history_detail_page.h"
#include "shared/lazy_card_list.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "feature/platform_notification/presentation/template_editor_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

using namespace platform_notification;
using notification_screens_testing::NotificationScreens;
using testing_support::await;
using testing_support::waitUntil;

namespace notification_hub_page_test {

// Shared steps for the hub tests. The helpers read `hub` without a null check, so openHub has to
// run first, and again after a test has popped the page.
struct HubScreen : NotificationScreens {
    NotificationHubPage *hub = nullptr;

    NotificationHubPage *openHub() {
        hub = push<NotificationHubPage>(QStringLiteral("/platform-notifications"),
                                        [](QWidget *parent) { return new NotificationHubPage(parent); });
        return hub;
    }
    // A failed load counts as settled too, so a wait on this ends either way and the checks after
    // it tell which happened.
    bool templatesSettled() const {
        const auto status = hub->templateCubit()->state().status;
        return status == ViewStatus::success || status == ViewStatus::failure;
    }
    // Goes through a real click in the middle of the tab, so the tab bar's own change of index
    // drives the page.
    void pickTab(int index) {
        QTest::mouseClick(hub->tabBar(), Qt::LeftButton, {}, hub->tabBar()->tabRect(index).center());
    }
    // Null while some other page is on top, which lets the tests wait for the editor by polling
    // this.
    TemplateEditorPage *editor() const { return qobject_cast<TemplateEditorPage *>(navigator->currentPage()); }
    // Replaces the field's text by key presses, in whichever of the two edit widgets the field
    // has. QTest::keyClicks passes each character through Latin-1, so Khmer text cannot be entered
    // this way; the tests use setText for it.
    static void type(CustomTextField *field, const QString &text) {
        if (field->lineEdit()) {
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(), text);
        } else {
            field->plainTextEdit()->clear();
            QTest::keyClicks(field->plainTextEdit(), text);
        }
    }
    // Finds a card by the text of its name label; with duplicate names the first in list order
    // wins. The tests call this again after a reload instead of keeping the earlier card pointer,
    // which may no longer be valid.
    QWidget *cardNamed(const QString &name) const {
        for (QWidget *card : hub->templatesList()->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("templateName")); label && label->text() == name) return card;
        return nullptr;
    }
    // Cards without such a label are skipped, so the result can be shorter than the list of cards.
    // An empty result for "templateInactive" therefore means that no card carries the mark.
    QStringList cardTexts(const char *name) const {
        QStringList out;
        for (QWidget *card : hub->templatesList()->cards())
            if (auto *label = card->findChild<QLabel *>(QString::fromLatin1(name))) out << label->text();
        return out;
    }
    // Gives a null Json when no request matched, because last() must not be called on an empty
    // list. With several matches the latest body is the one returned.
    Json lastBody(const QString &method, const QString &suffix) const {
        const auto found = requestsTo(method, suffix);
        return found.isEmpty() ? Json() : Json::parse(found.last().body.toStdString());
    }
    // A template stored through the repository, the request log cleared afterwards.
    NotificationTemplate storeTemplate(const QString &name, bool active = true) {
        TemplatePayload payload;
        payload.name = name;
        payload.category = PlatformNotificationCategory::loyaltyReward;
        payload.title = {.en = name + QStringLiteral(" title"), .km = QStringLiteral("ចំណងជើង")};
        payload.message = {.en = QStringLiteral("Collect your points"), .km = QStringLiteral("សារ")};
        payload.isActive = active;
        auto stored = await(repository->createTemplate(payload));
        // Cleared after the awaited create, so the setup POST is not counted by the checks that
        // follow.
        standin.clearRequests();
        return stored;
    }
    // The locator's repository swapped for one whose history, under "long/", answers `count`
    // broadcasts titled "Broadcast <n>", newest first.
    void useLongHistory(int count) {
        Json entries = Json::array();
        for (int i = 0; i < count; ++i)
            entries.push_back({{"_id", "long" + std::to_string(i)},
                               {"category", "promotional"},
                               {"title", {{"en", "Broadcast " + std::to_string(i)}, {"km", ""}}},
                               {"message", {{"en", "Hello"}, {"km", ""}}},
                               {"target_type", "customer"},
                               {"status", "sent"},
                               {"estimated_audience", 10},
                               {"created_at", "2026-12-01T08:29:12.000Z"}});
        standin.server().router().add(QStringLiteral("GET"), QStringLiteral("long/super-admin/notifications/history"),
                                      standin::Access::of(standin::Caller::session),
                                      [entries](const standin::Request &) { return standin::envelope(entries); });
        // Fetched before the reset below, which empties the locator; the same object is registered
        // again afterwards.
        auto config = sl.get<AppConfig>();
        // A copy is changed, so the AppConfig in the locator keeps the normal address and just the
        // new repository's client uses the "long/" one.
        AppConfig longConfig = *config;
        longConfig.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("long/"));
        // The hub finds its repository through the locator, so this swap has to be done before
        // openHub.
        sl.reset();
        sl.registerSingleton<AppConfig>(config);
        sl.registerSingleton<ApiClient>(api);
        sl.registerSingleton<PlatformNotificationRepository>(
            std::make_shared<PlatformNotificationRepositoryImpl>(std::make_shared<ApiClient>(session, longConfig)));
    }
};

} // namespace notification_hub_page_test

using notification_hub_page_test::HubScreen;

TEST_F(HubScreen, EachTabLoadsOnceAndTheActionButtonFollowsIt) {
    openHub();
    ASSERT_TRUE(waitUntil([&] { return templatesSettled(); }));
    EXPECT_EQ(requestsTo("GET", "notifications/templates").size(), 1);
    // The history is loaded on demand: until its tab is picked there is no request and no cubit.
    EXPECT_TRUE(requestsTo("GET", "notifications/history").isEmpty());
    EXPECT_EQ(hub->historyCubit(), nullptr);
    EXPECT_EQ(hub->tabBar()->tabText(0), QStringLiteral("Templates"));
    EXPECT_EQ(hub->tabBar()->currentIndex(), 0);
    EXPECT_EQ(hub->actionButton()->text(), QStringLiteral("New template"));
    ASSERT_EQ(hub->templatesList()->mode(), NotificationHubList::Mode::list);
    // Compares the whole list in order, so an extra, missing or reordered card fails here.
    EXPECT_EQ(cardTexts("templateName"), (QStringList{QStringLiteral("Weekend flash sale"), QStringLiteral("Planned maintenance")}));
    EXPECT_EQ(cardTexts("templateTitle").first(), QStringLiteral("ការលក់បញ្ចុះតម្លៃចុងសប្តាហ៍")) << "the Khmer title first";

    pickTab(NotificationHubPage::historyTab);
    // Picking the tab creates the cubit during the click itself, hence no wait before this check.
    ASSERT_TRUE(hub->historyCubit());
    ASSERT_TRUE(waitUntil([&] { return hub->historyCubit()->state().status == ViewStatus::success; }));
    EXPECT_EQ(hub->actionButton()->text(), QStringLiteral("Send"));
    ASSERT_EQ(hub->historyList()->mode(), NotificationHubList::Mode::list);
    QStringList statuses;
    for (QWidget *card : hub->historyList()->cards()) statuses << card->findChild<QLabel *>(QStringLiteral("statusBadge"))->text();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Scheduled"), QStringLiteral("Partial"), QStringLiteral("Sent")}));
    pickTab(NotificationHubPage::templatesTab);
    pickTab(NotificationHubPage::historyTab);
    // The absence of a request cannot be waited for, so the test gives a stray second load 50 ms
    // to show up in the log before counting.
    QTest::qWait(50);
    EXPECT_EQ(requestsTo("GET", "notifications/history").size(), 1);
    EXPECT_EQ(requestsTo("GET", "notifications/templates").size(), 1);

    // The Send button opens the compose page; a plain back reloads nothing.
    QTest::mouseClick(hub->actionButton(), Qt::LeftButton);
    // Depth 3 is the first page, the hub and the page just opened.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("ComposeSendPage"));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    QTest::qWait(50);
    EXPECT_EQ(requestsTo("GET", "notifications/history").size(), 1);

    // Closing after a send reloads the history once.
    QTest::mouseClick(hub->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    auto *compose = qobject_cast<ComposeSendPage *>(navigator->currentPage());
    ASSERT_TRUE(compose);
    // The signal is raised by hand in place of a real send, so what is tested is the hub's
    // reaction alone: it reloads once the compose page has closed.
    Q_EMIT compose->sent();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // Two in total: the load when the tab was first picked and the one after the send.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("GET", "notifications/history").size() == 2; }));
}

// One template goes through its whole life here, so the parts depend on each other: the edit and
// the delete use the id that the server gave on creation, and the body checks rely on the values
// typed earlier.
TEST_F(HubScreen, TemplateMadeChangedAndDeletedThroughTheEditor) {
    openHub();
    ASSERT_TRUE(waitUntil([&] { return templatesSettled(); }));
    QTest::mouseClick(hub->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    TemplateEditorPage *page = editor();
    EXPECT_EQ(page->findChild<CustomAppBar *>()->titleLabel()->text(), QStringLiteral("New template"));
    EXPECT_EQ(page->saveButton()->label(), QStringLiteral("Create template"));
    EXPECT_TRUE(page->activeSwitch()->isChecked());

    // Nothing typed: each required field says so and nothing is sent.
    await(page->save());
    // save() was awaited, so the validation results are already in the fields. Just the name and
    // the two Khmer texts are required.
    EXPECT_EQ(page->nameField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(page->titleKmField()->errorText(), QStringLiteral("Khmer is required"));
    EXPECT_EQ(page->messageKmField()->errorText(), QStringLiteral("Khmer is required"));
    EXPECT_FALSE(page->titleEnField()->errorText());
    // Validation stops the save before the repository is reached, so the log holds no POST.
    EXPECT_TRUE(requestsTo("POST", "notifications/templates").isEmpty());

    // Typed with blanks at both ends to show trimming: the body checked below carries "Weekend
    // sale" without them, and the deep link is treated the same way.
    type(page->nameField(), QStringLiteral("  Weekend sale  "));
    page->titleKmField()->setText(QStringLiteral("ការលក់ចុងសប្តាហ៍"));
    type(page->titleEnField(), QStringLiteral("Weekend sale"));
    page->messageKmField()->setText(QStringLiteral("បញ្ចុះតម្លៃ"));
    type(page->deepLinkField(), QStringLiteral("  flash_sale?id=9  "));
    // The preview follows the fields as they change, without a save, and starts out in Khmer.
    EXPECT_EQ(page->preview()->titleLabel()->text(), QStringLiteral("ការលក់ចុងសប្តាហ៍"));
    QTest::mouseClick(page->englishToggle(), Qt::LeftButton);
    EXPECT_EQ(page->preview()->titleLabel()->text(), QStringLiteral("Weekend sale"));
    // The English message is still empty, so the placeholder appears although a Khmer message
    // exists.
    EXPECT_EQ(page->preview()->messageLabel()->text(), QStringLiteral("Notification message preview…")) << "no fallback to Khmer";
    QTest::mouseClick(page->khmerToggle(), Qt::LeftButton);

    // Two buttons at most; the one left after a delete keeps its id.
    QTest::mouseClick(page->addButtonButton(), Qt::LeftButton);
    // The first argument is the button's row, the second its field: 0 is the Khmer text, 1 the
    // English text and 2 the deep link, as the saved body below bears out.
    type(page->buttonField(0, 1), QStringLiteral("View"));
    EXPECT_EQ(page->preview()->buttonLabels().size(), 1);
    EXPECT_EQ(page->preview()->buttonLabels().first()->text(), QStringLiteral("View")) << "empty Khmer shows the English label";
    QTest::mouseClick(page->addButtonButton(), Qt::LeftButton);
    // With two rows present the limit is reached and the add button is hidden; the delete below
    // brings it back.
    EXPECT_FALSE(page->addButtonButton()->isVisible());
    page->buttonField(1, 0)->setText(QStringLiteral("ទិញ"));
    type(page->buttonField(1, 2), QStringLiteral("product?id=3"));
    // Deleting row 0 moves the second button to row 0. Its id stays "btn2" and its Khmer text
    // moves along with it; ids are not renumbered by position.
    QTest::mouseClick(page->buttonDelete(0), Qt::LeftButton);
    ASSERT_EQ(page->buttons().size(), 1);
    EXPECT_EQ(page->buttons().first().id, QStringLiteral("btn2"));
    EXPECT_TRUE(page->addButtonButton()->isVisible());
    EXPECT_EQ(page->buttonField(0, 0)->text(), QStringLiteral("ទិញ"));

    // QPointer turns null when the page is destroyed, so the test can wait for the editor to close
    // without touching a dead pointer.
    const QPointer<QWidget> created(page);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(gone(created));
    // The whole body is compared, not single fields. That also shows that a template without a
    // picture sends no image member, and that empty English texts are sent as empty strings.
    EXPECT_EQ(lastBody("POST", "notifications/templates").dump(),
              Json({{"name", "Weekend sale"},
                    {"category", "promotional"},
                    {"title", {{"en", "Weekend sale"}, {"km", "ការលក់ចុងសប្តាហ៍"}}},
                    {"message", {{"en", ""}, {"km", "បញ្ចុះតម្លៃ"}}},
                    {"deep_link", "flash_sale?id=9"},
                    {"action_buttons", Json::array({{{"id", "btn2"}, {"text", {{"en", ""}, {"km", "ទិញ"}}}, {"deep_link", "product?id=3"}}})},
                    {"is_active", true}})
                  .dump());
    // The list was reloaded through the shared holder before the editor closed.
    QWidget *card = cardNamed(QStringLiteral("Weekend sale"));
    // Checked without another wait: a card that appeared some time after the editor closed would
    // fail here.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("templateTitle"))->text(), QStringLiteral("ការលក់ចុងសប្តាហ៍"));
    // The template was saved as active, and neither of the two stored ones is inactive.
    EXPECT_TRUE(cardTexts("templateInactive").isEmpty());

    // Opening the card edits it; switching it off is saved and shown.
    QString id;
    // The id was made by the server, so it is read from the hub's loaded templates by name.
    for (const auto &item : hub->templateCubit()->state().templates)
        if (item.name == QStringLiteral("Weekend sale")) id = item.id;
    ASSERT_FALSE(id.isEmpty());
    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    page = editor();
    EXPECT_EQ(page->findChild<CustomAppBar *>()->titleLabel()->text(), QStringLiteral("Edit template"));
    EXPECT_EQ(page->saveButton()->label(), QStringLiteral("Save changes"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Weekend sale"));
    EXPECT_EQ(page->deepLinkField()->text(), QStringLiteral("flash_sale?id=9"));
    ASSERT_EQ(page->buttons().size(), 1);
    // The switch was on, so one click turns it off; the other fields are left as loaded.
    QTest::mouseClick(page->activeSwitch(), Qt::LeftButton);
    const QPointer<QWidget> edited(page);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(gone(edited));
    const Json put = lastBody("PUT", QStringLiteral("notifications/templates/") + id);
    EXPECT_EQ(put["is_active"], false);
    // The button's id survives loading and saving again instead of being made anew.
    EXPECT_EQ(put["action_buttons"][0]["id"], "btn2");
    // Exactly one mark among three cards: the one that was just switched off.
    EXPECT_EQ(cardTexts("templateInactive"), QStringList{QStringLiteral("• inactive")});
    card = cardNamed(QStringLiteral("Weekend sale"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("templateInactive")));

    // Cancelling the dialog sends nothing; confirming deletes, then the list reloads.
    auto *remove = card->findChild<QToolButton *>(QStringLiteral("templateDelete"));
    // The delete button sits inside the clickable card; its click must lead to the dialog.
    QTest::mouseClick(remove, Qt::LeftButton);
    ModalSheet *dialog = sheetNamed("deleteTemplateDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->content()->findChildren<QLabel *>().size() >= 2);
    QStringList dialogTexts;
    for (auto *label : dialog->content()->findChildren<QLabel *>()) dialogTexts << label->text();
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Delete template?")));
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("\"Weekend sale\" will be removed.")));
    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("deleteTemplateCancel")), Qt::LeftButton);
    // Leaves time for a wrongly sent DELETE to be logged before its absence is checked.
    QTest::qWait(50);
    EXPECT_TRUE(requestsTo("DELETE", QStringLiteral("notifications/templates/") + id).isEmpty());
    // Looked up afresh rather than through the earlier `card` and `remove` pointers.
    QTest::mouseClick(cardNamed(QStringLiteral("Weekend sale"))->findChild<QToolButton *>(QStringLiteral("templateDelete")), Qt::LeftButton);
    dialog = sheetNamed("deleteTemplateDialog");
    ASSERT_TRUE(dialog);
    // Several loads have happened by now, so the count is taken just before confirming and the
    // check below asks for one more than that.
    const int loads = int(requestsTo("GET", "notifications/templates").size());
    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("deleteTemplateConfirm")), Qt::LeftButton);
    // Waits for both signs of the reload: two cards left, which is the number the test began with,
    // and the deleted name gone.
    ASSERT_TRUE(waitUntil([&] { return hub->templatesList()->cards().size() == 2 && !cardNamed(QStringLiteral("Weekend sale")); }));
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("notifications/templates/") + id).size(), 1);
    EXPECT_EQ(requestsTo("GET", "notifications/templates").size(), loads + 1);
}

TEST_F(HubScreen, UploadedImageIsSavedByKeyAndRemovedImageIsLeftOut) {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("banner.png"));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(source));
    // This test pushes the editor without a hub, so it makes the cubit itself, shares it with the
    // page and closes it at the end.
    auto cubit = std::make_shared<TemplateCubit>(repository);
    auto *page = push<TemplateEditorPage>(QStringLiteral("/template"), [cubit](QWidget *parent) {
        // std::nullopt in place of a template makes this an editor for a new one.
        return new TemplateEditorPage(cubit, std::nullopt, parent);
    });
    EXPECT_EQ(page->imageAreaMode(), QStringLiteral("empty"));
    // Queues the path that the picker will give back, so no file dialog is involved when pickImage
    // runs.
    picker->answers << source;
    await(page->pickImage());
    ASSERT_EQ(page->imageAreaMode(), QStringLiteral("image"));
    const auto uploads = requestsTo("POST", "upload/single");
    ASSERT_EQ(uploads.size(), 1);
    // The upload body is searched as raw bytes, since it carries the file as well as the text
    // "notifications".
    EXPECT_TRUE(uploads.first().body.contains("notifications"));
    ASSERT_TRUE(page->imageKey());
    // The payload takes the key that came from the upload, not the local path of the picked file.
    EXPECT_EQ(page->buildPayload().image, page->imageKey());
    EXPECT_TRUE(page->preview()->pictureFrame());

    QTest::mouseClick(page->imageArea()->findChild<QToolButton *>(QStringLiteral("removeImage")), Qt::LeftButton);
    EXPECT_EQ(page->imageAreaMode(), QStringLiteral("empty"));
    // Removing the picture clears the key as well as the view; otherwise a later save would still
    // attach it.
    EXPECT_EQ(page->buildPayload().image, std::nullopt);
    EXPECT_EQ(page->preview()->pictureFrame(), nullptr);

    // A file that is no image: the message bar says so and the area stays as it was.
    const QString broken = folder.filePath(QStringLiteral("notes.png"));
    // The name ends in .png but the content is plain text, so the extension alone does not reveal
    // the problem.
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closed before the picker hands out the path, so the written bytes are flushed and can be
    // read.
    file.close();
    picker->answers << broken;
    await(page->pickImage());
    EXPECT_EQ(page->imageAreaMode(), QStringLiteral("empty"));
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    // Just the prefix is compared, because the rest depends on the reason for the failure.
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Upload failed: "))) << messages().last().toStdString();
    cubit->close();
}

TEST_F(HubScreen, FailedSaveKeepsTheEditorWithTheServersText) {
    // Stored before the hub opens, so the hub's first load already contains it.
    const NotificationTemplate stored = storeTemplate(QStringLiteral("Points week"), false);
    openHub();
    ASSERT_TRUE(waitUntil([&] { return hub->templatesList()->mode() == NotificationHubList::Mode::list; }));
    QWidget *card = cardNamed(QStringLiteral("Points week"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("categoryBox"))) << "no image address";
    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    TemplateEditorPage *page = editor();
    // The template was stored as inactive, so the switch must take its state from the template and
    // not from the default for new ones, which is on.
    EXPECT_FALSE(page->activeSwitch()->isChecked());
    EXPECT_EQ(page->categoryBox()->currentText(), QStringLiteral("Loyalty & Reward"));
    // Signed in as a seller now: the write is refused.
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    type(page->nameField(), QStringLiteral("Points month"));
    await(page->save());
    EXPECT_EQ(hub->templateCubit()->state().formStatus, ViewStatus::failure);
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    // The message bar shows the error text held by the cubit, with "Save failed" as the fallback
    // when there is none.
    EXPECT_EQ(messages().last(), hub->templateCubit()->state().formError.value_or(QStringLiteral("Save failed")));
    // A successful save closes the editor; after a failed one it has to stay on top with the typed
    // text, ready for another try.
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Points month"));
    EXPECT_FALSE(page->saveButton()->isLoading());
    // One PUT was logged, so the refusal came as an answer to a real request and the save was not
    // repeated.
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("notifications/templates/") + stored.id).size(), 1);
}

TEST_F(HubScreen, PageAndEditorRemovedWhileTheirRequestsAreHeld) {
    // Set before the hub opens, so that its very first load is caught.
    standin.holdAnswers(QStringLiteral("notifications/templates"));
    QPointer<QWidget> shown = openHub();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(hub->templatesList()->mode(), NotificationHubList::Mode::loading);
    navigator->pop();
    ASSERT_TRUE(gone(shown));
    // The count of 1 proves the answer was still pending when the page went. It now arrives for a
    // page that no longer exists, and the wait below lets any code that runs on it do so within
    // this test.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    QTest::qWait(50);

    // The editor goes while its save is held; the hub beneath it goes too.
    openHub();
    // This load settles normally, which shows that releasing the answers also ended the hold; it
    // is set again further down.
    ASSERT_TRUE(waitUntil([&] { return templatesSettled(); }));
    QTest::mouseClick(hub->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    TemplateEditorPage *page = editor();
    type(page->nameField(), QStringLiteral("Held"));
    page->titleKmField()->setText(QStringLiteral("ក"));
    page->messageKmField()->setText(QStringLiteral("ខ"));
    // Set after the hub has settled, so the one held answer belongs to the save and not to the
    // hub's own load.
    standin.holdAnswers(QStringLiteral("notifications/templates"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->saveButton()->isLoading());
    QPointer<QWidget> editorPage(page), hubPage(hub);
    // Takes away the editor and the hub in one go while the save is waiting.
    navigator->popToFirst();
    ASSERT_TRUE(gone(editorPage));
    ASSERT_TRUE(gone(hubPage));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    QTest::qWait(100);
    // A finished save normally closes its editor. Here the editor is already gone, so the late
    // answer must neither remove another page nor open one.
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(HubScreen, LongHistoryBuildsOnlyTheCardsInViewAndEachOpensItsOwnDetail) {
    // Has to come before openHub, because it replaces the repository the hub works with.
    useLongHistory(400);
    openHub();
    pickTab(NotificationHubPage::historyTab);
    ASSERT_TRUE(waitUntil([&] { return hub->historyList()->mode() == NotificationHubList::Mode::list; }));
    LazyCardList *rows = hub->historyList()->lazyList();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 400);
    // 800 px high window: about ten cards in view, one spare each side.
    const int shown = rows->builtCount();
    // A range rather than an exact number, since the height of a card is not fixed by this test.
    // What matters is that the count stays far below 400.
    EXPECT_GE(shown, 5);
    EXPECT_LE(shown, 16);
    // cards() lists the built cards, not all the rows.
    ASSERT_EQ(hub->historyList()->cards().size(), shown);
    EXPECT_EQ(hub->historyList()->cards().first()->findChild<QLabel *>(QStringLiteral("historyTitle"))->text(),
              QStringLiteral("Broadcast 0"));
    EXPECT_EQ(rows->rowWidget(300), nullptr);

    rows->showRow(300);
    // Read without processing events, so showRow has to build the target row before it returns.
    QWidget *far = rows->rowWidget(300);
    ASSERT_TRUE(far);
    // One window at the top and one around row 300. The 2 extra leave room for spare rows: at the
    // top of the list there is nothing above the view to build, but around row 300 there is.
    EXPECT_LE(rows->builtCount(), 2 * shown + 2) << "the rows scrolled past are not built";
    EXPECT_EQ(rows->rowWidget(150), nullptr);
    EXPECT_EQ(far->findChild<QLabel *>(QStringLiteral("historyTitle"))->text(), QStringLiteral("Broadcast 300"));
    QTest::mouseClick(far, Qt::LeftButton, {}, QPoint(far->width() / 2, 8));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    auto *detail = qobject_cast<HistoryDetailPage *>(navigator->currentPage());
    ASSERT_TRUE(detail);
    // Entry 300 was made with the id "long300", so this ties the clicked card to its own row and
    // not to its place among the built ones, which is far lower.
    EXPECT_EQ(detail->notification().id, QStringLiteral("long300"));
}

TEST(NotificationHubBare, WithoutTheRepositoryItShowsTheMissingServicePanel) {
    // No fixture fills the locator here and the reset clears whatever earlier tests registered.
    sl.reset();
    NotificationHubPage page;
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("missingService")));
    // Without the repository the page builds neither tabs nor cubit, so code using these accessors
    // must be ready for null.
    EXPECT_EQ(page.tabBar(), nullptr);
    EXPECT_EQ(page.templateCubit(), nullptr);
}

TEST(NotificationHistorySubtitle, TargetEstimateDeliveredAndTheFirstDateThatIsSet) {
    // The dates are made in local time and the expected texts show the same clock times, so the
    // result does not depend on the time zone of the machine.
    const QDateTime sent(QDate(2026, 5, 1), QTime(14, 30), Qt::LocalTime);
    const QDateTime scheduled(QDate(2026, 6, 2), QTime(8, 0), Qt::LocalTime);
    const QDateTime created(QDate(2026, 4, 3), QTime(23, 59), Qt::LocalTime);
    struct Case {
        PlatformNotificationTarget target;
        int estimate, delivered;
        std::optional<QDateTime> sentAt, scheduleAt, createdAt;
        const char *expected;
    };
    // The date shown is sentAt, else scheduleAt, else createdAt: the second case has all three and
    // shows May 1, the third lacks sentAt and shows Jun 2. A delivered count of 0 leaves out the
    // "sent" part, as in the third case, and with no date at all the text ends after the estimate.
    const Case cases[] = {
        {PlatformNotificationTarget::customer, 0, 0, {}, {}, {}, "Customers · ≈0"},
        {PlatformNotificationTarget::seller, 12, 1, sent, scheduled, created, "Sellers · ≈12 · sent 1 · May 1, 2:30 PM"},
        {PlatformNotificationTarget::both, 1200, 0, {}, scheduled, created, "Both · ≈1200 · Jun 2, 8:00 AM"},
        {PlatformNotificationTarget::both, 5, 0, {}, {}, created, "Both · ≈5 · Apr 3, 11:59 PM"},
    };
    for (const Case &c : cases) {
        PlatformNotification n;
        n.targetType = c.target;
        n.estimatedAudience = c.estimate;
        n.totalRecipients = c.delivered;
        n.sentAt = c.sentAt;
        n.scheduleAt = c.scheduleAt;
        n.createdAt = c.createdAt;
        // The expected texts contain "·" and "≈", which need decoding as UTF-8.
        EXPECT_EQ(historySubtitle(n), QString::fromUtf8(c.expected));
    }
}

// The cards carry no sheet of their own: the history list's one sheet gives every category's badge
// and every status's pill its tint and colour, and the texts their fonts.
TEST(NotificationHistoryCards, TakeTheirLookFromTheListSheet) {
    // Made without a parent, so the unique_ptr owns the list and deletes it together with its
    // cards.
    std::unique_ptr<NotificationHubList> list(makeHistoryList(nullptr));
    // The list builds just the rows in view, so the window is made tall enough for one card per
    // status.
    list->resize(900, 2200);
    list->show();
    QList<PlatformNotification> items;
    for (const PlatformNotificationStatus status : values<PlatformNotificationStatus>()) {
        PlatformNotification n;
        n.status = status;
        // items.size() is still the index of the item being made, so the categories repeat after
        // four: items 0 and 4 share one. The first four categories must exist for at() to be
        // valid.
        n.category = values<PlatformNotificationCategory>().at(items.size() % 4);
        n.title = {QStringLiteral("Card %1").arg(items.size()), {}};
        items << n;
    }
    // The callback holds its own copy of the items, since the list may call it again later for
    // rows not yet built.
    list->showRows(int(items.size()), [items](int row, QWidget *parent) { return historyCard(items.at(row), {}, parent); });
    ASSERT_TRUE(waitUntil([&] { return list->lazyList()->builtCount() == items.size(); }));

    // What a tint of `color` at `alpha` over the card's own background gives.
    const auto tinted = [](const QColor &under, const QColor &color, int alpha) {
        // Integer blend of one channel. White 255 under black 0 at alpha 31 gives (255 * 224 + 0 *
        // 31) / 255 = 224.
        const auto mix = [&](int a, int b) { return (a * (255 - alpha) + b * alpha) / 255; };
        return QColor(mix(under.red(), color.red()), mix(under.green(), color.green()), mix(under.blue(), color.blue()));
    };
    // Allows a difference of 3 per channel, as the painter may round its blend differently from
    // the integer sum above.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    for (int row = 0; row < items.size(); ++row) {
        QWidget *card = list->lazyList()->rowWidget(row);
        ASSERT_TRUE(card);
        const QImage image = card->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        // Takes a point in the card's logical coordinates, while the image is in device pixels: at
        // a ratio of 2, the point (100, 3) is read at (200, 6).
        const auto pixel = [&](QPoint at) { return image.pixelColor((QPointF(at) * scale).toPoint()); };
        // Sampled near the top edge at mid width as the card's plain background. The next check
        // confirms it, because the tints below are computed from this colour.
        const QColor under = pixel(QPoint(card->width() / 2, 3));
        EXPECT_TRUE(near(under, card->palette().color(QPalette::Base))) << row;

        auto *badge = card->findChild<QLabel *>(QStringLiteral("historyBadge"));
        auto *status = card->findChild<QLabel *>(QStringLiteral("statusBadge"));
        auto *title = card->findChild<QLabel *>(QStringLiteral("historyTitle"));
        auto *subtitle = card->findChild<QLabel *>(QStringLiteral("historySubtitle"));
        ASSERT_TRUE(badge && status && title && subtitle);
        const QColor category = PlatformNotificationCategoryX::color(items[row].category);
        // geometry() is relative to the parent, so this point is right as long as the badge is a
        // direct child of the card. The same holds for the status pill below.
        const QColor badgeAt = pixel(badge->geometry().topLeft() + QPoint(4, badge->height() / 2));
        EXPECT_TRUE(near(badgeAt, tinted(under, category, 31))) << row << " " << badgeAt.name().toStdString();
        const QColor statusColor = PlatformNotificationStatusX::color(items[row].status);
        const QColor pillAt = pixel(status->geometry().topLeft() + QPoint(3, status->height() / 2));
        EXPECT_TRUE(near(pillAt, tinted(under, statusColor, 36))) << row << " " << pillAt.name().toStdString();
        // The label has no colour set in code; the sheet's colour shows up in its palette once Qt
        // has polished the shown widget.
        EXPECT_EQ(status->palette().color(QPalette::WindowText), statusColor) << row;
        EXPECT_EQ(status->text(), PlatformNotificationStatusX::label(items[row].status));
        EXPECT_EQ(title->font().pixelSize(), 14);
        EXPECT_EQ(title->font().weight(), QFont::DemiBold);
        EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), QColor(0x757575));
    }
}
