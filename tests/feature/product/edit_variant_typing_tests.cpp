// A price typed key by key into one row of a long variant list in the edit wizard, over the real
// detail holder and the stand-in: the edit data changes that row's price and nothing else, holds
// the rows the editor would write in full, and Return stores the typed price.

#include "backend.h"
#include "core/di/service_locator.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_inventory_step.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "store/document_store.h"
#include "support/async.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace product;
using testing_support::waitUntil;
namespace pde = product::product_detail_event;

namespace {

// Forty rows give twenty colours in two sizes, so no two rows share an option pair: rows 16 and 17
// are both C8, one in S and one in M.
constexpr int kTypingRows = 40;
// The price comes from the seeding loop: 2.5 + 17 * 0.25 = 6.75. The test finds the card by the
// literal id "vt-v17", so that id and this index have to change together.
constexpr int kTypedRow = 17;  // its price is 6.75

struct VariantTyping : product_testing::SignedInStandin {
    std::shared_ptr<ProductDetailBloc> bloc;
    // Parent of the wizard, so resetting it deletes the wizard too.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned here; null until openInventory() has run.
    EditProductWizard *wizard = nullptr;

    void SetUp() override {
        SignedInStandin::SetUp();
        // Starts from an empty locator, so the entries registered below are the ones the wizard
        // finds.
        sl.reset();
        // The currency settings sit in memory; openInventory() waits for the variant section to
        // load them.
        sl.registerSingleton<pos::CurrencyRepository>(std::make_shared<pos::CurrencyRepositoryImpl>(
            nullptr, nullptr, std::make_shared<testing_support::InMemoryPreferences>()));
        Json variants = Json::array();
        // Steps of a quarter are exact in a double, so prices can be compared with == and rows as
        // dumped text without a tolerance.
        for (int i = 0; i < kTypingRows; ++i)
            variants.push_back({{"_id", "vt-v" + std::to_string(i)},
                                {"sku", "VT-" + std::to_string(i)},
                                {"price", 2.5 + i * 0.25},
                                {"options", {{"size", i % 2 ? "M" : "S"}, {"colour", "C" + std::to_string(i / 2)}}}});
        // The product goes straight into the server's document store, ahead of the Load event that
        // fetches it.
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_products"),
            {{"_id", "vt-tee"}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Tee"}, {"slug", "vt-tee"},
             {"sku", "VT"}, {"status", "active"}, {"selling_price", 2.5}, {"primary_category_id", "cat-1"},
             {"has_variants", true}, {"images", Json::array()}, {"inventories", Json::array()},
             {"variants", std::move(variants)}});
        bloc = std::make_shared<ProductDetailBloc>(std::make_shared<ProductRepositoryImpl>(api));
        sl.registerSingleton<ProductRepository>(std::make_shared<ProductRepositoryImpl>(api));
    }
    void TearDown() override {
        // The window goes first: the wizard inside it listens to the bloc and must be gone before
        // the bloc closes and the locator is emptied.
        window.reset();
        bloc->close();
        sl.reset();
    }

    // The wizard on its inventory step, as the detail page shows it.
    VariantManagementSection *openInventory() {
        bloc->add(pde::Load{{QStringLiteral("vt-tee"), std::nullopt}});
        // EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
        // value. The wait puts the loaded product in place before editing is switched on.
        EXPECT_TRUE(waitUntil([this] { return bloc->state().status == ProductDetailStatus::loaded; }));
        bloc->add(pde::EditToggled{});
        // Step 3 has to be the inventory step; on another step the cast below gives null and the
        // caller's ASSERT_TRUE stops the test.
        bloc->add(pde::StepChanged{3});
        EditProductWizard::Actions actions;
        // Both actions only post events, so the wizard never changes the edit data itself.
        actions.fieldChanged = [this](QString key, JsonValue value) {
            bloc->add(pde::FieldUpdated{std::move(key), std::move(value)});
        };
        actions.variantRowsChanged = [this](QList<JsonValue> rows) { bloc->add(pde::VariantRowsUpdated{std::move(rows)}); };
        wizard = new EditProductWizard(bloc->state(), std::move(actions), window.get());
        // The wizard is the listener's context, and its pointer is captured by value, so the
        // callback does not depend on the fixture's member.
        bloc->listen(wizard, [w = wizard](const auto &, const auto &now) { w->setState(now); });
        window->resize(1280, 900);
        wizard->resize(window->size());
        window->show();
        // Keyboard focus needs an active window, and the test types into a focused field.
        QApplication::setActiveWindow(window.get());
        auto *step = qobject_cast<InventoryEditStep *>(wizard->currentStep());
        VariantManagementSection *section = step ? step->variantSection() : nullptr;
        // The section is handed out once its currency has loaded, so the price texts are not read
        // before that.
        if (section) EXPECT_TRUE(waitUntil([section] { return section->priceCurrency()->isLoaded(); }));
        return section;
    }

