/*
 * Checks the review widgets apart from the inbox: first the static helpers that turn times and
 * counts into text and bars, then cards built from small JSON reviews without a window, and last
 * cards, the reply dialog and the filter sheet on a blank page in a window. The dialog and the
 * sheet open over that page and give their answer through a task. Tests take or start that task
 * first, then send the click or key that ends it, and await it last. Most parts are found by
 * object name, so renaming a widget breaks these tests.
 */
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/product_review/data/product_review_json.h"
#include "feature/product_review/presentation/widgets/reply_dialog.h"
#include "feature/product_review/presentation/widgets/review_card.h"
#include "feature/product_review/presentation/widgets/review_filter_sheet.h"
#include "feature/product_review/presentation/widgets/review_summary_card.h"
#include "review_fixture.h"
#include "support/async.h"
#include "support/demo_accounts.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product_review;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// Builds the review through the real JSON reader, so a test also covers what that reader does with
// fields left out. Text that is not valid JSON throws.
ProductReview widgetReview(const char *json) { return productReviewFromJson(Json::parse(json)); }

QString labelText(const QWidget *root, const char *name) {
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(ReviewTimeAgo, RelativeTimesByTheTable) {
    // A fixed moment makes each age exact to the second, whatever the day the test runs.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0, 0));
    struct Case {
        qint64 secondsAgo;
        const char *text;
    };
    // Units are cut off, not rounded: 3599 seconds are 59 full minutes, and 364 days are 12 months
    // of 30 days with 4 days left over. The year starts at 365 days. The entry of -3600 is a time
    // one hour ahead, which reads as "just now".
    const Case cases[] = {
        {59, "just now"},          {61 * 60, "1h ago"},          {60 * 60 - 1, "59m ago"},
        {29 * 86400, "29d ago"},   {30 * 86400, "1mo ago"},      {364 * 86400, "12mo ago"},
        {365 * 86400, "1y ago"},   {-3600, "just now"},          {60, "1m ago"},
    };
    for (const Case &c : cases) EXPECT_EQ(ReviewCard::timeAgo(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
    // A review without a time gets an empty text and not a made-up age.
    EXPECT_EQ(ReviewCard::timeAgo(std::nullopt, now), "");
}

TEST(ReviewSummaryFigures, ReplyRateAverageStarsAndBars) {
    // 2 of 3 is 66.7 percent and 1 of 8 is 12.5, so the rate is rounded and a half goes up. With
    // no reviews at all the rate is 0% instead of a division by zero.
    EXPECT_EQ(ReviewSummaryCard::replyRateText(2, 3), "67%");
    EXPECT_EQ(ReviewSummaryCard::replyRateText(1, 8), "13%");
    EXPECT_EQ(ReviewSummaryCard::replyRateText(0, 0), "0%");
    EXPECT_EQ(ReviewSummaryCard::replyRateText(3, 3), "100%");
    EXPECT_EQ(ReviewSummaryCard::averageText(3), "3.0/5");
    // 4.25 can be held exactly in a double, so this is a true half. It has to go up to 4.3, where
    // rounding halves to the even digit would give 4.2.
    EXPECT_EQ(ReviewSummaryCard::averageText(4.25), "4.3/5");
    // Stars are rounded to the nearest whole one, halves up, so 3.5 fills four and 3.4 fills
    // three.
    EXPECT_EQ(ReviewSummaryCard::fullStars(3.5), 4);
    EXPECT_EQ(ReviewSummaryCard::fullStars(3.4), 3);
    EXPECT_EQ(ReviewSummaryCard::fullStars(0), 0);
    EXPECT_EQ(ReviewSummaryCard::reviewCountText(1), "1 review");
    EXPECT_EQ(ReviewSummaryCard::reviewCountText(0), "0 reviews");
    EXPECT_EQ(ReviewSummaryCard::reviewCountText(2), "2 reviews");
    // The fractions run from five stars down to one and are measured against the largest count,
    // not the total. Here 10 of 10 gives 1.0 and 5 of 10 gives 0.5 in the last place.
    EXPECT_EQ(ReviewSummaryCard::barFractions({{5, 10}, {1, 5}}), (QList<double>{1.0, 0.0, 0.0, 0.0, 0.5}));
    // Without any counts the largest is zero, and all the bars stay empty rather than dividing by
    // it.
    EXPECT_EQ(ReviewSummaryCard::barFractions({}), (QList<double>{0, 0, 0, 0, 0}));

    ReviewSummaryCard empty(ProductReviewSummary{}, false);
    EXPECT_EQ(labelText(&empty, "summary_average"), "0.0/5");
    EXPECT_EQ(labelText(&empty, "summary_count"), "0 reviews");
    EXPECT_EQ(empty.findChild<QWidget *>("review_stars")->property("filled").toInt(), 0);
    // Each star has its row even when the summary names no counts, and the row shows 0.
    for (int star = 1; star <= 5; ++star)
        EXPECT_EQ(labelText(&empty, QStringLiteral("summary_bar_count_%1").arg(star).toLatin1().constData()), "0");
    EXPECT_EQ(empty.statValue("Reply rate"), "0%");
    EXPECT_FALSE(empty.isUnrepliedHighlighted());

    // Three reviews, two replied to and one not, with an average of 4.0 and all three at four
    // stars. That gives a rate of 67% and a full bar for four stars. One review without a reply is
    // enough for the highlight.
    ReviewSummaryCard some(ProductReviewSummary{3, 2, 1, 4.0, {{4, 3}}}, true);
    EXPECT_EQ(some.statValue("Replied"), "2");
    EXPECT_EQ(some.statValue("Unreplied"), "1");
    EXPECT_EQ(some.statValue("Reply rate"), "67%");
    EXPECT_TRUE(some.isUnrepliedHighlighted());
    EXPECT_EQ(some.findChild<QWidget *>("summary_bar_4")->property("fraction").toDouble(), 1.0);
}

TEST(ReviewCardParts, MetricsBadgeReplyBubbleAndNames) {
    const QDateTime now = QDateTime::currentDateTime();
    // The pinned time is set on the class and so reaches every card made later in the process. The
    // last line of the test takes it away again.
    ReviewCard::setNowForTesting(now);
    // Stretches three rules at once: a rating above five, a reply of blanks only, and no user or
    // product at all.
    const ProductReview liked = widgetReview(R"({"_id":"a","rating":7,"like_count":1,"reply":"   "})");
    ReviewCard card(liked, {});
    EXPECT_EQ(card.findChildren<QLabel *>("review_metric_text").size(), 1);
    EXPECT_EQ(labelText(&card, "review_metric_text"), "1 likes");
    EXPECT_NE(card.replyButton(), nullptr);  // blanks are no reply
    EXPECT_EQ(card.findChild<QWidget *>("review_reply_bubble"), nullptr);
    EXPECT_EQ(card.findChild<QWidget *>("review_replied_badge"), nullptr);
    EXPECT_EQ(labelText(&card, "review_reviewer"), "Anonymous");
    // The rating of 7 fills five stars, as there are no more to fill.
    EXPECT_EQ(card.findChild<QWidget *>("review_stars")->property("filled").toInt(), 5);
    // The row is left out altogether when the review names no product. A product with an empty
    // name is another case, shown further down.
    EXPECT_EQ(card.findChild<QWidget *>("review_product_row"), nullptr);

    ReviewCard bare(widgetReview(R"({"_id":"b","rating":3})"), {});
    // With no likes, photos or reports the whole row of metrics is left out, not just its texts.
    EXPECT_EQ(bare.findChild<QWidget *>("review_metrics"), nullptr);

    // The title and the comment have blanks around them, the product's name is empty and the user
    // has only a first name in lower case. The checks below expect trimmed texts, the fallback
    // "Product" and a capital letter in the avatar.
    const ProductReview answered = widgetReview(R"({"_id":"c","rating":4,"images":["u1","u2"],"report_count":2,
        "title":"  Nice  ","comment":" Good ","reply":"Thanks","product":{"name":""},
        "user":{"first_name":"sok"}})");
    QStringList opened;
    // Only the picture action is given. The other three stay empty, and nothing in this test sets
    // them off.
    ReviewCard full(answered, {.onReply = {}, .onEditReply = {}, .onDeleteReply = {},
                               .onOpenImage = [&](const QString &url) { opened << url; }});
    EXPECT_EQ(full.replyButton(), nullptr);
    EXPECT_NE(full.findChild<QWidget *>("review_replied_badge"), nullptr);
    EXPECT_EQ(labelText(&full, "review_reply_heading"), "Your reply");  // no reply time
    EXPECT_EQ(labelText(&full, "review_reply_text"), "Thanks");
    EXPECT_EQ(labelText(&full, "review_title"), "Nice");
    EXPECT_EQ(labelText(&full, "review_comment"), "Good");
    EXPECT_EQ(labelText(&full, "review_product_name"), "Product");
    EXPECT_EQ(labelText(&full, "review_avatar_letter"), "S");
    QStringList metrics;
    for (auto *label : full.findChildren<QLabel *>("review_metric_text")) metrics << label->text();
    // Photos come before reports, and likes are missing because the review has none.
    EXPECT_EQ(metrics, (QStringList{"2 photos", "2 reports"}));
    const auto photos = full.findChildren<QPushButton *>("review_photo");
    ASSERT_EQ(photos.size(), 2);
    // The second picture is clicked, so the address that arrives shows that each button carries
    // its own and not simply the first or the last one.
    photos[1]->click();
    EXPECT_EQ(opened, QStringList{"u2"});
    // Back to the real time, so that cards in later tests do not measure their ages from this
    // moment.
    ReviewCard::setNowForTesting(std::nullopt);
}

// ---- Card and dialog in a window, with the signed-in user's permissions ---------------------

class ReviewWidgetsTest : public review_testing::ReviewFixture {
protected:
    void SetUp() override {
        ReviewFixture::SetUp();
        host.resize(1000, 800);
        host.show();
        // Made without a parent and adopted when the route is built. From then on its Qt parent
        // owns it, and the tests use it as the parent for cards and the anchor for dialogs.
        page = new QWidget;
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/test"), {}}, [this](QWidget *parent) {
                                      page->setParent(parent);
                                      return page;
                                  }});
        QCoreApplication::processEvents();
    }
    // Sheets that are closing are skipped, so a sheet on its way out counts as gone.
    ModalSheet *openSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    // Null stands both for no open sheet and for a sheet with other content, so one check by the
    // caller covers the two.
    template <class T>
    T *openContent() {
        ModalSheet *sheet = openSheet();
        return sheet ? qobject_cast<T *>(sheet->content()) : nullptr;
    }
    // The dialog's text field, typed into as a user would.
    void typeInto(ReplyDialog *dialog, const QString &text) {
        dialog->field()->setFocus();
        QTest::keyClicks(dialog->field(), text);
    }

    QWidget *page = nullptr;
};

