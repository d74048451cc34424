// The brand picker against the stand-in: what it asks for, the selection it opens with, clear,
// choice and the ways out without a brand, the search pause on a manual clock, paging, and the
// retry after a failed first load.

#include "brand_screens_fixture.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"
#include "core/state/detached.h"
#include "support/manual_refresh_clock.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace brand;
using testing_support::waitUntil;

namespace {

// Runs the picker the way a caller would: ask() awaits its result in a detached coroutine while
// the test drives the open sheet. openPicker() starts a round, settled() waits for the list,
// closedWith() reads the result and sheetGone() ends the round.
struct BrandPickerScreen : brand_screens_testing::BrandScreens {
    // Two layers of "none": the outer optional is empty while the picker is still open, the inner
    // one is empty when it closed without a brand. The slot is shared so that the coroutine owns a
    // reference of its own to write through.
    std::shared_ptr<std::optional<std::optional<Brand>>> answer = std::make_shared<std::optional<std::optional<Brand>>>();
    // Turns null by itself when the sheet is deleted, which is what sheetGone() waits for.
    QPointer<BrandSelectionSheet> sheet;

    // Static and with its arguments taken by value, so the suspended coroutine keeps its own
    // copies and never touches the fixture.
    static QCoro::Task<> ask(QWidget *context, std::optional<Brand> selected, std::shared_ptr<RefreshClock> clock,
                             std::shared_ptr<std::optional<std::optional<Brand>>> out) {
        auto asking = BrandSelectionSheet::show(context, std::move(selected), std::move(clock));
        *out = co_await std::move(asking);
    }
    // Empties the slot before asking, so an answer from an earlier round can't pass as this one's.
    // The coroutine is detached because it finishes only when the picker closes. Gives null when
    // no sheet of that name opens.
    BrandSelectionSheet *openPicker(std::optional<Brand> selected, std::shared_ptr<RefreshClock> clock = {}) {
        *answer = std::nullopt;
        detached(ask(navigator->currentPage(), std::move(selected), std::move(clock), answer), "[BrandPickerTest]");
        ModalSheet *modal = openSheetNamed(QStringLiteral("BrandSelectionSheet"));
        if (!modal) return nullptr;
        modal->finishAnimationForTesting();
        sheet = qobject_cast<BrandSelectionSheet *>(modal->content());
        return sheet;
    }
    // Accepts success or failure only, so a list that has not begun to load keeps it waiting. An
    // earlier result passes at once, so after a new search or a retry wait for its request first.
    bool settled() const {
        return waitUntil([this] {
            const auto &s = sheet->bloc()->state();
            return (s.status == BrandStatus::success || s.status == BrandStatus::failure) && !s.isFetchingMore;
        });
    }
    // Deferred deletions are sent by hand, since events posted by deleteLater() are not handled by
    // ordinary event processing inside a test body.
    bool sheetGone() {
        return waitUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        });
    }
    // The list requests that carry `key`.
    QList<standin::RecordedRequest> listCallsWith(const QString &key) const {
        QList<standin::RecordedRequest> out;
        for (const auto &request : listCalls())
            if (queryKeys(request).contains(key)) out << request;
        return out;
    }
    // The picker's answer once it has closed: the chosen brand or none.
    std::optional<Brand> closedWith() {
        // A timeout is recorded as a failure and then also reads as no brand, so the caller's own
        // check still runs.
        EXPECT_TRUE(waitUntil([&] { return answer->has_value(); }));
        return answer->value_or(std::nullopt);
    }
    // Reads the dynamic properties the rows carry. A property that is not set reads as false or as
    // an empty text, so renaming one in the sheet shows up here as missing ids, not as a build
    // error.
    QStringList markedIds() const {
        QStringList ids;
        for (auto *row : sheet->rows())
            if (row->property("selected").toBool()) ids << row->property("brandId").toString();
        return ids;
    }
    QWidget *rowOf(const QString &id) const {
        for (auto *row : sheet->rows())
            if (row->property("brandId").toString() == id) return row;
        return nullptr;
    }
};

} // namespace

