// The parked sales page over a real box file: the list, search, choosing, deleting after asking,
// the error view with Retry, and the relative times.

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/box_store.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/pos_draft_sale_json.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/history/draft_sale_page.h"
#include "support/async.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Drives the parked sales page over three sales in a temporary box file, with the clock held at 14
// March 2026, 15:00, so that relative times can be foretold. The fixture writes the sales as JSON,
// loads the cubit from the box and puts a base route under the page. The tests then click tiles
// and buttons and compare what is visible with the box and the cubit's state. The page's answer
// comes back through a coroutine into a shared outcome, so it has to be waited for.
const QDateTime kPageNow(QDate(2026, 3, 14), QTime(15, 0), Qt::LocalTime);

TEST(DraftSalePageTimes, RelativeToNow) {
    struct Case {
        qint64 secondsAgo;
        QString text;
    };
    // The rows sit on the edges of the steps: 59 seconds is still just now and 60 is one minute,
    // 86399 seconds is 23 hours and 86400 turns into the date, "Mar 13". A time 30 seconds in the
    // future, as from a clock that differs, also reads as just now.
    const Case cases[] = {
        {59, i18n("pos.time.just_now")},
        {-30, i18n("pos.time.just_now")},
        {60, i18n("pos.time.minutes_ago", {{QStringLiteral("count"), 1}})},
        {59 * 60, i18n("pos.time.minutes_ago", {{QStringLiteral("count"), 59}})},
        {60 * 60, i18n("pos.time.hours_ago", {{QStringLiteral("count"), 1}})},
        {24 * 3600 - 1, i18n("pos.time.hours_ago", {{QStringLiteral("count"), 23}})},
        {24 * 3600, QLocale(QStringLiteral("en")).toString(kPageNow.addDays(-1).date(), QStringLiteral("MMM d"))},
    };
    // A negative secondsAgo moves the time past now; the streamed number tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(DraftSalePage::formatRelative(kPageNow.addSecs(-c.secondsAgo), kPageNow), c.text) << c.secondsAgo;
    // The day has no leading zero while the hour and minute do.
    EXPECT_EQ(DraftSalePage::formatDate(QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime)),
              QStringLiteral("Mar 4, 2026 09:05"));
}

// The price is fixed at 2.0, so a line's total is twice its quantity and the expected sums are
// easy to follow.
PosCartItemEntity parkedLine(const QString &productId, qint64 qty) {
    PosCartItemEntity l;
    l.productId = productId;
    l.name = productId;
    l.qty = qty;
    l.unitPrice = 2.0;
    l.lineTotal = 2.0 * double(qty);
    return l;
}

// Puts the creation ten minutes before the last change, so a test can tell which of the two times
// the page uses. For d1, changed 5 minutes ago, that gives 14:55 for the change and 14:45 for the
// creation.
PosDraftSaleModel parkedDraft(const QString &id, int minutesAgo, QList<PosCartItemEntity> lines,
                              std::optional<QString> customer = std::nullopt, std::optional<QString> notes = std::nullopt) {
    PosDraftSaleModel d;
    d.id = id;
    d.createdAt = kPageNow.addSecs(-60 * minutesAgo - 600);
    d.updatedAt = kPageNow.addSecs(-60 * minutesAgo);
    d.items = std::move(lines);
    // Summed from the lines, so d3 with two lines of one piece comes to 4.00, the same as d2 with
    // one line of two.
    for (const auto &l : d.items) d.total += l.lineTotal;
    d.subtotal = d.total;
    if (customer) d.customer = PosCustomerEntity{QStringLiteral("c-") + id, *customer, {}, {}, {}, 0, 0};
    d.notes = std::move(notes);
    return d;
}

