// The creation wizard's pricing card over the real state holder (stand-in draft), the real
// currency store in a preference file, and the price input rule it shares with the edit wizard.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/services/box_store.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "gated_currency_store.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/data/stored_currency_records.h"
#include "feature/product/data/variant_edit_model.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/pricing_card.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/product_create_fixture.h"
#include "settings_preferences.h"
#include "support/recorded_requests.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <cmath>

namespace create_pricing_testing {

using namespace product;
using product_testing::ProductCreateFixture;
namespace pce = product::product_create_event;

// The rounding step stays at 100 riel in all these tests, so a riel amount shown here is a
// multiple of 100. At the default rate one dollar is 4,100 riel, which the expected texts below
// are worked out from.
pos::CurrencySettingsEntity pricingSettings(pos::SupportedCurrency input, double rate = 4100.0, bool khrEnabled = true) {
    pos::CurrencySettingsEntity settings;
    settings.priceInputCurrency = input;
    settings.usdToKhrRate = rate;
    settings.khrEnabled = khrEnabled;
    settings.khrRoundingStep = 100;
    return settings;
}

constexpr auto usd = pos::SupportedCurrency::usd;  // named within this file's namespace only
constexpr auto khr = pos::SupportedCurrency::khr;

// Format and help text are checked as a pair: the field holds the amount in the input currency and
// the help line holds the other currency with the rate. A missing, zero or negative amount gives
// an empty field and no help line at all.
TEST(PriceInputRuleTable, ShowsStoredDollarsInTheInputCurrencyWithTheOtherUnderneath) {
    struct Case {
        pos::CurrencySettingsEntity settings;
        std::optional<double> stored;
        const char *text;
        std::optional<const char *> help;
    };
    // 1234.5 dollars × 4,100 is 5,061,450 riel, halfway between two steps, so it goes up to
    // 5,061,500. An amount of 0.125 counts as 0.13 dollars, and 0.13 × 4,100 = 533 riel falls to
    // 500. The field text has no thousands separators, while the help line has them.
    const Case cases[] = {
        {pricingSettings(usd), 10.0, "10.00", "៛41,000  (1 USD = 4,100 ៛)"},
        {pricingSettings(khr), 10.0, "41000", "$10.00  (1 USD = 4,100 ៛)"},
        {pricingSettings(usd), 1234.5, "1234.50", "៛5,061,500  (1 USD = 4,100 ៛)"},
        {pricingSettings(khr), 1234.5, "5061500", "$1,234.50  (1 USD = 4,100 ៛)"},
        // Riel from the cent amount, to the step, halves away from zero.
        {pricingSettings(khr), 40050.0 / 4100.0, "40100", "$9.77  (1 USD = 4,100 ៛)"},
        {pricingSettings(usd), 0.125, "0.13", "៛500  (1 USD = 4,100 ៛)"},
        {pricingSettings(usd), std::nullopt, "", std::nullopt},
        {pricingSettings(khr), 0.0, "", std::nullopt},
        {pricingSettings(usd), -3.0, "", std::nullopt},
        // Riel off: dollars without the riel line.
        {pricingSettings(usd, 4100.0, false), 10.0, "10.00", std::nullopt},
        // Riel chosen but the rate unusable: nothing to show in riel, the dollars still told.
        {pricingSettings(khr, 0.0), 10.0, "", "$10.00  (1 USD = 0 ៛)"},
    };
    for (const auto &c : cases) {
        const PriceInputRule rule(c.settings);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rule.format(c.stored), QString::fromUtf8(c.text));
        const auto help = rule.helpText(c.stored);
        // Both sides must agree on whether there is a help line before either optional is read.
        // The assertion ends the test on a mismatch, so the dereference below never meets an empty
        // expected value.
        ASSERT_EQ(help.has_value(), c.help.has_value());
        if (help) EXPECT_EQ(*help, QString::fromUtf8(*c.help));
    }
    EXPECT_EQ(PriceInputRule(pricingSettings(usd)).prefix(), "$ ");
    EXPECT_EQ(PriceInputRule(pricingSettings(khr)).prefix(), "៛ ");
}

