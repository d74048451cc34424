#include "warehouse_screens_fixture.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/stock_transfer_page.h"
#include "feature/warehouse/presentation/warehouse_detail_bloc.h"
#include "feature/warehouse/presentation/warehouse_detail_page.h"
#include "feature/warehouse/presentation/widgets/zone_form_sheet.h"
#include "feature/warehouse/presentation/widgets/zone_tree.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QComboBox>
#include <QtTest/QTest>

namespace warehouse_detail_page_tests {

using namespace warehouse_screens_testing;
using warehouse::WarehouseDetailPage;
using warehouse::WarehouseLocation;
using warehouse::ZoneNode;
using PlainJson = nlohmann::json;

// "a(b,c),d": ids of the shown forest, children in brackets.
QString forestText(const QList<WarehouseLocation> &nodes, const QList<warehouse::ZoneTreeEntry> &forest) {
    // An entry holds an index into nodes, not a node, so this must be given the same list the
    // forest was built from. An empty forest gives an empty text, and a leaf gets no brackets.
    QStringList parts;
    for (const auto &entry : forest) {
        QString part = nodes.at(entry.index).id;
        if (!entry.children.isEmpty()) part += QLatin1Char('(') + forestText(nodes, entry.children) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

TEST(WarehouseZoneTree, ShowsTheServerOrderAndLeavesOutWhatHangsOnNothing) {
    struct Case {
        const char *what;
        QList<std::pair<const char *, const char *>> nodes;  // id, parent ("" for none)
        const char *shown;
    };
    // Only nodes whose chain of parents ends at a node without a parent are shown. In the orphan
    // case o names "gone", which is not in the list, so o and its child o1 both drop out while a1
    // stays under a. In the loop case x and y name each other and z hangs on x, so just r is left.
    // Children listed before their parent still find it.
    const Case cases[] = {
        {"server order, not sorted", {{"b", ""}, {"a", ""}, {"b2", "b"}, {"b1", "b"}}, "b(b2,b1),a"},
        {"a child listed before its parent", {{"c", "p"}, {"p", ""}}, "p(c)"},
        {"an orphan and everything below it", {{"a", ""}, {"o", "gone"}, {"o1", "o"}, {"a1", "a"}}, "a(a1)"},
        {"a parent loop and what hangs on it", {{"x", "y"}, {"y", "x"}, {"z", "x"}, {"r", ""}}, "r"},
        {"a node that is its own parent", {{"s", "s"}, {"r", ""}}, "r"},
        {"five levels deep", {{"z", ""}, {"a", "z"}, {"b", "a"}, {"s", "b"}, {"n", "s"}}, "z(a(b(s(n))))"},
        {"nothing", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<WarehouseLocation> nodes;
        for (const auto &[id, parent] : c.nodes) {
            WarehouseLocation node;
            node.id = QString::fromLatin1(id);
            // A root has no parentId at all; an empty string would be a parent id that matches no
            // node and would turn the root into an orphan.
            if (*parent) node.parentId = QString::fromLatin1(parent);
            nodes << node;
        }
        EXPECT_EQ(forestText(nodes, warehouse::buildZoneTree(nodes)), QString::fromLatin1(c.shown));
    }
}

TEST(WarehouseZoneTree, FormReadsTemperaturesOnlyAsAPair) {
    const warehouse::TemperatureZone fahrenheit{36, 46, TemperatureUnit::fahrenheit};
    struct Case {
        const char *min;
        const char *max;
        std::optional<warehouse::TemperatureZone> current;
        std::optional<warehouse::TemperatureZonePayload> sent;
    };
    // Both texts must be numbers, or there is no range. The unit comes from the node's current
    // range and is celsius without one, so -13 and 0 stay fahrenheit. With "4" and a blank the
    // result is empty even though a current range exists: the old maximum of 46 is not filled in.
    // Blanks around a number are ignored, and 10 to 2 goes through in the order typed.
    const Case cases[] = {
        {" 2 ", "8.5", std::nullopt, warehouse::TemperatureZonePayload{2, 8.5, TemperatureUnit::celsius}},
        {"-13", "0", fahrenheit, warehouse::TemperatureZonePayload{-13, 0, TemperatureUnit::fahrenheit}},
        {"10", "2", std::nullopt, warehouse::TemperatureZonePayload{10, 2, TemperatureUnit::celsius}},  // not checked
        {"4", "", fahrenheit, std::nullopt},
        {"", "8", std::nullopt, std::nullopt},
        {"cold", "8", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.min) + " / " + c.max);
        EXPECT_EQ(warehouse::zoneTemperature(QString::fromLatin1(c.min), QString::fromLatin1(c.max), c.current), c.sent);
    }
    // Whole limits gain one decimal, 4 to "4.0"; the edit form test below relies on this text.
    EXPECT_EQ(warehouse::zoneTemperatureText(4), QStringLiteral("4.0"));
    EXPECT_EQ(warehouse::zoneTemperatureText(-2.5), QStringLiteral("-2.5"));
}

struct WarehouseDetailScreen : WarehouseScreens {
    // Turns null by itself when the page is destroyed, which the last test waits for.
    QPointer<WarehouseDetailPage> page;

    void open(const QString &id) {
        // For loads that succeed: the wait is for the body to reach "detail", and the mode it got
        // stuck in is printed if it does not. Tests of failed or held loads push the page
        // themselves.
        page = pushPage<WarehouseDetailPage>(id);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->bodyMode() == QLatin1String("detail"); })) << page->bodyMode().toStdString();
        settle();
    }
    // Needs a live page. The reference is to the bloc's own state, so call this again after a
    // change.
    const warehouse::WarehouseDetailState &state() const { return page->bloc()->state(); }
    // Every node on show, depth first, as "name" with its depth in dots.
    QStringList shownNodes() const {
        QStringList out;
        // A std::function, because the lambda has to call itself by name for the children.
        std::function<void(const QList<ZoneNode *> &, int)> walk = [&](const QList<ZoneNode *> &nodes, int depth) {
            for (auto *node : nodes) {
                out << QString(depth, QLatin1Char('.')) + node->node().name;
                walk(node->childNodes(), depth + 1);
            }
        };
        // Without a tree on the page the list is empty, so a test that needs nodes has to check
        // for that.
        if (auto *tree = page->zoneTree()) walk(tree->topNodes(), 0);
        return out;
    }
    // Finds folded nodes too, since it goes by the widget tree and not by visibility. The first
    // match wins, so names must be unique within a test, and null comes back when nothing matches.
    ZoneNode *shownNode(const QString &name) const {
        for (auto *node : page->findChildren<ZoneNode *>())
            if (node->node().name == name) return node;
        return nullptr;
    }
    // Null when no such sheet is open or when its content is of another type, hence the
    // ASSERT_TRUE after each call.
    warehouse::ZoneFormSheet *openedZoneForm() {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("ZoneFormSheet"));
        return sheet ? qobject_cast<warehouse::ZoneFormSheet *>(sheet->content()) : nullptr;
    }
    // The comma makes the result true once settle() has run; after a timeout settle() is skipped
    // and the result is false.
    bool zonesSettled() {
        return waitUntil([&] { return !state().isZoneMutating; }) && (settle(), true);
    }
    // Writes straight into the server's documents and not through its requests, so a node can name
    // a parent that does not exist or be part of a loop. Without a parent the field is stored as
    // null.
    void storeNode(const QString &warehouseId, const QString &id, const QString &name, std::optional<QString> parent) {
        documents().insertWithId(standin::seed::kWarehouseNodes,
                                 {{"_id", id.toStdString()},
                                  {"warehouse_id", warehouseId.toStdString()},
                                  {"name", name.toStdString()},
                                  {"code", id.toUpper().toStdString()},
                                  {"type", "bin"},
                                  {"parent_id", parent ? PlainJson(parent->toStdString()) : PlainJson(nullptr)},
                                  {"status", "active"}});
    }
};

