#include "backend.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "feature/uom/presentation/unit_form_page.h"
#include "feature/uom/presentation/unit_management_cubit.h"
#include "feature/uom/presentation/unit_management_page.h"
#include "feature/uom/presentation/widgets/unit_card.h"
#include "feature/uom/presentation/widgets/unit_chip.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "uom_fixture.h"

#include <QApplication>
#include <QScopeGuard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

using namespace uom;
using testing_support::waitUntil;
using uom_testing::unitId;
using Field = UnitFormPage::Field;

namespace {

// Grants everything except managing units, which hangs on one switch, so a control that is missing
// in a test can be traced to that single right. Flipping the switch is silent; a test emits
// notifier.changed() to make listeners ask again.
class UnitPagePermissions final : public PermissionChecker {
public:
    bool manage = true;
    bool hasPermission(std::optional<QString> action, std::optional<QString> resource) const override {
        // An empty optional is not equal to any string, so a question that leaves out the action
        // or the resource is answered with yes.
        if (resource == QStringLiteral("unit") && action == QStringLiteral("manage")) return manage;
        return true;
    }
    QMetaObject::Connection listenToPermissions(QObject *context, std::function<void()> onChange) override {
        // The connection is bound to context, and Qt drops it when that object is destroyed, so a
        // page that is gone is not called back.
        return QObject::connect(&notifier, &StateHolder::changed, context, std::move(onChange));
    }
    // Used only as the source of the changed signal.
    StateHolder notifier;
};

class UnitPageTest : public uom_testing::UomStandinTest {
protected:
    void SetUp() override {
        UomStandinTest::SetUp();
        // Provided on the host before any page is pushed, so pages built below it can find it. The
        // fixture keeps a share, which is how tests flip the switch afterwards.
        HolderScope::provide<PermissionChecker>(&host, std::shared_ptr<PermissionChecker>(permissions));
        navigator = new Navigator;
        // Every named route yields a blank widget. The route "/" pushed below thus gives the stack
        // a neutral bottom page, to which the unit pages can be popped.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host.setContent(navigator);
        // Wide enough for the three-column layout, which is the starting point of the tests that
        // do not resize.
        host.resize(1440, 900);
        host.show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    // Takes the pages down while the server and the fixture are still there. Events left in the
    // queue are then run before the base finishes, so none of them meets a half-destroyed fixture.
    void TearDown() override {
        host.hide();
        delete navigator;
        navigator = nullptr;
        QCoreApplication::processEvents();
        UomStandinTest::TearDown();
    }

    // Pushes the page and remembers it for the other helpers. It waits until loading has ended and
    // at least one card is shown, so it does not suit a test whose list is empty from the start.
    UnitManagementPage *openPage() {
        page = qobject_cast<UnitManagementPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/units"), {}}, [](QWidget *parent) { return new UnitManagementPage(parent); }}));
        EXPECT_TRUE(waitUntil([&] { return !page->cubit()->state().loading && !page->cards().isEmpty(); }));
        settle();
        return page;
    }
    // Sends the pending layout requests first and then runs whatever else is queued, so that sizes
    // and visibility are up to date when a test reads them.
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    void resize(int width, int height) {
        host.resize(width, height);
        settle();
    }
    // Looks through the current cards on each call, since the set changes with filters and
    // reloads. Null means that the unit is not shown, which the delete test uses as its sign of
    // success.
    UnitCard *card(const QString &id) const {
        for (UnitCard *card : page->cards())
            if (card->unit().id == id) return card;
        return nullptr;
    }
    ModalSheet *openDialog() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    // Gives an empty text when the dialog or the label is missing, so a comparison fails in the
    // ordinary way instead of following a null pointer.
    QString dialogText(const char *name) {
        ModalSheet *dialog = openDialog();
        if (!dialog) return {};
        auto *label = dialog->content()->findChild<QLabel *>(QString::fromUtf8(name));
        return label ? label->text() : QString();
    }
    // Message labels may hold rich text. It is turned into plain text here, so tests can compare
    // whole sentences.
    QStringList messageTexts() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(&host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        return texts;
    }
    // Null when the page on top is not a form, so it also serves to ask whether the form is open.
    UnitFormPage *form() const { return qobject_cast<UnitFormPage *>(navigator->currentPage()); }
    UnitFormPage *openNewForm() {
        // std::nullopt means a new unit. Calling the page directly spares the tests from choosing
        // a button, as the visible one depends on the width.
        page->openForm(std::nullopt);
        settle();
        return form();
    }
    // Types into the form on top. A field with a line edit gets real key presses, so what it does
    // on each keystroke takes place; one without gets its text set at once.
    void type(Field field, const QString &text) {
        CustomTextField *edit = form()->field(field);
        if (QLineEdit *line = edit->lineEdit()) {
            line->clear();
            QTest::keyClicks(line, text);
        } else {
            edit->setText(text);
        }
    }
    int deleteRequests() const { return int(bodiesOf(QStringLiteral("DELETE")).size()); }
    static QString screenshotFolder() {
        // Lies beside the folder of the test program. mkpath creates it when needed and also
        // succeeds when it exists.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }

    std::shared_ptr<UnitPagePermissions> permissions = std::make_shared<UnitPagePermissions>();
    OverlayHost host;
    // A plain pointer that TearDown deletes together with the pages on it.
    Navigator *navigator = nullptr;
    // Valid only while that page is on the navigator. After a pop, openPage() has to set it again.
    UnitManagementPage *page = nullptr;
};

// ---- The page ----

TEST_F(UnitPageTest, ShowsCountsCardsAndFiltersAtOnce) {
    openPage();
    EXPECT_EQ(page->statValue(QStringLiteral("Total"))->text(), QStringLiteral("9"));
    EXPECT_EQ(page->statValue(QStringLiteral("Custom"))->text(), QStringLiteral("4"));
    EXPECT_EQ(page->statValue(QStringLiteral("Global"))->text(), QStringLiteral("5"));
    EXPECT_EQ(page->cards().size(), 9);
    EXPECT_TRUE(page->filterChip(UnitFilter::all)->isSelected());
    EXPECT_TRUE(page->allTypesChip()->isSelected());
    // A global unit has a lock and no delete button at all, hence the null. A custom unit in use
    // keeps its button, whose hint gives the reason.
    EXPECT_NE(card(unitId(0, standin::seed::kUnitKilogram))->lockIcon(), nullptr);
    EXPECT_EQ(card(unitId(0, standin::seed::kUnitKilogram))->deleteButton(), nullptr);
    EXPECT_EQ(card(unitId(1, standin::seed::kUnitDozen))->deleteButton()->toolTip(), QStringLiteral("In use — cannot delete"));
    EXPECT_EQ(card(unitId(1, standin::seed::kUnitBundle))->deleteButton()->toolTip(), QStringLiteral("Delete"));

    // The two kinds of filter narrow the list together: of the four custom units only one is
    // measured by weight.
    QTest::mouseClick(page->filterChip(UnitFilter::custom), Qt::LeftButton);
    QTest::mouseClick(page->typeChip(UnitType::weight), Qt::LeftButton);
    EXPECT_EQ(page->cards().size(), 1);  // the rice sack
    QTest::mouseClick(page->typeChip(UnitType::weight), Qt::LeftButton);  // again: every type
    EXPECT_FALSE(page->cubit()->state().typeFilter);
    EXPECT_TRUE(page->allTypesChip()->isSelected());
    EXPECT_EQ(page->cards().size(), 4);

    // Typing filters on every keystroke; the clear button shows with the first character.
    EXPECT_FALSE(page->clearButton()->isVisible());
    // The custom filter is still on, so the search runs over four units and not nine.
    QTest::keyClicks(page->searchField(), QStringLiteral("z"));
    EXPECT_TRUE(page->clearButton()->isVisible());
    EXPECT_EQ(page->cubit()->state().searchQuery, QStringLiteral("z"));
    EXPECT_EQ(page->cards().size(), 1);  // DZN
    // Added to the first letter, so the search text is now "zzz", which no unit contains.
    QTest::keyClicks(page->searchField(), QStringLiteral("zz"));
    EXPECT_EQ(page->emptyTitle()->text(), QStringLiteral("No units match your search"));
    EXPECT_EQ(page->emptySubtitle()->text(), QStringLiteral("Try a different keyword or clear the filter"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_TRUE(page->cubit()->state().searchQuery.isEmpty());
    // Clearing the search leaves the custom filter in place: four cards return, not nine.
    EXPECT_EQ(page->cards().size(), 4);

    // No custom weight or area unit and no search: the message looks only at the search text.
    QTest::mouseClick(page->typeChip(UnitType::area), Qt::LeftButton);
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_EQ(page->emptyTitle()->text(), QStringLiteral("No custom units yet"));
    EXPECT_EQ(page->emptySubtitle()->text(), QStringLiteral("Tap + New Unit to create your first custom unit"));
}

// A delete ends in one of three ways: a message for a global unit, an explanation for a unit in
// use, or a question whose answer decides whether a request is sent.
TEST_F(UnitPageTest, DeletePathsWarnExplainOrConfirm) {
    openPage();
    // Called directly, since the card of a global unit has no button to click.
    page->requestDelete(card(unitId(0, standin::seed::kUnitKilogram))->unit());
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("Global units cannot be deleted")));
    EXPECT_EQ(openDialog(), nullptr);

    struct InUse {
        int number;
        const char *text;
    };
    // One product and three products cover both the singular and the plural wording.
    for (const InUse &inUse : {InUse{standin::seed::kUnitSack, "Rice Sack is used in 1 product. Remove it from all products first."},
                               InUse{standin::seed::kUnitDozen, "Dozen is used in 3 products. Remove it from all products first."}}) {
        QTest::mouseClick(card(unitId(1, inUse.number))->deleteButton(), Qt::LeftButton);
        ASSERT_NE(openDialog(), nullptr);
        EXPECT_EQ(dialogText("title"), QStringLiteral("Cannot Delete"));
        EXPECT_EQ(dialogText("message"), QString::fromUtf8(inUse.text));
        QTest::mouseClick(openDialog()->content()->findChild<QPushButton *>(QStringLiteral("unitCannotDeleteYes")), Qt::LeftButton);
        // Waits until the dialog is gone, so the next round cannot read the text of the previous
        // one.
        ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    }

    const QString bundle = unitId(1, standin::seed::kUnitBundle);
    QTest::mouseClick(card(bundle)->deleteButton(), Qt::LeftButton);
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(dialogText("title"), QStringLiteral("Delete Unit?"));
    EXPECT_EQ(dialogText("message"), QStringLiteral("Delete \"Bundle (bdl)\"? This cannot be undone."));
    QTest::keyClick(openDialog(), Qt::Key_Escape);  // dismissed: nothing is deleted
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    // Gives a wrongly started delete the chance to go out before the requests are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(deleteRequests(), 0);

    QTest::mouseClick(card(bundle)->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(openDialog()->content()->findChild<QPushButton *>(QStringLiteral("unitDeleteYes")), Qt::LeftButton);
    // The lookup by id is repeated while waiting, because the reload takes the card away. Both
    // conditions are needed: the card gone and the cubit at rest.
    ASSERT_TRUE(waitUntil([&] { return card(bundle) == nullptr && !page->cubit()->state().loading; }));
    EXPECT_EQ(deleteRequests(), 1);
    EXPECT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("Unit deleted")); }));
    EXPECT_TRUE(waitUntil([&] { return !page->cubit()->state().successMessage; }));  // the page cleared it
    // Four custom units less the deleted bundle.
    EXPECT_EQ(page->statValue(QStringLiteral("Custom"))->text(), QStringLiteral("3"));
}

