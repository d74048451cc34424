// The store settings page through the "/settings" page against the stand-in: saving the profile
// with images, a failed save, the Bakong card's arrangements and its delete path, the rights of a
// staff account, and leaving the page while a request is held.
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/overlay_host.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "feature/store/presentation/bakong_accounts_card.h"
#include "feature/store/presentation/bakong_accounts_cubit.h"
#include "feature/store/presentation/store_cubit.h"
#include "feature/store/presentation/store_settings_page.h"
#include "feature/store/presentation/store_settings_parts.h"
#include "feature/store/presentation/telegram_nav_tile.h"
#include "feature/store/store_module.h"
#include "marketplace_server.h"
#include "backend.h"
#include "seed/store_seed.h"
#include "settings_preferences.h"
#include "store/upload_store.h"
#include "store_standin_session.h"
#include "store_test_images.h"
#include "support/djpeg_reader.h"
#include "support/picking_file_dialogs.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace store_settings_page_test {

using namespace store;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct StoreSettingsScreen : ::testing::Test, store_test_support::StoreStandinSession {
    QTemporaryDir files;
    std::shared_ptr<SettingsPreferences> preferences;
    // Takes the place of the system's file choice: tests put paths into answers, and opened tells
    // whether the page asked at all.
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    // Empty until signInWithRights has run; openPage provides it to the host only when it is set.
    std::shared_ptr<permission::PermissionCubit> permissions;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    // A QPointer turns null by itself when the page is deleted, which the tests of leaving the
    // page wait for.
    QPointer<StoreSettingsPage> page;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        // An ini file in the test's own directory, so the preferences start empty and are gone
        // after the test.
        preferences = std::make_shared<SettingsPreferences>(files.filePath(QStringLiteral("preferences.ini")));
        // The locator is shared by the whole process, so whatever an earlier test registered goes
        // first.
        sl.reset();
        sl.registerSingleton<ApiClient>(api);
        sl.registerSingleton<AuthService>(session);
        sl.registerSingleton<auth::AuthRepository>(authRepo);
        sl.registerSingleton<Preferences>(preferences);
        registerStore(sl);
        PluginRegistry::instance().set<FileDialogs>(dialogs);
    }
    // The window goes first, while the services its pages use are still registered. The file
    // dialogs and the language are process-wide and are set back so that the next test does not
    // inherit them.
    void TearDown() override {
        testing_support::closeScreenWindow(host, navigator, permissions);
        sl.reset();
        PluginRegistry::instance().set<FileDialogs>(nullptr);
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Signing in comes first, because the permissions are loaded through the session it sets up.
    void signInWithRights(const demo::Account &account) {
        signInAs(account, demo::storePhnomPenhId());
        permissions = testing_support::loadedPermissions(api, session);
    }
    void openPage(QSize size = {1440, 900}) {
        host = new OverlayHost;
        // Provided before the first page is pushed, so that a page can already look it up while it
        // is being built.
        if (permissions) HolderScope::provide<permission::PermissionCubit>(host, permissions);
        navigator = new Navigator;
        host->setContent(navigator);
        host->resize(size);
        host->show();
        // An empty page at the bottom, so that going back from the settings has somewhere to land.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        page = qobject_cast<StoreSettingsPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/settings"), {}}, [](QWidget *parent) { return new StoreSettingsPage(parent); }}));
        ASSERT_TRUE(page);
    }
    // Gives null when the page is missing or the form did not come in time. The ASSERT in openPage
    // ends only that method and not the test, so page is checked again here.
    StoreForm *waitForForm() {
        EXPECT_TRUE(waitUntil([this] { return page && page->form(); }));
        return page ? page->form() : nullptr;
    }
    // Waits until the accounts are loaded and no row is still being verified. Both conditions
    // count: before the accounts arrive the list is empty and the loop finds nothing to object to,
    // so the status has to rule that moment out.
    void waitForChecks() {
        waitUntil([this] {
            for (const auto &item : page->bakongCubit()->state().accounts)
                if (item.verificationStatus == BakongAccountVerificationStatus::verifying) return false;
            return page->bakongCubit()->state().status == BakongAccountsStatus::loaded;
        });
    }
    // Layout requests go first, so that sizes and visibility are up to date, then the other
    // pending events. It does not wait for answers still under way; waitUntil is for those.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // isVisibleTo(root) asks whether the label would show if root did, so the result does not
    // depend on root itself being on the screen.
    static QStringList shownTexts(QWidget *root) {
        QStringList out;
        for (auto *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && !label->text().isEmpty()) out << label->text();
        return out;
    }
    // Callers read the first row with value(0), which gives an empty text instead of failing while
    // no row is there.
    static QStringList rowSubtitles(QWidget *card) {
        QStringList out;
        for (auto *label : card->findChildren<QLabel *>(QStringLiteral("bakongRowSubtitle")))
            if (label->isVisibleTo(card)) out << label->text();
        return out;
    }
    // Null means that no such button is shown, which the layout test uses to tell the wide rows
    // from the compact ones.
    QToolButton *firstRowButton(const QString &name) {
        for (auto *button : page->form()->bakongCard()->findChildren<QToolButton *>(name))
            if (button->isVisibleTo(page)) return button;
        return nullptr;
    }
    // The stored bytes behind an address the stand-in served.
    QByteArray storedFile(const QString &url) {
        // The upload is looked up by the last part of the address: an address ending in /a/b.jpg
        // gives b.jpg.
        const auto bytes = standin::uploads::read(standin.server().backend(), url.section(QLatin1Char('/'), -1));
        return bytes.value_or(QByteArray());
    }
    // Returns false when the sheet is missing or holds another dialog, so callers wrap it in
    // ASSERT_TRUE. True means that the password was typed and sent off, not that the server has
    // accepted it.
    bool typePassword(ModalSheet *sheet) {
        auto *dialog = qobject_cast<SensitiveOpsPasswordDialog *>(sheet ? sheet->content() : nullptr);
        if (!dialog) return false;
        QTest::keyClicks(dialog->passwordField()->lineEdit(), demo::seller().password);
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        return true;
    }
};