TEST_F(WarehouseDetailScreen, HeaderOverviewAndContactRows) {
    struct Case {
        std::optional<const char *> contact;
        std::optional<const char *> phone;
        QStringList rows;
    };
    const QString contact = i18n(QStringLiteral("warehouse.labels.contact")) + QStringLiteral(": ");
    const QString phone = i18n(QStringLiteral("warehouse.labels.phone")) + QStringLiteral(": ");
    // One missing value shows as a dash as long as the other is there; with both missing, neither
    // row is shown.
    const Case cases[] = {
        {"Sok Dara", "012345678", {contact + QStringLiteral("Sok Dara"), phone + QStringLiteral("012345678")}},
        {std::nullopt, "012345678", {contact + QStringLiteral("—"), phone + QStringLiteral("012345678")}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        // Stored before open(), because the page reads the warehouse when it loads.
        documents().update(QStringLiteral("warehouses"), pp01WarehouseId(1),
                           {{"contact_name", c.contact ? PlainJson(*c.contact) : PlainJson(nullptr)},
                            {"phone", c.phone ? PlainJson(*c.phone) : PlainJson(nullptr)},
                            {"special_handling", PlainJson::array({"fragile", "hazmat"})}});
        open(pp01WarehouseId(1));
        const warehouse::Warehouse &w = *state().warehouse;
        EXPECT_EQ(page->appBar()->titleLabel()->text(), w.name);
        EXPECT_EQ(named<QLabel>(page, QStringLiteral("warehouseHeaderStatus"))->text(),
                  i18n(QStringLiteral("common.status.active")).toUpper());
        EXPECT_EQ(named<QLabel>(page, QStringLiteral("warehouseTypeChip"))->text(), i18n(QStringLiteral("warehouse.type.storage")).toUpper());
        EXPECT_TRUE(named<QLabel>(page, QStringLiteral("warehouseDefaultBadge")));  // Main is the default
        EXPECT_EQ(named<QLabel>(page, QStringLiteral("warehouseSkuCount"))->text(), QString::number(w.totalSkuCount));
        // One formatter for money: grouped thousands, two decimals.
        const QString value = named<QLabel>(page, QStringLiteral("warehouseStockValue"))->text();
        EXPECT_EQ(value, MoneyFormatter::formatUsd(w.totalInventoryValue));
        if (w.totalInventoryValue >= 1000) EXPECT_TRUE(value.contains(QLatin1Char(',')));
        // Only rows that exist are collected, so the comparison also catches a row that should be
        // absent.
        QStringList rows;
        for (const char *name : {"warehouseContact", "warehousePhone"})
            if (auto *row = named<QLabel>(page, QString::fromLatin1(name))) rows << row->text();
        EXPECT_EQ(rows, c.rows);
        QStringList chips;
        // The chips are expected in the order of the stored array, fragile before hazmat.
        for (auto *chip : page->findChildren<QLabel *>(QStringLiteral("warehouseHandlingChip"))) chips << chip->text();
        EXPECT_EQ(chips, (QStringList{i18n(QStringLiteral("warehouse.special_handling_type.fragile")),
                                      i18n(QStringLiteral("warehouse.special_handling_type.hazmat"))}));
        // The page has to be gone before the next case, which stores other values and opens a new
        // one.
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

TEST_F(WarehouseDetailScreen, TreeHidesOrphansLoopsAndChildrenOfADeletedNode) {
    const QString id = pp01WarehouseId(1);
    storeNode(id, QStringLiteral("orphan"), QStringLiteral("Orphan bin"), QStringLiteral("no-such-node"));
    storeNode(id, QStringLiteral("loop-a"), QStringLiteral("Loop A"), QStringLiteral("loop-b"));
    storeNode(id, QStringLiteral("loop-b"), QStringLiteral("Loop B"), QStringLiteral("loop-a"));
    open(id);
    // The 4 seeded nodes plus the 3 stored above: the state keeps everything the server sent, and
    // only the tree leaves nodes out.
    EXPECT_EQ(state().zones.size(), 7);
    EXPECT_EQ(shownNodes(), (QStringList{QStringLiteral("Zone A"), QStringLiteral(".Aisle A1"), QStringLiteral(".Aisle A2"),
                                         QStringLiteral("Zone B")}));
    EXPECT_EQ(named<QLabel>(shownNode(QStringLiteral("Aisle A1")), QStringLiteral("zoneLevel"))->text(),
              i18n(QStringLiteral("warehouse.location_type.aisle")).toUpper());

    // The chevron folds a node's children away and back.
    ZoneNode *zoneA = shownNode(QStringLiteral("Zone A"));
    // Only a node with children has a chevron: Zone A holds two aisles, while Zone B has none and
    // gives null.
    ASSERT_TRUE(zoneA->chevron());
    EXPECT_FALSE(shownNode(QStringLiteral("Zone B"))->chevron());
    QTest::mouseClick(zoneA->chevron(), Qt::LeftButton);
    // The folded node still exists as a widget, so its visibility relative to the page is what
    // changes, not whether it is found.
    EXPECT_FALSE(shownNode(QStringLiteral("Aisle A1"))->isVisibleTo(page));
    QTest::mouseClick(zoneA->chevron(), Qt::LeftButton);
    EXPECT_TRUE(shownNode(QStringLiteral("Aisle A1"))->isVisibleTo(page));

    // Deleting Zone A: its aisles stay in the list but have nothing to hang on.
    QTest::mouseClick(named<QToolButton>(zoneA, QStringLiteral("zoneDelete")), Qt::LeftButton);
    // The delete button opens a question that names the node; the request is expected once Yes is
    // clicked.
    ModalSheet *dialog = openSheetNamed(QStringLiteral("zoneDeleteDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(labelTexts(dialog).contains(
        i18n(QStringLiteral("warehouse.zone.confirm_delete.message"), {{QStringLiteral("name"), QStringLiteral("Zone A")}})));
    QTest::mouseClick(named<QPushButton>(dialog, QStringLiteral("zoneDeleteYes")), Qt::LeftButton);
    // 7 nodes less Zone A. Its two aisles are among the 6 that remain but now name a missing
    // parent, so the tree shrinks to Zone B.
    ASSERT_TRUE(waitUntil([&] { return state().zones.size() == 6; }));
    ASSERT_TRUE(zonesSettled());
    EXPECT_EQ(shownNodes(), QStringList{QStringLiteral("Zone B")});
    EXPECT_EQ(calls(QStringLiteral("DELETE"), QStringLiteral("/warehouses/locations/") + id + QStringLiteral("-loc-1")).size(), 1);
}

TEST_F(WarehouseDetailScreen, ZoneFormStartsFromTheNodeAndSendsWhatItShows) {
    // A cold room whose ranges are in fahrenheit.
    QString coldId;
    // The node is looked up by what it has to have, a range in fahrenheit at level zone, so the
    // test does not depend on a certain seeded id.
    QString zoneName;
    // contains() goes first because operator[] on a const json must not be used with a key that is
    // absent.
    for (const auto &node : documents().all(standin::seed::kWarehouseNodes))
        if (node.contains("temperature_zone") && node["temperature_zone"].value("unit", "") == "fahrenheit" &&
            node.value("type", "") == "zone") {
            coldId = QString::fromStdString(node.value("warehouse_id", ""));
            zoneName = QString::fromStdString(node.value("name", ""));
            break;
        }
    ASSERT_FALSE(coldId.isEmpty());
    open(coldId);

    // Editing keeps the unit, shows whole limits with a decimal, and upper-cases the code.
    ZoneNode *zone = shownNode(zoneName);
    ASSERT_TRUE(zone);
    // A copy of the node before the edit; its id and old minimum are compared with the request
    // further down.
    const WarehouseLocation edited = zone->node();
    QTest::mouseClick(named<QToolButton>(zone, QStringLiteral("zoneEdit")), Qt::LeftButton);
    auto *form = openedZoneForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titleLabel()->text(), i18n(QStringLiteral("warehouse.zone.form.edit_title")));
    EXPECT_EQ(form->nameField()->text(), edited.name);
    EXPECT_EQ(form->minField()->text(), warehouse::zoneTemperatureText(edited.temperatureZone->min));
    EXPECT_TRUE(form->maxField()->text().endsWith(QStringLiteral(".0")));
    EXPECT_EQ(form->levelBox()->currentText(), i18n(QStringLiteral("warehouse.location_type.zone")).toUpper());
    // Typed with blanks and in lower case on purpose: "  fz-9 " has to be sent as "FZ-9".
    form->codeField()->setText(QStringLiteral("  fz-9 "));
    form->maxField()->setText(QStringLiteral("50"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !calls(QStringLiteral("PATCH"), QStringLiteral("/warehouses/locations/") + edited.id).isEmpty(); }));
    const PlainJson patch = PlainJson::parse(calls(QStringLiteral("PATCH"), QStringLiteral("/warehouses/locations/") + edited.id).at(0).body.toStdString());
    EXPECT_EQ(patch.at("code"), "FZ-9");
    // Only the maximum was changed, yet the whole range is sent, with the minimum as read back
    // from its field and the unit kept from the node.
    EXPECT_EQ(patch.at("temperature_zone"), (PlainJson{{"min", edited.temperatureZone->min}, {"max", 50.0}, {"unit", "fahrenheit"}}));
    // An edit names no parent, so it leaves the node where it hangs.
    EXPECT_FALSE(patch.contains("parent_id"));
    ASSERT_TRUE(zonesSettled());
    EXPECT_FALSE(state().zoneErrorMessage);
    EXPECT_EQ(shownNode(zoneName)->node().code, QStringLiteral("FZ-9"));

    // Adding under a shelf starts at level zone; one limit alone sends no range; the new node is the last child.
    ZoneNode *parent = shownNode(zoneName)->childNodes().at(0);
    // Copied, so that the shelf can be found again by name and the request checked against its id
    // after the tree has changed.
    const WarehouseLocation shelf = parent->node();
    const int childrenBefore = int(parent->childNodes().size());
    QTest::mouseClick(named<QToolButton>(parent, QStringLiteral("zoneAddChild")), Qt::LeftButton);
    form = openedZoneForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titleLabel()->text(), i18n(QStringLiteral("warehouse.zone.form.add_to_title"), {{QStringLiteral("name"), shelf.name}}));
    EXPECT_EQ(form->levelBox()->currentIndex(), 0);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);  // blank name and code: refused
    settle();
    EXPECT_EQ(form->nameField()->errorText(), i18n(QStringLiteral("warehouse.zone.form.name_required")));
    EXPECT_EQ(form->codeField()->errorText(), i18n(QStringLiteral("warehouse.zone.form.code_required")));
    form->nameField()->setText(QStringLiteral(" Top bin "));
    form->codeField()->setText(QStringLiteral(" tb-1 "));
    // Position 4 in the level box is bin, as the request below shows; position 0 is zone.
    form->levelBox()->setCurrentIndex(4);
    form->minField()->setText(QStringLiteral("3"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls(QStringLiteral("POST"), QStringLiteral("/locations")).size() == 1; }));
    // The whole body is compared, which also proves that temperature_zone is missing: only the
    // minimum was filled in. Name and code arrive trimmed, and the code in upper case.
    EXPECT_EQ(PlainJson::parse(calls(QStringLiteral("POST"), QStringLiteral("/locations")).at(0).body.toStdString()),
              (PlainJson{{"name", "Top bin"}, {"code", "TB-1"}, {"type", "bin"}, {"parent_id", shelf.id.toStdString()}}));
    // The request being seen does not mean the answer is in, so the list has to grow to 7 before
    // the tree is read.
    ASSERT_TRUE(waitUntil([&] { return state().zones.size() == 7; }));
    ASSERT_TRUE(zonesSettled());
    const QList<ZoneNode *> children = shownNode(shelf.name)->childNodes();
    ASSERT_EQ(children.size(), childrenBefore + 1);
    EXPECT_EQ(children.last()->node().name, QStringLiteral("Top bin"));
}

