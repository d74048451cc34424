#include "core/i18n/i18n.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_adjustment_page.h"
#include "stock_form_window.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using inventory::AdjustmentType;
using inventory::StockAdjustmentPage;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Runs typed quantities against the message each must bring, nullopt meaning accepted. A minus
// counts only in front of digits, so "-5" passes while "-" and "5-" are no number, and a comma
// must part thousands: "-1,250" passes, "1,2" brings the grouping message.
TEST(AdjustmentChecks, QuantityThenReasonMessages) {
    testing_support::ShippedTextsScope texts;
    const struct {
        const char *entry;
        std::optional<QString> message;
    } quantities[] = {{"", QStringLiteral("Required")},
                      {"2.5", i18n(QStringLiteral("number_input.whole"))},
                      {"abc", i18n(QStringLiteral("number_input.invalid"))},
                      {"-", i18n(QStringLiteral("number_input.invalid"))},
                      {"5-", i18n(QStringLiteral("number_input.invalid"))},
                      {"+5", i18n(QStringLiteral("number_input.invalid"))},
                      {"1,2", i18n(QStringLiteral("number_input.grouping"))},
                      {"0", QStringLiteral("Cannot be 0")},
                      {"-0", QStringLiteral("Cannot be 0")},
                      {"-5", std::nullopt},
                      {"5", std::nullopt},
                      {"-1,250", std::nullopt}};
    for (const auto &c : quantities)
        EXPECT_EQ(inventory::adjustmentQuantityError(QString::fromLatin1(c.entry)), c.message) << c.entry;
    // "nine char" has nine characters, one below the limit. The ten blanks on the next line pass,
    // because the length is taken without trimming.
    EXPECT_EQ(inventory::adjustmentReasonError(QStringLiteral("nine char")), QStringLiteral("Min 10 chars required"));
    EXPECT_EQ(inventory::adjustmentReasonError(QStringLiteral("          ")), std::nullopt);
}

// The builder takes the sign from the entered change and not from the type: a damage of 5 stays +5
// and a found of -3 stays -3. An empty reference becomes nullopt, but two blanks are kept as they
// are, so blank and empty differ here.
TEST(AdjustmentBuilt, SignAsTypedReferenceAsTypedOrNone) {
    inventory::InventoryItem item;
    item.id = QStringLiteral("inv-1");
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        AdjustmentType type;
        int change;
        const char *reference;
        std::optional<QString> sent;
    } cases[] = {{AdjustmentType::damage, 5, "", std::nullopt},
                 {AdjustmentType::found, -3, "  ", QStringLiteral("  ")},
                 {AdjustmentType::count, 2, "REF-9", QStringLiteral("REF-9")}};
    for (const auto &c : cases) {
        const auto a = inventory::buildStockAdjustment(item, c.type, c.change, QStringLiteral(" reason as typed "),
                                                       QString::fromLatin1(c.reference), now);
        EXPECT_EQ(a.quantityChange, c.change);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.referenceNumber, c.sent);
        EXPECT_EQ(a.reason, QStringLiteral(" reason as typed "));
        EXPECT_EQ(a.inventoryItemId, QStringLiteral("inv-1"));
        EXPECT_TRUE(a.id.isEmpty());
        EXPECT_TRUE(a.proofImageUrls.isEmpty());
        EXPECT_EQ(a.userId, QStringLiteral("current_user"));
        EXPECT_EQ(a.timestamp, now);
    }
}

// Opens the adjustment page for a record that has stock. `page` is deleted some time after it
// leaves the navigator, so use it only while the page is still open.
struct StockAdjustmentPageTest : inventory_testing::StockFormWindow {
    testing_support::ShippedTextsScope texts;
    inventory::InventoryItem record;
    // Empty while the page is open, then the value it finished with. Shared so that the slot
    // connected in SetUp can hold a copy of its own.
    std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();
    StockAdjustmentPage *page = nullptr;

