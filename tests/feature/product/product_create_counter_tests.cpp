/*
 * Follows a product from the creation wizard to a cash sale, to show that the stock the wizard
 * writes is the stock the counter draws on. The product is saved through the bloc, sold through
 * the point of sale repository, and its stock is read directly from the server's document store,
 * so neither client vouches for itself. The variant ids that come back from the save link the
 * steps, since both the sale body and the stock rows refer to them. A shift has to be opened first
 * because each sale carries its id.
 */
#include "backend.h"
#include "core/errors/app_exception.h"
#include "feature/pos/data/pos_repository_impl.h"
#include "feature/product/product_create_fixture.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
namespace pce = product::product_create_event;

namespace {

// A product made in the creation wizard, then sold at PP01's front counter.
struct CreatedProductAtTheCounter : product_testing::ProductCreateFixture {
    const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // Saves the variants of `rows` (Size × Color) as the wizard's variant editor leaves them.
    Product createWithVariants(const QString &name, const QStringList &sizes, const QStringList &colors, double stock) {
        // Waits for the draft check to end and a draft id to exist before any data is entered.
        openDraft();
        // Sizes form the outer loop, so three sizes and two colours give six rows, S Red and S
        // Blue first. The local id is put together from both values and differs for each row.
        Json rows = Json::array();
        for (const auto &size : sizes)
            for (const auto &color : colors)
                rows.push_back({{"_localId", json::str(QStringLiteral("l-%1-%2").arg(size, color))},
                                {"price", 12.5},
                                {"stock", stock},
                                {"attributes", {{"Size", json::str(size)}, {"Color", json::str(color)}}}});
        update(Json{{"name", json::str(name)}, {"selling_price", 12.5}, {"hasVariants", true}, {"variants", rows}});
        bloc->add(pce::Submitted{});
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failed save an empty product is returned, and the caller's check on the variant count
        // stops the test.
        EXPECT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
        EXPECT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
        return state().createdProduct.value_or(Product{});
    }

    static QString variantOf(const Product &made, const char *size, const char *color) {
        // Size and colour must both match and no further option may be present. Without a match
        // the id is empty, which the caller has to check.
        for (const auto &variant : made.variants.value_or(QList<ProductVariant>{}))
            if (variant.options && variant.options->get() == Json{{"Size", size}, {"Color", color}}) return variant.id;
        return {};
    }

    // A cash sale of `quantity` of the variant at its price, as the counter posts it.
    static Json saleOf(const pos::PosShiftEntity &shift, const Product &made, const QString &variant, int quantity) {
        // There is no discount or tax, so this one figure also serves as line total, subtotal,
        // total and cash received. Three pieces give 3 × 12.5 = 37.5.
        const double total = quantity * 12.5;
        return Json{{"terminal_id", json::str(shift.terminalId)},
                    {"shift_id", json::str(shift.id)},
                    {"line_items", Json::array({{{"product_id", json::str(made.id)},
                                                 {"variant_id", json::str(variant)},
                                                 {"qty", quantity},
                                                 {"unit_price", 12.5},
                                                 {"line_total", total}}})},
                    {"payment_method", "cash"},
                    {"cash_received", total},
                    {"subtotal", total},
                    {"discount_amount", 0.0},
                    {"tax_amount", 0.0},
                    {"total", total}};
    }

    // The stored stock rows of the product as (warehouse, variant) → quantity.
    QMap<QPair<QString, QString>, qint64> rowsOf(const QString &productId) {
        // An unknown product gives an empty map. A row whose variant id is not text is filed under
        // an empty variant, so stock kept for the product as a whole would show up as an extra
        // entry.
        QMap<QPair<QString, QString>, qint64> rows;
        const Json product = documents().get(QStringLiteral("pos_products"), productId).value_or(Json::object());
        for (const auto &row : product.value("inventories", Json::array()))
            rows[{json::qstr(row.at("warehouse_id").get<std::string>()),
                  row.at("variant_id").is_string() ? json::qstr(row.at("variant_id").get<std::string>()) : QString()}] =
                row.at("quantity").get<qint64>();
        return rows;
    }
};

TEST_F(CreatedProductAtTheCounter, EveryNewVariantSellsFromTheTerminalsWarehouseAndARefusalNamesIt) {
    const Product made = createWithVariants(QStringLiteral("Linen shirt"), {"S", "M", "L"}, {"Red", "Blue"}, 10);
    ASSERT_EQ(made.variants.value_or(QList<ProductVariant>{}).size(), 6);
    // The warehouse is read from the terminal's stored document, so the comparison follows
    // whatever the terminal is set to.
    const QString warehouse =
        json::qstr(documents().get(QStringLiteral("pos_terminals"), terminal)->at("warehouse_id").get<std::string>());
    ASSERT_FALSE(warehouse.isEmpty());
    // Every variant's stock is kept in the warehouse the terminal sells from.
    const auto created = rowsOf(made.id);
    // Exactly six rows means one per variant, with no second warehouse and no row without a
    // variant.
    ASSERT_EQ(created.size(), 6);
    for (auto it = created.cbegin(); it != created.cend(); ++it) {
        EXPECT_EQ(it.key().first.toStdString(), warehouse.toStdString()) << it.key().second.toStdString();
        EXPECT_EQ(it.value(), 10);
    }

    auto counter = std::make_shared<pos::PosRepositoryImpl>(api);
    const auto shift = await(counter->openShift(testing_support::demo::seller().userId, terminal, 20.0));
    const QString mediumRed = variantOf(made, "M", "Red");
    ASSERT_FALSE(mediumRed.isEmpty());
    const auto sale = await(counter->createSale(saleOf(shift, made, mediumRed, 3)));
    EXPECT_DOUBLE_EQ(sale.total, 37.5);
    // Starts from the full map and changes one entry, 10 - 3 = 7. Comparing whole maps also shows
    // that the other five variants kept their stock.
    auto after = created;
    after[{warehouse, mediumRed}] = 7;
    EXPECT_EQ(rowsOf(made.id), after);

    // More than is left is refused, naming the variant as the counter shows it.
    try {
        // Eight would have fitted the original ten, so the refusal also proves that the first sale
        // was counted.
        await(counter->createSale(saleOf(shift, made, mediumRed, 8)));
        ADD_FAILURE() << "the sale of 8 went through";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message.toStdString(), "Not enough stock of Linen shirt (M, Red): 7 left");
    }
    // A refused sale must leave each row as it was, with no part of the quantity taken.
    EXPECT_EQ(rowsOf(made.id), after);
}

} // namespace