TEST_F(ReviewWidgetsTest, ReplyControlsShowOnlyWithManage) {
    const ProductReview open = widgetReview(R"({"_id":"a","rating":4})");
    const ProductReview answered = widgetReview(R"({"_id":"b","rating":4,"reply":"Thanks"})");
    // Signed in before the cards are made, since the account is what decides whether their reply
    // controls show.
    signIn(demo::shop(), demo::storeBattambangId());
    auto *noButton = new ReviewCard(open, {}, page);
    auto *noMenu = new ReviewCard(answered, {}, page);
    noButton->show();
    noMenu->show();
    QCoreApplication::processEvents();
    // The control exists but is hidden, so the pointer can be used here without a check. The
    // parent is passed to isVisibleTo so that only the card's own hiding counts.
    EXPECT_FALSE(noButton->replyButton()->isVisibleTo(page));
    EXPECT_FALSE(noMenu->replyMenuButton()->isVisibleTo(page));
    // The missing permission hides the controls and not the reply, which can still be read.
    EXPECT_TRUE(noMenu->findChild<QLabel *>("review_reply_text")->isVisibleTo(page));
}

TEST_F(ReviewWidgetsTest, AnOwnerSeesTheReplyButtonAndTheMenu) {
    signInOwner();
    int replies = 0, edits = 0, deletes = 0;
    // The order is reply, edit, delete, open picture. One counter for each of the first three
    // shows not just that something ran, but that each control ran its own action.
    ReviewCard::Actions actions{[&] { ++replies; }, [&] { ++edits; }, [&] { ++deletes; }, {}};
    auto *open = new ReviewCard(widgetReview(R"({"_id":"a","rating":4})"), actions, page);
    auto *answered = new ReviewCard(widgetReview(R"({"_id":"b","rating":4,"reply":"Thanks"})"), actions, page);
    open->show();
    answered->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(open->replyButton()->isVisibleTo(page));
    QTest::mouseClick(open->replyButton(), Qt::LeftButton);
    ASSERT_TRUE(answered->replyMenuButton()->isVisibleTo(page));
    const auto menuActions = answered->replyMenuButton()->menu()->actions();
    ASSERT_EQ(menuActions.size(), 2);
    EXPECT_EQ(menuActions[0]->text(), "Edit reply");
    EXPECT_EQ(menuActions[1]->text(), "Delete reply");
    EXPECT_EQ(answered->replyMenuButton()->toolTip(), "Reply actions");
    menuActions[0]->trigger();
    menuActions[1]->trigger();
    // Each counter stands at one, so no control called a second action or the wrong one.
    EXPECT_EQ(std::tuple(replies, edits, deletes), std::tuple(1, 1, 1));
}

