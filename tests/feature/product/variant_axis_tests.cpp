// Attribute axes into variants: the pure helpers of a generation, and the axis sheet in a window
// over the real currency store in memory.

#include "gated_currency_store.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/domain/product_variant.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_axis_sheet.h"
#include "feature/product/presentation/widgets/variant_generation.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace variant_axis_testing {

using namespace product;

// Only the input currency and the rate vary. With the rate of 4100 and the step of 100, $2.50 is
// 10,250 riel and rounds to 10,300, a value that tests below rely on.
pos::CurrencySettingsEntity axisSettings(pos::SupportedCurrency input, double rate = 4100.0) {
    pos::CurrencySettingsEntity settings;
    settings.priceInputCurrency = input;
    settings.usdToKhrRate = rate;
    settings.khrRoundingStep = 100;
    return settings;
}

// A null argument leaves the attributes unset, while Json::object() sets them to an empty object;
// the matching test needs the first case.
VariantEditModel axisRow(QString localId, Json attributes) {
    VariantEditModel row;
    row.localId = std::move(localId);
    if (!attributes.is_null()) row.attributes = JsonValue(std::move(attributes));
    return row;
}

const QList<VariantAxis> kSizeByColor{{QStringLiteral("Size"), {QStringLiteral("S"), QStringLiteral("M")}},
                                     {QStringLiteral("Color"), {QStringLiteral("Red"), QStringLiteral("Blue")}}};

