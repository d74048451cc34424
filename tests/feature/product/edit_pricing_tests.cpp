// The edit wizard's pricing step in a window, over the real currency store in memory; the edit
// data is kept here and drawn back into the step after every change, as the wizard does.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "gated_currency_store.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_pricing_step.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/product_edit_data.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/shipped_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocumentFragment>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

namespace edit_pricing_testing {

using namespace product;

constexpr auto usdInput = pos::SupportedCurrency::usd;
constexpr auto rielInput = pos::SupportedCurrency::khr;

// The rate and rounding step are the same in every test, so the expected texts can be worked out
// by hand: 2.5 dollars times 4100 is 10,250 riel, which shows as 10,300 at a step of 100. Input
// currency and khrEnabled are set apart so that a test can pair riel input with riel switched off.
pos::CurrencySettingsEntity editPricingSettings(pos::SupportedCurrency input, bool khrEnabled = true) {
    pos::CurrencySettingsEntity settings;
    settings.priceInputCurrency = input;
    settings.usdToKhrRate = 4100.0;
    settings.khrRoundingStep = 100;
    settings.khrEnabled = khrEnabled;
    return settings;
}

// One change runs in a circle here: a widget of the step calls onFieldUpdated, the fixture writes
// the value into `data`, and the step is rendered again from `data`. Settings take another road,
// from storeSettings through the repository into `preferences`, where storedSettings reads them
// back. Store the settings before calling open, since a step reads them when it is made.
class EditPricingStepTest : public ::testing::Test {
protected:
    // Kept as a member so that a test can look at what was really written and can make writes
    // fail. It must stay declared above `store`, which is built from it.
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<pos::CurrencyRepositoryImpl> store =
        std::make_shared<pos::CurrencyRepositoryImpl>(nullptr, nullptr, preferences);
    OverlayHost *host = nullptr;
    // Turns null by itself when the step is deleted, by open or by a test, and the update callback
    // relies on that.
    QPointer<EditStep> step;
    Json data = Json::object();
    // Counts calls of onFieldUpdated over the whole test. open does not set it back, so a check
    // for 0 covers every step opened so far.
    int updates = 0;

    void SetUp() override {
        // An empty locator is what makes open register this fixture's own store, not one left by
        // an earlier test.
        sl.reset();
        // The tests compare with shipped English wording such as "Preview", so the real texts are
        // loaded, not a stub.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host = new OverlayHost;
        host->resize(900, 1100);
        host->show();
        // Key presses need a focused field, and a field gets focus only in an active window. If
        // the window never becomes active, the fatal assertion here keeps the test body from
        // running.
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }

    void TearDown() override {
        // The widgets go first, while the locator and the texts are still in place for anything
        // they use on their way out.
        delete host;
        sl.reset();
        // Localization is one instance for the whole process, so its texts are emptied lest the
        // next test depend on them.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Call this before open to run the step over another repository, because open registers the
    // plain store only when none is there. The reset drops every registration, not just the
    // repository.
    void useStore(std::shared_ptr<pos::CurrencyRepository> repository) {
        sl.reset();
        sl.registerSingleton<pos::CurrencyRepository>(std::move(repository));
    }

    // Waits for the save to end, so the settings are in place when it returns. It writes through
    // `store` itself, even when a test has registered a wrapper around it.
    void storeSettings(const pos::CurrencySettingsEntity &settings) {
        testing_support::await(store->saveSettings(settings));
    }

    // Reads the preferences directly, past the repository, so it tells what was written and not
    // what some object remembers. With nothing stored yet, an empty JSON object is parsed instead.
    pos::CurrencySettingsEntity storedSettings() const {
        const auto text = preferences->getString(pos::CurrencyRepositoryImpl::kSettingsKey);
        return pos::currencySettingsFromJson(Json::parse(text.value_or(QStringLiteral("{}")).toStdString()));
    }

    // A fresh step, as when the seller comes to step 2, drawn again after each change.
    void open(Json start = Json::object()) {
        if (!sl.isRegistered<pos::CurrencyRepository>()) useStore(store);
        // The old step goes before its data is replaced, and this leaves `step` null until the new
        // one is assigned. Deleting a null step, as on the first call, does nothing.
        delete step;
        data = std::move(start);
        EditStepContext context;
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            const Json &value = *shared;
            ++updates;
            // The value goes in before the drawing, so the step is rendered from the edit data
            // with this change in it.
            data[json::str(key)] = value;
            // `step` is still null while createPricingEditStep runs, so an update sent that early
            // would be counted and kept but not drawn.
            if (step) step->render(data);
        };
        step = createPricingEditStep(std::move(context), data, nullptr);
        host->setContent(step);
        // Runs what is already queued, so that a settings read that does not have to wait can
        // finish before the first check.
        QCoreApplication::processEvents();
    }

