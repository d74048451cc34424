// The brand list in a window against the stand-in: its first request, layouts and paging, search
// with the status filter, who may add or open brands, the restart after a save, failures, and its
// removal mid-request.

#include "brand_screens_fixture.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/permission_guard.h"
#include "feature/brand/presentation/widgets/brand_card.h"
#include "feature/brand/presentation/widgets/brand_filter_sheet.h"
#include "support/card_grid_walk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace brand;
using testing_support::waitUntil;

namespace {

// Opens the brand list on the navigator and offers waits that fit its habit of fetching further
// pages by itself. page points to the list opened last; openList() must have run before view(),
// state() or the waits are used.
struct BrandListScreen : brand_screens_testing::BrandScreens {
    BrandListPage *page = nullptr;

    BrandListView *view() const { return page->view(); }
    // A reference to the bloc's current state, not a snapshot. The helpers call it anew on each
    // poll to see changes.
    const BrandState &state() const { return page->bloc()->state(); }

    // `untilQuiet`: also lets a page that does not fill the view fetch the next one first.
    BrandListPage *openList(QSize size = {1440, 900}, bool untilQuiet = true) {
        // The window gets its size before the page is built, so the first layout, and with it the
        // number of pages it asks for, already fits that size.
        host->resize(size);
        page = qobject_cast<BrandListPage *>(navigator->push(
            PageRoute{{QStringLiteral("/brands"), {}}, [](QWidget *parent) { return new BrandListPage(parent); }}));
        // Tests whose first page fails, or where only the first answer counts, can pass false and
        // go on as soon as the list has settled.
        EXPECT_TRUE(untilQuiet ? quiet() : settled());
        return page;
    }
    // Settled, and no further list request for a while: a page that does not fill the view asks
    // for the next one by itself after its layout, which a loaded machine may run late.
    bool quiet() const {
        // -1 matches no count, so at least one full round runs. With one request recorded and a
        // second arriving within the 150 ms, the counts 1 and 2 differ and another round follows;
        // the loop ends after a round that adds none.
        qsizetype seen = -1;
        while (seen != listCalls().size()) {
            seen = listCalls().size();
            QTest::qWait(150);
            if (!settled()) return false;
        }
        return true;
    }
    // A further page keeps the status it finds, so success alone does not mean the list is idle;
    // isFetchingMore has to be down too. Failure counts as settled, so callers check the status
    // themselves.
    bool settled() const {
        return waitUntil([this] {
            const auto &s = state();
            return (s.status == BrandStatus::success || s.status == BrandStatus::failure) && !s.isFetchingMore;
        });
    }
    // The list request after the first `before` ones, once the list has settled.
    std::optional<standin::RecordedRequest> nextListCall(qsizetype before) {
        // before is the count of list requests taken ahead of the action, so it is also the index
        // of the first new one. Later requests may have arrived by then; they are not returned. No
        // new request, or a list that does not come to rest, gives nullopt.
        if (!waitUntil([&] { return listCalls().size() > before; }) || !quiet()) return std::nullopt;
        return listCalls().at(before);
    }
    void searchFor(const QString &text) {
        QLineEdit *edit = view()->searchField()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
        // Emits the pause timer's signal directly, so the search starts without waiting out the
        // 500 ms.
        QMetaObject::invokeMethod(view()->searchField()->debounceTimerForTesting(), "timeout");
    }
    // Works for both the dialog and the bottom sheet. The opening animation is ended at once so
    // the contents can be used; null means that no such sheet appeared.
    BrandFilterSheet *openFilter() {
        view()->filterButton()->click();
        ModalSheet *sheet = openSheetNamed(QStringLiteral("BrandFilterSheet"));
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return qobject_cast<BrandFilterSheet *>(sheet->content());
    }
    // The card is wheeled into view by the frame, as the grid builds only what is near it.
    BrandCard *cardNamed(const QString &name) const {
        // Cards and brands share their indexes, so the position found in the state names the card.
        // A brand that is not loaded yet gives null, so load its page first.
        for (int i = 0; i < state().brands.size(); ++i)
            if (state().brands.at(i).name == name) {
                view()->showCard(i);
                return qobject_cast<BrandCard *>(view()->cardWidget(i));
            }
        return nullptr;
    }
    BrandFormPage *currentForm() const { return qobject_cast<BrandFormPage *>(navigator->currentPage()); }
};

} // namespace