TEST_F(UnitPageTest, WithoutManageTheListShowsButNoControls) {
    permissions->manage = false;
    openPage();
    EXPECT_EQ(page->cards().size(), 9);
    // The casts give the initializer list a single element type.
    for (QWidget *control : {static_cast<QWidget *>(page->newButton()), static_cast<QWidget *>(page->newIconButton()),
                             static_cast<QWidget *>(page->floatingButton())})
        EXPECT_FALSE(control->isVisible());
    UnitCard *dozen = card(unitId(1, standin::seed::kUnitDozen));
    EXPECT_FALSE(dozen->editButton()->isVisible());
    EXPECT_FALSE(dozen->deleteButton()->isVisible());
    // The whole card can be clicked as well as its edit button, so the missing right has to stop
    // both ways into the form.
    QTest::mouseClick(dozen, Qt::LeftButton);
    settle();
    EXPECT_EQ(navigator->currentPage(), page);  // tapping does nothing

    permissions->manage = true;
    // Changing the flag alone does nothing on screen; this signal makes the open page ask again.
    // The same card pointer is used afterwards, so the cards must survive the update.
    Q_EMIT permissions->notifier.changed();
    settle();
    EXPECT_TRUE(page->newButton()->isVisible());
    EXPECT_TRUE(dozen->editButton()->isVisible());
    QTest::mouseClick(dozen, Qt::LeftButton);
    settle();
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(form()->isEditing());
}

