// The store category list in a window against the stand-in: its first request, layouts, search,
// filter sheet, who may open the form, the reload after a save and its removal mid-request.

#include "category_list_screens_fixture.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_guard.h"
#include "feature/category/presentation/widgets/category_card.h"
#include "feature/category/presentation/widgets/category_filter_sheet.h"
#include "feature/category/presentation/widgets/category_selector_field.h"
#include "support/card_grid_walk.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace category;
using testing_support::waitUntil;

namespace {

// Drives the list page the way a user does and finds the requests that follow. A test must set
// page from openList() before it uses the helpers, since they all go through it.
struct CategoryListScreen : category_testing::CategoryScreens {
    CategoryListPage *page = nullptr;

    CategoryListView *view() const { return page->view(); }
    // A reference to the bloc's current state, so it can differ from one call to the next; keep a
    // copy to compare before and after.
    const CategoryState &state() const { return page->bloc()->state(); }

    // Types into the search field and lets its pause run out.
    void searchFor(const QString &text) {
        QLineEdit *edit = view()->searchField()->lineEdit();
        edit->clear();
        // QLineEdit sends textEdited for typing but not for clear(), so an empty search has to
        // send the signal itself.
        if (text.isEmpty()) Q_EMIT edit->textEdited(QString());
        else QTest::keyClicks(edit, text);
        // Runs the search now instead of after the real pause. The signal is private to QTimer, so
        // it is called by name.
        QMetaObject::invokeMethod(view()->searchField()->debounceTimerForTesting(), "timeout");
    }

    // Null when no sheet opens, so callers must check the result before using it.
    CategoryFilterSheet *openFilter() {
        view()->filterButton()->click();
        ModalSheet *sheet = openSheetNamed(QStringLiteral("CategoryFilterSheet"));
        if (!sheet) return nullptr;
        // The sheet slides in; ending the animation puts its buttons in their final place before a
        // test clicks them.
        sheet->finishAnimationForTesting();
        return qobject_cast<CategoryFilterSheet *>(sheet->content());
    }

    // The first list request from `from` on that `wanted` accepts, once the list has settled:
    // the form's own holder sends list requests of its own after a save.
    std::optional<standin::RecordedRequest> listCallFrom(qsizetype from,
                                                         const std::function<bool(const standin::RecordedRequest &)> &wanted) {
        std::optional<standin::RecordedRequest> found;
        // `from` is the number of requests counted before the action, which makes it the index of
        // the first new one. If the wait runs out, found stays empty and that is the answer.
        waitUntil([&] {
            const auto all = listCalls();
            for (qsizetype i = from; i < all.size(); ++i)
                if (wanted(all.at(i))) {
                    found = all.at(i);
                    return true;
                }
            return false;
        });
        // Also empty when the list does not settle, so after a result the caller may look at the
        // state at once.
        if (!settled(page)) return std::nullopt;
        return found;
    }

    // Further pages the frame asks for raise the page in the view's query. Setting it back to 1
    // lets a test compare all the other fields with a default query.
    static CategoryListQuery withFirstPage(CategoryListQuery query) {
        query.page = 1;
        return query;
    }

    // The card is wheeled into view by the frame, as the grid builds only what is near it.
    CategoryCard *cardNamed(const QString &name) const {
        // A card has the same index as its category in the state. Null when no loaded category has
        // the name; the first one wins when several do.
        for (int i = 0; i < state().categories.size(); ++i)
            if (state().categories.at(i).name == name) {
                // Must come before cardWidget(), since a card far from the visible part may not
                // have been built yet.
                view()->showCard(i);
                return qobject_cast<CategoryCard *>(view()->cardWidget(i));
            }
        return nullptr;
    }