// The limits are read by the shared reader, typed key by key with the window active and not: what
// is typed stays, what is no number says so under its field and sends nothing.
TEST_F(WarehouseDetailScreen, ZoneLimitsAreTypedKeyByKeyAndReadAsNumbers) {
    open(pp01WarehouseId(1));
    // Requests of both passes add up in the server's record, so this counts how many creates are
    // expected so far.
    int posts = 0;
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        QTest::mouseClick(named<QPushButton>(page, QStringLiteral("warehouseAddZone")), Qt::LeftButton);
        auto *form = openedZoneForm();
        ASSERT_TRUE(form);
        testing_support::retypeKeyByKey(form->nameField()->lineEdit(), QStringLiteral("Freezer"));
        testing_support::retypeKeyByKey(form->codeField()->lineEdit(), active ? QStringLiteral("fz-1") : QStringLiteral("fz-2"));
        testing_support::TypingWindow typing;
        QLineEdit *min = form->minField()->lineEdit();
        QLineEdit *max = form->maxField()->lineEdit();
        ASSERT_TRUE(typing.enter(active, host, min));
        // Keys that make no number have to stay in the field: the x is not swallowed, and the
        // mistake is reported on submit.
        QTest::keyClicks(min, QStringLiteral("-18x"));
        QTest::keyClicks(max, QStringLiteral("1,5"));
        EXPECT_EQ(min->text(), QStringLiteral("-18x"));
        EXPECT_EQ(max->text(), QStringLiteral("1,5"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(form->minField()->errorText(), i18n(QStringLiteral("number_input.invalid")));
        // "1,5" gets the message about grouping and not the general one for text that is no
        // number, so the two mistakes stay distinct.
        EXPECT_EQ(form->maxField()->errorText(), i18n(QStringLiteral("number_input.grouping")));
        EXPECT_EQ(calls(QStringLiteral("POST"), QStringLiteral("/locations")).size(), posts) << "nothing sent";
        // Removes just the x, which shows that the refused submit left the typed text and the
        // cursor as they were.
        QTest::keyClick(min, Qt::Key_Backspace);
        EXPECT_EQ(min->text(), QStringLiteral("-18"));
        testing_support::retypeKeyByKey(max, QStringLiteral("-2.5"));
        EXPECT_EQ(max->text(), QStringLiteral("-2.5"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return calls(QStringLiteral("POST"), QStringLiteral("/locations")).size() == posts + 1; }));
        ++posts;
        // The last request is the one of this pass. A new zone has no earlier range to take a unit
        // from, so celsius is sent.
        EXPECT_EQ(PlainJson::parse(calls(QStringLiteral("POST"), QStringLiteral("/locations")).last().body.toStdString()).at("temperature_zone"),
                  (PlainJson{{"min", -18.0}, {"max", -2.5}, {"unit", "celsius"}}));
        ASSERT_TRUE(zonesSettled());
    }
    // The second pass typed with the window inactive; the host window is made the active one again
    // before the test ends.
    QApplication::setActiveWindow(host);
}

