#include "backend.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/product_search_sheet.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_transfer_page.h"
#include "feature/inventory/presentation/stock_transfer_parts.h"
#include "core/widgets/holder_scope.h"
#include "marketplace_server.h"
#include "seed/inventory_seed.h"
#include "seed/pos_seed.h"
#include "shared/lazy_card_list.h"
#include "stock_form_window.h"
#include "store/document_store.h"
#include "support/screen_window.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using inventory::InventoryItem;
using inventory::StockTransferItem;
using inventory::StockTransferPage;
using inventory::transfer_parts::Dropdown;
using inventory::transfer_parts::LineDialog;
using testing_support::await;
using testing_support::waitUntil;
using TransferJson = nlohmann::ordered_json;

namespace {

QString transferWarehouse(int number) { return standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, number); }
// The id starts with the id of its warehouse, which lets a test tell from a location id alone
// which warehouse it belongs to.
QString transferLocation(int warehouse, int number) {
    return QStringLiteral("%1-loc-%2").arg(transferWarehouse(warehouse)).arg(number);
}

TEST(TransferRules, LineQuantitySubtitleAndLocations) {
    const struct {
        const char *text;
        // No value means the text is refused. Outer spaces are ignored and a comma is accepted
        // only as a proper thousands separator, so "1,000" gives 1000 while "1,00" gives nothing.
        // A leading plus sign is refused as well, although "+3" reads as a number.
        std::optional<int> quantity;
    } quantities[] = {{"0", std::nullopt}, {"-2", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
                      {"2.5", std::nullopt}, {"1", 1}, {" 12 ", 12}, {"+3", std::nullopt}, {"1,000", 1000},
                      {"1,00", std::nullopt}};
    for (const auto &c : quantities) EXPECT_EQ(inventory::transfer_parts::lineQuantity(QString::fromLatin1(c.text)), c.quantity) << c.text;

    EXPECT_EQ(inventory::transferLineSubtitle({QStringLiteral("p"), 3, std::nullopt, std::nullopt}, QString()), QStringLiteral("Qty: 3"));
    // The SKU comes from the second argument; the item's own SKU is left empty here to show that.
    EXPECT_EQ(inventory::transferLineSubtitle({QStringLiteral("p"), 2, std::nullopt, QStringLiteral("v1")}, QStringLiteral("A-1")),
              QStringLiteral("Qty: 2 • SKU: A-1 • Variant: v1"));
    // A variant or SKU made only of spaces counts as absent, so no part with a label and nothing
    // behind it appears.
    EXPECT_EQ(inventory::transferLineSubtitle({QStringLiteral("p"), 2, std::nullopt, QStringLiteral(" ")}, QStringLiteral("  ")),
              QStringLiteral("Qty: 2"));

    const auto node = [](const char *id, const char *name, const char *code, Status status) {
        return warehouse::WarehouseLocation{.id = id, .warehouseId = "w1", .name = name, .code = code, .status = status};
    };
    // The input order differs from the expected one, so passing it through unsorted would fail.
    // "Pending" would sort first by name or by code if only inactive locations were dropped, so
    // its absence shows that a location must be active to be kept.
    const QList<warehouse::WarehouseLocation> all{node("l1", "Zone b", "b", Status::active),
                                                  node("l2", "Zone B", "B", Status::active),
                                                  node("l3", "Zone A", "A", Status::inactive),
                                                  node("l4", "Zone A1", "A1", Status::active),
                                                  node("l5", "Pending", "0", Status::pending)};
    QStringList kept;
    for (const auto &location : inventory::transferLocationsOf(all)) kept << location.id;
    EXPECT_EQ(kept, (QStringList{"l4", "l2", "l1"}));  // plain comparison: capitals first
}

// The transfer page on the navigator of a window, against the stand-in.
struct TransferPageTest : inventory_testing::StockFormWindow {
    StockTransferPage *page = nullptr;
    // Empty while the opened page is on the navigator; once the page has left, it holds whether
    // the page recorded something. It is shared so that the handler connected in open() writes to
    // the same value the test reads.
    std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // A stock record of the first warehouse with units on hand, its bin set as given.
    InventoryItem transferRecord(std::optional<QString> bin, int atLeast = 2) {
        InventoryItem found;
        // Takes the first record with enough units and a product name that isn't empty, since
        // callers search for the product by that name and may send one unit away.
        for (const auto &item : await(repo->listInventory(1, std::nullopt, transferWarehouse(1))))
            if (item.quantity >= atLeast && !item.productName.value_or(QString()).isEmpty()) {
                found = item;
                break;
            }
        EXPECT_FALSE(found.id.isEmpty());
        // A stock record is stored as an entry in the "inventories" array of its product, so the
        // bin is changed there. The array is copied, edited and written back whole, which keeps
        // the product's other entries.
        auto product = documents().get(QStringLiteral("pos_products"), found.productId);
        auto rows = product->at("inventories");
        for (auto &row : rows)
            if (QString::fromStdString(row.value("_id", std::string())) == found.id) {
                // A given bin is stored as it is, even when blank, while no bin removes the key.
                // The page has to treat both alike, and the tests need to produce either.
                if (bin) row["bin_location"] = bin->toStdString();
                else row.erase("bin_location");
            }
        documents().update(QStringLiteral("pos_products"), found.productId, {{"inventories", rows}});
        // The record is read again through the repository, so the caller gets the bin as the
        // server reports it and not merely as it was written above.
        for (const auto &item : await(repo->listInventory(1, QStringList{found.productId}, transferWarehouse(1))))
            if (item.id == found.id) return item;
        // Reached only if the record is no longer listed; the caller then gets the copy from
        // before the bin was changed.
        return found;
    }

    // The variant has to match exactly: passing none finds only the record without a variant. A
    // product with no such record in the warehouse counts as 0 on hand.
    int onHand(const QString &productId, const QString &warehouseId, const std::optional<QString> &variantId) {
        for (const auto &item : await(repo->listInventory(1, QStringList{productId}, warehouseId)))
            if (item.variantId == variantId) return item.quantity;
        return 0;
    }

    // With a record the page is built by the same function that serves the stock actions, and the
    // source argument is ignored; without one the page is constructed directly with the optional
    // source. The fatal checks in here end only this helper, not the test that called it.
    void open(std::optional<InventoryItem> record, std::optional<QString> source = std::nullopt) {
        QWidget *pushed = nullptr;
        if (record) {
            const InventoryItem item = *record;
            pushed = navigator->push(PageRoute{{QStringLiteral("/stock/transfer"), {}}, [item](QWidget *parent) {
                return inventory::buildStockActionPage(inventory::StockAction::transfer, item, parent);
            }});
        } else {
            pushed = navigator->push(PageRoute{{QStringLiteral("/stock/transfer"), {}}, [source](QWidget *parent) {
                return new StockTransferPage(std::nullopt, source, parent);
            }});
        }
        *result = std::nullopt;
        page = qobject_cast<StockTransferPage *>(pushed);
        ASSERT_NE(page, nullptr);
        // The handler below stays connected to the navigator after this page is gone, and every
        // further open() adds another. The guarded pointer turns null when the page is destroyed,
        // so an old handler then does nothing.
        QPointer<StockTransferPage> watched(page);
        auto out = result;
        // The outcome is read when the page has left the navigator's list but still exists as an
        // object, because the property goes with it.
        QObject::connect(navigator, &Navigator::changed, navigator, [this, watched, out] {
            if (watched && !navigator->pages().contains(watched.data())) *out = watched->property("stockPageRecorded").toBool();
        });
        // Warehouses and locations load separately. Picking from a field before both have finished
        // could miss choices that are still on their way.
        ASSERT_TRUE(waitUntil([&] { return !page->isLoadingWarehouses() && !page->isLoadingLocations(); }));
        QCoreApplication::processEvents();
    }

    // Chooses by the id stored with the entry, not by its text, and fails if the id isn't on
    // offer. Setting the index alone doesn't count as a user's choice in Qt, which emits
    // activated() only for interaction, so the signal is emitted by hand.
    static void pick(Dropdown *field, const QString &id) {
        const int index = field->box()->findData(id);
        ASSERT_GE(index, 0) << id.toStdString();
        field->box()->setCurrentIndex(index);
        Q_EMIT field->box()->activated(index);
    }
    static QStringList choicesOf(Dropdown *field) {
        QStringList texts;
        for (int i = 0; i < field->box()->count(); ++i) texts << field->box()->itemText(i);
        return texts;
    }
    // Clicks and runs the events already pending, but doesn't wait for an answer. Validation
    // errors can be checked right after it; the outcome of a request has to be waited for.
    void submit() {
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Bodies come back in the order they were sent. They are parsed into the ordered JSON type,
    // which keeps the keys as they stood in the request, so a later text comparison covers key
    // order too.
    QList<TransferJson> transferBodies() const {
        QList<TransferJson> out;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("warehouses/transfer-stock")))
                out << TransferJson::parse(r.body.toStdString());
        return out;
    }
    QStringList cardTexts(const char *name) const {
        QStringList texts;
        for (auto *card : page->lineCards()) texts << card->findChild<QLabel *>(QLatin1String(name))->text();
        return texts;
    }

    // Chooses the product named `name` in the search sheet and answers the line dialog it opens.
    LineDialog *chooseProduct(const QString &name) {
        // The way runs from the add button through the search sheet to the line dialog, each
        // waited for by its name. The dialog is returned still open, for the caller to fill in and
        // save.
        QTest::mouseClick(page->addItemButton(), Qt::LeftButton);
        auto *sheet = qobject_cast<inventory::ProductSearchSheet *>(
            testing_support::waitForSheetNamed(&host, QStringLiteral("productSearchSheet"))->content());
        sheet->searchField()->setText(name);
        sheet->searchNow();
        // Gives the position of the exact name among the results, or -1. Results are ignored while
        // a search is running, so a list left from an earlier search can't be mistaken for the
        // answer.
        const auto listed = [&] {
            if (sheet->isLoading()) return -1;
            for (int i = 0; i < sheet->results().size(); ++i)
                if (sheet->results().at(i).name == name) return i;
            return -1;
        };
        EXPECT_TRUE(waitUntil([&] { return listed() >= 0; })) << name.toStdString();
        QCoreApplication::processEvents();
        // Tiles are matched to results by position, so the event round before this has to have
        // built them. The range check skips the click when there are fewer tiles than results.
        const auto tiles = sheet->findChildren<QWidget *>(QStringLiteral("productTile"));
        if (const int at = listed(); at >= 0 && at < tiles.size()) QTest::mouseClick(tiles.at(at), Qt::LeftButton);
        auto *dialog = testing_support::waitForSheetNamed(&host, QStringLiteral("transferLineDialog"));
        // Null when the dialog didn't appear, so callers check the pointer before using it.
        return dialog ? qobject_cast<LineDialog *>(dialog->content()) : nullptr;
    }
    // Leaves out records with a variant or without stock, so the product can be added as a plain
    // line. An empty id rules out no real product, and a null name comes back when nothing fits.
    QString productNameOtherThan(const QString &productId) {
        for (const auto &item : await(repo->listInventory(1, std::nullopt, transferWarehouse(1))))
            if (item.productId != productId && item.quantity > 0 && !item.variantId && item.productName) return *item.productName;
        return {};
    }
    static void typeInto(CustomTextField *field, const QString &text) {
        // With everything selected the first key replaces the old text. An empty text types no key
        // at all, which is why it needs the explicit clear below.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
        if (text.isEmpty()) field->lineEdit()->clear();
    }
};