TEST(VariantAxisHelpers, ValuesAndAmountsReadAsTyped) {
    EXPECT_EQ(parseAxisValues(QStringLiteral("S, ,M,,")), (QStringList{"S", "M"}));
    EXPECT_EQ(parseAxisValues(QStringLiteral(" S ,s, S")), (QStringList{"S", "s", "S"})) << "case and repeats kept";
    EXPECT_TRUE(parseAxisValues(QStringLiteral(" , ")).isEmpty());

    const PriceInputRule dollars(axisSettings(pos::SupportedCurrency::usd));
    const PriceInputRule riel(axisSettings(pos::SupportedCurrency::khr));
    // A rate of 0 gives nothing to convert with: typed riel then has no dollar value, and
    // formatting a dollar price falls back to "0".
    const PriceInputRule rielWithoutRate(axisSettings(pos::SupportedCurrency::khr, 0.0));
    struct PriceCase {
        const char *text;
        const PriceInputRule *rule;
        std::optional<double> usd;
    };
    // The riel cases divide by 4100 and come back in whole cents: 41,000 gives 10.0, and 12,345
    // gives about 3.011, so 3.01. A comma needs three digits after it, so "12,5" is refused.
    // Blanks around a number are dropped, but the one inside "41 000" makes it no number.
    const PriceCase cases[] = {
        // "," groups thousands in dollars as in riel, as in every other price field.
        {"1,250", &dollars, 1250.0},   {"12,5", &dollars, std::nullopt}, {" 12.5 ", &dollars, 12.5},
        {"0", &dollars, 0.0},          {"-1", &dollars, std::nullopt}, {"abc", &dollars, std::nullopt},
        {"", &dollars, std::nullopt},  {"inf", &dollars, std::nullopt}, {"41,000", &riel, 10.0},
        {"41 000", &riel, std::nullopt}, {"12,345", &riel, 3.01},
        {"41000", &riel, 10.0},        {"-4100", &riel, std::nullopt}, {"  ", &riel, std::nullopt},
        {"41000", &rielWithoutRate, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto usd = parseAxisPriceToUsd(QString::fromUtf8(c.text), *c.rule);
        // Stops the test on a mismatch, since the comparison below dereferences both optionals and
        // checks just one of them.
        ASSERT_EQ(usd.has_value(), c.usd.has_value());
        if (usd) {
            EXPECT_DOUBLE_EQ(*usd, *c.usd);
        }
    }
    EXPECT_EQ(parseNonNegativeAmount(QStringLiteral("3,500")), 3500.0);
    EXPECT_EQ(parseNonNegativeAmount(QStringLiteral("3,5")), std::nullopt);
    EXPECT_EQ(parseNonNegativeAmount(QStringLiteral("-2")), std::nullopt);
    EXPECT_EQ(parseNonNegativeAmount(QStringLiteral("x")), std::nullopt);

    // 2.5 × 4100 = 10,250 lies halfway between two steps of 100 and goes up to 10300. The text
    // carries no thousands separator and riel shows no decimals, while dollars keep two.
    EXPECT_EQ(formatAxisPrice(2.5, riel), "10300");
    EXPECT_EQ(formatAxisPrice(2.5, dollars), "2.50");
    EXPECT_EQ(formatAxisPrice(0.0, riel), "0");
    EXPECT_EQ(formatAxisPrice(0.0, dollars), "0.00");
    EXPECT_EQ(formatAxisPrice(2.5, rielWithoutRate), "0");
}

TEST(VariantAxisHelpers, CombinationsRunInAxisOrderWithTheFirstAxisSlowest) {
    const QList<Json> combinations = axisCombinations(kSizeByColor);
    ASSERT_EQ(combinations.size(), 4);
    // Comparing the dumped text also pins the key order. Json has to keep keys as inserted here;
    // one that sorts them would print Color before Size.
    EXPECT_EQ(combinations[0].dump(), R"({"Size":"S","Color":"Red"})");
    EXPECT_EQ(combinations[1].dump(), R"({"Size":"S","Color":"Blue"})");
    EXPECT_EQ(combinations[2].dump(), R"({"Size":"M","Color":"Red"})");
    EXPECT_EQ(combinations[3].dump(), R"({"Size":"M","Color":"Blue"})");
    // No axes give no combination, not a single empty one, and the count below agrees with 0.
    EXPECT_TRUE(axisCombinations({}).isEmpty());

    EXPECT_EQ(axisCombinationCount({}), 0);
    EXPECT_EQ(axisCombinationCount({3, 2}), 6);
    EXPECT_EQ(axisCombinationCount({0}), 1) << "a row still without values counts once";
    // 1000 to the power of 40 is far beyond a 64-bit integer, so the product has to stop at the
    // largest value instead of wrapping round.
    EXPECT_EQ(axisCombinationCount(QList<int>(40, 1000)), std::numeric_limits<qint64>::max()) << "no overflow";
}

TEST(VariantAxisHelpers, ExistingRowsMatchByTrimmedNamesInAnyCaseAndTrimmedValuesWithCase) {
    const Json combination = {{"Size", "S"}, {"Color", "Red"}};
    struct MatchCase {
        const char *why;
        Json attributes;
        bool equal;
    };
    // Both directions count: an extra attribute breaks the match as a missing one does. size and
    // SIZE make two entries, the same number as the combination has, so comparing sizes alone
    // would let that case through.
    const MatchCase cases[] = {
        {"as sent back, names lower-cased", {{"size", "S"}, {"color", "Red"}}, true},
        {"blanks around names and values", {{" Size ", " S "}, {"COLOR", "Red "}}, true},
        {"a value in other case", {{"size", "s"}, {"color", "Red"}}, false},
        {"an extra attribute", {{"size", "S"}, {"color", "Red"}, {"material", "Cotton"}}, false},
        {"one attribute missing", {{"size", "S"}}, false},
        {"another name", {{"size", "S"}, {"colour", "Red"}}, false},
        {"two names that are one", {{"size", "S"}, {"SIZE", "S"}}, false},
        {"no attributes", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(attributesMatchCombination(axisRow("1", c.attributes).attributes, combination), c.equal);
    }

    // Regenerating over the rows a first generation made (as the server keeps them) makes nothing.
    const QList<VariantEditModel> kept{axisRow("a", {{"size", "S"}, {"color", "Red"}}),
                                       axisRow("b", {{"size", " M"}, {"color", "blue"}}),
                                       axisRow("c", {{"size", "M"}, {"color", "Red"}})};
    // Row a covers S/Red and row c covers M/Red. Row b would cover M/Blue after trimming, but its
    // value differs in case, so M/Blue is still made, and two of four combinations remain.
    const QList<Json> fresh = newCombinations(axisCombinations(kSizeByColor), kept);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[0], (Json{{"Size", "S"}, {"Color", "Blue"}}));
    EXPECT_EQ(fresh[1], (Json{{"Size", "M"}, {"Color", "Blue"}})) << "blue is not Blue";

    // Equal combinations of one generation are both made: only rows already there count.
    const QList<VariantAxis> twice{{QStringLiteral("Size"), {QStringLiteral("S"), QStringLiteral("S")}}};
    EXPECT_EQ(newCombinations(axisCombinations(twice), {}).size(), 2);
}

TEST(VariantAxisHelpers, RowsMadeInOneStepGetDistinctNewLocalIds) {
    const QList<VariantEditModel> before{axisRow("1001", Json::object()), axisRow("other", Json::object())};
    // Ids count up from the given 1000 and skip those in use: 1000 is free, 1001 belongs to a row,
    // so the second row takes 1002. The id "other" is no number and must not upset the count.
    const QList<VariantEditModel> made =
        localRowsForCombinations(before, axisCombinations(kSizeByColor), 12.5, 3.0, qint64(1000));
    ASSERT_EQ(made.size(), 4);
    QSet<QString> ids{"1001", "other"};
    for (const VariantEditModel &row : made) {
        SCOPED_TRACE(row.localId.toStdString());
        EXPECT_FALSE(ids.contains(row.localId));
        ids.insert(row.localId);
        EXPECT_FALSE(row.id.has_value());
        EXPECT_EQ(row.price, 12.5);
        EXPECT_EQ(row.stock, 3.0);
        EXPECT_EQ(row.imageIds, QStringList());
        EXPECT_TRUE(row.isActive);
    }
    EXPECT_EQ(made[0].localId, "1000");
    EXPECT_EQ(made[1].localId, "1002") << "past the id already taken";
    EXPECT_EQ(made[3].attributes->get(), (Json{{"Size", "M"}, {"Color", "Blue"}}));

    // Without a given time the ids are the clock's microseconds, still distinct.
    const QStringList clockIds = uniqueLocalIds({}, 50);
    EXPECT_EQ(QSet<QString>(clockIds.begin(), clockIds.end()).size(), 50);
    bool number = false;
    // Microseconds since the epoch have sixteen digits; a clock read in milliseconds would stay
    // far below this bound. The flag tells a parsed number from the 0 that toLongLong returns on
    // failure.
    EXPECT_GT(clockIds.first().toLongLong(&number), qint64(1'600'000'000'000'000));
    EXPECT_TRUE(number);
}

TEST(VariantAxisHelpers, AGeneratedAnswerBecomesARowWithTheSentValuesWhereItIsSilent) {
    const Json sent = {{"Size", "S"}, {"Color", "Red"}};
    ProductVariant answer;
    answer.id = QStringLiteral("v1");
    answer.price = 12.5;
    answer.imageIds = QStringList{"img1", "img2"};
    // The 3.0 is the stock to use when the answer carries none; the last argument lists the rows
    // already there.
    VariantEditModel row = rowFromGeneratedVariant(answer, sent, 3.0, {});
    EXPECT_EQ(row.localId, "v1");
    EXPECT_EQ(row.id, "v1");
    EXPECT_FALSE(row.sku.has_value()) << "an empty sku is none";
    EXPECT_EQ(row.price, 12.5);
    EXPECT_EQ(row.stock, 3.0) << "no stock sent back";
    EXPECT_EQ(row.attributes->get(), sent);
    EXPECT_EQ(row.image->get(), "img1");
    EXPECT_TRUE(row.isActive);

    answer.sku = QStringLiteral("TS-S-RED");
    answer.stockQuantity = 0.0;
    answer.options = JsonValue(Json{{"size", "S"}, {"color", "Red"}});
    answer.imageIds.reset();
    // The same answer now speaks for itself: a stock of 0.0 is a value and must win over the 3.0,
    // and the answer's options replace the sent attributes, lower-cased names included. Unset
    // image ids become an empty list and leave no image.
    row = rowFromGeneratedVariant(answer, sent, 3.0, {});
    EXPECT_EQ(row.sku, "TS-S-RED");
    EXPECT_EQ(row.stock, 0.0);
    EXPECT_EQ(row.attributes->get(), (Json{{"size", "S"}, {"color", "Red"}}));
    EXPECT_EQ(row.imageIds, QStringList());
    EXPECT_FALSE(row.image.has_value());

    // Two answers without an id do not share the empty key.
    answer.id.clear();
    // The first row is passed among the existing rows of the second call, which is how the second
    // local id can avoid it. The row keeps id unset instead of holding an empty string.
    const VariantEditModel first = rowFromGeneratedVariant(answer, sent, 3.0, {axisRow("v1", sent)});
    const VariantEditModel second = rowFromGeneratedVariant(answer, sent, 3.0, {axisRow("v1", sent), first});
    EXPECT_FALSE(first.id.has_value());
    EXPECT_FALSE(first.localId.isEmpty());
    EXPECT_NE(first.localId, second.localId);
}

// Drives the sheet with mouse and key events inside a shown OverlayHost. open() stores the
// settings, registers a currency repository and starts the question; the test then types and
// clicks, and answer() waits for the result. A test may run this cycle several times on the same
// host.
class VariantAxisSheetTest : public ::testing::Test {
protected:
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    // Initialised from preferences, so it must stay declared after it. The settings are kept in
    // those preferences; the first two dependencies are passed as null.
    std::shared_ptr<pos::CurrencyRepositoryImpl> store =
        std::make_shared<pos::CurrencyRepositoryImpl>(nullptr, nullptr, preferences);
    OverlayHost *host = nullptr;
    // Holds the pending question between open() and answer(). It is optional because no question
    // exists before the first open(), and each open() replaces it.
    std::optional<QCoro::Task<std::optional<VariantAxisChoice>>> asked;

    void SetUp() override {
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host = new OverlayHost;
        host->resize(900, 1000);
        host->show();
        // Key presses are sent to QApplication::focusWidget(), which needs an active window of the
        // application. Without this the focus tests would have no target.
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }

    void TearDown() override {
        // The host goes first, taking its child sheets with it, while the services are still
        // registered. The locator and the texts are global and would otherwise leak into the next
        // test.
        delete host;
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Opens the sheet as the variant manager does and waits for the stored settings.
    VariantAxisSheet *open(const pos::CurrencySettingsEntity &settings,
                           std::shared_ptr<pos::CurrencyRepository> repository = {}) {
        // The sheet before this one goes once it has closed.
        EXPECT_TRUE(testing_support::waitUntil([&] { return sheetGone(); }));
        // Saved before the sheet exists, because the sheet reads its settings from the store when
        // it opens.
        testing_support::await(store->saveSettings(settings));
        // Taken now because the move below may empty the pointer, and the check after that still
        // needs to know.
        const bool gated = repository != nullptr;
        sl.reset();
        sl.registerSingleton<pos::CurrencyRepository>(gated ? std::move(repository) : store);
        // The coroutine runs up to its first suspension inside the call, so the sheet is already a
        // child of the host when findChild looks for it.
        asked.emplace(VariantAxisSheet::ask(host));
        auto *sheet = host->findChild<VariantAxisSheet *>();
        // A gated repository holds its answer back until the test opens it, so waiting for the
        // load here would only time out.
        if (sheet && !gated) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return sheet->inputCurrency()->isLoaded(); }));
        }
        if (auto *modal = ModalSheet::of(sheet)) modal->finishAnimationForTesting();
        return sheet;
    }

    bool sheetGone() const {
        // A widget dropped with deleteLater() remains a child until its DeferredDelete event is
        // handled. Sending those events here lets waitUntil see the sheet go; merely asking for
        // the child could find the closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host->findChild<VariantAxisSheet *>() == nullptr;
    }

    // Moves the task out, so it may be called once per open(). It waits until the sheet has its
    // result; an empty one means the sheet was closed or cancelled.
    std::optional<VariantAxisChoice> answer() { return testing_support::await(std::move(*asked)); }

    static void type(CField *field, const QString &text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        // The Backspace clears the selected text itself. With an empty new text keyClicks sends
        // nothing, and the old content would stay without it.
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
    }

    static void addRow(VariantAxisSheet *sheet, const QString &name, const QString &values) {
        sheet->addAxis(QString());
        const int last = sheet->axisCount() - 1;
        type(sheet->nameField(last), name);
        type(sheet->valuesField(last), values);
    }
};

