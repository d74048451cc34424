#include "backend.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/subscription/presentation/admin_plan_editor_cubit.h"
#include "feature/subscription/presentation/admin_plan_editor_page.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"
#include "feature/subscription/presentation/admin_subscription_detail_page.h"
#include "feature/subscription/presentation/broadcast_sheet.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_manual_controls.h"
#include "feature/subscription/presentation/plan_form_page.h"
#include "feature/subscription/subscription_placeholder_pages.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "shared/lazy_card_list.h"
#include "support/readable_controls.h"
#include "support/resetting_proxy.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/wheel_scroll.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

namespace plan_screens_test {

using namespace subscription;
using testing_support::waitUntil;

// Adds to the product screens' fixture what the plan pages need: an administrator session, a
// registered repository and helpers to find widgets and logged requests. The helpers read live
// widgets and the running log, so their results hold for the moment of the call.
struct PlanScreens : product_testing::ProductScreens {
    void SetUp() override {
        ProductScreens::SetUp();
        signIn(testing_support::demo::admin(), std::nullopt);
    }

    // The plan screens' calls go through `client` when one is given.
    void signIn(const testing_support::demo::Account &account, std::optional<QString> storeId,
                std::shared_ptr<ApiClient> client = {}) {
        // Screens are stopped before the session changes and started again afterwards, so none of
        // them lives through a change of account. A test may therefore call this a second time to
        // replace the administrator from SetUp.
        stopScreens();
        // The login goes through api even when a client is given, so a test can put an unreliable
        // connection under the plan calls without disturbing the sign-in.
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
        sl.registerSingleton<AdminSubscriptionRepository>(std::static_pointer_cast<AdminSubscriptionRepository>(
            std::make_shared<AdminSubscriptionRepositoryImpl>(client ? client : api)));
    }

    // Pushes the dashboard and, unless told otherwise, returns once its figures have come and no
    // load is running. Tests of a failing or held load pass false for waitLoaded, because the
    // figures they would wait for do not arrive; they do their own waiting.
    DashboardView *openDashboard(QSize size = QSize(1440, 900), bool waitLoaded = true) {
        host->resize(size);
        auto *page = static_cast<AdminSubscriptionDashboardPage *>(navigator->push(PageRoute{
            {QStringLiteral("/subscriptions-admin"), {}}, [](QWidget *parent) { return new AdminSubscriptionDashboardPage(parent); }}));
        if (waitLoaded) {
            // An EXPECT and not an ASSERT, because a fatal GoogleTest assertion can be used only
            // in a function returning void. After a timeout the view is still returned and the
            // test goes on.
            EXPECT_TRUE(waitUntil([page] {
                const auto &state = page->view()->cubit()->state();
                return state.stats.has_value() && !state.isLoading && !state.isLoadingMore;
            }));
            // Let the rows' layout settle (a further page may have been asked for on the way).
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
        }
        QCoreApplication::processEvents();
        return page->view();
    }

    // Finds the first widget of the type and name that is not hidden, or null. Being hidden is
    // judged up to root alone, so a widget scrolled out of sight still counts as found; tests that
    // care about the visible area look at visibleRegion instead.
    template <class W = QLabel>
    W *named(QWidget *root, const QString &name) {
        QCoreApplication::processEvents();  // widgets added to a shown layout show on the next turn
        for (auto *widget : root->findChildren<W *>(name))
            if (widget->isVisibleTo(root)) return widget;
        return nullptr;
    }

    // Same rule as named, but collects all matches, for tests that count cards or buttons.
    QList<QWidget *> visibleNamed(QWidget *root, const QString &name) {
        QCoreApplication::processEvents();
        QList<QWidget *> out;
        for (auto *widget : root->findChildren<QWidget *>(name))
            if (widget->isVisibleTo(root)) out << widget;
        return out;
    }

    // Later matches overwrite earlier ones, so the newest POST whose path has this ending wins.
    // With no match the result is empty, and parsing that as JSON throws, which fails the test.
    QByteArray lastBody(const QString &pathEnd) {
        QByteArray body;
        for (const auto &request : standin.requests())
            if (request.method == QLatin1String("POST") && request.path.endsWith(pathEnd)) body = request.body;
        return body;
    }

    QStringList messages() { return testing_support::shownMessages(host); }

    // The card of the store's row, wheeled into view; null when it never comes.
    QWidget *cardInView(DashboardView *view, const QString &storeId) {
        LazyCardList *list = view->scrollArea();
        // The list builds its cards as they come into view, so rowWidget gives null for a row that
        // is not built and the search has to scroll. It wheels downward one step at a time and
        // gives up after 60; a card above the starting position is not found. At least 40 pixels
        // of height must show, so that a card just peeping in is not taken.
        for (int turn = 0; turn < 60; ++turn) {
            // Lets the cards due after the last wheel step be built and laid out before they are
            // looked up.
            QCoreApplication::processEvents();
            for (int i = 0; i < list->rowCount(); ++i)
                if (auto *card = list->rowWidget(i); card && card->property("storeId").toString() == storeId &&
                                                     card->visibleRegion().boundingRect().height() >= 40)
                    return card;
            testing_support::wheel(list, -1);
        }
        return nullptr;
    }
    // Its tier and status badges, "Pro · Past due".
    QString badgesOf(DashboardView *view, const QString &storeId) {
        QWidget *card = cardInView(view, storeId);
        // A marker text instead of a null pointer: the comparison in the test then fails with a
        // readable reason rather than crashing.
        if (!card) return QStringLiteral("<not built>");
        return card->findChild<QLabel *>(QStringLiteral("tierBadge"))->text() + QStringLiteral(" · ") +
               card->findChild<QLabel *>(QStringLiteral("statusBadge"))->text();
    }

    // Counts since the log was last cleared. The method must match exactly, but the path need only
    // contain the part, so a short part such as "subscriptions" also takes in longer paths.
    int count(const QString &method, const QString &part) {
        int n = 0;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(part)) ++n;
        return n;
    }
};