TEST_F(StoreSettingsScreen, SavesNameAndImagesAndTheHeaderShowsTheStoredOnes) {
    signInWithRights(demo::seller());
    openPage();
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->header()->nameText(), QStringLiteral("Phnom Penh Central"));
    EXPECT_EQ(form->header()->chipText(), QStringLiteral("Add banner"));
    // The answers are taken in this order, so the banner has to be picked before the logo. Both
    // pictures are larger than the sizes stored in the end.
    dialogs->answers = {store_test_support::writeJpeg(files.filePath(QStringLiteral("wide.jpg")), 2600, 1300),
                        store_test_support::writeJpeg(files.filePath(QStringLiteral("logo.png.jpg")), 1500, 1500)};
    QTest::mouseClick(form->bannerCard()->panel(), Qt::LeftButton);
    // The click only starts the picking. Waiting here keeps the second pick from beginning before
    // the first has arrived.
    ASSERT_TRUE(waitUntil([form] { return form->pickedBanner().has_value(); }));
    QTest::mouseClick(form->header()->logoArea(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([form] { return form->pickedLogo().has_value(); }));
    EXPECT_TRUE(form->header()->showsPickedBanner());
    EXPECT_EQ(form->header()->chipText(), QStringLiteral("Change banner"));
    // Kept by value, because the form forgets its picks after the save and the path is needed to
    // see that the file is gone.
    const QString pickedBanner = *form->pickedBanner();
    // The picked picture is a private copy, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(pickedBanner).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    form->nameField()->lineEdit()->clear();
    // The blanks at both ends are typed on purpose: the saved name is "Central Mart" without them.
    QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("  Central Mart "));
    form->descriptionField()->setText(QStringLiteral("   "));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The state was loaded before the save too, so it proves nothing alone; the dropped pick shows
    // that the save has gone through.
    ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<StoreLoaded>(page->storeCubit()->state()) && !page->form()->pickedBanner(); }));

    const auto saved = std::get<StoreLoaded>(page->storeCubit()->state()).store;
    EXPECT_EQ(saved.name, QStringLiteral("Central Mart"));
    EXPECT_TRUE(saved.description.value_or(QString()).isEmpty()) << "blanks clear it";
    ASSERT_TRUE(saved.bannerUrl && saved.logo);
    EXPECT_EQ(page->form()->header()->bannerUrlShown(), *saved.bannerUrl);
    EXPECT_EQ(page->form()->header()->nameText(), QStringLiteral("Central Mart"));
    EXPECT_FALSE(QFile::exists(pickedBanner));  // the private copy went with the save
    // Measured on the bytes the server stored, not on the picture the page shows, so it proves
    // what was uploaded.
    const auto banner = testing_support::decodedByDjpeg(storedFile(*saved.bannerUrl), files.path());
    const auto logo = testing_support::decodedByDjpeg(storedFile(*saved.logo), files.path());
    ASSERT_TRUE(banner && logo);
    // 2600 by 1300 is brought down to a width of 1920 with its proportions kept: 1300 × 1920 /
    // 2600 = 960.
    EXPECT_EQ(*banner, QSize(1920, 960));
    // The square logo of 1500 comes down to 1024 on each side.
    EXPECT_EQ(*logo, QSize(1024, 1024));
    // The first save stores the POS preferences' defaults.
    EXPECT_EQ(preferences->getString(QStringLiteral("pos_terminal_id")), QString());
    EXPECT_EQ(preferences->getString(QStringLiteral("pos_idle_timeout_minutes")), QStringLiteral("10"));
}