    void SetUp() override {
        StockFormWindow::SetUp();
        for (const auto &item : await(repo->listInventory(1, std::nullopt, std::nullopt)))
            if (item.quantity > 0) {
                record = item;
                break;
            }
        // A fatal failure in SetUp keeps the test body from running, so no test meets an empty
        // record or a null `page`.
        ASSERT_FALSE(record.id.isEmpty());
        // Built as the stock row's action builds it; what the page finished with is read the moment
        // it leaves the navigator (it is deleted later).
        const auto item = record;
        page = qobject_cast<StockAdjustmentPage *>(navigator->push(PageRoute{
            {QStringLiteral("/stock/adjustment"), {}},
            [item](QWidget *parent) { return inventory::buildStockActionPage(inventory::StockAction::adjustment, item, parent); }}));
        ASSERT_NE(page, nullptr);
        // Turns null once the page is destroyed, which lets the slot below run on later navigator
        // changes without reading a dead object.
        QPointer<StockAdjustmentPage> watched(page);
        auto out = result;
        // Acts when the page still exists but is no longer among the navigator's pages. That gap
        // before the deletion is the last chance to read its property.
        QObject::connect(navigator, &Navigator::changed, navigator, [this, watched, out] {
            if (watched && !navigator->pages().contains(watched.data())) *out = watched->property("stockPageRecorded").toBool();
        });
        standin.clearRequests();
    }

    // Sets the type by its enum value, so the box's rows must stand in the order of
    // AdjustmentType. The keys are added to what the fields hold: call it on empty fields, and use
    // retypeKeyByKey to replace an entry.
    void fill(AdjustmentType type, const QString &quantity, const QString &reason) {
        auto *form = page->form();
        form->typeBox()->setCurrentIndex(static_cast<int>(type));
        QTest::keyClicks(form->quantityField()->lineEdit(), quantity);
        QTest::keyClicks(form->reasonField()->plainTextEdit(), reason);
    }
    void confirm() { QTest::mouseClick(page->form()->confirmButton(), Qt::LeftButton); }
    // Returns the adjustments received since the requests were last cleared, refused ones
    // included. The path is matched by its ending, and a body that is not JSON throws and fails
    // the test.
    QList<nlohmann::json> adjustmentBodies() const {
        QList<nlohmann::json> out;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("inventory/adjustments")))
                out << nlohmann::json::parse(r.body.toStdString());
        return out;
    }
    int quantityNow() {
        for (const auto &item : await(repo->listInventory(1, std::nullopt, std::nullopt)))
            if (item.id == record.id) return item.quantity;
        // Cannot be taken for a right answer: the record starts with at least 1, so the tests
        // expect 0 or more.
        return -1;
    }
};

TEST_F(StockAdjustmentPageTest, ARecordedAdjustmentSaysSoAndLeavesWithTrue) {
    EXPECT_TRUE(hasText(page, QStringLiteral("Stock Adjustment")));
    EXPECT_EQ(page->form()->typeBox()->currentText(), QStringLiteral("COUNT"));
    fill(AdjustmentType::damage, QStringLiteral("-1"), QStringLiteral("Dropped on the floor"));
    confirm();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_TRUE(waitUntil([&] { return navigator->pages().size() == 1; }));
    EXPECT_TRUE(messageShown(QStringLiteral("Adjustment submitted")));
    const auto bodies = adjustmentBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies.first().at("type"), "damage");
    EXPECT_EQ(bodies.first().at("quantity_change"), -1);
    EXPECT_EQ(bodies.first().at("inventory_item_id"), record.id.toStdString());
    // An empty reference travels as an explicit null: at() would throw if the key were left out.
    EXPECT_TRUE(bodies.first().at("reference_number").is_null());
    EXPECT_EQ(quantityNow(), record.quantity - 1);
}

