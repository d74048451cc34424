/*
 * Drives the category selector field and the selection sheet it opens, checking what the field
 * shows and what it reports through its change callback. The fixture places one field on the
 * hosted page and appends each reported value to a list, so a test can tell silence from a report
 * of no category. Tests either set a value directly or open the sheet, wait for its list to load,
 * and then click a row, close it or search. The last test instead holds the server's answer and
 * deletes the field while the sheet is still loading.
 */
#include "category_picker_fixture.h"

#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/category/presentation/widgets/category_selector_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace category;
using namespace category_picker_testing;
using testing_support::waitUntil;

namespace {

class CategoryFieldTest : public CategoryPickerTest {
protected:
    // The base SetUp has to run first: it creates the page that parents the field and shows the
    // host, without which the visibility checks below would be false.
    void SetUp() override {
        CategoryPickerTest::SetUp();
        field = new CategorySelectorField(QStringLiteral("Parent"), page);
        auto *column = new QVBoxLayout(page);
        column->addWidget(field);
        column->addStretch(1);
        field->setOnChanged([this](std::optional<CategoryModel> value) { reports.append(std::move(value)); });
        resize(1440, 900);
    }
    // Waits for the list to load, so rows can be read at once. A missing sheet is only a non-fatal
    // failure here and yields null, so callers assert on the result before using it. It does not
    // suit a test that holds the server's answers, since success would not arrive.
    CategorySelectionSheet *openedSheet() {
        auto *sheet = contentNamed<CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
        EXPECT_TRUE(sheet);
        if (sheet) EXPECT_TRUE(waitUntil([sheet] { return sheet->bloc()->state().status == CategoryStatus::success; }));
        return sheet;
    }
    QString shownText() const { return field->findChild<QLabel *>(QStringLiteral("field_text"))->text(); }
    bool clearShown() const { return field->findChild<QToolButton *>(QStringLiteral("clear_button"))->isVisible(); }
    bool dropMarkShown() const { return field->findChild<QLabel *>(QStringLiteral("drop_mark"))->isVisible(); }

    CategorySelectorField *field = nullptr;
    // An empty list means the callback never ran; an entry holding nullopt means the field
    // reported that no category is chosen.
    QList<std::optional<CategoryModel>> reports;
};

CategoryModel fieldCategory(const QString &id, const QString &name) {
    CategoryModel category;
    category.id = id;
    category.name = name;
    category.categoryType = CategoryType::store;
    category.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    return category;
}

TEST_F(CategoryFieldTest, ShowsTheChoiceWithAClearButtonWhichReportsNone) {
    EXPECT_EQ(shownText(), i18n(QStringLiteral("category.selection.select_parent_title")));
    EXPECT_TRUE(dropMarkShown());
    EXPECT_FALSE(clearShown());

    field->setValue(fieldCategory(storeRootId(), QStringLiteral("Beverages")));
    EXPECT_EQ(shownText(), QStringLiteral("Beverages"));
    EXPECT_TRUE(clearShown());
    EXPECT_FALSE(dropMarkShown());
    // Setting the value from code updates the display but must not run the callback.
    EXPECT_TRUE(reports.isEmpty());

    field->findChild<QToolButton *>(QStringLiteral("clear_button"))->click();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first(), std::nullopt);
    EXPECT_EQ(field->value(), std::nullopt);
    EXPECT_TRUE(dropMarkShown());
    // Clearing opens no picker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->findChildren<ModalSheet *>().isEmpty());
}