// Images picked and not saved wait past the page: leaving it before Save loses neither, the next
// visit shows them again, and a save there takes them.
TEST_F(StoreSettingsScreen, PickedImagesWaitPastThePageUntilASaveTakesThem) {
    signInWithRights(demo::seller());
    openPage();
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    dialogs->answers = {store_test_support::writeJpeg(files.filePath(QStringLiteral("banner.jpg")), 1280, 720),
                        store_test_support::writeJpeg(files.filePath(QStringLiteral("logo.jpg")), 600, 600)};
    QTest::mouseClick(form->bannerCard()->panel(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([form] { return form->pickedBanner().has_value(); }));
    QTest::mouseClick(form->header()->logoArea(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([form] { return form->pickedLogo().has_value(); }));
    // Both paths are copied out of the form, which is destroyed together with the page below.
    const QString banner = *form->pickedBanner();
    const QString logo = *form->pickedLogo();

    // Back before Save: the page goes, the pictures stay.
    auto *bar = page->findChild<CustomAppBar *>();
    ASSERT_TRUE(bar && bar->backButton());
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    // Deferred deletions wait for a running event loop, which a test body does not have, so they
    // are sent by hand until the page is gone.
    ASSERT_TRUE(waitUntil([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    EXPECT_TRUE(QFile::exists(banner));
    EXPECT_TRUE(QFile::exists(logo));
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("PATCH"), demo::storePhnomPenhId()).isEmpty()) << "nothing saved";

    // Pushes a new page onto the same navigator. Nothing of the old form is left, so the picks it
    // shows must have been kept outside the page.
    const auto reopen = [this] {
        page = qobject_cast<StoreSettingsPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/settings"), {}}, [](QWidget *parent) { return new StoreSettingsPage(parent); }}));
        return waitForForm();
    };
    form = reopen();
    ASSERT_TRUE(form);
    // The same paths as before, so the waiting copies are used again and not made anew.
    EXPECT_EQ(form->pickedBanner(), std::optional<QString>(banner));
    EXPECT_EQ(form->pickedLogo(), std::optional<QString>(logo));
    EXPECT_TRUE(form->header()->showsPickedBanner());
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<StoreLoaded>(page->storeCubit()->state()) && !page->form()->pickedBanner(); }));
    const auto saved = std::get<StoreLoaded>(page->storeCubit()->state()).store;
    ASSERT_TRUE(saved.bannerUrl && saved.logo);
    // After the save the header shows the stored address instead of the local copy.
    EXPECT_EQ(page->form()->header()->bannerUrlShown(), *saved.bannerUrl);
    EXPECT_FALSE(QFile::exists(banner));
    EXPECT_FALSE(QFile::exists(logo));

    // Saved, nothing waits on the next visit.
    navigator->pop();
    form = reopen();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->pickedBanner());
    EXPECT_FALSE(form->pickedLogo());
}

TEST_F(StoreSettingsScreen, FieldsEmptiedKeyByKeyAreClearedOnTheServer) {
    signInWithRights(demo::seller());
    openPage();
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    for (CustomTextField *field : {form->descriptionField(), form->addressField(), form->phoneField(), form->emailField()}) {
        // The field must hold something from the seed, or emptying it would prove nothing.
        ASSERT_FALSE(field->text().isEmpty());
        QWidget *editor = field->editor();
        editor->setFocus();
        // Backspace takes what stands before the cursor, so the cursor has to be at the end of the
        // text first.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        // The bound keeps a field that ignores the key from looping for good. 200 is plenty here:
        // the seeded description has 46 characters.
        for (int i = 0; i < 200 && !field->text().isEmpty(); ++i) QTest::keyClick(editor, Qt::Key_Backspace);
    }
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // Reads the server's document and not the page's state, so a field that is empty only on the
    // screen would be noticed.
    const auto stored = [this] {
        return standin.server().backend().documents().get(QStringLiteral("stores"), demo::storePhnomPenhId()).value_or(Json());
    };
    // The state is still loaded from opening the page, so the request is awaited first; only then
    // does loaded say something about the save.
    ASSERT_TRUE(waitUntil([&] { return testing_support::requestsTo(standin, QStringLiteral("PATCH"), demo::storePhnomPenhId()).size() == 1; }))
        << "the save was sent";
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<StoreLoaded>(page->storeCubit()->state()); }));
    // A JSON save leaves out null keys, which keeps the old values, so a cleared field has to
    // travel as an empty text. Both an empty text and null count as cleared in the document.
    for (const char *key : {"description", "address", "phone", "contact_email"})
        EXPECT_TRUE(waitUntil([&] { return stored().value(key, Json()) == "" || stored().value(key, Json()).is_null(); }))
            << key << " " << stored().value(key, Json());
    // A field the store never had is still left out.
    EXPECT_EQ(stored().value("telegram_chat_id", Json()), Json());
}