    // An unchecked cast, which holds because open makes the step with createPricingEditStep and
    // nothing else sets it.
    PricingEditStep *pricing() const { return static_cast<PricingEditStep *>(step.data()); }
    template <class T = QWidget>
    T *named(const QString &name) const {
        // Gives null when there is no such child. Some tests use that to show that a badge or chip
        // is absent, while the helpers below that go straight on to the widget need it to exist.
        return step->findChild<T *>(name);
    }
    CField *field(const char *key) const { return named<CField>(QStringLiteral("edit_pricing_") + QLatin1String(key)); }
    QString prefix(const char *key) const {
        return field(key)->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"))->text();
    }
    QString help(const char *key) const {
        auto *label = named<QLabel>(QStringLiteral("edit_pricing_") + QLatin1String(key) + QStringLiteral("_help"));
        // Visibility is asked relative to the step, so the answer does not hang on the window
        // being shown. A hidden label reads as "", the same as one without text.
        return label->isVisibleTo(step) ? label->text() : QString();
    }
    CurrencyPill *pill(const char *key = "selling_price") const { return field(key)->findChild<CurrencyPill *>(); }
    QAbstractButton *toggle(const char *key) const {
        return named<QAbstractButton>(QStringLiteral("edit_pricing_") + QLatin1String(key) + QStringLiteral("_switch"));
    }
    // Unlike help, this also takes a label that does not exist, so missing, hidden and blank all
    // read as "".
    QString shown(const char *name) const {
        auto *label = named<QLabel>(QLatin1String(name));
        return label && label->isVisibleTo(step) ? label->text() : QString();
    }

    // Replaces the field's text with real key presses, so the step sees each one as it comes. A
    // failed focus check ends only this helper, and the test goes on after it.
    void type(CField *into, const QString &text) {
        QLineEdit *edit = into->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(testing_support::waitUntil([&] { return edit->hasFocus(); }));
        edit->selectAll();
        // Clears the field on its own, because an empty `text` sends no keys and would otherwise
        // leave the old text selected but in place.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents();
    }

