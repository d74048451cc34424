// The store hub over the real holders at the stand-in: its tabs, the assign and edit sheets, the
// removal, the staff form's checks, the role dialog, leaving while a request is held, and pictures.
#include "store_hub_fixture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "feature/store_management/presentation/store_admin_hub_page.h"
#include "feature/store_management/presentation/store_hub_sheets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

namespace store_hub_page_test {

using namespace store_management;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Opens the real hub page in the fixture's window. The pointer to the page clears itself when the
// page is deleted, which a test uses to see that it is gone.
struct StoreHubScreen : store_hub_testing::StoreHubStandin {
    QPointer<StoreAdminHubPage> hub;

    // The page starts its loads by itself. This waits for the three lists and the metadata, so a
    // test can count cards or open a form with its roles present. The check is not a fatal one,
    // because those cannot be used in a function that returns a value.
    StoreAdminHubPage *openHub(QSize size = {1440, 900}) {
        openWindow(size);
        const auto store = storeById(demo::storePhnomPenhId());
        hub = push<StoreAdminHubPage>([store](QWidget *parent) { return new StoreAdminHubPage(store, parent); });
        EXPECT_TRUE(waitUntil([&] {
            const auto &h = hub->holders();
            return h.users->state().status == StoreManagementStatus::loaded &&
                   h.staff->state().status == StoreManagementStatus::loaded &&
                   h.roles->state().status == StoreManagementStatus::loaded && h.meta->state().has_value();
        }));
        settle();
        return hub;
    }
    // The first click lands in the middle of the bar and may choose some other tab; the second
    // aims at the wanted tab's own rectangle and so decides.
    void showTab(int index) {
        click(hub->tabBar());  // focus
        QTest::mouseClick(hub->tabBar(), Qt::LeftButton, {}, hub->tabBar()->tabRect(index).center());
        settle();
    }
    template <class Card>
    static QList<Card *> cardsIn(QWidget *tab) {
        QList<Card *> out;
        // isHidden is true only for a card hidden itself. Cards on a tab that is not in front
        // still count, which isVisible would leave out.
        for (auto *c : tab->findChildren<Card *>())
            if (!c->isHidden()) out << c;
        return out;
    }
    // Null when no sheet is open, and also when the open one has other content.
    template <class Sheet>
    Sheet *shownSheet() {
        auto *sheet = openSheet();
        return sheet ? qobject_cast<Sheet *>(sheet->content()) : nullptr;
    }
};

TEST_F(StoreHubScreen, TheTabsListAccessStaffAndRoles) {
    openHub();
    EXPECT_EQ(hub->tabBar()->count(), 3);
    EXPECT_EQ(hub->tabBar()->tabText(0), i18n(QStringLiteral("store_management.tabs.access")));
    const auto &h = hub->holders();
    EXPECT_EQ(cardsIn<AccessUserCard>(hub->accessTab()).size(), h.users->state().users.size());
    showTab(1);
    EXPECT_TRUE(hub->staffTab()->isVisible());
    // Each staff member has one role chooser, so counting the choosers counts the rows.
    EXPECT_EQ(hub->staffTab()->findChildren<QComboBox *>(QStringLiteral("staffRole")).size(), h.staff->state().users.size());
    showTab(2);
    ASSERT_TRUE(hub->rolesTab()->isVisible());
    const auto roles = h.roles->state().roles;
    int provisioned = 0;
    // The flag adds 1 for a provisioned role and 0 for another, which gives the number of badges
    // to expect.
    for (const auto &r : roles) provisioned += r.isProvisionedAdmin;
    EXPECT_EQ(hub->rolesTab()->findChildren<QLabel *>(QStringLiteral("ceilingBadge")).size(), provisioned);
    // Without this the comparison above could pass as 0 equal to 0.
    EXPECT_GE(provisioned, 1);
}

TEST_F(StoreHubScreen, TheAssignSheetSearchesOnceAfterTypingAndNeedsAChosenUser) {
    openHub();
    click(hub->accessTab()->floatingButton());
    auto *sheet = shownSheet<AssignUserSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->assignButton()->isEnabled());
    EXPECT_TRUE(requestsTo(QStringLiteral("GET"), QStringLiteral("super-admin/users")).isEmpty());  // nothing at opening
    standin.clearRequests();
    // Three key presses arrive one by one, yet a single request with the whole text may follow. A
    // search for each key would give three requests, for "o", "or" and "orv".
    QTest::keyClicks(sheet->searchField(), QStringLiteral("orv"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSearching() && !sheet->results().isEmpty(); }));
    const auto searches = requestsTo(QStringLiteral("GET"), QStringLiteral("super-admin/users"));
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].query.queryItemValue(QStringLiteral("search")), QStringLiteral("orv"));
    EXPECT_FALSE(sheet->assignButton()->isEnabled());  // found, but nobody chosen yet
    // Lets the result rows be built and laid out before their buttons are looked up.
    settle();
    auto radios = sheet->findChildren<QRadioButton *>();
    ASSERT_FALSE(radios.isEmpty());
    radios.first()->click();
    EXPECT_TRUE(sheet->assignButton()->isEnabled());
    // The buttons follow the order of the results, so the first button stands for the first user
    // found.
    EXPECT_EQ(sheet->selectedUserId(), sheet->results().first().id);
}