TEST_F(TransferPageTest, FromARowWithABinOnlyTheDestinationIsAskedAndTheExactBodyIsSent) {
    const QString bin = transferLocation(1, 3);
    const InventoryItem record = transferRecord(bin);
    ASSERT_EQ(record.binLocation, bin);
    open(record);
    // The record settles both warehouse and bin: the source is shown but locked, and the bin takes
    // the place of a chosen location, so no location field is needed.
    EXPECT_FALSE(page->sourceField()->isEnabled());
    EXPECT_EQ(page->sourceField()->value(), transferWarehouse(1));
    EXPECT_EQ(page->sourceField()->box()->currentText(), QStringLiteral("Main warehouse"));
    EXPECT_FALSE(page->locationField()->isVisibleTo(page));
    EXPECT_EQ(page->sourceLocationId(), bin);
    ASSERT_EQ(page->lines().size(), 1);
    // The line starts at one unit however many the record holds.
    EXPECT_EQ(page->lines().at(0), (StockTransferItem{record.productId, 1, record.variantSku, record.variantId}));
    EXPECT_EQ(cardTexts("transferCardTitle"), QStringList{record.productName->trimmed()});
    EXPECT_TRUE(cardTexts("transferCardSubtitle").at(0).startsWith(QStringLiteral("Qty: 1")));

    // The two refusals are tried in turn, first no destination and then the source itself as
    // destination. Neither may reach the server.
    submit();
    EXPECT_EQ(page->destinationField()->errorText(), QStringLiteral("Required"));
    pick(page->destinationField(), transferWarehouse(1));
    submit();
    EXPECT_EQ(page->destinationField()->errorText(), QStringLiteral("Must be different"));
    EXPECT_TRUE(transferBodies().isEmpty());

    pick(page->destinationField(), transferWarehouse(2));
    // Remarks of spaces only count as none, so the expected body below has no key for them.
    QTest::keyClicks(page->remarksField()->plainTextEdit(), QStringLiteral("   "));
    const int before = onHand(record.productId, transferWarehouse(1), record.variantId);
    standin.clearRequests();
    submit();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_TRUE(messageShown(QStringLiteral("Transfer submitted.")));

    TransferJson line{{"product_id", record.productId.toStdString()}};
    // The key is left out when there is no variant, not sent as null. The SKU the line carries
    // isn't part of the body either.
    if (record.variantId) line["product_variant_id"] = record.variantId->toStdString();
    line["quantity"] = 1;
    const TransferJson expected{{"source_warehouse_id", transferWarehouse(1).toStdString()},
                                {"destination_warehouse_id", transferWarehouse(2).toStdString()},
                                {"location_id", bin.toStdString()},
                                {"items", TransferJson::array({line})}};
    const auto bodies = transferBodies();
    ASSERT_EQ(bodies.size(), 1);
    // Comparing the dumped text, unlike comparing parsed values key by key, also pins the order of
    // the keys and shows that no extra key was sent.
    EXPECT_EQ(bodies.at(0).dump(), expected.dump());
    EXPECT_EQ(onHand(record.productId, transferWarehouse(1), record.variantId), before - 1);
    // The stand-in wrote the move as a movement out of the source and one into the destination.
    inventory::TransactionListQuery query;
    query.transactionType = QStringLiteral("TRANSFER");
    QStringList moves;
    for (const auto &move : await(repo->listTransactions(query)).items)
        if (move.productId == record.productId) moves << QStringLiteral("%1 %2").arg(move.warehouseId).arg(move.quantity);
    // Both lists are sorted because only the pair of movements matters here, not the order in
    // which the server lists them. One unit moved gives -1 at the first warehouse and 1 at the
    // second.
    moves.sort();
    QStringList expectedMoves{transferWarehouse(1) + QStringLiteral(" -1"), transferWarehouse(2) + QStringLiteral(" 1")};
    expectedMoves.sort();
    EXPECT_EQ(moves, expectedMoves);
}