    // The card found as a person finds it: the list wheeled down notch by notch, and on at its end
    // while further pages come in, until the category is among those loaded; null once the last
    // page is in without it. How many pages the list asked for by itself depends on the machine.
    CategoryCard *cardWheeledTo(const QString &name) {
        const auto loaded = [this, name] {
            const auto &categories = state().categories;
            return std::any_of(categories.begin(), categories.end(), [&](const auto &c) { return c.name == name; });
        };
        // The end flag counts only with a success and no page under way, so a list that is being
        // reloaded is not taken for a complete one.
        const auto lastPageIn = [this] {
            const auto &s = state();
            return s.status == CategoryStatus::success && !s.isFetchingMore && s.hasReachedMax;
        };
        waitUntil([&] {
            // Checked before wheeling, so a category that is already loaded moves nothing here.
            if (loaded() || lastPageIn()) return true;
            testing_support::wheel(view()->cardList(), -1);
            return false;
        }, std::chrono::seconds(60));
        // The wait may also have run out of time, so loaded() is asked again.
        return loaded() ? cardNamed(name) : nullptr;
    }
};

} // namespace

TEST_F(CategoryListScreen, FirstPageThenLayoutFollowsTheWindow) {
    // Twelve more than the store has already, so a page of ten cannot hold them all.
    addStoreCategories(QStringLiteral("Extra"), 12);
    page = openList();
    ASSERT_FALSE(listCalls().isEmpty());
    const auto first = listCalls().first();
    // A list without search or filter sends paging and sorting only; name, type and status are
    // left out, not sent empty.
    EXPECT_EQ(queryKeys(first), (QStringList{"limit", "page", "sort_by", "sort_order"}));
    EXPECT_EQ(queryValue(first, "page"), "1");
    EXPECT_EQ(queryValue(first, "limit"), "10");
    EXPECT_EQ(queryValue(first, "sort_by"), "created_at");
    EXPECT_EQ(queryValue(first, "sort_order"), "desc");
    ASSERT_EQ(state().status, CategoryStatus::success);
    EXPECT_EQ(view()->cardCount(), state().categories.size());
    // A window the first page does not fill asks for the next one by itself, sooner or later on a
    // busy machine: more is offered until the last page is in, and PP01 has more than one.
    EXPECT_EQ(view()->refresher()->hasMore(), !state().hasReachedMax);
    EXPECT_TRUE(!state().hasReachedMax || listCalls().size() > 1) << "PP01 has more than one page of categories";

    // One row for each window size. A null shot means that no screenshot is taken.
    struct Width {
        QSize size;
        const char *mode;
        int columns, padding;
        const char *shot;
    };
    for (const auto &w : std::vector<Width>{{{1440, 900}, "grid", 3, 32, "category_list_1440x900.png"},
                                            {{800, 1000}, "grid", 2, 24, "category_list_800x1000.png"},
                                            {{520, 900}, "list", 1, 16, nullptr}}) {
        host->resize(w.size);
        // The layout follows the resize through the event loop, so the column count is waited for.
        ASSERT_TRUE(waitUntil([&] { return view()->gridColumns() == w.columns; })) << w.size.width();
        EXPECT_EQ(view()->bodyMode(), w.mode) << w.size.width();
        EXPECT_EQ(view()->sidePadding(), w.padding) << w.size.width();
        EXPECT_EQ(view()->cardCount(), state().categories.size());
        // Cards keep their height and never cover one another, however many rows there are.
        const auto overlapping = [this] {
            const auto cards = view()->cards();
            const auto area = [this](const QWidget *card) { return QRect(card->mapTo(view(), QPoint()), card->size()); };
            // Compares each pair once, in the view's coordinates. Entries without a built card are
            // skipped, since they cover nothing.
            for (qsizetype i = 0; i < cards.size(); ++i)
                for (qsizetype j = i + 1; j < cards.size(); ++j)
                    if (cards.at(i) && cards.at(j) && area(cards.at(i)).intersects(area(cards.at(j)))) return true;
            return false;
        };
        EXPECT_TRUE(waitUntil([&] { return !overlapping(); }, std::chrono::seconds(2))) << w.size.width();
        // The frame's refresh chip floats over the list's top right: no card lies under it.
        const QWidget *chip = view()->refresher()->refreshChip();
        ASSERT_TRUE(chip->isVisible()) << w.size.width();
        // The chip and the cards have different parents; mapping both to the view makes their
        // areas comparable.
        const QRect chipArea(chip->mapTo(view(), QPoint()), chip->size());
        for (auto *card : view()->cards())
            EXPECT_FALSE(QRect(card->mapTo(view(), QPoint()), card->size()).intersects(chipArea))
                << w.size.width() << " " << card->category().name.toStdString();
        if (w.shot) screenshot(QString::fromLatin1(w.shot));
    }

    // Further pages append, one after another; the tags follow the status.
    for (int i = 0; i < 6 && !state().hasReachedMax; ++i) {
        // Asks for the next page directly, as the frame would, without scrolling. Settling after
        // each call keeps two pages from being asked for at the same time.
        view()->onLoading();
        ASSERT_TRUE(settled(page));
    }
    QStringList pages, expected;
    for (const auto &request : listCalls()) pages << queryValue(request, "page");
    // One page for every full ten and one more. 25 categories take pages 1 to 3, and so do exactly
    // 20: page 2 is full, so only an empty page 3 shows the end. The comparison also fails on a
    // page sent twice or out of order.
    for (qsizetype p = 1; p <= state().categories.size() / 10 + 1; ++p) expected << QString::number(p);
    EXPECT_EQ(pages, expected);
    // Wheeled from top to end, every category comes into view once, in the list's order.
    const QList<CategoryCard *> seen = testing_support::wheelThroughCards<CategoryCard>(view());
    ASSERT_EQ(seen.size(), state().categories.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(seen.at(i)) << i;
        EXPECT_EQ(seen.at(i)->category().id, state().categories.at(i).id) << i;
    }
    // Needed by what follows: the named categories must be loaded, and the last check is about
    // asking beyond the end.
    ASSERT_TRUE(state().hasReachedMax);
    CategoryCard *seasonal = cardNamed(QStringLiteral("Seasonal Drinks"));
    CategoryCard *coffee = cardNamed(QStringLiteral("Coffee"));
    ASSERT_TRUE(seasonal && coffee);
    EXPECT_EQ(seasonal->statusTag()->text(), i18n("common.status.inactive"));
    // The tag exposes its colour by name as a property, so the test does not depend on exact
    // shades.
    EXPECT_EQ(seasonal->statusTag()->property("statusColor").toString(), "grey");
    EXPECT_EQ(coffee->statusTag()->text(), i18n("common.status.active"));
    EXPECT_EQ(coffee->statusTag()->property("statusColor").toString(), "green");
    ASSERT_TRUE(coffee->descriptionLabel());
    EXPECT_EQ(coffee->descriptionLabel()->text(), "Hot and iced coffee drinks");

    const qsizetype before = listCalls().size();
    view()->onLoading();
    QCoreApplication::processEvents();
    EXPECT_EQ(listCalls().size(), before) << "nothing is asked for past the end";
    // Although nothing is sent, the footer still gets its result and does not go on showing a
    // load.
    EXPECT_EQ(view()->controller()->footerPhase(), FPhase::noMore);
}

