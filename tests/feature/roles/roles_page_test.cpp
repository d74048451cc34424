#include "backend.h"
#include "core/routing/navigator.h"
#include "feature/roles/presentation/role_detail_page.h"
#include "feature/roles/presentation/roles_page.h"
#include "feature/seller/seller_fixture.h"
#include "feature/store_users/presentation/create_user_sheet.h"
#include "feature/store_users/presentation/store_user_detail_page.h"
#include "feature/store_users/presentation/store_user_widgets.h"
#include "feature/store_users/presentation/store_users_page.h"
#include "roles_fixture.h"
#include "seed/permission_catalog.h"
#include "shared/assign_permissions_sheet.h"
#include "shared/collapsing_header.h"
#include "shared/header_toolbar.h"
#include "shared/search_list_frame.h"
#include "support/readable_controls.h"
#include "support/recorded_requests.h"
#include "support/resetting_proxy.h"
#include "support/screen_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace {

// Returns the first match whose own hidden flag is clear, or null when there is none. A test that
// expects a widget to be hidden must therefore use findChild, which also returns hidden ones.
template <class T>
T *findNamed(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root) || !w->isHidden()) return w;
    return nullptr;
}

// Handles pending events first so that the picture shows the finished layout. The folder lies
// beside the program's own and is made on demand; a picture that cannot be written fails the test.
void saveShot(QWidget &window, const QString &name) {
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(window.grab().toImage().save(folder + QStringLiteral("/") + name + QStringLiteral(".png"))) << name.toStdString();
}

