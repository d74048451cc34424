/*
 * Tests how permission items are grouped and how the sheet that assigns them opens and answers.
 * Grouping gets handmade items, while the sheet is opened by a coroutine that stays suspended as
 * the test ticks a row and saves.
 */
#include "store_admin_fixture.h"

#include "feature/store_management/data/store_admin_json.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"
#include "shared/assign_permissions_sheet.h"

#include <QCheckBox>
#include <QPushButton>

using namespace store_management;
using testing_support::await;
using testing_support::waitUntil;

namespace store_admin_catalogue_tests {

struct StoreCatalogueSheet : store_admin_testing::StoreAdminScreens {
    // Waits for the catalogue as well as the sheet, because loaded() throws
    // std::bad_variant_access in any other state.
    AssignPermissionsSheet *loadedSheet() {
        AssignPermissionsSheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = host->findChild<AssignPermissionsSheet *>();
            return sheet && std::holds_alternative<PermissionCatalogLoaded>(sheet->cubit().state());
        }));
        return sheet;
    }
    static const PermissionCatalogLoaded &loaded(AssignPermissionsSheet *sheet) {
        return std::get<PermissionCatalogLoaded>(sheet->cubit().state());
    }
};

StorePermissionItem item(const char *id, const char *resource, const char *module, const char *action) {
    return {QString::fromLatin1(id), QStringLiteral("%1.%2").arg(QLatin1String(resource), QLatin1String(action)),
            QString::fromLatin1(module), QString::fromLatin1(resource), QString::fromLatin1(action), std::nullopt};
}

} // namespace store_admin_catalogue_tests

using namespace store_admin_catalogue_tests;

TEST(StoreAdminGrouping, ResourcesMeetAcrossCaseAndBlanks) {
    const auto groups = buildPermissionGroups({item("1", " Order", "Sales", "delete"), item("2", "order", "sales", "read"),
                                               item("3", "ORDER ", "", "create"), item("4", "brand", "Catalog", "view")});
    // " Order", "order" and "ORDER " fold into one group, and "brand" sorts before it. The blank
    // module of item 3 adds nothing to the modules.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(1).resource, "order");
    EXPECT_EQ(groups.at(1).modules, QStringList{"sales"});
    QStringList order;
    for (const auto &p : groups.at(1).permissions) order << p.id;
    // Read, create, delete: neither the input order nor the alphabet.
    EXPECT_EQ(order, (QStringList{"2", "3", "1"}));
    EXPECT_TRUE(buildPermissionGroups({}).isEmpty());
}

TEST_F(StoreCatalogueSheet, OpensWithTheGivenIdsAndAnswersTheTickedOnes) {
    const auto catalogue = await(repo()->getPermissionCatalog());
    QString assignable, planned;
    for (const auto &p : catalogue) {
        if (assignable.isEmpty() && isMongoId(p.id)) assignable = p.id;
        if (planned.isEmpty() && !isMongoId(p.id)) planned = p.id;
    }
    ASSERT_FALSE(assignable.isEmpty());
    ASSERT_FALSE(planned.isEmpty());

    // The outer optional says whether show() has returned, the inner one whether it gave ids.
    // Shared ownership keeps it valid for the coroutine if an assertion ends the test early.
    auto answer = std::make_shared<std::optional<std::optional<QStringList>>>();
    auto run = [](QWidget *context, std::shared_ptr<std::optional<std::optional<QStringList>>> out) -> QCoro::Task<> {
        // Named apart from the co_await: GCC 12 cannot keep a braced list inside an awaited call.
        QStringList given{QStringLiteral("kept-as-given")};
        *out = co_await AdminAssignPermissionsSheet::show(context, std::move(given));
    };
    // Not awaited here, since the clicks that finish it come further down.
    auto running = run(navigator->currentPage(), answer);
    auto *sheet = loadedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(loaded(sheet).selectedIds.ids(), QStringList{"kept-as-given"});
    ASSERT_NE(sheet->rowCheck(planned), nullptr);
    // An entry without an object id is listed but cannot be ticked.
    EXPECT_FALSE(sheet->rowCheck(planned)->isEnabled());
    sheet->rowCheck(assignable)->click();
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    // The given id matches no assignable entry, yet it survives, ahead of the newly ticked one.
    EXPECT_EQ(**answer, (QStringList{"kept-as-given", assignable}));
}