TEST_F(PlanScreens, DashboardShowsFiguresInvoicesAndConfirmsOne) {
    auto *view = openDashboard();
    // Stops here if the figures are not shown, as the next line reads the label through the
    // pointer.
    ASSERT_TRUE(named(view, QStringLiteral("metricMrrValue")));
    EXPECT_TRUE(named(view, QStringLiteral("metricMrrValue"))->text().startsWith(QLatin1Char('$')));
    EXPECT_EQ(named(view, QStringLiteral("pendingTitle"))->text(), QStringLiteral("Pending payments (3)"));
    EXPECT_EQ(named(view, QStringLiteral("allSubscriptionsTitle"))->text(), QStringLiteral("All subscriptions (45)"));
    // The heading counts all 45 stores while the state holds just the pages loaded so far, so the
    // row count is given a lower bound and not a fixed number.
    EXPECT_GE(view->cubit()->state().rows.size(), 20);
    EXPECT_TRUE(named<QPushButton>(view, QStringLiteral("statusChips_all"))->isChecked());

    // Only the cards in view are built: the first page holds more stores than the screen shows.
    LazyCardList *list = view->scrollArea();
    // Remembered to compare with after the further pages have joined: the number of built cards
    // depends on the height of the view, not on how many rows are loaded.
    const int built = list->builtCount();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, view->cubit()->state().rows.size());
    EXPECT_EQ(visibleNamed(view, QStringLiteral("subscriptionRow")).size(), built);

    // A further page joins the list: the cards on show stay and nothing out of view is built.
    QPointer<QWidget> firstCard = named<QWidget>(view, QStringLiteral("subscriptionRow"));
    while (view->cubit()->state().hasMore()) testing_support::await(view->cubit()->loadMore());
    // The new rows reach the list through the event loop; without this turn the counts below could
    // still describe the shorter list.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowCount(), 45);
    EXPECT_EQ(list->builtCount(), built);
    // The QPointer turns null when its widget is destroyed, so this catches a list that throws its
    // cards away and builds equal ones, which the unchanged count alone would miss.
    EXPECT_FALSE(firstCard.isNull());
    EXPECT_FALSE(named<QWidget>(view, QStringLiteral("moreLoader")));
    // Wheeled down, the cards come in order to the last store's.
    for (int turn = 0; turn < 200 && !list->rowWidget(44); ++turn) testing_support::wheel(list, -3);
    // Row 44 is the last of 45, counting from 0. The loop above ends after 200 turns at the
    // latest, so a card that is not built shows up here as a failure and not as a hang.
    ASSERT_TRUE(list->rowWidget(44));
    EXPECT_EQ(list->rowWidget(44)->property("storeId").toString(), view->cubit()->state().rows.last().storeId);
    EXPECT_EQ(list->rowWidget(44)->findChild<QLabel *>(QStringLiteral("rowName"))->text(), view->cubit()->state().rows.last().name);
    // The bottom of the last card but one lies above the top of the last, so the two neither
    // overlap nor stand in the wrong order.
    EXPECT_LT(list->rowWidget(43)->geometry().bottom(), list->rowWidget(44)->geometry().top());
    testing_support::wheel(list, 200);

    // Confirming books the money and starts the plan: it asks first, naming the amount and the
    // store, and a cancel sends nothing.
    const AdminPendingInvoice invoice = view->cubit()->state().pendingInvoices.first();
    // Clicks the first confirm button on show, which is expected to belong to the first pending
    // invoice copied above; the check of the question's amount and store name proves that the two
    // match.
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("confirmInvoice")), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(MoneyFormatter::formatUsd(invoice.amount)) && question.contains(invoice.storeName))
        << question.toStdString();
    QCoreApplication::processEvents();
    // The log has not been cleared in this test, so 0 here and 1 after the second question show
    // that just the accepted one sent a request.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/confirm")), 0);
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("confirmInvoice")), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment confirmed — plan activated")); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/confirm")), 1);
    EXPECT_EQ(view->cubit()->state().pendingInvoices.size(), 2);
    EXPECT_EQ(named(view, QStringLiteral("pendingTitle"))->text(), QStringLiteral("Pending payments (2)"));

    // One of the three invoices has been confirmed by now, so rejecting another takes the list
    // from two to one.
    named<QPushButton>(view, QStringLiteral("rejectInvoice"))->click();
    auto *dialog = openSheetNamed(QStringLiteral("RejectPaymentDialog"));
    ASSERT_TRUE(dialog);
    // Typed with outer spaces on purpose: the body checked at the end carries the trimmed reason.
    dialog->content()->findChild<QLineEdit *>(QStringLiteral("rejectReason"))->setText(QStringLiteral("  No transfer  "));
    dialog->content()->findChild<QPushButton *>(QStringLiteral("rejectConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment rejected")); }));
    EXPECT_EQ(view->cubit()->state().pendingInvoices.size(), 1);
    EXPECT_EQ(Json::parse(lastBody(QStringLiteral("/reject")).toStdString()).dump(), R"({"reason":"No transfer"})");
}