TEST_F(VariantAxisSheetTest, RowsCountAndValidateTheirPriceThenHandOverTheCompleteAxes) {
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::usd));
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->generateButton()->isEnabled()) << "no row yet";
    EXPECT_TRUE(sheet->countLabel()->text().isEmpty());

    // A name without values counts once, and generating it does nothing.
    addRow(sheet, QStringLiteral("Size"), QString());
    EXPECT_EQ(sheet->countLabel()->text(), "1 combination");
    EXPECT_EQ(sheet->generateButton()->text(), "Generate 1 variant");
    type(sheet->priceField(), QStringLiteral("-5"));
    EXPECT_EQ(sheet->priceError(), QString()) << "no check while typing";
    type(sheet->priceField(), QStringLiteral("5"));
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->choice().has_value());
    EXPECT_FALSE(ModalSheet::of(sheet)->isClosing());

    type(sheet->valuesField(0), QStringLiteral("S, M, L"));
    addRow(sheet, QStringLiteral("Color"), QStringLiteral(" Red ,, Blue,"));
    addRow(sheet, QString(), QStringLiteral("Cotton, Silk"));  // counted, never handed over
    EXPECT_EQ(sheet->countLabel()->text(), "12 combinations");
    ASSERT_EQ(sheet->valueChips(1).size(), 2);
    EXPECT_EQ(sheet->valueChips(1)[1]->property("value").toString(), "Blue");

    // Each case fills just one of the two messages: text that is no valid amount is explained by
    // the field, an empty or zero price by the sheet. Checking both shows that the seller does not
    // get two complaints at once.
    struct Refusal {
        const char *price;
        const char *message;
        const char *fieldMessage;  // what the field itself says of text that is no price
    };
    for (const Refusal &refusal :
         {Refusal{"", "Enter a default price", ""}, Refusal{"-3", "", "Enter 0 or more"},
          Refusal{"0", "The price must be greater than 0", ""}, Refusal{"abc", "", "Enter a number, like 1,250.50"},
          Refusal{"12,5", "", "Use “,” only between groups of three digits, like 1,250"}}) {
        SCOPED_TRACE(refusal.price);
        type(sheet->priceField(), QString::fromUtf8(refusal.price));
        QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
        EXPECT_EQ(sheet->priceError(), refusal.message);
        EXPECT_EQ(sheet->priceField()->validationText(), QString::fromUtf8(refusal.fieldMessage));
        EXPECT_FALSE(sheet->choice().has_value());
    }
    type(sheet->priceField(), QStringLiteral("5"));
    type(sheet->stockField(), QStringLiteral("-2"));
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->choice().has_value()) << "a stock that is no count is not generated with";
    EXPECT_EQ(sheet->stockField()->validationText(), "Enter 0 or more");

    // Thousands are grouped with "," as in every other dollar field.
    type(sheet->priceField(), QStringLiteral("1,250"));
    type(sheet->stockField(), QStringLiteral("3.5"));
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    const auto choice = answer();
    ASSERT_TRUE(choice.has_value());
    // Two axes come back although three rows were counted: the row without a name is left out, so
    // the 12 on screen shrinks to 3 × 2 = 6 combinations.
    EXPECT_EQ(choice->axes, (QList<VariantAxis>{{"Size", {"S", "M", "L"}}, {"Color", {"Red", "Blue"}}}));
    EXPECT_EQ(choice->defaultPrice, 1250.0);
    EXPECT_EQ(choice->defaultStock, 3.5);
    EXPECT_TRUE(testing_support::waitUntil([&] { return sheetGone(); }));
}