TEST_F(CategoryListScreen, SearchWaitsForThePauseAndSendsTheTextAsTyped) {
    page = openList();
    // The frame may still be filling the window with further pages: only searches count here.
    const auto searches = [this] {
        int n = 0;
        for (const auto &request : listCalls()) n += queryKeys(request).contains("name") ? 1 : 0;
        return n;
    };
    // The field waits on this timer after typing, and the test fires it by hand further down.
    QTimer *pause = view()->searchField()->debounceTimerForTesting();
    const qsizetype before = listCalls().size();
    QTest::keyClicks(view()->searchField()->lineEdit(), QStringLiteral("co"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pause->isActive());
    EXPECT_EQ(pause->interval(), 500);
    EXPECT_EQ(searches(), 0) << "nothing before the pause";
    // Typed while the pause for "co" still runs: both parts must end up in one search. The space
    // at the end shows that the text is not trimmed.
    QTest::keyClicks(view()->searchField()->lineEdit(), QStringLiteral("f "));
    QMetaObject::invokeMethod(pause, "timeout");
    auto sent = listCallFrom(before, [](const auto &r) { return queryKeys(r).contains("name"); });
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryValue(*sent, "name"), "cof ") << "one search, for the whole text, untrimmed";
    EXPECT_EQ(queryValue(*sent, "page"), "1");
    // A second search here would mean that "co" was sent on its own.
    EXPECT_EQ(searches(), 1);

    const qsizetype cleared = listCalls().size();
    view()->searchField()->clearButton()->click();
    // Looks for page 1, as a further page of the earlier list could also have been asked for in
    // between.
    sent = listCallFrom(cleared, [](const auto &r) { return queryValue(r, "page") == QLatin1String("1"); });
    ASSERT_TRUE(sent);
    EXPECT_FALSE(queryKeys(*sent).contains("name")) << "an empty search sends no name at all";
}