// One window width with the layout expected there, for the list page and for the form opened from
// it.
struct LayoutCase {
    const char *name;
    int width;
    int columns;
    int cardHeight;  // 0: the card's own
    bool mobileControls;
    bool wideForm;
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so the form's column may then take the whole
    // width.
    int formColumnMax;
};

// Adds the parameter to the page fixture, so SetUp, TearDown and the helpers are the same as in
// the plain tests.
class UnitLayoutTest : public UnitPageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UnitLayoutTest, FollowsTheWindowClass) {
    const auto &layout = GetParam();
    // Resized before the page exists, so the page is built at this width. The change of width
    // under an open page has a test of its own below.
    resize(layout.width, 900);
    openPage();
    EXPECT_EQ(page->gridColumns(), layout.columns);
    // Only the three-column grid uses compact cards.
    EXPECT_EQ(page->cards().first()->isCompact(), layout.columns == 3);
    if (layout.cardHeight) EXPECT_EQ(page->cards().first()->height(), layout.cardHeight);
    // The labelled button and the pair of icon and floating button exclude each other: a width
    // shows one or the other way to add a unit.
    EXPECT_EQ(page->newButton()->isVisible(), !layout.mobileControls);
    EXPECT_EQ(page->newIconButton()->isVisible(), layout.mobileControls);
    EXPECT_EQ(page->floatingButton()->isVisible(), layout.mobileControls);
    if (layout.mobileControls) EXPECT_EQ(page->newIconButton()->toolTip(), QStringLiteral("New Unit"));