TEST_F(ReviewWidgetsTest, TheReplyDialogQuotesTheCustomerAndSetsQuickReplies) {
    // The review has no user and no comment, so the quote has to fall back to "Customer", a
    // question mark for the letter and "(No comment)".
    ReplyDialog::show(page, [](QString) -> QCoro::Task<> { co_return; }, widgetReview(R"({"_id":"a","rating":2})"));
    auto *dialog = openContent<ReplyDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, "reply_title"), "Reply to customer");
    EXPECT_EQ(dialog->submitButton()->text(), "Send reply");
    EXPECT_EQ(labelText(dialog, "reply_quote_name"), "Customer");
    EXPECT_EQ(labelText(dialog, "reply_quote_letter"), "?");
    EXPECT_EQ(labelText(dialog, "reply_quote_comment"), "(No comment)");
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("Write a kind, professional response…"));
    const auto chips = dialog->quickReplyChips();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0]->text(), "Thank you for your valuable feedback!");
    // A long quick reply is cut short on its chip and ends with an ellipsis.
    EXPECT_EQ(chips[2]->text(), QStringLiteral("Sorry for the inconvenience — please con…"));

    // The blanks at the end are dropped and a single space put in, so "Hello" and three spaces
    // become "Hello Thank you…" with one space between.
    typeInto(dialog, QStringLiteral("Hello   "));
    chips[0]->click();
    EXPECT_EQ(dialog->field()->toPlainText(), "Hello Thank you for your valuable feedback!");
    // Blanks alone count as an empty field, so the quick reply takes their place without a space
    // in front.
    dialog->field()->setPlainText(QStringLiteral("   "));
    chips[0]->click();
    EXPECT_EQ(dialog->field()->toPlainText(), "Thank you for your valuable feedback!");

    // Typing stops at 2,000 characters.
    dialog->field()->setPlainText(QString(1998, QLatin1Char('a')));
    // setPlainText leaves the cursor at the start, so it is moved to the end for the keys to add
    // to the text.
    dialog->field()->moveCursor(QTextCursor::End);
    // With 1998 characters there is room for two of the four typed, and the length stops at 2000.
    QTest::keyClicks(dialog->field(), QStringLiteral("bcde"));
    EXPECT_EQ(dialog->field()->toPlainText().size(), 2000);
    EXPECT_EQ(dialog->counterText(), "2000/2000");

    dialog->field()->setPlainText(QStringLiteral("  "));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorText(), "Reply cannot be empty");
    // The refusal does not touch the field, so the blanks are still there.
    EXPECT_EQ(dialog->field()->toPlainText(), "  ");
    EXPECT_NE(openSheet(), nullptr);

    // The result is taken while the sheet is open, ahead of the click that closes it.
    auto closing = openSheet()->result();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Cancel answers with false. That differs from a dismissal by Escape, which gives an invalid
    // value.
    EXPECT_EQ(await(std::move(closing)), QVariant(false));
}

