// The delivery configuration page in a window against the stand-in, signed in as the platform
// administrator: the untouched save's exact body, area rules made through the dialog's cascade,
// overlapping district loads, editing a stored commune rule, filling and clearing, validation,
// removal while the first load is held, and the screenshots.

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "feature/delivery_config/data/cambodia_provinces.h"
#include "feature/delivery_config/data/delivery_config_repository_impl.h"
#include "feature/delivery_config/presentation/delivery_config_cubit.h"
#include "feature/delivery_config/presentation/pages/area_price_rules_section.h"
#include "feature/delivery_config/presentation/pages/area_rule_dialog.h"
#include "feature/delivery_config/presentation/pages/delivery_config_page.h"
#include "feature/product/product_screens_fixture.h"
#include "support/recorded_requests.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace delivery_config;
using testing_support::waitUntil;

namespace delivery_config_page_test {

// Shared ground for the tests below: the administrator is signed in before a test body starts, and
// the page is opened by the test itself, so that a document can be put in place or answers held
// first. `form()` and `state()` go through `page`, so `openPage()` has to run before them.
struct DeliveryScreen : product_testing::ProductScreens {
    // Borrowed, not owned: the page is built with the parent the navigator hands in. After
    // `navigator->pop()` it must not be used until `openPage()` sets it again.
    DeliveryConfigPage *page = nullptr;

    // The session is changed between `stopScreens()` and `startScreens()`, so the screens a test
    // uses are started with the administrator signed in. The seller test repeats the same three
    // steps.
    void SetUp() override {
        ProductScreens::SetUp();
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        const auto admin = testing_support::demo::admin();
        // Two waits, one inside the other: the inner one gets the login's answer, the outer one
        // lets the session take it in. Both must be over before the screens start again. The
        // administrator logs in without a store, unlike the seller further down.
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({admin.identifier, admin.password, std::nullopt}))));
        startScreens();
    }

    // Pushes a new page and returns once its first load has ended. A load that takes too long is
    // reported as a failure but does not stop the test, because EXPECT only records it.
    DeliveryConfigPage *openPage(QSize size = {1440, 900}) {
        host->resize(size);
        page = qobject_cast<DeliveryConfigPage *>(navigator->push(
            PageRoute{{QStringLiteral("/delivery-config"), {}}, [](QWidget *parent) { return new DeliveryConfigPage(parent); }}));
        // An error ends the wait as well as a loaded document, since the seller test opens the
        // page expecting a refusal. Tests that need the form rely on the load having succeeded.
        EXPECT_TRUE(waitUntil([this] {
            const auto status = page->cubit()->state().status;
            return status == DeliveryConfigStatus::loaded || status == DeliveryConfigStatus::error;
        }));
        return page;
    }
    // Null while the body shows the error view, so it can only be followed after a load that
    // worked.
    DeliveryConfigForm *form() const { return page->body()->form(); }
    const DeliveryConfigState &state() const { return page->cubit()->state(); }

    QList<standin::RecordedRequest> puts() const { return testing_support::requestsTo(standin, "PUT", "admin/delivery-config"); }

    // Clicks save and waits for the holder to settle; the body of the PUT it caused, if any.
    std::optional<Json> save() {
        // Counted before the click, so that the body of an earlier save is not handed back as the
        // answer to this one.
        const auto before = puts().size();
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // A save that starts emits saving at once; one refused by validation sends nothing.
        if (state().status != DeliveryConfigStatus::saving) return std::nullopt;
        // A failed save leaves the saving state too. A returned body therefore shows that a
        // request went out, not that the server accepted it.
        waitUntil([&] { return state().status != DeliveryConfigStatus::saving; });
        if (puts().size() == before) return std::nullopt;
        return Json::parse(puts().last().body.toStdString());
    }

    // Without an index the dialog starts a new rule; with one it edits the rule at that position
    // in `areaRules()`.
    AreaRuleDialog *openDialog(std::optional<int> index) {
        auto *dialog = form()->rulesSection()->showRuleDialog(index);
        // The sheet is brought to its final place at once, because the tests click in it and
        // measure positions, and a running animation would shift both.
        if (auto *sheet = ModalSheet::of(dialog)) sheet->finishAnimationForTesting();
        QCoreApplication::processEvents();
        return dialog;
    }
    // Stands for a choice made by the user. `setCurrentIndex` does not emit `activated`, which Qt
    // keeps for user action, so it is emitted by hand; the row must be set first so that a
    // listener reads the new choice.
    static void pick(QComboBox *box, int index) {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Turns an area id into a row for `pick()`, which holds while the box lists the areas in the
    // same order with no extra row on top. An unknown id gives -1, and a combo box takes that as
    // no choice.
    static int indexOfArea(const QList<KhArea> &areas, const QString &id) {
        for (int i = 0; i < areas.size(); ++i)
            if (areas.at(i).id == id) return i;
        return -1;
    }

    QStringList messages() const { return testing_support::appMessageTexts(host); }

    // Stores through the repository, so the document passes the same request path as a save from
    // the page.
    void storeDocument(const char *text) {
        auto repo = std::make_shared<DeliveryConfigRepositoryImpl>(api);
        testing_support::await(repo->upsertConfig(Json::parse(text)));
        // The PUT that stored the document is forgotten, so that `puts()` holds only what the page
        // itself sends.
        standin.clearRequests();
    }
    // A document the server kept from before it checked areas, put in place as it is.
    void keepDocument(const char *text) {
        // Written straight to the store, past the HTTP path: no request is recorded and the areas
        // and days are taken as they are. Call it before `openPage()`, because the page reads the
        // document when it loads.
        standin.server().backend().documents().create(QStringLiteral("delivery_configs"), Json::parse(text));
    }
};

} // namespace delivery_config_page_test