// After a payment is confirmed, or a store's tier is changed by hand, the list shows the store's
// new plan without a Refresh.
TEST_F(PlanScreens, TheListShowsTheNewPlanAfterAConfirmOrATierChange) {
    auto *view = openDashboard();
    // Returns a copy of the store's row, or nullopt if it is not among the loaded rows. Being a
    // copy, it stays valid when a reload replaces the list.
    const auto rowOf = [&](const QString &storeId) -> std::optional<AdminSubscriptionRow> {
        for (const auto &row : view->cubit()->state().rows)
            if (row.storeId == storeId) return row;
        return std::nullopt;
    };
    const QString store = testing_support::demo::storeSiemReapId();
    // A copy and not a reference: the iterator found next points into it and is still used after
    // the confirmation, when the cubit's own list has changed.
    const auto pending = view->cubit()->state().pendingInvoices;
    const auto invoice = std::find_if(pending.begin(), pending.end(), [&](const auto &i) { return i.storeId == store; });
    ASSERT_NE(invoice, pending.end());
    ASSERT_TRUE(rowOf(store));
    EXPECT_EQ(rowOf(store)->tier, QStringLiteral("pro"));
    // The badges are read besides the state, because the state could be right while the card still
    // paints the old plan.
    EXPECT_EQ(badgesOf(view, store), QStringLiteral("Pro · Past due"));

    QPushButton *confirm = nullptr;
    // Several pending cards have a button of the same name, so the card is picked by its invoiceId
    // property; the first button found could belong to another store.
    for (auto *card : view->findChildren<QFrame *>())
        if (card->property("invoiceId").toString() == invoice->id && card->isVisibleTo(view))
            confirm = card->findChild<QPushButton *>(QStringLiteral("confirmInvoice"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment confirmed — plan activated")); }));
    // The message alone is not enough to go on: the row is compared only once the submission is
    // over as well.
    ASSERT_TRUE(waitUntil([&] { return !view->cubit()->state().isSubmitting; }));
    EXPECT_EQ(rowOf(store)->tier, invoice->tier);
    EXPECT_EQ(rowOf(store)->status, QStringLiteral("active"));
    // The badge is built from the invoice's tier, since the invoice decides the new plan whatever
    // the row said before.
    EXPECT_EQ(badgesOf(view, store), tierLabel(invoice->tier) + QStringLiteral(" · Active"));

    // By hand, from the store's plan: back on the list, the row has the new tier.
    QWidget *row = cardInView(view, store);
    ASSERT_TRUE(row);
    // Clicks near the card's upper left corner; the position is relative to the card, which
    // cardInView has brought into view.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    auto *detail = qobject_cast<AdminSubscriptionDetailPage *>(navigator->currentPage());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return detail->view()->cubit()->state().detail.has_value(); }));
    // Calls the cubit directly, leaving out the sheet and its question, because what counts here
    // is whether the dashboard notices the change.
    ASSERT_TRUE(testing_support::await(detail->view()->cubit()->setTier(QStringLiteral("basic"), QStringLiteral("month"), std::nullopt)));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // Going back starts a reload during which the row may be absent, so the wait first asks
    // whether the row exists, then checks its tier, then that loading has ended.
    ASSERT_TRUE(waitUntil([&] { return rowOf(store) && rowOf(store)->tier == QStringLiteral("basic") && !view->cubit()->state().isLoading; }));
    EXPECT_EQ(badgesOf(view, store), QStringLiteral("Basic · Active"));
}

TEST_F(PlanScreens, EveryFilterChipReadsOnTheApplicationsLook) {
    // Declared before the dashboard is opened, so that the chips are made under the application's
    // look, and kept until the test ends.
    const testing_support::AppLookScope look;
    auto *view = openDashboard();
    for (const char *row : {"statusChips", "tierChips"}) {
        SCOPED_TRACE(row);
        auto *chips = named<QWidget>(view, QLatin1String(row));
        ASSERT_TRUE(chips);
        const auto buttons = chips->findChildren<QPushButton *>();
        // A row of filters needs at least two chips for the check to mean something: one selected
        // and one not, which are drawn differently. It also keeps an empty row from passing
        // without a single comparison.
        ASSERT_GE(buttons.size(), 2);
        // Below a ratio of 3.0 between text and background a chip fails. The message adds its
        // label and whether it was selected, as the two looks can fail separately.
        for (QPushButton *chip : buttons)
            EXPECT_GE(testing_support::inkContrast(chip), 3.0) << chip->text().toStdString() << (chip->isChecked() ? " (selected)" : "");
        // Compared with an empty list rather than by size, so a failure prints which controls are
        // cut off.
        EXPECT_EQ(testing_support::clippedControls(chips), QStringList());
    }
}

TEST_F(PlanScreens, FiltersAndSearchReloadTheList) {
    auto *view = openDashboard();
    named<QPushButton>(view, QStringLiteral("tierChips_premium"))->click();
    // Waits for both the filter and the end of loading, because the filter alone could already be
    // set while the rows of the old list are still there.
    ASSERT_TRUE(waitUntil([&] { return view->cubit()->state().tierFilter == QStringLiteral("premium") && !view->cubit()->state().isLoading; }));
    for (const auto &row : view->cubit()->state().rows) EXPECT_EQ(row.tier, QStringLiteral("premium"));
    EXPECT_TRUE(named<QPushButton>(view, QStringLiteral("tierChips_premium"))->isChecked());

    // Clears the log after the filter's own reload, so that the count below holds nothing but the
    // search.
    standin.clearRequests();
    QTest::keyClicks(view->searchField(), QStringLiteral("zzz-none"));
    ASSERT_TRUE(waitUntil([&] { return view->cubit()->state().search == QStringLiteral("zzz-none") && !view->cubit()->state().isLoading; }));
    // Eight keys are typed but a single request may go out: the search waits for the typing to
    // stop. The wait above compares the full text, so a search for just the first letters would
    // not satisfy it.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("subscriptions")), 1) << "one search after the typing stops";
    EXPECT_TRUE(named(view, QStringLiteral("noSubscriptions")));
    EXPECT_EQ(named(view, QStringLiteral("allSubscriptionsTitle"))->text(), QStringLiteral("All subscriptions (0)"));
}

TEST_F(PlanScreens, FirstLoadFailingShowsTheEmptyListAndOneMessage) {
    // A seller's account stands in for the failure: the dashboard's reads are refused, while the
    // connection itself works.
    signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    // Set up before the page opens, so that a message shown early in the load is recorded as well.
    testing_support::ShownMessageLog shown;
    // Opened without the usual wait, as the figures it waits for do not arrive for this account.
    auto *view = openDashboard(QSize(1440, 900), false);
    ASSERT_TRUE(waitUntil([&] { return view->cubit()->state().error.has_value() && !view->cubit()->state().isLoading; }));
    ASSERT_TRUE(waitUntil([&] { return !shown.texts().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(named(view, QStringLiteral("metricMrrValue")));
    // Parts that need the figures are left out altogether, while the heading, the empty text and
    // both filter rows stay, so the page is still usable.
    EXPECT_FALSE(named<QWidget>(view, QStringLiteral("tierDistribution")));
    EXPECT_EQ(named(view, QStringLiteral("allSubscriptionsTitle"))->text(), QStringLiteral("All subscriptions (0)"));
    EXPECT_TRUE(named(view, QStringLiteral("noSubscriptions")));
    EXPECT_TRUE(named<QWidget>(view, QStringLiteral("statusChips")));
    EXPECT_TRUE(named<QWidget>(view, QStringLiteral("tierChips")));
    // One failed load must lead to one message, whichever of the page's reads failed. The joined
    // texts show what the surplus was if there are more.
    EXPECT_EQ(shown.texts().size(), 1) << shown.texts().join(u'|').toStdString();
}

// A language switch on the open page words it again from what it shows: nothing is read again.
TEST_F(PlanScreens, TheOpenDashboardFollowsALanguageSwitch) {
    auto *view = openDashboard();
    // Looks the label up at each call, so the test also holds if a language switch replaces the
    // bar's widgets.
    const auto bar = [&] { return view->findChild<CustomAppBar *>()->titleLabel()->text(); };
    ASSERT_EQ(bar(), QStringLiteral("Store Subscriptions"));
    // A copy of the first row, whose tier and status give the expected badges in both languages.
    const auto first = view->cubit()->state().rows.first();
    struct Expected {
        const char *language;
        QString title, listTitle, pendingTitle, allChip, allTiers, search, mrr;
    };
    // The page opens in English, so Khmer comes first: that makes both passes a real switch, and
    // the loop ends back in English.
    const Expected languages[] = {
        {"km", QStringLiteral("ការជាវរបស់ហាង"), QStringLiteral("ការជាវទាំងអស់ (45)"), QStringLiteral("ការបង់ប្រាក់កំពុងរង់ចាំ (3)"),
         QStringLiteral("ទាំងអស់"), QStringLiteral("គ្រប់កម្រិត"), QStringLiteral("ស្វែងរកតាមឈ្មោះហាង លេខកូដ ឬម្ចាស់"),
         QStringLiteral("ចំណូលប្រចាំខែ (MRR)")},
        {"en", QStringLiteral("Store Subscriptions"), QStringLiteral("All subscriptions (45)"), QStringLiteral("Pending payments (3)"),
         QStringLiteral("All"), QStringLiteral("All tiers"), QStringLiteral("Search by store name, code, or owner"),
         QStringLiteral("MRR (monthly recurring)")},
    };
    for (const auto &e : languages) {
        SCOPED_TRACE(e.language);
        // From here to the request check below, anything sent can only come from the switch to the
        // new language.
        standin.clearRequests();
        useLanguage(QLatin1String(e.language));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar(), e.title);
        EXPECT_EQ(named(view, QStringLiteral("allSubscriptionsTitle"))->text(), e.listTitle);
        EXPECT_EQ(named(view, QStringLiteral("pendingTitle"))->text(), e.pendingTitle);
        EXPECT_EQ(named<QPushButton>(view, QStringLiteral("statusChips_all"))->text(), e.allChip);
        EXPECT_EQ(named<QPushButton>(view, QStringLiteral("tierChips_all"))->text(), e.allTiers);
        // Labels with no text in the table are compared with the lookup in the current language,
        // so both sides change together. The fixed texts in the table are what prove that the
        // language really changed.
        EXPECT_EQ(named<QPushButton>(view, QStringLiteral("statusChips_past_due"))->text(), statusLabel(QStringLiteral("past_due")));
        EXPECT_EQ(view->searchField()->placeholderText(), e.search);
        EXPECT_EQ(view->editorButton()->toolTip(), i18n(QStringLiteral("subscription_admin.dashboard.plan_editor")));
        bool mrr = false;
        // The label inside the figure's card is searched for by its text, so it does not matter
        // where in the card it stands.
        for (auto *label : named<QWidget>(view, QStringLiteral("metricMrr"))->findChildren<QLabel *>()) mrr = mrr || label->text() == e.mrr;
        EXPECT_TRUE(mrr);
        EXPECT_EQ(named<QPushButton>(view, QStringLiteral("confirmInvoice"))->text(), i18n(QStringLiteral("subscription_admin.invoice.confirm")));
        EXPECT_EQ(standin.requests().size(), 0);
        // Comes after the request check, because badgesOf may wheel the list, and scrolling is not
        // part of what a language switch may cause.
        EXPECT_EQ(badgesOf(view, first.storeId), tierLabel(first.tier) + QStringLiteral(" · ") + statusLabel(first.status));
    }
    // Relies on the loop's last entry being English; with the order turned round this would
    // compare Khmer with English.
    EXPECT_EQ(statusLabel(QStringLiteral("past_due")), QStringLiteral("Past due"));

    // The empty list's words too.
    QTest::keyClicks(view->searchField(), QStringLiteral("zzz-none"));
    ASSERT_TRUE(waitUntil([&] { return view->cubit()->state().search == QStringLiteral("zzz-none") && !view->cubit()->state().isLoading; }));
    useLanguage(QStringLiteral("km"));
    // Read straight after the switch, without a wait: the text has to change on the spot and not
    // with the next load.
    EXPECT_EQ(named(view, QStringLiteral("noSubscriptions"))->text(), QStringLiteral("គ្មានការជាវត្រូវនឹងតម្រងទាំងនេះទេ"));
}

TEST_F(PlanScreens, AnnouncementChecksItsInputAndCloses) {
    auto *view = openDashboard();
    view->announceButton()->click();
    // The sheet goes away by itself after a successful send, so it is held by a QPointer, which
    // then becomes null instead of dangling.
    QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("BroadcastSheet"));
    ASSERT_TRUE(sheet);
    auto *content = static_cast<BroadcastSheet *>(sheet->content());
    standin.clearRequests();
    // With its spaces removed this title is a single letter, which is too short; the message is
    // good, so the refusal can only come from the title. The next attempt turns it round, with a
    // good title and a message of nothing but spaces.
    content->titleField()->setText(QStringLiteral(" A "));
    content->messageField()->setPlainText(QStringLiteral("Prices change next month"));
    content->sendButton()->click();
    EXPECT_TRUE(messages().contains(QStringLiteral("Enter a title and message")));
    content->titleField()->setText(QStringLiteral("Prices"));
    content->messageField()->setPlainText(QStringLiteral("   "));
    content->sendButton()->click();
    // Covers both refused attempts at once: the log was cleared before the first of them.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("broadcast")), 0);

    content->findChild<QPushButton *>(QStringLiteral("audience_premium"))->click();
    content->messageField()->setPlainText(QStringLiteral("  Prices change next month "));
    content->sendButton()->click();
    // Read right after the click, before events are handled, so the sheet must mark itself as
    // sending at once and not when the answer comes.
    EXPECT_TRUE(content->isSending());
    // The number of sellers in the message is expected to equal the dashboard's own premium
    // figure, so it is taken from there and not written down as a constant.
    const int premium = view->cubit()->state().stats->premiumCount;
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Announcement sent to %1 seller(s)").arg(premium)); }));
    // The sheet may already be destroyed or still be running its closing animation, and both count
    // as closed.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || sheet->isClosing(); }));
    const auto sent = Json::parse(lastBody(QStringLiteral("broadcast")).toStdString());
    // The body carries the trimmed message and the audience as a tier.
    EXPECT_EQ(sent.dump(), R"({"tier":"premium","title":"Prices","message":"Prices change next month"})");
}

// The announcement is pushed but its answer is lost: the sheet stays with what was typed, and Send
// again brings the first push's answer instead of a second push to every seller.
TEST_F(PlanScreens, AnAnnouncementWhoseAnswerWasLostIsPushedOnceWhenSentAgain) {
    testing_support::ResettingProxy proxy(standin.port(), 1);
    auto config = AppConfig::defaults();
    config.apiBaseUrl = proxy.baseUrl();
    config.appToken = standin.appToken();
    // Signing in again hands the plan repository a client that points at the proxy. The session is
    // the same one, and the login itself still goes directly to the server.
    signIn(testing_support::demo::admin(), std::nullopt, std::make_shared<ApiClient>(session, config));
    // Counts the announcements stored on the server, which shows what really happened there and
    // not what the client was told.
    const auto pushed = [&] { return standin.server().backend().documents().all(standin::seed::kStorePlanBroadcasts).size(); };
    const auto before = pushed();
    auto *view = openDashboard();
    view->announceButton()->click();
    QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("BroadcastSheet"));
    ASSERT_TRUE(sheet);
    auto *content = static_cast<BroadcastSheet *>(sheet->content());
    content->titleField()->setText(QStringLiteral("Prices"));
    content->messageField()->setPlainText(QStringLiteral("Prices change next month"));
    content->sendButton()->click();
    // Waits for the proxy to report the cut and for the sheet to stop sending. Without the second
    // condition the next click could fall into the attempt still under way.
    ASSERT_TRUE(waitUntil([&] { return proxy.resetCount() == 1 && !content->isSending(); }));
    EXPECT_FALSE(sheet.isNull() || sheet->isClosing());
    EXPECT_EQ(pushed(), before + 1);  // pushed all the same
    // Nothing is retyped between the two clicks, so the second attempt has the same content as the
    // first; that is the case in which the server must answer without pushing again.
    content->sendButton()->click();
    // No audience was chosen, so the announcement goes to all sellers, and the number in the
    // message must equal the number of stored subscriptions.
    const int all = int(standin.server().backend().documents().all(standin::seed::kStoreSubscriptions).size());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Announcement sent to %1 seller(s)").arg(all)); }));
    EXPECT_EQ(pushed(), before + 1);
    // Two requests but one stored announcement: the repeat did reach the server and was recognised
    // there, rather than being held back by the client.
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("broadcast")), 2);
}