// Builds the holders by hand instead of opening the hub, because the hub would load the metadata
// and with it the roles.
TEST_F(StoreHubScreen, WithoutRolesTheSheetsHideTheChooserAndSendNoRole) {
    openWindow({1440, 900});
    const auto store = storeById(demo::storePhnomPenhId());
    auto users = std::make_shared<StoreUsersCubit>(repository);
    auto meta = std::make_shared<StoreAdminMetaCubit>(repository);  // never loaded: no roles
    await(users->load(store.id));
    // An empty page is enough here: the sheets only need a widget to be shown from.
    auto *page = push<QWidget>([](QWidget *parent) { return new QWidget(parent); });
    auto *sheet = AssignUserSheet::show(page, store, users, meta);
    settle();
    // isVisibleTo asks whether the chooser would show once the sheet does, so the answer does not
    // depend on the window or on an animation.
    EXPECT_FALSE(sheet->roleChooser()->isVisibleTo(sheet));
    const auto found = await(users->searchUsers(std::nullopt));
    // The sheet can only assign somebody who has no access yet, so users already in the list are
    // passed over.
    QString candidate;
    for (const auto &p : found.users)
        if (std::none_of(users->state().users.begin(), users->state().users.end(), [&](const auto &u) { return u.userId == p.id; }))
            candidate = p.id;
    ASSERT_FALSE(candidate.isEmpty());
    // Chooses the user directly, without the sheet's search field, so the requests recorded next
    // come from the assignment alone.
    sheet->selectUser(candidate);
    standin.clearRequests();
    click(sheet->assignButton());
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));  // closed after the reload
    const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/assign-user"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_FALSE(Json::parse(posts[0].body.toStdString()).contains("role_id"));
    // This read is the reload after the assignment. The row looked up below exists only because of
    // it.
    EXPECT_FALSE(requestsTo(QStringLiteral("GET"), QStringLiteral("/users")).isEmpty());

    // The edit sheet saved unchanged sends the row's own values; no role_id for a row without one.
    AdminStoreUser row;
    // Matches by person, since the id of the new assignment was given by the server; that id is
    // then needed for the path of the edit request.
    for (const auto &u : users->state().users)
        if (u.userId == candidate) row = u;
    ASSERT_FALSE(row.id.isEmpty());
    auto *edit = EditAssignmentSheet::show(page, store, row, users, meta);
    settle();
    EXPECT_FALSE(edit->roleChooser()->isVisibleTo(edit));
    standin.clearRequests();
    click(edit->saveButton());
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    const auto patches = requestsTo(QStringLiteral("PATCH"), QStringLiteral("/user-stores/") + row.id);
    ASSERT_EQ(patches.size(), 1);
    // The row got "staff" from the assign sheet, whose level was left as it opened. Comparing the
    // whole body also rules out a role_id key.
    EXPECT_EQ(Json::parse(patches[0].body.toStdString()), Json::parse(R"({"access_level":"staff","status":"active"})"));
    users->close();
    meta->close();
}