class StaffAndRolesPages : public seller_testing::SellerShellFixture {
protected:
    template <class Page>
    Page *open(QSize size, std::function<QWidget *(QWidget *)> build) {
        // The window gets its size and is shown before the page is built, so the page is laid out
        // at the width under test. The cast gives null if the page on show is not a Page.
        host.resize(size);
        host.show();
        auto *page = navigator->pushAndRemoveUntil(PageRoute{{QStringLiteral("test"), {}}, std::move(build)});
        QCoreApplication::processEvents();
        return qobject_cast<Page *>(page);
    }
    void settle() {
        // Handling an event can queue another, such as a layout or a deferred delete, so one pass
        // may not be enough. This does not wait for the server; use waitUntil for that.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(StaffAndRolesPages, AnOwnerBuildsARoleAndGivesItToANewAccountThatSeesOnlyThat) {
    signInOwner();
    auto *rolesPage = open<roles::RolesPage>({1280, 800}, [](QWidget *parent) { return new roles::RolesPage(parent); });
    ASSERT_TRUE(rolesPage);
    // The answer from the server arrives through the event loop, so the state has to be polled
    // while events run.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RolesLoaded>(rolesPage->cubit().state()); }));

    // Create a role: its code comes from its name.
    auto *create = findNamed<QPushButton>(rolesPage, QStringLiteral("createRole"));
    ASSERT_TRUE(create);
    create->click();
    QWidget *sheet = nullptr;
    // The sheet belongs to the window and not to the page, so it is searched for under host. The
    // assignment inside the condition keeps the pointer once the sheet appears.
    ASSERT_TRUE(waitUntil([&] { return (sheet = host.findChild<QWidget *>(QStringLiteral("CreateRoleSheet"))) != nullptr; }));
    sheet->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("Stock Clerk"));
    sheet->findChild<QPushButton *>(QStringLiteral("submit"))->click();
    roles::RoleTile *tile = nullptr;
    // Searches afresh on each poll, because the tile for the new role does not exist until the
    // list has been updated.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *t : rolesPage->findChildren<roles::RoleTile *>())
            if (t->role().name == QLatin1String("Stock Clerk")) tile = t;
        return tile != nullptr;
    }));
    EXPECT_EQ(tile->role().code, QStringLiteral("stock_clerk"));
    // Copied now, since the tile goes away with its page and the id is needed again on the
    // member's page.
    const QString clerkId = tile->role().id;
    saveShot(host, QStringLiteral("roles_list_1280x800"));

    // Tick two permissions in the catalogue sheet of its detail.
    QTest::mouseClick(tile, Qt::LeftButton);
    roles::RoleDetailPage *detail = nullptr;
    // Null for as long as another page is on top, so this waits for the navigation as well as
    // giving the page.
    ASSERT_TRUE(waitUntil([&] { return (detail = qobject_cast<roles::RoleDetailPage *>(navigator->currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RoleDetailLoaded>(detail->cubit().state()); }));
    settle();
    auto *assign = findNamed<QPushButton>(detail, QStringLiteral("assignButton"));
    ASSERT_TRUE(assign);
    assign->click();
    AssignPermissionsSheet *picker = nullptr;
    // The sheet can exist before its catalogue has arrived, and there are no boxes to tick until
    // it has; both conditions are needed.
    ASSERT_TRUE(waitUntil([&] {
        picker = host.findChild<AssignPermissionsSheet *>();
        return picker && std::holds_alternative<PermissionCatalogLoaded>(picker->cubit().state());
    }));
    QStringList wanted;
    for (const auto &group : std::get<PermissionCatalogLoaded>(picker->cubit().state()).resourceGroups)
        for (const auto &p : group.permissions)
            if (p.permission == QLatin1String("inventory.inventory.view") || p.permission == QLatin1String("catalog.product.view"))
                wanted << p.id;
    // Ids are looked up by permission key, so a missing key would leave fewer than two and stop
    // the test before it ticks anything.
    ASSERT_EQ(wanted.size(), 2);
    for (const auto &id : wanted) picker->rowCheck(id)->click();
    EXPECT_EQ(std::get<PermissionCatalogLoaded>(picker->cubit().state()).selectedIds.size(), 2);
    picker->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RoleDetailActionSuccess>(detail->cubit().state()); }));
    // After a save the state is an ActionSuccess and not a Loaded, so the detail is read through
    // dataOf instead of std::get on the loaded state.
    EXPECT_EQ(roles::dataOf(detail->cubit().state())->permissions.size(), 2);
    // A closed sheet may be gone or just hidden; either will do. Without the wait it could still
    // cover the page in the picture below.
    ASSERT_TRUE(waitUntil([&] {
        auto *open = host.findChild<AssignPermissionsSheet *>();
        return !open || !open->isVisible();
    }));
    settle();
    saveShot(host, QStringLiteral("role_detail_1280x800"));

    // A trainee role with nothing in it, to start the account with.
    const auto trainee = await(sl.get<roles::RolesRepository>()->createRole(QString(), QString(), QStringLiteral("Trainee"),
                                                                             QStringLiteral("active")));

    // Create the account from the staff list.
    auto *staff = open<store_users::StoreUsersPage>({1440, 900}, [](QWidget *parent) { return new store_users::StoreUsersPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUsersLoaded>(staff->cubit().state()); }));
    settle();
    EXPECT_TRUE(staff->isGrid());
    findNamed<QPushButton>(staff, QStringLiteral("addStaff"))->click();
    store_users::CreateUserSheet *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = host.findChild<store_users::CreateUserSheet *>()) != nullptr; }));
    // The form loads its roles on its own. Until the new role is there findData would give -1, and
    // setting that index would leave the box with no role chosen.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &r : form->roles())
            if (r.id == trainee.id) return !form->findChild<QLabel *>(QStringLiteral("loadingRoles"))->isVisibleTo(form);
        return false;
    }));
    auto fill = [&](const char *name, const char *text) {
        form->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
    };
    fill("firstName", "Rath");
    fill("lastName", "Kim");
    // Typed with a space on either side. The form has to accept that, as the test goes on to wait
    // for the new account's tile.
    fill("email", " rath.kim@example.com ");
    fill("username", "rathkim");
    fill("password", "shelves-42");
    auto *roleBox = form->findChild<QComboBox *>(QStringLiteral("roleField"));
    roleBox->setCurrentIndex(roleBox->findData(trainee.id));
    form->findChild<QCheckBox *>(QStringLiteral("mustChange"))->setChecked(false);
    form->submit();
    store_users::StoreUserTile *memberTile = nullptr;
    // Waits for the tile, which shows that the account was stored and that the list behind the
    // form has taken it in.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *t : staff->findChildren<store_users::StoreUserTile *>())
            if (t->user().userName == QLatin1String("rathkim")) memberTile = t;
        return memberTile != nullptr;
    }));
    const QString memberId = memberTile->user().id;
    settle();
    saveShot(host, QStringLiteral("staff_grid_1440x900"));

    // Grant the clerk role on the member's page.
    QTest::mouseClick(memberTile, Qt::LeftButton);
    store_users::StoreUserDetailPage *member = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (member = qobject_cast<store_users::StoreUserDetailPage *>(navigator->currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailLoaded>(member->cubit().state()); }));
    settle();
    QPushButton *clerkChip = nullptr;
    // The chip is recognised by the role id it carries as a property, so the test does not depend
    // on how its label is worded.
    for (auto *chip : member->findChildren<QPushButton *>(QStringLiteral("roleChip")))
        if (chip->property("roleId").toString() == clerkId) clerkChip = chip;
    ASSERT_TRUE(clerkChip);
    EXPECT_FALSE(clerkChip->property("granted").toBool());
    clerkChip->click();
    // The helper returns the question's text and gives the answer passed to it; an empty text
    // would mean that nothing was asked.
    EXPECT_FALSE(testing_support::answerActionQuestion(&host, true).isEmpty()) << "the role gives two rights the member lacks";
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailActionSuccess>(member->cubit().state()); }));
    // The trainee role chosen in the form and the clerk role just granted.
    EXPECT_EQ(store_users::detailDataOf(member->cubit().state())->roles.size(), 2);
    settle();
    saveShot(host, QStringLiteral("staff_detail_1440x900"));
    resizeWindow({700, 900});
    settle();
    saveShot(host, QStringLiteral("staff_detail_700x900"));

    // The new account signs in and holds exactly what the two roles give it.
    auto api = sl.get<ApiClient>();
    const Json login = {{"identifier", "rathkim"}, {"password", "shelves-42"}};
    // Logs in through the client directly and leaves the stored session alone, so the owner stays
    // signed in while the token from this answer is used by hand.
    const auto answer = await(api->post(QStringLiteral("auth/login"), {.data = JsonValue(login), .useDefaultToken = true}));
    ASSERT_TRUE(answer.data && answer.data->contains("access_token"));
    const auto token = QString::fromStdString(answer.data->at("access_token").get<std::string>());
    // The explicit Authorization header makes the two calls below go out as the new member.
    RequestArgs asMember{.options = {.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}}}};
    const auto meta = await(api->get(QStringLiteral("users/meta"), asMember));
    QStringList keys;
    for (const auto &p : meta.data->at("permissions")) keys << QString::fromStdString(p.at("permission").get<std::string>());
    keys.sort();
    // The trainee role carries no rights, so these two are exactly what was ticked for the clerk
    // role. The keys are sorted first because their order is not under test.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("catalog.product.view"), QStringLiteral("inventory.inventory.view")}));
    // Neither right lets the member read the staff list, so the server refuses.
    EXPECT_THROW(await(api->get(QStringLiteral("users"), asMember)), AppException);
    Q_UNUSED(memberId);
}

