/*
 * Drives the review inbox in a real window: a test signs in, opens the inbox, waits for loading to
 * settle, then clicks, types or resizes and reads back widgets, state and recorded requests. One
 * way in pushes the real page with its own cubit. The other builds the view over the fixture's
 * steered repository, which can be told to fail or to be empty, and over a clock that the test
 * moves by hand. Both ways set the view and the cubit that the shared helpers read, so one of them
 * has to run before any helper is used.
 */
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/refresh_clock.h"
#include "feature/product_review/presentation/product_reviews_page.h"
#include "feature/product_review/presentation/widgets/reply_dialog.h"
#include "feature/product_review/presentation/widgets/review_card.h"
#include "feature/product_review/presentation/widgets/review_filter_sheet.h"
#include "feature/product_review/presentation/widgets/review_summary_card.h"
#include "review_fixture.h"
#include "shared/lazy_card_list.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/wheel_scroll.h"

#include <QDir>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace product_review;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// The search pause's clock, moved by hand.
class ReviewsManualClock final : public RefreshClock {
public:
    qint64 nowMs() const override { return now_; }
    // Stores the moment the callback is due, not the delay. With the clock at 349, a delay of 350
    // is kept as 699. Ids count up from 1 and are not reused, so cancelling an old id cannot hit a
    // newer entry.
    int schedule(int delayMs, std::function<void()> callback) override {
        pending_[++lastId_] = {now_ + delayMs, std::move(callback)};
        return lastId_;
    }
    void cancel(int id) override { pending_.erase(id); }
    // Moves the time first and then runs whatever has come due, in id order and not in order of
    // due time. An entry due exactly at the new time runs too, since only later ones are skipped.
    void advance(qint64 ms) {
        now_ += ms;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.first > now_) {
                ++it;
                continue;
            }
            // The entry leaves the map before its callback runs, so the callback no longer counts
            // as pending while it works. It may schedule again from inside, because inserting into
            // a std::map leaves the iterator held here valid.
            auto fn = std::move(it->second.second);
            it = pending_.erase(it);
            fn();
        }
    }
    // Lets a test tell a timer that was replaced from one that was added beside the old one.
    size_t pendingCount() const { return pending_.size(); }

private:
    std::map<int, std::pair<qint64, std::function<void()>>> pending_;
    qint64 now_ = 0;
    int lastId_ = 0;
};

// Writes the window as a picture into a screenshots folder next to the folder of the test binary.
// mkpath creates missing folders and also succeeds when they are already there.
void saveShot(QWidget &window, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(name);
    // A picture that can't be written fails the test and prints the path, but the test carries on.
    EXPECT_TRUE(window.grab().toImage().save(path)) << path.toStdString();
}

class ReviewPageTest : public review_testing::ReviewFixture {
protected:
    void TearDown() override {
        // Set only by openSteered, so it is null in tests that opened the real page. It is closed
        // before the base fixture takes down its own parts.
        if (cubit) cubit->close();
        ReviewFixture::TearDown();
    }