TEST_F(CategoryListScreen, ASearchFindsACategoryAndWhatIsUnderItAndEachCardSaysWhereItSits) {
    page = openList();
    searchFor(QStringLiteral("bev"));
    // Writes each card as its path, " / " and its name, or the name alone for a card without a
    // path. Sorting leaves the order of the cards out of the comparison.
    const auto shown = [this] {
        QStringList cards;
        for (auto *card : view()->cards()) {
            auto *path = card->findChild<QLabel *>(QStringLiteral("category_path"));
            cards << (path ? path->text() + " / " : QString()) + card->findChild<QLabel *>(QStringLiteral("categoryName"))->text();
        }
        cards.sort();
        return cards;
    };
    // Only the first name contains "bev"; the other three are listed because they sit under it.
    // The arrow inside the last path is the app's separator between levels, while " / " is added
    // by this test. Iced Coffee sits two levels down.
    const QStringList expected{"Beverages", "Beverages / Coffee", "Beverages / Seasonal Drinks",
                               QStringLiteral("Beverages \u203A Coffee / Iced Coffee")};
    // The cards are rebuilt after the state changes, so both are polled together.
    EXPECT_TRUE(waitUntil([&] { return state().status == CategoryStatus::success && shown() == expected; }))
        << shown().join('\n').toStdString();
}