// Commas are accepted as thousands separators and outer spaces are dropped, but a space inside the
// number, a sign, letters, "inf" and "nan" give no price. Riel is divided by the rate and rounded
// to the cent, so 12,345 / 4,100 = 3.0109 becomes 3.01. A rate of 0 or NaN makes riel unreadable
// instead of giving an infinite or undefined amount.
TEST(PriceInputRuleTable, ReadsTypedTextIntoDollarsToTheCent) {
    struct Case {
        pos::CurrencySettingsEntity settings;
        const char *typed;
        std::optional<double> dollars;
    };
    const Case cases[] = {
        {pricingSettings(usd), "1,234.5", 1234.5},
        {pricingSettings(usd), " 10 ", 10.0},
        {pricingSettings(usd), "1 000", std::nullopt},
        {pricingSettings(usd), "-5", std::nullopt},
        {pricingSettings(usd), "abc3.5", std::nullopt},
        {pricingSettings(usd), "", std::nullopt},
        {pricingSettings(usd), "abc", std::nullopt},
        {pricingSettings(usd), "inf", std::nullopt},
        {pricingSettings(usd), "nan", std::nullopt},
        {pricingSettings(khr), "12,345", 3.01},
        {pricingSettings(khr), "14,000", 3.41},
        {pricingSettings(khr), "41000", 10.0},
        {pricingSettings(khr), "12a", std::nullopt},
        {pricingSettings(khr, 0.0), "41000", std::nullopt},
        {pricingSettings(khr, std::nan("")), "41000", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto parsed = PriceInputRule(c.settings).parse(QString::fromUtf8(c.typed));
        ASSERT_EQ(parsed.has_value(), c.dollars.has_value());
        if (parsed) EXPECT_DOUBLE_EQ(*parsed, *c.dollars);
    }
    // What was typed in riel reads back in riel as the stored dollars give it.
    const PriceInputRule riel(pricingSettings(khr));
    // Reading and showing do not cancel out in riel, because the cents are rounded in between.
    // 12,345 riel is stored as 3.01 dollars, 3.01 × 4,100 is 12,341, and the step turns that into
    // 12,300. Likewise 40,050 becomes 9.77 dollars, then 40,057, then 40,100.
    EXPECT_EQ(riel.format(riel.parse(QStringLiteral("12,345"))), "12300");
    EXPECT_EQ(riel.format(riel.parse(QStringLiteral("40,050"))), "40100");
}

// Writing a row to the legacy map and reading it back must give an equal row. The filled row
// carries nested attributes, a picked file and a half-finished upload; the other two leave nearly
// everything unset, so whatever the map omits or empties has to come back as the same default.
TEST(VariantEditModelLegacyMap, ReadsBackTheRowItWasWrittenFrom) {
    VariantEditModel full;
    full.localId = QStringLiteral("local-1");
    full.id = QStringLiteral("v-1");
    full.sku = QStringLiteral("TEE-RED-M");
    full.barcode = QStringLiteral("885000000017");
    full.price = 12.5;
    full.stock = 4;
    full.attributes = Json{{"color", "Red"}, {"size", "M"}};
    full.imageIds = QStringList{QStringLiteral("f1"), QStringLiteral("f2")};
    full.image = Json("f1");
    full.imageFile = toJson(PickedFile{QStringLiteral("/tmp/red.jpg"), QStringLiteral("red.jpg"), 1200});
    full.uploadProgress = 0.5;
    full.isUploading = true;
    full.uploadId = QStringLiteral("up-1");
    full.uploadNextChunk = 1;
    full.uploadTotalChunks = 3;
    full.coinPrice = 300;
    full.coinEnabled = true;
    full.cashEnabled = false;
    full.hsCode = QStringLiteral("6109.10");
    full.inventoryCount = 7;
    full.isActive = false;
    full.sortOrder = 2;
    VariantEditModel fresh;  // made here: a local id only, no server id
    fresh.localId = QStringLiteral("local-2");
    for (const auto &row : {full, fresh, VariantEditModel{}}) {
        SCOPED_TRACE(row.toString().toStdString());
        EXPECT_EQ(VariantEditModel::fromLegacyMap(row.toLegacyMap()), row);
    }
    EXPECT_FALSE(fresh.toLegacyMap().contains("id")) << "a row made here has no server id to send";
}

// The card in a window, drawn from every state of a real state holder the way the wizard page
// does; events other than field edits are recorded instead of run.
class PricingCardTest : public ProductCreateFixture {
protected:
    // Holds both the record boxes and the preference file, so each test starts without stored
    // settings and leaves nothing behind in the real preferences.
    QTemporaryDir prefs;
    std::shared_ptr<BoxStore> boxes;
    std::shared_ptr<pos::CurrencyRepositoryImpl> currency;
    OverlayHost *host = nullptr;
    QWidget *page = nullptr;
    // Each openCard() deletes this card before making the next. A test that deletes it itself must
    // set the pointer to null, or a later openCard() would delete it twice.
    PricingCard *card = nullptr;
    // Handed to the card on each render and not part of the wizard's state. Changing it therefore
    // shows nothing until redraw() or the next state change.
    CreateFieldErrors errors;
    // Events the card sends through its callback land here and never reach the state holder, so a
    // test can compare them by value without starting an upload.
    std::vector<ProductCreateEvent> sent;

    // The locator is emptied after the base fixture has set up, so the services found by the card
    // are those registered here or in the test. The currency store is built but not registered
    // yet: openCard() does that, which leaves a test time to put a store of its own in front.
    void SetUp() override {
        ProductCreateFixture::SetUp();
        sl.reset();
        useTexts(QStringLiteral("en"));
        boxes = BoxStore::initialise(prefs.filePath(QStringLiteral("boxes")));
        boxes->registerAdapter(std::make_shared<pos::StoredCurrencyAuditLogEntryAdapter>());
        boxes->registerAdapter(std::make_shared<pos::StoredExchangeRateAdapter>());
        QDir(prefs.path()).mkpath(QStringLiteral("settings"));
        currency = std::make_shared<pos::CurrencyRepositoryImpl>(
            boxes->openRecordBox(QStringLiteral("pos_currency_audit_logs_v1")),
            boxes->openRecordBox(QStringLiteral("pos_exchange_rate_history_v1")),
            std::make_shared<SettingsPreferences>(preferenceFile()));
        // The base fixture's repository is registered under its interface type, because that is
        // the type the locator is asked for.
        sl.registerSingleton<ProductRepository>(std::static_pointer_cast<ProductRepository>(repo));
        host = new OverlayHost;
        page = new QWidget;
        (new QVBoxLayout(page))->addStretch(1);  // the card at the top, as in the step's column
        host->setContent(page);
        host->resize(760, 900);
        host->show();
        // The typing tests depend on keyboard focus, and a line edit reports focus only in an
        // active window. Setup stops here if the window system does not activate the host.
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }

    // The widgets go first, while the state holder and services they draw from still exist. The
    // texts live in a process-wide singleton, so they are emptied and the language put back to
    // English; otherwise the next test would inherit Khmer or the shipped texts.
    void TearDown() override {
        delete host;
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        Localization::instance().setLanguage(QStringLiteral("en"));
        ProductCreateFixture::TearDown();
    }

    // Both languages are loaded whichever is chosen, so switching afterwards is just another call
    // with the other code.
    void useTexts(const QString &code) {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(code);
    }

    // The file sits in a subfolder of its own, so the failed-save test can replace that folder
    // without touching the record boxes next to it.
    QString preferenceFile() const { return prefs.filePath(QStringLiteral("settings/orvane_inventory.ini")); }

    // Through the store, whose copy in memory answers for 300 s.
    void storeSettings(const pos::CurrencySettingsEntity &settings) { testing_support::await(currency->saveSettings(settings)); }

    // What another window reads from the file.
    pos::CurrencySettingsEntity storedSettings() const {
        // A fresh preferences object is built for each read, which goes round the copy the store
        // keeps in memory and proves that a save reached the file. If the key is absent, "{}" is
        // parsed and the entity is whatever the JSON reader makes of an empty object.
        const auto text = SettingsPreferences(preferenceFile()).getString(pos::CurrencyRepositoryImpl::kSettingsKey);
        return pos::currencySettingsFromJson(Json::parse(text.value_or(QStringLiteral("{}")).toStdString()));
    }

    void useCurrencyStore(std::shared_ptr<pos::CurrencyRepository> store) {
        sl.registerSingleton<pos::CurrencyRepository>(std::move(store));
    }

    // A new card, as when the seller comes back to step 0.
    void openCard(Json data = Json::object(), bool waitForSettings = true) {
        // A store the test has already registered is kept, for example the gated one; the plain
        // store is only the fallback.
        if (!sl.isRegistered<pos::CurrencyRepository>()) useCurrencyStore(currency);
        if (!data.empty()) {
            update(std::move(data));
            ASSERT_TRUE(waitFor([](const auto &s) { return !s.data().empty(); }));
        }
        // The old card goes before the new one is made, so searches by object name cannot find
        // controls of both.
        delete card;
        CreateStepCallbacks callbacks;
        // Field edits are run for real: the key and value become a one-entry object that goes
        // through the fixture's update and comes back to the card as a new state. The other events
        // are merely recorded.
        callbacks.onUpdate = [this](const QString &key, const Json &value) { update(Json{{json::str(key), value}}); };
        callbacks.send = [this](ProductCreateEvent event) { sent.push_back(std::move(event)); };
        card = new PricingCard(std::move(callbacks), page);
        static_cast<QVBoxLayout *>(page->layout())->insertWidget(0, card);
        // The lambda reads the card and the errors through the fixture, so each state change draws
        // with the errors as they are at that moment. The render below it is the first draw, from
        // the state that already stands.
        bloc->listen(card, [this](const auto &, const auto &now) { card->render(now, errors); });
        card->render(bloc->state(), errors);
        // The input currency is loaded asynchronously, and until then the card shows dollars by
        // default. A test that holds the settings back must pass false, since this wait could not
        // succeed while they are held.
        if (waitForSettings) ASSERT_TRUE(testing_support::waitUntil([&] { return card->inputCurrency()->isLoaded(); }));
        QCoreApplication::processEvents();
    }

    void redraw() { card->render(bloc->state(), errors); }

    // What the event loop does after a redraw: the controls a new currency or mode replaced go.
    static void settle() {
        QCoreApplication::processEvents();
        // processEvents() alone does not deliver deferred deletes posted at this loop level, so
        // they are sent explicitly. Without this, a search by name could return a control that has
        // been replaced but not yet destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Controls are found by object name, the data key plus "_field", after the replaced ones have
    // gone. The result is null when the card has no such field, which the variants test relies on.
    // Look a field up again after a change of currency or mode, because the earlier pointer may be
    // dangling.
    CField *field(const char *key) const {
        settle();
        return card->findChild<CField *>(QString::fromLatin1(key) + "_field");
    }
    QLabel *help(const char *key) const {
        settle();
        return card->findChild<QLabel *>(QString::fromLatin1(key) + "_help");
    }
    // A hidden help line reads as empty, so a case can expect "" whether or not the label still
    // holds an old text. The label itself has to exist.
    QString helpText(const char *key) const { return help(key)->isHidden() ? QString() : help(key)->text(); }
    CurrencyPill *pill(const char *key = "selling_price") const { return field(key)->findChild<CurrencyPill *>(); }
    QAbstractButton *toggle(const char *name) const {
        settle();
        return card->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

    // The field is cleared with Backspace before the text is typed, so the card first sees an
    // empty field and then one change per key. That matters for input that is refused: what stays
    // stored is the value from the last accepted step. An empty text just clears the field.
    void type(CField *into, const QString &text) {
        QLineEdit *edit = into->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(testing_support::waitUntil([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents();
    }

    // The focus leaves the field and the card is drawn again.
    void leave(CField *from) {
        // A field in use keeps what was typed. The stored amount replaces it once the focus is
        // gone and the card is drawn again, so both steps are needed before checking the formatted
        // text.
        from->lineEdit()->clearFocus();
        QCoreApplication::processEvents();
        redraw();
    }

    // A missing key and a null both come back as no value, which is how a cleared or unreadable
    // price is told apart from a stored 0.
    std::optional<double> stored(const char *key) const {
        const auto it = data().find(key);
        if (it == data().end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    }

    // Collects the error messages on show in the host's overlay and leaves other types out. The
    // label holds rich text, so it is turned into plain text before it is compared.
    QStringList errorMessages() const {
        QStringList texts;
        for (auto *shown : AppMessageOverlay::of(host)->cards())
            if (shown->type() == AppMessageType::error)
                if (auto *label = shown->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }

    QStringList visibleTexts() const {
        settle();
        QStringList texts;
        // Visibility is asked relative to the card, so labels in a hidden section are left out
        // while the state of the window around it does not matter.
        for (auto *label : card->findChildren<QLabel *>())
            if (label->isVisibleTo(card) && !label->text().isEmpty()) texts << label->text();
        return texts;
    }
};

TEST_F(PricingCardTest, TypedPricesAreStoredInDollarsAndReadBackInTheInputCurrency) {
    struct Case {
        pos::SupportedCurrency input;
        const char *key;
        const char *typed;
        std::optional<double> dollars;
        const char *readsAfterwards;
        const char *help;
        const char *validation;  // the selling price's line under the field
    };
    // A typed 0 is stored as 0.0 but reads back as an empty field and counts as missing, because a
    // price of zero is not shown. 4.5 dollars is 18,450 riel, half a step, and the help line
    // rounds it up to 18,500.
    const Case cases[] = {
        {usd, "selling_price", "10", 10.0, "10.00", "៛41,000  (1 USD = 4,100 ៛)", ""},
        {usd, "selling_price", "1,234.5", 1234.5, "1234.50", "៛5,061,500  (1 USD = 4,100 ៛)", ""},
        {usd, "selling_price", "", std::nullopt, "", "", "Required"},
        {usd, "selling_price", "0", 0.0, "", "", "Required"},
        // Riel is dollars to the cent as soon as it is read.
        {khr, "selling_price", "12,345", 3.01, "12300", "$3.01  (1 USD = 4,100 ៛)", ""},
        {khr, "selling_price", "40,050", 9.77, "40100", "$9.77  (1 USD = 4,100 ៛)", ""},
        // Text that is no price stays as typed with its message.
        {khr, "selling_price", "abc", std::nullopt, "abc", "", "Enter a number, like 1,250.50"},
        {usd, "selling_price", "-5", std::nullopt, "-5", "", "Enter 0 or more"},
        {khr, "compare_at_price", "61,500", 15.0, "61500", "$15.00  (1 USD = 4,100 ៛)", ""},
        {usd, "cost_price", "4.5", 4.5, "4.50", "៛18,500  (1 USD = 4,100 ៛)", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        storeSettings(pricingSettings(c.input));
        // The field starts at 99, an amount no case types, so the wait below can tell that the
        // edit has reached the state. A missing key is read as 99 too and therefore counts as not
        // changed yet.
        openCard(Json{{c.key, 99.0}});  // a card made afresh reads the stored input currency
        CField *price = field(c.key);
        type(price, QString::fromUtf8(c.typed));
        ASSERT_TRUE(waitFor([&](const auto &s) { return s.data().value(c.key, Json(99.0)) != Json(99.0); }));
        const auto dollars = stored(c.key);
        ASSERT_EQ(dollars.has_value(), c.dollars.has_value());
        if (dollars) EXPECT_DOUBLE_EQ(*dollars, *c.dollars);
        EXPECT_EQ(price->text(), QString::fromUtf8(c.typed)) << "the text being typed is left alone";
        leave(price);
        EXPECT_EQ(price->text(), QString::fromUtf8(c.readsAfterwards));
        EXPECT_EQ(helpText(c.key), QString::fromUtf8(c.help));
        if (price == field("selling_price")) EXPECT_EQ(price->validationText(), QString::fromUtf8(c.validation));
    }
}

// Typed one key at a time, also while another window has the keyboard and Qt does not count
// the field as focused: the wizard draws its state back after every key, and the text stays.
TEST_F(PricingCardTest, PricesTypedKeyByKeyReachTheCreatedProductAsTyped) {
    struct Case {
        pos::SupportedCurrency input;
        const char *typed;
        double sent;
    };
    const Case cases[] = {{usd, "3.50", 3.5}, {khr, "14000", 3.41}, {khr, "14,000", 3.41}};
    // The draft's id is needed at the end, where the created product is expected to be posted to
    // that draft's address.
    const QString draftId = openDraft();
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            storeSettings(pricingSettings(c.input));
            openCard();
            QLineEdit *edit = field("selling_price")->lineEdit();
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, host, edit));
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCoreApplication::processEvents();
            // The other currency's amount appears under the price as it is typed; the fields
            // below stay where the pointer found them.
            QWidget *cost = field("cost_price");
            // Measured before the first key, when the price is empty and has no help line. If the
            // appearing line took new space, the fields below would move while the seller is
            // typing.
            const int costTop = cost->mapTo(card, QPoint()).y();
            const PriceInputRule rule(pricingSettings(c.input));
            for (const QChar key : QString::fromUtf8(c.typed)) {
                QTest::keyClicks(edit, QString(key));
                // Each key reaches the state and the card is drawn from it before the next one.
                const auto read = rule.parse(edit->text());
                // The expected state is worked out from the text in the field after each key, with
                // null where it is no price yet. For 14000 the state passes through 0.34 at "1400"
                // and reaches 3.41 at the last zero. Had a redraw rewritten the text on the way,
                // the following keys would land in a different number.
                const Json expected = read ? Json(*read) : Json();
                ASSERT_TRUE(waitFor([&](const auto &s) { return s.data().value("selling_price", Json()) == expected; }));
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(cost->mapTo(card, QPoint()).y(), costTop) << "the cost price kept its place";
            // The final amount is checked against a fixed number as well, since the loop above
            // uses the same rule as the card and would agree with it even if both were wrong.
            ASSERT_TRUE(waitFor([&](const auto &s) { return s.data().value("selling_price", Json()) == Json(c.sent); }));
        }
    }

    // The last price goes out with the product as it was stored.
    update(Json{{"name", "Tea"}, {"images", Json::array({"https://cdn.test/a.jpg"})}, {"primary_category_id", "cat-1"}});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("primary_category_id"); }));
    bloc->add(pce::Submitted{});
    // The submit runs asynchronously, so the test waits until the status is neither initial nor
    // loading before it looks at the recorded requests.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading && s.status != ProductCreateStatus::initial; }));
    const auto creates = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("products/") + draftId);
    ASSERT_EQ(creates.size(), 1);
    // The last case of the loops is "14,000" riel, so 3.41 dollars has to go out: the rounded
    // amount from the state, not the riel that was typed.
    EXPECT_EQ(json::parse(creates.first().body).at("selling_price"), Json(3.41));
}

TEST_F(PricingCardTest, ThePillStoresTheInputCurrencyForEveryScreenAndRedrawsTheFields) {
    storeSettings(pricingSettings(usd));
    openCard(Json{{"selling_price", 10.0}, {"compare_at_price", 12.0}});
    ASSERT_TRUE(pill()->isEnabled());
    EXPECT_EQ(pill()->symbol(), "$");
    EXPECT_EQ(field("compare_at_price")->text(), "12.00");

    // Tapped while a price is being typed: that field too shows the stored amount in riel.
    type(field("cost_price"), QStringLiteral("2.5"));
    // The pill of another field is clicked to show that the switch concerns the whole card: the
    // three prices change together, including the one that still had typed text in it.
    QTest::mouseClick(pill("compare_at_price"), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !card->inputCurrency()->isSaving(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(storedSettings().priceInputCurrency, khr);
    EXPECT_EQ(field("selling_price")->text(), "41000");
    EXPECT_EQ(field("compare_at_price")->text(), "49200");
    EXPECT_EQ(field("cost_price")->text(), "10300") << "2.5 dollars, 10,250 riel to the step";
    EXPECT_EQ(helpText("selling_price"), "$10.00  (1 USD = 4,100 ៛)");
    EXPECT_DOUBLE_EQ(*stored("selling_price"), 10.0) << "stored amounts stay as they are";
    for (const char *key : {"selling_price", "compare_at_price", "cost_price"}) EXPECT_EQ(pill(key)->symbol(), "៛");

    // Another screen (a card made again) starts in riel; back to dollars from there.
    openCard();
    // The new card got no currency from the test, so riel here comes from the stored settings. The
    // click below then goes the opposite way and is checked in the file.
    EXPECT_EQ(field("selling_price")->text(), "41000");
    QTest::mouseClick(pill(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == usd; }));
    EXPECT_EQ(field("selling_price")->text(), "10.00");
    EXPECT_TRUE(errorMessages().isEmpty());
}

TEST_F(PricingCardTest, AFailedSaveShowsAnErrorAndGivesThePillBack) {
    storeSettings(pricingSettings(usd));
    openCard(Json{{"selling_price", 10.0}});
    // The preference folder becomes a file: the store can no longer write.
    ASSERT_TRUE(QDir(prefs.filePath(QStringLiteral("settings"))).removeRecursively());
    // With a plain file where the folder was, the preference file's path can no longer be created,
    // so the save fails on any platform without changing permissions.
    QFile blocker(prefs.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QTest::mouseClick(pill(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !errorMessages().isEmpty(); }));
    EXPECT_EQ(errorMessages(), QStringList{"Could not save the price currency. Please try again."});
    EXPECT_TRUE(pill()->isEnabled()) << "the seller can try again";
    EXPECT_FALSE(card->inputCurrency()->rule().inRiel()) << "the fields stay in the currency still stored";
    EXPECT_EQ(field("selling_price")->text(), "10.00");
    EXPECT_EQ(pill()->symbol(), "$");
}

TEST_F(PricingCardTest, RielIsRefusedWithoutAUsableRateAndDollarsStayReachable) {
    storeSettings(pricingSettings(usd, 4100.0, false));
    openCard(Json{{"selling_price", 10.0}});
    EXPECT_FALSE(pill()->isEnabled()) << "riel is off";
    EXPECT_EQ(helpText("selling_price"), "");
    // The request is made directly because the disabled pill would swallow a click. This shows
    // that the refusal also sits behind the button: an error appears at once and the file keeps
    // dollars.
    card->inputCurrency()->setInputCurrency(khr);
    EXPECT_EQ(errorMessages(), QStringList{"Invalid USD → KHR exchange rate."});
    EXPECT_EQ(storedSettings().priceInputCurrency, usd);

    // Stored in riel with a rate of 0: no riel to show or read, the dollars still told, and
    // the way back open.
    storeSettings(pricingSettings(khr, 0.0));
    openCard();
    EXPECT_EQ(field("selling_price")->text(), "");
    EXPECT_EQ(helpText("selling_price"), "$10.00  (1 USD = 0 ៛)");
    type(field("selling_price"), QStringLiteral("41000"));
    // With a rate of 0 the typed riel cannot be turned into dollars, so the price becomes null and
    // the earlier 10 dollars are not kept under a text that says something else.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().at("selling_price").is_null(); }));
    // The pill is enabled here although riel is unusable, because the switch now leads to dollars.
    // Disabling it on a bad rate alone would lock the seller into a currency that cannot be typed.
    ASSERT_TRUE(pill()->isEnabled());
    QTest::mouseClick(pill(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == usd; }));
}

TEST_F(PricingCardTest, ThePillWaitsForTheSettingsAndForTheSaveAndSurvivesTheCardGoing) {
    storeSettings(pricingSettings(khr));
    auto held = std::make_shared<product_testing::GatedCurrencyStore>(currency, false, true);
    // Reads are held back as well, so the card can be looked at before its settings arrive. The
    // first open() lets the read through and the second one lets the save through.
    held->gateReads = true;
    useCurrencyStore(held);
    openCard(Json{{"selling_price", 10.0}}, false);
    EXPECT_FALSE(card->inputCurrency()->isLoaded());
    EXPECT_EQ(field("selling_price")->text(), "10.00") << "dollars with the defaults until the settings arrive";
    EXPECT_FALSE(pill()->isEnabled());
    held->open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return card->inputCurrency()->isLoaded(); }));
    EXPECT_EQ(field("selling_price")->text(), "41000");
    ASSERT_TRUE(pill()->isEnabled());

    QTest::mouseClick(pill(), Qt::LeftButton);
    // The fields change before the save has finished, so the seller does not wait for the store.
    // The second click below must do nothing; if it were accepted, the card would be back in riel.
    EXPECT_EQ(field("selling_price")->text(), "10.00") << "shown at once";
    EXPECT_FALSE(pill()->isEnabled()) << "no second switch while one is stored";
    QTest::mouseClick(pill(), Qt::LeftButton);
    EXPECT_FALSE(card->inputCurrency()->rule().inRiel());

    delete card;  // the seller leaves step 0 while the store is busy
    card = nullptr;
    held->open();
    // The save has to finish without the card that started it: dollars still reach the file, no
    // message is shown, and nothing may touch the deleted widgets when the answer comes.
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == usd; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errorMessages().isEmpty());
}