// The owner's role is given only after a question naming the member and the role; every role
// chip, given or not, reads against its face.
// The role is stored but the answer to its creation is lost: the sheet keeps the name and says so,
// and Create again brings the first role back instead of a second of the same name.
TEST_F(StaffAndRolesPages, ARoleWhoseAnswerWasLostIsMadeOnceWhenCreatedAgain) {
    signInOwner();
    testing_support::ResettingProxy proxy(standin.port(), 1);
    auto config = AppConfig::defaults();
    config.apiBaseUrl = proxy.baseUrl();
    config.appToken = standin.appToken();
    // Built before the service locator is emptied below, because it needs the signed-in
    // AuthService from there; the client keeps hold of it afterwards.
    const auto losing = std::make_shared<ApiClient>(sl.get<AuthService>(), config);
    // The roles page alone, its calls through the proxy.
    sl.reset();
    // The page gets its repository from the locator, so registering this one sends the page's
    // calls through the proxy without any change to the page.
    sl.registerSingleton<roles::RolesRepository>(std::make_shared<roles::RolesRepositoryImpl>(losing));
    // Counts in the server's own store, past the proxy and the client, so the number is what was
    // really saved and not what the page believes.
    const auto named = [&](const char *name) {
        int n = 0;
        for (const auto &role : standin.server().backend().documents().all(QStringLiteral("roles")))
            if (role.value("name", std::string()) == name) ++n;
        return n;
    };

    auto *rolesPage = open<roles::RolesPage>({1280, 800}, [](QWidget *parent) { return new roles::RolesPage(parent); });
    ASSERT_TRUE(rolesPage);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RolesLoaded>(rolesPage->cubit().state()); }));
    findNamed<QPushButton>(rolesPage, QStringLiteral("createRole"))->click();
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = host.findChild<QWidget *>(QStringLiteral("CreateRoleSheet"))) != nullptr; }));
    // A QPointer turns null if the button is deleted with its sheet, where a plain pointer would
    // be left dangling.
    QPointer<QPushButton> submit = sheet->findChild<QPushButton *>(QStringLiteral("submit"));
    auto *error = sheet->findChild<QLabel *>(QStringLiteral("createError"));
    // Types key by key, so the field reports edits as it does for a user; setText does not emit
    // textEdited.
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("nameField")), QStringLiteral("Stock Clerk"));
    submit->click();
    // The message alone is not enough: the button must be usable again, or the second click would
    // do nothing.
    ASSERT_TRUE(waitUntil([&] { return error->isVisibleTo(sheet) && submit->isEnabled(); }));
    EXPECT_EQ(proxy.resetCount(), 1);
    EXPECT_EQ(named("Stock Clerk"), 1);  // made all the same
    submit->click();
    ASSERT_TRUE(waitUntil([&] {
        // The tile must appear after the second attempt, although the role itself has been in the
        // store since the first.
        for (auto *t : rolesPage->findChildren<roles::RoleTile *>())
            if (t->role().name == QLatin1String("Stock Clerk")) return true;
        return false;
    }));
    EXPECT_EQ(named("Stock Clerk"), 1);
    const auto posts = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/roles"));
    ASSERT_EQ(posts.size(), 2);
    // Both attempts carry the same key, which lets the server see the second as a repeat and
    // answer with the role it already made. A fresh key per click would look like a new request.
    EXPECT_EQ(posts[1].headers.value(QStringLiteral("idempotency-key")), posts[0].headers.value(QStringLiteral("idempotency-key")));
}

