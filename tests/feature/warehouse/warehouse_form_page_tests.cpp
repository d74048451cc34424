#include "warehouse_screens_fixture.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "feature/location/presentation/location_list_page.h"
#include "feature/warehouse/presentation/warehouse_form_bloc.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest/QTest>

namespace warehouse_form_page_tests {

using namespace warehouse_screens_testing;
using warehouse::WarehouseFormPage;
using warehouse::WarehouseFormStatus;
using PlainJson = nlohmann::json;

struct WarehouseFormScreen : WarehouseScreens {
    // Turns null by itself when the page is destroyed, which is what waitGone polls for. A plain
    // pointer would dangle after a successful save.
    QPointer<WarehouseFormPage> page;
    // Shared with the slot connected in open, so the list lives as long as either side holds it.
    // open does not empty it, so a test that compares it after several rounds has to clear it
    // between them.
    std::shared_ptr<QList<bool>> results = std::make_shared<QList<bool>>();

    // Opens the form for a new warehouse when no argument is given, and for editing the given one
    // otherwise.
    void open(std::optional<warehouse::Warehouse> warehouse = std::nullopt) {
        auto finished = results;
        page = qobject_cast<WarehouseFormPage *>(navigator->push(PageRoute{
            {QStringLiteral("/warehouse/form"), {}}, [warehouse, finished](QWidget *parent) -> QWidget * {
                auto *form = new WarehouseFormPage(warehouse, parent);
                // The form is also the context object, so the connection ends together with it.
                QObject::connect(form, &WarehouseFormPage::finished, form, [finished](bool saved) { finished->append(saved); });
                return form;
            }}));
        ASSERT_TRUE(page);
        // The store's default location fills the card once the page has been shown.
        ASSERT_TRUE(waitUntil([&] { return page->selectedLocation().has_value(); }));
        settle();
        // Requests made while the page loaded, or by the test before open, are dropped here so
        // that the counts below start at zero.
        standin.clearRequests();
    }
    // Asks the server through the repository instead of the page, so the expected value does not
    // come from the widget under test.
    location::LocationModel defaultLocation() {
        return testing_support::await(location::LocationRepositoryImpl(api).getDefaultLocation());
    }
    warehouse::Warehouse stored(int number) {
        return testing_support::await(warehouse::WarehouseRepositoryImpl(api).getWarehouse(pp01WarehouseId(number)));
    }
    // Clears first because key clicks insert into whatever text is there. Real key events go
    // through the line edit's own input handling, which the upper-casing check depends on.
    static void type(CustomTextField *field, const QString &text) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    void submit() { QTest::mouseClick(page->submitButton(), Qt::LeftButton); }
    QList<standin::RecordedRequest> creates() const { return calls(QStringLiteral("POST"), QStringLiteral("/warehouses")); }
    // The id at the end of the path is not compared, so a PATCH to any single warehouse counts.
    QList<standin::RecordedRequest> updates() const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("PATCH") && r.path.contains(QLatin1String("/warehouses/"))) out << r;
        return out;
    }
    // deleteLater merely posts an event, and a nested event loop may leave it waiting. Each poll
    // therefore delivers the deferred deletes by hand before looking at the pointer.
    bool waitGone() {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        });
    }
};

TEST_F(WarehouseFormScreen, CreateSendsTrimmedUpperCaseCodeAndTheSwitches) {
    const QString locationId = defaultLocation().id;
    struct Case {
        const char *code;       // as typed
        bool active;
        bool isDefault;
        PlainJson expected;     // without name, location and type
    };
    // The first code shows as " NH-01 " in the field and is sent as "NH-01". The second is nothing
    // but spaces, so trimming leaves it empty and the key must be missing from the body.
    const Case cases[] = {
        {" nh-01 ", true, false, {{"code", "NH-01"}, {"is_default", false}, {"status", "active"}}},
        {"   ", false, true, {{"is_default", true}, {"status", "inactive"}}},  // no "code": the server makes one
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Each round needs a new page, as the save destroys the last one. open also empties the
        // log, which is why exactly one create is expected per round.
        open();
        EXPECT_EQ(page->codeField()->lineEdit()->placeholderText(), i18n(QStringLiteral("warehouse.form.code_autogen_hint")));
        // The counter gives the rounds different names, "North Hub 1" and "North Hub 2", and the
        // outer spaces must be gone in the request.
        type(page->nameField(), QStringLiteral("  North Hub %1  ").arg(++round));
        type(page->codeField(), QString::fromLatin1(c.code));
        EXPECT_EQ(page->codeField()->text(), QString::fromLatin1(c.code).toUpper());  // upper case as typed
        // Clicks just when the switch differs from the case, so the test does not depend on its
        // starting position.
        if (page->activeSwitch()->isChecked() != c.active) page->activeSwitch()->click();
        if (page->defaultSwitch()->isChecked() != c.isDefault) page->defaultSwitch()->click();
        submit();
        ASSERT_TRUE(waitGone());
        ASSERT_EQ(creates().size(), 1);
        PlainJson expected = c.expected;
        expected["name"] = QStringLiteral("North Hub %1").arg(round).toStdString();
        expected["location_id"] = locationId.toStdString();
        expected["type"] = "storage";
        // Compares the whole object, so a surplus key such as an empty "code" fails as well as a
        // wrong value. Key order plays no part.
        EXPECT_EQ(PlainJson::parse(creates().at(0).body.toStdString()), expected);
        EXPECT_EQ(*results, QList<bool>{true});
        EXPECT_TRUE(messages().contains(i18n(QStringLiteral("warehouse.form.created_success"))));
        results->clear();
    }
}