TEST_F(StoreSettingsScreen, AFailedSaveKeepsTheTypedInputAndThePickedImage) {
    signInWithRights(demo::seller());
    openPage();
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    dialogs->answers = {store_test_support::writeJpeg(files.filePath(QStringLiteral("b.jpg")), 320, 180)};
    // A click on the header at this point also picks a banner, just as one on the banner card
    // does.
    QTest::mouseClick(form->header(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(waitUntil([form] { return form->pickedBanner().has_value(); }));
    form->nameField()->setText(QStringLiteral("Typed name"));
    form->emailField()->setText(QStringLiteral("not-an-address"));  // the server refuses it
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // A failed save emits the old record once more before the error, so the form is offered the
    // old values and must not put them over the typed ones.
    ASSERT_TRUE(waitUntil([this] { return std::holds_alternative<StoreError>(page->storeCubit()->state()); }));
    settle();
    // It has to be the very same form object; a rebuilt one would have lost the input.
    ASSERT_EQ(page->form(), form);
    // The page may show this view when there is nothing to display, but not in place of a filled
    // form.
    EXPECT_TRUE(page->body()->findChildren<ErrorView *>().isEmpty());
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Typed name"));
    EXPECT_EQ(form->emailField()->text(), QStringLiteral("not-an-address"));
    EXPECT_TRUE(form->pickedBanner());
    EXPECT_TRUE(form->saveButton()->isEnabled());

    form->nameField()->setText(QStringLiteral("   "));  // a blank name is stopped here
    // The load and the refused save already went to this address, so the count is taken now and
    // must not grow.
    const int patches = standin.requestCount(QStringLiteral("stores/") + demo::storePhnomPenhId());
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(form->nameField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(standin.requestCount(QStringLiteral("stores/") + demo::storePhnomPenhId()), patches);
}

TEST_F(StoreSettingsScreen, CardIsWideFrom600AndCompactBelow) {
    signInWithRights(demo::seller());
    // 600 is the narrowest wide layout and 599 below is the first compact one, so the two sizes
    // test both sides of the limit.
    openPage({600, 900});
    ASSERT_TRUE(waitForForm());
    waitForChecks();
    settle();
    EXPECT_TRUE(page->form()->bakongCard()->isWide());
    EXPECT_TRUE(firstRowButton(QStringLiteral("bakongReveal")));
    // The subtitle joins the masked id, the currency and the default mark; the list of accounts
    // starts with the seeded default.
    EXPECT_EQ(rowSubtitles(page->form()->bakongCard()).value(0), QStringLiteral("so••••clb • USD • Default"));
    host->resize(599, 900);
    settle();
    EXPECT_FALSE(page->form()->bakongCard()->isWide());
    // In the compact layout the separate buttons give way to bakongMore, so the reveal button must
    // not be found.
    EXPECT_FALSE(firstRowButton(QStringLiteral("bakongReveal")));
    EXPECT_TRUE(firstRowButton(QStringLiteral("bakongMore")));
}

TEST_F(StoreSettingsScreen, DeleteConfirmsBeforeThePasswordAndCancelDeletesNothing) {
    signInWithRights(demo::seller());
    openPage();
    ASSERT_TRUE(waitForForm());
    waitForChecks();
    settle();
    QTest::mouseClick(firstRowButton(QStringLiteral("bakongDelete")), Qt::LeftButton);
    ModalSheet *confirm = testing_support::waitForSheetNamed(host, QStringLiteral("BakongDeleteDialog"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(host->findChildren<SensitiveOpsPasswordDialog *>().isEmpty());  // no password asked yet
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("bakongDeleteCancel")), Qt::LeftButton);
    // Nothing should happen here, so there is no condition to wait for: the predicate stays false
    // and the wait lasts its full 300 ms, time in which a wrongly opened password dialog would
    // appear.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(host->findChildren<SensitiveOpsPasswordDialog *>().isEmpty());

    QTest::mouseClick(firstRowButton(QStringLiteral("bakongDelete")), Qt::LeftButton);
    confirm = testing_support::waitForSheetNamed(host, QStringLiteral("BakongDeleteDialog"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->findChild<QLabel *>() != nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("bakongDeleteConfirm")), Qt::LeftButton);
    // The password is asked for only after the deletion has been confirmed.
    ModalSheet *password = testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"));
    ASSERT_TRUE(typePassword(password));
    // One of the three seeded accounts is gone from the card's own state; the next check finds the
    // single request behind it.
    ASSERT_TRUE(waitUntil([this] { return page->bakongCubit()->state().accounts.size() == 2; }));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("DELETE"), standin::seed::bakongAccountSeedId(1)).size(), 1);
    EXPECT_FALSE(page->bakongCubit()->state().sensitiveVerifiedUntil);  // a deletion closes the window
}

TEST_F(StoreSettingsScreen, RevealShowsFullIdsAfterThePasswordAndHideMasksThem) {
    signInWithRights(demo::seller());
    // 560 is below the limit of 600, so the rows are compact and show no reveal button of their
    // own; runAction triggers the action directly.
    openPage({560, 1000});
    ASSERT_TRUE(waitForForm());
    waitForChecks();
    auto *card = page->form()->bakongCard();
    card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::toggleId);
    ASSERT_TRUE(typePassword(testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"))));
    ASSERT_TRUE(waitUntil([card] { return rowSubtitles(card).value(0).startsWith(QStringLiteral("sokha_chan@aclb")); }));
    // The same action hides the ids again. No dialog is answered this time, so hiding asks for no
    // password.
    card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::toggleId);
    EXPECT_TRUE(waitUntil([card] { return rowSubtitles(card).value(0).startsWith(QStringLiteral("so••••clb")); }));
}

TEST_F(StoreSettingsScreen, WhileThePasswordIsCheckedTheCardIsBusyAndARunningRowCheckOnlyBlocksReverify) {
    signInWithRights(demo::seller());
    // Set before the page opens, because the checks of the rows start by themselves once the
    // accounts are loaded.
    standin.holdAnswers(QStringLiteral("bakong/verify"));
    openPage();
    ASSERT_TRUE(waitForForm());
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));  // the first row's check runs
    settle();
    auto *card = page->form()->bakongCard();
    const auto reverify = card->findChildren<QToolButton *>(QStringLiteral("bakongReverify"));
    const auto edit = card->findChildren<QToolButton *>(QStringLiteral("bakongEdit"));
    ASSERT_EQ(reverify.size(), 3);
    // The row's own check blocks only a second check of it; editing the same account stays
    // possible.
    EXPECT_FALSE(reverify.at(0)->isEnabled());
    EXPECT_TRUE(edit.at(0)->isEnabled());
    standin.releaseHeldAnswers();
    waitForChecks();

    // Holding this answer keeps the card in the state between sending the password and hearing the
    // result, long enough to look at its buttons.
    standin.holdAnswers(QStringLiteral("auth/verify-password"));
    card->runAction(standin::seed::bakongAccountSeedId(2), BakongAccountsCard::MenuAction::edit);
    ASSERT_TRUE(typePassword(testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"))));
    ASSERT_TRUE(waitUntil([this] { return page->bakongCubit()->state().status == BakongAccountsStatus::verifying; }));
    settle();
    EXPECT_FALSE(card->addButton()->isEnabled());
    // Refreshing stays possible during the password check, while adding is blocked.
    EXPECT_TRUE(card->refreshButton()->isEnabled());
    EXPECT_TRUE(card->busyBar()->isVisibleTo(card));
    // Here the visible actions of the rows are all blocked, unlike during a row's own check, where
    // edit stayed enabled.
    for (const char *name : {"bakongReverify", "bakongReveal", "bakongEdit", "bakongDelete"})
        for (auto *button : card->findChildren<QToolButton *>(QString::fromLatin1(name)))
            if (button->isVisibleTo(card)) EXPECT_FALSE(button->isEnabled()) << name;
    standin.releaseHeldAnswers();
    // The check passed: the editor opens with the account, and a save with an emptied full name sends null.
    ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("BakongAccountEditorSheet"));
    ASSERT_TRUE(sheet);
    auto *editor = qobject_cast<BakongAccountEditorSheet *>(sheet->content());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->accountIdField()->text(), QStringLiteral("pp01_riel@wing"));
    EXPECT_EQ(editor->currencyBox()->currentText(), QStringLiteral("KHR"));
    // Two characters are one too few; the editor says so itself and stays open, so the test can
    // correct the fields and submit again.
    editor->accountIdField()->setText(QStringLiteral("ab"));
    editor->emailField()->setText(QStringLiteral("@"));
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor->accountIdField()->errorText(), QStringLiteral("Minimum 3 characters"));
    EXPECT_FALSE(editor->emailField()->errorText());  // a bare at sign passes here
    // The blanks around the id are trimmed before sending: the body below has "riel2@wing".
    editor->accountIdField()->setText(QStringLiteral(" riel2@wing "));
    editor->emailField()->setText(QStringLiteral("pp01@orvane.test"));
    QTest::mouseClick(editor->submitButton(), Qt::LeftButton);
    // value(1) gives an empty item when the list is shorter than two, so the condition may run
    // while the accounts are being read again.
    ASSERT_TRUE(waitUntil([this] { return page->bakongCubit()->state().accounts.value(1).account.accountId == QLatin1String("riel2@wing"); }));
    EXPECT_EQ(lastBody(QStringLiteral("PUT"), standin::seed::bakongAccountSeedId(2)),
              QByteArray(R"({"account_id":"riel2@wing","phone_number":null,"full_name":null,"email":"pp01@orvane.test",)"
                         R"("status":null,"currency":"KHR","is_default":false,"metadata":null})"));
}