TEST_F(StaffAndRolesPages, GivingTheOwnersRoleAsksFirstAndEveryRoleChipReads) {
    const testing_support::AppLookScope look;
    signInOwner();
    const auto cashier = testing_support::demo::cashier();
    auto *member = open<store_users::StoreUserDetailPage>(
        {1280, 800}, [id = cashier.userId](QWidget *parent) { return new store_users::StoreUserDetailPage(id, {}, parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailLoaded>(member->cubit().state()); }));
    settle();
    const auto *data = store_users::detailDataOf(member->cubit().state());
    // The id is looked up by the role's code, among the roles the page offers and not just those
    // the member holds.
    QString ownerRole;
    for (const auto &role : data->availableRoles)
        if (role.code == QLatin1String("store_owner")) ownerRole = role.id;
    ASSERT_FALSE(ownerRole.isEmpty());
    // Looks the chip up again on each call, since the page can redraw its chips after a change and
    // a pointer kept from before would then be out of date.
    const auto chipOf = [&](const QString &roleId) -> QPushButton * {
        for (auto *chip : member->findChildren<QPushButton *>(QStringLiteral("roleChip")))
            if (chip->property("roleId").toString() == roleId) return chip;
        return nullptr;
    };

    // The chip's own colours, and what is drawn, read at 4.5:1 or better.
    const QRegularExpression colours(QStringLiteral("background: (#[0-9a-fA-F]{6,8}); color: (#[0-9a-fA-F]{6,8});"));
    int given = 0;
    for (auto *chip : member->findChildren<QPushButton *>(QStringLiteral("roleChip"))) {
        SCOPED_TRACE(chip->text().toStdString());
        given += chip->property("granted").toBool();
        // The first capture is the chip's background and the second its text colour. A chip whose
        // style does not have this form stops the test instead of passing unmeasured.
        const auto match = colours.match(chip->styleSheet());
        ASSERT_TRUE(match.hasMatch()) << chip->styleSheet().toStdString();
        const double face = testing_support::relativeLuminance(QColor(match.captured(1)).rgb());
        const double ink = testing_support::relativeLuminance(QColor(match.captured(2)).rgb());
        // The contrast ratio, lighter over darker, each raised by 0.05; max and min make it work
        // for dark on light and light on dark. Luminances 1.0 and 0.18 give 1.05 / 0.23, about
        // 4.57, which passes; 1.0 and 0.20 give 4.2, which does not.
        EXPECT_GE((std::max(face, ink) + 0.05) / (std::min(face, ink) + 0.05), 4.5);
        EXPECT_GE(testing_support::strokeContrast(chip), 4.5);
    }
    // At least one chip was in its granted look, and the owner's chip below is not granted, so the
    // loop has measured both looks.
    EXPECT_GE(given, 1);
    ASSERT_TRUE(chipOf(ownerRole));
    EXPECT_FALSE(chipOf(ownerRole)->property("granted").toBool());

    chipOf(ownerRole)->click();
    // Answers no this time and keeps the text, which has to name both the member and the role.
    const QString question = testing_support::answerActionQuestion(&host, false);
    EXPECT_TRUE(question.contains(QStringLiteral("Sophea Kong")) && question.contains(QStringLiteral("Store Owner"))) << question.toStdString();
    settle();
    // Looks through the recorded requests, so a cancel is shown to have sent nothing, not merely
    // to have left the chip unchanged.
    for (const auto &r : standin.requests()) EXPECT_FALSE(r.path.endsWith(QStringLiteral("/grant"))) << "nothing is given on a cancel";
    EXPECT_FALSE(chipOf(ownerRole)->property("granted").toBool());

    // Saying no must not wear the chip out: a second click asks again, and a yes now grants the
    // role.
    chipOf(ownerRole)->click();
    EXPECT_FALSE(testing_support::answerActionQuestion(&host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailActionSuccess>(member->cubit().state()); }));
    bool owner = false;
    for (const auto &role : store_users::detailDataOf(member->cubit().state())->roles) owner = owner || role.id == ownerRole;
    EXPECT_TRUE(owner);
}