TEST_F(StoreHubScreen, RemovalAsksFirstAndAFailureSaysSo) {
    openHub();
    const QString owner = ownerRoleId(demo::storePhnomPenhId());
    // Works out the list anew on each call, because a removal also takes cards away and an old
    // pointer could be dangling. A card is tied to its row by the assignmentId property, and rows
    // with the owner's role are left out.
    auto removable = [&] {
        QList<AccessUserCard *> out;
        for (auto *card : cardsIn<AccessUserCard>(hub->accessTab()))
            for (const auto &u : hub->holders().users->state().users)
                if (u.id == card->property("assignmentId").toString() && u.roleId != owner) out << card;
        return out;
    };
    // One card is removed through the page and another serves the failing removal, so two are
    // needed.
    ASSERT_GE(removable().size(), 2);
    const int cards = int(cardsIn<AccessUserCard>(hub->accessTab()).size());
    const int total = hub->holders().users->state().total;
    click(removable().first()->removeButton());
    auto *dialog = openSheet();
    ASSERT_TRUE(dialog);
    click(dialog->findChild<QPushButton *>(QStringLiteral("removeCancel")));
    // Cancelling closes the dialog and must leave the total as it was.
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    EXPECT_EQ(hub->holders().users->state().total, total);

    click(removable().first()->removeButton());
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("removeConfirm")));
    // Waits for the holder's total rather than for the dialog, as the total changes only when the
    // removal has gone through. The cards are counted after settle, once the page has followed.
    ASSERT_TRUE(waitUntil([&] { return hub->holders().users->state().total == total - 1; }));
    settle();
    EXPECT_EQ(cardsIn<AccessUserCard>(hub->accessTab()).size(), cards - 1);
    EXPECT_TRUE(messages().isEmpty());

    // Gone at the server already: the removal fails with the fixed text and the row stays.
    auto *card = removable().first();
    const QString id = card->property("assignmentId").toString();
    // Goes past the holder, so the page still shows the row and its button sends an id that the
    // server no longer has.
    await(repository->removeUserStore(id));
    click(card->removeButton());
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("removeConfirm")));
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages().last(), i18n(QStringLiteral("store_management.access.remove_failed")));
    // The row is looked up in the holder by its id, not by counting cards, so it is certain that
    // this very row stayed.
    const auto rows = hub->holders().users->state().users;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto &u) { return u.id == id; }));
}

TEST_F(StoreHubScreen, TheStaffFormChecksItsFieldsAndSendsTrimmedValues) {
    openHub();
    showTab(1);
    click(hub->staffTab()->floatingButton());
    auto *sheet = shownSheet<AdminCreateStaffSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->noRolesNote()->isVisibleTo(sheet));
    const QString required = i18n(QStringLiteral("common.required"));
    // The text has a placeholder for the count, so the expected messages are built with the same
    // numbers the form uses, 3 and 8.
    const QString min3 = i18n(QStringLiteral("store_users.create.min_chars"), {{QStringLiteral("count"), QStringLiteral("3")}});
    const QString min8 = i18n(QStringLiteral("store_users.create.min_chars"), {{QStringLiteral("count"), QStringLiteral("8")}});
    const QString badEmail = i18n(QStringLiteral("store_users.create.invalid_email"));
    struct Case {
        const char *field;
        QString text;
        QString message;
    };
    const QList<Case> cases{
        {"firstName", QStringLiteral("   "), required},  {"email", QStringLiteral("dara@shop"), badEmail},
        {"email", QStringLiteral("dara@shop.kh@x"), {}}, {"username", QStringLiteral(" ab "), min3},
        {"password", QStringLiteral("       "), min8},   {"password", QStringLiteral("        "), {}},
        {"password", QString(), required},
    };
    // Each case sets one field and leaves the others as earlier cases left them. validate looks at
    // the whole form, but only this field's error is read.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text.toStdString() + "'");
        sheet->field(QString::fromLatin1(c.field))->setText(c.text);
        sheet->validate();
        auto *error = sheet->fieldError(QString::fromLatin1(c.field));
        // A hidden label may still hold the text of an earlier case, so it counts as no message.
        EXPECT_EQ(error->isVisibleTo(sheet) ? error->text() : QString(), c.message);
    }
    sheet->field(QStringLiteral("firstName"))->setText(QStringLiteral("  Sok "));
    sheet->field(QStringLiteral("lastName"))->setText(QStringLiteral("Dara"));
    sheet->field(QStringLiteral("email"))->setText(QStringLiteral(" sok.dara@pp01.test "));
    // A phone of blanks only counts as not given, and its key must be missing from the body.
    sheet->field(QStringLiteral("phone"))->setText(QStringLiteral("   "));
    sheet->field(QStringLiteral("username"))->setText(QStringLiteral(" sokdara "));
    // The spaces are part of the password and have to reach the server unchanged, unlike those
    // around the name, the e-mail and the username.
    sheet->field(QStringLiteral("password"))->setText(QStringLiteral(" secret 12 "));
    // The fields are all valid now, so this failure can come only from the role, which the form
    // does not choose by itself.
    EXPECT_FALSE(sheet->validate());  // no role yet
    sheet->roleChooser()->setCurrentIndex(0);
    const QString roleId = sheet->roleChooser()->currentData().toString();
    const int before = int(hub->holders().staff->state().users.size());
    standin.clearRequests();
    click(sheet->submitButton());
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    // Read straight after the sheet has closed, so the new member must be in the list before the
    // sheet goes away.
    EXPECT_EQ(hub->holders().staff->state().users.size(), before + 1);
    EXPECT_EQ(messages().last(), i18n(QStringLiteral("store_management.staff.created")));
    const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/staff-users"));
    ASSERT_EQ(posts.size(), 1);
    const auto body = Json::parse(posts[0].body.toStdString());
    EXPECT_EQ(body["first_name"], "Sok");
    EXPECT_EQ(body["email"], "sok.dara@pp01.test");
    EXPECT_EQ(body["username"], "sokdara");
    EXPECT_EQ(body["password"], " secret 12 ");
    EXPECT_EQ(body["role_id"], roleId.toStdString());
    EXPECT_FALSE(body.contains("phone"));
}