TEST_F(PricingCardTest, TheVariantsSwitchPutsTheVariantEditorInPlaceOfThePrices) {
    const QString draftId = openDraft();
    ASSERT_FALSE(draftId.isEmpty());
    // The rows differ on purpose. The first has just a local id; the second has just a server id,
    // a price stored as text and no attributes, so its server id serves as the local id and "9" is
    // read as 9.0.
    const Json rows = Json::array({
        Json{{"_localId", "l-red"}, {"sku", "TEE-RED"}, {"price", 12.5}, {"stock", 3}, {"attributes", {{"color", "Red"}}}},
        Json{{"id", "v-blue"}, {"sku", "TEE-BLUE"}, {"price", "9"}, {"stock", 0}},
    });
    openCard(Json{{"selling_price", 10.0}, {"variants", rows}});
    ASSERT_NE(field("selling_price"), nullptr);
    EXPECT_EQ(card->findChild<VariantManagementSection *>(), nullptr);

    QTest::mouseClick(toggle("pricingVariantsSwitch"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("hasVariants", false); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old card goes
    EXPECT_EQ(field("selling_price"), nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("coinSection")), nullptr);
    auto *section = card->findChild<VariantManagementSection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(visibleTexts().contains("Each variant has its own price and stock.")) << visibleTexts().join(" | ").toStdString();
    EXPECT_EQ(section->inputs().productId, draftId) << "variants go to the draft at once";
    ASSERT_EQ(section->inputs().rows.size(), 2);
    EXPECT_EQ(section->inputs().rows[0].localId, "l-red");
    EXPECT_EQ(section->inputs().rows[1].localId, "v-blue");
    EXPECT_DOUBLE_EQ(section->inputs().rows[1].price, 9.0);
    EXPECT_TRUE(section->inputs().draftProduct.has_value());
    EXPECT_EQ(section->inputs().draftProduct->id, draftId);
    EXPECT_NE(section->inputs().repository, nullptr);

    QStringList chips;
    for (auto *chip : section->findChildren<QLabel *>(QStringLiteral("variantAttributeChip"))) chips << chip->text();
    EXPECT_EQ(chips, (QStringList{"color: Red"}));
    EXPECT_TRUE(visibleTexts().contains("No attributes"));
    EXPECT_TRUE(visibleTexts().contains("TEE-BLUE"));

    // The engine's upload state of a row's photo is what the section shows.
    ProductCreateState uploading = bloc->state();
    // A copy of the state is changed and drawn directly, leaving the state holder as it was. The
    // progress of 0.4 must show as 40 in the bar, and the failed mark belongs to the other row.
    uploading.variantUploadingByLocalId.insert(QStringLiteral("l-red"), true);
    uploading.variantUploadProgressByLocalId.insert(QStringLiteral("l-red"), 0.4);
    uploading.variantUploadFailedByLocalId.insert(QStringLiteral("v-blue"), true);
    card->render(uploading, errors);
    EXPECT_EQ(section->inputs().uploading, uploading.variantUploadingByLocalId);
    EXPECT_EQ(section->inputs().uploadProgress, uploading.variantUploadProgressByLocalId);
    EXPECT_EQ(section->inputs().uploadFailed, uploading.variantUploadFailedByLocalId);
    ASSERT_NE(section->findChild<QProgressBar *>(QStringLiteral("variantUploadProgress")), nullptr);
    EXPECT_EQ(section->findChild<QProgressBar *>(QStringLiteral("variantUploadProgress"))->value(), 40);
    EXPECT_NE(section->findChild<QLabel *>(QStringLiteral("variantUploadFailed")), nullptr);

    // A photo the editor leaves to the wizard goes to the engine; a changed list to the data.
    const PickedFile photo{QStringLiteral("/tmp/red.jpg"), QStringLiteral("red.jpg"), 10};
    section->inputs().onPhoto(QStringLiteral("l-red"), photo);
    // A photo without a local id cannot be matched to a row and is dropped, so two calls leave one
    // recorded event.
    section->inputs().onPhoto(QString(), photo);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<pce::VariantImageUploadRequested>(sent[0]),
              (pce::VariantImageUploadRequested{QStringLiteral("l-red"), photo}));
    // The editor hands back the complete list, not a single row. It is written to the data and
    // read into the section again, so the comparison below also covers the path through JSON.
    auto changed = section->inputs().rows;
    changed[0].price = 14.0;
    section->inputs().onChanged(changed);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().at("variants").at(0).at("price") == Json(14.0); }));
    EXPECT_EQ(section->inputs().rows, changed) << "the stored rows read back as the editor gave them";

    QTest::mouseClick(toggle("pricingVariantsSwitch"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return !s.data().value("hasVariants", true); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card->findChild<VariantManagementSection *>(), nullptr);
    ASSERT_NE(field("selling_price"), nullptr);
    // Switching variants on and off leaves the single price in the data, so the field returns with
    // the 10 dollars it had.
    EXPECT_EQ(field("selling_price")->text(), "10.00");
}