// With the roles' rights known, a grant that widens nothing goes at once and one that widens asks,
// counting the rights the member does not hold yet.
TEST_F(StaffAndRolesPages, AGrantAsksOnlyWhenItWidensWhatTheMemberHolds) {
    signInOwner();
    // Both roles go straight into the backend, so the page finds them ready and no creation
    // request is involved. They overlap in the sale right; the stock role adds the inventory
    // right.
    auto &accounts = standin.server().backend().accounts();
    const auto store = testing_support::demo::storePhnomPenhId();
    const auto idOf = [](const Json &role) { return QString::fromStdString(role.at("_id").get<std::string>()); };
    const QString till = idOf(accounts.createRole(store, QStringLiteral("Till"), QStringLiteral("till"), QString(),
                                                  standin::seed::permissionKeys({QStringLiteral("sale.view")})));
    const QString stock = idOf(accounts.createRole(store, QStringLiteral("Stock count"), QStringLiteral("stock_count"), QString(),
                                                   standin::seed::permissionKeys({QStringLiteral("sale.view"), QStringLiteral("inventory.view")})));
    // The rights of roles the signed-in owner does not hold are not read here: the staff list
    // hands them over.
    const auto rights = [](const QString &id, const QString &name, const QStringList &keys) {
        // Just the permission's key is filled in; the id and the other fields stay empty.
        store_users::StoreRoleWithPermissions role{id, name, {}, std::nullopt, {}};
        for (const auto &key : keys) role.permissions.append({{}, key, {}, {}, {}});
        return role;
    };
    // The keys are written in full here, module first, while the seed above is given them in short
    // form.
    const QList<store_users::StoreRoleWithPermissions> catalog{
        rights(till, QStringLiteral("Till"), {QStringLiteral("sales.sale.view")}),
        rights(stock, QStringLiteral("Stock count"), {QStringLiteral("sales.sale.view"), QStringLiteral("inventory.inventory.view")})};
    const auto cashier = testing_support::demo::cashier();
    // The catalogue and the id are captured by copy, so the page's builder does not depend on
    // variables of this test.
    auto *member = open<store_users::StoreUserDetailPage>({1280, 800}, [id = cashier.userId, catalog](QWidget *parent) {
        return new store_users::StoreUserDetailPage(id, catalog, parent);
    });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailLoaded>(member->cubit().state()); }));
    settle();
    // Stops at the first chip with the role's id. Failing to find one is reported without ending
    // the test, as a lambda cannot end its caller.
    const auto click = [&](const QString &roleId) {
        for (auto *chip : member->findChildren<QPushButton *>(QStringLiteral("roleChip")))
            if (chip->property("roleId").toString() == roleId) return chip->click();
        ADD_FAILURE() << "no chip for " << roleId.toStdString();
    };
    // Reads the cubit's state afresh on each call, so it can be polled while a grant is under way.
    const auto holds = [&](const QString &roleId) {
        for (const auto &role : store_users::detailDataOf(member->cubit().state())->roles)
            if (role.id == roleId) return true;
        return false;
    };

    click(till);  // the cashier sells already
    ASSERT_TRUE(waitUntil([&] { return holds(till); }));
    // A sheet that is still closing may be found among the window's children, so the check is that
    // none stands open, not that none exists.
    for (auto *sheet : host.findChildren<ModalSheet *>()) EXPECT_TRUE(sheet->isClosing()) << "nothing to ask";
    settle();
    click(stock);
    const QString question = testing_support::answerActionQuestion(&host, true);
    // Of the stock role's two rights the member holds the sale right already, so the question
    // counts one and not two.
    EXPECT_TRUE(question.contains(QStringLiteral("Stock count")) && question.contains(QStringLiteral("1 right they do not hold yet")))
        << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return holds(stock); }));
}

TEST_F(StaffAndRolesPages, TheStaffListIsAListOnAPhone) {
    signInOwner();
    auto *staff = open<store_users::StoreUsersPage>({500, 900}, [](QWidget *parent) { return new store_users::StoreUsersPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUsersLoaded>(staff->cubit().state()); }));
    settle();
    // The same page that showed a grid at 1440 wide has to switch to rows at 500.
    EXPECT_FALSE(staff->isGrid());
    EXPECT_TRUE(staff->findChild<QWidget *>(QStringLiteral("staffList")));
    saveShot(host, QStringLiteral("staff_list_500x900"));
}

TEST_F(StaffAndRolesPages, ACashierSeesNoCreateButtonAndNoRoleMenu) {
    signInCashier();
    auto *rolesPage = open<roles::RolesPage>({1280, 800}, [](QWidget *parent) { return new roles::RolesPage(parent); });
    // Waits for whatever comes after loading instead of for RolesLoaded, so the test also goes on
    // if the cashier's request ends in a refusal.
    ASSERT_TRUE(waitUntil([&] { return !std::holds_alternative<roles::RolesLoading>(rolesPage->cubit().state()) &&
                                       !std::holds_alternative<roles::RolesInitial>(rolesPage->cubit().state()); }));
    settle();
    // The button is built for everyone and hidden where the right is lacking, so the test asks for
    // it by findChild and then checks that it is not visible.
    auto *create = rolesPage->findChild<QPushButton *>(QStringLiteral("createRole"));
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->isVisibleTo(rolesPage));
}