TEST_F(BrandListScreen, FirstPageLayoutsAndPagingToTheEnd) {
    openList();
    ASSERT_FALSE(listCalls().isEmpty()) << "the first page loads at once";
    const auto first = listCalls().first();
    // The full list of keys is compared, which also shows that the first request carries neither a
    // name nor a status.
    EXPECT_EQ(queryKeys(first), (QStringList{"limit", "page", "sort_by", "sort_order", "verification_status"}));
    EXPECT_EQ(queryValue(first, "page"), "1");
    EXPECT_EQ(queryValue(first, "limit"), "10");
    EXPECT_EQ(queryValue(first, "verification_status"), "verified");
    EXPECT_EQ(queryValue(first, "sort_by"), "created_at");
    EXPECT_EQ(queryValue(first, "sort_order"), "desc");
    ASSERT_EQ(state().status, BrandStatus::success);
    EXPECT_EQ(state().totalCount, standin::seed::kSeededVerifiedBrandCount);
    ASSERT_GE(view()->cardCount(), 10) << "a list shorter than the window may fetch its next page at once";
    EXPECT_EQ(view()->cards().first()->brand().name, "Orchid Kitchenware") << "newest first";

    // One window size and the layout it must give; shot is null where no picture is taken.
    struct Width {
        QSize size;
        const char *mode;
        int columns, margin;
        BrandCard::Shape shape;
        const char *shot;
    };
    for (const auto &w : std::vector<Width>{{{1440, 900}, "grid", 3, 32, BrandCard::Shape::gridCell, "brand_list_1440x900.png"},
                                            {{800, 1000}, "grid", 2, 24, BrandCard::Shape::gridCell, "brand_list_800x1000.png"},
                                            {{599, 900}, "list", 1, 16, BrandCard::Shape::listRow, nullptr},
                                            {{280, 700}, "list", 1, 16, BrandCard::Shape::listRow, nullptr}}) {
        host->resize(w.size);
        // The grid follows the resize later, so the test waits for the column count before it
        // reads the rest of the layout.
        ASSERT_TRUE(waitUntil([&] { return view()->gridColumns() == w.columns; })) << w.size.width();
        EXPECT_EQ(view()->bodyMode(), w.mode) << w.size.width();
        EXPECT_EQ(view()->sidePadding(), w.margin) << w.size.width();
        // cardCount() counts the entries of the list, not the card widgets built so far, so it
        // equals the number of brands even where rows are still waiting to be built.
        EXPECT_EQ(view()->cardCount(), state().brands.size()) << w.size.width();
        EXPECT_EQ(view()->cards().first()->shape(), w.shape) << w.size.width();
        if (w.shot) screenshot(QString::fromLatin1(w.shot));
    }

    // 28 verified brands: pages of 10, 10 and 8; the third reaches the total.
    ASSERT_TRUE(waitUntil([&] {
        // The condition drives the paging itself: on each poll it asks for the next page unless
        // one is under way. A tall window may have fetched some of the pages already, so the
        // number of calls made here is not fixed.
        if (!state().isFetchingMore) view()->onLoadMore();
        return state().hasReachedMax;
    }));
    ASSERT_TRUE(settled());
    QStringList pages;
    for (const auto &request : listCalls()) pages << queryValue(request, "page");
    // Holds however the pages were asked for, by the view or by the test: each one once and in
    // order.
    EXPECT_EQ(pages, (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(state().hasReachedMax);
    // Wheeled from top to end, every brand comes into view once, in the list's order.
    const QList<BrandCard *> seen = testing_support::wheelThroughCards<BrandCard>(view());
    ASSERT_EQ(seen.size(), standin::seed::kSeededVerifiedBrandCount);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(seen.at(i)) << i;
        EXPECT_EQ(seen.at(i)->brand().id, state().brands.at(i).id) << i;
    }
    EXPECT_EQ(view()->refresher()->footerPhase(), FPhase::noMore);
    const qsizetype before = listCalls().size();
    view()->onLoadMore();
    QTest::qWait(20);
    EXPECT_EQ(listCalls().size(), before) << "nothing is asked for past the end";

    struct Tag {
        const char *brand;
        const char *key;
        const char *colour;
    };
    // Only active is green; pending shares the red of inactive. These brands are all in the
    // verified list, as a brand's status and its verification are separate fields.
    for (const auto &t : {Tag{"Angkor Roasters", "common.status.active", "green"},
                          Tag{"Bayon Audio", "common.status.inactive", "red"},
                          Tag{"Palm Sugar Works", "common.status.pending", "red"}}) {
        BrandCard *card = cardNamed(QString::fromLatin1(t.brand));
        ASSERT_TRUE(card) << t.brand;
        EXPECT_EQ(card->statusTag()->text(), i18n(QString::fromLatin1(t.key))) << t.brand;
        EXPECT_EQ(card->statusTag()->property("statusColor").toString(), t.colour) << t.brand;
        EXPECT_TRUE(card->logo()) << "seeded verified brands have logos";
    }
}

TEST_F(BrandListScreen, TheGridBuildsTheRowsNearTheViewAndAPageItsOwnCards) {
    openList({1440, 600});
    ASSERT_EQ(view()->cardCount(), 10);
    EXPECT_LT(view()->cards().size(), view()->cardCount()) << "rows far under the view wait";
    // The viewport stretched by 600 pixels above and below. For a viewport 400 high this covers
    // -600 to 999, and a card has to overlap that band to be allowed to exist.
    const QRect near = view()->cardList()->viewport()->rect().adjusted(0, -600, 0, 600);
    for (BrandCard *card : view()->cards())
        EXPECT_TRUE(QRect(card->mapTo(view()->cardList()->viewport(), QPoint()), card->size()).intersects(near))
            << card->brand().name.toStdString();

    // Wheeled towards the end, the next page is asked for; the cards built before it stay.
    const QPointer<BrandCard> first = view()->cards().first();
    // Stops as soon as a page has joined; the limit of 200 notches ends the loop if none ever
    // does, and the wait below then fails.
    for (int notch = 0; notch < 200 && state().brands.size() == 10; ++notch) testing_support::wheel(view()->cardList(), -1);
    ASSERT_TRUE(waitUntil([&] { return state().brands.size() > 10; }));
    ASSERT_TRUE(settled());
    // The state has the new brands before the grid has taken them in, so the cards are compared
    // only after the counts agree.
    ASSERT_TRUE(waitUntil([&] { return view()->cardCount() == state().brands.size(); }));
    EXPECT_TRUE(first) << "a joining page builds its own cards, not the list's again";
    // The QPointer turns null if its card is deleted, so together the two checks show that the
    // first card is the very same widget and not a new one for the same brand.
    EXPECT_EQ(view()->cardWidget(0), first.data());
}

TEST_F(BrandListScreen, SearchAndStatusFilterKeepEachOther) {
    openList();
    QTimer *pause = view()->searchField()->debounceTimerForTesting();
    qsizetype before = listCalls().size();
    // Typed without searchFor(), which would fire the timer at once, so that the running pause can
    // be looked at first.
    QTest::keyClicks(view()->searchField()->lineEdit(), QStringLiteral("an"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pause->isActive());
    EXPECT_EQ(pause->interval(), 500);
    EXPECT_EQ(listCalls().size(), before) << "nothing before the pause";
    QMetaObject::invokeMethod(pause, "timeout");
    auto sent = nextListCall(before);
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryValue(*sent, "name"), "an");
    EXPECT_FALSE(queryKeys(*sent).contains("status"));

    BrandFilterSheet *sheet = openFilter();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::dialog) << "desktop width";
    EXPECT_EQ(sheet->statusBox()->currentText(), i18n("common.status.all"));
    // Four entries: index 0 stands for all statuses and index 2 for inactive, the two positions
    // used below.
    EXPECT_EQ(sheet->statusBox()->count(), 4);
    sheet->statusBox()->setCurrentIndex(2);
    EXPECT_EQ(sheet->chosenStatus(), Status::inactive);
    QTest::qWait(20);
    // before still dates from ahead of the search, so exactly one request, the search itself, may
    // have been added since.
    EXPECT_EQ(listCalls().size(), before + 1) << "choosing alone sends nothing";
    before = listCalls().size();
    sheet->applyButton()->click();
    sent = nextListCall(before);
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryValue(*sent, "status"), "inactive");
    EXPECT_EQ(queryValue(*sent, "name"), "an") << "the filter keeps the name";
    EXPECT_EQ(queryValue(*sent, "page"), "1");
    for (const auto &b : state().brands) EXPECT_EQ(b.status, Status::inactive) << b.name.toStdString();

    searchFor(QStringLiteral("Prey"));
    // before was taken ahead of pressing apply. With before = 2 the filter's request has index 2
    // and the search's has index 3, hence the + 1.
    sent = nextListCall(before + 1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryValue(*sent, "status"), "inactive") << "the search keeps the status";
    EXPECT_EQ(queryValue(*sent, "name"), "Prey");
    EXPECT_EQ(view()->cards().size(), 1);

    // At 800 wide the same filter opens as a bottom sheet. It is a new sheet object, so the chosen
    // status can only come from the query in force.
    host->resize(800, 1000);
    ASSERT_TRUE(waitUntil([&] { return view()->gridColumns() == 2; }));
    sheet = openFilter();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::bottomSheet);
    EXPECT_EQ(sheet->statusBox()->currentText(), i18n("common.status.inactive")) << "starts on the status in force";
    sheet->statusBox()->setCurrentIndex(0);
    before = listCalls().size();
    sheet->applyButton()->click();
    sent = nextListCall(before);
    ASSERT_TRUE(sent);
    EXPECT_FALSE(queryKeys(*sent).contains("status")) << "all statuses send none";
    EXPECT_EQ(queryValue(*sent, "name"), "Prey");

    before = listCalls().size();
    view()->searchField()->clearButton()->click();
    sent = nextListCall(before);
    ASSERT_TRUE(sent);
    EXPECT_EQ(queryKeys(*sent), (QStringList{"limit", "page", "sort_by", "sort_order", "verification_status"}))
        << "an empty search sends no name at all";

    // Closed without applying: nothing changes.
    sheet = openFilter();
    ASSERT_TRUE(sheet);
    sheet->statusBox()->setCurrentIndex(1);
    before = listCalls().size();
    ModalSheet::of(sheet)->closeWith();
    QTest::qWait(20);
    EXPECT_EQ(listCalls().size(), before);
    // The unapplied choice must not linger in the view's query either, or the next search would
    // send it.
    EXPECT_FALSE(view()->query().status);
}

