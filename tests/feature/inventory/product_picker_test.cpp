#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/product_search_sheet.h"
#include "feature/product/domain/product_queries.h"
#include "stock_form_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using inventory::ProductPickerWidget;
using inventory::ProductSearchSheet;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Keeps two cases apart: nullopt leaves `inventories` unset, while an empty list sets it with no
// entries. Otherwise each quantity becomes one inventory entry.
product::Product productHolding(std::optional<QList<double>> quantities) {
    product::Product p;
    if (quantities) {
        p.inventories.emplace();
        for (double q : *quantities) p.inventories->append({QStringLiteral("i"), std::nullopt, q, {}, {}, {}, {}});
    }
    return p;
}

// The fraction is dropped from the total: 2.5 + 3 = 5.5 gives 5, and 0.4 + 0.4 = 0.8 gives 0
// rather than rounding up to 1. A product without inventories counts as 0, and a negative total
// stays negative: -2 + 1 = -1.
TEST(ProductStockUnits, SumOfEveryWarehouseCutToAWholeNumber) {
    const struct {
        std::optional<QList<double>> quantities;
        int units;
    } cases[] = {{std::nullopt, 0}, {QList<double>{}, 0}, {QList<double>{2.5, 3}, 5}, {QList<double>{0.4, 0.4}, 0},
                 {QList<double>{-2, 1}, -1}};
    for (const auto &c : cases) EXPECT_EQ(inventory::productStockUnits(productHolding(c.quantities)), c.units);
}

struct ProductPickerTest : inventory_testing::StockFormWindow {
    // One entry per call of the picker's callback, in order; an entry without a value means the
    // selection was cleared.
    QList<std::optional<product::Product>> changes;

    ProductPickerWidget *makePicker(std::optional<QString> id, bool locked, std::optional<inventory::InventoryItem> seed = {}) {
        auto *picker = new ProductPickerWidget(
            std::move(id), locked, [this](const std::optional<product::Product> &p) { changes << p; }, std::move(seed),
            navigator->currentPage());
        picker->resize(600, 200);
        picker->show();
        return picker;
    }
    // EXPECT does not stop the function when the list is empty, so the return falls back to a
    // default product instead of calling first() on nothing. Clearing the log keeps this fetch out
    // of the test's own request counts.
    product::Product someProduct() {
        product::ProductListQuery query;
        query.limit = 5;
        const auto list = await(product::ProductRepositoryImpl(api).listProducts(query));
        EXPECT_FALSE(list.isEmpty());
        standin.clearRequests();
        return list.isEmpty() ? product::Product{} : list.first();
    }
    inventory::InventoryItem someRecord() {
        const auto items = await(repo->listInventory(1, std::nullopt, std::nullopt));
        EXPECT_FALSE(items.isEmpty());
        standin.clearRequests();
        return items.isEmpty() ? inventory::InventoryItem{} : items.first();
    }
    // Matching on the end of the path keeps the two endpoints apart: "products" does not match a
    // request to "products/detail".
    QList<standin::RecordedRequest> requestsTo(const QString &path) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(path)) out << r;
        return out;
    }
};

TEST_F(ProductPickerTest, LoadsByIdTellsTheFormAndKeepsTheProductWhenTheIdEmpties) {
    const auto wanted = someProduct();
    auto *picker = makePicker(wanted.id, false);
    ASSERT_TRUE(waitUntil([&] { return picker->product().has_value(); }));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first()->id, wanted.id);
    EXPECT_EQ(requestsTo(QStringLiteral("products/detail")).first().query.queryItemValue(QStringLiteral("id")), wanted.id);
    auto *card = picker->findChild<QWidget *>(QStringLiteral("pickerProductCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(hasText(card, wanted.name));
    EXPECT_TRUE(hasText(card, QStringLiteral("Stock: %1 units").arg(inventory::productStockUnits(*picker->product()))));

    // An empty id and the same id start nothing and keep what is shown.
    picker->setProductId(wanted.id);
    picker->setProductId(QString());
    picker->setProductId(std::nullopt);
    // Gives a wrongly started load time to reach the log before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(requestsTo(QStringLiteral("products/detail")).size(), 1);
    EXPECT_EQ(picker->product()->id, wanted.id);

    auto *clear = picker->findChild<QToolButton *>(QStringLiteral("pickerClear"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.last().has_value());
    EXPECT_TRUE(hasText(picker, QStringLiteral("Search & select a product")));
}

// Both rounds ask for an id that the server cannot find; the form must hear nothing, whether or
// not a seed record is there to show.
TEST_F(ProductPickerTest, AFailedLoadOffersRetryOfTheSameIdWithOrWithoutTheSeedCard) {
    const auto record = someRecord();
    for (const bool seeded : {false, true}) {
        standin.clearRequests();
        auto *picker = makePicker(QStringLiteral("no-such-product"), false,
                                  seeded ? std::optional(record) : std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return picker->hasError(); }));
        EXPECT_TRUE(changes.isEmpty());
        if (seeded) {
            EXPECT_TRUE(hasText(picker, QStringLiteral("Could not refresh product details")));
            EXPECT_NE(picker->findChild<QWidget *>(QStringLiteral("pickerSeedCard")), nullptr);
        } else {
            EXPECT_TRUE(hasText(picker, QStringLiteral("Failed to load product")));
        }
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("pickerRetry")), Qt::LeftButton);
        // Both conditions are needed: the second request is logged before its answer arrives, and
        // `isLoading` by itself could be false before the retry has begun.
        ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("products/detail")).size() == 2 && !picker->isLoading(); }));
        for (const auto &r : requestsTo(QStringLiteral("products/detail")))
            EXPECT_EQ(r.query.queryItemValue(QStringLiteral("id")), QStringLiteral("no-such-product"));
        EXPECT_TRUE(picker->hasError());
    }
}