TEST_F(WarehouseFormScreen, FieldLimitsAndTheLocationStopTheSubmit) {
    open();
    // Without a location nothing valid is sent either: every row stops before a request.
    page->locationCard()->removeButton()->click();
    EXPECT_FALSE(page->selectedLocation());
    EXPECT_TRUE(page->locationCard()->selectButton()->isVisibleTo(page));
    struct Case {
        QString name;
        QString code;
        const char *nameError;  // empty: valid
        const char *codeError;
    };
    // A name of 100 characters and a code of 20 pass, while 101 and 21 do not. Four spaces count
    // as no name at all, and that row also shows that one submit reports both fields. In the last
    // row 19 letters and two spaces make 21.
    const Case cases[] = {
        {QString(100, QLatin1Char('n')), QString(20, QLatin1Char('C')), "", ""},
        {QStringLiteral("  ") + QString(101, QLatin1Char('n')), QString(), "warehouse.form.name_max", ""},
        {QStringLiteral("    "), QString(21, QLatin1Char('C')), "warehouse.form.name_required", "warehouse.form.code_max"},
        // Spaces count towards the code's limit.
        {QStringLiteral("Ok"), QStringLiteral(" ") + QString(19, QLatin1Char('C')) + QStringLiteral(" "), "", "warehouse.form.code_max"},
    };
    // An empty key becomes nullopt, the value a field without an error has.
    const auto expectError = [](const char *key) {
        return *key ? std::optional<QString>(i18n(QString::fromLatin1(key))) : std::nullopt;
    };
    const QString locationRequired = i18n(QStringLiteral("warehouse.form.location_required"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size());
        // Messages pile up over the rows, so a growing count is needed. Looking for the text alone
        // would be satisfied by the first row's message.
        const auto before = messages().count(locationRequired);
        page->nameField()->setText(c.name);
        page->codeField()->setText(c.code);
        submit();
        settle();
        EXPECT_EQ(page->nameField()->errorText(), expectError(c.nameError));
        EXPECT_EQ(page->codeField()->errorText(), expectError(c.codeError));
        // The missing location is reported once both fields are valid. A row with a field error
        // must not add that message.
        const bool valid = !*c.nameError && !*c.codeError;
        EXPECT_EQ(messages().count(locationRequired) > before, valid);
    }
    EXPECT_TRUE(creates().isEmpty());
    // Still the initial status, so none of the stopped submits started a save.
    EXPECT_EQ(page->bloc()->state().status, WarehouseFormStatus::initial);
}