TEST_F(PricingCardTest, CoinOptionsWriteOnlyWhatTheSellerChangesAndRefuseWhatIsNoNumber) {
    openCard(Json{{"selling_price", 10.0}});
    EXPECT_FALSE(toggle("coinEnabledSwitch")->isChecked());
    EXPECT_TRUE(field("coin_price")->isHidden());
    EXPECT_TRUE(toggle("earnOnCashSwitch")->isChecked());
    EXPECT_FALSE(field("earn_rate")->isHidden());
    EXPECT_EQ(field("earn_rate")->text(), "10");
    EXPECT_FALSE(data().contains("coin_config")) << "nothing written until the seller changes something";

    // Saving a coin option must change its own key and leave the rest of the object alone. The
    // final comparison of the whole object proves it with this key.
    update(Json{{"coin_config", {{"cash_price", 3}}}});  // a key the card does not know is carried along
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("coin_config"); }));
    QTest::mouseClick(toggle("coinEnabledSwitch"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().at("coin_config").value("coin_enabled", false); }));
    ASSERT_FALSE(field("coin_price")->isHidden());
    EXPECT_EQ(field("coin_price")->text(), "");

    struct Case {
        const char *key;
        const char *typed;
        Json stored;
        const char *readsAfterwards;
        const char *message;
    };
    // The cases run in order on one card, and each begins with a cleared field. That is why "abc"
    // leaves the earn rate at its default of 10 and not at the 2.5 from the case before. Typing
    // "2.5" as a coin price stores 2.0 from the first key, and the rest is refused.
    const Case cases[] = {
        {"coin_price", "5", Json(5.0), "5", ""},
        // What is no coin count keeps its text and message; the count stays what the cleared
        // field gave on the way (its default).
        {"coin_price", "x", Json(0.0), "x", "Enter a number, like 1,250.50"},
        {"coin_price", "-3", Json(0.0), "-3", "Enter 0 or more"},
        {"coin_price", "2.5", Json(2.0), "2.5", "Enter a whole number"},
        {"coin_price", "", Json(0.0), "0", ""},
        {"earn_rate", "2.5", Json(2.5), "2.5", ""},
        {"earn_rate", "abc", Json(10.0), "abc", "Enter a number, like 1,250.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        type(field(c.key), QString::fromUtf8(c.typed));
        ASSERT_TRUE(waitFor([&](const auto &s) {
            const Json &stored = s.data().at("coin_config");
            // The JSON library treats 5 and 5.0 as equal, so the type is checked separately to
            // make sure the amounts are stored as floating-point numbers.
            return stored.contains(c.key) && stored.at(c.key) == c.stored && stored.at(c.key).is_number_float();
        }));
        leave(field(c.key));
        EXPECT_EQ(field(c.key)->text(), QString::fromUtf8(c.readsAfterwards));
        EXPECT_EQ(field(c.key)->validationText(), QString::fromUtf8(c.message));
    }
    QTest::mouseClick(toggle("earnOnCashSwitch"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return !s.data().at("coin_config").value("earn_coins_on_cash", true); }));
    EXPECT_TRUE(field("earn_rate")->isHidden());
    // The whole object is compared, so an extra key or a lost one would fail. The earn rate stays
    // stored although its field is now hidden.
    EXPECT_EQ(data().at("coin_config"),
              (Json{{"cash_price", 3}, {"coin_enabled", true}, {"coin_price", 0.0}, {"earn_rate", 10.0},
                    {"earn_coins_on_cash", false}}));
    EXPECT_DOUBLE_EQ(*stored("selling_price"), 10.0) << "nothing ties the coin price to the selling price";
}