    openNewForm();
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->isWide(), layout.wideForm);
    EXPECT_EQ(form()->column()->maximumWidth(), layout.formColumnMax);
    EXPECT_EQ(form()->field(Field::name)->findChild<QLabel *>() != nullptr, true);
}

// 599 and 600 are the two sides of a breakpoint: one pixel turns one column into two and swaps the
// buttons. The form follows its own rule, as at 600 it is still narrow with a column of at most
// 580, while at 950 it is wide with at most 680.
INSTANTIATE_TEST_SUITE_P(Widths, UnitLayoutTest,
                         ::testing::Values(LayoutCase{"mobile599", 599, 1, 0, true, false, QWIDGETSIZE_MAX},
                                           LayoutCase{"tablet600", 600, 2, 130, false, false, 580},
                                           LayoutCase{"desktop950", 950, 3, 116, false, true, 680}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitPageTest, ResizingAcrossTheBreakpointsSwitchesListAndGrid) {
    openPage();
    EXPECT_EQ(page->gridColumns(), 3);
    // Crosses from three columns to two and then to one on the same open page, which has to
    // rearrange itself without being pushed again.
    resize(700, 900);
    EXPECT_EQ(page->gridColumns(), 2);
    resize(500, 900);
    EXPECT_EQ(page->gridColumns(), 1);
    EXPECT_TRUE(page->floatingButton()->isVisible());
    QTest::mouseClick(page->floatingButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(form(), nullptr);
    EXPECT_FALSE(form()->isEditing());
}

// ---- The form ----

TEST_F(UnitPageTest, ANewUnitIsValidatedUpperCasedAndCreated) {
    openPage();
    openNewForm();
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->saveButton()->label(), QStringLiteral("Create"));
    EXPECT_EQ(form()->chosenType(), UnitType::quantity);
    EXPECT_EQ(form()->previewBadge()->text(), QStringLiteral("—"));
    EXPECT_EQ(form()->previewName()->text(), QStringLiteral("Unit Name"));

    // Saving an untouched form marks all three required fields at once instead of stopping at the
    // first.
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(form()->field(Field::name)->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(form()->field(Field::code)->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(form()->field(Field::symbol)->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(form()->field(Field::conversionRate)->errorText(), std::nullopt);  // empty passes

    // Each keystroke of the code turns into capitals, the cursor stays where it was.
    QLineEdit *code = form()->field(Field::code)->lineEdit();
    QTest::keyClicks(code, QStringLiteral("tl"));
    // Puts the cursor between T and L, so the next letter gives TAL with the cursor at 2. Writing
    // the capitals back with a plain setText would move it to the end, at 3.
    code->setCursorPosition(1);
    QTest::keyClicks(code, QStringLiteral("a"));
    EXPECT_EQ(code->text(), QStringLiteral("TAL"));
    EXPECT_EQ(code->cursorPosition(), 2);
    QTest::keyClick(code, Qt::Key_End);
    // The space stays in the field while typing and is trimmed only for the request, which carries
    // TALE.
    QTest::keyClicks(code, QStringLiteral("e "));
    EXPECT_EQ(code->text(), QStringLiteral("TALE "));

    // The rate is read by the shared reader, typed key by key with the window active and not:
    // what is typed stays, a minus or a letter is refused in words, grouping is read.
    struct RateCase {
        const char *typed;
        // Empty when the payload must have no such key, which is the case for a refused rate and
        // for an empty one.
        std::optional<double> sent;  // the payload's conversion_rate
        const char *error;           // null: none
    };
    // A comma counts as grouping, so "1,000" is one thousand, and a second decimal point makes the
    // text unreadable. The empty text is valid and simply sends no rate.
    const RateCase rates[] = {
        {"1,000", 1000.0, nullptr},
        {"0.001", 0.001, nullptr},
        {"-5", std::nullopt, "Enter 0 or more"},
        {"12a", std::nullopt, "Enter a number, like 1,250.50"},
        {"1.2.3", std::nullopt, "Enter a number, like 1,250.50"},
        {"", std::nullopt, nullptr},
    };
    // The expected sentences are the shipped English ones, so those texts are loaded here. The
    // guard sets an empty table when the test ends, even if an ASSERT leaves it early.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    const auto noTexts = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    QLineEdit *rateLine = form()->field(Field::conversionRate)->lineEdit();
    for (const bool active : {true, false}) {
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, &host, rateLine));
        for (const RateCase &rate : rates) {
            SCOPED_TRACE(std::string(rate.typed) + (active ? " active" : " inactive"));
            testing_support::retypeKeyByKey(rateLine, QString::fromUtf8(rate.typed));
            // Refused text is reported but not altered, so the user can still see and correct what
            // was typed.
            EXPECT_EQ(rateLine->text(), QString::fromUtf8(rate.typed));
            EXPECT_EQ(form()->field(Field::conversionRate)->validate(), rate.error == nullptr);
            EXPECT_EQ(form()->field(Field::conversionRate)->errorText(),
                      rate.error ? std::optional<QString>(QString::fromUtf8(rate.error)) : std::nullopt);
            // Built without saving. A rate that cannot be read is left out of the payload
            // altogether instead of being sent as zero.
            const Json sent = form()->payload();
            if (rate.sent) EXPECT_DOUBLE_EQ(sent.at("conversion_rate").get<double>(), *rate.sent);
            else EXPECT_FALSE(sent.contains("conversion_rate"));
        }
        // Backspace mends a refused minus.
        testing_support::retypeKeyByKey(rateLine, QStringLiteral("-5"));
        // Home puts the cursor before the minus and Delete removes it, so "-5" becomes 5 and the
        // error goes.
        QTest::keyClick(rateLine, Qt::Key_Home);
        QTest::keyClick(rateLine, Qt::Key_Delete);
        EXPECT_TRUE(form()->field(Field::conversionRate)->validate());
        EXPECT_DOUBLE_EQ(form()->payload().at("conversion_rate").get<double>(), 5.0);
    }
    // The second round typed with the window inactive; the steps that follow get an active one
    // again.
    QApplication::setActiveWindow(&host);

    // The blanks around the name are there on purpose: the preview and the request must both show
    // it trimmed.
    type(Field::name, QStringLiteral("  Tael "));
    type(Field::symbol, QStringLiteral("tl"));
    EXPECT_EQ(form()->previewName()->text(), QStringLiteral("Tael"));
    EXPECT_EQ(form()->previewBadge()->text(), QStringLiteral("tl"));
    // The line for the Khmer name takes part in the preview only once that field has text.
    EXPECT_FALSE(form()->previewNameKm()->isVisible());
    form()->field(Field::nameKm)->setText(QStringLiteral("តម្លឹង"));
    EXPECT_TRUE(form()->previewNameKm()->isVisible());
    QTest::mouseClick(form()->typeChip(UnitType::weight), Qt::LeftButton);
    EXPECT_EQ(form()->previewType()->text(), QStringLiteral("Weight"));
    EXPECT_TRUE(form()->typeChip(UnitType::weight)->isSelected());
    EXPECT_FALSE(form()->typeChip(UnitType::quantity)->isSelected());
    // Blanks around the number do not spoil it: the request carries 37.5.
    form()->field(Field::conversionRate)->setText(QStringLiteral(" 37.5 "));
    // Blanks alone count as empty, so the expected body has no description.
    form()->field(Field::description)->setText(QStringLiteral("   "));

    standin.clearRequests();
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    // Can be checked right after the click, because the answer needs the event loop and that has
    // not run yet.
    EXPECT_TRUE(form()->isSaving());
    EXPECT_TRUE(form()->saveButton()->isLoading());
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);  // cannot be pressed while saving
    // The form closes itself only after an accepted save, so the return to the list marks success.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    const auto posts = bodiesOf(QStringLiteral("POST"));
    // One request although the button was clicked twice.
    ASSERT_EQ(posts.size(), 1);
    // The whole body is compared, so an extra key would fail the check just as a missing one
    // would.
    EXPECT_EQ(posts.first(), (Json{{"name", "Tael"}, {"name_km", "តម្លឹង"}, {"code", "TALE"}, {"symbol", "tl"},
                                   {"unit_type", "weight"}, {"conversion_rate", 37.5}}));
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("Unit created successfully")); }));
    EXPECT_EQ(page->cards().size(), 10);
}