TEST_F(ReviewWidgetsTest, AFailedSubmitStaysInTheDialogAndASuccessClosesIt) {
    QStringList sent;
    // Captured by reference, so the same open dialog can be refused first and accepted later.
    bool fail = true;
    const ProductReview answered = widgetReview(R"({"_id":"a","rating":5,"reply":"Old","user":{"first_name":"Ana"},
                                                   "comment":"Lovely"})");
    ReplyDialog::show(
        page,
        [&](QString text) -> QCoro::Task<> {
            sent << text;
            // Thrown inside the coroutine, so the failure reaches the dialog when it awaits the
            // task, as a refusal by the server would.
            if (fail) throw ServerException(QStringLiteral("reply refused"));
            co_return;
        },
        answered);
    auto *dialog = openContent<ReplyDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, "reply_title"), "Edit your reply");
    EXPECT_EQ(dialog->submitButton()->text(), "Save reply");
    EXPECT_EQ(dialog->field()->toPlainText(), "Old");
    EXPECT_EQ(labelText(dialog, "reply_quote_name"), "Ana");
    EXPECT_EQ(labelText(dialog, "reply_quote_comment"), "Lovely");

    dialog->field()->setPlainText(QStringLiteral("  New words  "));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSubmitting(); }));
    // The text is trimmed for sending only. The field keeps it exactly as typed, blanks included,
    // as checked two lines down.
    EXPECT_EQ(sent, QStringList{"New words"});
    EXPECT_EQ(dialog->errorText(), "reply refused");
    EXPECT_EQ(dialog->field()->toPlainText(), "  New words  ");
    // The button and the field have to be usable again after a failure, or the user could not send
    // a second time.
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    EXPECT_TRUE(dialog->field()->isEnabled());
    EXPECT_NE(openSheet(), nullptr);

    fail = false;
    auto closing = openSheet()->result();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // A reply that was accepted closes the sheet with true.
    EXPECT_EQ(await(std::move(closing)), QVariant(true));
}

