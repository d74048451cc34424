/*
 * The real form page is pushed into a window and driven through its fields and buttons, while the
 * server records what it sends. A test opens the form, fills it or applies a picked place, saves,
 * and then compares the request body, the saved signal, the messages shown and the navigator's
 * depth. Saving is asynchronous, so a test has to wait for the signal or the bloc's state before
 * it looks at results. Opening again replaces both the page pointer and the signal spy, so those
 * refer to the latest form.
 */
#include "location_fixture.h"

#include "core/i18n/i18n.h"
#include "core/platform/geolocation.h"
#include "core/platform/plugin_registry.h"
#include "core/services/geocoding_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/overlay_host.h"
#include "feature/location/data/location_json.h"
#include "feature/location/presentation/location_form_bloc.h"
#include "feature/location/presentation/location_form_page.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest/QTest>

namespace location_form_test {

using location::LocationFormPage;
using testing_support::waitUntil;

class LocationFormScreen : public location_testing::LocationScreenTest {
protected:
    void open(std::optional<location::LocationModel> edited = std::nullopt, QSize size = {1440, 900}) {
        showWindow(size);
        LocationFormPage::Options options;
        options.repository = repo;
        options.geocoding = std::make_shared<GeocodingService>(config.addressSearchUrl);
        options.map.tileUrlTemplate = tileTemplate();
        options.map.packageId = QStringLiteral("test.orvane.form");
        options.map.cacheDirectory = tileCache.path();
        page = qobject_cast<LocationFormPage *>(navigator->push(PageRoute{
            {QStringLiteral("/location-form"), {}},
            [=](QWidget *parent) { return new LocationFormPage(edited, parent, options); }}));
        ASSERT_TRUE(page);
        // A new spy for each opened form, so its count starts at zero again even when a test opens
        // several.
        saved = std::make_unique<QSignalSpy>(page.data(), &LocationFormPage::saved);
        settle();
    }
    CustomTextField *field(const char *name) const { return page->findChild<CustomTextField *>(QString::fromLatin1(name)); }
    void fill(const QString &name, const QString &address) {
        field("locationName")->setText(name);
        field("locationAddressLine1")->setText(address);
    }
    // Returns once the click is handled, which is before the server has answered.
    void save() {
        page->findChild<PrimaryElevatedButton *>(QStringLiteral("locationSaveButton"))->click();
        settle();
    }
    // Searches from the newest request back, so a test that saves several times reads its latest
    // body. With no request of that method it returns a null value, on which at() throws.
    Json lastBody(const QString &method) const {
        // Held in a variable because locationRequests() returns a new list at each call, and both
        // iterators have to come from the same one.
        const auto requests = locationRequests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->method == method) return Json::parse(it->body.toStdString());
        return Json();
    }
    // The label's text is read as HTML and turned into plain text, so it can be compared with a
    // translated string. Cards without such a label are passed over.
    QStringList messages(AppMessageType type) const {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(host)->cards())
            if (card->type() == type)
                if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        return texts;
    }

    // Becomes null by itself when the page is deleted, which the test of the removed page relies
    // on.
    QPointer<LocationFormPage> page;
    std::unique_ptr<QSignalSpy> saved;
};

// Spaces around the typed values are cut off: "  Riverside  " is sent as "Riverside". Fields left
// alone go out as empty strings, and a new location starts as active.
TEST_F(LocationFormScreen, CreatesWithNameAndAddressOnlyAndLeavesWithTheStoredLocation) {
    open();
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("locationNoLocation")));
    fill(QStringLiteral("  Riverside  "), QStringLiteral(" 12 Sisowath Quay "));
    save();
    ASSERT_TRUE(waitUntil([&] { return saved->size() == 1; }));
    // The whole object is compared, so an extra key, such as a latitude nobody picked, would fail
    // as well.
    EXPECT_EQ(lastBody(QStringLiteral("POST")),
              Json::parse(R"({"name":"Riverside","address_line1":"12 Sisowath Quay","city":"","state":"","country":"",
                              "postal_code":"","status":"active"})"));
    const auto stored = saved->at(0).at(0).value<location::LocationModel>();
    // The form had no id to begin with, so a filled one shows that the signal carries the server's
    // answer and not the typed values.
    EXPECT_FALSE(stored.id.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(messages(AppMessageType::success).contains(i18n(QStringLiteral("location.form.create_success"))));
}