TEST_F(TransferPageTest, ABlankOrMissingBinLeavesTheLocationToChoose) {
    // The three cases are a missing key, an empty string and a string of spaces.
    const std::optional<QString> bins[] = {std::nullopt, QString(), QStringLiteral("  ")};
    for (const auto &bin : bins) {
        const std::string label = bin ? "\"" + bin->toStdString() + "\"" : "none";
        const InventoryItem record = transferRecord(bin);
        open(record);
        ASSERT_TRUE(page->locationField()->isVisibleTo(page)) << label;
        EXPECT_EQ(page->sourceLocationId(), std::nullopt) << label;
        // Entries read as name and code, and follow the code: "Zone A" stands before "Aisle A1"
        // because A sorts before A1, though by name it would be the other way round.
        EXPECT_EQ(choicesOf(page->locationField()), (QStringList{"Zone A (PP01-WH1-A)", "Aisle A1 (PP01-WH1-A1)",
                                                                 "Aisle A2 (PP01-WH1-A2)", "Zone B (PP01-WH1-B)"}))
            << label;
        pick(page->destinationField(), transferWarehouse(2));
        submit();
        EXPECT_EQ(page->locationField()->errorText(), QStringLiteral("Required")) << label;
        EXPECT_TRUE(transferBodies().isEmpty()) << label;
        navigator->pop();
        // Runs the deletions that are still queued, so a page released by the pop is really gone
        // and its handler from open() can't write an outcome for the next page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The last one goes out with the location chosen.
    open(transferRecord(QStringLiteral("  ")));
    pick(page->destinationField(), transferWarehouse(2));
    // With the location supplied, the same form that was refused above goes through, and the
    // chosen id is sent where the bin would have been.
    pick(page->locationField(), transferLocation(1, 4));
    submit();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_EQ(transferBodies().size(), 1);
    EXPECT_EQ(transferBodies().at(0).at("location_id"), transferLocation(1, 4).toStdString());
}

TEST_F(TransferPageTest, ASourceThatIsNotActiveShowsNoValueAndBlocksEverySubmit) {
    documents().update(QStringLiteral("warehouses"), transferWarehouse(2), {{"status", "inactive"}});
    // The spaces around the id check that it is trimmed: the page reports the clean id as its
    // source, while the field shows no value because an inactive warehouse isn't among its
    // choices.
    open(std::nullopt, QStringLiteral(" %1 ").arg(transferWarehouse(2)));
    EXPECT_EQ(page->sourceWarehouseId(), transferWarehouse(2));
    EXPECT_FALSE(page->sourceField()->isEnabled());
    EXPECT_EQ(page->sourceField()->value(), std::nullopt);
    const QStringList sources = choicesOf(page->sourceField());
    EXPECT_EQ(sources.first(), QStringLiteral("Main warehouse"));
    EXPECT_FALSE(sources.contains(QStringLiteral("Back store")));
    EXPECT_FALSE(sources.contains(QStringLiteral("Old depot Stung Meanchey"))) << "the seed's inactive one";
    EXPECT_EQ(sources.size(), 23) << "PP01's other active warehouses";
    // Taking the first recorded request relies on the test having asked the server for nothing
    // before the page loads its warehouses. The status change above goes straight to the document
    // store.
    EXPECT_EQ(standin.requests().first().query.queryItemValue(QStringLiteral("status")), QStringLiteral("active"));
    EXPECT_EQ(standin.requests().first().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
    // Destination and location are both filled in, so the missing source is the only thing left to
    // refuse. The locations load from the source id even though the field shows nothing.
    pick(page->destinationField(), transferWarehouse(1));
    pick(page->locationField(), transferLocation(2, 1));
    submit();
    EXPECT_EQ(page->sourceField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(page->destinationField()->errorText(), std::nullopt);
    EXPECT_TRUE(transferBodies().isEmpty());
}

TEST_F(TransferPageTest, OnlyInactiveLocationsLeaveNoFieldAndTheWarningsComeInOrder) {
    const auto nodes = documents().findBy(standin::seed::kWarehouseNodes, QStringLiteral("warehouse_id"),
                                          transferWarehouse(1).toStdString());
    // Without any nodes the loop would change nothing and the test would pass for the wrong
    // reason.
    ASSERT_FALSE(nodes.empty());
    for (const auto &node : nodes)
        documents().update(standin::seed::kWarehouseNodes, QString::fromStdString(node.at("_id").get<std::string>()),
                           {{"status", "inactive"}});
    open(std::nullopt, transferWarehouse(1));
    EXPECT_TRUE(page->sourceField()->value() == transferWarehouse(1));
    EXPECT_FALSE(page->locationField()->isVisibleTo(page));
    EXPECT_TRUE(hasText(page, QStringLiteral("No items added")));
    // With the destination chosen, both an item and a location are still missing, and the missing
    // item is reported first. The location has no field to carry an error, so its warning comes as
    // a message.
    pick(page->destinationField(), transferWarehouse(2));
    submit();
    EXPECT_TRUE(messageShown(QStringLiteral("Add at least one item")));

    const QString name = productNameOtherThan(QString());
    LineDialog *dialog = chooseProduct(name);
    ASSERT_NE(dialog, nullptr);
    // Saving without typing works because the dialog for a new product opens with a quantity that
    // is already valid.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().size() == 1; }));
    submit();
    EXPECT_TRUE(messageShown(QStringLiteral("Location is required")));
    EXPECT_TRUE(transferBodies().isEmpty());

    QTest::mouseClick(page->lineCards().at(0)->findChild<QToolButton *>(QStringLiteral("transferLineDelete")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().isEmpty(); }));
    EXPECT_TRUE(hasText(page, QStringLiteral("No items added")));
}

TEST_F(TransferPageTest, TheLineDialogRefusesBadQuantitiesAndAChosenProductEditsItsLine) {
    const InventoryItem record = transferRecord(transferLocation(1, 2));
    open(record);
    // The chosen product is already on the page, so the dialog opens on the existing line and
    // saving changes that line instead of adding a second one.
    LineDialog *dialog = chooseProduct(*record.productName);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("1"));  // the line's own quantity
    const auto linesBefore = page->lines();
    // Each bad text is tried with the window active and not active, since focus handling could
    // otherwise hide a difference in how the field keeps and judges its text.
    for (const bool active : {true, false}) {
        for (const char *bad : {"0", "-2", "abc", "2x", "1.5"}) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + bad);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, dialog->window(), dialog->quantityField()->lineEdit()));
            QLineEdit *edit = dialog->quantityField()->lineEdit();
            testing_support::retypeKeyByKey(edit, QString::fromLatin1(bad));
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_NE(openSheet(QStringLiteral("transferLineDialog")), nullptr);
            // The text has to stay exactly as typed: the refusal comes from the save, with an
            // error and the dialog left open, not from the field swallowing characters.
            EXPECT_EQ(edit->text(), QString::fromLatin1(bad));
            EXPECT_TRUE(dialog->quantityField()->errorText().has_value());
            EXPECT_EQ(page->lines(), linesBefore);
        }
    }
    // The spaces around the number are trimmed to 4, and the blank variant is stored as none, not
    // as an empty string.
    typeInto(dialog->quantityField(), QStringLiteral(" 4 "));
    QTest::keyClicks(dialog->variantField()->lineEdit(), QStringLiteral("  "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().at(0).quantity == 4; }));
    ASSERT_EQ(page->lines().size(), 1);
    EXPECT_EQ(page->lines().at(0), (StockTransferItem{record.productId, 4, std::nullopt, std::nullopt}));

    // A second product gets a line of its own; its edit dialog starts from it, and Cancel keeps it.
    const QString other = productNameOtherThan(record.productId);
    dialog = chooseProduct(other);
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->quantityField(), QStringLiteral("2"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().size() == 2; }));
    EXPECT_EQ(cardTexts("transferCardTitle"), (QStringList{record.productName->trimmed(), other}));
    QTest::mouseClick(page->lineCards().at(1)->findChild<QToolButton *>(QStringLiteral("transferLineEdit")), Qt::LeftButton);
    auto *edit = testing_support::waitForSheetNamed(&host, QStringLiteral("transferLineDialog"));
    ASSERT_NE(edit, nullptr);
    auto *editDialog = qobject_cast<LineDialog *>(edit->content());
    EXPECT_EQ(editDialog->quantityField()->text(), QStringLiteral("2"));
    EXPECT_TRUE(hasText(editDialog, other));
    QTest::mouseClick(editDialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet(QStringLiteral("transferLineDialog")) == nullptr; }));
    EXPECT_EQ(page->lines().at(1).quantity, 2);

    // More than the source holds: the server says so and everything stays for another try, which
    // speaks again though its answer reads the same.
    pick(page->destinationField(), transferWarehouse(2));
    QTest::mouseClick(page->lineCards().at(0)->findChild<QToolButton *>(QStringLiteral("transferLineEdit")), Qt::LeftButton);
    editDialog = qobject_cast<LineDialog *>(testing_support::waitForSheetNamed(&host, QStringLiteral("transferLineDialog"))->content());
    // One unit more than the source has on hand: a record of 2 asks for 3. The dialog accepts
    // this, since it checks only the form of the number, and the server is the one to refuse.
    typeInto(editDialog->quantityField(), QString::number(record.quantity + 1));
    QTest::mouseClick(editDialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().at(0).quantity == record.quantity + 1; }));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        submit();
        // A sent body only shows that the request went out; the button being enabled again shows
        // that the page is done with the answer and can take the next click.
        ASSERT_TRUE(waitUntil([&] { return transferBodies().size() == attempt && page->submitButton()->isEnabled(); }));
        // Counts the message cards with this text, so the second attempt needs a second card.
        // Looking for the text alone would be satisfied by the card from the first attempt.
        EXPECT_TRUE(waitUntil([&] {
            int shown = 0;
            for (auto *card : host.findChildren<AppMessageCard *>())
                for (auto *label : card->findChildren<QLabel *>())
                    if (label->text().contains(QStringLiteral("Not enough stock"))) ++shown;
            return shown >= attempt;
        })) << attempt;
    }
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(page->lines().size(), 2);

    // With the second line deleted at once and the first lowered, the next try is told as the
    // success it is, though the last failure's text is still held.
    QTest::mouseClick(page->lineCards().at(1)->findChild<QToolButton *>(QStringLiteral("transferLineDelete")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().size() == 1; }));
    EXPECT_EQ(page->lines().at(0).productId, record.productId);
    QTest::mouseClick(page->lineCards().at(0)->findChild<QToolButton *>(QStringLiteral("transferLineEdit")), Qt::LeftButton);
    editDialog = qobject_cast<LineDialog *>(testing_support::waitForSheetNamed(&host, QStringLiteral("transferLineDialog"))->content());
    typeInto(editDialog->quantityField(), QStringLiteral("1"));
    QTest::mouseClick(editDialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lines().at(0).quantity == 1; }));
    submit();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_TRUE(messageShown(QStringLiteral("Transfer submitted.")));
    // Two refused attempts and the accepted one; the requests were never cleared in this test.
    ASSERT_EQ(transferBodies().size(), 3);
    EXPECT_EQ(transferBodies().at(2).at("items").size(), 1u);
}