    // Finds a row's card by its localId property, which for seeded rows is the server's "_id".
    // Returns null when no card carries the id.
    static QWidget *cardOf(VariantManagementSection *section, const QString &localId) {
        for (QWidget *card : section->findChildren<QWidget *>(QStringLiteral("variantRow")))
            if (card->property("localId").toString() == localId) return card;
        return nullptr;
    }

    // Dumps each row whole, so a comparison covers all its keys and not just the price. The edit
    // data must already exist, so call it after editing has begun.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (const auto &row : (*bloc->state().editData)["variants"]) texts.push_back(row.dump());
        return texts;
    }
};

// Takes a snapshot of the rows after a first harmless edit, types a new price into row 17, and
// compares all forty rows with the snapshot by text and by address. Then it presses Return and
// reads the prices back from the server's own store.
TEST_F(VariantTyping, AKeyChangesOnlyItsRowsPriceAndReturnStoresIt) {
    VariantManagementSection *section = openInventory();
    ASSERT_TRUE(section);
    ASSERT_EQ(section->rows().size(), kTypingRows);
    QWidget *card = cardOf(section, QStringLiteral("vt-v17"));
    ASSERT_TRUE(card);
    QLineEdit *price = card->findChild<CField *>(QStringLiteral("variantPrice"))->lineEdit();
    ASSERT_EQ(price->text(), "6.75");

    // A key and its Backspace: the list is written once in the editor's own form.
    price->setFocus(Qt::OtherFocusReason);
    price->setCursorPosition(1);  // before the point: a third decimal would be refused
    // The text goes from 6.75 to 60.75 and back, so the price ends unchanged while the edit is
    // still recorded.
    QTest::keyClick(price, Qt::Key_0);
    QTest::keyClick(price, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([this] { return bloc->state().hasUnsavedChanges; }));
    // Taken after the first write, since that write may alter the form of every row; a snapshot
    // from before it would show differences that have nothing to do with the price.
    const std::vector<std::string> before = rowTexts();
    // Keeps the earlier rows alive, so their addresses cannot be reused by new ones and the
    // address comparison below means something.
    const EditEntries held = bloc->state().editData;

    // With the text selected, the first key replaces the old price. The field then passes through
    // 19.8 and the unfinished "19." before it reaches 19.75.
    price->selectAll();
    QTest::keyClicks(price, "19.8");
    QTest::keyClick(price, Qt::Key_Backspace);
    QTest::keyClicks(price, "75");
    ASSERT_EQ(price->text(), "19.75");
    ASSERT_TRUE(waitUntil([this] { return (*bloc->state().editData)["variants"][kTypedRow]["price"] == 19.75; }));

    const std::vector<std::string> after = rowTexts();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < kTypingRows; ++i) {
        SCOPED_TRACE(i);
        Json expected = Json::parse(before[i]);
        // The snapshot with this one value exchanged is the whole difference allowed.
        if (i == kTypedRow) expected["price"] = 19.75;
        EXPECT_EQ(after[i], expected.dump());
        // What writing every row anew would give.
        EXPECT_EQ(after[i], section->rows()[i].toLegacyMap().dump());
        // The rows left alone are the very maps the holder held.
        const bool shared = &bloc->state().editData.variantRows()[i].get() == &held.variantRows()[i].get();
        // Row 17 must be a new map and the other 39 the same objects as before; equal copies would
        // fail here.
        EXPECT_EQ(shared, i != kTypedRow);
    }

    // Return writes the row's price to the server at once; the other rows keep theirs.
    QTest::keyClick(price, Qt::Key_Return);
    // Reads the stored document afresh on each call. A missing product gives an empty list and a
    // missing price gives -1, and neither can satisfy the wait below.
    const auto storedPrices = [this] {
        const auto stored =
            standin.server().backend().documents().get(QStringLiteral("pos_products"), QStringLiteral("vt-tee"));
        std::vector<double> prices;
        if (stored)
            for (const auto &variant : (*stored)["variants"]) prices.push_back(variant.value("price", -1.0));
        return prices;
    };
    ASSERT_TRUE(waitUntil([&] {
        const auto prices = storedPrices();
        // The size is checked first, so an empty list is never indexed.
        return prices.size() == std::size_t(kTypingRows) && prices[kTypedRow] == 19.75;
    }));
    // The row's busy mark goes once the server has answered.
    ASSERT_TRUE(waitUntil([card] { return !card->findChild<QProgressBar *>(QStringLiteral("variantUploadProgress")); }));
    // Read again after the server's answer, so the check covers the final stored list and not the
    // moment the new price first appeared.
    const auto prices = storedPrices();
    for (int i = 0; i < kTypingRows; ++i)
        if (i != kTypedRow) EXPECT_EQ(prices[i], 2.5 + i * 0.25) << i;
    // Storing the price must leave the row in the edit data as it was typed.
    EXPECT_EQ(rowTexts()[kTypedRow], after[kTypedRow]);
}