TEST_F(VariantAxisSheetTest, PresetsChipsAndRowsFollowWhatIsTyped) {
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::usd));
    QTest::mouseClick(sheet->customChip(), Qt::LeftButton);
    QTest::mouseClick(sheet->customChip(), Qt::LeftButton);
    EXPECT_EQ(sheet->axisCount(), 1) << "one blank row at a time";
    type(sheet->nameField(0), QStringLiteral(" Size"));
    EXPECT_FALSE(sheet->presetChip("Size")->property("selected").toBool()) << "a leading blank is another name";
    type(sheet->nameField(0), QStringLiteral("SIZE"));
    EXPECT_TRUE(sheet->presetChip("Size")->property("selected").toBool());
    QTest::mouseClick(sheet->presetChip("Size"), Qt::LeftButton);
    EXPECT_EQ(sheet->axisCount(), 1) << "a selected preset adds nothing";
    QTest::mouseClick(sheet->presetChip("Color"), Qt::LeftButton);
    ASSERT_EQ(sheet->axisCount(), 2);
    EXPECT_EQ(sheet->nameField(1)->text(), "Color");
    QTest::mouseClick(sheet->customChip(), Qt::LeftButton);
    EXPECT_EQ(sheet->axisCount(), 3);

    // A chip's delete mark removes the first of its value and rewrites the line.
    type(sheet->valuesField(0), QStringLiteral("S, M, L,S"));
    // Chips stand in the order of the typed values, so index 1 is M. The line is then rebuilt with
    // ", " between values, which turns "L,S" into "L, S"; index 0 below counts in the new list.
    QTest::mouseClick(sheet->valueChips(0)[1], Qt::LeftButton);
    EXPECT_EQ(sheet->valuesField(0)->text(), "S, L, S");
    QTest::mouseClick(sheet->valueChips(0)[0], Qt::LeftButton);
    EXPECT_EQ(sheet->valuesField(0)->text(), "L, S");

    QTest::mouseClick(sheet->removeButton(0), Qt::LeftButton);
    ASSERT_EQ(sheet->axisCount(), 2);
    // Rows behind the removed one move up, so Color is now at index 0. The preset follows the
    // names in the rows, so it is free again once Size is gone.
    EXPECT_EQ(sheet->nameField(0)->text(), "Color");
    EXPECT_FALSE(sheet->presetChip("Size")->property("selected").toBool());

    // The typed values went with the Size row, so Cancel closes the sheet without asking.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(answer().has_value());
}