TEST_F(CategoryListScreen, FilterSheetAppliesAndResets) {
    page = openList();
    // Searching first shows that the sheet starts from the query in force and does not lose the
    // name when it is applied.
    searchFor(QStringLiteral("Co"));
    ASSERT_TRUE(settled(page));

    CategoryFilterSheet *sheet = openFilter();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::dialog) << "desktop width";
    // The list sends no type of its own accord; the sheet starts with store chosen, so applying it
    // adds category_type to the request.
    EXPECT_EQ(sheet->workingQuery().categoryType, CategoryType::store);
    EXPECT_EQ(sheet->workingQuery().name, "Co");
    // Inactive is chosen, active replaces it, and active once more clears the choice.
    sheet->statusChip(Status::inactive)->click();
    sheet->statusChip(Status::active)->click();
    sheet->statusChip(Status::active)->click();
    EXPECT_FALSE(sheet->workingQuery().status) << "the chosen chip again means every status";
    sheet->statusChip(Status::active)->click();
    sheet->sortField()->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which QComboBox keeps for choices made by the
    // user, so the test sends it.
    Q_EMIT sheet->sortField()->activated(1);
    sheet->ascendingChip()->click();
    // The second click must change nothing: a list has to have some sort order, whereas it can do
    // without a status filter.
    sheet->ascendingChip()->click();
    EXPECT_EQ(sheet->workingQuery().sortOrder, "asc") << "a choice chip stays chosen";
    EXPECT_TRUE(sheet->ascendingChip()->isChecked());
    EXPECT_FALSE(sheet->descendingChip()->isChecked());

    qsizetype before = listCalls().size();
    sheet->applyButton()->click();
    // The type tells the applied query from requests the frame still sends for the list before it.
    auto sent = listCallFrom(before, [](const auto &r) { return queryValue(r, "category_type") == QLatin1String("store"); });
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryKeys(*sent), (QStringList{"category_type", "limit", "name", "page", "sort_by", "sort_order", "status"}));
    EXPECT_EQ(queryValue(*sent, "category_type"), "store");
    EXPECT_EQ(queryValue(*sent, "status"), "active");
    EXPECT_EQ(queryValue(*sent, "name"), "Co");
    EXPECT_EQ(queryValue(*sent, "sort_by"), "name");
    EXPECT_EQ(queryValue(*sent, "sort_order"), "asc");
    EXPECT_EQ(queryValue(*sent, "page"), "1");

    host->resize(800, 1000);
    ASSERT_TRUE(waitUntil([&] { return view()->gridColumns() == 2; }));
    sheet = openFilter();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::bottomSheet);
    // A sheet opened anew shows the filter in force, not its defaults.
    EXPECT_TRUE(sheet->statusChip(Status::active)->isChecked());
    // Reset applies at once: the sheet closes and the whole list comes back, search box and all.
    QPointer<ModalSheet> resetSheet = ModalSheet::of(sheet);
    before = listCalls().size();
    // No click on apply follows: reset alone must send the request.
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    // The sheet may already be deleted or still be closing; both count as closed.
    ASSERT_TRUE(waitUntil([&] { return !resetSheet || resetSheet->isClosing(); }));
    // The filtered list may still ask for further pages, so the reset's request is known by page 1
    // without a type.
    sent = listCallFrom(before, [](const auto &r) {
        return queryValue(r, "page") == QLatin1String("1") && !queryKeys(r).contains("category_type");
    });
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryKeys(*sent), (QStringList{"limit", "page", "sort_by", "sort_order"}));
    EXPECT_EQ(withFirstPage(view()->query()), CategoryListQuery{}) << "the frame may have asked for a further page since";
    EXPECT_EQ(view()->searchField()->text(), "") << "the box shows no search that is not in force";

    // Dismissed: nothing changes.
    sheet = openFilter();
    ASSERT_TRUE(sheet);
    before = listCalls().size();
    // Closing without a result is how a sheet is dismissed.
    ModalSheet::of(sheet)->closeWith();
    QTest::qWait(20);
    for (qsizetype i = before; i < listCalls().size(); ++i)
        EXPECT_NE(queryValue(listCalls().at(i), "page"), "1") << "only the frame's further pages, no reload";
}