// The entries keep their keys' order through every change, "variants" in its place.
TEST(EditEntriesOrder, ChangesKeepTheListInItsPlace) {
    // Two rows as the starting list; `other` stands in for row "b" with its price raised from 2 to
    // 3.
    const Json rows = Json::array({{{"_localId", "a"}, {"price", 1.0}}, {{"_localId", "b"}, {"price", 2.0}}});
    const Json other = {{"_localId", "b"}, {"price", 3.0}};
    struct Case {
        const char *name;
        Json start;
        // Takes the entries by const reference and returns new ones, so the start value can be
        // checked again afterwards.
        std::function<EditEntries(const EditEntries &)> change;
        Json expected;
    };
    // A value that is replaced keeps its position, even when "variants" turns from a list into
    // null or from the text "none" into a list. A key that did not exist goes to the end.
    const Case cases[] = {
        {"a key replaced", {{"a", 1}, {"variants", rows}, {"b", 2}}, [](const EditEntries &e) { return e.with("b", Json(3)); },
         {{"a", 1}, {"variants", rows}, {"b", 3}}},
        {"a key added after a list at the end", {{"a", 1}, {"variants", rows}},
         [](const EditEntries &e) { return e.with("c", Json(4)); }, {{"a", 1}, {"variants", rows}, {"c", 4}}},
        {"a row changed", {{"a", 1}, {"variants", rows}, {"b", 2}},
         [&](const EditEntries &e) { return e.withVariantRows({e.variantRows()[0], JsonValue(other)}); },
         {{"a", 1}, {"variants", {rows[0], other}}, {"b", 2}}},
        {"the list replaced by no list", {{"a", 1}, {"variants", rows}, {"b", 2}},
         [](const EditEntries &e) { return e.with("variants", Json()); }, {{"a", 1}, {"variants", nullptr}, {"b", 2}}},
        {"rows where no list stood", {{"a", 1}, {"variants", "none"}, {"b", 2}},
         [&](const EditEntries &e) { return e.withVariantRows({JsonValue(other)}); },
         {{"a", 1}, {"variants", {other}}, {"b", 2}}},
        {"rows where there was no key", {{"a", 1}}, [&](const EditEntries &e) { return e.withVariantRows({JsonValue(other)}); },
         {{"a", 1}, {"variants", {other}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EditEntries start(c.start);
        EXPECT_EQ(*start, c.start);
        const EditEntries changed = c.change(start);
        // The dumped text shows the order of the keys as well as their values.
        EXPECT_EQ(changed->dump(), c.expected.dump());
        // Entries reached by a change must equal entries built at once from the finished Json.
        EXPECT_TRUE(changed == EditEntries(c.expected));
        // Each case makes a real change, so equality must also notice a difference in a single
        // row.
        EXPECT_FALSE(changed == start);
        EXPECT_EQ(*start, c.start) << "the earlier value stays as it was";
    }
}

} // namespace