TEST_F(StoreHubScreen, WithoutRolesNoStaffCanBeCreated) {
    openWindow({1440, 900});
    // Neither holder is loaded. The missing roles alone are what blocks the form.
    auto staff = std::make_shared<StoreStaffListCubit>(repository);
    auto meta = std::make_shared<StoreAdminMetaCubit>(repository);
    auto *page = push<QWidget>([](QWidget *parent) { return new QWidget(parent); });
    auto *sheet = AdminCreateStaffSheet::show(page, storeById(demo::storePhnomPenhId()), staff, meta);
    settle();
    EXPECT_TRUE(sheet->noRolesNote()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->roleChooser()->isEnabled());
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    await(meta->load(demo::storePhnomPenhId()));  // the roles arrive while it is open
    // The open sheet follows the metadata holder: as soon as the roles are there the button works
    // and the note goes, without opening the sheet again.
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    EXPECT_FALSE(sheet->noRolesNote()->isVisibleTo(sheet));
    staff->close();
    meta->close();
}

TEST_F(StoreHubScreen, TheRoleDialogIgnoresABlankNameAndRefreshesTheMetadata) {
    openHub();
    showTab(2);
    click(hub->rolesTab()->floatingButton());
    auto *dialog = shownSheet<CreateRoleDialog>();
    ASSERT_TRUE(dialog);
    standin.clearRequests();
    dialog->nameField()->setText(QStringLiteral("   "));
    click(dialog->createButton());
    // Gives a wrongly sent request time to show up before its absence is checked. The dialog has
    // to stay open as well.
    settle();
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), QStringLiteral("/roles")).isEmpty());
    EXPECT_TRUE(openSheet());
    // The surrounding spaces are cut off: the role is looked for as "Delivery" below.
    dialog->nameField()->setText(QStringLiteral(" Delivery "));
    click(dialog->createButton());
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    // The staff form takes its roles from the metadata and not from the roles list, so a new role
    // can be chosen there only after this second read.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("GET"), QStringLiteral("/access-meta")).isEmpty(); }));
    // The request being recorded does not mean that its answer is in, hence a second wait, this
    // time for the value itself.
    ASSERT_TRUE(waitUntil([&] {
        const auto roles = hub->holders().meta->roles();
        return std::any_of(roles.begin(), roles.end(), [](const auto &r) { return r.name == QLatin1String("Delivery"); });
    }));
    const auto roles = hub->holders().roles->state().roles;
    EXPECT_TRUE(std::any_of(roles.begin(), roles.end(), [](const auto &r) { return r.name == QLatin1String("Delivery"); }));
}