TEST_F(WarehouseDetailScreen, AFailedZoneChangeSaysWhyAndKeepsTheTree) {
    const QString id = pp01WarehouseId(1);
    open(id);
    const QStringList before = shownNodes();
    // Gone behind the page's back: the server refuses the change.
    documents().remove(standin::seed::kWarehouseNodes, id + QStringLiteral("-loc-4"));
    // The page has not loaded again, so Zone B is still shown and can be edited although the
    // server no longer has it.
    ZoneNode *zoneB = shownNode(QStringLiteral("Zone B"));
    QTest::mouseClick(named<QToolButton>(zoneB, QStringLiteral("zoneEdit")), Qt::LeftButton);
    auto *form = openedZoneForm();
    ASSERT_TRUE(form);
    // Submitted without a change: the form sends the update all the same, and that is what brings
    // the refusal.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // Both conditions are needed, the error text to know that the change failed and the lowered
    // flag to know that it is over.
    ASSERT_TRUE(waitUntil([&] { return state().zoneErrorMessage.has_value() && !state().isZoneMutating; }));
    settle();
    EXPECT_TRUE(messages().contains(*state().zoneErrorMessage)) << messages().join(QStringLiteral(" | ")).toStdString();
    // A refused change leaves the list as it was, so Zone B stays on show even though it is gone
    // on the server.
    EXPECT_EQ(shownNodes(), before);
}