TEST_F(VariantAxisSheetTest, RielPricesGroupThousandsAndASwitchKeepsTheDollarAmount) {
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::khr));
    addRow(sheet, QStringLiteral("Size"), QStringLiteral("S"));
    EXPECT_EQ(sheet->currencyPill()->symbol(), "៛");
    type(sheet->priceField(), QStringLiteral("41,000"));
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    auto choice = answer();
    ASSERT_TRUE(choice.has_value());
    EXPECT_DOUBLE_EQ(choice->defaultPrice, 10.0) << "41,000 riel, not 41";

    // $2.50 into riel and back stays $2.50 while its text is not edited.
    sheet = open(axisSettings(pos::SupportedCurrency::usd));
    addRow(sheet, QStringLiteral("Size"), QStringLiteral("S"));
    type(sheet->priceField(), QStringLiteral("2.5"));
    ASSERT_TRUE(sheet->currencyPill()->isEnabled());
    QTest::mouseClick(sheet->currencyPill(), Qt::LeftButton);
    EXPECT_EQ(sheet->priceField()->text(), "10300");
    EXPECT_EQ(sheet->currencyPill()->symbol(), "៛");
    // The pill may be disabled for a time after a switch, and a disabled widget ignores clicks.
    // Without the wait the next click could be lost and the steps after it would run in the wrong
    // currency.
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->currencyPill()->isEnabled(); }));
    EXPECT_EQ(testing_support::await(store->getSettings()).priceInputCurrency, pos::SupportedCurrency::khr)
        << "the choice is the store's";
    QTest::mouseClick(sheet->currencyPill(), Qt::LeftButton);
    // Reading the text back would give 10300 / 4100 = 2.512, shown as 2.51. The 2.50 proves that
    // the sheet keeps the dollar amount beside the rounded riel text.
    EXPECT_EQ(sheet->priceField()->text(), "2.50");
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->currencyPill()->isEnabled(); }));
    QTest::mouseClick(sheet->currencyPill(), Qt::LeftButton);
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    choice = answer();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->defaultPrice, 2.5) << "not 10300 / 4100";

    // An edited text is read again; an empty one switches as 0.
    sheet = open(axisSettings(pos::SupportedCurrency::khr));
    QTest::mouseClick(sheet->currencyPill(), Qt::LeftButton);
    EXPECT_EQ(sheet->priceField()->text(), "0.00");
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->currencyPill()->isEnabled(); }));
    // Typing replaces the kept amount of 0: 1 dollar × 4100 gives 4100, already on a step of 100.
    type(sheet->priceField(), QStringLiteral("1"));
    QTest::mouseClick(sheet->currencyPill(), Qt::LeftButton);
    EXPECT_EQ(sheet->priceField()->text(), "4100");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(answer().has_value());
}