TEST_F(UnitPageTest, EditingShowsTheStoredValuesAndSendsNoCode) {
    // Written before the page opens, because opening it loads the units.
    standin.server().backend().documents().update(QStringLiteral("units"), unitId(1, standin::seed::kUnitCup),
                                                  {{"conversion_rate", 1000}, {"description", "A large cup"}, {"name_km", "ពែង"}});
    openPage();
    const QString cup = unitId(1, standin::seed::kUnitCup);
    QTest::mouseClick(card(cup)->editButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->saveButton()->label(), QStringLiteral("Save"));
    // Stored as the whole number 1000 but shown with a decimal, since the form treats the rate as
    // a floating-point number.
    EXPECT_EQ(form()->field(Field::conversionRate)->text(), QStringLiteral("1000.0"));
    EXPECT_EQ(form()->field(Field::code)->text(), QStringLiteral("CUP"));
    // The code is fixed once a unit exists, so its field is locked and the request below does not
    // contain it.
    EXPECT_FALSE(form()->field(Field::code)->isEnabled());
    EXPECT_EQ(form()->field(Field::code)->lineEdit()->placeholderText(), QStringLiteral("Code cannot be changed"));
    EXPECT_EQ(form()->chosenType(), UnitType::volume);
    // Emptied fields that held a value are sent as cleared, and the server clears them.
    form()->field(Field::description)->setText(QString());
    form()->field(Field::nameKm)->setText(QStringLiteral("  "));
    form()->field(Field::conversionRate)->setText(QString());

    standin.clearRequests();
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    const auto puts = bodiesOf(QStringLiteral("PUT"));
    ASSERT_EQ(puts.size(), 1);
    // Null and absence mean different things here: null clears a value the unit had, whereas a new
    // unit leaves its empty fields out.
    EXPECT_EQ(puts.first(), (Json{{"name", "Cup"}, {"name_km", nullptr}, {"symbol", "cup"}, {"unit_type", "volume"},
                                  {"description", nullptr}, {"conversion_rate", nullptr}}));
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("Unit updated successfully")); }));
    const auto stored = standin.server().backend().documents().get(QStringLiteral("units"), cup);
    ASSERT_TRUE(stored.has_value());
    // The default makes a removed field and a stored null look alike, so either way of clearing
    // passes.
    for (const char *key : {"name_km", "description", "conversion_rate"})
        EXPECT_TRUE(stored->value(key, Json()).is_null()) << key;
}