TEST_F(ProductPickerTest, AnOlderLoadAnsweredAfterANewerOneIsDropped) {
    product::ProductListQuery query;
    query.limit = 2;
    const auto two = await(product::ProductRepositoryImpl(api).listProducts(query));
    ASSERT_EQ(two.size(), 2);
    // Holding the answers keeps the first load unanswered while the second id is set, so two loads
    // are under way at once.
    standin.holdAnswers(QStringLiteral("products/detail"));
    auto *picker = makePicker(two.at(0).id, false);
    picker->setProductId(two.at(1).id);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    // Leaves time for a late answer to do damage; a single entry in `changes` then shows that the
    // first id was never reported.
    QTest::qWait(20);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first()->id, two.at(1).id);
    EXPECT_EQ(picker->product()->id, two.at(1).id);
}

TEST_F(ProductPickerTest, ALockedSeedPickerShowsTheRecordAndNeverAnswersTaps) {
    auto record = someRecord();
    // A known quantity fixes the expected text at "Stock: 0 units", whatever record the server
    // returned.
    record.quantity = 0;
    auto *picker = makePicker(std::nullopt, true, record);
    auto *card = picker->findChild<QWidget *>(QStringLiteral("pickerSeedCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(hasText(card, record.productName.value_or(QStringLiteral("Loading product…"))));
    EXPECT_TRUE(hasText(card, QStringLiteral("Stock: 0 units")));
    // Tries both ways in, the tap and the direct call, since a locked picker must refuse each.
    // With no id there is nothing to load either, so the log stays empty.
    QTest::mouseClick(card, Qt::LeftButton);
    picker->openSearch();
    QTest::qWait(20);
    EXPECT_EQ(openSheet(QStringLiteral("productSearchSheet")), nullptr);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(ProductPickerTest, TheSheetSearchesOncePerPauseAndHandsOverTheTappedProduct) {
    const auto wanted = someProduct();
    auto *picker = makePicker(std::nullopt, false);
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("pickerSelectField")), Qt::LeftButton);
    auto *sheet = qobject_cast<ProductSearchSheet *>(openSheet(QStringLiteral("productSearchSheet")));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading() && !sheet->results().isEmpty(); }));
    ASSERT_EQ(requestsTo(QStringLiteral("products")).size(), 1);
    // Comparing the whole query also proves that the opening request carries no `search`
    // parameter.
    EXPECT_EQ(requestsTo(QStringLiteral("products")).first().query.query(QUrl::FullyDecoded), QStringLiteral("page=1&limit=20"));

    // Three quick letters make one search for all three; spaces are sent as typed.
    QTest::keyClicks(sheet->searchField(), QStringLiteral(" qz"));
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("products")).size() == 2 && !sheet->isLoading(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("products")).last().query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded),
              QStringLiteral(" qz"));
    EXPECT_TRUE(hasText(sheet, QStringLiteral("No products match \" qz\"")));

    // Emptying the field and typing the name follow each other without a pause, so together they
    // add one request, the third.
    sheet->searchField()->clear();
    QTest::keyClicks(sheet->searchField(), wanted.name);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("products")).size() == 3 && !sheet->isLoading(); }));
    // Waits out a full pause plus 50 ms, so a surplus search would have been sent by the time the
    // count is repeated.
    QTest::qWait(ProductSearchSheet::debounceMs + 50);
    EXPECT_EQ(requestsTo(QStringLiteral("products")).size(), 3);
    const auto tiles = sheet->findChildren<QWidget *>(QStringLiteral("productTile"));
    ASSERT_FALSE(tiles.isEmpty());
    // Copied before the click because the tap closes the sheet, and its results should not be read
    // after that. The check relies on the first tile found belonging to the first result.
    const QString tappedId = sheet->results().first().id;
    QTest::mouseClick(tiles.first(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return picker->product().has_value(); }));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first()->id, tappedId);
    EXPECT_EQ(openSheet(QStringLiteral("productSearchSheet")), nullptr);
    EXPECT_NE(picker->findChild<QWidget *>(QStringLiteral("pickerProductCard")), nullptr);
}

} // namespace