TEST_F(BrandListScreen, OnlyManagersAddOrOpenBrands) {
    // An account with the store it works in, if it has one, and whether it may manage brands.
    struct Who {
        const char *name;
        testing_support::demo::Account account;
        std::optional<QString> store;
        bool manages;
    };
    for (const auto &who : std::vector<Who>{{"administrator", testing_support::demo::admin(), std::nullopt, true},
                                            {"store owner", testing_support::demo::seller(),
                                             testing_support::demo::storePhnomPenhId(), false}}) {
        // Signs in before the list is built, so the add button and the cards are made under this
        // account. Each round pushes another list page, and page then points to the newest.
        signInAs(who.account, who.store);
        openList();
        ASSERT_EQ(state().status, BrandStatus::success) << who.name << ": both may read the brands";
        EXPECT_EQ(view()->addButtonGuard()->isAllowed(), who.manages) << who.name;
        EXPECT_EQ(view()->addButton()->isVisible(), who.manages) << who.name;
        ASSERT_FALSE(view()->cards().isEmpty());
        BrandCard *card = view()->cards().first();
        EXPECT_EQ(card->isTappable(), who.manages) << who.name;
        // The depth is noted before the click, so that an inert card can be recognised by an
        // unchanged stack of pages.
        const int depth = navigator->depth();
        QTest::mouseClick(card, Qt::LeftButton);
        if (who.manages) {
            ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; })) << who.name;
            EXPECT_EQ(currentForm()->view()->nameField()->text(), card->brand().name);
        } else {
            // Called directly as well, past the mouse handling, so tap() itself must do nothing
            // without the permission.
            card->tap();
            QTest::qWait(20);
            EXPECT_EQ(navigator->depth(), depth) << who.name << ": the card is inert without (brand, manage)";
        }
    }
}