TEST_F(BrandPickerScreen, OpensOnItsSelectionAndClearKeepsItOpen) {
    // listedBrand() sends list requests of its own. They are cleared before the picker opens so
    // that the first recorded call is the picker's.
    const Brand kept = listedBrand(QStringLiteral("Sihanouk Surf"));
    standin.clearRequests();
    ASSERT_TRUE(openPicker(kept));
    EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::dialog) << "desktop width";
    EXPECT_TRUE(sheet->selectionChip()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->selectionChipText()->text(), i18n("brand.select.selected", {{"name", "Sihanouk Surf"}})) << "at once";
    ASSERT_TRUE(settled());
    ASSERT_FALSE(listCalls().isEmpty());
    EXPECT_EQ(queryValue(listCalls().first(), "page"), "1");
    EXPECT_EQ(queryKeys(listCalls().first()), (QStringList{"limit", "page", "sort_by", "sort_order", "verification_status"}))
        << "verified brands of every status";
    EXPECT_EQ(queryValue(listCalls().first(), "verification_status"), "verified");
    // Needs the brand to stand on the first page, the only one loaded so far.
    EXPECT_EQ(markedIds(), QStringList{kept.id}) << "marked by id once listed";
    screenshot(QStringLiteral("brand_picker_1440x900.png"));

    sheet->clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->selectionChip()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
    EXPECT_TRUE(markedIds().isEmpty());
    EXPECT_FALSE(ModalSheet::of(sheet)->isClosing()) << "clear does not close";
    EXPECT_FALSE(answer->has_value());

    // Further pages up to the end, where the footer says there is no more.
    ASSERT_TRUE(waitUntil([&] {
        // The condition is polled, so it asks for more only when no page is on its way; the page
        // numbers below then show each page requested once.
        if (!sheet->bloc()->state().isFetchingMore) sheet->loadMore();
        return sheet->bloc()->state().hasReachedMax;
    }));
    ASSERT_TRUE(settled());
    QStringList pages;
    for (const auto &request : listCalls()) pages << queryValue(request, "page");
    EXPECT_EQ(pages, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(sheet->rows().size(), standin::seed::kSeededVerifiedBrandCount);
    sheet->loadMore();
    EXPECT_EQ(sheet->refresher()->footerPhase(), FPhase::noMore);

    sheet->closeButton()->click();
    EXPECT_FALSE(closedWith()) << "closing after a clear still gives no brand";
}

TEST_F(BrandPickerScreen, OnlyATapOnABrandAnswersOne) {
    // Narrower than the desktop width of the test above, so the same picker opens as a bottom
    // sheet.
    host->resize(800, 1000);
    const Brand kept = listedBrand(QStringLiteral("Sihanouk Surf"));
    // One way to leave the picker. The action takes the fixture because each round has a new sheet
    // to act on.
    struct Way {
        const char *how;
        std::function<void(BrandPickerScreen &)> leave;
        bool answersBrand;
    };
    const std::vector<Way> ways{
        {"tap a row", [](BrandPickerScreen &t) { QTest::mouseClick(t.sheet->rows().at(2), Qt::LeftButton); }, true},
        {"skip", [](BrandPickerScreen &t) { t.sheet->skipButton()->click(); }, false},
        {"close", [](BrandPickerScreen &t) { t.sheet->closeButton()->click(); }, false},
        {"dismiss", [](BrandPickerScreen &t) { QTest::keyClick(ModalSheet::of(t.sheet), Qt::Key_Escape); }, false},
    };
    for (const auto &way : ways) {
        ASSERT_TRUE(openPicker(kept)) << way.how;
        EXPECT_EQ(ModalSheet::of(sheet)->kind(), ModalSheet::Kind::bottomSheet);
        ASSERT_TRUE(settled());
        // The tap goes to index 2, the third row, so three rows must exist before it is read or
        // clicked.
        ASSERT_GE(sheet->rows().size(), 3);
        if (way.answersBrand) screenshot(QStringLiteral("brand_picker_800x1000.png"));
        // Copied before leaving, as the sheet is deleted once it has closed.
        const QString third = sheet->bloc()->state().brands.at(2).name;
        way.leave(*this);
        const auto chosen = closedWith();
        if (way.answersBrand) {
            ASSERT_TRUE(chosen) << way.how;
            EXPECT_EQ(chosen->name, third);
        } else {
            // The picker opened with a brand selected, yet leaving without a tap does not hand
            // that brand back.
            EXPECT_FALSE(chosen) << way.how << ": the caller keeps its brand";
        }
        // The old sheet must be gone before the next round looks one up by the same name.
        ASSERT_TRUE(sheetGone()) << way.how;
    }
}