using namespace delivery_config_page_test;

// The body is compared as text and not as parsed JSON, so the order of the keys and the written
// form of the numbers are pinned too: 1.0, not 1.
TEST_F(DeliveryScreen, UntouchedSaveSendsTheDefaultsExactly) {
    openPage();
    ASSERT_EQ(page->body()->bodyMode(), "form") << "no document yet: the form with its defaults";
    const auto get = testing_support::requestsTo(standin, "GET", "admin/delivery-config");
    // Fatal on purpose, since the lines below read the first entry of this list.
    ASSERT_EQ(get.size(), 1);
    EXPECT_EQ(testing_support::queryValue(get.first(), "platform"), "mobile");
    EXPECT_EQ(testing_support::queryValue(get.first(), "country"), "KH");
    EXPECT_EQ(form()->deliveryMode(), "base");
    // `isVisibleTo` asks whether the card would show if the page did, so the answer does not
    // depend on the state of the window around it.
    EXPECT_FALSE(form()->rulesCard()->isVisibleTo(page));
    EXPECT_EQ(form()->baseFeeField()->label()->text(), "Base Delivery Fee ($)");
    EXPECT_EQ(form()->previewBase()->text(), "Base fee: $1.00");
    EXPECT_EQ(form()->previewThreshold()->text(), "Free shipping on orders ≥ $25.00");
    EXPECT_EQ(form()->codTitle()->text(), "COD Enabled");
    // The fields show whole amounts without a fraction, while the same values go out as 0.0, 5.0
    // and 200.0 in the body below.
    for (const auto &[field, text] : {std::pair{form()->codFeeField(), "0"}, std::pair{form()->minOrderField(), "5"},
                                      std::pair{form()->maxOrderField(), "200"}})
        EXPECT_EQ(field->text(), text);

    const auto body = save();
    ASSERT_TRUE(body);
    EXPECT_EQ(puts().last().body,
              R"({"platform":"mobile","country":"KH","delivery_mode":"base","base_delivery_fee":1.0,"free_shipping_threshold":25.0,)"
              R"("cod_fee":0.0,"cod_min_order":5.0,"cod_max_order":200.0,"cod_enabled":true,"cod_available_provinces":[],)"
              R"("area_price_rules":[]})");
    EXPECT_EQ(state().status, DeliveryConfigStatus::loaded);
    EXPECT_TRUE(waitUntil([&] { return messages().contains("Delivery configuration saved successfully"); }));
}

