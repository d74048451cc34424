#include "category_picker_fixture.h"

#include "core/widgets/app_message.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/refresh_bloc.h"
#include "core/widgets/easy_refresher.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_multi_selection_sheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

using namespace category;
using namespace category_picker_testing;
using testing_support::waitUntil;

namespace {

// Keeps the order of the input, so comparing two results also compares the order in which
// categories were chosen.
QStringList multiPickerIds(const QList<CategoryModel> &categories) {
    QStringList ids;
    for (const CategoryModel &category : categories) ids.append(category.id);
    return ids;
}

// A category the sheet's list does not show (a platform one: the sheet lists the store's only).
CategoryModel outsideCategory(const QString &id, const QString &name) {
    // Fields not set here keep their defaults, so id and name are what tells two such categories
    // apart.
    CategoryModel category;
    category.id = id;
    category.name = name;
    category.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    return category;
}

// Holds one running sheet at a time: pending_ is replaced by each open() and emptied by answer(),
// so a test that opens twice must finish the first sheet before the second.
class CategoryMultiPickerTest : public CategoryPickerTest {
protected:
    // Returns null only after a failed expectation has been recorded, so callers assert on the
    // result before they use it.
    CategoryMultiSelectionSheet *open(QList<CategoryModel> selection = {}) {
        // A QCoro task starts running when it is created, not when it is awaited. That is why the
        // sheet can be looked up on the next line while its result is still outstanding.
        pending_ = std::make_unique<QCoro::Task<std::optional<QList<CategoryModel>>>>(
            CategoryMultiSelectionSheet::show(page, std::move(selection), clock));
        auto *sheet = contentNamed<CategoryMultiSelectionSheet>(QStringLiteral("CategoryMultiSelectionSheet"));
        EXPECT_TRUE(sheet);
        if (!sheet) return nullptr;
        // The initial status must be ruled out here, because settledMulti() accepts it: nothing is
        // loading before the first fetch begins, and the wait would end too early.
        EXPECT_TRUE(waitUntil([sheet] { return settledMulti(sheet) && sheet->bloc()->state().status != CategoryStatus::initial; }));
        return sheet;
    }
    // Failure counts as settled too, which the failed-page test relies on. Static, so that the
    // lambda in open() needs to capture nothing but the sheet.
    static bool settledMulti(const CategoryMultiSelectionSheet *sheet) {
        const CategoryState &state = sheet->bloc()->state();
        return state.status != CategoryStatus::loading && !state.isFetchingMore;
    }
    // Moves the task out of pending_, so it may be called once for each opened sheet.
    std::optional<QList<CategoryModel>> answer() { return testing_support::await(std::move(*pending_)); }
    // The label holds rich text; turning it into plain text resolves markup and entities, so the
    // result can be compared with what i18n() returns.
    QStringList warnings() const {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(host)->cards())
            if (card->type() == AppMessageType::warning)
                if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        return texts;
    }
    // The reference points into the bloc's current list. Copy the model if it must outlive a new
    // fetch. Tests use the same index for rows(), so both have to stay in the same order.
    const CategoryModel &listed(CategoryMultiSelectionSheet *sheet, int index) {
        return sheet->bloc()->state().categories.at(index);
    }
    // The click is sent to the row widget itself and not to a child lying at that point, so it
    // tests the row's own handling and not the check box's.
    void tapRow(CategoryMultiSelectionSheet *sheet, int index) {
        QWidget *row = sheet->rows().at(index);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    }

    std::unique_ptr<QCoro::Task<std::optional<QList<CategoryModel>>>> pending_;
};

TEST_F(CategoryMultiPickerTest, OpeningAsksForOnePageOfTheStoresCategories) {
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    // Compares the complete list of requests: a second fetch on opening would fail here just as a
    // wrong parameter would.
    EXPECT_EQ(listQueries(),
              (QList<QueryItems>{{{"page", "1"}, {"limit", "20"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}}));
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("list"));
    EXPECT_FALSE(sheet->selectionStrip()->isVisible());
    EXPECT_FALSE(sheet->searchField()->lineEdit()->hasFocus());
}