TEST_F(CategoryFieldTest, ATapOpensThePickerWithoutTheExcludedSubtreeAndReportsThePick) {
    // Child 2 is expected to vanish along with child 1, while child 3 must stay on offer.
    field->setExcludeId(storeChildId(1));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    auto *sheet = openedSheet();
    ASSERT_TRUE(sheet);
    // The field asks with no leaf or status filter.
    EXPECT_FALSE(listQueries().last().contains("is_leaf"));
    EXPECT_FALSE(listQueries().last().contains("status"));
    QStringList ids;
    for (const CategoryModel &category : sheet->offered()) ids.append(category.id);
    EXPECT_FALSE(ids.contains(storeChildId(1)));
    EXPECT_FALSE(ids.contains(storeChildId(2)));
    // The ids were collected in the order offered, so this position also picks the matching row
    // widget.
    const qsizetype index = ids.indexOf(storeChildId(3));
    ASSERT_GE(index, 0);
    QWidget *row = sheet->rows().at(index);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    // Checks that the report holds a category before it is dereferenced below.
    ASSERT_TRUE(reports.first());
    EXPECT_EQ(reports.first()->id, storeChildId(3));
    EXPECT_EQ(shownText(), QStringLiteral("Seasonal Drinks"));
    EXPECT_TRUE(clearShown());
}

TEST_F(CategoryFieldTest, ClosingThePickerWithoutAChoiceKeepsTheFieldsCategory) {
    field->setValue(fieldCategory(storeRootId(), QStringLiteral("Beverages")));
    field->open();
    auto *sheet = openedSheet();
    ASSERT_TRUE(sheet);
    sheet->closeButton()->click();
    ASSERT_TRUE(waitGone(sheet));
    // Gives a late report the chance to arrive before the list is checked for being empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(shownText(), QStringLiteral("Beverages"));
    // It opens again afterwards.
    field->open();
    EXPECT_TRUE(openedSheet());
}

TEST_F(CategoryFieldTest, ThePickerMarksTheFieldsCategoryKeepsRowsClearOfItsChipAndSaysWhenNothingMatches) {
    field->setValue(fieldCategory(storeRootId(), QStringLiteral("Beverages")));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    auto *sheet = openedSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return !sheet->rows().isEmpty(); }));
    QStringList marked;
    for (qsizetype i = 0; i < sheet->rows().size(); ++i) {
        QWidget *row = sheet->rows().at(i);
        const bool current = row->property("current").toBool();
        // Holds in both directions: a current row must have the mark and any other row must lack
        // it.
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("category_current_mark")) != nullptr, current);
        if (current) marked << sheet->offered().at(i).id;
    }
    EXPECT_EQ(marked, QStringList{storeRootId()}) << "the field's category, and only it";

    // The refresh chip floats at the list's top right; the first row starts below it.
    const QWidget *chip = sheet->refresher()->refreshChip();
    ASSERT_TRUE(waitUntil([&] { return chip->isVisible(); }));
    // Chip and row have different parents, so both rectangles are mapped into the sheet's
    // coordinates before they are compared.
    const QRect chipArea(chip->mapTo(sheet, QPoint()), chip->size());
    const QWidget *first = sheet->rows().first();
    EXPECT_FALSE(QRect(first->mapTo(sheet, QPoint()), first->size()).intersects(chipArea));

    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return sheet->bodyMode() == QLatin1String("empty"); }));
    auto *empty = sheet->findChild<QWidget *>(QStringLiteral("category_empty"));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->findChild<EmptyView *>());
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), i18n("category.list.no_match"));
}

TEST_F(CategoryFieldTest, AFieldRemovedWhileItsPickerWaitsForTheServerEndsQuietly) {
    // Must come before the field opens, or the list answer could arrive before the deletion.
    standin.holdAnswers(QStringLiteral("categories"));
    field->open();
    auto *sheet = contentNamed<CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
    ASSERT_TRUE(sheet);
    // Becomes null when the sheet is deleted, whereas the raw pointer would dangle.
    QPointer<CategorySelectionSheet> gone(sheet);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The picker goes with the field it was opened from.
    delete field;
    field = nullptr;
    EXPECT_TRUE(waitGone(QPointer<QObject>(gone.data())));
    standin.releaseHeldAnswers();
    // The condition is never true, so this simply runs the event loop for 300 ms, time for the
    // released answer to reach anything still listening.
    waitUntil([&] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
