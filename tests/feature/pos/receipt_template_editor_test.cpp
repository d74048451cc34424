// The receipt template editor: list edits, the drag rule, order numbers, the 50-step history,
// the add sheet's categories, and the page around them (bar, layouts, save and back).

#include "feature/pos/presentation/printer_settings/element_editor_sheet.h"
#include "feature/pos/presentation/printer_settings/receipt_template_edits.h"
#include "feature/pos/presentation/printer_settings/receipt_template_page.h"
#include "feature/pos/presentation/printer_settings/receipt_template_preview.h"
#include "receipt_template_texts.h"
#include "support/screen_window.h"

#include "core/routing/navigator.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::waitUntil;

namespace {

using T = ReceiptElementType;

// Only type, order and visibility are set; every other field keeps whatever the element's
// constructor gives it, so a test that needs text or styling sets that field on the returned
// value.
ReceiptTemplateElement rteElement(T type, int order, bool visible = true) {
    ReceiptTemplateElement element(type);
    element.order = order;
    element.visible = visible;
    return element;
}

ReceiptTemplateEntity rteTemplate(QList<ReceiptTemplateElement> elements) {
    ReceiptTemplateEntity entity;
    entity.elements = std::move(elements);
    return entity;
}

// Reduces a list to its types, so that a sequence can be compared without the order, visibility
// and text fields taking part in the match.
QList<T> rteTypes(const QList<ReceiptTemplateElement> &elements) {
    QList<T> types;
    for (const auto &element : elements) types << element.type;
    return types;
}

// Five rows whose order fields equal their positions, 0 to 4. The drop cases, the row names and
// the first free order of 5 all build on this, so a changed row here shifts expectations in
// several tests.
const QList<ReceiptTemplateElement> kRteFive{rteElement(T::storeName, 0), rteElement(T::phone, 1),
                                             rteElement(T::itemsList, 2), rteElement(T::totalLine, 3),
                                             rteElement(T::footer, 4)};

// The orders are unsorted and have gaps on purpose: 12, 3, 7, 9 must open as storeName, phone,
// taxId, footer. That shows that the list is sorted by order on opening instead of being taken as
// it comes.
TEST(ReceiptTemplateEdits, OpensInOrderAndHandsOverPositionsAsOrders) {
    ReceiptTemplateEdits edits(rteTemplate(
        {rteElement(T::footer, 12), rteElement(T::storeName, 3), rteElement(T::phone, 7), rteElement(T::taxId, 9)}));
    EXPECT_EQ(rteTypes(edits.elements()), (QList<T>{T::storeName, T::phone, T::taxId, T::footer}));
    // Index 2 counts in the sorted list, where it is taxId with order 9, not in the list passed
    // in, where it would be phone.
    edits.removeElement(2);   // orders 3, 7, 12 left
    edits.reorder(2, 0);      // footer first
    // Logo visibility and height are handed in at this point because the edits object does not
    // track them; the result combines them with the list, renumbered from 0 without gaps.
    const ReceiptTemplateEntity saved = edits.currentTemplate(true, 35.0);
    EXPECT_EQ(rteTypes(saved.elements), (QList<T>{T::footer, T::storeName, T::phone}));
    for (int i = 0; i < saved.elements.size(); ++i) EXPECT_EQ(saved.elements[i].order, i);
    EXPECT_TRUE(saved.showLogo);
    EXPECT_EQ(saved.logoHeightMm, 35.0);
    // The working list keeps its old order fields until it is taken out.
    EXPECT_EQ(edits.elements()[0].order, 12);
}

// The target is a gap between rows, from 0 to 5 for five rows, counted before the dragged row is
// lifted out. Moving down therefore lands one place lower than the number given: from 1 to 3,
// phone leaves place 1 and is put back at place 2, between itemsList and totalLine. Moving up
// needs no shift.
TEST(ReceiptTemplateEdits, DropPositionCountsTheDraggedRowInItsOldPlace) {
    struct Case {
        int from, to;
        QList<T> result;
    };
    // The last two cases drop a row on the gap just below and just above itself. The sequence
    // stays the same, yet the history check in the loop expects a second list for them as well.
    for (const Case &c : {Case{0, 5, {T::phone, T::itemsList, T::totalLine, T::footer, T::storeName}},
                          Case{4, 0, {T::footer, T::storeName, T::phone, T::itemsList, T::totalLine}},
                          Case{1, 3, {T::storeName, T::itemsList, T::phone, T::totalLine, T::footer}},
                          Case{3, 1, {T::storeName, T::totalLine, T::phone, T::itemsList, T::footer}},
                          Case{2, 3, {T::storeName, T::phone, T::itemsList, T::totalLine, T::footer}},
                          Case{2, 2, {T::storeName, T::phone, T::itemsList, T::totalLine, T::footer}}}) {
        ReceiptTemplateEdits edits(rteTemplate(kRteFive));
        edits.reorder(c.from, c.to);
        EXPECT_EQ(rteTypes(edits.elements()), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(edits.historySize(), 2);
    }
    ReceiptTemplateEdits edits(rteTemplate(kRteFive));
    // With five rows the last gap is 5 and the last row is 4, so a target of 6 and a source of 5
    // are each one too far. Both calls must leave only the opening list in the history.
    edits.reorder(0, 6);
    edits.reorder(5, 0);
    EXPECT_EQ(edits.historySize(), 1) << "positions outside the list change nothing";
}

TEST(ReceiptTemplateEdits, UndoAndRedoStepThroughTheRecordedLists) {
    ReceiptTemplateEdits edits(rteTemplate(kRteFive));
    EXPECT_FALSE(edits.canUndo());
    EXPECT_FALSE(edits.canRedo());
    // Each state is copied as it is reached, so undo and redo are compared with whole elements,
    // including order and visibility, and not just with the sequence of types.
    const auto opening = edits.elements();
    edits.toggleVisibility(1);
    const auto first = edits.elements();
    edits.addElement(T::divider);
    const auto second = edits.elements();
    // Index 4 is the footer, which may be removed; the divider added just before sits at index 5.
    // A required element here would record nothing, and the undo steps below would be off by one.
    edits.removeElement(4);
    const auto third = edits.elements();
    EXPECT_FALSE(first[1].visible);
    EXPECT_EQ(second.last().type, T::divider);
    // The opening orders run from 0 to 4, so the added element gets 5 and still sorts last if the
    // list is ordered again.
    EXPECT_EQ(second.last().order, 5);

    edits.undo();
    EXPECT_EQ(edits.elements(), second);
    edits.undo();
    EXPECT_EQ(edits.elements(), first);
    edits.undo();
    EXPECT_EQ(edits.elements(), opening);
    EXPECT_FALSE(edits.canUndo());
    edits.redo();
    edits.redo();
    edits.redo();
    EXPECT_EQ(edits.elements(), third);
    EXPECT_FALSE(edits.canRedo());

    // A change after an undo ends the redo road.
    edits.undo();
    // Two undos from the third change lead back to the first, which leaves two lists ahead. The
    // reorder then drops both of them and puts its own in their place.
    edits.undo();
    edits.reorder(0, 2);
    EXPECT_FALSE(edits.canRedo());
    // With nothing ahead, redo must do nothing, so phone, which the reorder moved to the front, is
    // still first.
    edits.redo();
    EXPECT_EQ(rteTypes(edits.elements()).first(), T::phone);
    edits.undo();
    EXPECT_EQ(edits.elements(), first);

    // Applying an unchanged element still records an entry.
    const int size = edits.historySize();
    // The count stays at three because one list goes and one comes: opening, first and the
    // reordered list are held, the position is on first, and recording drops the reordered list
    // before adding the new one.
    edits.replaceElement(0, edits.elements()[0]);
    EXPECT_EQ(edits.historySize(), size);
    EXPECT_TRUE(edits.canUndo());
}

TEST(ReceiptTemplateEdits, HistoryKeepsFiftyLists) {
    ReceiptTemplateEdits edits(rteTemplate(kRteFive));
    const auto opening = edits.elements();
    // The opening list counts towards the limit, so 49 additions fill the history to 50 without
    // losing anything, and 49 undos still reach the opening list.
    for (int i = 0; i < 49; ++i) edits.addElement(T::blankLine);
    EXPECT_EQ(edits.historySize(), 50);
    for (int i = 0; i < 49; ++i) edits.undo();
    EXPECT_EQ(edits.elements(), opening);
    EXPECT_FALSE(edits.canUndo());

    for (int i = 0; i < 49; ++i) edits.redo();
    edits.addElement(T::blankLine); // the 50th change drops the opening list
    EXPECT_EQ(edits.historySize(), ReceiptTemplateEdits::kHistoryLimit);
    int undone = 0;
    while (edits.canUndo()) {
        edits.undo();
        ++undone;
    }
    // Fifty lists allow 49 steps back. The oldest one left is the list after the first addition,
    // so it has one element more than the opening list, six instead of five.
    EXPECT_EQ(undone, 49);
    EXPECT_EQ(edits.elements().size(), opening.size() + 1);
}

TEST(ReceiptTemplateEdits, RequiredElementsStayAndOnlyOnceTypesLeaveTheAddSheet) {
    pos_testing::ShippedEnglishTexts texts;
    ReceiptTemplateEdits edits(rteTemplate({rteElement(T::storeName, 0), rteElement(T::logo, 1)}));
    // The store name is required, so the request is ignored and leaves no history entry. The logo
    // at index 1 can go.
    edits.removeElement(0);
    EXPECT_EQ(edits.historySize(), 1);
    edits.removeElement(1);
    EXPECT_EQ(rteTypes(edits.elements()), QList<T>{T::storeName});

    auto titles = [](const QList<AddElementCategory> &categories) {
        QStringList out;
        for (const auto &category : categories) out << category.title;
        return out;
    };
    // An empty list of used types gives the full offer. The store name is missing from Store Info
    // even here, while its Khmer counterpart can be added.
    const auto all = addElementCategories({});
    EXPECT_EQ(titles(all), (QStringList{"Layout", "Store Info", "Transaction", "Extra", "Custom"}));
    EXPECT_EQ(all[1].entries, (QList<T>{T::storeNameKhmer, T::addressKhmer, T::address, T::phone, T::taxId}));
    // Covers the five Store Info entries and further types from the other groups. Divider and
    // customText are included to show that being in use does not take a repeatable type off the
    // sheet.
    const QList<T> everything{T::storeNameKhmer, T::addressKhmer, T::address,   T::phone,
                              T::taxId,          T::khrTotalLine,  T::paymentMethodLine, T::cashReceivedLine,
                              T::changeLine,     T::loyaltyInfo,   T::footer,    T::barcode,
                              T::qrCode,         T::divider,       T::customText};
    const auto left = addElementCategories(everything);
    // A category with no entries left disappears along with its title, so positions in the result
    // shift: Custom is at index 1 here but at index 4 in the full offer.
    EXPECT_EQ(titles(left), (QStringList{"Layout", "Custom"}));
    EXPECT_EQ(left[1].entries, (QList<T>{T::customText, T::customImage}));
    EXPECT_EQ(addElementCategories({T::phone})[1].entries.contains(T::phone), false);
}

// The page pushed on a navigator inside a window host.
class ReceiptTemplatePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigator = new Navigator;
        host = new OverlayHost(navigator);
        navigator->push({{QStringLiteral("detail"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1440, 900);
        host->show();
    }
    void TearDown() override {
        delete host;
        // Lets events still queued after the window is gone run while the fixture's members exist,
        // instead of leaking into the next test.
        QCoreApplication::processEvents();
    }

    // Pushes the editor as a second page and returns it, or null if the pushed widget is of
    // another class. Each template it hands over on saving is appended to the saved list, so a
    // test can count the saves as well as inspect them.
    ReceiptTemplatePage *open(QList<ReceiptTemplateElement> elements, bool showLogo = false) {
        PrinterProfileEntity profile;
        profile.id = QStringLiteral("p1");
        profile.name = QStringLiteral("Front Counter");
        profile.receiptTemplate = rteTemplate(std::move(elements));
        profile.receiptTemplate.showLogo = showLogo;
        original = profile.receiptTemplate;
        // The profile is captured by value because it is a local of this function, while the
        // builder may be kept by the navigator. In the inner callback the parameter hides the
        // member of the same name, hence the explicit this.
        auto *page = navigator->push({{QStringLiteral("template"), {}}, [this, profile](QWidget *parent) {
                                          return new ReceiptTemplatePage(
                                              profile, [this](ReceiptTemplateEntity saved) { this->saved << saved; },
                                              parent);
                                      }});
        QCoreApplication::processEvents();
        return qobject_cast<ReceiptTemplatePage *>(page);
    }

    // Sheets that are already closing are left out, because a sheet can remain a child of the host
    // for a while after it was told to close.
    int openSheets() const {
        int open = 0;
        for (auto *sheet : host->findChildren<ModalSheet *>()) open += sheet->isClosing() ? 0 : 1;
        return open;
    }

    // Looks at direct children only and filters by name prefix, so controls inside a row and other
    // helper widgets are skipped. The names come in child order, so comparisons rely on the rows
    // being created in list order.
    QStringList rowNames(ReceiptTemplatePage *page) {
        QStringList names;
        for (auto *row : page->elementList()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (row->objectName().startsWith(QLatin1String("el_"))) names << row->objectName();
        return names;
    }

    // Constructed before SetUp runs and destroyed after TearDown, so it covers the whole life of
    // the widgets whose English labels and tooltips are compared.
    pos_testing::ShippedEnglishTexts texts;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    QList<ReceiptTemplateEntity> saved;
    ReceiptTemplateEntity original;
};

TEST_F(ReceiptTemplatePageTest, BarFollowsTheHistoryAndLogoSettingsStayOutOfIt) {
    auto *page = open(kRteFive);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->undoButton()->isEnabled());
    EXPECT_FALSE(page->redoButton()->isEnabled());
    EXPECT_EQ(rowNames(page), (QStringList{"el_storeName_0", "el_phone_1", "el_itemsList_2", "el_totalLine_3",
                                          "el_footer_4"}));

    page->elementList()
        ->findChild<QWidget *>(QStringLiteral("el_phone_1"))
        ->findChild<QCheckBox *>(QStringLiteral("elementVisible"))
        ->click();
    // The wait allows the checkbox change to reach the history some time after the click returns;
    // checking at once would tie the test to the way the signal is delivered.
    ASSERT_TRUE(waitUntil([&] { return page->undoButton()->isEnabled(); }));
    EXPECT_FALSE(page->edits().elements()[1].visible);
    // A hidden element has no widget in the preview at all, so the lookup must give null, not a
    // widget that is merely invisible.
    EXPECT_EQ(page->preview()->sheet()->findChild<QWidget *>(QStringLiteral("preview_phone")), nullptr);

    page->showLogoSwitch()->click();
    EXPECT_TRUE(page->showLogo());
    EXPECT_TRUE(page->logoHeightSlider()->isVisibleTo(page));
    // The slider counts steps, not millimetres: position 8 stands for 40 mm.
    page->logoHeightSlider()->setValue(8);
    EXPECT_EQ(page->logoHeightMm(), 40.0);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("templateLogoHeightValue"))->text(), QStringLiteral("40 mm"));

    // A single undo brings phone back and empties the way back, which proves that switching the
    // logo on and moving the slider added no entries of their own. Both settings must survive the
    // undo.
    page->undoButton()->click();
    EXPECT_TRUE(page->edits().elements()[1].visible);
    EXPECT_TRUE(page->showLogo());
    EXPECT_EQ(page->logoHeightMm(), 40.0);
    EXPECT_FALSE(page->undoButton()->isEnabled());
    EXPECT_TRUE(page->redoButton()->isEnabled());
    page->redoButton()->click();
    EXPECT_FALSE(page->edits().elements()[1].visible);
}

TEST_F(ReceiptTemplatePageTest, RowsMarkRequiredElementsAndOfferRemovalForTheOthers) {
    // Hidden but with text, so one row shows two things: the subtitle comes from the input value,
    // and the checkbox follows visibility.
    auto phone = rteElement(T::phone, 1, false);
    phone.inputValue = QStringLiteral("012 345 678");
    auto *page = open({rteElement(T::storeName, 0), phone});
    auto *required = page->elementList()->findChild<QWidget *>(QStringLiteral("el_storeName_0"));
    auto *optional = page->elementList()->findChild<QWidget *>(QStringLiteral("el_phone_1"));
    EXPECT_EQ(required->findChild<QLabel *>(QStringLiteral("elementSubtitle"))->text(), QStringLiteral("Required"));
    EXPECT_EQ(required->findChild<QToolButton *>(QStringLiteral("elementRemove")), nullptr);
    EXPECT_EQ(optional->findChild<QLabel *>(QStringLiteral("elementSubtitle"))->text(), QStringLiteral("012 345 678"));
    EXPECT_FALSE(optional->findChild<QCheckBox *>(QStringLiteral("elementVisible"))->isChecked());

    optional->findChild<QToolButton *>(QStringLiteral("elementRemove"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->edits().elements().size() == 1; }));
    EXPECT_EQ(rowNames(page), QStringList{"el_storeName_0"});
}