TEST_F(TransferPageTest, LocationsOfAReplacedSourceAreDropped) {
    open(std::nullopt);
    EXPECT_TRUE(page->sourceField()->isEnabled());
    EXPECT_FALSE(page->locationField()->isVisibleTo(page));
    // Holds back the answer for the first warehouse's locations, so that it can be delivered after
    // the source has been changed.
    standin.holdAnswers(transferWarehouse(1) + QStringLiteral("/locations"));
    pick(page->sourceField(), transferWarehouse(1));
    // Waiting until the answer is held makes sure the request is really under way before the
    // source changes; otherwise there would be no late answer to test.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->locationField()->isVisibleTo(page));
    EXPECT_TRUE(page->locationField()->isBusy());
    pick(page->sourceField(), transferWarehouse(2));
    ASSERT_TRUE(waitUntil([&] { return !page->isLoadingLocations(); }));
    // The location is chosen before the late answer is let go, so the checks below also show that
    // the answer doesn't clear the choice.
    pick(page->locationField(), transferLocation(2, 4));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // That nothing changes can't be waited for as a condition, so the late answer gets a fixed 50
    // ms to arrive.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->locations().size(), 4);
    for (const auto &location : page->locations()) EXPECT_TRUE(location.id.startsWith(transferWarehouse(2)));
    EXPECT_EQ(page->sourceLocationId(), transferLocation(2, 4));
    EXPECT_FALSE(page->locationField()->isBusy());
}