    // The real page, as the seller shell opens it.
    ProductReviewsPage *openPage(QSize size) {
        host.resize(size);
        host.show();
        // The cast gives null if the pushed widget is of another type, and the lines below use the
        // page at once.
        auto *page = qobject_cast<ProductReviewsPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/product-reviews"), {}}, [](QWidget *parent) { return new ProductReviewsPage(parent); }}));
        QCoreApplication::processEvents();
        view = page->view();
        pageCubit = page->cubit();
        return page;
    }
    // The view over the steered repository and the hand-moved clock.
    ProductReviewsView *openSteered(QSize size = {1440, 900}) {
        host.resize(size);
        host.show();
        cubit = std::make_shared<ProductReviewCubit>(steered);
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/reviews-test"), {}}, [this](QWidget *parent) {
            view = new ProductReviewsView(cubit, clock, parent);
            return view;
        }});
        pageCubit = cubit;
        // The load is started and not awaited, so the caller gets the view while the first load
        // may still be running. Call waitIdle() before reading anything loaded.
        detached(cubit->load(), "[ReviewPageTest]");
        QCoreApplication::processEvents();
        return view;
    }
    const ProductReviewState &state() const { return pageCubit->state(); }
    // Waits until no first load, refresh or further page is running, then turns the event loop
    // once more so that the widgets catch up with the state. The assertion returns from this
    // helper only: after a timeout the test is marked failed but its next lines still run.
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !state().initialLoading && !state().refreshing && !state().loadingMore; }));
        QCoreApplication::processEvents();
    }
    // A closing sheet can still be a child of the window, so it is passed over. A null result
    // therefore means that no sheet is open or that those found are on their way out.
    ModalSheet *openSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    // The labels may hold rich text, so each is turned into plain text before a test compares it.
    // The result covers the cards on the overlay now, including ones left from earlier steps of
    // the same test.
    QStringList messages() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(&host)->cards())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->objectName() == QLatin1String("AppMessageText"))
                    texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }
    // Looks through the cards the view has built and returns the first that fits, or null. A
    // review whose card has not been built yet is not found.
    ReviewCard *cardWhere(bool replied) {
        for (ReviewCard *card : view->cards())
            if (card->review().hasReply() == replied) return card;
        return nullptr;
    }
    void resizeWindow(QSize size) {
        host.resize(size);
        QCoreApplication::processEvents();
    }
    // Gives an empty string both when no empty view is shown and when it has no title, so a
    // comparison with a real title fails cleanly in either case.
    QString emptyTitle() const {
        auto *label = view->emptyView() ? view->emptyView()->findChild<QLabel *>(QStringLiteral("state_title")) : nullptr;
        return label ? label->text() : QString();
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with this clock at
    // 0 and nothing pending.
    std::shared_ptr<ReviewsManualClock> clock = std::make_shared<ReviewsManualClock>();
    std::shared_ptr<ProductReviewCubit> cubit;
    // The cubit behind the view that is open, whichever way it was opened. state() and waitIdle()
    // go through this one, while cubit stays null for the real page.
    std::shared_ptr<ProductReviewCubit> pageCubit;
    ProductReviewsView *view = nullptr;
};