TEST_F(PlanScreens, ARowOpensItsStoreAndTheDashboardReloadsAfter) {
    auto *view = openDashboard();
    // The figures and the invoices may fill the screen: the first card is wheeled into view.
    LazyCardList *list = view->scrollArea();
    // Stops as soon as 40 pixels of the first card show, and after 50 steps at the latest.
    // rowWidget is tested for null first, because a card out of view need not be built.
    for (int turn = 0; turn < 50 && !(list->rowWidget(0) && list->rowWidget(0)->visibleRegion().boundingRect().height() >= 40);
         ++turn)
        testing_support::wheel(list, -1);
    auto *row = list->rowWidget(0);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->objectName(), QStringLiteral("subscriptionRow"));
    // Read before the click, so that the page which opens can be compared with the card it was
    // opened from.
    const QString storeId = row->property("storeId").toString();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    auto *detail = qobject_cast<AdminSubscriptionDetailPage *>(navigator->currentPage());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->storeId(), storeId);
    // Cleared while the detail page is open, so the single request for the figures counted below
    // belongs to the return to the dashboard and not to its first load.
    standin.clearRequests();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("store-plans/stats")) == 1; }));
}

TEST_F(PlanScreens, PageRemovedWhileItsLoadIsHeld) {
    // Must be set before the page opens, or the answer could arrive before it is held.
    standin.holdAnswers(QStringLiteral("store-plans/stats"));
    auto *view = openDashboard(QSize(1440, 900), false);
    // One held answer proves that the request has reached the server, so the page is removed in
    // the middle of its load and not before it.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The view's parent is the page itself. The QPointer shows whether it has really been
    // destroyed or merely taken off the screen.
    QPointer<QWidget> page = view->parentWidget();
    EXPECT_TRUE(named<QWidget>(view, QStringLiteral("dashboardLoader")));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    // The condition is never true, so this simply runs the event loop for 200 milliseconds. The
    // late answer arrives in that time, and a handler still using the destroyed page would fail
    // here.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST_F(PlanScreens, TierFormRefusesBadInputAndSavesOnce) {
    auto *view = openDashboard();
    view->editorButton()->click();
    auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
    ASSERT_TRUE(editor);
    // Three built-in tiers and one custom tier come from the seed, as the single delete button
    // below confirms.
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().plans.size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleNamed(editor, QStringLiteral("deletePlan")).size(), 1) << "only the custom tier can be deleted";

    editor->newTierButton()->click();
    auto *form = qobject_cast<PlanFormPage *>(navigator->currentPage());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), QStringLiteral("New tier"));
    // Leaves the name blank and clears the price, while the tier is good in spite of its capital.
    // Two messages are therefore due and the third field must stay without one.
    form->field(QStringLiteral("tier"))->setText(QStringLiteral("Gold"));
    form->field(QStringLiteral("monthly"))->clear();
    form->saveButton()->click();
    EXPECT_EQ(form->fieldError(QStringLiteral("name")), QStringLiteral("Required"));
    EXPECT_EQ(form->fieldError(QStringLiteral("monthly")), QStringLiteral("Enter a price, e.g. 9.99"));
    EXPECT_EQ(form->fieldError(QStringLiteral("tier")), QString());

    form->field(QStringLiteral("name"))->setText(QStringLiteral("Gold"));
    form->field(QStringLiteral("monthly"))->setText(QStringLiteral("19.5"));
    form->productUnlimitedSwitch()->click();
    // A tier without a product limit does not use the number, so its field is locked when the
    // switch is on.
    EXPECT_FALSE(form->field(QStringLiteral("productLimit"))->isEnabled());
    standin.clearRequests();
    // A successful save closes the form and destroys it; the guard becoming null is how the test
    // learns that the save went through.
    QPointer<PlanFormPage> formGuard = form;
    form->saveButton()->click();
    // A second click with no turn of the event loop in between, like an impatient double click.
    // The first save is still under way, and a second request would create the tier twice.
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return formGuard.isNull(); }));
    EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("store-plans/plans")), 1);
    EXPECT_TRUE(messages().contains(QStringLiteral("Plan created")));
    ASSERT_EQ(editor->cubit()->state().plans.size(), 5);
    // The new tier is the last in the list, and an absent limit means unlimited, as the switch
    // asked for.
    EXPECT_FALSE(editor->cubit()->state().plans.last().limits.productLimit);
}