TEST_F(ReviewWidgetsTest, ADialogDismissedWhileSendingGivesNothingAndDoesNothingMore) {
    // Holds the submit open until the test emits its signal, which puts the dismissal in the
    // middle of sending. The lambda takes its own share of the pointer, so the gate lives as long
    // as the lambda does.
    auto gate = std::make_shared<StateHolder>();
    bool finished = false;
    ReplyDialog::show(
        page,
        [&, gate](QString) -> QCoro::Task<> {
            co_await qCoro(gate.get(), &StateHolder::changed);
            finished = true;
            throw ServerException(QStringLiteral("too late"));
        },
        widgetReview(R"({"_id":"a","rating":5})"));
    auto *dialog = openContent<ReplyDialog>();
    ModalSheet *sheet = openSheet();
    dialog->field()->setPlainText(QStringLiteral("Thanks"));
    // Runs as far as the first wait before it returns, so the sending state can be checked on the
    // next line.
    dialog->submit();
    // Cancel is out of reach while sending, which leaves Escape as the way out that this test
    // takes.
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    auto closing = sheet->result();
    QTest::keyClick(sheet, Qt::Key_Escape);  // dismissed, not answered
    // An invalid value: the sheet was neither cancelled, which gives false, nor answered, which
    // gives true.
    EXPECT_FALSE(await(std::move(closing)).isValid());
    // Lets the held submit go on and fail, now that its sheet has been dismissed.
    Q_EMIT gate->changed();
    // The flag is set just before the throw, so the events after it are what let the failure
    // travel on to its caller. No sheet may be open once that is done.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(ReviewWidgetsTest, TheFilterSheetReturnsItsWorkingCopyOnlyOnApply) {
    // Starts with a rating, a status, the photos switch and a search text all set, so that a value
    // lost on the way would show.
    const auto current = ProductReviewFilter::defaultFilter()->copyWith(4, ReviewFilterStatus::replied, true,
                                                                        QStringLiteral("mango"));
    auto picking = ReviewFilterSheet::show(page, current);
    auto *sheet = openContent<ReviewFilterSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->ratingChip(4)->isChecked());
    EXPECT_TRUE(sheet->statusChip(ReviewFilterStatus::replied)->isChecked());
    EXPECT_TRUE(sheet->photosSwitch()->isChecked());
    // The chip without a rating takes the choice of four stars away again.
    QTest::mouseClick(sheet->ratingChip(std::nullopt), Qt::LeftButton);
    QTest::mouseClick(sheet->statusChip(ReviewFilterStatus::unreplied), Qt::LeftButton);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    const FilterPtr applied = await(std::move(picking));
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied->rating);
    EXPECT_EQ(applied->status, ReviewFilterStatus::unreplied);
    EXPECT_TRUE(applied->hasImagesOnly);
    EXPECT_EQ(applied->query, "mango");  // carried through
    EXPECT_EQ(current->rating, 4);       // the given filter is never changed

    // Starts once more from the same filter, which the first round has left as it was.
    auto clearing = ReviewFilterSheet::show(page, current);
    sheet = openContent<ReviewFilterSheet>();
    // Clearing only resets the sheet's own copy. It takes the apply below to hand the cleared
    // filter back.
    QTest::mouseClick(sheet->clearButton(), Qt::LeftButton);
    EXPECT_NE(openSheet(), nullptr);  // stays open
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    const FilterPtr cleared = await(std::move(clearing));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->activeCount(), 0);
    // Clearing drops the search text as well, although the sheet otherwise just carries it
    // through.
    EXPECT_EQ(cleared->query, "");

    auto dismissing = ReviewFilterSheet::show(page, current);
    sheet = openContent<ReviewFilterSheet>();
    QTest::mouseClick(sheet->ratingChip(1), Qt::LeftButton);
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    // A dismissed sheet gives a null filter, even after a chip was clicked. That lets the caller
    // tell it from a cleared filter, which is not null.
    EXPECT_FALSE(await(std::move(dismissing)));
}

} // namespace