// Builds one province rule and one commune rule by hand and follows them from the dialog to the
// tiles, the province count and the saved body.
TEST_F(DeliveryScreen, RulesMadeThroughTheDialogCascadeAreSaved) {
    openPage();
    QTest::mouseClick(form()->modeButton("area"), Qt::LeftButton);
    EXPECT_TRUE(form()->rulesCard()->isVisibleTo(page));
    EXPECT_EQ(form()->baseFeeField()->label()->text(), "Base / Fallback Fee ($)");
    auto *section = form()->rulesSection();
    EXPECT_EQ(section->fillButton()->text(), "Fill all provinces");
    EXPECT_EQ(section->countLabel()->text(), "0 / 25 provinces configured");
    EXPECT_FALSE(section->clearButton()->isVisibleTo(page));

    // A province rule: Kandal with its distance; nothing is loaded for a province.
    AreaRuleDialog *dialog = openDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // The row is a position in the province table, not an id: row 7 is Kandal, which is saved with
    // the id 08, and row 11 is Phnom Penh, whose id is 12.
    pick(dialog->provinceBox(), 7);
    EXPECT_EQ(dialog->distanceLabel()->text(), "18 km from Phnom Penh");
    // What is typed stays; text that is no fee says so and keeps Save off until it is mended.
    QTest::keyClicks(dialog->feeField(), "2x");
    EXPECT_EQ(dialog->feeField()->text(), "2x");
    EXPECT_EQ(dialog->feeMessage()->text(), "Enter a number, like 1,250.50");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->feeField(), Qt::Key_Backspace);
    // The text goes from "2" to "2.5.", where the second point makes it no number, and the next
    // Backspace leaves the valid "2.5".
    QTest::keyClicks(dialog->feeField(), ".5.");
    EXPECT_EQ(dialog->feeField()->text(), "2.5.");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->feeField(), Qt::Key_Backspace);
    EXPECT_EQ(dialog->feeMessage()->text(), "");
    QTest::keyClick(dialog->feeField(), Qt::Key_Home);
    // Typed at the front, the minus makes "-2.5": a number, but below zero, so the message is
    // about the range and not the format. Home and Delete then take it off again.
    QTest::keyClick(dialog->feeField(), Qt::Key_Minus);
    EXPECT_EQ(dialog->feeMessage()->text(), "Enter 0 or more");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->feeField(), Qt::Key_Home);
    QTest::keyClick(dialog->feeField(), Qt::Key_Delete);
    EXPECT_EQ(dialog->feeField()->text(), "2.5");
    // Days are optional: two spaces count as nothing entered, so Save stays on and the saved rule
    // has no `estimated_days` key.
    QTest::keyClicks(dialog->daysField(), "  ");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // The province table is already at hand, so a province rule needs no request; districts are
    // fetched only for the narrower types.
    EXPECT_EQ(testing_support::requestsTo(standin, "GET", "addresses/districts").size(), 0);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_EQ(form()->areaRules().size(), 1);
    EXPECT_EQ(section->tiles().first()->badgeText(), "Province");
    EXPECT_EQ(section->tiles().first()->chipTexts(), (QStringList{"$2.50", "18 km"})) << "blank days are none";
    EXPECT_EQ(section->countLabel()->text(), "1 / 25 provinces configured");
    EXPECT_EQ(section->fillButton()->text(), "Add missing");

    // A commune rule: province, then the type loads its districts, the district its communes.
    dialog = openDialog(std::nullopt);
    pick(dialog->provinceBox(), 11);
    EXPECT_EQ(dialog->distanceLabel()->text(), "") << "Phnom Penh shows no distance";
    QTest::mouseClick(dialog->typeButton("commune"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->districts().isEmpty(); }));
    EXPECT_EQ(dialog->communeDropdown()->box()->placeholderText(), "Select a district first");
    EXPECT_FALSE(dialog->communeDropdown()->box()->isEnabled());
    // Ids are built by prefix: province 12, district 1201, commune 120101. The row is looked up by
    // id, so the test does not depend on where the server puts the district in its list.
    pick(dialog->districtDropdown()->box(), indexOfArea(dialog->districts(), "1201"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->communes().isEmpty(); }));
    EXPECT_EQ(dialog->communeDropdown()->box()->itemText(0), QStringLiteral("Tonle Basak (ទន្លេបាសាក់)"));
    EXPECT_FALSE(dialog->saveButton()->isEnabled()) << "no commune and no fee yet";
    pick(dialog->communeDropdown()->box(), indexOfArea(dialog->communes(), "120101"));
    // Zero is a valid fee and differs from an empty field: the chip shows $0.00 and the body
    // carries 0.0.
    QTest::keyClicks(dialog->feeField(), "0");
    // The blanks around the days are trimmed: " 1-2 " becomes "1-2" in both the chip and the body.
    QTest::keyClicks(dialog->daysField(), " 1-2 ");
    // Choosing a chip writes `cod_enabled` into the rule. The Kandal rule, where neither chip was
    // touched, is saved without that key.
    QTest::mouseClick(dialog->codPicker()->chip(false), Qt::LeftButton);
    EXPECT_EQ(dialog->resolvedAreaId(), "120101");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_EQ(form()->areaRules().size(), 2);
    EXPECT_EQ(section->tiles().at(1)->badgeText(), "Commune");
    EXPECT_EQ(section->tiles().at(1)->chipTexts(), (QStringList{"$0.00", "COD OFF", "1-2 days"}));
    EXPECT_EQ(section->countLabel()->text(), "1 / 25 provinces configured") << "communes never count";

    // Hidden in base mode, still sent.
    QTest::mouseClick(form()->modeButton("base"), Qt::LeftButton);
    const auto body = save();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->at("delivery_mode"), "base");
    // The first rule also shows that values left unset are left out of the JSON, not sent as null.
    EXPECT_EQ(body->at("area_price_rules").dump(),
              R"([{"area_type":"province","area_id":"08","area_name":"Kandal","fee":2.5},)"
              R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":0.0,"cod_enabled":false,"estimated_days":"1-2"}])");
}

