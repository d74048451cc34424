// The assignment sheet over the stand-in's catalogue: every box, every group's mark and the
// select-all face follow the selection through clicks, group ticks, select all and resets.
#include "roles_fixture.h"

#include "shared/assign_permissions_sheet.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

namespace permission_sheet_marks_test {

using testing_support::await;

// Ties a live sign-in to a checker that works out the expected marks from the cubit's state, so a
// test clicks, then calls expectMarksMatch with the step's name for the failure text.
class PermissionSheetMarks : public ::testing::Test, public roles_testing::StandinSession {
protected:
    void SetUp() override { signInOwner(); }

    // Throws std::bad_variant_access unless the catalogue has loaded, so call it only after load()
    // has finished. The reference points into the cubit's state; fetch it again after a change
    // instead of keeping it.
    static const PermissionCatalogLoaded &loaded(const PermissionCatalogCubit &cubit) {
        return std::get<PermissionCatalogLoaded>(cubit.state());
    }

    // What the sheet shows against what the holder holds.
    static void expectMarksMatch(const AssignPermissionsSheet &sheet, const char *step) {
        const auto &s = loaded(sheet.cubit());
        bool all = true;
        for (int g = 0; g < s.resourceGroups.size(); ++g) {
            qsizetype ticked = 0;
            for (const auto &p : s.resourceGroups.at(g).permissions) {
                const bool selected = s.selectedIds.contains(p.id);
                ticked += selected ? 1 : 0;
                all = all && selected;
                // A missing box stops the check here, before the next line uses the pointer.
                // ASSERT needs a void function, which is why the helper returns nothing.
                ASSERT_TRUE(sheet.rowCheck(p.id));
                EXPECT_EQ(sheet.rowCheck(p.id)->isChecked(), selected) << step << " " << p.id.toStdString();
            }
            const qsizetype rows = s.resourceGroups.at(g).permissions.size();
            // With three rows, 0 ticked gives Unchecked, 3 gives Checked, and 1 or 2 give
            // PartiallyChecked. Zero is tested first, so a group without rows counts as unchecked.
            const auto mark = ticked == 0 ? Qt::Unchecked : ticked == rows ? Qt::Checked : Qt::PartiallyChecked;
            EXPECT_EQ(sheet.groupCheck(g)->checkState(), mark) << step << " group " << g;
        }
        // The face runs opposite to the selection: an empty box once everything is selected, a
        // ticked one while anything is missing.
        EXPECT_EQ(sheet.selectAllButton()->text(), all ? QStringLiteral("☐") : QStringLiteral("☑")) << step;
    }
};

TEST_F(PermissionSheetMarks, EveryBoxFollowsTheSelectionThroughTicksGroupsAndResets) {
    auto cubit = std::make_shared<PermissionCatalogCubit>(catalog);
    const auto catalogue = PermissionCatalogCubit::buildResourceGroups(await(catalog->getPermissionCatalog()));
    QStringList assignable;
    for (const auto &group : catalogue)
        for (const auto &p : group.permissions)
            if (PermissionCatalogCubit::isAssignableId(p.id)) assignable << p.id;
    // The steps below use indexes up to 5, so six ids are the least that will do.
    ASSERT_GE(assignable.size(), 6);

    // Granted out of the catalogue's order, with an id the catalogue lacks.
    AssignPermissionsSheet sheet(cubit, {assignable.last(), QStringLiteral("0123456789abcdef01234567"), assignable.first()});
    sheet.resize(800, 900);
    sheet.QWidget::show();
    await(cubit->load());
    QCoreApplication::processEvents();
    // Three, not two: the id the catalogue lacks stays in the selection although no box shows it.
    ASSERT_EQ(loaded(*cubit).selectedIds.size(), 3);
    expectMarksMatch(sheet, "granted");

    // Box 1 is clicked twice and ends as it began, box 2 goes on, and box 0, granted at the start,
    // goes off.
    for (const int i : {1, 2, 0, 1}) QTest::mouseClick(sheet.rowCheck(assignable.at(i)), Qt::LeftButton);
    expectMarksMatch(sheet, "ticks on and off");
    EXPECT_TRUE(loaded(*cubit).selectedIds.contains(assignable.at(2)));
    EXPECT_FALSE(loaded(*cubit).selectedIds.contains(assignable.at(0)));

    for (int g = 0; g < 2 && g < catalogue.size(); ++g) {
        QTest::mouseClick(sheet.groupCheck(g), Qt::LeftButton);
        expectMarksMatch(sheet, "a group ticked");
    }
    QTest::mouseClick(sheet.groupCheck(0), Qt::LeftButton);
    expectMarksMatch(sheet, "a group unticked");

    QTest::mouseClick(sheet.selectAllButton(), Qt::LeftButton);
    expectMarksMatch(sheet, "all");
    // One box off must turn its group's mark and the select-all face as well as the box itself.
    QTest::mouseClick(sheet.rowCheck(assignable.at(3)), Qt::LeftButton);
    expectMarksMatch(sheet, "all but one");
    QTest::mouseClick(sheet.rowCheck(assignable.at(3)), Qt::LeftButton);
    expectMarksMatch(sheet, "all again");

    // A reset in another order than the ticks were made.
    cubit->setInitialSelected({assignable.at(4), assignable.at(2), assignable.at(5)});
    expectMarksMatch(sheet, "reset");
    cubit->clearAll();
    expectMarksMatch(sheet, "cleared");
}

} // namespace permission_sheet_marks_test