    // A missing key and a stored null both give nullopt, while a stored zero gives 0.0.
    std::optional<double> storedPrice(const char *key) const {
        const auto it = data.find(key);
        if (it == data.end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    }

    // Card texts are read as HTML and turned into plain text, so they can be compared with the
    // translated wording. Cards of other types are left out.
    QStringList errorMessages() const {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(host)->cards())
            if (card->type() == AppMessageType::error)
                if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }
};

TEST_F(EditPricingStepTest, ShowsStoredDollarsInTheStoredInputCurrency) {
    struct Case {
        pos::CurrencySettingsEntity settings;
        Json stored;
        const char *text;
        const char *prefix;
        const char *help;
    };
    // 2.5 dollars is 10,250 riel, rounded to 10,300. The riel field shows it without a thousands
    // comma, the help line with one. Zero and null both leave the field and its help empty, and
    // switching riel off takes away the help but not the price.
    const Case cases[] = {
        {editPricingSettings(usdInput), 2.5, "2.50", "$", "៛10,300  (1 USD = 4,100 ៛)"},
        {editPricingSettings(rielInput), 2.5, "10300", "៛", "$2.50  (1 USD = 4,100 ៛)"},
        {editPricingSettings(usdInput), 0.0, "", "$", ""},
        {editPricingSettings(rielInput), 0.0, "", "៛", ""},
        {editPricingSettings(usdInput, false), 2.5, "2.50", "$", ""},
        {editPricingSettings(usdInput), nullptr, "", "$", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.dump() + " " + pos::toWire(c.settings.priceInputCurrency).toStdString());
        storeSettings(c.settings);
        open(Json{{"selling_price", c.stored}, {"wholesale_price", c.stored}});
        // Before the settings are read the prices show in dollars whatever the input currency is,
        // so the riel rows mean something only once this holds.
        ASSERT_TRUE(pricing()->inputCurrency()->isLoaded());
        for (const char *key : {"selling_price", "wholesale_price"}) {
            EXPECT_EQ(field(key)->text(), QString::fromUtf8(c.text)) << key;
            EXPECT_EQ(prefix(key), QString::fromUtf8(c.prefix)) << key;
            EXPECT_EQ(help(key), QString::fromUtf8(c.help)) << key;
        }
        // The rate line is expected in every case, even with riel switched off, and is written
        // without the comma that the help line has.
        EXPECT_EQ(shown("edit_pricing_rate"), "Rate: 1 USD = 4100 ៛");
    }
    EXPECT_EQ(updates, 0) << "drawing the step writes nothing";
}

TEST_F(EditPricingStepTest, TypedRielIsStoredInDollarsAndReadBackInDollarsAfterTheSwitch) {
    storeSettings(editPricingSettings(rielInput));
    open(Json{{"selling_price", 5.0}, {"cost_price", nullptr}});
    // 41,000 riel at 4100 is exactly 10 dollars, and the typed comma is accepted.
    type(field("selling_price"), QStringLiteral("41,000"));
    EXPECT_EQ(data.at("selling_price"), Json(10.0));
    EXPECT_EQ(help("selling_price"), "$10.00  (1 USD = 4,100 ៛)");
    type(field("cost_price"), QStringLiteral("10000"));
    // 10000 / 4100 is 2.439..., kept as 2.44.
    EXPECT_DOUBLE_EQ(*storedPrice("cost_price"), 2.44) << "riel are dollars to the cent as soon as they are read";
    // Text that is no number is stored as null, not as the 12 it begins with. The field keeps the
    // focus, which sets up the click on the pill below.
    type(field("compare_at_price"), QStringLiteral("12a"));
    EXPECT_TRUE(data.at("compare_at_price").is_null());

    ASSERT_TRUE(pill("cost_price")->isEnabled());
    QTest::mouseClick(pill("cost_price"), Qt::LeftButton);
    EXPECT_FALSE(field("compare_at_price")->lineEdit()->hasFocus()) << "the field typed in lets go first";
    // The switch is saved asynchronously, and the fields change to dollars only after the store
    // has answered.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !pricing()->inputCurrency()->isSaving(); }));
    EXPECT_EQ(storedSettings().priceInputCurrency, usdInput) << "the choice is the store's";
    EXPECT_EQ(field("selling_price")->text(), "10.00");
    EXPECT_EQ(field("cost_price")->text(), "2.44");
    EXPECT_EQ(field("compare_at_price")->text(), "");
    EXPECT_EQ(prefix("cost_price"), "$");
    EXPECT_EQ(pill()->symbol(), "$");
    EXPECT_DOUBLE_EQ(*storedPrice("cost_price"), 2.44) << "switching rewrites texts, not prices";

    // Zero is stored, but the selling price asks for more.
    type(field("selling_price"), QStringLiteral("0"));
    // A typed zero is kept as a number, not as null, so the preview still shows a price beside the
    // validation message.
    EXPECT_EQ(data.at("selling_price"), Json(0.0));
    EXPECT_EQ(field("selling_price")->validationText(), i18n(QStringLiteral("common.required")));
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$0.00");
    type(field("selling_price"), QStringLiteral("3.5"));
    EXPECT_EQ(field("selling_price")->validationText(), "");
}

TEST_F(EditPricingStepTest, TheSwitchNeedsAUsableRateAndAStoreThatTakesIt) {
    storeSettings(editPricingSettings(usdInput, false));
    open(Json{{"selling_price", 10.0}});
    // With dollars as input and riel off there is nothing to switch to, so the pill is disabled.
    EXPECT_FALSE(pill()->isEnabled());
    // Called directly because the disabled pill cannot be clicked. The refusal must come from the
    // controller as well, with a message and nothing written, although a rate of 4100 is stored.
    pricing()->inputCurrency()->setInputCurrency(rielInput);
    EXPECT_EQ(errorMessages(), QStringList{"Invalid USD → KHR exchange rate."});
    EXPECT_EQ(storedSettings().priceInputCurrency, usdInput);

    // Riel switched off while prices are typed in riel: no riel preview, and the way back open.
    storeSettings(editPricingSettings(rielInput, false));
    open(Json{{"selling_price", 10.0}});
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$10.00");
    EXPECT_EQ(named<QLabel>(QStringLiteral("edit_pricing_preview_riel")), nullptr);
    ASSERT_TRUE(pill()->isEnabled());
    QTest::mouseClick(pill(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == usdInput; }));