TEST_F(WarehouseDetailScreen, QuickActionsOpenTheStockScreensForThisWarehouse) {
    const QString id = pp01WarehouseId(2);
    open(id);
    struct Case {
        const char *button;
        int tab;  // -1: the transfer page
    };
    // Inventory and transactions open the same dashboard on different tabs, 0 and 1; the transfer
    // button opens a page of another type, which has no tab to check.
    for (const Case c : {Case{"warehouseQuickInventory", 0}, Case{"warehouseQuickTransactions", 1}, Case{"warehouseQuickTransfer", -1}}) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(named<QToolButton>(page, QString::fromLatin1(c.button)), Qt::LeftButton);
        QWidget *opened = navigator->currentPage();
        if (c.tab >= 0) {
            auto *dashboard = qobject_cast<inventory::InventoryDashboardPage *>(opened);
            ASSERT_TRUE(dashboard);
            EXPECT_EQ(dashboard->warehouseId(), std::optional<QString>(id));
            EXPECT_EQ(dashboard->initialTab(), c.tab);
        } else {
            auto *transfer = qobject_cast<inventory::StockTransferPage *>(opened);
            ASSERT_TRUE(transfer);
            EXPECT_EQ(transfer->sourceWarehouseId(), std::optional<QString>(id));
            // The transfer starts with its source warehouse filled in but with no stock record
            // chosen.
            EXPECT_FALSE(transfer->stockRecord());
        }
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
        // The detail page stays alive beneath the opened one, and going back has to bring up that
        // same page, not a new one.
        EXPECT_EQ(navigator->currentPage(), page.data());
    }
}