TEST_F(CategoryMultiPickerTest, TenChosenDisableTheOtherBoxesAndAnEleventhIsRefusedWithAWarning) {
    addStoreCategories(12);
    QList<CategoryModel> ten;
    // Chosen before: one the list does not show, then nine the list shows.
    ten.append(outsideCategory(platformId(1), QStringLiteral("Food & Drinks")));
    // This first sheet serves only to read the models the list shows. It is closed and its answer
    // taken so that pending_ is free for the sheet under test.
    auto *probe = open();
    ASSERT_TRUE(probe);
    for (int i = 0; i < 9; ++i) ten.append(listed(probe, i));
    probe->closeButton()->click();
    ASSERT_EQ(answer(), std::nullopt);

    auto *sheet = open(ten);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->selectionStrip()->isVisible());
    EXPECT_EQ(sheet->countBadge()->text(), QStringLiteral("10/10"));
    EXPECT_EQ(sheet->chips().size(), 10);
    // Rows 0 to 8 were handed in as chosen, so they stay enabled and can be unchosen. Rows 9 to 11
    // are unchosen and locked, since the outside category already makes the tenth.
    for (int i = 0; i < 12; ++i) {
        QCheckBox *box = sheet->checkBoxOf(listed(sheet, i).id);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isChecked(), i < 9) << i;
        EXPECT_EQ(box->isEnabled(), i < 9) << i;
    }

    // The row still takes clicks while its box is disabled. That is the path that leads to the
    // warning, and the selection must come out unchanged.
    tapRow(sheet, 10);
    EXPECT_EQ(multiPickerIds(sheet->selection()), multiPickerIds(ten));
    EXPECT_EQ(warnings(), QStringList{i18n(QStringLiteral("category.multi_selection.max_allowed"), {{"max", "10"}})});

    // Removing a chip frees the other boxes; choosing and unchoosing keeps the order.
    sheet->chips().at(3)->findChild<QToolButton *>(QStringLiteral("chip_remove"))->click();
    // Chips follow the order of choice: chip 0 is the outside category and chips 1 to 3 are rows 0
    // to 2, so removing chip 3 unchecks row 2.
    EXPECT_EQ(sheet->selection().size(), 9);
    EXPECT_TRUE(sheet->checkBoxOf(listed(sheet, 10).id)->isEnabled());
    EXPECT_FALSE(sheet->checkBoxOf(listed(sheet, 2).id)->isChecked());
    // Row 10 is now added through its box and removed through its row. Comparing with this
    // snapshot shows that both ways act on one selection and leave the order of the others alone.
    const QStringList nine = multiPickerIds(sheet->selection());
    sheet->checkBoxOf(listed(sheet, 10).id)->click();
    EXPECT_EQ(sheet->selection().size(), 10);
    tapRow(sheet, 10);
    EXPECT_EQ(multiPickerIds(sheet->selection()), nine);

    sheet->confirmButton()->click();
    const auto confirmed = answer();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(multiPickerIds(*confirmed), nine);
    // The category that the list never showed is still returned, and still first.
    EXPECT_EQ(confirmed->first().id, platformId(1));
}

TEST_F(CategoryMultiPickerTest, TheConfirmButtonNamesHowManyAreChosen) {
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    const struct {
        int chosen;
        QString label;
    } cases[] = {
        {0, i18n(QStringLiteral("category.multi_selection.confirm_select_min"))},
        {1, i18n(QStringLiteral("category.multi_selection.confirm_single"), {{"count", "1"}})},
        {2, i18n(QStringLiteral("category.multi_selection.confirm_multi"), {{"count", "2"}})},
        {3, i18n(QStringLiteral("category.multi_selection.confirm_multi"), {{"count", "3"}})},
    };
    // The sheet stays open across the cases, so they must be listed in rising order: case 2 taps
    // only row 1, and case 3 only row 2.
    int chosen = 0;
    for (const auto &c : cases) {
        while (chosen < c.chosen) tapRow(sheet, chosen++);
        EXPECT_EQ(sheet->confirmButton()->text(), c.label) << c.chosen;
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), c.chosen > 0) << c.chosen;
        EXPECT_EQ(sheet->selectionStrip()->isVisible(), c.chosen > 0) << c.chosen;
    }
    // Were the two texts equal, the loop above could not tell the single form from the multiple
    // one.
    EXPECT_NE(cases[1].label, cases[2].label);
    EXPECT_EQ(sheet->countBadge()->text(), QStringLiteral("3/10"));
}

TEST_F(CategoryMultiPickerTest, ASearchFindsByThePathTheRowsShowAndTheOpenSheetFollowsALanguageSwitch) {
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    tapRow(sheet, 0);
    // The mixed case is deliberate input: the names found below are spelled "Beverages".
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("bEv"));
    clock->advance(500);
    // The second request is the search, after the one sent on opening. Checking the query alone
    // would not be enough, as it can change before the answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return sheet->query().name == QStringLiteral("bEv") && listQueries().size() == 2 && settledMulti(sheet); }));
    // The store's first category and everything under it, each row saying where it sits.
    QStringList shown;
    for (QWidget *row : sheet->rows()) {
        // A root category has no path label, so it appears as its bare name. For Iced Coffee the
        // label reads "Beverages › Coffee", and the " / " is added here to separate path from
        // name.
        auto *path = row->findChild<QLabel *>(QStringLiteral("category_path"));
        shown << (path ? path->text() + " / " : QString()) + row->findChild<QLabel *>(QStringLiteral("category_name"))->text();
    }
    // Sorting makes the comparison independent of the order the server answers in.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Beverages", "Beverages / Coffee", "Beverages / Seasonal Drinks",
                                  QStringLiteral("Beverages \u203A Coffee / Iced Coffee")}));

    // The language belongs to a process-wide singleton. The destructor puts English back even if
    // an assertion leaves the test early, so later tests are not affected.
    struct English {
        ~English() { Localization::instance().setLanguage(QStringLiteral("en")); }
    } restore;
    // The texts are registered before the switch, so they are there when the open sheet translates
    // itself again. The i18n() calls below run after the switch and give the new language's texts.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheet_title"))->text(), i18n(QStringLiteral("category.multi_selection.title")));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheet_subtitle"))->text(),
              i18n(QStringLiteral("category.multi_selection.subtitle"), {{"max", "10"}}));
    EXPECT_EQ(sheet->confirmButton()->text(), i18n(QStringLiteral("category.multi_selection.confirm_single"), {{"count", "1"}}));
    EXPECT_EQ(sheet->searchField()->label(), i18n(QStringLiteral("category.selection.search_label")));
    EXPECT_EQ(sheet->searchField()->lineEdit()->text(), QStringLiteral("bEv"));
    EXPECT_EQ(sheet->rows().size(), 4);
}

TEST_F(CategoryMultiPickerTest, ClosingWithoutConfirmingAnswersNoneAndLeavesTheCallersList) {
    const QList<CategoryModel> mine{outsideCategory(platformId(2), QStringLiteral("Beverages"))};
    auto *sheet = open(mine);
    ASSERT_TRUE(sheet);
    tapRow(sheet, 0);
    tapRow(sheet, 1);
    // One category handed in plus two tapped. Closing must drop the whole selection, not just the
    // two new ones.
    EXPECT_EQ(sheet->selection().size(), 3);
    sheet->closeButton()->click();
    EXPECT_EQ(answer(), std::nullopt);
    EXPECT_EQ(mine.size(), 1);
}

TEST_F(CategoryMultiPickerTest, SearchRestartsAtPageOneAndRetryingAFailedPageAsksForThatPageAgain) {
    addStoreCategories(50);
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    // The opening request is not among the counts below: they start from zero after this call.
    settleFrame([&] { return settledMulti(sheet); });
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("Shelf"));
    // The search goes out 500 ms after the last key. At 499 ms nothing may have been sent, and the
    // next single millisecond releases it.
    clock->advance(499);
    QCoreApplication::processEvents();
    EXPECT_EQ(listQueries().size(), 0) << sentText();
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 1 && settledMulti(sheet); })) << sentText();
    EXPECT_EQ(listQueries().last().value("name"), QStringLiteral("Shelf"));
    EXPECT_EQ(listQueries().last().value("page"), QStringLiteral("1"));

    sheet->loadMore();
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 2 && settledMulti(sheet); })) << sentText();
    EXPECT_EQ(listQueries().last().value("page"), QStringLiteral("2"));

    // Page 3 holds a category the reader refuses.
    auto &documents = standin.server().backend().documents();
    // Pads 45 to twenty digits, giving the 24-character id 5e1f00000000000000000045.
    const QString broken = QStringLiteral("5e1f%1").arg(45, 20, 10, QLatin1Char('0'));
    documents.update(QStringLiteral("pos_categories"), broken, {{"status", "gone"}});
    sheet->loadMore();
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().status == CategoryStatus::failure && settledMulti(sheet); }));
    EXPECT_EQ(listQueries().last().value("page"), QStringLiteral("3"));
    // The failed page leaves the two earlier pages of 20 in place.
    EXPECT_EQ(sheet->bloc()->state().categories.size(), 40);
    EXPECT_EQ(sheet->refreshBloc()->controller()->footerPhase(), FPhase::failed);

    documents.update(QStringLiteral("pos_categories"), broken, {{"status", "active"}});
    sheet->refresher()->retryLoad();
    // The four requests are page 1, page 2, the failed page 3 and page 3 again. A failure must not
    // move the page on, or ten categories would be skipped.
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 4 && settledMulti(sheet); })) << sentText();
    EXPECT_EQ(listQueries().last().value("page"), QStringLiteral("3"));
    EXPECT_EQ(listQueries().last().value("name"), QStringLiteral("Shelf"));
    EXPECT_EQ(sheet->bloc()->state().status, CategoryStatus::success);
    EXPECT_EQ(sheet->bloc()->state().categories.size(), 50);
}

TEST_F(CategoryMultiPickerTest, ClosingWhileAnAnswerIsHeldEndsQuietly) {
    standin.holdAnswers(QStringLiteral("categories"));
    // open() cannot be used here: it waits for the first answer, which is being held back.
    pending_ = std::make_unique<QCoro::Task<std::optional<QList<CategoryModel>>>>(
        CategoryMultiSelectionSheet::show(page, {}, clock));
    auto *sheet = contentNamed<CategoryMultiSelectionSheet>(QStringLiteral("CategoryMultiSelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("loading"));
    // Leaves a search waiting for its pause, so that the sheet is destroyed with both a request
    // and a timer outstanding.
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("Be"));
    QPointer<CategoryMultiSelectionSheet> gone(sheet);
    // The window itself goes, taking the sheet with it.
    delete host;
    host = nullptr;
    EXPECT_TRUE(gone.isNull());
    // Destroying the sheet must still complete the coroutine; otherwise the caller of show() would
    // wait forever.
    EXPECT_EQ(answer(), std::nullopt);
    clock->advance(1000);
    standin.releaseHeldAnswers();
    // The condition is never true, so this just runs the event loop for 300 ms and gives a late
    // answer or search the chance to show itself.
    waitUntil([&] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(listQueries().size(), 1);
}

TEST_F(CategoryMultiPickerTest, Screenshots) {
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        resize(size.width(), size.height());
        auto *sheet = open();
        ASSERT_TRUE(sheet);
        // The kind changes at a width of 950: 1440 gives a dialog and 800 a bottom sheet.
        EXPECT_EQ(ModalSheet::of(sheet)->kind(), size.width() >= 950 ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet);
        tapRow(sheet, 0);
        tapRow(sheet, 2);
        testing_support::saveScreenshot(host, QStringLiteral("category_multi_selection_sheet_%1x%2.png").arg(size.width()).arg(size.height()));
        sheet->closeButton()->click();
        // Finishes this sheet's coroutine before the next round's open() replaces pending_.
        answer();
    }
}

} // namespace