TEST_F(TransferPageTest, WarehousesThatCannotBeLoadedShowTheErrorAndRetry) {
    signInAs(testing_support::demo::cashier(), testing_support::demo::storePhnomPenhId());
    open(std::nullopt, transferWarehouse(1));
    auto *box = page->findChild<QWidget *>(QStringLiteral("transferWarehouseError"));
    ASSERT_TRUE(box && box->isVisibleTo(page));
    EXPECT_FALSE(page->warehouseFields()->isVisibleTo(page));
    // Only the signed-in account changes; the page stays the same, so the retry button has to
    // fetch again by itself.
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("transferWarehouseRetry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoadingWarehouses() && page->warehouseFields()->isVisibleTo(page); }));
    EXPECT_FALSE(box->isVisibleTo(page));
    // The retry also brings the locations of the source given at the start, not just the warehouse
    // list.
    ASSERT_TRUE(waitUntil([&] { return page->locations().size() == 4; }));
}

TEST_F(TransferPageTest, FieldsStandSideBySideFrom600AndScreenshots) {
    open(transferRecord(std::nullopt));
    pick(page->destinationField(), transferWarehouse(2));
    // A new arrangement asks the layouts above it for another height, a round of events each.
    const auto settle = [] {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    // Only the host window can be resized, so it is changed by the difference: fields 700 wide in
    // a host of 900 need a host of 800 to become 600. The step is repeated up to three times in
    // case the surroundings don't shrink by the same amount.
    const auto fitFieldsTo = [&](int width) {
        for (int i = 0; i < 3 && page->warehouseFields()->width() != width; ++i) {
            host.resize(host.width() + width - page->warehouseFields()->width(), host.height());
            settle();
        }
        EXPECT_EQ(page->warehouseFields()->width(), width);
    };
    fitFieldsTo(600);
    EXPECT_TRUE(page->warehouseFieldsSideBySide());
    EXPECT_EQ(page->sourceField()->y(), page->destinationField()->y());
    EXPECT_LT(page->sourceField()->x() + page->sourceField()->width(), page->destinationField()->x());
    // One pixel below the limit the fields stack, with a gap of 12 between the source's lower edge
    // and the destination.
    fitFieldsTo(599);
    EXPECT_FALSE(page->warehouseFieldsSideBySide());
    EXPECT_EQ(page->destinationField()->y(), page->sourceField()->y() + page->sourceField()->height() + 12);
    for (auto *field : {page->sourceField(), page->destinationField()})
        EXPECT_GE(field->height(), field->minimumSizeHint().height());  // the row grew to hold both

    host.resize(1280, 800);
    settle();
    testing_support::saveScreenshot(&host, QStringLiteral("stock_transfer_1280x800.png"));
    host.resize(599, 800);
    settle();
    testing_support::saveScreenshot(&host, QStringLiteral("stock_transfer_599x800.png"));
}

// From the stock list: the row's transfer, once recorded, reloads the list of its warehouse.
TEST_F(TransferPageTest, TheStockListReloadsAfterATransfer) {
    const InventoryItem record = transferRecord(transferLocation(1, 1));
    auto permissions = testing_support::loadedPermissions(api, session);
    // Provided on the host before the dashboard is pushed, so that it is there when the dashboard
    // or its action sheet looks it up.
    HolderScope::provide<permission::PermissionCubit>(&host, permissions);
    auto *dashboard = qobject_cast<inventory::InventoryDashboardPage *>(navigator->push(PageRoute{
        {QStringLiteral("/stock"), {}},
        [this](QWidget *parent) { return new inventory::InventoryDashboardPage(transferWarehouse(1), 0, parent, repo); }}));
    const auto listed = [&] {
        const auto cubit = dashboard->inventoryCubit();
        return cubit && cubit->state().status == inventory::InventoryLoadStatus::success && !cubit->state().items.isEmpty();
    };
    ASSERT_TRUE(waitUntil(listed));
    const auto items = dashboard->inventoryCubit()->state().items;
    const auto at = std::find_if(items.begin(), items.end(), [&](const InventoryItem &item) { return item.id == record.id; });
    ASSERT_NE(at, items.end());
    auto *list = dashboard->findChild<LazyCardList *>(QStringLiteral("stockScroll"));
    ASSERT_NE(list, nullptr);
    // The row is scrolled into view before its widget is asked for, because a lazy list need not
    // have widgets for rows out of sight.
    list->showRow(int(at - items.begin()));
    QWidget *row = list->rowWidget(int(at - items.begin()));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    auto *sheet = testing_support::waitForSheetNamed(&host, QStringLiteral("stockActionSheet"));
    ASSERT_NE(sheet, nullptr);
    // Ends the opening animation so the action stands at its final place when it is clicked.
    sheet->finishAnimationForTesting();
    QTest::mouseClick(sheet->content()->findChild<QWidget *>(QStringLiteral("stockAction_stock_transfer")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StockTransferPage *>(navigator->currentPage()) != nullptr; }));
    // The page was opened by the dashboard and not by open(), so it is assigned by hand for
    // submit() to use. Its outcome isn't tracked; the return to the dashboard shows the success
    // instead.
    page = qobject_cast<StockTransferPage *>(navigator->currentPage());
    ASSERT_TRUE(waitUntil([&] { return !page->isLoadingWarehouses() && !page->isLoadingLocations(); }));
    EXPECT_EQ(page->stockRecord(), std::optional(record));
    pick(page->destinationField(), transferWarehouse(2));
    // Drops the list request from the dashboard's first load, which would otherwise pass for the
    // reload.
    standin.clearRequests();
    submit();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == dashboard; }));
    const auto reloadedHere = [&] {
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("inventory")) &&
                r.query.queryItemValue(QStringLiteral("warehouse_id")) == transferWarehouse(1))
                return true;
        return false;
    };
    // The request alone isn't enough: the items are read next, so the list must also be in its
    // loaded state.
    ASSERT_TRUE(waitUntil([&] { return reloadedHere() && listed(); }));
    for (const auto &item : dashboard->inventoryCubit()->state().items)
        if (item.id == record.id) EXPECT_EQ(item.quantity, record.quantity - 1);
    permissions->close();
}

} // namespace