TEST_F(StockAdjustmentPageTest, ARefusedAdjustmentShowsWhyAndKeepsTheForm) {
    // One more than is on hand: with 8 in stock this sends -9.
    const QString tooMany = QString::number(-(record.quantity + 1));
    fill(AdjustmentType::count, tooMany, QStringLiteral("Shelf count came out short"));
    confirm();
    // The request alone says just that the server was reached; the enabled button tells that the
    // form has dealt with the answer and can be pressed again.
    ASSERT_TRUE(waitUntil([&] { return adjustmentBodies().size() == 1 && page->form()->confirmButton()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Not enough stock: %1 on hand").arg(record.quantity)); }));
    EXPECT_FALSE(messageShown(QStringLiteral("Adjustment submitted")));
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(page->form()->quantityField()->text(), tooMany);
    EXPECT_EQ(quantityNow(), record.quantity);
    // A refusal made nothing: the form says nothing of an unknown outcome, and a changed
    // adjustment goes without a question.
    EXPECT_FALSE(page->form()->outcomeNotice()->isVisibleTo(page->form()));
    QLineEdit *quantity = page->form()->quantityField()->lineEdit();
    testing_support::retypeKeyByKey(quantity, QStringLiteral("-1"));
    confirm();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_EQ(openSheet(QStringLiteral("AdjustAgainDialog")), nullptr);
    EXPECT_EQ(adjustmentBodies().size(), 2);
    EXPECT_EQ(quantityNow(), record.quantity - 1);
}

// A switch of language with the form open says every text of it again, a message under a field
// too, and keeps what was typed and the type chosen.
TEST_F(StockAdjustmentPageTest, TheOpenFormFollowsALanguageSwitch) {
    auto *form = page->form();
    // "short" has five characters, so the press stops at the reason and leaves an error on screen
    // for the switch to translate.
    fill(AdjustmentType::damage, QStringLiteral("-4"), QStringLiteral("short"));
    confirm();
    ASSERT_EQ(form->reasonField()->errorText(), QStringLiteral("Min 10 chars required"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QString khmerError = i18n(QStringLiteral("stock_move.adjustment.errors.reason_too_short"));
    // Without a Khmer text of its own the wait below would be met by the old message and prove
    // nothing.
    ASSERT_NE(khmerError, QStringLiteral("Min 10 chars required"));
    EXPECT_TRUE(waitUntil([&] { return form->reasonField()->errorText() == khmerError; }));
    EXPECT_TRUE(hasText(page, i18n(QStringLiteral("stock_move.adjustment.title"))));
    EXPECT_TRUE(hasText(page, i18n(QStringLiteral("stock_move.adjustment.type"))));
    EXPECT_TRUE(hasText(page, i18n(QStringLiteral("stock_move.adjustment.quantity_hint"))));
    EXPECT_EQ(form->quantityField()->label(), i18n(QStringLiteral("stock_move.adjustment.quantity")));
    EXPECT_EQ(form->reasonField()->label(), i18n(QStringLiteral("stock_move.adjustment.reason")));
    EXPECT_EQ(form->referenceField()->label(), i18n(QStringLiteral("stock_move.adjustment.reference")));
    EXPECT_EQ(form->confirmButton()->text(), i18n(QStringLiteral("stock_move.adjustment.confirm")));
    EXPECT_EQ(form->typeBox()->currentText(), i18n(QStringLiteral("stock_move.adjustment.types.damage")));
    // A literal next to the lookup above: two lookups that both failed would still agree with each
    // other.
    EXPECT_EQ(form->typeBox()->currentText(), QStringLiteral("ខូចខាត"));
    EXPECT_EQ(form->quantityField()->text(), QStringLiteral("-4"));
    EXPECT_EQ(form->reasonField()->text(), QStringLiteral("short"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(waitUntil([&] { return form->typeBox()->currentText() == QStringLiteral("DAMAGE"); }));
    EXPECT_EQ(form->reasonField()->errorText(), QStringLiteral("Min 10 chars required"));
    EXPECT_TRUE(hasText(page, QStringLiteral("Stock Adjustment")));
    EXPECT_TRUE(adjustmentBodies().isEmpty());
}

// Goes from empty fields to a zero and then to entries that are no whole number. The reason "Found
// it!!" has exactly ten characters, the shortest that passes, so from then on the quantity alone
// holds the form back.
TEST_F(StockAdjustmentPageTest, InvalidEntriesAreShownUnderTheFieldsAndNothingIsSent) {
    confirm();
    EXPECT_EQ(page->form()->quantityField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(page->form()->reasonField()->errorText(), QStringLiteral("Min 10 chars required"));
    fill(AdjustmentType::found, QStringLiteral("0"), QStringLiteral("Found it!!"));
    confirm();
    EXPECT_EQ(page->form()->quantityField()->errorText(), QStringLiteral("Cannot be 0"));
    EXPECT_EQ(page->form()->reasonField()->errorText(), std::nullopt);
    // Text that is no whole number keeps its text and its message, typed with the window active or not.
    QLineEdit *edit = page->form()->quantityField()->lineEdit();
    for (const bool active : {true, false}) {
        for (const char *typed : {"+5", "5-", "2.5", "1,2"}) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + typed);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, page->window(), edit));
            testing_support::retypeKeyByKey(edit, QString::fromLatin1(typed));
            confirm();
            EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
            EXPECT_EQ(page->form()->quantityField()->errorText(), inventory::adjustmentQuantityError(edit->text()));
            EXPECT_TRUE(page->form()->quantityField()->errorText().has_value());
        }
    }
    // Gives a request sent by mistake time to arrive before the list is found empty.
    QTest::qWait(20);
    EXPECT_TRUE(adjustmentBodies().isEmpty());
    EXPECT_EQ(navigator->currentPage(), page);
}

} // namespace