TEST_F(WarehouseDetailScreen, WithoutManageOnlyTheReadingPartsShow) {
    // BB01's manager reads warehouses through the stock right and manages none.
    signInAs(testing_support::demo::shop(), testing_support::demo::storeBattambangId());
    const QString id = standin::seed::posSeedId(3, standin::seed::kPosWarehouseKind, 1);
    open(id);
    EXPECT_FALSE(page->editAction()->isVisibleTo(page));
    EXPECT_FALSE(named<QPushButton>(page, QStringLiteral("warehouseAddZone"))->isVisibleTo(page));
    // Without any node the loop below would find no buttons and pass without having checked
    // anything.
    ASSERT_FALSE(shownNodes().isEmpty());
    // Looks at the buttons of every node on the page. A button that was not created passes as well
    // as a hidden one.
    for (const char *control : {"zoneAddChild", "zoneEdit", "zoneDelete"})
        for (auto *button : page->findChildren<QToolButton *>(QString::fromLatin1(control))) EXPECT_FALSE(button->isVisibleTo(page));
    // Folding and the quick transfer change nothing on the warehouse itself, so they stay in reach
    // without the manage right.
    EXPECT_TRUE(shownNode(QStringLiteral("Zone A"))->chevron()->isVisibleTo(page));
    EXPECT_TRUE(named<QToolButton>(page, QStringLiteral("warehouseQuickTransfer"))->isVisibleTo(page));
}