TEST_F(CategoryListScreen, CardsOpenTheFormOnlyForManagers) {
    page = openList();
    EXPECT_TRUE(view()->addButtonGuard()->isAllowed());
    ASSERT_FALSE(view()->cards().isEmpty());
    QTest::mouseClick(view()->cards().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; }));
    // The form shows the name of the card that was clicked.
    EXPECT_EQ(currentForm()->view()->nameField()->text(), view()->cards().first()->category().name);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));

    // The permission belongs to the user, so the list is opened anew for the cashier.
    switchUser(testing_support::demo::cashier(), testing_support::demo::storePhnomPenhId());
    page = openList();
    ASSERT_EQ(state().status, CategoryStatus::success);
    EXPECT_FALSE(view()->addButtonGuard()->isAllowed()) << "a cashier may not add categories";
    ASSERT_FALSE(view()->cards().isEmpty());
    const int depth = navigator->depth();
    QTest::mouseClick(view()->cards().first(), Qt::LeftButton);
    // Calls the card's action directly as well, so the check does not rest on the mouse click
    // being ignored.
    view()->cards().first()->tap();
    QTest::qWait(20);
    EXPECT_EQ(navigator->depth(), depth) << "the card is inert without (category, manage)";
    // Neither a page on top nor a different page: the list is still the one in front.
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(CategoryListScreen, ASaveBringsBackTheWholeListWithTheSavedCategoryOnIt) {
    addStoreCategories(QStringLiteral("Tea"), 12);
    page = openList();
    // A search and a status filter are put in force first, so that the save has something to
    // clear.
    searchFor(QStringLiteral("Tea"));
    ASSERT_TRUE(settled(page));
    CategoryFilterSheet *sheet = openFilter();
    ASSERT_TRUE(sheet);
    sheet->statusChip(Status::inactive)->click();
    sheet->applyButton()->click();
    // Settled alone could be true before the filter's request has gone out, so the query is
    // checked first.
    ASSERT_TRUE(waitUntil([&] { return view()->query().status == Status::inactive; }) && settled(page));
    // Every tea is active: a search and filter that find nothing say so, not that the store has none.
    ASSERT_EQ(view()->bodyMode(), "empty");
    auto *empty = view()->findChild<QWidget *>(QStringLiteral("categoryEmpty"));
    ASSERT_TRUE(empty && empty->findChild<EmptyView *>());
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), i18n("category.list.no_match"));
    // If both texts were the same, the check above could not tell which one is shown.
    EXPECT_NE(i18n("category.list.no_match"), i18n("category.list.empty"));

    // One way to reach the form: how it is opened, the name typed there and a label for failure
    // messages.
    struct Save {
        const char *how;
        std::function<void()> open;
        const char *name;
    };
    // The first save starts from the empty filtered list. The second starts from the list the
    // first one brought back.
    const std::vector<Save> saves{
        {"from the add button", [&] { view()->addButton()->click(); }, "Lotus Tea"},
        // A name the search in force before would no longer find.
        {"from a card", [&] {
             // "Tea 0" finds Tea 05, but not Jasmine 05, the name it is saved under. Had the
             // search stayed in force, the saved category would be gone from the list.
             searchFor(QStringLiteral("Tea 0"));
             ASSERT_TRUE(settled(page) && cardNamed(QStringLiteral("Tea 05")));
             QTest::mouseClick(cardNamed(QStringLiteral("Tea 05")), Qt::LeftButton);
         }, "Jasmine 05"},
    };
    for (const auto &save : saves) {
        save.open();
        ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; })) << save.how;
        QLineEdit *name = currentForm()->view()->nameField()->lineEdit();
        name->setFocus();
        // For an existing category the field holds the old name; selecting it lets the typed keys
        // replace it.
        name->selectAll();
        QTest::keyClicks(name, QString::fromLatin1(save.name));
        const qsizetype before = listCalls().size();
        currentForm()->view()->submitButton()->click();
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; })) << save.how;
        // A request without a name is the sign that the search was dropped with the reload.
        const auto sent = listCallFrom(before, [](const auto &r) { return !queryKeys(r).contains("name"); });
        ASSERT_TRUE(sent) << save.how;
        EXPECT_EQ(queryKeys(*sent), (QStringList{"limit", "page", "sort_by", "sort_order"})) << save.how;
        EXPECT_EQ(withFirstPage(view()->query()), CategoryListQuery{}) << save.how;
        EXPECT_EQ(view()->searchField()->text(), "") << save.how;
        // The saved category may be on a later page, so the list is wheeled until it turns up.
        ASSERT_TRUE(cardWheeledTo(QString::fromLatin1(save.name))) << save.how;
    }

    // Further pages go on with the list on screen.
    if (!state().hasReachedMax) {
        const qsizetype more = listCalls().size();
        view()->onLoading();
        // The further page must carry the cleared query too, not the search and filter from before
        // the save.
        const auto next = listCallFrom(more, [](const auto &r) { return queryValue(r, "page") != QLatin1String("1"); });
        ASSERT_TRUE(next);
        EXPECT_EQ(queryKeys(*next), (QStringList{"limit", "page", "sort_by", "sort_order"}));
    }

    // Leaving the form without saving reloads nothing.
    view()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; }));
    // Counted while the form is open, so that what opening it caused is left out.
    const qsizetype before = listCalls().size();
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    QTest::qWait(20);
    for (qsizetype i = before; i < listCalls().size(); ++i)
        EXPECT_NE(queryValue(listCalls().at(i), "page"), "1") << "no reload";
}