TEST_F(BrandPickerScreen, SearchWaitsForAPauseOnItsClock) {
    auto clock = std::make_shared<testing_support::ManualRefreshClock>();
    ASSERT_TRUE(openPicker(std::nullopt, clock));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(sheet->selectionChip()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
    // The pause is 500 ms from the last key. "ab" waits 300, "c" starts it again, and 499 more
    // makes 799 since "ab" but only 499 since "c", so nothing is sent until the final 1.
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("ab"));
    clock->advance(300);
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("c"));
    clock->advance(499);
    // Real time, unlike the manual clock: a request sent too early gets the chance to arrive and
    // be counted.
    QTest::qWait(20);
    EXPECT_TRUE(listCallsWith("name").isEmpty()) << "each keystroke restarts the pause";
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return listCallsWith("name").size() == 1; }));
    QTest::qWait(20);
    ASSERT_EQ(listCallsWith("name").size(), 1) << "one search for the whole text";
    EXPECT_EQ(queryValue(listCallsWith("name").first(), "name"), "abc");
    EXPECT_EQ(queryValue(listCallsWith("name").first(), "page"), "1");
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet->bodyMode(), "empty");

    // Closed with a search pending: it never runs.
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("d"));
    EXPECT_TRUE(sheet->isSearchPending());
    const qsizetype before = listCalls().size();
    sheet->skipButton()->click();
    EXPECT_FALSE(closedWith());
    ASSERT_TRUE(sheetGone());
    // Twice the pause. The test holds its own reference to the clock, so it can still be advanced
    // after the sheet is deleted.
    clock->advance(1000);
    QTest::qWait(20);
    EXPECT_EQ(listCalls().size(), before);
}

TEST_F(BrandPickerScreen, RetryAfterAFailedSearchListsTheDefaultFirstPage) {
    auto clock = std::make_shared<testing_support::ManualRefreshClock>();
    // Added before the picker opens so that its very first load fails. The search for "Broken"
    // matches the same brand and fails too.
    const QString broken = addUnreadableBrand();
    ASSERT_TRUE(openPicker(std::nullopt, clock));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet->bodyMode(), "error");
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("Broken"));
    clock->advance(500);
    // Waiting for the request first keeps the earlier failure from passing as the outcome of this
    // search.
    ASSERT_TRUE(waitUntil([&] { return listCallsWith("name").size() == 1; }) && settled());
    EXPECT_EQ(sheet->bodyMode(), "error");
    EXPECT_TRUE(messages().isEmpty()) << "the picker shows no message of its own";

    ASSERT_TRUE(documents().remove(QStringLiteral("brands"), broken));
    ASSERT_TRUE(sheet->retryButton());
    // The count doubles as the index of the next request: whatever the retry sends first is found
    // at this position.
    const qsizetype before = listCalls().size();
    sheet->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() > before; }) && settled());
    EXPECT_FALSE(queryKeys(listCalls().at(before)).contains("name"));
    EXPECT_EQ(queryValue(listCalls().at(before), "page"), "1");
    EXPECT_EQ(sheet->bodyMode(), "list");
    EXPECT_GE(sheet->rows().size(), 10);
    EXPECT_EQ(sheet->searchField()->text(), "Broken") << "the field keeps its text";
}