TEST_F(StoreSettingsScreen, CancellingThePasswordSaysSoOnlyForReveal) {
    signInWithRights(demo::seller());
    openPage();
    ASSERT_TRUE(waitForForm());
    waitForChecks();
    auto *card = page->form()->bakongCard();
    const auto messages = [this] { return testing_support::shownMessages(host); };
    // Cancels the dialog, then lets 200 ms pass so that a message can appear or be seen to stay
    // away. False means that the dialog did not come.
    const auto cancelPassword = [this] {
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"));
        auto *dialog = qobject_cast<SensitiveOpsPasswordDialog *>(sheet ? sheet->content() : nullptr);
        if (dialog) QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        return dialog != nullptr;
    };
    // The silent case comes first: a message left over from the reveal below would spoil the check
    // that none is shown.
    card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::edit);
    ASSERT_TRUE(cancelPassword());
    EXPECT_FALSE(messages().contains(QStringLiteral("Password verification required")));
    EXPECT_TRUE(host->findChildren<BakongAccountEditorSheet *>().isEmpty());
    card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::toggleId);
    ASSERT_TRUE(cancelPassword());
    EXPECT_TRUE(messages().contains(QStringLiteral("Password verification required")));
    // Both cancelled dialogs left the server alone; no password request was sent.
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/verify-password")), 0);
}