TEST_F(ReceiptTemplatePageTest, SaveHandsOverOnceAndBackDiscards) {
    auto *page = open({rteElement(T::storeName, 3), rteElement(T::phone, 7), rteElement(T::footer, 12)});
    // Gap 3 is the end of three rows, so storeName goes last, giving phone, footer, storeName. The
    // divider is then appended behind it.
    page->onReorder(0, 3);
    page->addElement(T::divider);
    page->saveButton()->click();
    // Repeats the save on a page that is already leaving. It must neither hand over a second
    // template nor pop the base page, and it needs the page object to still exist, so no events
    // are processed between the two calls.
    page->save();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(rteTypes(saved[0].elements), (QList<T>{T::phone, T::footer, T::storeName, T::divider}));
    for (int i = 0; i < saved[0].elements.size(); ++i) EXPECT_EQ(saved[0].elements[i].order, i);
    EXPECT_EQ(navigator->depth(), 1);

    page = open({rteElement(T::storeName, 0), rteElement(T::footer, 1)});
    // Makes one change in the list and one in the logo settings, so going back is shown to drop
    // both kinds without calling the save callback.
    page->removeElement(1);
    page->showLogoSwitch()->click();
    EXPECT_TRUE(navigator->goBack());
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(ReceiptTemplatePageTest, NarrowWindowSwitchesBetweenListAndPreview) {
    auto *page = open(kRteFive);
    EXPECT_TRUE(page->listPane()->isVisible());
    EXPECT_TRUE(page->preview()->isVisible());
    EXPECT_FALSE(page->previewToggle()->isVisible());
    EXPECT_GT(page->listPane()->width(), page->preview()->width());

    host->resize(700, 1000);
    // The switch to the narrow layout follows from the resize, so pending events have to run
    // before the panes are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->listPane()->isVisible());
    EXPECT_FALSE(page->preview()->isVisible());
    // The tooltip names what a click will bring up, not what is showing now: Preview while the
    // list is visible, Show Elements while the preview is.
    EXPECT_EQ(page->previewToggle()->toolTip(), QStringLiteral("Preview"));
    page->previewToggle()->click();
    EXPECT_FALSE(page->listPane()->isVisible());
    EXPECT_TRUE(page->preview()->isVisible());
    EXPECT_EQ(page->previewToggle()->toolTip(), QStringLiteral("Show Elements"));
    page->previewToggle()->click();
    EXPECT_TRUE(page->listPane()->isVisible());
}

TEST_F(ReceiptTemplatePageTest, AddSheetAddsTheChosenTypeAndTheEditorAppliesOrRemoves) {
    auto *page = open({rteElement(T::storeName, 0), rteElement(T::phone, 1), rteElement(T::footer, 2)});
    ModalSheet *sheet = page->showAddElementSheet();
    sheet->finishAnimationForTesting();
    // Phone is already in the template and may appear only once, so the sheet must have no button
    // for it.
    EXPECT_EQ(sheet->content()->findChild<QPushButton *>(QStringLiteral("add_phone")), nullptr);
    sheet->content()->findChild<QPushButton *>(QStringLiteral("add_qrCode"))->click();
    // The new element lands at index 3, behind the footer; the removal further down depends on
    // that order.
    ASSERT_TRUE(waitUntil([&] { return page->edits().elements().size() == 4; }));
    EXPECT_EQ(page->edits().elements().last().type, T::qrCode);

    // Apply replaces the element in place and records one entry.
    const int before = page->edits().historySize();
    sheet = page->showElementEditor(1);
    sheet->finishAnimationForTesting();
    auto *editor = qobject_cast<ElementEditorSheet *>(sheet->content());
    ASSERT_TRUE(editor);
    editor->findChild<QLineEdit *>(QStringLiteral("editorInputValue"))->setText(QStringLiteral("099 888 777"));
    editor->findChild<QPushButton *>(QStringLiteral("editorApply"))->click();
    EXPECT_EQ(page->edits().historySize(), before + 1);
    EXPECT_EQ(page->edits().elements()[1].inputValue, QStringLiteral("099 888 777"));
    EXPECT_EQ(openSheets(), 0);

    // A required element's editor offers no removal; another's removes after closing.
    sheet = page->showElementEditor(0);
    EXPECT_EQ(sheet->content()->findChild<QPushButton *>(QStringLiteral("editorRemoveElement")), nullptr);
    sheet->closeWith();
    EXPECT_EQ(openSheets(), 0);
    // Index 2 is the footer, between phone and qrCode, so exactly those two and the store name
    // must be left.
    sheet = page->showElementEditor(2);
    sheet->content()->findChild<QPushButton *>(QStringLiteral("editorRemoveElement"))->click();
    EXPECT_TRUE(sheet->isClosing());
    EXPECT_EQ(rteTypes(page->edits().elements()), (QList<T>{T::storeName, T::phone, T::qrCode}));
    EXPECT_EQ(openSheets(), 0);
}

// Writes pictures for looking at and compares nothing. The sample mixes a hidden row, a styled
// name, a dashed line and a footer whose order jumps from 12 to 20, and it starts with the logo
// shown.
TEST_F(ReceiptTemplatePageTest, Screenshots) {
    auto footer = rteElement(T::footer, 20);
    footer.inputValue = QStringLiteral("Thank you for your purchase!");
    footer.alignment = TextAlignLabel::center;
    auto name = rteElement(T::storeName, 1);
    name.inputValue = QStringLiteral("Orvane Mart");
    name.bold = true;
    name.doubleHeight = true;
    name.alignment = TextAlignLabel::center;
    auto divider = rteElement(T::divider, 3);
    divider.lineStyle = LineStyle::dashed;
    QList<ReceiptTemplateElement> elements{rteElement(T::logo, 0),         name,
                                           rteElement(T::phone, 2, false), divider,
                                           rteElement(T::receiptNumber, 4), rteElement(T::transactionDate, 5),
                                           rteElement(T::cashierName, 6),  rteElement(T::itemsList, 7),
                                           rteElement(T::subtotal, 8),     rteElement(T::discountLine, 9),
                                           rteElement(T::totalLine, 10),   rteElement(T::khrTotalLine, 11),
                                           rteElement(T::qrCode, 12),      footer};
    auto *page = open(elements, true);
    testing_support::saveScreenshot(host, QStringLiteral("receipt_template_editor_1440x900.png"));
    host->resize(800, 1000);
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(host, QStringLiteral("receipt_template_editor_800x1000.png"));
    ModalSheet *sheet = page->showElementEditor(1);
    // Brings the sheet to its final position first, so the picture does not catch it halfway
    // through its opening animation.
    sheet->finishAnimationForTesting();
    testing_support::saveScreenshot(host, QStringLiteral("receipt_template_element_editor_800x1000.png"));
    sheet->closeWith();
}

} // namespace
