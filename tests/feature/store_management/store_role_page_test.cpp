// The store role page over its real holder at the stand-in: the sheet opened once at its
// permissions after the first good load, the provisioned role's limits, the edit and delete
// dialogs, leaving while the load is held, and pictures.
#include "store_hub_fixture.h"

#include "core/theme/app_theme.h"
#include "feature/store_management/presentation/store_admin_role_detail_page.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace store_role_page_test {

using namespace store_management;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Opens the role page for one store and one role. The page is held by a QPointer, which turns null
// when the page is destroyed; the tests use that to see that it has gone.
struct StoreRolePage : store_hub_testing::StoreHubStandin {
    QString pp01 = demo::storePhnomPenhId();
    QPointer<StoreAdminRoleDetailPage> page;

    AdminStoreRole roleWhere(bool provisioned) {
        for (const auto &r : await(repository->getStoreRoles(pp01)).roles)
            if (r.isProvisionedAdmin == provisioned) return r;
        // With no matching role an empty one comes back, so its id is empty too.
        return {};
    }
    StoreAdminRoleDetailPage *openRole(const QString &roleId, bool openPermissions, QSize size = {1440, 900}) {
        // A window that is already open is used again, and the size then has no effect.
        if (!host) openWindow(size);
        const auto store = storeById(pp01);
        // The store and the id are captured by value, so the builder does not depend on this
        // function's local variables.
        page = push<StoreAdminRoleDetailPage>([store, roleId, openPermissions](QWidget *parent) {
            return new StoreAdminRoleDetailPage(store, roleId, openPermissions, parent);
        });
        return page;
    }
    bool loadedOrFailed() const {
        // Finished means that the state carries a role or is the load error. A page already
        // destroyed counts as not finished, so the wait does not touch it.
        return page && (roleDataOf(page->cubit().state()) ||
                        std::holds_alternative<StoreAdminRoleDetailError>(page->cubit().state()));
    }
    int openSheets() const {
        int n = 0;
        // A sheet on its way out is still a child of the window, so those that are closing are
        // left out of the count.
        for (auto *sheet : host->findChildren<ModalSheet *>()) n += !sheet->isClosing();
        return n;
    }
    QAction *menuAction(const QString &name) const {
        // The lookup goes by object name, which does not change with the language, and gives null
        // if there is no such action.
        for (auto *action : page->menuButton()->menu()->actions())
            if (action->objectName() == name) return action;
        return nullptr;
    }
};

TEST_F(StoreRolePage, OpenedAtItsPermissionsTheSheetOpensOnceAfterTheFirstGoodLoad) {
    // The role is read before the account is changed, as the seller's load is the one meant to
    // fail.
    const auto role = roleWhere(false);
    ASSERT_FALSE(role.id.isEmpty());
    signInAs(demo::seller(), pp01);  // the first load fails
    openRole(role.id, true);
    ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
    settle();
    // A failed load must not open the sheet, nor use up its one automatic opening: the retry below
    // still gets it.
    EXPECT_EQ(openSheets(), 0);
    auto *retry = page->findChild<QPushButton *>(QStringLiteral("retry"));
    ASSERT_TRUE(retry);
    signInAs(demo::admin(), QString());
    click(retry);
    ASSERT_TRUE(waitUntil([&] { return openSheets() == 1; }));
    EXPECT_TRUE(page->permissionsOpenedAutomatically());
    openSheet()->closeWith();  // dismissed: nothing is sent
    ASSERT_TRUE(waitUntil([&] { return openSheets() == 0; }));
    // A second good load of the same role, the case in which a sheet tied to every load would open
    // again.
    await(page->cubit().load(role.id, pp01));
    settle();
    EXPECT_EQ(openSheets(), 0);  // never again
    EXPECT_TRUE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/permissions")).isEmpty());
}

TEST_F(StoreRolePage, TheSheetStartsFromTheRolesPermissionsInEveryStateCarryingTheRole) {
    const auto role = roleWhere(true);
    openRole(role.id, false);
    ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
    const auto *data = roleDataOf(page->cubit().state());
    ASSERT_TRUE(data);
    // With an empty list the comparison below would prove nothing.
    ASSERT_FALSE(data->permissions.isEmpty());
    QStringList ids;
    // The ids are copied out now because data points into the current state, which the update
    // below replaces.
    for (const auto &p : data->permissions) ids << p.id;
    EXPECT_EQ(page->initialSelection(), ids);
    signInAs(demo::seller(), pp01);
    // The seller's update is refused, which leads to the action error state; that state still
    // carries the role and its permissions.
    await(page->cubit().updateRole(pp01, role.id, role.name, std::nullopt, std::nullopt, role.status));
    ASSERT_TRUE(std::holds_alternative<StoreAdminRoleDetailActionError>(page->cubit().state()));
    EXPECT_EQ(page->initialSelection(), ids);  // also after a failed action
}

TEST_F(StoreRolePage, TheProvisionedRoleShowsItsCeilingAndCannotBeDeletedOrRecoded) {
    const auto role = roleWhere(true);
    openRole(role.id, false);
    ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
    settle();
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("ceilingBanner")));
    // The action is present but hidden, so its existence is checked before its visibility; a
    // lookup that found nothing would otherwise be dereferenced.
    ASSERT_TRUE(menuAction(QStringLiteral("delete")));
    EXPECT_FALSE(menuAction(QStringLiteral("delete"))->isVisible());
    page->openEditDialog();
    auto *code = openSheet()->findChild<QLineEdit *>(QStringLiteral("codeField"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_TRUE(openSheet()->findChild<QLabel *>(QStringLiteral("codeLocked")));
}

TEST_F(StoreRolePage, EditingSendsTrimmedFieldsAndNoneForBlankOnes) {
    const auto role = roleWhere(false);
    openRole(role.id, false);
    ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
    EXPECT_TRUE(menuAction(QStringLiteral("delete"))->isVisible());
    page->openEditDialog();
    auto *dialog = openSheet();
    // Three spaces are not empty, but nothing is left after trimming, so the name counts as
    // missing and the dialog stays open with its error.
    dialog->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("   "));
    click(dialog->findChild<QPushButton *>(QStringLiteral("submit")));
    // Visibility is asked relative to the dialog, so the answer does not hang on whether the
    // dialog itself is on screen yet.
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("nameError"))->isVisibleTo(dialog));
    dialog->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("  Floor lead "));
    dialog->findChild<QLineEdit *>(QStringLiteral("codeField"))->setText(QStringLiteral("  "));
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("descriptionField"))->setPlainText(QStringLiteral(" "));
    standin.clearRequests();
    click(dialog->findChild<QPushButton *>(QStringLiteral("submit")));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<StoreAdminRoleDetailActionSuccess>(page->cubit().state()); }));
    const auto patches = requestsTo(QStringLiteral("PATCH"), QStringLiteral("/roles/") + role.id);
    ASSERT_EQ(patches.size(), 1);
    // Both sides are parsed, so key order and spacing do not matter. "  Floor lead " arrives as
    // "Floor lead", and the blank code and description must be absent: an empty string or null for
    // either would make the objects differ.
    EXPECT_EQ(Json::parse(patches[0].body.toStdString()),
              Json::parse(R"({"name":"Floor lead","status":")" + role.status.toStdString() + R"("})"));
    EXPECT_EQ(roleDataOf(page->cubit().state())->role.name, QStringLiteral("Floor lead"));
    EXPECT_EQ(messages().last(), i18n(QStringLiteral("roles.detail.success.updated")));
}

TEST_F(StoreRolePage, DeletingAsksThenClosesThePage) {
    const auto role = roleWhere(false);
    openRole(role.id, false);
    ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
    page->openDeleteDialog();
    // Closing without a choice counts as a no, and settling first gives a wrongly sent request
    // time to reach the log.
    openSheet()->closeWith();  // dismissed
    settle();
    EXPECT_TRUE(requestsTo(QStringLiteral("DELETE"), role.id).isEmpty());
    page->openDeleteDialog();
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("deleteConfirm")));
    ASSERT_TRUE(waitUntil([&] {
        // Objects given to deleteLater are not reliably destroyed by plain event processing at
        // this level, so their events are delivered by hand until the pointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    // Just the confirmed question sends a request; the dismissed one before it added none.
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), role.id).size(), 1);
    EXPECT_EQ(messages().last(), i18n(QStringLiteral("roles.detail.delete.success")));
}

TEST_F(StoreRolePage, LeavingWhileTheLoadIsHeldIsSafe) {
    const auto role = roleWhere(false);
    standin.holdAnswers(QStringLiteral("/permissions"));
    // Opened with the permissions flag on, so that the late answer is one that could still try to
    // open the sheet.
    openRole(role.id, true);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    navigator->removePage(page);
    settle();
    // The page is already destroyed here, before the answer is released.
    EXPECT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    // Several rounds, because an answer can pass through more than one event before it reaches its
    // receiver.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(openSheets(), 0);
}

TEST_F(StoreRolePage, Screenshots) {
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    const auto role = roleWhere(true);
    for (const char *language : {"en", "km"}) {
        // The language is set before the page is built, so it starts out with the right texts.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        openRole(role.id, false);
        ASSERT_TRUE(waitUntil([&] { return loadedOrFailed(); }));
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->parentWidget() && button->parentWidget()->objectName() == QLatin1String("permissionGroupTile")) click(button);
        settle();
        testing_support::saveScreenshot(host, QStringLiteral("store_role_%1_1440x900.png").arg(QString::fromLatin1(language)));
        page->openEditDialog();
        // The animation is brought to its end so that the picture shows the sheet in its final
        // place.
        openSheet()->finishAnimationForTesting();
        testing_support::saveScreenshot(host, QStringLiteral("store_role_edit_%1_1440x900.png").arg(QString::fromLatin1(language)));
        // The round ends with the edit sheet still open, so the whole window is closed instead of
        // popping the page.
        testing_support::closeScreenWindow(host, navigator, nullptr);
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace store_role_page_test