// Size "S, M", Tab, "White, Navy", typed key by key as a seller does: Tab goes on to the next
// attribute's values and the space stays in the text. With typed values, Escape and Cancel ask
// before the sheet goes.
TEST_F(VariantAxisSheetTest, TabRunsToTheNextAttributesValuesAndTypedValuesAskBeforeClosing) {
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::usd));
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->presetChip(QStringLiteral("Size")), Qt::LeftButton);
    QTest::mouseClick(sheet->presetChip(QStringLiteral("Color")), Qt::LeftButton);
    ASSERT_EQ(sheet->axisCount(), 2);
    sheet->valuesField(0)->lineEdit()->setFocus();
    // Keys go to the focused widget, not to a named field, so the text lands where the seller's
    // would if Tab went astray.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S, M"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->valuesField(1)->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("White, Navy"));
    EXPECT_EQ(sheet->axisValues(0), (QStringList{"S", "M"}));
    EXPECT_EQ(sheet->axisValues(1), (QStringList{"White", "Navy"}));
    EXPECT_EQ(sheet->combinationCount(), 4);
    // From the last attribute's values Tab goes on to the default price.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->priceField()->lineEdit());
    ModalSheet *modal = ModalSheet::of(sheet);
    EXPECT_FALSE(modal->isClosing());

    // Escape asks; keeping on keeps every value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The helper answers the question on screen; a non-empty result shows that one was asked.
    // Passing false keeps the sheet open, and true below discards the values.
    EXPECT_FALSE(testing_support::answerActionQuestion(host, false).isEmpty());
    EXPECT_FALSE(modal->isClosing());
    EXPECT_EQ(sheet->combinationCount(), 4);
    // Cancel asks too; discarding closes with nothing chosen.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    EXPECT_FALSE(answer().has_value());
}