TEST_F(StoreSettingsScreen, AWrongPasswordIsSaidOnceInTheDialogAndTheCardsBelowStayPut) {
    signInWithRights(demo::seller());
    openPage();
    ASSERT_TRUE(waitForForm());
    waitForChecks();
    settle();
    auto *card = page->form()->bakongCard();
    // This tile lies below the Bakong card, so it would move if the card grew by an error line.
    auto *nextCard = page->form()->findChild<TelegramNavTile *>();
    ASSERT_TRUE(nextCard);
    // The position is taken relative to the page, to be compared after the failed attempt.
    const QPoint before = nextCard->mapTo(page, QPoint());
    const QStringList visibleBefore = shownTexts(card);

    card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::edit);
    ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"));
    auto *dialog = qobject_cast<SensitiveOpsPasswordDialog *>(sheet ? sheet->content() : nullptr);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->passwordField()->lineEdit(), QStringLiteral("not-the-password"));
    // Return in the field sends the password, like a click on the verify button.
    QTest::keyClick(dialog->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([dialog] { return dialog->errorLabel()->isVisibleTo(dialog); }));
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Password verification failed"));
    settle();
    // The failure belongs to the dialog alone: the card's texts, the cubit's error message and the
    // tile's place are the same as before.
    EXPECT_EQ(shownTexts(card), visibleBefore);
    EXPECT_FALSE(page->bakongCubit()->state().errorMessage);
    EXPECT_EQ(nextCard->mapTo(page, QPoint()), before);
    EXPECT_TRUE(sheet->isVisible());  // open for another try
}