TEST_F(PricingCardTest, OnlyTheSellingPriceCarriesThePriceMark) {
    openCard();
    EXPECT_FALSE(field("selling_price")->hasError());
    // The error is filed under "price", while the field's data key is "selling_price". The other
    // two prices must not react to it, and "name" belongs to no field checked here.
    errors = {QStringLiteral("price"), QStringLiteral("name")};
    redraw();
    EXPECT_TRUE(field("selling_price")->hasError());
    EXPECT_FALSE(field("compare_at_price")->hasError());
    EXPECT_FALSE(field("cost_price")->hasError());
    EXPECT_EQ(field("selling_price")->endMark(), "suffix") << "the currency pill stays at the field's end";
    errors.clear();
    redraw();
    EXPECT_FALSE(field("selling_price")->hasError());
}

TEST_F(PricingCardTest, ShowsItsTextsInBothLanguagesAndItsLookInBothCurrencies) {
    storeSettings(pricingSettings(usd));
    openCard(Json{{"selling_price", 10.0}, {"compare_at_price", 12.0}, {"cost_price", 6.0}});
    const QStringList english = visibleTexts();
    for (const char *text : {"Pricing", "This product has variants", "Coin payment", "Accept coins", "Selling price",
                             "៛41,000  (1 USD = 4,100 ៛)"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(text))) << text;
    testing_support::saveScreenshot(host, QStringLiteral("create_pricing_card_usd.png"));
    QTest::mouseClick(pill(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedSettings().priceInputCurrency == khr; }));
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(host, QStringLiteral("create_pricing_card_khr.png"));

    // The texts change before the new card is made, so it is built in Khmer from the start. The
    // stored prices remain in the data, but the variants switch decides what is drawn.
    useTexts(QStringLiteral("km"));
    openCard(Json{{"hasVariants", true},
                  {"variants", Json::array({Json{{"_localId", "l-1"}, {"sku", "MUG-RED"}, {"price", 4.5}, {"stock", 12},
                                                 {"attributes", {{"colour", "ក្រហម"}}}}})}});
    QCoreApplication::processEvents();
    const QStringList khmer = visibleTexts();
    for (const char *text : {"តម្លៃ", "ផលិតផលនេះមានប្រភេទរង"})
        EXPECT_TRUE(khmer.contains(QString::fromUtf8(text))) << text;
    // The expected label is looked up by its key in the current language, so this check follows
    // the shipped text if its wording changes.
    EXPECT_TRUE(khmer.contains(i18n(QStringLiteral("product.edit.variants.field_stock"))));
    // An untranslated text would show up as its raw key, and these keys start with "product.".
    // Going through all visible labels catches a missing translation that the two fixed texts
    // above would not.
    for (const QString &text : khmer) {
        EXPECT_FALSE(text.startsWith(QStringLiteral("product."))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("coming in a later version"))) << text.toStdString();
    }
    testing_support::saveScreenshot(host, QStringLiteral("create_pricing_card_variants_km.png"));
}

} // namespace create_pricing_testing