// Three spaces count as blank just like an empty field, and both messages appear after one press
// instead of one at a time.
TEST_F(LocationFormScreen, BlankFieldsStopTheSaveWithTheirMessages) {
    open();
    fill(QStringLiteral("   "), QString());
    save();
    EXPECT_EQ(field("locationName")->errorText(), i18n(QStringLiteral("location.form.name_required")));
    EXPECT_EQ(field("locationAddressLine1")->errorText(), i18n(QStringLiteral("location.form.address1_required")));
    // Gives a request sent by mistake time to reach the server; checked at once, the list could be
    // empty merely because nothing had arrived yet.
    QTest::qWait(50);
    EXPECT_TRUE(locationRequests().isEmpty());
}

// The address line is put together as picked line, city, then region and country with a space
// between them. A part that is missing from the pick must not wipe out what the form already holds
// in its own field.
TEST_F(LocationFormScreen, APickedPlaceFillsTheAddressByItsRules) {
    struct Case {
        const char *name;
        location::PickedLocation picked;
        const char *expectedLine;
        const char *expectedCity;
        const char *expectedPostcode;
    };
    location::PickedLocation full{11.5, 104.9, QStringLiteral("Full place"), QStringLiteral("5 Street 7"),
                                  QStringLiteral("Phnom Penh"), QStringLiteral("Phnom Penh"), QStringLiteral("Cambodia"),
                                  QStringLiteral("120101")};
    // Uses both ways of being absent: the city has no value and the postcode is an empty string.
    // Both fields keep their earlier contents, "Earlier" and "99999". The earlier city is not
    // borrowed for the address line, which gets an empty place instead: "5 Street 7, , Phnom Penh
    // Cambodia".
    location::PickedLocation noCity = full;
    noCity.city.reset();
    noCity.postcode = QString();
    // Without a picked line the typed line stays exactly as it was, with no city or country added,
    // yet the city and postcode fields still take the picked values.
    location::PickedLocation noLine = full;
    noLine.addressLine1.reset();
    noLine.city = QStringLiteral("Kampot");
    const std::vector<Case> cases{
        {"full", full, "5 Street 7, Phnom Penh, Phnom Penh Cambodia", "Phnom Penh", "120101"},
        {"noCityKeepsTheEarlierOne", noCity, "5 Street 7, , Phnom Penh Cambodia", "Earlier", "99999"},
        {"noLineKeepsTheTypedOne", noLine, "Typed line", "Kampot", "120101"},
    };
    location::LocationModel earlier;
    // A seeded id, so that the PATCH finds a location on the server. The form starts from this
    // model and not from the server's copy, so what one case saved does not show in the next.
    earlier.id = location_testing::locationId(2);
    earlier.name = QStringLiteral("Store room 02");
    earlier.addressLine1 = QStringLiteral("Typed line");
    earlier.city = QStringLiteral("Earlier");
    earlier.postalCode = QStringLiteral("99999");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(earlier);
        page->applyPicked(c.picked);
        EXPECT_EQ(page->latitude(), 11.5);
        save();
        ASSERT_TRUE(waitUntil([&] { return saved->size() == 1; }));
        const Json body = lastBody(QStringLiteral("PATCH"));
        EXPECT_EQ(body.at("address_line1"), c.expectedLine);
        EXPECT_EQ(body.at("city"), c.expectedCity);
        EXPECT_EQ(body.at("postal_code"), c.expectedPostcode);
        EXPECT_EQ(body.at("latitude"), 11.5);
        // The form must be gone before the next case opens one; otherwise the pages would pile up
        // and the depth would no longer come back to 1.
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

// The form's switch knows only on and off, so a pending location shows as off and is saved as
// "inactive". The latitude of 95 lies past the limit of 90, which makes the server reject the
// save; the form then has to stay open with its contents and a button that can be pressed again.
TEST_F(LocationFormScreen, APendingLocationStartsSwitchedOffAndAFailedSaveKeepsTheForm) {
    // Starts from a complete location as the server sends it, then changes id and status, so the
    // other fields hold real values.
    location::LocationModel pending = location::locationModelFromJson(
        http.send("GET", QStringLiteral("locations/default"), std::nullopt, token).data());
    pending.id = location_testing::locationId(standin::seed::kLocationPending);
    pending.status = Status::pending;
    open(pending);
    EXPECT_FALSE(page->findChild<QCheckBox *>(QStringLiteral("locationActiveSwitch"))->isChecked());
    // A point the server refuses.
    page->applyPicked({95.0, 104.9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    save();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().status == location::LocationFormStatus::failure; }));
    // The failure is known to the bloc first; this lets the message card and the button catch up
    // before they are checked.
    settle();
    EXPECT_EQ(lastBody(QStringLiteral("PATCH")).at("status"), "inactive");
    EXPECT_FALSE(messages(AppMessageType::error).isEmpty());
    // The first page and the form, which has not left.
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(field("locationName")->text(), pending.name);
    EXPECT_FALSE(page->findChild<PrimaryElevatedButton *>(QStringLiteral("locationSaveButton"))->isLoading());
}