    storeSettings(editPricingSettings(rielInput));
    open(Json{{"selling_price", 2.5}});
    EXPECT_EQ(shown("edit_pricing_preview_riel"), "៛10,300");

    // A store that does not take the choice: said so, and the prices stay in riel.
    preferences->failWrites = true;
    QTest::mouseClick(pill(), Qt::LeftButton);
    const QString notStored = i18n(QStringLiteral("product.create.pricing.currency_save_failed"));
    // Looks for the message among the cards instead of comparing the whole list, since the host is
    // shared by every step in this test and may still hold the earlier error.
    ASSERT_TRUE(testing_support::waitUntil([&] { return errorMessages().contains(notStored); }));
    EXPECT_EQ(storedSettings().priceInputCurrency, rielInput);
    EXPECT_EQ(prefix("selling_price"), "៛");
    EXPECT_EQ(field("selling_price")->text(), "10300");
    EXPECT_TRUE(pill()->isEnabled());
}

TEST_F(EditPricingStepTest, PreviewShowsTheDiscountAndTheMarginInItsColour) {
    struct Case {
        Json prices;
        const char *compareAt;  // "" when not shown
        const char *badge;
        const char *margin;
        const char *colour;
    };
    // Margin is (price - cost) / price: 20 and 15 give 25.0% in orange, 20 and 14 give 30.0% in
    // green, and a cost above the price gives a negative margin, also in orange. A zero cost shows
    // no chip. The discount is (10 - 7.5) / 10, or 25%, and an equal compare-at price shows
    // neither badge nor struck-out price.
    const Case cases[] = {
        {{{"selling_price", 20.0}, {"cost_price", 15.0}}, "", "", "25.0% margin", "#f57c00"},
        {{{"selling_price", 20.0}, {"cost_price", 14.0}}, "", "", "30.0% margin", "#2e7d32"},
        {{{"selling_price", 20.0}, {"cost_price", 0.0}}, "", "", "", ""},
        {{{"selling_price", 20.0}, {"cost_price", 25.0}}, "", "", "-25.0% margin", "#f57c00"},
        {{{"selling_price", 7.5}, {"compare_at_price", 10.0}}, "$10.00", "-25%", "", ""},
        {{{"selling_price", 7.5}, {"compare_at_price", 7.5}}, "", "", "", ""},
    };
    storeSettings(editPricingSettings(usdInput));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prices.dump());
        open(c.prices);
        EXPECT_EQ(shown("edit_pricing_preview_caption"), "Preview");
        EXPECT_EQ(shown("edit_pricing_preview_compare_at"), c.compareAt);
        if (*c.compareAt) {
            EXPECT_TRUE(named<QLabel>(QStringLiteral("edit_pricing_preview_compare_at"))
                            ->styleSheet()
                            .contains(QStringLiteral("line-through")));
        }
        auto *badge = named<QLabel>(QStringLiteral("discountBadge"));
        EXPECT_EQ(badge ? badge->text() : QString(), c.badge);
        // Found as a plain widget and read through its "text" property, so the test does not need
        // the chip's type.
        auto *chip = named(QStringLiteral("marginChip"));
        EXPECT_EQ(chip ? chip->property("text").toString() : QString(), c.margin);
        if (chip) {
            QString colours;
            // The colour is set on labels inside the chip, so their style sheets are joined and
            // searched together.
            for (auto *label : chip->findChildren<QLabel *>()) colours += label->styleSheet();
            EXPECT_TRUE(colours.contains(QLatin1String(c.colour))) << colours.toStdString();
        }
    }
    // Without a selling price the whole preview is hidden, even though a cost is known.
    open(Json{{"selling_price", nullptr}, {"cost_price", 5.0}});
    EXPECT_FALSE(named(QStringLiteral("edit_pricing_preview_host"))->isVisibleTo(step));
    // The preview follows what is typed.
    type(field("selling_price"), QStringLiteral("10"));
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$10.00");
    // (10 - 5) / 10, using the cost that was there before the price was typed.
    EXPECT_EQ(named(QStringLiteral("marginChip"))->property("text").toString(), "50.0% margin");
}