// A minus typed into a tier's price, key by key, also while another window has the keyboard:
// the page shows it with its message and sends nothing for every store on the tier.
TEST_F(PlanScreens, ANegativeTierPriceShowsItsMessageAndIsNotSaved) {
    // The application's own look: its fonts decide how tall a message line is.
    const testing_support::AppLookScope look;
    auto *view = openDashboard();
    view->editorButton()->click();
    auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().plans.size() == 4; }));
    // A copy that outlives both passes, since openForm is given its address; a pointer into the
    // cubit's list could go stale when that list is replaced.
    const auto pro = editor->cubit()->state().plans[1];
    // Runs once with the window active and once without, because a field may treat typed keys
    // differently when its window lacks the keyboard.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        editor->openForm(&pro);
        auto *form = qobject_cast<PlanFormPage *>(navigator->currentPage());
        ASSERT_TRUE(form);
        QLineEdit *monthly = form->field(QStringLiteral("monthly"));
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, monthly));
        QCoreApplication::processEvents();
        // Measures where the Save button stands before there is a message. If the message made
        // room for itself only on appearing, the button would move down, and a click aimed at it
        // could miss.
        const int priceTop = form->saveButton()->mapTo(form, QPoint(0, 0)).y();
        // Empties the field key by key, as a user would, so that whatever the field does on each
        // key runs too; setText would go past some of it.
        QTest::keyClick(monthly, Qt::Key_End);
        while (!monthly->text().isEmpty()) QTest::keyClick(monthly, Qt::Key_Backspace);
        QTest::keyClick(monthly, Qt::Key_Minus);
        QTest::keyClicks(monthly, QStringLiteral("5"));
        EXPECT_EQ(monthly->text(), QStringLiteral("-5")) << "the minus is not dropped";
        // The message must be there while typing, before Save has been clicked at all.
        EXPECT_EQ(form->fieldError(QStringLiteral("monthly")), QStringLiteral("Enter 0 or more"));
        QCoreApplication::processEvents();
        EXPECT_EQ(form->saveButton()->mapTo(form, QPoint(0, 0)).y(), priceTop) << "the message had its line already";
        standin.clearRequests();
        form->saveButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->fieldError(QStringLiteral("monthly")), QStringLiteral("Enter 0 or more"));
        // Adds up the three methods that could write a plan, so the check does not depend on which
        // of them the form uses.
        EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("store-plans")) + count(QStringLiteral("PATCH"), QStringLiteral("store-plans")) +
                      count(QStringLiteral("POST"), QStringLiteral("store-plans")),
                  0);
        EXPECT_FALSE(messages().contains(QStringLiteral("Plan updated")));

        // Letters are no price either.
        QTest::keyClick(monthly, Qt::Key_Home);
        // Removes the minus, with the cursor at the start, so "-5" becomes "5"; the letters then
        // make it "5abc". It must be refused as a whole and not be read as 5.
        QTest::keyClick(monthly, Qt::Key_Delete);
        QTest::keyClick(monthly, Qt::Key_End);
        QTest::keyClicks(monthly, QStringLiteral("abc"));
        EXPECT_EQ(monthly->text(), QStringLiteral("5abc"));
        form->saveButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->fieldError(QStringLiteral("monthly")), QStringLiteral("Enter a number, like 1,250.50"));
        // Counts requests of any kind since the log was cleared, so it covers both the refused
        // minus and the refused letters.
        EXPECT_EQ(standin.requests().size(), 0);
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