// Closes the form between its request and the answer. What waited for that answer must cope with
// the form being gone, and the list page still has to report the result.
TEST_F(UnitPageTest, AFormClosedWhileItsSaveIsHeldTakesTheAnswerQuietly) {
    openPage();
    const QString cup = unitId(1, standin::seed::kUnitCup);
    QTest::mouseClick(card(cup)->editButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(form(), nullptr);
    // Keeps back the answer to this unit's save, so the form can be closed while its request is
    // still open.
    standin.holdAnswers(QStringLiteral("units/") + cup);
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    navigator->pop();
    // Destroys at once whatever was left to deleteLater, so nothing of that kind lingers when the
    // answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("Unit updated successfully")); }));
    // The list is still on top, so the late answer did not pop a second page.
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(UnitPageTest, ARefusedSaveKeepsTheFormOpenWithTheServersReason) {
    openPage();
    openNewForm();
    type(Field::name, QStringLiteral("Kilo"));
    // Typed in small letters; the field makes it KG, the code of the global kilogram, and the
    // server refuses it.
    type(Field::code, QStringLiteral("kg"));
    type(Field::symbol, QStringLiteral("k"));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    // The end of saving is the signal here, as a refused save does not lead back to the list.
    ASSERT_TRUE(waitUntil([&] { return !form()->isSaving(); }));
    EXPECT_NE(form(), nullptr);
    EXPECT_TRUE(form()->saveButton()->isEnabled());
    // What was typed is kept, so the user can change the code and press save again.
    EXPECT_EQ(form()->field(Field::name)->text(), QStringLiteral("Kilo"));
    // Shown by the form and by the page beneath.
    EXPECT_EQ(messageTexts().count(QStringLiteral("The code KG is already used in this store")), 2);
}

// ---- Screenshots for review ----

TEST_F(UnitPageTest, Screenshots) {
    // Style sheet and palette belong to the whole application, so both are saved here and put back
    // at the end for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    const QString folder = screenshotFolder();
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        resize(size.width(), size.height());
        openPage();
        const QImage shot = host.grab().toImage();
        // On a dense screen the picture has more pixels than the window. Dividing by the ratio
        // gives the logical size back: 2880 x 1800 at ratio 2 is 1440 x 900.
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), size);
        // Checks that the file could be written; the picture is not compared with a stored one.
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/unit_management_%1x%2.png").arg(size.width()).arg(size.height())));
        // Returns to the blank bottom page, so the next round pushes a fresh list page.
        navigator->pop();
        settle();
    }
    struct FormShot {
        QSize size;
        const char *name;
        // States which form layout the width must give, so a picture cannot be saved under the
        // wrong name.
        bool wide;
    };
    for (const FormShot shot : {FormShot{QSize(1440, 900), "unit_form_wide", true}, FormShot{QSize(800, 1000), "unit_form_narrow", false}}) {
        resize(shot.size.width(), shot.size.height());
        openPage();
        QTest::mouseClick(card(unitId(1, standin::seed::kUnitSack))->editButton(), Qt::LeftButton);
        settle();
        ASSERT_NE(form(), nullptr);
        EXPECT_EQ(form()->isWide(), shot.wide);
        EXPECT_TRUE(host.grab().toImage().save(folder + QLatin1Char('/') + QString::fromUtf8(shot.name) + QStringLiteral(".png")));
        // Two pages lie above the blank one: the first pop closes the form and the second the
        // list.
        navigator->pop();
        navigator->pop();
        settle();
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace
