/*
 * Exercises the single-selection sheet, which merges two lists, the platform's categories and the
 * store's own pages, into the one it offers. open() starts the sheet, keeps its coroutine in
 * pending_ and waits for the first result; answer() later takes the chosen category, or nullopt
 * after the cross. Because opening or refreshing sends two requests and loading a further page
 * sends one, the tests recognise the kind of fetch by counting requests and by looking for
 * category_type. Pauses and minimum distances run on the injected clock, so a test must advance it
 * before a search or a repeated trigger can take effect.
 */
#include "category_picker_fixture.h"

#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace category;
using namespace category_picker_testing;
using testing_support::waitUntil;

namespace {

// Reads what the sheet offers after merging and excluding, which can be less than the bloc's state
// holds.
QStringList singlePickerIds(const CategorySelectionSheet *sheet) {
    QStringList ids;
    for (const CategoryModel &category : sheet->offered()) ids.append(category.id);
    return ids;
}

// Keeps a single sheet's coroutine in pending_. A test that opens several sheets closes each one
// and takes its answer before opening the next.
class CategorySinglePickerTest : public CategoryPickerTest {
protected:
    // Opens the picker above the page and waits for its first answer.
    CategorySelectionSheet *open(CategorySelectionSheet::Options options = {}) {
        // Overrides any clock the caller put into the options, so that the sheet's timing follows
        // the fixture's clock.
        options.clock = clock;
        pending_ = std::make_unique<QCoro::Task<std::optional<CategoryModel>>>(CategorySelectionSheet::show(page, options));
        auto *sheet = contentNamed<CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
        EXPECT_TRUE(sheet);
        if (!sheet) return nullptr;
        // Waits for an end status by name, so neither the initial nor the loading state can pass.
        // Failure ends the wait as well, since one test opens the sheet on a broken page.
        EXPECT_TRUE(waitUntil([sheet] {
            const CategoryStatus status = sheet->bloc()->state().status;
            return status == CategoryStatus::success || status == CategoryStatus::failure;
        }));
        return sheet;
    }
    // Empties pending_ by moving the task out, so a second call needs a new open() first.
    std::optional<CategoryModel> answer() { return testing_support::await(std::move(*pending_)); }
    void typeSearch(CategorySelectionSheet *sheet, const QString &text) { QTest::keyClicks(sheet->searchField()->lineEdit(), text); }
    // True before the first fetch as well, because the initial status is not loading. Callers
    // therefore pair it with a request count.
    bool settled(CategorySelectionSheet *sheet) const {
        const CategoryState &state = sheet->bloc()->state();
        return state.status != CategoryStatus::loading && !state.isFetchingMore;
    }

    std::unique_ptr<QCoro::Task<std::optional<CategoryModel>>> pending_;
};

TEST_F(CategorySinglePickerTest, OpeningAsksForThePlatformCategoriesThenForTheSheetsPage) {
    open({.isLeaf = true, .status = Status::active});
    const QList<QueryItems> sent = listQueries();
    // The caller's filters go out on both requests. They differ in that the first asks for up to
    // 100 platform categories, and the second for a page of 20 without a category_type.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], (QueryItems{{"page", "1"}, {"limit", "100"}, {"category_type", "platform"}, {"is_leaf", "true"},
                                   {"status", "active"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}));
    EXPECT_EQ(sent[1], (QueryItems{{"page", "1"}, {"limit", "20"}, {"is_leaf", "true"}, {"status", "active"},
                                   {"sort_by", "created_at"}, {"sort_order", "desc"}}));
}

TEST_F(CategorySinglePickerTest, ACategoryOfBothListsIsOfferedOnceAsThePlatformsWithItsBadge) {
    // The store keeps a copy under the id of the platform's first category.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_categories"),
        {{"_id", platformId(1).toStdString()},
         {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
         {"name", "Shop copy"},
         {"category_type", "store"},
         {"ancestors", standin::Json::array()},
         {"status", "active"}});
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    const QStringList ids = singlePickerIds(sheet);
    EXPECT_EQ(ids.count(platformId(1)), 1);
    // A set drops repeated ids, so equal sizes mean that no category at all is offered twice, not
    // just the one planted above.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    // Platform categories come first, the store's after them.
    const qsizetype copy = ids.indexOf(platformId(1));
    EXPECT_EQ(sheet->offered().first().categoryType, CategoryType::platform);
    EXPECT_EQ(sheet->offered().last().categoryType, CategoryType::store);
    EXPECT_LT(copy, ids.indexOf(storeRootId()));

    // Rows and offered categories run in parallel; the loop checks each pair by its index, badge
    // included.
    const QList<QWidget *> rows = sheet->rows();
    ASSERT_EQ(rows.size(), sheet->offered().size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool platform = sheet->offered().at(i).categoryType == CategoryType::platform;
        EXPECT_EQ(rows.at(i)->findChild<QLabel *>(QStringLiteral("platform_badge")) != nullptr, platform) << i;
        EXPECT_EQ(rows.at(i)->findChild<QLabel *>(QStringLiteral("category_name"))->text(), sheet->offered().at(i).name);
    }
    // The planted copy is named "Shop copy". Seeing "Food & Drinks" shows that the platform's
    // record won, and that the two were not mixed.
    EXPECT_EQ(rows.at(copy)->findChild<QLabel *>(QStringLiteral("category_name"))->text(), QStringLiteral("Food & Drinks"));
    EXPECT_EQ(rows.at(copy)->findChild<QLabel *>(QStringLiteral("platform_badge"))->text(),
              i18n(QStringLiteral("category.selection.platform_badge")));
}

TEST_F(CategorySinglePickerTest, TheExcludedCategoryAndItsWholeSubtreeAreNeverOffered) {
    // PP01's first category holds Coffee (with Iced Coffee under it) and Seasonal Drinks.
    const struct {
        // The id handed to the sheet as excludeId.
        QString excluded;
        // The excluded category with everything below it, at any depth.
        QStringList gone;
        // Relatives that must survive: parents and siblings of the excluded category, or the root
        // of the other list.
        QStringList kept;
    } cases[] = {
        {storeRootId(), {storeRootId(), storeChildId(1), storeChildId(2), storeChildId(3)}, {}},
        {storeChildId(1), {storeChildId(1), storeChildId(2)}, {storeRootId(), storeChildId(3)}},
        {storeChildId(2), {storeChildId(2)}, {storeRootId(), storeChildId(1), storeChildId(3)}},
        // A platform root takes its platform subtree with it.
        {platformId(1), {platformId(1), platformId(2), platformId(3)}, {storeRootId()}},
    };
    // Excluding Coffee, for example, removes Coffee and Iced Coffee but keeps their root and
    // Seasonal Drinks, so exclusion runs down the tree and never up or sideways.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.excluded.toStdString());
        auto *sheet = open({.excludeId = c.excluded});
        ASSERT_TRUE(sheet);
        const QStringList ids = singlePickerIds(sheet);
        for (const QString &id : c.gone) EXPECT_FALSE(ids.contains(id)) << id.toStdString();
        for (const QString &id : c.kept) EXPECT_TRUE(ids.contains(id)) << id.toStdString();
        // Without this, a sheet that offered nothing would pass the checks for removed ids.
        EXPECT_GT(ids.size(), 10);
        sheet->closeButton()->click();
        EXPECT_EQ(answer(), std::nullopt);
    }
}

TEST_F(CategorySinglePickerTest, WithOnlyTheExcludedSubtreeFoundTheEmptyPanelShowsAndPullingStillRefreshes) {
    auto *sheet = open({.excludeId = storeRootId()});
    ASSERT_TRUE(sheet);
    // Only the store's "Iced Coffee", two levels under the excluded category, has that name.
    typeSearch(sheet, QStringLiteral("Iced"));
    // Both waits have to pass: the 500 ms typing pause and the gap since the last refresh. 450 +
    // 100 gives 550 ms, which covers them.
    clock->advance(CategorySelectionSheet::triggerGapMs + 100);
    // Two requests from opening and two from the search.
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 4 && settled(sheet); })) << sentText();
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("empty"));
    // The server did find a category and the bloc holds it. The empty panel depends on what is
    // left after exclusion, not on the bloc's list.
    EXPECT_FALSE(sheet->bloc()->state().categories.isEmpty());
    // Shown once the sheet has switched to it, which may take a turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return sheet->findChild<QWidget *>(QStringLiteral("category_empty"))->isVisible(); }));
    // A pull too soon after the search would be ignored, so the gap is let pass first. The pull
    // then adds two requests, making six, and keeps the search text.
    clock->advance(CategorySelectionSheet::triggerGapMs);
    sheet->triggerRefresh();
    EXPECT_TRUE(waitUntil([&] { return listQueries().size() == 6 && settled(sheet); }));
    EXPECT_EQ(listQueries().last().value("name"), QStringLiteral("Iced"));
}

TEST_F(CategorySinglePickerTest, SearchWaitsForAPauseAndTriggersOfOneKindKeepTheirDistance) {
    // Enough categories to leave further pages to load, which the check of hasReachedMax below
    // confirms.
    addStoreCategories(50);
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    settleFrame([&] { return settled(sheet); });
    ASSERT_FALSE(sheet->bloc()->state().hasReachedMax);

    // The later "e" starts the pause anew. At the count below, 799 ms have passed since "Sh" but
    // only 499 since "e", so nothing may have been sent.
    typeSearch(sheet, QStringLiteral("Sh"));
    clock->advance(300);
    typeSearch(sheet, QStringLiteral("e"));
    clock->advance(499);
    // Gives a request sent too early the chance to arrive before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(countWith(listQueries(), "name"), 0) << sentText();
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return countWith(listQueries(), "name") == 2 && settled(sheet); })) << sentText();
    EXPECT_EQ(listQueries(),
              (QList<QueryItems>{{{"category_type", "platform"}, {"name", "She"}, {"page", "1"}, {"limit", "100"},
                                  {"sort_by", "created_at"}, {"sort_order", "desc"}},
                                 {{"name", "She"}, {"page", "1"}, {"limit", "20"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}}));

    // A pull within 450 ms of the search's refresh sends nothing; one at 450 ms does.
    standin.clearRequests();
    clock->advance(CategorySelectionSheet::triggerGapMs - 1);
    sheet->triggerRefresh();
    QCoreApplication::processEvents();
    // Only the platform request carries category_type, so counting that key counts refreshes.
    EXPECT_EQ(countWith(listQueries(), "category_type"), 0) << sentText();
    clock->advance(1);
    sheet->triggerRefresh();
    ASSERT_TRUE(waitUntil([&] { return countWith(listQueries(), "category_type") == 1 && settled(sheet); })) << sentText();

    // Further pages come from the sheet's query alone, 450 ms apart at the least.
    clock->advance(CategorySelectionSheet::triggerGapMs);
    // Lets a load still under way finish before the requests are cleared, so that it is not
    // counted with the next ones.
    waitUntil([&] { return settled(sheet); });
    standin.clearRequests();
    // Later pages are expected relative to this one, so the test does not depend on how many pages
    // the sheet has already loaded.
    const int page = sheet->query().page;
    sheet->loadMore();
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 1 && settled(sheet); })) << sentText();
    EXPECT_EQ(listQueries().last(), (QueryItems{{"name", "She"}, {"page", QString::number(page + 1)}, {"limit", "20"},
                                                {"sort_by", "created_at"}, {"sort_order", "desc"}}));
    // The clock has not moved since the last load, and retrying shares its gap with loading more,
    // so both calls are dropped.
    sheet->loadMore();
    sheet->retryLoadMore();
    QCoreApplication::processEvents();
    EXPECT_EQ(listQueries().size(), 1) << sentText();
    clock->advance(CategorySelectionSheet::triggerGapMs);
    sheet->loadMore();
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 2 && settled(sheet); })) << sentText();
    // The two dropped calls did not advance the page: the next one asked for is page + 2, with
    // none skipped.
    EXPECT_EQ(listQueries().last().value("page"), QString::number(page + 2));

    // Clearing the text searches without a name.
    sheet->searchField()->lineEdit()->clear();
    clock->advance(500);
    // The two page loads since the last clearing have no category_type, so the first request that
    // does belongs to the cleared search.
    ASSERT_TRUE(waitUntil([&] { return countWith(listQueries(), "category_type") == 1 && settled(sheet); })) << sentText();
    // The page loads sent earlier still carry "She" and are passed over; only the refresh's
    // platform request has to be free of a name.
    for (const QueryItems &query : listQueries())
        if (query.contains("category_type")) EXPECT_FALSE(query.contains("name"));
}

TEST_F(CategorySinglePickerTest, ATappedRowAnswersItsCategoryAndTheCrossAnswersNone) {
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    // A row has the same index as its category in offered(), so the position of Coffee here
    // selects the row to click.
    const qsizetype index = sheet->offered().indexOf(*std::find_if(
        sheet->offered().begin(), sheet->offered().end(), [](const CategoryModel &c) { return c.id == storeChildId(1); }));
    ASSERT_GE(index, 0);
    QWidget *row = sheet->rows().at(index);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Nothing closes the sheet here: the tap on a row must complete the coroutine by itself.
    const auto chosen = answer();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, storeChildId(1));
    EXPECT_EQ(chosen->name, QStringLiteral("Coffee"));
    // The answer is the full record with its ancestors, not just an id and a name.
    EXPECT_EQ(chosen->ancestors, QStringList{storeRootId()});
}

TEST_F(CategorySinglePickerTest, AFailedFirstPageShowsTheErrorPanelWhoseRetryLoadsAgain) {
    // A category the strict reader refuses fails the whole page.
    auto &documents = standin.server().backend().documents();
    // The level has to be a number; text in its place makes the reader throw.
    documents.update(QStringLiteral("pos_categories"), storeRootId(), {{"level", "one"}});
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().status == CategoryStatus::failure; }));
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("error"));
    // Repaired before the retry, so the second attempt meets a readable page. The error panel
    // stays until that attempt is made.
    documents.update(QStringLiteral("pos_categories"), storeRootId(), {{"level", 0}});
    auto *panel = sheet->findChild<QWidget *>(QStringLiteral("category_error"));
    ASSERT_TRUE(panel);
    auto *retry = panel->findChild<QPushButton *>();
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().status == CategoryStatus::success; }));
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("list"));
}

TEST_F(CategorySinglePickerTest, ClosingWhileAnAnswerIsHeldEndsQuietly) {
    standin.holdAnswers(QStringLiteral("categories"));
    // Calls show() directly, because open() would wait for an answer that is being held back.
    pending_ = std::make_unique<QCoro::Task<std::optional<CategoryModel>>>(
        CategorySelectionSheet::show(page, CategorySelectionSheet::Options{.clock = clock}));
    auto *sheet = contentNamed<CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(sheet->bodyMode(), QStringLiteral("loading"));
    // Starts a typing pause that is still running when the sheet is closed.
    typeSearch(sheet, QStringLiteral("Co"));
    sheet->closeButton()->click();
    EXPECT_EQ(answer(), std::nullopt);
    // The answer may come before the sheet object is gone. The clock must not move until it is, or
    // the test would not cover a timer that outlives the sheet.
    ASSERT_TRUE(waitGone(sheet));
    // The search it left pending never goes out.
    clock->advance(1000);
    standin.releaseHeldAnswers();
    // The condition never holds; the call serves to run the event loop for 300 ms, so that a stray
    // search could still appear.
    waitUntil([&] { return false; }, std::chrono::milliseconds(300));
    for (const QueryItems &query : listQueries()) EXPECT_FALSE(query.contains("name"));
}

TEST_F(CategorySinglePickerTest, OpensAsADialogOnDesktopAndAsABottomSheetBelow) {
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        resize(size.width(), size.height());
        auto *sheet = open();
        ASSERT_TRUE(sheet);
        ModalSheet *modal = ModalSheet::of(sheet);
        EXPECT_EQ(modal->kind(), size.width() >= 950 ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet);
        // The sheet takes nine tenths of the window's height: 810 of 900 and 900 of 1000,
        // whichever kind it is.
        EXPECT_EQ(sheet->height(), int(size.height() * 0.9));
        testing_support::saveScreenshot(host, QStringLiteral("category_selection_sheet_%1x%2.png").arg(size.width()).arg(size.height()));
        sheet->closeButton()->click();
        answer();
        standin.clearRequests();
    }
}

} // namespace