// On a short window the next attribute's values stand below the sheet's fold: Tab brings the field
// it lands in into view, so the seller sees what they type.
TEST_F(VariantAxisSheetTest, TabBringsTheNextValuesIntoViewOnAShortWindow) {
    host->resize(900, 520);
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::usd));
    ASSERT_NE(sheet, nullptr);
    for (const char *name : {"Size", "Color", "Material", "Style"})
        QTest::mouseClick(sheet->presetChip(QString::fromLatin1(name)), Qt::LeftButton);
    ASSERT_EQ(sheet->axisCount(), 4);
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const auto inView = [scroll](QWidget *field) {
        // The field's rectangle is moved into the viewport's coordinates, and the whole of it must
        // fit; a field cut off at the edge does not count as visible.
        const QRect at(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
        return scroll->viewport()->rect().contains(at);
    };
    const auto top = [&](int row) { return sheet->valuesField(row)->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    // The rows are laid out one under another before anything is typed.
    ASSERT_TRUE(testing_support::waitUntil([&] { return top(0) < top(1) && top(1) < top(2) && top(2) < top(3); }));
    // Guards the test itself: if the last field were visible already, the loop below could pass
    // without scrolling to it.
    ASSERT_FALSE(inView(sheet->valuesField(3))) << "the last row starts below the fold";
    sheet->valuesField(0)->lineEdit()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S, M"));
    // At each turn the focus sits in row next - 1, so one Tab must reach row next. The view may
    // follow a little after the key press, hence the wait.
    for (int next = 1; next < 4; ++next) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), sheet->valuesField(next)->lineEdit());
        EXPECT_TRUE(testing_support::waitUntil([&] { return inView(sheet->valuesField(next)); })) << next;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A, B"));
    }
    EXPECT_EQ(sheet->combinationCount(), 16);
}

