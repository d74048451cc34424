// The stock movement export of movements recorded at the stand-in, read back from the file.

#include "export_fixtures.h"

#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/data/services/data_export_service.h"
#include "report_tab_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace movement_export_standin_test {

using testing_support::await;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// Both at() and get() throw on a missing key or a value that is not a string, so an unexpected
// document fails the test instead of comparing as empty text.
QString textAt(const standin::Json &object, const char *key) { return QString::fromStdString(object.at(key).get<std::string>()); }

using MovementExportStandin = report_tab_fixture::ReportStandin;

// Follows movements the whole way: two are recorded through the inventory repository, fetched
// through the reports repository, exported as CSV and parsed again by Python. A SKU or warehouse
// name lost at any of these steps shows up in the final rows.
TEST_F(MovementExportStandin, TheFileCarriesTheSkuAndWarehouseOfEveryMovement) {
    // Only the movements recorded below.
    auto &documents = standin.server().backend().documents();
    for (const auto &movement : documents.all(QStringLiteral("inventory_transactions")))
        documents.remove(QStringLiteral("inventory_transactions"), textAt(movement, "_id"));
    logIn(demo::seller(), demo::storePhnomPenhId());

    // A plain product and a garment's variant of the store.
    std::optional<standin::Json> plain, garment;
    // Keeps the first product of each kind. A document without has_variants counts as plain,
    // because value() falls back to false.
    for (const auto &product : documents.findBy(QStringLiteral("pos_products"), QStringLiteral("store_id"),
                                                standin::Json(demo::storePhnomPenhId().toStdString()))) {
        const bool variants = product.value("has_variants", false);
        if (!variants && !plain) plain = product;
        if (variants && !garment) garment = product;
    }
    ASSERT_TRUE(plain && garment);
    // Takes the second variant, so the garment needs at least two; at() throws otherwise. The
    // reference points into garment, which must stay unchanged while it is used.
    const standin::Json &variant = garment->at("variants").at(1);
    inventory::InventoryRepositoryImpl stock(api);
    // Each call is awaited before the next starts, which fixes the recording order that the
    // newest-first rows below rely on.
    await(stock.stockIn({.productId = textAt(*plain, "_id"),
                         .warehouseId = seed::posSeedId(1, seed::kPosWarehouseKind, 1),
                         .quantity = 4}));
    // Uses another warehouse, quantity and SKU than the first movement, so swapped rows or
    // mixed-up lookups cannot pass.
    await(stock.stockIn({.productId = textAt(*garment, "_id"),
                         .warehouseId = seed::posSeedId(1, seed::kPosWarehouseKind, 2),
                         .quantity = 2,
                         .variantId = textAt(variant, "_id")}));

    reports::ReportsRepositoryImpl reportsRepo(api);
    const auto movements = await(reportsRepo.getInventoryTransactionsReport(reports::InventoryTransactionFilter{}));
    // Two records are expected only because the existing movements were removed at the start.
    ASSERT_EQ(movements.records.size(), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movements.csv"));
    // The temporary service lives until the end of the full expression, so it is still there while
    // await waits for the export.
    await(reports::DataExportService().exportTransactions(QStringLiteral("csv"), path, movements.records));

    const auto rows = export_fixtures::pythonCsvRows(path);
    ASSERT_TRUE(rows.is_array()) << rows.dump();
    ASSERT_EQ(rows.size(), 3u) << rows.dump();
    // Compares the complete header, so adding, renaming or moving a column fails here before the
    // positions used below go quietly wrong.
    EXPECT_EQ(rows[0], nlohmann::ordered_json::parse(R"(["Transaction ID", "Date", "Product", "SKU", "Warehouse", "Type",
        "Quantity", "Unit Cost", "Total Cost", "Reference", "Remarks"])"));
    // Product, SKU, Warehouse, Type and Quantity of a row.
    const auto cells = [&](std::size_t row) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        // Columns 0 and 1, the transaction id and date, are left out because the test has no fixed
        // values for them.
        for (std::size_t column = 2; column <= 6; ++column) out.push_back(rows[row][column]);
        return out;
    };
    // Builds the same kind of JSON array as cells, holding strings throughout, since CSV fields
    // come back as text: the quantity is "2", not the number 2.
    const auto expected = [](const QStringList &texts) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &text : texts) out.push_back(text.toStdString());
        return out;
    };
    // Newest first: the variant's own SKU, then the plain product's.
    EXPECT_EQ(cells(1), expected({textAt(*garment, "name"), textAt(variant, "sku"), QStringLiteral("Back store"),
                                  QStringLiteral("IN"), QStringLiteral("2")}));
    EXPECT_EQ(cells(2), expected({textAt(*plain, "name"), textAt(*plain, "sku"), QStringLiteral("Main warehouse"),
                                  QStringLiteral("IN"), QStringLiteral("4")}));
}

} // namespace movement_export_standin_test