TEST_F(StoreSettingsScreen, TheOpenPageFollowsALanguageSwitchAndKeepsWhatWasTyped) {
    signInWithRights(demo::seller());
    openPage();
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    auto *name = form->nameField()->lineEdit();
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);  // an empty name: its message shows
    settle();
    // After the Backspace the field holds "Central " with its trailing blank. That exact text is
    // looked for after each switch, so input that is not saved must be neither trimmed nor
    // replaced.
    QTest::keyClicks(name, QStringLiteral("Central 2"));
    QTest::keyClick(name, Qt::Key_Backspace);
    // Goes to Khmer and back to English, so the page has to follow two switches.
    for (const char *language : {"km", "en"}) {
        SCOPED_TRACE(language);
        Localization::instance().setLanguage(QString::fromLatin1(language));
        settle();
        const QStringList texts = shownTexts(page);
        // The expected texts are looked up in the language just set, so a label that kept its old
        // wording is missing from the list.
        for (const char *key : {"store.settings_title", "store.banner_label", "store.info_section", "store.name_label",
                                "store.description_label", "store.email_label", "common.status.active", "subscription.title",
                                "subscription.choose_plan", "store.banner_hint", "store.pos_section", "store.printer_title",
                                "store.printer_subtitle", "store.currency_title", "store.currency_subtitle", "store.label_preview",
                                "store.label_note", "store.bakong_section", "store.bakong.intro", "store.telegram_tile.heading",
                                "store.telegram_tile.hint"})
            EXPECT_TRUE(texts.contains(i18n(QLatin1String(key)))) << key;
        auto *designer = form->findChild<QPushButton *>(QStringLiteral("labelDesignerButton"));
        ASSERT_TRUE(designer);
        EXPECT_EQ(designer->text(), i18n(QStringLiteral("store.label_designer")));
        EXPECT_EQ(form->bakongCard()->addButton()->text(), i18n(QStringLiteral("common.add")));
        auto *tile = form->findChild<TelegramNavTile *>();
        ASSERT_TRUE(tile);
        // The tile has one title for a connected group and one for none. Either will do, as long
        // as it is in the current language.
        EXPECT_TRUE(tile->titleText() == i18n(QStringLiteral("store.telegram_tile.connect_group")) ||
                    tile->titleText() == i18n(QStringLiteral("store.telegram_tile.connected")))
            << tile->titleText().toStdString();
        EXPECT_EQ(form->saveButton()->label(), i18n(QStringLiteral("store.save_button")));
        EXPECT_TRUE(form->header()->chipText() == i18n(QStringLiteral("store.banner_change")) ||
                    form->header()->chipText() == i18n(QStringLiteral("store.banner_add")))
            << form->header()->chipText().toStdString();
        EXPECT_EQ(name->text(), QStringLiteral("Central "));
    }
    // The checks above compare the page with i18n itself and would also pass if both gave back
    // bare keys; this shows that a real text is behind one.
    ASSERT_NE(i18n(QStringLiteral("store.name_label")), QStringLiteral("store.name_label"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_NE(i18n(QStringLiteral("store.pos_section")), QStringLiteral("POS & Checkout")) << "Khmer wording of its own";
}

TEST_F(StoreSettingsScreen, StaffWithSettingsOnlyOpensItFromTheTileWithoutASaveButton) {
    signInWithRights(addSettingsReader());
    // The window is built by hand and not by openPage, because the settings page has to be opened
    // by the home tile's own onTap.
    host = new OverlayHost;
    HolderScope::provide<permission::PermissionCubit>(host, permissions);
    navigator = new Navigator;
    host->setContent(navigator);
    host->resize(1280, 800);
    host->show();
    QWidget *home = navigator->push(PageRoute{RouteSettings{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    const auto items = seller::mainFeatureItems(home, {});
    // The tile is found by the right it asks for and not by its title, so the search does not
    // depend on the language.
    const auto tile = std::find_if(items.begin(), items.end(), [](const auto &item) {
        return item.resource == QLatin1String("settings") && item.action == QLatin1String("manage");
    });
    ASSERT_NE(tile, items.end());
    EXPECT_TRUE(permissions->hasPermission(tile->action, tile->resource));
    // The rest of the test rests on this pair: the account may manage settings but may not update
    // the store.
    EXPECT_FALSE(permissions->hasPermission(QStringLiteral("update"), QStringLiteral("store")));
    tile->onTap();
    // onTap pushes the page itself, so it is fetched from the navigator; null would mean that
    // another page is on top.
    page = qobject_cast<StoreSettingsPage *>(navigator->currentPage());
    ASSERT_TRUE(page);
    StoreForm *form = waitForForm();
    ASSERT_TRUE(form);
    settle();
    EXPECT_FALSE(form->saveButton()->isVisibleTo(page));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Phnom Penh Central"));

    // Only what the stand-in lets this user do is offered: the store is shown, not changed.
    waitForChecks();
    settle();
    form->nameField()->lineEdit()->setFocus();
    // The field shows the name but takes no keys, so the typed letters must leave no trace.
    QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("xyz"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Phnom Penh Central"));
    EXPECT_FALSE(form->statusSwitch()->isEnabled());
    // An empty chip means that the header offers neither to add nor to change a banner.
    EXPECT_TRUE(form->header()->chipText().isEmpty());
    QTest::mouseClick(form->header()->logoArea(), Qt::LeftButton);
    QTest::mouseClick(form->bannerCard()->panel(), Qt::LeftButton);
    settle();
    // Neither of the two clicks asked for a file, so the pictures are closed to this account as
    // well.
    EXPECT_EQ(dialogs->opened, 0);
    auto *card = form->bakongCard();
    EXPECT_FALSE(card->addButton()->isVisibleTo(page));
    // Counts only buttons that are shown, since hidden ones can still be found among the card's
    // children.
    const auto shownButtons = [card](const char *name) {
        int n = 0;
        for (auto *button : card->findChildren<QToolButton *>(QString::fromLatin1(name)))
            if (button->isVisibleTo(card)) ++n;
        return n;
    };
    EXPECT_EQ(shownButtons("bakongEdit"), 0);
    EXPECT_EQ(shownButtons("bakongDelete"), 0);
    EXPECT_EQ(shownButtons("bakongReveal"), 3);  // reading the ids needs only the password
    EXPECT_EQ(shownButtons("bakongReverify"), 3);
    auto *chatBot = form->findChild<TelegramNavTile *>();
    ASSERT_TRUE(chatBot);
    // The tile exists in the form but is hidden from this account.
    EXPECT_FALSE(chatBot->isVisibleTo(page));
}

TEST_F(StoreSettingsScreen, LeavingWhileTheStoreIsHeldIsSafe) {
    signInWithRights(demo::seller());
    // Held before the page opens, so that its first read is caught under way and the loading view
    // stays up.
    standin.holdAnswers(QStringLiteral("stores/") + demo::storePhnomPenhId());
    openPage();
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->body()->findChild<QWidget *>(QStringLiteral("storeLoading")));
    // The page is destroyed while its request still waits for an answer.
    testing_support::closeScreenWindow(host, navigator, permissions);
    standin.releaseHeldAnswers();
    // The answer now arrives for a page that is gone; 200 ms give a late callback the time to run
    // before the test ends.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    // The pointer is null only if the page was really deleted and not kept alive by the open
    // request.
    EXPECT_FALSE(page);
}

TEST_F(StoreSettingsScreen, Screenshots) {
    // The style sheet and palette belong to the whole application, so both are saved here and put
    // back at the end for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signInWithRights(demo::seller());
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        // 1280 shows the wide Bakong card and 599 the compact one, the last width below the limit.
        for (const QSize size : {QSize(1280, 800), QSize(599, 900)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            ASSERT_TRUE(waitForForm());
            waitForChecks();
            settle();
            const QString suffix = QStringLiteral("%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height());
            testing_support::saveScreenshot(host, QStringLiteral("store_settings_") + suffix);
            auto *card = page->form()->bakongCard();
            // A screenshot shows only what is within the host, so the card is scrolled into view
            // first.
            page->form()->scrollArea()->ensureWidgetVisible(card);
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("store_settings_bakong_masked_") + suffix);
            // The password dialog and the revealed ids are pictured once, in the compact English
            // run.
            if (size.width() == 599 && QLatin1String(language) == QLatin1String("en")) {
                card->runAction(standin::seed::bakongAccountSeedId(1), BakongAccountsCard::MenuAction::toggleId);
                ModalSheet *password = testing_support::waitForSheetNamed(host, QStringLiteral("SensitiveOpsPasswordDialog"));
                // Ends the sheet's opening movement, so that the picture shows it in its final
                // place.
                if (password) password->finishAnimationForTesting();
                settle();
                testing_support::saveScreenshot(host, QStringLiteral("store_settings_password_") + suffix);
                ASSERT_TRUE(typePassword(password));
                ASSERT_TRUE(waitUntil([card] { return rowSubtitles(card).value(0).startsWith(QStringLiteral("sokha_chan@aclb")); }));
                // A plain wait of 400 ms, so that what still moves after the password sheet can
                // come to rest before the picture.
                waitUntil([] { return false; }, std::chrono::milliseconds(400));
                settle();
                testing_support::saveScreenshot(host, QStringLiteral("store_settings_bakong_revealed_") + suffix);
            }
            // The permissions stay in the fixture, because the next openPage provides them to a
            // new host.
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace store_settings_page_test