// Save sits below the fold on a short window: a refused price is brought into view when the
// seller, scrolled down to Save, clicks it, rather than answered out of sight.
TEST_F(PlanScreens, ARefusedPriceScrolledPastComesIntoViewOnSave) {
    // A low window, so that the price field and the Save button cannot both be on screen.
    auto *view = openDashboard(QSize(900, 480));
    view->editorButton()->click();
    auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().plans.size() == 4; }));
    const auto pro = editor->cubit()->state().plans[1];
    editor->openForm(&pro);
    auto *form = qobject_cast<PlanFormPage *>(navigator->currentPage());
    ASSERT_TRUE(form);
    QLineEdit *monthly = form->field(QStringLiteral("monthly"));
    testing_support::TypingWindow typing;
    ASSERT_TRUE(typing.enter(true, host, monthly));
    QTest::keyClick(monthly, Qt::Key_Home);
    // Puts a minus in front of whatever price the tier has, so the test does not depend on the
    // seeded amount.
    QTest::keyClick(monthly, Qt::Key_Minus);
    auto *scroll = form->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    // Scrolls far down in one go, as a user does to reach Save.
    testing_support::wheel(scroll, -40);
    // Together with the next line this secures the starting position. If the field were still
    // visible, the check after the click would pass without any scrolling having happened.
    ASSERT_TRUE(monthly->visibleRegion().isEmpty()) << "the price is out of sight once Save is in reach";
    ASSERT_FALSE(form->saveButton()->visibleRegion().isEmpty());
    standin.clearRequests();
    // A real mouse click, as the button has to be within reach on the screen; calling click()
    // would work even out of sight.
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(monthly->visibleRegion().isEmpty()) << "the refused price is in view again";
    EXPECT_EQ(form->fieldError(QStringLiteral("monthly")), QStringLiteral("Enter 0 or more"));
    EXPECT_EQ(standin.requests().size(), 0);
}