// The distance line keeps its place while blank: a province that shows one moves nothing below it.
TEST_F(DeliveryScreen, TheDistanceLineMovesNothingWhenItAppears) {
    openPage();
    QTest::mouseClick(form()->modeButton("area"), Qt::LeftButton);
    AreaRuleDialog *dialog = openDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    // Layout changes are posted as events, so they are delivered before the position is read;
    // otherwise the old place would be measured and a shift could go unseen.
    const auto feeAt = [dialog] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return dialog->feeField()->mapTo(dialog, QPoint(0, 0));
    };
    const QPoint before = feeAt();
    ASSERT_EQ(dialog->distanceLabel()->text(), "");
    // The third round matters: it goes from a blank line back to a shown one, the other way from
    // the second.
    for (const int province : {7, 11, 7}) {  // Kandal with its distance, Phnom Penh without, Kandal again
        pick(dialog->provinceBox(), province);
        EXPECT_EQ(feeAt(), before) << province;
    }
    EXPECT_EQ(dialog->distanceLabel()->text(), "18 km from Phnom Penh");
    EXPECT_TRUE(dialog->distanceLabel()->isVisibleTo(dialog));
}

// Two district requests are kept open at once, for Phnom Penh and then Kandal. Only the answer for
// the province now chosen may fill the list.
TEST_F(DeliveryScreen, AnOlderDistrictAnswerNeverFillsTheList) {
    openPage();
    QTest::mouseClick(form()->modeButton("area"), Qt::LeftButton);
    AreaRuleDialog *dialog = openDialog(std::nullopt);
    QTest::mouseClick(dialog->typeButton("district"), Qt::LeftButton);
    EXPECT_EQ(dialog->districtDropdown()->box()->placeholderText(), "Select a province first");
    // Set before the province is picked; otherwise the first answer could arrive before the second
    // request exists and nothing would overlap.
    standin.holdAnswers("addresses/districts");
    pick(dialog->provinceBox(), 11);  // Phnom Penh
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(dialog->districtsLoading());
    EXPECT_FALSE(dialog->districtDropdown()->box()->isEnabled());
    EXPECT_TRUE(dialog->districtDropdown()->spinner()->isVisibleTo(dialog));
    pick(dialog->provinceBox(), 7);  // Kandal
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !dialog->districtsLoading(); }));
    // Gives the older answer time to arrive after the list is filled. Without this pause the
    // checks could pass before it had a chance to overwrite anything.
    QTest::qWait(100);
    ASSERT_EQ(dialog->districts().size(), 2);
    // Kandal's districts start with 08, so a single 12 here would mean that the Phnom Penh answer
    // got in.
    for (const auto &district : dialog->districts()) EXPECT_TRUE(district.id.startsWith("08")) << district.id.toStdString();

    // From commune back to district: the districts stay, the choice and the communes go.
    QTest::mouseClick(dialog->typeButton("commune"), Qt::LeftButton);
    pick(dialog->districtDropdown()->box(), 1);
    ASSERT_TRUE(waitUntil([&] { return !dialog->communes().isEmpty(); }));
    QTest::mouseClick(dialog->typeButton("district"), Qt::LeftButton);
    EXPECT_EQ(dialog->districts().size(), 2);
    EXPECT_FALSE(dialog->district());
    EXPECT_TRUE(dialog->communes().isEmpty());
    // Cancel leaves the form's rules as they were, here empty.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(form()->areaRules().isEmpty());
}