TEST_F(VariantAxisSheetTest, ASheetClosedWhileTheSettingsAreReadHandsNothingOn) {
    auto gated = std::make_shared<product_testing::GatedCurrencyStore>(store, true, false);
    VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::khr), gated);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(gated->reads, 1);
    EXPECT_FALSE(sheet->currencyPill()->isEnabled()) << "waits for the settings";
    EXPECT_EQ(sheet->currencyPill()->symbol(), "$") << "typed in dollars until they arrive";
    // Turns null when the sheet is destroyed. sheetGone() alone would also accept a sheet that
    // merely left the host.
    QPointer<VariantAxisSheet> watched(sheet);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(answer().has_value());
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheetGone() && watched.isNull(); }));
    // The read finishes after its sheet is gone. The short wait lets a late continuation run
    // inside this test, where touching the destroyed sheet could show.
    gated->open();
    QTest::qWait(20);

    // The callback form runs only for a generate, after the sheet has closed.
    // A price typed in dollars before the stored riel arrives keeps its amount.
    int calls = 0;
    double handedPrice = 0.0;
    // The callback captures locals by reference, so the task has to be awaited before the test
    // ends.
    auto shown = VariantAxisSheet::show(host, [&calls, &handedPrice](QList<VariantAxis>, double price, double) {
        ++calls;
        handedPrice = price;
    });
    sheet = host->findChild<VariantAxisSheet *>();
    ASSERT_NE(sheet, nullptr);
    addRow(sheet, QStringLiteral("Size"), QStringLiteral("S"));
    type(sheet->priceField(), QStringLiteral("10"));
    sheet->priceField()->lineEdit()->clearFocus();
    gated->open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->inputCurrency()->isLoaded(); }));
    EXPECT_EQ(sheet->currencyPill()->symbol(), "៛");
    EXPECT_EQ(sheet->priceField()->text(), "41000");
    QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
    // Awaited first, so that the callback has run by the time the counter is read.
    testing_support::await(std::move(shown));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handedPrice, 10.0);
}

TEST_F(VariantAxisSheetTest, Screenshots) {
    // Both sizes share one host, so the sheet of the first round must be closed before the next
    // open().
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        host->resize(size);
        VariantAxisSheet *sheet = open(axisSettings(pos::SupportedCurrency::khr));
        QTest::mouseClick(sheet->presetChip("Size"), Qt::LeftButton);
        type(sheet->valuesField(0), QStringLiteral("S, M, L"));
        QTest::mouseClick(sheet->presetChip("Color"), Qt::LeftButton);
        type(sheet->valuesField(1), QStringLiteral("Red, Blue"));
        type(sheet->priceField(), QStringLiteral("41,000"));
        type(sheet->stockField(), QStringLiteral("3"));
        ModalSheet::of(sheet)->finishAnimationForTesting();
        testing_support::saveScreenshot(
            host, QStringLiteral("variant_axis_sheet_%1x%2.png").arg(size.width()).arg(size.height()));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty()) << "typed values are not dropped unasked";
        EXPECT_FALSE(answer().has_value());
    }
}

} // namespace variant_axis_testing