TEST_F(BrandListScreen, SavesRestartTheListAtPageOneWithTheQueryInForce) {
    openList();
    searchFor(QStringLiteral("o"));
    ASSERT_TRUE(nextListCall(1));
    // The test needs a second page for this search: only from page 2 can a restart at page 1 be
    // told from a plain reload.
    ASSERT_FALSE(state().hasReachedMax) << "more than a page of brands hold an o";
    qsizetype before = listCalls().size();
    view()->onLoadMore();
    ASSERT_TRUE(nextListCall(before));
    ASSERT_EQ(view()->query().page, 2);

    QTest::mouseClick(cardNamed(QStringLiteral("Orchid Kitchenware")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; }));
    currentForm()->view()->nameField()->setText(QStringLiteral("Orchid Kitchen & Table"));
    before = listCalls().size();
    currentForm()->view()->saveButton()->click();
    // A saved form leaves by itself, so the list being the current page again is the sign that the
    // save went through.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    // The form's own holder reloads the default query; the list reloads its own.
    ASSERT_TRUE(waitUntil([&] {
        const auto all = listCalls();
        // Only the list's own query carries the name o. Filtering by it keeps the default reload
        // of the form out of the count, in whichever order the two arrive.
        return std::any_of(all.begin() + before, all.end(), [](const auto &r) { return queryValue(r, "name") == "o"; });
    }));
    ASSERT_TRUE(settled());
    const auto all = listCalls();
    // The reload starts again at page 1; a view that page leaves short asks for the next ones, in order.
    QStringList pages;
    for (auto it = all.begin() + before; it != all.end(); ++it)
        if (queryValue(*it, "name") == "o") pages << queryValue(*it, "page");
    ASSERT_FALSE(pages.isEmpty());
    // Requests for pages 1 and 2 give {"1", "2"} and pass; a reload that went on at page 2 would
    // already fail at the first entry.
    for (qsizetype i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], QString::number(i + 1)) << "pages in order from the first";
    // The pages start at 1 without gaps, so their number is also the last page asked for, which
    // the view's query must hold.
    EXPECT_EQ(view()->query().page, int(pages.size()));
    EXPECT_TRUE(cardNamed(QStringLiteral("Orchid Kitchen & Table"))) << "the saved brand shows its new name";

    // Leaving the form without saving reloads nothing.
    view()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; }));
    before = listCalls().size();
    // Popped from outside, so the form goes without having saved.
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    QTest::qWait(30);
    EXPECT_EQ(listCalls().size(), before);
}