// A product sold in variants has no price of its own to type: the step names its variants' range
// in place of the price fields, and the preview shows that range, in riel too.
TEST_F(EditPricingStepTest, AProductSoldInVariantsShowsTheirPriceRange) {
    Product shirt;
    shirt.id = QStringLiteral("p-shirt");
    shirt.name = QStringLiteral("Linen shirt");
    shirt.hasVariants = true;
    // `variants` must be given a list before the loop can ask for its size or append to it.
    shirt.variants = QList<ProductVariant>{};
    // Out of order on purpose: the lowest price is in the middle, so taking the first and last
    // would give a wrong range.
    for (const double price : {12.5, 10.0, 14.0}) {
        ProductVariant variant;
        variant.id = QStringLiteral("v%1").arg(shirt.variants->size());
        variant.price = price;
        shirt.variants->append(variant);
    }
    storeSettings(editPricingSettings(rielInput));
    open(productEditData(shirt));
    EXPECT_EQ(shown("edit_pricing_variant_prices"),
              i18n(QStringLiteral("product.edit.pricing.variant_prices"), {{QStringLiteral("prices"), QStringLiteral("$10.00 - $14.00")}}));
    EXPECT_FALSE(field("selling_price")->isVisibleTo(step));
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$10.00 - $14.00");
    // Each end is converted by itself: 10 x 4100 is 41,000 and 14 x 4100 is 57,400.
    EXPECT_EQ(shown("edit_pricing_preview_riel"), "៛41,000 - ៛57,400");
    EXPECT_EQ(named(QStringLiteral("marginChip")), nullptr);

    // The range follows the variant rows as the inventory step leaves them.
    data["variants"][1]["price"] = 12.5;
    data["variants"][2]["price"] = 12.5;
    step->render(data);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$12.50");
    // The variant rows stay in the data, but without this flag they no longer count. The price
    // fields return, and the preview falls back to the product's own price, which the test never
    // set.
    data["has_variants"] = false;
    step->render(data);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("edit_pricing_variant_prices").isEmpty());
    EXPECT_TRUE(field("selling_price")->isVisibleTo(step));
    EXPECT_EQ(shown("edit_pricing_preview_price"), "$0.00");
}