TEST_F(StoreHubScreen, PullingTheListReloadsIt) {
    openHub();
    auto *tab = hub->accessTab();
    // The header shows how a refresh ended only for a moment, which a busy machine can miss.
    QList<HPhase> phases;
    // Declared after phases and so destroyed before it, which ends the connection while the list
    // it writes to still exists.
    QObject watching;
    QObject::connect(tab->refreshController(), &EasyRefreshController::changed, &watching,
                     [&phases, tab] { phases << tab->refreshController()->headerPhase(); });
    standin.clearRequests();
    await(tab->refresh());
    // The refresh must read the list exactly once.
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/users")).size(), 1);
    EXPECT_TRUE(phases.contains(HPhase::completed));
    EXPECT_FALSE(phases.contains(HPhase::failed));
    // After a refresh the footer has to say that there is nothing further to load.
    EXPECT_EQ(tab->refreshController()->footerPhase(), FPhase::noMore);
    // Empties the record, so a phase found below belongs to the second refresh.
    phases.clear();
    signInAs(demo::seller(), demo::storePhnomPenhId());
    const int shown = int(cardsIn<AccessUserCard>(tab).size());
    // With no cards at the start, the check that they stay would prove nothing.
    ASSERT_GT(shown, 0);
    await(tab->refresh());
    EXPECT_TRUE(phases.contains(HPhase::failed));
    EXPECT_EQ(cardsIn<AccessUserCard>(tab).size(), shown);  // the rows stay
}

TEST_F(StoreHubScreen, LeavingWhileTheListsAreHeldIsSafe) {
    openWindow({1440, 900});
    // The holds have to be in place before the page is pushed, because it sends its requests as
    // soon as it is there.
    standin.holdAnswers(QStringLiteral("/users"));
    standin.holdAnswers(QStringLiteral("/roles"));
    const auto store = storeById(demo::storePhnomPenhId());
    hub = push<StoreAdminHubPage>([store](QWidget *parent) { return new StoreAdminHubPage(store, parent); });
    // Makes sure that requests are really under way when the page is taken away.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 2; }));
    navigator->removePage(hub);
    // Runs the deferred delete too, so the page is gone before any held answer arrives.
    settle();
    EXPECT_TRUE(hub.isNull());
    // Only now do the answers come in, for a page that no longer exists. The rounds below let them
    // be handled within the test.
    standin.releaseHeldAnswers();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

TEST_F(StoreHubScreen, Screenshots) {
    // Style sheet and palette belong to the application, not to the window, so they are kept here
    // and put back at the end for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        // Set before the hub is opened, so that the page is built with the texts of this language.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            // Gives names such as "en_1440x900", one for each language and size, so no picture
            // overwrites another.
            const QString suffix = QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height());
            openHub(size);
            testing_support::saveScreenshot(host, QStringLiteral("store_hub_access_%1.png").arg(suffix));
            showTab(1);
            testing_support::saveScreenshot(host, QStringLiteral("store_hub_staff_%1.png").arg(suffix));
            showTab(2);
            testing_support::saveScreenshot(host, QStringLiteral("store_hub_roles_%1.png").arg(suffix));
            // The sheets are pictured at the wide size only.
            if (size.width() == 1440) {
                click(hub->rolesTab()->floatingButton());
                // Jumps to the end of the opening animation, so the picture shows the sheet at
                // rest.
                if (auto *sheet = openSheet()) sheet->finishAnimationForTesting();
                testing_support::saveScreenshot(host, QStringLiteral("store_hub_create_role_%1.png").arg(suffix));
                // The sheet may still be closing when the next one opens; openSheet skips it then
                // and finds the new one.
                openSheet()->closeWith();
                showTab(1);
                click(hub->staffTab()->floatingButton());
                if (auto *sheet = openSheet()) sheet->finishAnimationForTesting();
                testing_support::saveScreenshot(host, QStringLiteral("store_hub_create_staff_%1.png").arg(suffix));
                openSheet()->closeWith();
                showTab(0);
                click(hub->accessTab()->floatingButton());
                if (auto *sheet = openSheet()) {
                    sheet->finishAnimationForTesting();
                    shownSheet<AssignUserSheet>()->searchField()->setText(QStringLiteral("a"));
                    // Looks the sheet up again on every try, so the check also copes with a sheet
                    // that has closed meanwhile.
                    waitUntil([&] { auto *s = shownSheet<AssignUserSheet>(); return s && !s->results().isEmpty(); });
                    settle();
                }
                testing_support::saveScreenshot(host, QStringLiteral("store_hub_assign_%1.png").arg(suffix));
            }
            // The next openHub puts a new window into host and navigator, so this one has to be
            // closed while they still point to it.
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace store_hub_page_test