TEST_F(BrandListScreen, FailuresKeepWhatIsShownAndSaySoOnce) {
    // Every message as it appears and every phase the header takes: a message card leaves after
    // three seconds and a failed header folds away after one, either of which a busy machine can
    // spend before the test looks.
    testing_support::ShownMessageLog shown;
    // Declared ahead of the object that ends the connection: locals are destroyed in reverse
    // order, so the list outlives the lambda writing to it.
    QList<HPhase> headerPhases;

    // Nothing listed yet: the error panel, whose retry asks again.
    const QString broken = addUnreadableBrand();
    // Settling is enough here: the first page fails, and a failed list is the state to be
    // examined.
    openList({1440, 900}, false);
    ASSERT_EQ(state().status, BrandStatus::failure);
    EXPECT_EQ(view()->bodyMode(), "error");
    ASSERT_TRUE(view()->retryButton());
    EXPECT_EQ(shown.texts().size(), 1);
    // With the unreadable brand out of the store the same request can succeed, so the retry has to
    // bring the grid.
    ASSERT_TRUE(documents().remove(QStringLiteral("brands"), broken));
    qsizetype before = listCalls().size();
    view()->retryButton()->click();
    ASSERT_TRUE(nextListCall(before));
    EXPECT_EQ(view()->bodyMode(), "grid");

    // Brands on screen: a failed reload keeps them and marks the header; the next page, which
    // still carries the failed status while it loads, reports nothing again.
    addUnreadableBrand();
    const QObject headerWatch;  // its connection ends before the list it fills goes
    QObject::connect(view()->controller(), &EasyRefreshController::changed, &headerWatch,
                     [&] { headerPhases << view()->refresher()->headerPhase(); });
    // Counts taken before the reload. The first failure has already left one message, so the
    // checks below compare with these and not with zero.
    const qsizetype shownMessages = shown.texts().size();
    const int shownCards = view()->cardCount();
    before = listCalls().size();
    view()->onRefresh();
    ASSERT_TRUE(nextListCall(before));
    ASSERT_EQ(state().status, BrandStatus::failure);
    EXPECT_EQ(view()->bodyMode(), "grid");
    EXPECT_EQ(view()->cardCount(), shownCards);
    // Read from the recorded phases, not from the header itself, which may have folded away by
    // now.
    EXPECT_TRUE(headerPhases.contains(HPhase::failed));
    ASSERT_TRUE(waitUntil([&] { return shown.texts().size() == shownMessages + 1; }));
    before = listCalls().size();
    view()->onLoadMore();
    ASSERT_TRUE(nextListCall(before));
    // The next page can be read although the reload failed: its cards join those kept on screen.
    EXPECT_GT(view()->cardCount(), shownCards);
    // The page has joined: its states are all drawn, so a message they brought is already shown.
    EXPECT_EQ(shown.texts().size(), shownMessages + 1) << "one failure, one message";
}