TEST_F(PlanScreens, ANewTierPriceAsksFirstNamingThePricesAndTheStores) {
    auto *view = openDashboard();
    view->editorButton()->click();
    auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().plans.size() == 4; }));
    const auto plans = editor->cubit()->state().plans;
    // Takes the tier with the most subscribers, so the test does not depend on a certain tier
    // being the popular one.
    const AdminPlanConfig plan = *std::max_element(plans.begin(), plans.end(), [](const auto &a, const auto &b) {
        return a.subscriberCount < b.subscriberCount;
    });
    // With a single store the question would not say "stores" in the plural, which is what is
    // compared below.
    ASSERT_GT(plan.subscriberCount, 1);
    // Opens the form through the edit button on the tier's own card, found by planId. The cards
    // are looked up afresh at each call, since a reload after saving may have rebuilt them.
    const auto openForm = [&]() -> PlanFormPage * {
        QCoreApplication::processEvents();
        for (auto *card : editor->findChildren<QWidget *>())
            if (card->property("planId").toString() == plan.id && card->isVisibleTo(editor))
                QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("editPlan")), Qt::LeftButton);
        return qobject_cast<PlanFormPage *>(navigator->currentPage());
    };
    // Replaces a field's text by keystrokes, so the form sees the same changes as with a user
    // typing.
    const auto retype = [](QLineEdit *field, const QString &text) {
        QTest::keyClick(field, Qt::Key_End);
        while (!field->text().isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    };
    const auto puts = [&] { return count(QStringLiteral("PUT"), QStringLiteral("store-plans/plans")); };

    // Held by a QPointer, because the form has to survive the cancelled question but disappear
    // after the accepted one.
    QPointer<PlanFormPage> form = openForm();
    ASSERT_TRUE(form);
    retype(form->field(QStringLiteral("monthly")), QStringLiteral("12.5"));
    standin.clearRequests();
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, false);
    // Only the monthly price was changed, to 12.5, yet the question must also name the yearly one,
    // along with the number of stores it will affect.
    EXPECT_TRUE(question.contains(QStringLiteral("$12.50")) && question.contains(MoneyFormatter::formatUsd(plan.yearlyPrice)) &&
                question.contains(QString::number(plan.subscriberCount) + QStringLiteral(" stores")))
        << question.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(puts(), 0);
    // After the cancel the form is still open with the typed price, so the same change can be
    // saved without entering it again.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->field(QStringLiteral("monthly"))->text(), QStringLiteral("12.5"));

    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(puts(), 1);
    QByteArray sent;
    // Keeps the body of the latest PUT, which at this point is the only one.
    for (const auto &request : standin.requests())
        if (request.method == QLatin1String("PUT")) sent = request.body;
    EXPECT_EQ(Json::parse(sent.toStdString())["monthly_price"], 12.5);

    // A change that leaves both prices as they were reaches no store's bill: saved without a question.
    ASSERT_TRUE(waitUntil([&] { return !editor->cubit()->state().isLoading; }));
    form = openForm();
    ASSERT_TRUE(form);
    retype(form->field(QStringLiteral("tagline")), QStringLiteral("For growing shops"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
    // The log was not cleared after the first save, so 2 means that this change added exactly one
    // request.
    EXPECT_EQ(puts(), 2);
    // The sheet of the earlier question may still exist while it closes, so the check asks whether
    // each remaining sheet is closing and not whether there are none.
    for (auto *sheet : host->findChildren<ModalSheet *>())
        EXPECT_TRUE(sheet->isClosing()) << "no question was left open";
}

TEST_F(PlanScreens, DeletingATierWithSubscribersShowsTheRefusal) {
    auto *view = openDashboard();
    view->editorButton()->click();
    auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().plans.size() == 4; }));
    // A copy, so the subscriber count used for the expected text stays the same whatever the later
    // load does to the list.
    auto pro = editor->cubit()->state().plans[1];
    editor->confirmDelete(pro);
    auto *dialog = openSheetNamed(QStringLiteral("DeletePlanDialog"));
    ASSERT_TRUE(dialog);
    const QString expected = QStringLiteral("This tier has %1 subscriber(s) and cannot be deleted.").arg(pro.subscriberCount);
    bool shown = false;
    for (auto *label : dialog->content()->findChildren<QLabel *>()) shown = shown || label->text() == expected;
    EXPECT_TRUE(shown);
    // The button still works although the dialog already warns; the refusal therefore has to come
    // back as an error and be shown.
    dialog->content()->findChild<QPushButton *>(QStringLiteral("deletePlanConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->cubit()->state().error.has_value(); }));
    // Looks for a word from the refusal and not for the whole sentence, so the wording may change
    // a little without breaking the test.
    ASSERT_TRUE(waitUntil([&] { return !messages().filter(QStringLiteral("subscriber")).isEmpty(); }));
    // The list must still hold all four tiers: a refused deletion may not remove the card in
    // advance.
    EXPECT_EQ(editor->cubit()->state().plans.size(), 4);
    EXPECT_FALSE(messages().contains(QStringLiteral("Plan deleted")));
}

TEST_F(PlanScreens, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            auto *view = openDashboard(size);
            screenshot(QStringLiteral("plan_dashboard_") + suffix);
            // The sheet, the editor and the forms are taken in the wide size alone; the narrow
            // size gets a picture of the dashboard.
            if (size.width() == 1440) {
                view->announceButton()->click();
                auto *sheet = openSheetNamed(QStringLiteral("BroadcastSheet"));
                ASSERT_TRUE(sheet);
                // Skips to the end of the opening animation, so the picture does not catch the
                // sheet half way.
                sheet->finishAnimationForTesting();
                screenshot(QStringLiteral("plan_announcement_") + suffix);
                sheet->closeWith();
                QCoreApplication::processEvents();
                view->editorButton()->click();
                auto *editor = qobject_cast<AdminPlanEditorPage *>(navigator->currentPage());
                ASSERT_TRUE(editor);
                ASSERT_TRUE(waitUntil([&] { return !editor->cubit()->state().plans.isEmpty(); }));
                QCoreApplication::processEvents();
                screenshot(QStringLiteral("plan_editor_") + suffix);
                editor->openForm(&editor->cubit()->state().plans[1]);
                QCoreApplication::processEvents();
                screenshot(QStringLiteral("plan_form_edit_") + suffix);
                ASSERT_TRUE(testing_support::popUntilGone(navigator));
                editor->newTierButton()->click();
                auto *form = qobject_cast<PlanFormPage *>(navigator->currentPage());
                ASSERT_TRUE(form);
                form->saveButton()->click();  // the field messages show
                screenshot(QStringLiteral("plan_form_new_") + suffix);
                // Closes the new tier's form; the pop after it closes the editor, and the one past
                // the block closes the dashboard. Each pass must leave the navigator as it found
                // it, since the next one pushes a new dashboard.
                ASSERT_TRUE(testing_support::popUntilGone(navigator));
                ASSERT_TRUE(testing_support::popUntilGone(navigator));
            }
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
}

// The stand-in's record of a store's plan, and a store's plan set as a test needs it.
struct StoredPlans {
    // A reference to the server's own store, so each helper reads the present state and a value
    // taken earlier does not follow later changes.
    standin::DocumentStore &documents;

    Json subscription(const QString &store) {
        // Expects the store to have a subscription: front() on an empty result is undefined. If
        // there were several, the first would be used.
        return documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"), store.toStdString()).front();
    }
    QDateTime end(const QString &store) {
        // The stored end is ISO text with milliseconds, so it can be compared exactly with a date
        // computed in the test.
        return QDateTime::fromString(QString::fromStdString(subscription(store).at("current_period_end").get<std::string>()), Qt::ISODateWithMs);
    }
    void set(const QString &store, const Json &fields) {
        // Looks the record up by store first, because the update itself goes by the record's own
        // id.
        documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription(store).at("_id").get<std::string>()), fields);
    }
    int paidInvoices(const QString &store) {
        int n = 0;
        // Adds 1 for each invoice whose status is paid, as the comparison counts as 0 or 1.
        for (const auto &invoice : documents.findBy(standin::seed::kStorePlanInvoices, QStringLiteral("store_id"), store.toStdString()))
            n += invoice.at("status") == "paid";
        return n;
    }
};

// The confirm button on the pending card of the store's invoice, null when no such card shows.
QPushButton *confirmButtonOf(QWidget *view, const QList<AdminPendingInvoice> &pending, const QString &store) {
    // Lets cards replaced after a confirmation settle first. Callers look the button up again
    // after each change instead of keeping an old pointer.
    QCoreApplication::processEvents();
    for (const auto &invoice : pending)
        if (invoice.storeId == store)
            for (auto *card : view->findChildren<QFrame *>())
                if (card->property("invoiceId").toString() == invoice.id && card->isVisibleTo(view))
                    return card->findChild<QPushButton *>(QStringLiteral("confirmInvoice"));
    return nullptr;
}