TEST_F(ReviewPageTest, TheInboxLoadsWithTheSummaryAndShowsScreenshots) {
    signInOwner();
    openPage({1440, 900});
    // Read before waitIdle(), while the first load is still under way. Afterwards the placeholders
    // have given way to the list.
    EXPECT_EQ(view->skeletonCount(), ProductReviewsView::kSkeletonCards);
    waitIdle();
    EXPECT_EQ(view->mode(), "list");
    // The list holds the first page of 10, while the summary below counts all 35 reviews of the
    // store.
    EXPECT_EQ(view->list()->rowCount(), 10);
    ASSERT_NE(view->summaryCard(), nullptr);
    EXPECT_EQ(view->summaryCard()->summary().total, 35);
    EXPECT_FALSE(view->summaryCard()->isCompact());
    EXPECT_EQ(view->columnCount(), 3);
    EXPECT_TRUE(view->isHeaderSideBySide());
    EXPECT_EQ(view->searchField()->placeholderText(), "Search reviews or products");
    EXPECT_EQ(view->filterButton()->toolTip(), "Filter");
    EXPECT_TRUE(view->statusChip(ReviewFilterStatus::all)->isChecked());
    EXPECT_EQ(view->filterBadgeText(), "");
    // Pictures come from the stand-in; let them land before the shot.
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    saveShot(host, QStringLiteral("review_inbox_1440x900.png"));

    resizeWindow({600, 900});
    EXPECT_EQ(view->layoutKind(), ReviewsLayout::tabletPortrait);
    EXPECT_EQ(view->columnCount(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    saveShot(host, QStringLiteral("review_inbox_600x900.png"));

    resizeWindow({1440, 900});
    // A review that already has a reply is chosen, so the picture shows the dialog in its editing
    // form.
    view->openReply(cardWhere(true)->review());
    ASSERT_NE(openSheet(), nullptr);
    // Ends the opening animation at once, so that the picture shows the sheet at rest and not
    // halfway in.
    openSheet()->finishAnimationForTesting();
    QCoreApplication::processEvents();
    saveShot(host, QStringLiteral("review_reply_dialog.png"));
}

TEST_F(ReviewPageTest, ColumnsAndHeaderFollowTheWindowWithoutReloading) {
    signInOwner();
    openPage({1440, 900});
    waitIdle();
    // Taken after the first load. The same number at the end shows that resizing alone asked the
    // server for nothing.
    const int lists = int(listRequests().size());
    struct Case {
        QSize size;
        ReviewsLayout layout;
        int columns;
        bool sideBySide;
    };
    // The widths sit on both sides of each limit: 599 and 600, then 949 and 950. Between 600 and
    // 949 the shape decides: 800x1100 is taller than wide and gets one column, while 900x700 is
    // wider than tall and gets two with the header side by side.
    const Case cases[] = {
        {{599, 900}, ReviewsLayout::mobile, 1, false},
        {{600, 900}, ReviewsLayout::tabletPortrait, 1, false},
        {{949, 700}, ReviewsLayout::tabletLandscape, 2, true},
        {{950, 700}, ReviewsLayout::desktop, 3, true},
        {{800, 1100}, ReviewsLayout::tabletPortrait, 1, false},  // a portrait tablet
        {{1100, 800}, ReviewsLayout::desktop, 3, true},
        {{900, 700}, ReviewsLayout::tabletLandscape, 2, true},
        {{700, 900}, ReviewsLayout::tabletPortrait, 1, false},  // the same tablet turned
    };
    // The same view is resized from case to case, so this also covers going back to a narrower
    // layout after a wide one. The rows and the summary have to survive every change.
    for (const Case &c : cases) {
        resizeWindow(c.size);
        EXPECT_EQ(view->layoutKind(), c.layout) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(view->columnCount(), c.columns) << c.size.width();
        EXPECT_EQ(view->isHeaderSideBySide(), c.sideBySide) << c.size.width();
        EXPECT_EQ(view->list()->rowCount(), 10);
        ASSERT_NE(view->summaryCard(), nullptr);
        EXPECT_EQ(view->summaryCard()->isCompact(), c.layout == ReviewsLayout::mobile);
    }
    EXPECT_EQ(listRequests().size(), lists);
}

TEST_F(ReviewPageTest, TheSearchWaitsForAPauseOnTheClock) {
    signInOwner();
    openSteered();
    waitIdle();
    // The first load has already called the repository, so later checks count from here and not
    // from zero.
    const int calls = steered->listCalls;
    QTest::keyClicks(view->searchField(), QStringLiteral("pe"));
    // The pause is 350 ms. After "pe" at time 0 the search is due at 350, and this stops one
    // millisecond short of it.
    clock->advance(349);
    QTest::keyClicks(view->searchField(), QStringLiteral("p"));
    // The "p" typed at 349 restarted the pause, which now ends at 699. The clock stands at 698, so
    // the first due time has passed without a search.
    clock->advance(349);
    EXPECT_EQ(steered->listCalls, calls);  // still typing
    // Three keystrokes leave one timer, so each key replaced the timer before it.
    EXPECT_EQ(clock->pendingCount(), 1u);
    // From 698 to 699: the pause is over and the callback runs inside this call, so the new filter
    // can be read on the next line without waiting.
    clock->advance(1);
    EXPECT_EQ(state().filter->query, "pep");
    EXPECT_EQ(view->mode(), "loading");  // the loading view stands in for the header too
    waitIdle();
    // One call more than before typing: "pe" was never searched for on its own.
    EXPECT_EQ(steered->listCalls, calls + 1);
    EXPECT_EQ(listRequests().last().query.queryItemValue(QStringLiteral("q")), "pep");
    EXPECT_EQ(view->searchField()->text(), "pep");
    // The search text counts as one active filter on the badge.
    EXPECT_EQ(view->filterBadgeText(), "1");
    // A review may match by its product's name or by its comment, so each card needs only one of
    // the two.
    for (ReviewCard *card : view->cards())
        EXPECT_TRUE(card->review().product->name.contains(QLatin1String("Pepper")) ||
                    card->review().comment->contains(QLatin1String("pepper"), Qt::CaseInsensitive));
}

TEST_F(ReviewPageTest, TheTwoEmptyViewsAndClearFilters) {
    signInOwner();
    // Set before the view opens, so that the very first load already comes back empty.
    steered->emptyStore = true;
    openSteered();
    waitIdle();
    EXPECT_EQ(view->mode(), "empty");
    EXPECT_EQ(emptyTitle(), "No reviews yet");
    // No filter is set, so there is nothing to clear and the button is not built.
    EXPECT_EQ(view->emptyView()->findChild<QPushButton *>(QStringLiteral("reviews_clear_filters")), nullptr);
    ASSERT_NE(view->summaryCard(), nullptr);  // the header stays above the empty view
    EXPECT_FALSE(view->refresher()->hasMore());

    // The store has reviews again, but none match "zzzz". The view is as empty as before, and only
    // the active filter makes the title differ.
    steered->emptyStore = false;
    QTest::keyClicks(view->searchField(), QStringLiteral("zzzz"));
    clock->advance(350);
    waitIdle();
    EXPECT_EQ(emptyTitle(), "No reviews match these filters");
    EXPECT_EQ(view->filterBadgeText(), "1");
    auto *clear = view->emptyView()->findChild<QPushButton *>(QStringLiteral("reviews_clear_filters"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    // Read before waiting: the filter is reset by the click itself, not when the reload ends.
    EXPECT_EQ(state().filter, ProductReviewFilter::defaultFilter());
    waitIdle();
    EXPECT_EQ(view->list()->rowCount(), 10);
    EXPECT_EQ(view->searchField()->text(), "zzzz");  // the field keeps what was typed
}

TEST_F(ReviewPageTest, StatusChipsReloadAlsoWhenSelectedAndAFailedLoadOffersTryAgain) {
    signInOwner();
    // Fails one list call and no more, so the first load ends in the error view and the retry
    // below gets through.
    steered->failNextLists = 1;
    openSteered();
    waitIdle();
    ASSERT_NE(view->errorView(), nullptr);
    EXPECT_EQ(view->errorView()->findChild<QLabel *>(QStringLiteral("state_title"))->text(), "Couldn't load reviews");
    auto *retry = view->errorView()->findChild<QPushButton *>(QStringLiteral("reviews_retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Try again");
    QTest::mouseClick(retry, Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(view->list()->rowCount(), 10);

    // Taken after the retry, so the two clicks that follow should account for exactly two calls.
    const int calls = steered->listCalls;
    QTest::mouseClick(view->statusChip(ReviewFilterStatus::unreplied), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(listRequests().last().query.queryItemValue(QStringLiteral("replied")), "false");
    EXPECT_TRUE(view->statusChip(ReviewFilterStatus::unreplied)->isChecked());
    // A click on a checked button could also uncheck it. Here it has to reload and leave the chip
    // checked, which the lines below verify.
    QTest::mouseClick(view->statusChip(ReviewFilterStatus::unreplied), Qt::LeftButton);  // already selected
    waitIdle();
    EXPECT_EQ(steered->listCalls, calls + 2);
    EXPECT_TRUE(view->statusChip(ReviewFilterStatus::unreplied)->isChecked());
    for (ReviewCard *card : view->cards()) EXPECT_FALSE(card->review().hasReply());
}

TEST_F(ReviewPageTest, AReplyIsSentFromTheCardAndTheSummaryFollows) {
    signInOwner();
    openSteered();
    waitIdle();
    const int replied = view->summaryCard()->summary().replied;
    ReviewCard *card = cardWhere(false);
    ASSERT_NE(card, nullptr);
    // The id is kept because the card is looked up again after the reply, when the view may show
    // that review in another widget.
    const QString id = card->review().id;
    QTest::mouseClick(card->replyButton(), Qt::LeftButton);
    auto *dialog = openSheet() ? qobject_cast<ReplyDialog *>(openSheet()->content()) : nullptr;
    ASSERT_NE(dialog, nullptr);

    // The field is still empty, so the dialog refuses on its own with its own text.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorText(), "Reply cannot be empty");

    steered->failReplies = true;
    // The quick reply fills the field, so this time the submit reaches the repository, which
    // refuses it.
    dialog->quickReplyChips().first()->click();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSubmitting(); }));
    EXPECT_EQ(dialog->errorText(), "reply refused");
    EXPECT_NE(openSheet(), nullptr);
    // The refusal is told inside the open dialog, with no message over the page as well.
    EXPECT_TRUE(messages().isEmpty());

    steered->failReplies = false;
    // Nothing is typed again: the dialog kept its text after the failure, and that text is what
    // gets sent now.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Reply sent")); }));
    EXPECT_EQ(view->summaryCard()->summary().replied, replied + 1);
    // Searches by id for the card that now shows the review. It must carry the sent text and offer
    // the menu in place of the reply button.
    ReviewCard *patched = nullptr;
    for (ReviewCard *c : view->cards())
        if (c->review().id == id) patched = c;
    ASSERT_NE(patched, nullptr);
    EXPECT_EQ(patched->review().reply, "Thank you for your valuable feedback!");
    EXPECT_NE(patched->replyMenuButton(), nullptr);

    // Editing it says "Reply updated" and leaves the counts.
    const int summaries = steered->summaryCalls;
    view->openReply(patched->review());
    dialog = qobject_cast<ReplyDialog *>(openSheet()->content());
    EXPECT_EQ(dialog->field()->toPlainText(), "Thank you for your valuable feedback!");
    dialog->field()->setPlainText(QStringLiteral("Thanks a lot"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Reply updated")); }));
    // Compares the number of summary calls: replacing a reply does not change how many reviews
    // have one, so no new summary is asked for.
    EXPECT_EQ(steered->summaryCalls, summaries);
}

TEST_F(ReviewPageTest, DeletingAReplyAsksFirst) {
    signInOwner();
    openSteered();
    waitIdle();
    ReviewCard *card = cardWhere(true);
    ASSERT_NE(card, nullptr);
    // A copy from before the deletion. The last step uses it again, when it still carries a reply
    // that the server no longer has.
    const ProductReview review = card->review();
    const int replied = view->summaryCard()->summary().replied;
    // Presses a button of the open question by its object name. The assertions leave only this
    // lambda, so the test itself goes on after a failure here.
    auto answer = [&](const char *button) {
        ModalSheet *dialog = openSheet();
        ASSERT_NE(dialog, nullptr);
        auto *pushed = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(pushed, nullptr);
        QTest::mouseClick(pushed, Qt::LeftButton);
    };
    // Forgets earlier requests, so the counts below include only what the delete steps send.
    standin.clearRequests();
    // The second entry of the menu is the one that deletes. It is triggered directly, without
    // opening the menu.
    card->replyMenuButton()->menu()->actions().at(1)->trigger();
    answer("delete_reply_cancel");
    QCoreApplication::processEvents();
    // The call runs as far as its question before it returns, so the sheet is already there for
    // the key press. Awaiting first would wait for an answer that nobody gives.
    auto escape = view->confirmDeleteReply(review);
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    await(std::move(escape));
    // Cancel and Escape have both been tried by now, and neither sent a request.
    EXPECT_EQ(standin.requestCount(QStringLiteral("/reply")), 0);

    auto deleting = view->confirmDeleteReply(review);
    ModalSheet *question = openSheet();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->findChild<QLabel *>(), nullptr);
    answer("delete_reply_confirm");
    await(std::move(deleting));
    EXPECT_EQ(standin.requestCount(QStringLiteral("/reply")), 1);
    EXPECT_TRUE(messages().contains(QStringLiteral("Reply deleted")));
    // Both the request and the count are checked, so the summary has to follow the deletion
    // without a reload by the test.
    EXPECT_EQ(view->summaryCard()->summary().replied, replied - 1);

    // The same review has no reply now: a second delete fails and says why.
    auto again = view->confirmDeleteReply(review);
    answer("delete_reply_confirm");
    await(std::move(again));
    bool said = false;
    // Only the start of the message is compared, since the rest is the reason for the failure.
    // Earlier messages may still be on the overlay, so all of them are searched.
    for (const QString &text : messages()) said |= text.startsWith(QLatin1String("Failed to delete reply: "));
    EXPECT_TRUE(said);
}

TEST_F(ReviewPageTest, WithoutManageNoReplyControlsAreShown) {
    signIn(demo::shop(), demo::storeBattambangId());
    openPage({1440, 900});
    waitIdle();
    ASSERT_EQ(view->list()->rowCount(), 3);
    ASSERT_EQ(view->cards().size(), 3);
    // A card may leave out a control or keep it hidden, so null is accepted. isVisibleTo asks
    // whether the control would show inside the view, whatever the state of the window around it.
    for (ReviewCard *card : view->cards()) {
        if (card->replyButton()) {
            EXPECT_FALSE(card->replyButton()->isVisibleTo(view));
        }
        if (card->replyMenuButton()) {
            EXPECT_FALSE(card->replyMenuButton()->isVisibleTo(view));
        }
    }
}

TEST_F(ReviewPageTest, AFurtherPageJoinsTheCardsShownAndItsCardsAreBuiltWhenWheeledTo) {
    signInOwner();
    openSteered();
    waitIdle();
    LazyCardList *list = view->list();
    // Holds the widget pointers, so the later comparison proves that these same cards stayed and
    // were not rebuilt with equal content.
    const QList<ReviewCard *> shown = view->cards();
    ASSERT_FALSE(shown.isEmpty());
    detached(cubit->loadMore(), "[ReviewPageTest]");
    waitIdle();
    // The first page of 10 and the second of 10.
    ASSERT_EQ(state().items.size(), 20);
    EXPECT_EQ(list->rowCount(), 20);
    EXPECT_EQ(view->cards().mid(0, shown.size()), shown) << "the cards shown stay";
    EXPECT_LT(list->builtCount(), 20) << "the new page's cards out of view wait";

    // Wheels down until the last of the 20 rows has its widget. The limit of 200 turns makes a
    // card that is never built fail the assertion below instead of looping for ever.
    for (int turn = 0; turn < 200 && !list->rowWidget(19); ++turn) testing_support::wheel(list, -3);
    auto *last = qobject_cast<ReviewCard *>(list->rowWidget(19));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->review().id, state().items.last().id);
    // Every row was passed on the way down, and cards scrolled out of view are still counted.
    EXPECT_EQ(view->cards().size(), 20);
    EXPECT_LE(last->geometry().right(), list->viewport()->width());
}

TEST_F(ReviewPageTest, TheListTellsTheFrameWhenNoMorePagesExist) {
    signInOwner();
    openSteered();
    waitIdle();
    EXPECT_TRUE(view->refresher()->hasMore());
    // With 35 reviews at 10 a page there are four pages, so the footer stays ready to load more.
    EXPECT_EQ(view->controller()->footerPhase(), FPhase::idle);  // page 1 of 4
    QTest::mouseClick(view->statusChip(ReviewFilterStatus::replied), Qt::LeftButton);
    waitIdle();
    // The check below means something only if the filtered list fits on one page, so the test
    // stops here if the data ever grows beyond that.
    ASSERT_LE(state().totalPages, 1);  // every replied review on one page
    EXPECT_EQ(view->controller()->footerPhase(), FPhase::noMore);
}

TEST_F(ReviewPageTest, PullDownRefreshTellsTheFrameAndAPictureOpensOverTheInbox) {
    signInOwner();
    openSteered();
    waitIdle();
    steered->failNextLists = 1;
    view->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view->controller()->headerPhase() == HPhase::failed; }));
    EXPECT_EQ(view->list()->rowCount(), 10);  // a failed refresh keeps the list
    // The failed phase is shown for a while. The second refresh waits until the frame is back at
    // rest, so that it starts as a new one.
    ASSERT_TRUE(waitUntil([&] { return view->refresher()->headerPhase() == HPhase::idle; }));
    view->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view->controller()->headerPhase() == HPhase::completed; }));
    // The refresh that worked also clears the error left by the failed one.
    EXPECT_FALSE(state().error);

    ReviewCard *withPhotos = nullptr;
    for (ReviewCard *card : view->cards())
        if (!card->review().images.isEmpty()) withPhotos = card;
    ASSERT_NE(withPhotos, nullptr);
    auto *photo = withPhotos->findChild<QPushButton *>(QStringLiteral("review_photo"));
    ASSERT_NE(photo, nullptr);
    QTest::mouseClick(photo, Qt::LeftButton);
    ASSERT_NE(openSheet(), nullptr);
    EXPECT_EQ(openSheet()->content()->objectName(), "review_image_viewer");
}