// The stored rule holds only the commune id, and the dialog has to find the levels above it:
// 120202 leads to province 12, then district 1202, then the commune itself.
TEST_F(DeliveryScreen, EditingAStoredCommuneRuleRestoresItsCascade) {
    keepDocument(R"({"platform":"mobile","country":"KH","delivery_mode":"area","base_delivery_fee":1.5,)"
                  R"("free_shipping_threshold":0.0,"cod_fee":0.0,"cod_min_order":5.0,"cod_max_order":200.0,"cod_enabled":false,)"
                  R"("cod_available_provinces":[],"area_price_rules":[)"
                  R"({"area_type":"commune","area_id":"120202","area_name":"Wat Phnom","fee":2.0,"cod_enabled":true},)"
                  R"({"area_type":"district","area_id":"1299","area_name":"Gone","fee":1.0},)"
                  R"({"area_type":"province","area_id":"99","area_name":"Nowhere","fee":1.0}]})");
    openPage();
    EXPECT_EQ(form()->deliveryMode(), "area");
    EXPECT_EQ(form()->baseFeeField()->text(), "1.5");
    // A threshold of 0 means that free shipping is off, not that every order ships free.
    EXPECT_EQ(form()->previewThreshold()->text(), "Free shipping disabled (threshold = $0)");
    EXPECT_EQ(form()->codTitle()->text(), "COD Disabled");
    EXPECT_FALSE(form()->codFields()->isVisibleTo(page));
    // Rules whose area can no longer be found are still kept in the form, so a save does not drop
    // them silently.
    ASSERT_EQ(form()->areaRules().size(), 3);

    AreaRuleDialog *dialog = openDialog(0);
    // The commune is the last step of the cascade, set after the districts and then the communes
    // have loaded, so waiting for it covers the province and the district as well.
    ASSERT_TRUE(waitUntil([&] { return dialog->commune().has_value(); }));
    EXPECT_EQ(dialog->province(), findProvinceById("12"));
    EXPECT_EQ(dialog->district()->id, "1202");
    EXPECT_EQ(dialog->commune()->id, "120202");
    EXPECT_EQ(dialog->feeField()->text(), "2.0");
    EXPECT_EQ(dialog->codOverride(), std::optional<bool>(true));
    EXPECT_TRUE(dialog->codPicker()->chip(true)->isChecked());
    // The field starts at "2.0" and the key is added at its end, giving "2.05". The rule must take
    // the new fee and keep its area.
    QTest::keyClicks(dialog->feeField(), "5");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(form()->areaRules().at(0).fee, 2.05);
    EXPECT_EQ(form()->areaRules().at(0).areaId, "120202");

    // A district the server no longer lists stays unchosen; a province not in the table too.
    dialog = openDialog(1);
    // Waits for the loading to end, not for a district, because 1299 is not among the four the
    // server returns and no choice will come.
    ASSERT_TRUE(waitUntil([&] { return !dialog->districtsLoading(); }));
    EXPECT_EQ(dialog->districts().size(), 4);
    EXPECT_FALSE(dialog->district());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    dialog = openDialog(2);
    // The id 99 matches no row of the province table, so the dialog opens with no province chosen.
    EXPECT_EQ(dialog->province(), nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);

    // With COD off its empty fields do not block the save, and the defaults go.
    form()->codFeeField()->setText("");
    form()->minOrderField()->setText("");
    const auto body = save();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->at("cod_fee").dump(), "0.0");
    // The emptied field goes out as the default 5.0, as the comment above the edits says; the
    // hidden field does not turn into 0 or null.
    EXPECT_EQ(body->at("cod_min_order").dump(), "5.0");
    EXPECT_EQ(body->at("area_price_rules").at(0).at("fee"), 2.05);
}