// Confirming a payment says until when the paid period runs, and that is the end stored: after the
// paid days of the store's own plan, not from now; a suspended store stays suspended, and says so.
TEST_F(PlanScreens, ConfirmingAPaymentNamesTheEndItStoresAndKeepsASuspension) {
    StoredPlans plans{standin.server().backend().documents()};
    const QString battambang = testing_support::demo::storeBattambangId();
    const QString siemReap = testing_support::demo::storeSiemReapId();
    // Battambang Corner's Premium runs 20 more days; its pending invoice is a month of Premium.
    const QDateTime paidEnd = QDateTime::currentDateTimeUtc().addDays(20);
    // Written before the dashboard opens, so that its first load already brings the changed plan.
    // The end goes through isoUtc to be stored in the form the server uses.
    plans.set(battambang, {{"tier", "premium"}, {"interval", "month"}, {"status", "active"},
                           {"current_period_end", standin::isoUtc(paidEnd.toMSecsSinceEpoch()).toStdString()}});
    AdminSubscriptionRepositoryImpl admin(api);
    // Suspends the store through a repository of its own, directly and before the page opens, so
    // the dashboard starts out with the suspension in place.
    testing_support::await(admin.suspend(siemReap, QStringLiteral("Fraud check")));
    auto *view = openDashboard();
    const auto pending = view->cubit()->state().pendingInvoices;

    QPushButton *confirm = confirmButtonOf(view, pending, battambang);
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The month is added to the end already paid for, not to today. If today were 1 March, the
    // plan would run to 21 March and the payment would carry it on to 21 April, not to 1 April.
    const QDateTime runsTo = paidEnd.addMonths(1);
    QString question = testing_support::answerActionQuestion(host, true);
    EXPECT_TRUE(question.contains(QStringLiteral("Its Premium period runs on from %1 to %2.").arg(planDate(paidEnd), planDate(runsTo))))
        << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment confirmed — plan activated")); }));
    ASSERT_TRUE(waitUntil([&] { return !view->cubit()->state().isSubmitting; }));
    // Compares milliseconds, not the shown dates, so the end promised in the question and the end
    // stored may not differ even within a day.
    EXPECT_EQ(plans.end(battambang).toMSecsSinceEpoch(), runsTo.toMSecsSinceEpoch()) << "a paid month is a month after the paid days";
    EXPECT_EQ(plans.subscription(battambang).at("status"), "active");

    // In Khmer the question says the same; Siem Reap Market's yearly Premium starts now, and the
    // store stays suspended.
    useLanguage(QStringLiteral("km"));
    confirm = confirmButtonOf(view, view->cubit()->state().pendingInvoices, siemReap);
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Cancelled, so the invoice is still waiting when the English question is asked for the same
    // store.
    question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(QStringLiteral("ហាងនៅតែបានផ្អាក"))) << question.toStdString();
    useLanguage(QStringLiteral("en"));
    // Taken before the click, so the server's own idea of now cannot be earlier. This is why the
    // stored end is checked below with at-least and not with equality.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    QTest::mouseClick(confirmButtonOf(view, view->cubit()->state().pendingInvoices, siemReap), Qt::LeftButton);
    question = testing_support::answerActionQuestion(host, true);
    // Each part is checked separately, so a failure names the sentence that is absent from the
    // question.
    for (const QString &said : {QStringLiteral("$299.00"), QStringLiteral("starts now and runs to ") + planDate(asked.addYears(1)),
                                QStringLiteral("The store stays suspended")})
        EXPECT_TRUE(question.contains(said)) << said.toStdString() << " in " << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment confirmed — the store stays suspended")); }));
    const Json stored = plans.subscription(siemReap);
    EXPECT_EQ(stored.at("tier"), "premium");
    // The payment changes the tier and the end, but both signs of the suspension and its reason
    // have to come through untouched.
    EXPECT_EQ(stored.at("suspended"), true);
    EXPECT_EQ(stored.at("status"), "suspended");
    EXPECT_EQ(stored.at("suspended_reason"), "Fraud check");
    EXPECT_GE(plans.end(siemReap), asked.addYears(1));
}

// A tier set by hand while the seller's invoice for it waits: the question before it names the
// invoice, the pending list says the tier was set by hand, and confirming the invoice later books
// one more period after the one set by hand.
TEST_F(PlanScreens, AnInvoiceWaitingForATierSetByHandBooksAPeriodOfItsOwn) {
    StoredPlans plans{standin.server().backend().documents()};
    auto *view = openDashboard();
    const auto waiting = std::find_if(view->cubit()->state().pendingInvoices.begin(), view->cubit()->state().pendingInvoices.end(),
                                      [](const auto &invoice) { return invoice.tier == QLatin1String("pro"); });
    ASSERT_NE(waiting, view->cubit()->state().pendingInvoices.end());
    // A copy of the invoice, because the iterator points into the cubit's list, which is replaced
    // by the reloads that follow.
    const AdminPendingInvoice invoice = *waiting;
    ASSERT_TRUE(invoice.storeId);
    const QString store = *invoice.storeId;
    // The note about a tier set by hand must not be there yet; otherwise its appearance later on
    // would prove nothing.
    EXPECT_FALSE(named(view, QStringLiteral("invoiceBookedByHand")));

    QWidget *row = cardInView(view, store);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    auto *page = qobject_cast<AdminSubscriptionDetailPage *>(navigator->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([page] { return page->view()->cubit()->state().detail.has_value(); }));
    QTest::mouseClick(named<QPushButton>(page, QStringLiteral("changeTierButton")), Qt::LeftButton);
    // Waits for the sheet and ends its animation before clicking, so that the chips are at their
    // final place.
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("SetTierSheet"));
    ASSERT_TRUE(sheet);
    sheet->finishAnimationForTesting();
    auto *tierSheet = static_cast<SetTierSheet *>(sheet->content());
    // Chooses the tier and interval the invoice asks for, which is the very case where the two
    // payments could be mistaken for one.
    QTest::mouseClick(tierSheet->tierChip(QStringLiteral("pro")), Qt::LeftButton);
    QTest::mouseClick(tierSheet->intervalChip(QStringLiteral("month")), Qt::LeftButton);
    // The keys go to the note field, which needs the focus first.
    tierSheet->noteField()->setFocus();
    QTest::keyClicks(tierSheet->noteField(), QStringLiteral("Agreed by phone"));
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, true);
    // The invoice's reference is part of the expected text, so the question has to name this
    // invoice and not just any open one.
    EXPECT_TRUE(question.contains(QStringLiteral("A pending Pro invoice of $9.99 (monthly, %1) still waits").arg(invoice.reference)))
        << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Plan set to pro")); }));
    // Read after the message, when the tier set by hand is stored. The later end is reckoned from
    // this date.
    const QDateTime handEnd = plans.end(store);
    // Setting the tier by hand counts as one paid invoice by itself, while the seller's invoice is
    // still pending.
    EXPECT_EQ(plans.paidInvoices(store), 1);
    ASSERT_TRUE(testing_support::popUntilGone(navigator));

    // The note appears once the dashboard has reloaded after the return, hence a wait and not a
    // direct check.
    ASSERT_TRUE(waitUntil([&] { return named(view, QStringLiteral("invoiceBookedByHand")) != nullptr; }));
    EXPECT_TRUE(named(view, QStringLiteral("invoiceBookedByHand"))->text().startsWith(QStringLiteral("Pro was already set by hand on ")));
    QTest::mouseClick(confirmButtonOf(view, view->cubit()->state().pendingInvoices, store), Qt::LeftButton);
    const QString confirmQuestion = testing_support::answerActionQuestion(host, true);
    // The new period follows the one set by hand: if that one ends on 15 May, the question must
    // say from 15 May to 15 June.
    for (const QString &said : {QStringLiteral("Its Pro period runs on from %1 to %2.").arg(planDate(handEnd), planDate(handEnd.addMonths(1))),
                                QStringLiteral("this payment books one more period of its own")})
        EXPECT_TRUE(confirmQuestion.contains(said)) << said.toStdString() << " in " << confirmQuestion.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Payment confirmed — plan activated")); }));
    // Exact to the millisecond: a payment that merely confirmed the period set by hand would leave
    // the end where it was, and one counted from today would also miss it.
    EXPECT_EQ(plans.end(store).toMSecsSinceEpoch(), handEnd.addMonths(1).toMSecsSinceEpoch()) << "two payments, two periods";
    EXPECT_EQ(plans.paidInvoices(store), 2);
}

} // namespace plan_screens_test