TEST_F(CategoryListScreen, FailedFirstPageShowsTheErrorPanelAndItsRetry) {
    // A record the strict reader refuses fails the whole page.
    auto &documents = standin.server().backend().documents();
    // "archived" is the status that cannot be read. It stands in one record among others, yet no
    // part of the page is shown.
    const auto broken = documents.create(QStringLiteral("pos_categories"),
                                         {{"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
                                          {"name", "Broken"},
                                          {"category_type", "store"},
                                          {"status", "archived"}});
    page = openList();
    ASSERT_EQ(state().status, CategoryStatus::failure);
    EXPECT_EQ(view()->bodyMode(), "error");
    ASSERT_TRUE(view()->retryButton());
    EXPECT_EQ(view()->retryButton()->label(), i18n("common.retry"));

    // Mends the record, so that the retry has a page it can read.
    documents.update(QStringLiteral("pos_categories"), QString::fromStdString(broken["_id"].get<std::string>()),
                     {{"status", "active"}});
    const qsizetype before = listCalls().size();
    view()->retryButton()->click();
    const auto sent = nextListCall(page, before);
    ASSERT_TRUE(sent);
    // The retry asks for page 1 with the default query, just as the first request did.
    EXPECT_EQ(queryKeys(*sent), (QStringList{"limit", "page", "sort_by", "sort_order"}));
    ASSERT_EQ(state().status, CategoryStatus::success);
    EXPECT_EQ(view()->bodyMode(), "grid");
    EXPECT_TRUE(cardNamed(QStringLiteral("Broken")));
}

TEST_F(CategoryListScreen, KhmerTexts) {
    // Set before the list opens, so its texts are made in Khmer from the start.
    useLanguage(QStringLiteral("km"));
    page = openList();
    ASSERT_EQ(state().status, CategoryStatus::success);
    EXPECT_EQ(view()->searchField()->lineEdit()->placeholderText(), i18n("category.list.search_hint"));
    // The check above uses i18n() for its expected text and would pass in English too; this one
    // shows that the language did change.
    EXPECT_NE(i18n("category.list.search_hint"), "Search categories");
    screenshot(QStringLiteral("category_list_km_1440x900.png"));
}

TEST_F(CategoryListScreen, RemovedWhileItsFirstPageIsHeld) {
    // Held before the page is pushed, because the page sends its first request on its own when it
    // opens.
    standin.holdAnswers(QStringLiteral("/categories"));
    host->resize(1440, 900);
    // Pushed by hand, since the test needs control while the first answer is still out. QPointer
    // turns null if the page is deleted.
    QPointer<QWidget> shown = navigator->push(
        PageRoute{{QStringLiteral("/categories"), {}}, [](QWidget *parent) { return new CategoryListPage(parent); }});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(qobject_cast<CategoryListPage *>(shown.data())->view()->bodyMode(), "loading");
    ASSERT_TRUE(popUntilGone());
    EXPECT_GE(standin.releaseHeldAnswers(), 1);
    // The released answer finds no page any more; this wait gives it time to do harm if something
    // still refers to the page.
    QTest::qWait(50);
    // Just the page below is left on the navigator.
    EXPECT_EQ(navigator->depth(), 1);
}