TEST_F(ReviewPageTest, TheFilterButtonOpensTheSheetAndAnAppliedFilterReloads) {
    signInOwner();
    openSteered();
    waitIdle();
    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    auto *sheet = openSheet() ? qobject_cast<ReviewFilterSheet *>(openSheet()->content()) : nullptr;
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->ratingChip(5), Qt::LeftButton);
    sheet->photosSwitch()->click();
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    // The sheet hands its filter back asynchronously, so the test waits for the filter to arrive
    // first. waitIdle() alone could return before the reload has even begun.
    ASSERT_TRUE(waitUntil([&] { return state().filter->rating == 5; }));
    waitIdle();
    // The rating counts as one and the photos switch as another.
    EXPECT_EQ(view->filterBadgeText(), "2");
    const auto query = listRequests().last().query;
    EXPECT_EQ(query.queryItemValue(QStringLiteral("rating")), "5");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("has_images")), "true");
    for (ReviewCard *card : view->cards()) EXPECT_EQ(card->review().rating, 5);

    // A sheet closed without applying changes nothing.
    const auto held = state().filter;
    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    ASSERT_NE(openSheet(), nullptr);
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    // Waiting for the sheet to go gives a wrongly applied filter the time to show up before the
    // comparison.
    ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    EXPECT_EQ(state().filter, held);
}

} // namespace
