#include "feature/inventory/presentation/warehouse_picker.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "stock_form_window.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using inventory::WarehousePickerWidget;
using testing_support::waitUntil;
using warehouse::Warehouse;

namespace {

Warehouse pickerWarehouse(const char *id) { return {.id = QString::fromLatin1(id), .name = QString::fromLatin1(id)}; }

// One row of the table. An `expected` of nullopt means that nothing may be chosen.
struct AutomaticCase {
    const char *name;
    QList<Warehouse> list;
    std::optional<QString> initialId;
    bool autoSelectFirst;
    std::optional<QString> expected;
};

// A listed id wins whatever the flag says. The first entry is only a fallback, used when the flag
// is on: "w9" is not in the list, so it gives "w1" with the flag and nothing without it. An empty
// list gives nothing even when both an id and the flag are present.
TEST(AutomaticWarehouse, TheGivenIdElseTheFirstWhenAsked) {
    const QList<Warehouse> two{pickerWarehouse("w1"), pickerWarehouse("w2")};
    const AutomaticCase cases[] = {
        {"empty list", {}, QStringLiteral("w1"), true, std::nullopt},
        {"id listed", two, QStringLiteral("w2"), false, QStringLiteral("w2")},
        {"id listed beats the first", two, QStringLiteral("w2"), true, QStringLiteral("w2")},
        {"id missing, first off", two, QStringLiteral("w9"), false, std::nullopt},
        {"id missing, first on", two, QStringLiteral("w9"), true, QStringLiteral("w1")},
        {"no id, first on", two, std::nullopt, true, QStringLiteral("w1")},
        {"no id, first off", two, std::nullopt, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto chosen = inventory::automaticWarehouse(c.list, c.initialId, c.autoSelectFirst);
        // The result is reduced to its id so that both sides are optional strings. EXPECT lets the
        // loop go on after a failure, and the printed name tells which row failed.
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.expected) << c.name;
    }
}

// Both lists grow over the whole test. Pickers made in one test share them, so their sizes have to
// be checked before the next picker is made.
struct WarehousePickerTest : inventory_testing::StockFormWindow {
    QList<Warehouse> picked;
    QList<Warehouse> autoPicked;

    WarehousePickerWidget *makePicker(std::optional<QString> initialId, bool autoSelectFirst) {
        auto *picker = new WarehousePickerWidget([this](const Warehouse &w) { picked << w; },
                                                 [this](const Warehouse &w) { autoPicked << w; }, std::move(initialId),
                                                 QStringLiteral("Warehouse *"), autoSelectFirst, navigator->currentPage());
        picker->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the picker.
        EXPECT_TRUE(waitUntil([&] { return picker->listHolder().state().status == warehouse::WarehouseListStatus::success; }));
        return picker;
    }
    // Asks the server through a repository of its own, so the call leaves a recorded request that
    // has nothing to do with a picker.
    QList<Warehouse> storeWarehouses() {
        return testing_support::await(warehouse::WarehouseRepositoryImpl(api).getWarehouses({}));
    }
};

TEST_F(WarehousePickerTest, PicksTheGivenWarehouseItselfThenAUserPickReplacesIt) {
    const auto all = storeWarehouses();
    // Two are needed: the second is preset and the first is clicked later, so the change can be
    // seen.
    ASSERT_GE(all.size(), 2);
    // Drops the request made by storeWarehouses(); otherwise the count of one below would be two.
    standin.clearRequests();
    auto *picker = makePicker(all.at(1).id, false);

    // One list request of page 1 by 20, without any filter.
    ASSERT_EQ(countOf(QStringLiteral("GET"), QStringLiteral("warehouses")), 1);
    const auto request = standin.requests().constLast();
    EXPECT_EQ(request.query.query(QUrl::FullyDecoded), QStringLiteral("page=1&limit=20"));
    ASSERT_EQ(autoPicked.size(), 1);
    EXPECT_EQ(autoPicked.first().id, all.at(1).id);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(hasText(picker, all.at(1).name));

    QTest::mouseClick(picker->field(), Qt::LeftButton);
    QWidget *sheet = openSheet(QStringLiteral("warehouseSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(hasText(sheet, QStringLiteral("Select Warehouse")));
    const auto rows = sheet->findChildren<QPushButton *>(QStringLiteral("warehouseRow"));
    ASSERT_EQ(rows.size(), all.size());
    QTest::mouseClick(rows.first(), Qt::LeftButton);

    EXPECT_TRUE(waitUntil([&] { return openSheet(QStringLiteral("warehouseSheet")) == nullptr; }));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().id, all.first().id);
    // Still one: the click went to the user callback only, and the earlier automatic pick was not
    // reported again.
    EXPECT_EQ(autoPicked.size(), 1);
    EXPECT_EQ(picker->selected()->id, all.first().id);
    EXPECT_TRUE(hasText(picker, all.first().name));
    EXPECT_EQ(countOf(QStringLiteral("GET"), QStringLiteral("warehouses")), 1);  // the sheet shares the list
}

TEST_F(WarehousePickerTest, AnUnlistedIdPicksNothingUnlessTheFirstIsWanted) {
    const auto all = storeWarehouses();
    ASSERT_FALSE(all.isEmpty());

    // This picker must come first, since the check for an empty `autoPicked` holds only until the
    // second picker chooses.
    auto *keeps = makePicker(QStringLiteral("no-such-warehouse"), false);
    EXPECT_FALSE(keeps->selected().has_value());
    EXPECT_TRUE(hasText(keeps, QStringLiteral("Select warehouse")));
    EXPECT_TRUE(autoPicked.isEmpty());

    auto *first = makePicker(QStringLiteral("no-such-warehouse"), true);
    ASSERT_EQ(autoPicked.size(), 1);
    EXPECT_EQ(first->selected()->id, all.first().id);
    EXPECT_TRUE(picked.isEmpty());
}

} // namespace