// Runs through the bulk actions first, then the checks on save, then the platform and country, on
// one form whose state carries over from step to step.
TEST_F(DeliveryScreen, FillClearValidateAndScope) {
    openPage();
    QTest::mouseClick(form()->modeButton("area"), Qt::LeftButton);
    form()->baseFeeField()->setText("");
    // An empty fee is read in two ways: the preview shows it as $0.00, while filling the provinces
    // uses 1.
    EXPECT_EQ(form()->previewBase()->text(), "Base fee: $0.00");
    QTest::mouseClick(form()->rulesSection()->fillButton(), Qt::LeftButton);
    ASSERT_EQ(form()->areaRules().size(), 25);
    EXPECT_EQ(form()->areaRules().last().fee, 1.0) << "an empty base fee fills at 1";
    EXPECT_EQ(form()->rulesSection()->countLabel()->text(), "25 / 25 provinces configured");
    EXPECT_TRUE(form()->rulesSection()->clearButton()->isVisibleTo(page));
    // Removing one tile takes away just that rule, 25 to 24, before Clear empties the rest.
    QTest::mouseClick(form()->rulesSection()->tiles().at(3)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(form()->areaRules().size(), 24);
    QTest::mouseClick(form()->rulesSection()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(form()->areaRules().isEmpty());
    EXPECT_TRUE(form()->rulesSection()->emptyLabel()->isVisibleTo(page));

    // Shown fields are validated on save; nothing is sent while one fails.
    struct Case {
        // Two inputs and the message expected under each; an empty expected text means that the
        // field shows no error.
        const char *base, *codFee, *baseError, *codError;
    };
    // The cases separate a missing value, text that is no number and a number below zero. The
    // second fails in both fields at once, so both messages must show together. In the last,
    // "abc3.5" is refused as a whole and not read as 3.5.
    for (const Case c : {Case{"", "1", "Delivery fee is required", ""}, Case{".", "", "Enter a number, like 1,250.50", "COD fee is required"},
                         Case{"1", ".", "", "Enter a number, like 1,250.50"}, Case{"-5", "1", "Enter 0 or more", ""},
                         Case{"1", "abc3.5", "", "Enter a number, like 1,250.50"}}) {
        form()->baseFeeField()->setText(c.base);
        form()->codFeeField()->setText(c.codFee);
        EXPECT_FALSE(save()) << c.base;
        EXPECT_EQ(form()->baseFeeField()->errorLabel()->text(), c.baseError);
        EXPECT_EQ(form()->codFeeField()->errorLabel()->text(), c.codError);
    }
    EXPECT_TRUE(puts().isEmpty());

    // Scope goes with the save only; the next visit shows mobile and KH again.
    form()->baseFeeField()->setText("2");
    form()->codFeeField()->setText("0");
    QTest::mouseClick(form()->platformButton("web"), Qt::LeftButton);
    // Row 2 is the country sent as SG, as the body below shows.
    pick(form()->countryBox(), 2);
    const auto body = save();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->at("platform"), "web");
    EXPECT_EQ(body->at("country"), "SG");
    EXPECT_EQ(form()->platform(), "web") << "the refill keeps the choice";
    // Popping ends this page's life, and the `openPage()` that follows builds a new one, so the
    // scope shown next comes from the defaults and not from the old form.
    navigator->pop();
    QCoreApplication::processEvents();
    openPage();
    EXPECT_EQ(form()->platform(), "mobile");
    EXPECT_EQ(form()->country(), "KH");
    EXPECT_EQ(form()->baseFeeField()->text(), "1") << "the KH mobile document is still unsaved";
}

// A minimum order above the maximum and days that end before they start are the form's own
// checks: said under their field in the language shown, rechecked on each key, nothing sent.
TEST_F(DeliveryScreen, RulesAcrossFieldsAreSaidUnderTheFieldBeforeAnythingIsSent) {
    openPage();
    auto *minimum = form()->minOrderField();
    QLabel *limits = form()->codRangeMessage();
    // Replaces the text by real key presses, so the field reacts as it does to typing and the
    // check on each key is part of the test.
    const auto retype = [](QLineEdit *edit, const char *text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    // Where a control stands once the layout has settled.
    const auto settledAt = [](QWidget *widget, QWidget *in) {
        QPoint at(-1, -1);
        for (int pass = 0; pass < 20 && at != widget->mapTo(in, QPoint(0, 0)); ++pass) {
            at = widget->mapTo(in, QPoint(0, 0));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        return at;
    };
    // 250 is above the default maximum of 200, while each field on its own is valid.
    retype(minimum->edit(), "250");
    const QPoint saveAt = settledAt(form()->saveButton(), form());
    EXPECT_FALSE(save());
    EXPECT_TRUE(puts().isEmpty());
    const QString english = i18n(QStringLiteral("delivery_config.validation.cod_min_above_max"));
    // Makes sure that the text is a real translation; with the bare key on both sides, the
    // comparison below would prove nothing.
    ASSERT_NE(english, QStringLiteral("delivery_config.validation.cod_min_above_max"));
    EXPECT_EQ(limits->text(), english);
    EXPECT_EQ(settledAt(form()->saveButton(), form()), saveAt) << "the message moves nothing";
    // The message is already showing when the language changes, so it has to be translated again
    // without another save.
    useLanguage(QStringLiteral("km"));
    EXPECT_EQ(limits->text(), i18n(QStringLiteral("delivery_config.validation.cod_min_above_max")));
    EXPECT_NE(limits->text(), english);
    useLanguage(QStringLiteral("en"));
    // Typing on in either field rechecks: still above, then mended by the maximum.
    QTest::keyClick(minimum->edit(), Qt::Key_Backspace);
    QTest::keyClicks(minimum->edit(), "1");
    EXPECT_EQ(limits->text(), english);
    // Adding a zero turns the maximum from 200 into 2000. That is above 251, so editing the other
    // field clears the message under the pair.
    QTest::keyClicks(form()->maxOrderField()->edit(), "0");
    EXPECT_EQ(limits->text(), "");

    // The days of a rule: "3-2" ends before it starts; the dialog says so and keeps Add off.
    QTest::mouseClick(form()->modeButton("area"), Qt::LeftButton);
    AreaRuleDialog *dialog = openDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    pick(dialog->provinceBox(), 7);
    QTest::keyClicks(dialog->feeField(), "2");
    QLabel *days = dialog->daysMessage();
    // Measured before the bad days are typed, to show that the message takes no extra room when it
    // appears.
    const QPoint codAt = settledAt(dialog->codPicker(), dialog);
    QTest::keyClicks(dialog->daysField(), "3-2");
    EXPECT_EQ(days->text(), i18n(QStringLiteral("delivery_config.validation.days_end_before_start")));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(settledAt(dialog->codPicker(), dialog), codAt);
    // "3-2" loses its last digit and becomes "3-5", a range that ends after it starts, so the
    // dialog allows the rule.
    QTest::keyClick(dialog->daysField(), Qt::Key_Backspace);
    QTest::keyClicks(dialog->daysField(), "5");
    EXPECT_EQ(days->text(), "");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    const auto body = save();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->at("cod_min_order"), 251.0);
    EXPECT_EQ(body->at("cod_max_order"), 2000.0);
    EXPECT_EQ(body->at("area_price_rules").at(0).at("estimated_days"), "3-5");
}

// A rule kept from before the days were checked stops the save too, said where base mode shows it.
TEST_F(DeliveryScreen, AKeptRuleWhoseDaysEndBeforeTheyStartStopsTheSave) {
    // Kept directly, as the range "4-1" is one that the dialog would not let a user add.
    keepDocument(R"({"platform":"mobile","country":"KH","delivery_mode":"base","base_delivery_fee":1.0,)"
                 R"("free_shipping_threshold":0.0,"cod_fee":0.0,"cod_min_order":5.0,"cod_max_order":200.0,"cod_enabled":true,)"
                 R"("cod_available_provinces":[],"area_price_rules":[)"
                 R"({"area_type":"province","area_id":"17","area_name":"Siem Reap","fee":2.0,"estimated_days":"4-1"}]})");
    openPage();
    EXPECT_FALSE(save());
    EXPECT_TRUE(puts().isEmpty());
    QLabel *rules = form()->rulesMessage();
    // Base mode hides the card with the rules, so the message has to stand where it can still be
    // seen.
    EXPECT_TRUE(rules->isVisibleTo(page));
    // The message names the area, here Siem Reap, so that the rule at fault can be found among
    // many.
    EXPECT_EQ(rules->text(), i18n(QStringLiteral("delivery_config.validation.rule_days"), {{QStringLiteral("area"), QStringLiteral("Siem Reap")}}));
}

// Covers two ways in which a first load does not end in a form: a refusal, which must offer a
// retry, and a page removed while its answer is still held back.
TEST_F(DeliveryScreen, FailedFirstLoadOffersRetryAndRemovalWhileHeldIsSafe) {
    // Signed in as a seller the administration path answers 403: the error view, no form.
    stopScreens();
    auth::AuthRepositoryImpl authRepo(api);
    const auto seller = testing_support::demo::seller();
    testing_support::await(session->setAuth(testing_support::await(
        authRepo.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
    startScreens();
    openPage();
    EXPECT_EQ(state().status, DeliveryConfigStatus::error);
    EXPECT_EQ(page->body()->bodyMode(), "error");
    ASSERT_TRUE(page->body()->errorView());
    EXPECT_FALSE(page->body()->errorView()->messageLabel()->text().isEmpty());
    EXPECT_EQ(page->body()->form(), nullptr);
    QTest::mouseClick(page->body()->errorView()->retryButton(), Qt::LeftButton);
    // The first GET came from opening the page, so a second one proves that the retry button
    // really asked again.
    EXPECT_TRUE(waitUntil([&] { return testing_support::requestsTo(standin, "GET", "admin/delivery-config").size() == 2; }));
    navigator->pop();

    standin.holdAnswers("admin/delivery-config");
    // A QPointer turns null when its widget is deleted, so the test can see the page go without
    // touching freed memory.
    QPointer<QWidget> shown = navigator->push(
        PageRoute{{QStringLiteral("/delivery-config"), {}}, [](QWidget *parent) { return new DeliveryConfigPage(parent); }});
    // At least one and not exactly one: the wait above only showed that the retry's request had
    // arrived, so its answer may be held here as well.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(qobject_cast<DeliveryConfigPage *>(shown.data())->body()->bodyMode(), "loading");
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] {
        // Qt puts off `deleteLater` until control returns to the right event loop, which may not
        // happen inside a test's wait, so the deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
    // Released only after the page is gone, so the answer arrives with no page to show it. The
    // short wait then lets any late callback run before the depth is checked.
    EXPECT_GE(standin.releaseHeldAnswers(), 1);
    QTest::qWait(50);
    EXPECT_EQ(navigator->depth(), 1);
}

// Takes the page in two languages and two sizes, four pictures, and the dialog once per language
// at the wide size, two more.
TEST_F(DeliveryScreen, Screenshots) {
    storeDocument(R"({"platform":"mobile","country":"KH","delivery_mode":"area","base_delivery_fee":1.5,)"
                  R"("free_shipping_threshold":30.0,"cod_fee":0.5,"cod_min_order":5.0,"cod_max_order":150.0,"cod_enabled":true,)"
                  R"("cod_available_provinces":[],"area_price_rules":[)"
                  R"({"area_type":"province","area_id":"12","area_name":"Phnom Penh","fee":1.0,"estimated_days":"1"},)"
                  R"({"area_type":"province","area_id":"17","area_name":"Siem Reap","fee":2.5,"cod_enabled":false,"estimated_days":"2-3"},)"
                  R"({"area_type":"district","area_id":"1201","area_name":"Chamkar Mon","fee":0.75,"cod_enabled":true},)"
                  R"({"area_type":"commune","area_id":"120101","area_name":"Tonle Basak","fee":0.5}]})");
    for (const char *language : {"en", "km"}) {
        useLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            openPage(size);
            ASSERT_EQ(page->body()->bodyMode(), "form");
            // The rules at the top of the view.
            auto *scroll = form()->findChild<QScrollArea *>(QStringLiteral("deliveryScroll"));
            ASSERT_TRUE(scroll);
            QCoreApplication::processEvents();
            // The card's y is taken within the scrolled content and not the window, so it can
            // serve directly as the scroll value; the 16 taken off leaves a small gap above the
            // card.
            scroll->verticalScrollBar()->setValue(form()->rulesCard()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
            QTest::qWait(100);
            screenshot(QStringLiteral("delivery_config_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(QLatin1String(language)));
            if (size.width() == 1440) {
                // Index 2 is the district rule for Chamkar Mon. The wait holds the picture back
                // until its district has loaded and is chosen.
                AreaRuleDialog *dialog = openDialog(2);
                ASSERT_TRUE(waitUntil([&] { return dialog->district().has_value(); }));
                QTest::qWait(100);
                screenshot(QStringLiteral("delivery_rule_dialog_%1.png").arg(QLatin1String(language)));
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            }
            // The page is removed after each picture, so the next round opens a new one at its own
            // size.
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
}