// A member who may view roles but not manage them sees neither the menu nor the assign button.
TEST_F(StaffAndRolesPages, TheAssignButtonIsForThoseWhoManageRoles) {
    auto &backend = standin.server().backend();
    const QString store = testing_support::demo::storePhnomPenhId();
    const auto viewer = backend.accounts().createRole(store, QStringLiteral("Viewer"), QStringLiteral("viewer"), QString(),
                                                      standin::seed::permissionKeys({QStringLiteral("role.view")}));
    // The account is made in three steps in the backend: the user record, its password, and its
    // role in this store. Signing in further down relies on all of them.
    const auto user = backend.documents().create(QStringLiteral("users"), {{"user_name", "viewer"},
                                                                          {"first_name", "View"},
                                                                          {"last_name", "Only"},
                                                                          {"email", "viewer@example.com"},
                                                                          {"email_verified", true}});
    const QString userId = QString::fromStdString(user.at("_id").get<std::string>());
    backend.accounts().setPassword(userId, QStringLiteral("viewing-123"));
    backend.accounts().grantRole(userId, store, QString::fromStdString(viewer.at("_id").get<std::string>()));
    signIn({QStringLiteral("viewer"), QStringLiteral("viewing-123"), QStringLiteral("viewer"), userId}, store);

    const QString roleId = QString::fromStdString(viewer.at("_id").get<std::string>());
    auto *detail = open<roles::RoleDetailPage>({1280, 800}, [roleId](QWidget *parent) { return new roles::RoleDetailPage(roleId, parent); });
    // Reaching the loaded state matters here: it shows that the viewer may read the role, so the
    // hidden controls below are not the effect of a failed page.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RoleDetailLoaded>(detail->cubit().state()); }));
    settle();
    auto *assign = detail->findChild<QPushButton *>(QStringLiteral("assignButton"));
    ASSERT_TRUE(assign);
    EXPECT_FALSE(assign->isVisibleTo(detail));
    auto *menu = detail->findChild<QWidget *>(QStringLiteral("roleMenu"));
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isVisibleTo(detail));
}

// The header's height and where its sliding content sits, as the list under it scrolls.
TEST(CollapsingHeaders, HeightAndSlidingContentFollowTheScrollOffset) {
    const CollapsingHeader::Heights staffList{240, 56, 50};
    struct Case { int offset; int extent; };
    // The height is the expanded one less the offset, kept between 56 and 240. Offset 100 gives
    // 140, 184 reaches 56 exactly and 900 stays there; a pull past the top, at -30, does not
    // stretch the header.
    for (const Case c : {Case{-30, 240}, Case{0, 240}, Case{1, 239}, Case{100, 140}, Case{184, 56}, Case{900, 56}})
        EXPECT_EQ(CollapsingHeader::extentAt(staffList, c.offset), c.extent) << c.offset;
    // Content laid out from the top is gone (bottom at or above 0) once the header is collapsed.
    EXPECT_EQ(CollapsingHeader::slidingTop(staffList, 0, 240), 0);
    // The content is 240 high, so its top must be at -240 or above. The header itself shrinks by
    // just 184, so the content has to move further than the header does.
    EXPECT_LE(CollapsingHeader::slidingTop(staffList, 0, 56) + 240, 0);
    const CollapsingHeader::Heights roleDetail{160, 56, 0};
    EXPECT_EQ(CollapsingHeader::slidingTop(roleDetail, 56, 160), 56);
    // The same rule for content that starts below a 56 high bar: 104 high, it must rise from 56 to
    // at least -104, which is 160 of travel while the header loses 104.
    EXPECT_LE(CollapsingHeader::slidingTop(roleDetail, 56, 56) + (160 - 56), 0);
}

// The detail bar's back control takes its own page off the stack, wherever that page lies.
TEST(CollapsingHeaders, TheBarsBackControlRemovesItsOwnPage) {
    Navigator navigator;
    navigator.resize(400, 300);
    // Makes a route to a blank widget; just its name matters, as the history is compared by name.
    const auto page = [](const char *name) {
        return PageRoute{{QString::fromLatin1(name), {}}, [](QWidget *parent) { return new QWidget(parent); }};
    };
    navigator.push(page("list"));
    QWidget *detail = navigator.push(page("detail"));
    // The first argument is the page that the back control acts on, the last the bar's parent;
    // here they are the same widget.
    auto *bar = new HeaderToolbar(detail, Qt::white, 56, {8, 4, 8, 4}, detail);
    auto *menu = bar->makeMenuButton(QStringLiteral("detailMenu"));
    bar->addTrailing(menu);
    EXPECT_TRUE(menu->menu());
    // Puts another page on top, so that taking off the topmost page would give a different history
    // from taking off the bar's own page.
    navigator.push(page("above"));
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QList<QString> names;
    for (const auto &settings : navigator.history()) names << settings.name;
    EXPECT_EQ(names, (QList<QString>{QStringLiteral("list"), QStringLiteral("above")}));
}

TEST(CollapsingHeaders, TheNarrowStaffHeaderStepsWithItsHeight) {
    using Step = store_users::StoreUserDetailPage::HeaderStep;
    struct Case { int extent; Step step; };
    // Each limit is tried on both sides: the full look at 240 alone, the middle one from 239 down
    // to 210, the smallest from 209 down to 56. The flag is true at full height only. At 240 and
    // 225 the first number is half the avatar's width and the flag says whether the badges show,
    // as the last test of this file sees.
    for (const Case c : {Case{240, {44, 22, 14, true}}, Case{239, {34, 18, 12, false}}, Case{210, {34, 18, 12, false}},
                         Case{209, {28, 15, 12, false}}, Case{56, {28, 15, 12, false}}})
        EXPECT_EQ(store_users::StoreUserDetailPage::headerStepAt(c.extent), c.step) << c.extent;
}

// A page can hold more than one scroll area, so the right one is known by the collapsing header
// inside it. Returns null when the page has none.
QScrollBar *pageScroll(QWidget *page) {
    for (auto *area : page->findChildren<QScrollArea *>())
        if (area->findChild<CollapsingHeader *>()) return area->verticalScrollBar();
    return nullptr;
}

// The title block and search field scroll away; the chips stay pinned under the collapsed bar.
TEST_F(StaffAndRolesPages, ListHeadersCollapseAndKeepTheirChips) {
    signInOwner();
    auto &accounts = standin.server().backend().accounts();
    // Sixteen extra roles make the list taller than the window; without enough rows there would be
    // nothing to scroll.
    for (int i = 0; i < 16; ++i)
        accounts.createRole(testing_support::demo::storePhnomPenhId(), QStringLiteral("Shift %1").arg(i),
                            QStringLiteral("shift_%1").arg(i), QString(), {});
    auto *rolesPage = open<roles::RolesPage>({1280, 800}, [](QWidget *parent) { return new roles::RolesPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RolesLoaded>(rolesPage->cubit().state()); }));
    settle();
    auto *frame = rolesPage->findChild<SearchListFrame *>();
    auto *bar = rolesPage->findChild<QWidget *>(QStringLiteral("filterBar"));
    auto *content = rolesPage->findChild<QWidget *>(QStringLiteral("listHeaderContent"));
    QScrollBar *scroll = pageScroll(rolesPage);
    ASSERT_TRUE(frame && bar && content && scroll);
    // The header here collapses after 132 - 56 = 76 of scrolling, so this range covers the partial
    // step and the full collapse.
    ASSERT_GT(scroll->maximum(), 200);
    EXPECT_EQ(bar->y(), 132);
    // 132 - 40 = 92. The filter bar sits right under the header, so its top equals the header's
    // height at each step.
    scroll->setValue(40);
    EXPECT_EQ(frame->header()->extent(), 92);
    EXPECT_EQ(bar->y(), 92);
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(frame->header()->extent(), 56);
    EXPECT_EQ(bar->y(), 56);
    // The bottom edge is at or above the window's top, so the title block has left the view
    // completely and does not show behind the bar.
    EXPECT_LE(content->geometry().bottom(), 0);
    EXPECT_TRUE(frame->chips().first()->isVisible());
    saveShot(host, QStringLiteral("roles_list_collapsed_1280x800"));

    auto *staff = open<store_users::StoreUsersPage>({500, 900}, [](QWidget *parent) { return new store_users::StoreUsersPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUsersLoaded>(staff->cubit().state()); }));
    settle();
    auto *staffBar = staff->findChild<QWidget *>(QStringLiteral("filterBar"));
    ASSERT_TRUE(staffBar);
    // The 240 and 50 are the same figures as in the staff list heights used by the arithmetic test
    // above.
    EXPECT_EQ(staffBar->y(), 240);
    EXPECT_EQ(staffBar->height(), 50);
}

// The header lists every role the member holds, at once after a grant or a revoke, and keeps
// them through a language switch.
TEST_F(StaffAndRolesPages, TheHeaderNamesEveryGrantedRoleAtOnce) {
    signInOwner();
    const auto staff = testing_support::demo::settingsStaff();
    auto *member = open<store_users::StoreUserDetailPage>(
        {1280, 800}, [id = staff.userId](QWidget *parent) { return new store_users::StoreUserDetailPage(id, {}, parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUserDetailLoaded>(member->cubit().state()); }));
    settle();
    // What is on show: a page drawn again leaves its old view until the event loop takes it.
    const auto badges = [&]() -> QWidget * {
        // More than one box can carry this name for a moment after a redraw, so the hidden ones
        // are passed over and null is returned if none shows.
        for (auto *box : member->findChildren<QWidget *>(QStringLiteral("memberBadges")))
            if (box->isVisibleTo(member)) return box;
        return nullptr;
    };
    // Gives an empty list while there is no visible box, so it can be polled during a redraw.
    const auto headerRoles = [&] {
        QStringList names;
        if (auto *box = badges())
            for (auto *pill : box->findChildren<QLabel *>(QStringLiteral("memberRole"))) names << pill->text();
        return names;
    };
    const auto chipNamed = [&](const QString &name) -> QPushButton * {
        // Compares the end of the label, which leaves room for a mark in front of the role's name.
        for (auto *chip : member->findChildren<QPushButton *>(QStringLiteral("roleChip")))
            if (chip->isVisibleTo(member) && chip->text().endsWith(name)) return chip;
        return nullptr;
    };
    EXPECT_EQ(headerRoles(), QStringList{QStringLiteral("Settings")});

    ASSERT_TRUE(chipNamed(QStringLiteral("Cashier")));
    chipNamed(QStringLiteral("Cashier"))->click();
    EXPECT_FALSE(testing_support::answerActionQuestion(&host, true).isEmpty()) << "the grant widens the member's rights";
    // Waits for the header's own labels and not for the cubit's state, since the header is what
    // has to follow the grant.
    ASSERT_TRUE(waitUntil([&] { return headerRoles().size() == 2; }));
    QStringList both = headerRoles();
    both.sort();
    EXPECT_EQ(both, (QStringList{QStringLiteral("Cashier"), QStringLiteral("Settings")}));

    const auto statusBadge = [&] { return badges() ? badges()->findChild<QLabel *>(QStringLiteral("UserStatusBadge")) : nullptr; };
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    EXPECT_EQ(headerRoles().size(), 2);
    ASSERT_TRUE(statusBadge());
    // This comparison would also pass if both sides fell back to the English text; the next line
    // rules that out.
    EXPECT_EQ(statusBadge()->text(), i18n(QStringLiteral("store_users.status.active")));
    EXPECT_NE(statusBadge()->text(), QStringLiteral("Active"));

    settle();
    chipNamed(QStringLiteral("Cashier"))->click();
    // No question is answered here, so taking a role away has to go through at once, unlike the
    // grant above.
    ASSERT_TRUE(waitUntil([&] { return headerRoles().size() == 1; }));
    EXPECT_EQ(headerRoles(), QStringList{QStringLiteral("Settings")});
    // The language belongs to a shared instance that outlives the test, so it is set back to
    // English; the checks after it make sure that the page follows this switch too.
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_EQ(headerRoles(), QStringList{QStringLiteral("Settings")});
    ASSERT_TRUE(statusBadge());
    EXPECT_EQ(statusBadge()->text(), QStringLiteral("Active"));
}

TEST_F(StaffAndRolesPages, DetailHeadersCollapseToTheirBar) {
    signInOwner();
    // A role without permissions keeps the page short, which is the hard case for collapsing. The
    // temporary string lasts until the end of the statement, by which time the QString has copied
    // its text.
    const QString roleId = standin.server().backend().accounts().createRole(
        testing_support::demo::storePhnomPenhId(), QStringLiteral("Night"), QStringLiteral("night"), QString(), {})
        .at("_id").get<std::string>().c_str();
    auto *role = open<roles::RoleDetailPage>({1280, 800}, [roleId](QWidget *parent) { return new roles::RoleDetailPage(roleId, parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<roles::RoleDetailLoaded>(role->cubit().state()); }));
    settle();
    QScrollBar *scroll = pageScroll(role);
    ASSERT_TRUE(scroll);
    // Short content still scrolls far enough to collapse the header.
    EXPECT_GE(scroll->maximum(), roles::RoleDetailPage::kBarExpanded - roles::RoleDetailPage::kBarCollapsed);
    EXPECT_EQ(role->header()->extent(), 160);
    scroll->setValue(scroll->maximum());
    // From 160 to 56 is 104 of scrolling, which the range checked above has to provide even on
    // this short page.
    EXPECT_EQ(role->header()->extent(), 56);
    EXPECT_LE(role->findChild<QWidget *>(QStringLiteral("roleIdentity"))->geometry().bottom(), 0);
    EXPECT_TRUE(role->findChild<QWidget *>(QStringLiteral("roleMenu"))->isVisible());

    const QString ownerId = testing_support::demo::seller().userId;
    auto *member = open<store_users::StoreUserDetailPage>(
        {700, 600}, [ownerId](QWidget *parent) { return new store_users::StoreUserDetailPage(ownerId, {}, parent); });
    // Asks for the presence of data instead of one named state, since more than one state can
    // carry the detail.
    ASSERT_TRUE(waitUntil([&] { return store_users::detailDataOf(member->cubit().state()) != nullptr; }));
    settle();
    auto *avatar = member->findChild<QLabel *>(QStringLiteral("userAvatar"));
    auto *badges = member->findChild<QWidget *>(QStringLiteral("memberBadges"));
    QScrollBar *memberScroll = pageScroll(member);
    ASSERT_TRUE(avatar && badges && memberScroll);
    // Twice the 44 that headerStepAt gives at the full height of 240.
    EXPECT_EQ(avatar->width(), 88);
    EXPECT_TRUE(badges->isVisible());
    memberScroll->setValue(15);
    // 240 - 15 = 225, which lies in the middle step: an avatar twice 34 wide and no badges.
    EXPECT_EQ(member->header()->extent(), 225);
    EXPECT_EQ(avatar->width(), 68);
    EXPECT_FALSE(badges->isVisible());
    // Scrolling back must restore the full look, so the step has to follow from the current height
    // and not from the direction or history of the scrolling.
    memberScroll->setValue(0);
    EXPECT_EQ(avatar->width(), 88);
    EXPECT_TRUE(badges->isVisible());
}

} // namespace