class DraftSalePageBox : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        // The short busy timeout lets a write that meets another connection's lock give up after
        // about 50 ms, which keeps the failed delete test quick.
        store = BoxStore::initialise(dir.path() + QStringLiteral("/boxes"), {.busyTimeoutMs = 50, .fallbackFolder = {}});
        box = store->openTextBox(QStringLiteral("pos_drafts"));
        // The ages 59 and 60 minutes put d2 and d3 on either side of the change from minutes to
        // hours. Only d1 has a customer and a note.
        for (const auto &d : {parkedDraft(QStringLiteral("d1"), 5, {parkedLine(QStringLiteral("tea"), 1)}, QStringLiteral("Dara"),
                                          QStringLiteral("by the door")),
                              parkedDraft(QStringLiteral("d2"), 59, {parkedLine(QStringLiteral("bun"), 2)}),
                              parkedDraft(QStringLiteral("d3"), 60, {parkedLine(QStringLiteral("a"), 1), parkedLine(QStringLiteral("b"), 1)})})
            box->put(d.id, toJsonString(d));
        drafts = std::make_shared<DraftSaleCubit>(std::make_shared<PosDraftSaleService>(box));
        // The sales are loaded before any page opens, so the tests find tiles after a single
        // settle().
        await(drafts->loadDrafts());
        host.resize(900, 700);
        host.setContent(navigator);
        // This route stays under the page: its widget is where show starts from, and a depth of 1
        // later means the page is gone.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/"), {}}, [this](QWidget *parent) {
                                      base = new QWidget(parent);
                                      return base;
                                  }});
        host.show();
    }
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    // Opens the page; the answer lands in `outcome` once it closes. The wait may outlive this
    // test (a page still open at its end), so it holds only what it shares.
    struct Outcome {
        std::optional<PosDraftSaleModel> result;
        bool finished = false;
    };
    // Each call makes a new outcome, so a finished flag from an earlier opening cannot satisfy a
    // later wait.
    DraftSalePage *open() {
        outcome = std::make_shared<Outcome>();
        // The lambda captures nothing and takes the task and outcome as parameters, because
        // parameters are moved into the coroutine frame. Captures would live in the lambda object,
        // which is gone when open() returns while the coroutine is still waiting.
        auto run = [](QCoro::Task<std::optional<PosDraftSaleModel>> showing, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
            out->result = co_await std::move(showing);
            out->finished = true;
        };
        detached(run(DraftSalePage::show(base, drafts, [] { return kPageNow; }), outcome), "[test]");
        // The page must be on the navigator as soon as show first suspends; if another page is
        // current the cast gives null.
        return qobject_cast<DraftSalePage *>(navigator->currentPage());
    }
    // Hidden tiles may still be children of the page after the list changes, so only the shown
    // ones count. Callers use the index as the place in the list.
    QList<QWidget *> tiles(DraftSalePage *page) {
        QList<QWidget *> shown;
        for (auto *t : page->findChildren<QWidget *>(QStringLiteral("draftTile")))
            if (t->isVisibleTo(page)) shown << t;
        return shown;
    }
    // Each shown tile must have a label of this name, as the result is used unchecked. That rules
    // out "draftNotes", which a tile without a note lacks.
    QStringList tileTexts(DraftSalePage *page, const char *part) {
        QStringList texts;
        for (auto *t : tiles(page)) texts << t->findChild<QLabel *>(QString::fromLatin1(part))->text();
        return texts;
    }
    // Gives an empty string when no label of that name is on show, so a missing text fails the
    // comparison instead of crashing.
    QString shownText(DraftSalePage *page, const char *name) {
        for (auto *l : page->findChildren<QLabel *>(QString::fromLatin1(name)))
            if (l->isVisibleTo(page)) return l->text();
        return {};
    }
    // Skips sheets that are closing, so after a refusal the next question is found and not the one
    // on its way out.
    ModalSheet *question() {
        for (auto *s : host.findChildren<ModalSheet *>())
            if (!s->isClosing()) return s;
        return nullptr;
    }
    void settle() { QCoreApplication::processEvents(); }

    // Declared before the store and the box, so the folder is removed after the fixture has let go
    // of them.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<TextBox> box;
    std::shared_ptr<DraftSaleCubit> drafts;
    OverlayHost host;
    Navigator *navigator = new Navigator;
    QWidget *base = nullptr;
    std::shared_ptr<Outcome> outcome;
};