TEST_F(EditPricingStepTest, CoinControlsWriteTheWholeMapEachTime) {
    storeSettings(editPricingSettings(usdInput));
    // Opened with no coin map at all, so the checks that follow show the defaults: cash on, coins
    // off, and an earn rate of 10.
    open();
    EXPECT_TRUE(toggle("cash_enabled")->isChecked());
    EXPECT_FALSE(toggle("coin_enabled")->isChecked());
    EXPECT_FALSE(field("coin_price")->isVisibleTo(step));
    EXPECT_EQ(field("earn_rate")->text(), "10");
    QTest::mouseClick(toggle("cash_enabled"), Qt::LeftButton);
    // The first write already carries the default earn rate beside the changed switch.
    // coin_eligible stays absent, since only the coin switch writes it.
    EXPECT_EQ(data.at("coin_config"), (Json{{"earn_rate", 10.0}, {"cash_enabled", false}}));
    EXPECT_FALSE(data.contains("coin_eligible"));

    QTest::mouseClick(toggle("coin_enabled"), Qt::LeftButton);
    EXPECT_EQ(data.at("coin_config").at("coin_enabled"), Json(true));
    EXPECT_EQ(data.at("coin_eligible"), Json(true));
    EXPECT_EQ(data.at("coin_config").at("cash_enabled"), Json(false)) << "built on the last change";
    ASSERT_TRUE(field("coin_price")->isVisibleTo(step));
    type(field("coin_price"), QStringLiteral("500"));
    EXPECT_EQ(data.at("coin_config").at("coin_price"), Json(500.0));
    // The two emptied fields differ: an empty coin price is stored as 0, while an empty earn rate
    // goes back to its default of 10.
    type(field("coin_price"), QString());
    EXPECT_EQ(data.at("coin_config").at("coin_price"), Json(0.0));
    type(field("earn_rate"), QString());
    EXPECT_EQ(data.at("coin_config").at("earn_rate"), Json(10.0));
    type(field("earn_rate"), QStringLiteral("2.5"));
    EXPECT_EQ(data.at("coin_config").at("earn_rate"), Json(2.5));
    QTest::mouseClick(toggle("earn_coins_on_cash"), Qt::LeftButton);
    EXPECT_FALSE(field("earn_rate")->isVisibleTo(step));
    QTest::mouseClick(toggle("coin_enabled"), Qt::LeftButton);
    EXPECT_EQ(data.at("coin_eligible"), Json(false));
    EXPECT_FALSE(field("coin_price")->isVisibleTo(step));

    // The product's own map: read as given, its cash price carried along untouched.
    open(Json{{"coin_config",
               {{"cash_enabled", true}, {"coin_enabled", true}, {"cash_price", 12.0}, {"coin_price", 300.0},
                {"earn_coins_on_cash", true}, {"earn_rate", 5.0}, {"earn_coins_on_coin", true}}}});
    EXPECT_EQ(field("coin_price")->text(), "300");
    EXPECT_EQ(field("earn_rate")->text(), "5");
    EXPECT_TRUE(toggle("earn_coins_on_coin")->isChecked());
    QTest::mouseClick(toggle("earn_coins_on_coin"), Qt::LeftButton);
    // The full map is compared, so a key lost in the rewrite fails the test, including cash_price,
    // which has no control used here.
    EXPECT_EQ(data.at("coin_config"),
              (Json{{"cash_enabled", true}, {"coin_enabled", true}, {"cash_price", 12.0}, {"coin_price", 300.0},
                    {"earn_coins_on_cash", true}, {"earn_rate", 5.0}, {"earn_coins_on_coin", false}}));
}

TEST_F(EditPricingStepTest, ASettingsReadOrStoreEndingAfterTheStepIsGoneChangesNothing) {
    storeSettings(editPricingSettings(rielInput));
    auto gated = std::make_shared<product_testing::GatedCurrencyStore>(store, false, true);
    // Holds the settings read until gated->open(), so the step can be seen, and deleted, while it
    // is still waiting.
    gated->gateReads = true;
    useStore(gated);
    open(Json{{"selling_price", 2.5}, {"cost_price", 0.0}});
    // Until the settings are read the prices show as stored and the pill waits.
    EXPECT_EQ(field("selling_price")->text(), "2.50");
    // Zero is written out as 0.00 only while the settings are unread. Once they are loaded, a zero
    // price shows as an empty field.
    EXPECT_EQ(field("cost_price")->text(), "0.00");
    EXPECT_FALSE(pill()->isEnabled());
    delete step;
    gated->open();
    // Gives the released read time to come back. If it still reached for the deleted step, it
    // would do so here.
    QTest::qWait(20);
    EXPECT_EQ(updates, 0);

    // The same with a new input currency on its way to the store.
    gated->gateReads = false;
    open(Json{{"selling_price", 2.5}});
    ASSERT_TRUE(pill()->isEnabled());
    QTest::mouseClick(pill(), Qt::LeftButton);
    EXPECT_FALSE(pill()->isEnabled()) << "one switch at a time";
    EXPECT_EQ(field("selling_price")->text(), "10300") << "the texts wait for the store";
    delete step;
    gated->open();
    // Deleting the step does not call off the save: the choice still reaches the preferences, but
    // no update comes back from the step.
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == usdInput; }));
    EXPECT_EQ(updates, 0);
}

} // namespace edit_pricing_testing