// Covers three steps on one form: a position found by the device, a second point picked over it,
// and a refused permission. Each step depends on the point left by the one before.
TEST_F(LocationFormScreen, ThePositionFillsTheFormAndARefusalOffersOnlyNotNow) {
    geolocation->position = GeoPosition{11.5388, 104.9174, 5, {}};
    open();
    page->findChild<QPushButton *>(QStringLiteral("locationGpsButton"))->click();
    // The coordinates come from the fake location service, while the address text checked next
    // comes from the server's address search.
    ASSERT_TRUE(waitUntil([&] { return page->latitude() == 11.5388; }));
    settle();
    EXPECT_EQ(field("locationAddressLine1")->text(), QStringLiteral("Street 155, Phnom Penh, Phnom Penh Cambodia"));
    ASSERT_TRUE(page->preview());
    // Coordinates are shown with six decimals, so 11.5388 becomes 11.538800.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("locationCoordinates"))->text(), QStringLiteral("11.538800, 104.917400"));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("locationPreviewCaption"))->text().startsWith(QStringLiteral("Russian Mar")));

    // Picking twice moves the ready preview to the second point.
    ASSERT_TRUE(waitUntil([&] { return page->preview()->isReady(); }));
    TileMapWidget *preview = page->preview();
    page->applyPicked({11.57, 104.92, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // The same widget as before: a second point moves the map and does not build a new one.
    EXPECT_EQ(page->preview(), preview);
    EXPECT_NEAR(preview->center().latitude, 11.57, 1e-9);
    // This pick has coordinates but no texts, so there is nothing to put in the caption.
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("locationPreviewCaption"))->isHidden());

    // The answer to a permission request is denied by default, so asking again does not help and
    // the dialog appears.
    geolocation->permission = LocationPermission::denied;
    page->findChild<QPushButton *>(QStringLiteral("locationGpsButton"))->click();
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("locationPermissionDialog"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QPushButton *>(QStringLiteral("locationPermissionClose")));
    EXPECT_FALSE(sheet->findChild<QPushButton *>(QStringLiteral("locationPermissionOpenSettings")));
    // The refusal leaves the point picked before it untouched.
    EXPECT_EQ(page->latitude(), 11.57);
}

// The server keeps its answer back until the page is deleted, so the reply arrives when there is
// no form left to receive it. Waiting for one held answer proves that the save was really under
// way.
TEST_F(LocationFormScreen, APageRemovedWhileItsSaveIsHeldIsHarmless) {
    standin.holdAnswers(QStringLiteral("/locations"));
    open();
    fill(QStringLiteral("Depot"), QStringLiteral("1 Street"));
    save();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    navigator->removePage(page);
    // The page is deleted through a posted event; sending it now makes the deletion happen before
    // the answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    QTest::qWait(50);
    // The spy belongs to the fixture and outlives the page, so it can still be asked.
    EXPECT_TRUE(saved->isEmpty());
}

// Two languages by two sizes give four pictures, with names such as location_form_1440x900_en.png.
// The language is set before the form is opened, so the page is built with it.
TEST_F(LocationFormScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        Localization::instance().setLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            open(std::nullopt, size);
            fill(QStringLiteral("Riverside depot"), QStringLiteral("12 Sisowath Quay"));
            page->applyPicked({11.5696, 104.9210, QStringLiteral("Central Market, Calmette Street (53), Phsar Thmei 1, Daun Penh, Phnom Penh, 120210, Cambodia"),
                               QStringLiteral("Calmette Street (53)"), QStringLiteral("Phnom Penh"), QStringLiteral("Phnom Penh"),
                               QStringLiteral("Cambodia"), QStringLiteral("120210")});
            settle();
            // At least one tile must be cached as well: with no fetch active or queued alone, the
            // wait would also end before the map had asked for anything.
            ASSERT_TRUE(waitUntil([&] {
                return page->preview() && page->preview()->cachedTiles() > 0 && page->preview()->activeFetches() == 0 &&
                       page->preview()->queuedFetches() == 0;
            }));
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("location_form_%1x%2_%3.png")
                                                      .arg(size.width()).arg(size.height()).arg(language));
            // Takes the form away so that the next round opens on the first page again.
            navigator->pop();
            settle();
        }
    }
}

} // namespace location_form_test