TEST_F(DraftSalePageBox, ListsSearchesAndShowsEachParkedSale) {
    DraftSalePage *page = open();
    ASSERT_NE(page, nullptr);
    settle();
    // The sale changed last comes first: d1, d2, d3. Those without a customer get the walk-in
    // text.
    EXPECT_EQ(tileTexts(page, "draftCustomer"),
              (QStringList{QStringLiteral("Dara"), i18n("pos.drafts.walk_in_customer"), i18n("pos.drafts.walk_in_customer")}));
    // The count adds up quantities, not lines: d2 has one line of two pieces, d3 two lines of one,
    // and both read "2 items".
    EXPECT_EQ(tileTexts(page, "draftSummary"),
              (QStringList{QStringLiteral("1 item – $2.00"), QStringLiteral("2 items – $4.00"), QStringLiteral("2 items – $4.00")}));
    EXPECT_EQ(tileTexts(page, "draftChanged"),
              (QStringList{i18n("pos.time.minutes_ago", {{QStringLiteral("count"), 5}}),
                           i18n("pos.time.minutes_ago", {{QStringLiteral("count"), 59}}),
                           i18n("pos.time.hours_ago", {{QStringLiteral("count"), 1}})}));
    EXPECT_EQ(tiles(page).at(0)->findChild<QLabel *>(QStringLiteral("draftNotes"))->text(), QStringLiteral("by the door"));
    // Without a note the label is not made at all, rather than left empty.
    EXPECT_EQ(tiles(page).at(1)->findChild<QLabel *>(QStringLiteral("draftNotes")), nullptr);

    struct Search {
        QString text;
        int tiles;
    };
    // Case is ignored, blanks alone filter nothing, and the amount is searched too: "4.00" finds
    // d2 and d3.
    for (const Search &s : {Search{QStringLiteral("DARA"), 1}, {QStringLiteral("zzz"), 0}, {QStringLiteral("   "), 3},
                            {QStringLiteral("4.00"), 2}}) {
        page->searchField()->setText(s.text);
        settle();
        EXPECT_EQ(tiles(page).size(), s.tiles) << s.text.toStdString();
    }
    page->searchField()->setText(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(shownText(page, "draftEmptyText"), i18n("pos.drafts.empty_filtered"));
    page->searchField()->clear();
    settle();
    EXPECT_EQ(tiles(page).size(), 3);
}

TEST_F(DraftSalePageBox, ChoosingGivesTheParkedSaleAndBackGivesNone) {
    DraftSalePage *page = open();
    settle();
    QTest::mouseClick(tiles(page).at(1), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    ASSERT_TRUE(outcome->result);
    // The second tile is d2, which shows that the click answered with its own sale.
    EXPECT_EQ(outcome->result->id, QStringLiteral("d2"));
    // Choosing also closes the page, leaving the base route alone.
    EXPECT_EQ(navigator->depth(), 1);

    open();
    ASSERT_TRUE(navigator->goBack());
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_FALSE(outcome->result);
    // Neither choosing a sale nor going back takes it out of the box.
    EXPECT_EQ(box->length(), 3);
}

TEST_F(DraftSalePageBox, DeletesOnlyAfterYes) {
    DraftSalePage *page = open();
    settle();
    // Looks the button up afresh on each use, since the tiles may have been rebuilt in between.
    auto deleteButton = [&](int index) { return tiles(page).at(index)->findChild<QToolButton *>(QStringLiteral("draftDelete")); };

    deleteButton(0)->click();
    ASSERT_NE(question(), nullptr);
    question()->finishAnimationForTesting();
    // The question names the creation time, not the last change: 15:00 less 5 minutes less 600
    // seconds is 14:45.
    const QString expectedBody =
        i18n("pos.drafts.delete_body", {{QStringLiteral("date"), DraftSalePage::formatDate(kPageNow.addSecs(-60 * 5 - 600))}});
    EXPECT_EQ(question()->findChild<QLabel *>(QStringLiteral("message"))->text(), expectedBody);
    question()->findChild<QPushButton *>(QStringLiteral("draftDeleteCancel"))->click();
    settle();
    // The second way to refuse: a click outside the question must keep the sale just as Cancel
    // does.
    deleteButton(0)->click();
    QTest::mouseClick(question(), Qt::LeftButton, {}, QPoint(3, 3));  // outside the question
    settle();
    EXPECT_EQ(box->length(), 3);
    EXPECT_EQ(tiles(page).size(), 3);

    deleteButton(0)->click();
    question()->findChild<QPushButton *>(QStringLiteral("draftDeleteConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return tiles(page).size() == 2; }));
    EXPECT_EQ(box->length(), 2);
    // With d1 gone, d2 moves up to first place, and it has no customer.
    EXPECT_EQ(tileTexts(page, "draftCustomer").first(), i18n("pos.drafts.walk_in_customer"));
}

TEST_F(DraftSalePageBox, AFailedDeleteShowsTheErrorAndRetryLoadsAgain) {
    DraftSalePage *page = open();
    settle();
    {
        // A second connection to the same file plays the other writer; the block ends its handles
        // before the connection is removed.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("draft_page_other"));
        other.setDatabaseName(box->path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock straight away, so the delete that follows
        // cannot write and fails once the busy timeout has passed.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        tiles(page).at(0)->findChild<QToolButton *>(QStringLiteral("draftDelete"))->click();
        question()->findChild<QPushButton *>(QStringLiteral("draftDeleteConfirm"))->click();
        ASSERT_TRUE(waitUntil([&] { return drafts->state().status == DraftSaleStatus::error; }));
        settle();
        // The cubit's own message goes first; the general text stands in when it has none.
        EXPECT_EQ(shownText(page, "draftErrorText"), drafts->state().errorMessage.value_or(i18n("pos.drafts.load_failed")));
        // Frees the lock before Retry.
        lock.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    // Has to come after the block: Qt wants no QSqlDatabase or QSqlQuery left on a connection when
    // it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("draft_page_other"));
    page->findChild<QPushButton *>(QStringLiteral("draftRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return drafts->state().status == DraftSaleStatus::loaded; }));
    settle();
    // All three are back, so the failed delete lost nothing.
    EXPECT_EQ(tiles(page).size(), 3);
}

TEST_F(DraftSalePageBox, NoParkedSalesAtAll) {
    // Deletes through the cubit, without the page and its question, so the page opens on an empty
    // box.
    for (const QString &id : {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}) await(drafts->deleteDraft(id));
    DraftSalePage *page = open();
    settle();
    EXPECT_EQ(shownText(page, "draftEmptyText"), i18n("pos.drafts.empty"));
    EXPECT_EQ(shownText(page, "draftEmptySubtitle"), i18n("pos.drafts.empty_subtitle"));
    // Blanks are still a query: the filtered text.
    page->searchField()->setText(QStringLiteral("  "));
    settle();
    // The query decides the text, even though there is nothing in the box to filter.
    EXPECT_EQ(shownText(page, "draftEmptyText"), i18n("pos.drafts.empty_filtered"));
}

} // namespace