// A failed first page stays the failure however the window changes: a resize lays the empty list
// out again, which must not ask for page 2 and show it as the whole list.
TEST_F(BrandListScreen, AResizeWhileTheFirstPageFailedAsksForNoFurtherPage) {
    addUnreadableBrand();
    openList({1440, 900}, false);
    ASSERT_EQ(state().status, BrandStatus::failure);
    const qsizetype before = listCalls().size();
    // Wide, narrow, low and high sizes in turn, ending at the first one, so that the empty list is
    // laid out anew several times.
    for (const QSize size : {QSize(800, 600), QSize(1280, 1000), QSize(600, 1400), QSize(1440, 900)}) {
        host->resize(size);
        QCoreApplication::processEvents();
        // Gives each layout time to send a request it should not send; the count is compared once
        // after all sizes.
        QTest::qWait(20);
    }
    EXPECT_EQ(listCalls().size(), before);
    EXPECT_EQ(view()->bodyMode(), "error");
    EXPECT_EQ(state().status, BrandStatus::failure);
}

TEST_F(BrandListScreen, RemovedWhileItsFirstPageIsHeld) {
    standin.holdAnswers(QStringLiteral("/brands"));
    // openList() cannot be used, as it waits for the list to settle, which does not happen while
    // the answer is held. page stays unset, so the list is reached through the local pointer.
    QPointer<QWidget> shown = navigator->push(
        PageRoute{{QStringLiteral("/brands"), {}}, [](QWidget *parent) { return new BrandListPage(parent); }});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(qobject_cast<BrandListPage *>(shown.data())->view()->bodyMode(), "loading");
    // Removed first and answered afterwards, so the answer arrives for a page that no longer
    // exists.
    ASSERT_TRUE(popUntilGone());
    EXPECT_GE(standin.releaseHeldAnswers(), 1);
    QTest::qWait(50);
    // Only the page at the bottom of the stack is left: the late answer has brought nothing back.
    EXPECT_EQ(navigator->depth(), 1);
}

TEST(BrandTexts, EveryBrandKeyHasKhmerWording) {
    // A missing brand section becomes an empty object in place of an exception. For the English
    // texts the assertion below catches that, since an empty object would leave nothing to
    // compare.
    const auto english = testing_support::readShippedTexts(QStringLiteral("en")).value("brand", Json::object());
    const auto khmer = testing_support::readShippedTexts(QStringLiteral("km")).value("brand", Json::object());
    ASSERT_FALSE(english.empty());
    int checked = 0;
    // A std::function, because the lambda has to call itself by name. The path grows with each
    // level: brand, then brand.form, then brand.form.name_required, so a failure names the full
    // key.
    std::function<void(const Json &, const Json &, const std::string &)> walk = [&](const Json &en, const Json &km,
                                                                                    const std::string &path) {
        for (auto it = en.begin(); it != en.end(); ++it) {
            const std::string key = path + "." + it.key();
            // Ends only the current call of walk: the remaining keys of this object are skipped,
            // while the caller goes on with its next one. It must come before the lookups with
            // at(), which throw for a missing key.
            ASSERT_TRUE(km.contains(it.key())) << key;
            if (it->is_object()) {
                walk(*it, km.at(it.key()), key);
                // An object holds no wording of its own, so it is not counted; its texts were
                // counted in the call above.
                continue;
            }
            const QString text = QString::fromStdString(km.at(it.key()).get<std::string>());
            // The Khmer block is U+1780 to U+17FF.
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x1780 && c.unicode() <= 0x17FF; }))
                << key;
            // A placeholder in the English text must stand unchanged in the Khmer one, or the name
            // would have no place to go.
            if (QString::fromStdString(it->get<std::string>()).contains(QLatin1String("{name}")))
                EXPECT_TRUE(text.contains(QLatin1String("{name}"))) << key;
            ++checked;
        }
    };
    walk(english, khmer, "brand");
    // A lower limit on the texts compared, so the test cannot pass on a brand section that has
    // shrunk to a few keys.
    EXPECT_GE(checked, 20);
}