TEST_F(WarehouseFormScreen, EditSendsNameDefaultAndStatusAndAPickedLocationOnly) {
    const warehouse::Warehouse second = stored(2);
    open(second);
    EXPECT_EQ(page->nameField()->text(), second.name);
    EXPECT_EQ(page->codeField()->text(), second.code);
    EXPECT_FALSE(page->codeField()->lineEdit()->isEnabled());
    EXPECT_TRUE(page->codeField()->lineEdit()->placeholderText().isEmpty());
    // With the code field disabled and the location untouched, the PATCH must hold exactly name,
    // default flag and status.
    type(page->nameField(), QStringLiteral(" Back Room "));
    page->defaultSwitch()->click();
    submit();
    ASSERT_TRUE(waitGone());
    ASSERT_EQ(updates().size(), 1);
    EXPECT_EQ(PlainJson::parse(updates().at(0).body.toStdString()),
              (PlainJson{{"name", "Back Room"}, {"is_default", !second.isDefault}, {"status", "active"}}));
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("warehouse.form.updated_success"))));

    // A location picked while editing moves the warehouse there.
    open(stored(2));
    // The warehouse was read again for this round, because the save above changed its name and
    // default flag.
    QTest::mouseClick(page->locationCard()->changeButton(), Qt::LeftButton);
    auto *picker = qobject_cast<location::LocationListPage *>(navigator->currentPage());
    ASSERT_TRUE(picker);
    // The second card is the one picked, so a single loaded card is not enough.
    ASSERT_TRUE(waitUntil([&] { return picker->findChildren<QWidget *>(QStringLiteral("locationCard")).size() >= 2; }));
    settle();
    QWidget *secondCard = picker->findChildren<QWidget *>(QStringLiteral("locationCard")).at(1);
    // Read before the click, since choosing a card leaves the picker and its widgets may go with
    // it.
    const QString pickedName = secondCard->findChild<QLabel *>(QStringLiteral("locationCardName"))->text();
    QTest::mouseClick(secondCard, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page.data(); }));
    ASSERT_TRUE(page->selectedLocation());
    EXPECT_NE(page->selectedLocation()->id, defaultLocation().id);
    EXPECT_EQ(page->locationCard()->nameLabel()->text(), pickedName);
    const QString pickedId = page->selectedLocation()->id;
    submit();
    ASSERT_TRUE(waitGone());
    ASSERT_EQ(updates().size(), 1);
    // A missing key yields an empty string here, so the comparison fails instead of throwing.
    EXPECT_EQ(PlainJson::parse(updates().at(0).body.toStdString()).value("location_id", ""), pickedId.toStdString());
}

TEST_F(WarehouseFormScreen, LeavingThePickerKeepsTheSelection) {
    open();
    const auto before = page->selectedLocation();
    const QString coordinates = page->locationCard()->coordinatesLabel()->text();
    // The label is compared when both coordinates exist. With five decimals, 11.5 reads as
    // 11.50000.
    if (before->latitude && before->longitude)
        EXPECT_EQ(coordinates, QString::number(*before->latitude, 'f', 5) + QStringLiteral(", ") +
                                   QString::number(*before->longitude, 'f', 5));
    QTest::mouseClick(page->locationCard()->changeButton(), Qt::LeftButton);
    ASSERT_TRUE(qobject_cast<location::LocationListPage *>(navigator->currentPage()));
    // Goes back without choosing a card, so the form must keep the location it had.
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(navigator->currentPage(), page.data());
    EXPECT_EQ(page->selectedLocation(), before);
    EXPECT_TRUE(results->isEmpty());
}

TEST_F(WarehouseFormScreen, EveryFailedSubmitSaysWhyAndKeepsTheForm) {
    const warehouse::Warehouse first = stored(1);
    open();
    type(page->nameField(), QStringLiteral("Copy"));
    type(page->codeField(), first.code);  // taken: the server refuses it
    // The second attempt shows that a refusal leaves the form ready to submit again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int before = int(messages().size());
        submit();
        // In the second round the status may still be failure from the first, so a new message is
        // needed as proof that this submit was answered.
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().status == WarehouseFormStatus::failure && messages().size() > before; }));
        EXPECT_TRUE(page->submitButton()->isEnabled());
        EXPECT_EQ(page->nameField()->text(), QStringLiteral("Copy"));
    }
    EXPECT_EQ(creates().size(), 2);
    EXPECT_TRUE(page);
    EXPECT_TRUE(results->isEmpty());
}

TEST_F(WarehouseFormScreen, RemovedWhileItsSaveIsHeld) {
    open();
    type(page->nameField(), QStringLiteral("Held"));
    // Set after open, so that loading the form is not held up, and before submit, so that the save
    // is.
    standin.holdAnswers(QStringLiteral("/api/v1/warehouses"));
    submit();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_TRUE(page->submitButton()->isLoading());
    navigator->removePage(page);
    ASSERT_TRUE(waitGone());
    standin.releaseHeldAnswers();
    // Runs the event loop so that the late answer can arrive after the page is gone. It must
    // neither touch the page nor report a result.
    QTest::qWait(50);
    EXPECT_TRUE(results->isEmpty());
}

} // namespace warehouse_form_page_tests