TEST_F(WarehouseDetailScreen, FailedLoadRetriesTheSameWarehouse) {
    // Pushed directly, since open() would wait for a detail body that does not come for this id.
    page = pushPage<WarehouseDetailPage>(QStringLiteral("no-such-warehouse"));
    ASSERT_TRUE(waitUntil([&] { return page->bodyMode() == QLatin1String("error"); }));
    settle();
    auto *error = page->findChild<ErrorView *>();
    ASSERT_TRUE(error && error->retryButton());
    // With no warehouse loaded there is no name to show, so the title falls back to the general
    // one, and the edit action stays hidden.
    EXPECT_EQ(page->appBar()->titleLabel()->text(), i18n(QStringLiteral("warehouse.labels.warehouse_details")));
    EXPECT_FALSE(page->editAction()->isVisibleTo(page));
    // The failed first load has already asked for this path; without clearing the record the wait
    // below would end on that old request.
    standin.clearRequests();
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !calls(QStringLiteral("GET"), QStringLiteral("/warehouses/no-such-warehouse")).isEmpty(); }));
}

TEST_F(WarehouseDetailScreen, RemovedWhileItsLoadIsHeld) {
    // Holding the nodes' answer stops the load halfway: the warehouse request has been answered,
    // but the page still shows "loading".
    standin.holdAnswers(QStringLiteral("/locations"));
    page = pushPage<WarehouseDetailPage>(pp01WarehouseId(1));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(page->bodyMode(), QStringLiteral("loading"));
    navigator->removePage(page);
    ASSERT_TRUE(waitUntil([&] {
        // Deferred deletes may not run inside a nested event wait, so they are sent by hand on
        // each check until the page is really destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    // Released only after the page is gone, so the answer arrives for a load whose page no longer
    // exists. Nothing is compared afterwards: the test passes if the late answer does no harm
    // during the 50 ms that follow.
    standin.releaseHeldAnswers();
    QTest::qWait(50);
}

} // namespace warehouse_detail_page_tests
