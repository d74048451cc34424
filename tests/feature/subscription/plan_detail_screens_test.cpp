#include "core/utils/date_helpers.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"
#include "feature/subscription/presentation/admin_subscription_detail_page.h"
#include "feature/subscription/presentation/plan_manual_controls.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "support/screen_pages.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <nlohmann/json.hpp>

namespace plan_detail_screens_test {

using namespace subscription;
using testing_support::await;
using testing_support::waitUntil;

// Signs in the administrator on top of the product screens' fixture, and gives the tests ways to
// open a detail page and find its widgets by object name.
struct PlanDetailScreens : product_testing::ProductScreens {
    std::shared_ptr<AdminSubscriptionRepositoryImpl> repository;

    void SetUp() override {
        ProductScreens::SetUp();
        // The screens are stopped while the session passes to the administrator and are started
        // again under the new sign-in.
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(testing_support::await(
            authRepo.login({testing_support::demo::admin().identifier, testing_support::demo::admin().password, std::nullopt}))));
        startScreens();
        repository = std::make_shared<AdminSubscriptionRepositoryImpl>(api);
        // Registered under the interface type and before any page is pushed, because openDetail
        // hands the page a store id and a name but no repository.
        sl.registerSingleton<AdminSubscriptionRepository>(std::static_pointer_cast<AdminSubscriptionRepository>(repository));
    }

    // The last running store of `tier` with automatic renewal on (the first stores have upgrade
    // invoices): its id and name.
    QPair<QString, QString> storeOn(const QString &tier) {
        QPair<QString, QString> found;
        // Only the first page of results is searched, and a later match replaces an earlier one,
        // which gives the last store. A missing renewal flag counts as off and a missing
        // suspension flag as running.
        for (const auto &row : await(repository->listSubscriptions(1, QStringLiteral("active"), tier, QString())).rows)
            if (row.autoRenew.value_or(false) && !row.suspended.value_or(false)) found = {row.storeId, row.name};
        EXPECT_FALSE(found.first.isEmpty()) << "no running store on " << tier.toStdString();
        return found;
    }

    // Pushes the real page, which starts its own load, and returns the view inside it. Pass `wait`
    // as false when the detail will not arrive, because the load fails or its answer is held; the
    // wait would otherwise run out and fail the test.
    SubscriptionDetailView *openDetail(const QString &storeId, const QString &name, QSize size = QSize(1440, 900), bool wait = true) {
        host->resize(size);
        // The cast holds because the builder given to this very route creates that page type.
        auto *page = static_cast<AdminSubscriptionDetailPage *>(navigator->push(PageRoute{
            {QStringLiteral("/subscriptions-admin/detail"), {}},
            [storeId, name](QWidget *parent) { return new AdminSubscriptionDetailPage(storeId, name, parent); }}));
        if (wait) EXPECT_TRUE(waitUntil([page] { return page->view()->cubit()->state().detail.has_value(); }));
        QCoreApplication::processEvents();
        return page->view();
    }

    // Finds the first widget of type W with this object name that is not hidden inside `root`, or
    // null. Names can repeat, as on the rows of a list, and a hidden widget counts as absent, so
    // the caller sees what a user would see.
    template <class W = QLabel>
    W *shown(QWidget *root, const QString &name) {
        // Lets queued updates reach the widgets before they are searched.
        QCoreApplication::processEvents();
        for (auto *widget : root->findChildren<W *>(name))
            if (widget->isVisibleTo(root)) return widget;
        return nullptr;
    }

    QString text(QWidget *root, const QString &name) {
        auto *label = shown(root, name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    QStringList messages() { return testing_support::shownMessages(host); }

    // The tier sheet opened from the detail's button, at rest; null when none opened.
    SetTierSheet *openTierSheet(QWidget *view) {
        QTest::mouseClick(shown<QPushButton>(view, QStringLiteral("changeTierButton")), Qt::LeftButton);
        ModalSheet *sheet = openSheetNamed(QStringLiteral("SetTierSheet"));
        // Null is passed on to the caller, which asserts on it, so a sheet that failed to open
        // ends the test with a clear message.
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return static_cast<SetTierSheet *>(sheet->content());
    }

    // Reads are left out, since loading a detail is not a change. What remains is what an action
    // sent to the server to alter something.
    QList<standin::RecordedRequest> writes() {
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.method != QLatin1String("GET")) out << request;
        return out;
    }
};

// Hands out one detail as it is given, to show records the stand-in never sends.
class CannedDetail final : public AdminSubscriptionRepository {
public:
    // Set this before calling load(): getDetail and the change methods hand out a copy of whatever
    // it holds when they run.
    AdminSubscriptionDetail detail;

    // The interface has to be complete for the class to be built. A bare co_return is enough to
    // make each body a coroutine whose task is already finished.
    QCoro::Task<QList<AdminPlanConfig>> listPlans() override { co_return QList<AdminPlanConfig>{}; }
    QCoro::Task<> createPlan(JsonValue) override { co_return; }
    QCoro::Task<> updatePlan(QString, JsonValue) override { co_return; }
    QCoro::Task<> deletePlan(QString) override { co_return; }
    QCoro::Task<QList<AdminPendingInvoice>> listPendingInvoices() override { co_return QList<AdminPendingInvoice>{}; }
    QCoro::Task<InvoiceBooking> quoteInvoice(QString) override { co_return InvoiceBooking{}; }
    QCoro::Task<> confirmInvoice(QString, std::optional<InvoiceBooking>) override { co_return; }
    QCoro::Task<> rejectInvoice(QString, QString) override { co_return; }
    QCoro::Task<AdminSubscriptionPage> listSubscriptions(int, std::optional<QString>, std::optional<QString>, QString) override {
        co_return AdminSubscriptionPage{};
    }
    QCoro::Task<SubscriptionStats> getStats() override { co_return SubscriptionStats{}; }
    QCoro::Task<int> broadcast(QString, QString, QString) override { co_return 0; }
    QCoro::Task<AdminSubscriptionDetail> getDetail(QString) override { co_return detail; }
    QCoro::Task<TierChange> quoteTier(QString, QString, QString) override { co_return TierChange{}; }
    QCoro::Task<AdminSubscriptionDetail> setTier(QString, QString, QString, std::optional<QString>, std::optional<TierChange>) override {
        co_return detail;
    }
    QCoro::Task<AdminSubscriptionDetail> extend(QString, int, std::optional<QString>) override { co_return detail; }
    QCoro::Task<AdminSubscriptionDetail> suspend(QString, QString) override { co_return detail; }
    QCoro::Task<AdminSubscriptionDetail> resume(QString) override { co_return detail; }
    QCoro::Task<AdminSubscriptionDetail> cancelAutoRenew(QString) override { co_return detail; }
};

// Each case starts from a default record, changes a few fields and lists the texts that must then
// appear or be absent.
TEST_F(PlanDetailScreens, CardsShowOnlyTheFactsThatApply) {
    const QDateTime grace(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *what;
        std::function<void(AdminSubscriptionDetail &)> change;
        QList<QPair<QString, QString>> texts;  // object name → text, "<none>" for not shown
    };
    // Several cases come in pairs that pin a condition. The grace line needs both the past_due
    // status and a grace end, so either one alone hides it. A tier without a display name is
    // titled by its key in upper case, and an unknown status is shown as it is. The effective tier
    // appears once it differs from the plan's own tier.
    const QList<Case> cases{
        {"past due without a grace end",
         [](auto &d) { d.plan.status = QStringLiteral("past_due"); },
         {{"detailPlanStatus", "Past due"}, {"detailGrace", "<none>"}, {"detailRenews", "—"}}},
        {"active with a grace end",
         [grace](auto &d) { d.plan.graceUntil = grace; },
         {{"detailGrace", "<none>"}}},
        {"past due with a grace end",
         [grace](auto &d) { d.plan.status = QStringLiteral("past_due"); d.plan.graceUntil = grace; },
         {{"detailGrace", "05 Mar 2026"}}},
        {"no display name, another status key",
         [](auto &d) { d.plan.tier = QStringLiteral("pro"); d.plan.status = QStringLiteral("trial"); },
         {{"detailPlanTitle", "PRO"}, {"detailPlanStatus", "trial"}, {"detailEffectiveTier", "BASIC"}}},
        {"suspended with an empty reason",
         [](auto &d) { d.plan.suspended = true; d.plan.suspendedReason = QString(); },
         {{"detailSuspendedText", "Store is suspended"}}},
        {"suspended with a reason",
         [](auto &d) { d.plan.suspended = true; d.plan.suspendedReason = QStringLiteral("Fraud check"); },
         {{"detailSuspendedText", "Suspended: Fraud check"}}},
        {"owner without a name, e-mail or phone",
         [](auto &d) { d.store.name = QStringLiteral("golden star mart"); },
         {{"detailOwnerName", "<none>"}, {"detailOwnerEmail", "<none>"}, {"detailOwnerPhone", "<none>"}, {"storeAvatar", "GS"}}},
        {"owner with an empty e-mail",
         [](auto &d) { d.store.ownerName = QStringLiteral("Dara"); d.store.ownerEmail = QString(); },
         {{"detailOwnerName", "Dara"}, {"detailOwnerEmail", ""}}},
        {"history entry with one tier, no admin, no date",
         [](auto &d) {
             // Only the tier the store came from is set, so the line of tiers stays hidden instead
             // of showing half an arrow. The empty note hides its line too, while a missing admin
             // and date fall back to "Admin" and a dash.
             TimelineEntry entry;
             entry.action = QStringLiteral("extend");
             entry.fromTier = QStringLiteral("pro");
             entry.note = QString();
             d.timeline = {entry};
         },
         {{"timelineAction", "Extended"}, {"timelineTiers", "<none>"}, {"timelineNote", "<none>"}, {"timelineMeta", "Admin · —"}}},
        {"pending invoice",
         [](auto &d) { d.invoices = {PlanInvoice{QStringLiteral("gold"), 1234.5, QStringLiteral("ABA-1"), QStringLiteral("pending"), {}}}; },
         {{"invoiceAmount", "$1,234.50"}, {"invoiceStatus", "pending"}, {"invoiceTier", "GOLD"}, {"invoiceDate", "—"}}},
    };
    auto canned = std::make_shared<CannedDetail>();
    std::shared_ptr<AdminSubscriptionDetailCubit> cubit;
    // Closes the cubit of the previous case, then shows a view on a new cubit over the canned
    // repository. The view is pushed without its page, so the load is awaited here by hand.
    const auto open = [&] {
        if (cubit) cubit->close();
        cubit = std::make_shared<AdminSubscriptionDetailCubit>(canned, QStringLiteral("any"));
        auto *view = static_cast<SubscriptionDetailView *>(navigator->push(PageRoute{
            {QStringLiteral("/canned-detail"), {}},
            [cubit](QWidget *parent) { return new SubscriptionDetailView(cubit, QStringLiteral("Any"), parent); }}));
        await(cubit->load());
        return view;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from defaults, so that no field set by the previous case leaks into this
        // one.
        canned->detail = AdminSubscriptionDetail{};
        c.change(canned->detail);
        auto *view = open();
        for (const auto &[name, expected] : c.texts) EXPECT_EQ(text(view, name), expected) << name.toStdString();
        // The view has to be gone before the next open() closes the cubit it was built on.
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
    // A custom tier is drawn in orange, on the card and on its invoices.
    canned->detail = AdminSubscriptionDetail{};
    canned->detail.plan.tier = QStringLiteral("enterprise");
    canned->detail.invoices = {PlanInvoice{QStringLiteral("enterprise"), 99, {}, QStringLiteral("paid"), {}}};
    auto *view = open();
    // The property holds the colour in lower case, while tierColour() gives the same one in upper
    // case.
    EXPECT_EQ(shown<QWidget>(view, QStringLiteral("detailPlanCard"))->property("tierColour").toString(), QStringLiteral("#fb8c00"));
    EXPECT_EQ(shown(view, QStringLiteral("invoiceTier"))->property("tierColour").toString(), QStringLiteral("#fb8c00"));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // open() closes only the cubit before the one it makes, so the last one is closed here.
    cubit->close();
}

// Walks one running Pro store through every manual control in turn: set tier, extend, suspend,
// reactivate and stop the renewal. The steps build on each other, since the sheets and buttons
// depend on the plan the previous step left.
TEST_F(PlanDetailScreens, ShowsTheStoreAndChangesItsPlanByHand) {
    // storeOn() picks a store with renewal on, which the last step needs for its button, and
    // avoids the first stores with their invoices, so the list of payments starts empty.
    const auto [storeId, name] = storeOn(QStringLiteral("pro"));
    auto *view = openDetail(storeId, name);
    EXPECT_EQ(text(view, QStringLiteral("detailStoreName")), name);
    EXPECT_EQ(text(view, QStringLiteral("detailPlanTitle")), QStringLiteral("Pro"));
    EXPECT_EQ(text(view, QStringLiteral("detailPlanStatus")), QStringLiteral("Active"));
    EXPECT_EQ(text(view, QStringLiteral("detailAutoRenew")), QStringLiteral("On"));
    EXPECT_FALSE(shown(view, QStringLiteral("detailGrace")));
    // The effective tier is left out while it is the same as the plan's tier.
    EXPECT_FALSE(shown(view, QStringLiteral("detailEffectiveTier")));
    auto *meter = shown<UsageMeter>(view, QStringLiteral("productsMeter"));
    ASSERT_TRUE(meter);
    // The number used is left open and only the limit is checked. Limits are printed with a
    // thousands separator, as in 1,000 below.
    EXPECT_TRUE(meter->figure().endsWith(QStringLiteral(" / 500")));
    EXPECT_TRUE(shown<UsageMeter>(view, QStringLiteral("notificationsMeter"))->figure().endsWith(QStringLiteral(" / 1,000")));
    EXPECT_EQ(text(view, QStringLiteral("noInvoices")), QStringLiteral("No invoices yet"));
    EXPECT_EQ(text(view, QStringLiteral("noTimeline")), QStringLiteral("No manual changes recorded"));
    // Reactivating is offered only for a suspended store.
    EXPECT_FALSE(shown<QPushButton>(view, QStringLiteral("reactivateButton")));

    // The set-tier sheet opens on the current tier and interval.
    const QString interval = view->cubit()->state().detail->plan.interval;
    shown<QPushButton>(view, QStringLiteral("changeTierButton"))->click();
    // A QPointer, because the sheet may be deleted once it closes. The later waits therefore
    // accept either a null pointer or a sheet that is closing.
    QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("SetTierSheet"));
    ASSERT_TRUE(sheet);
    auto *tierSheet = static_cast<SetTierSheet *>(sheet->content());
    EXPECT_TRUE(tierSheet->tierChip(QStringLiteral("pro"))->isChecked());
    EXPECT_TRUE(tierSheet->intervalChip(interval)->isChecked());
    tierSheet->tierChip(QStringLiteral("basic"))->click();
    // Basic is free, so there is no month or year to choose and the interval chips disappear.
    EXPECT_FALSE(tierSheet->intervalChip(QStringLiteral("month"))->isVisibleTo(tierSheet));
    EXPECT_EQ(tierSheet->explanation()->text(), QStringLiteral("Drops the store to the free Basic tier at once; any paid time left is lost."));
    tierSheet->tierChip(QStringLiteral("premium"))->click();
    tierSheet->intervalChip(QStringLiteral("year"))->click();
    EXPECT_TRUE(tierSheet->explanation()->text().startsWith(QStringLiteral("A paid period still running is kept")));
    // The spaces around the note must be gone from the request checked below.
    tierSheet->noteField()->setText(QStringLiteral("  Partner deal  "));
    standin.clearRequests();
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    // Says yes and returns the question's text, which is compared further down with what was sent
    // and booked.
    const QString question = testing_support::answerActionQuestion(host, true);
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Plan set to premium")); }));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || sheet->isClosing(); }));
    // Exactly one write: asking for the price and showing the question must not change anything on
    // the server.
    ASSERT_EQ(writes().size(), 1);
    // The write names back what the question said: the quoted amount and the end to keep.
    const Json sent = Json::parse(writes()[0].body.toStdString());
    EXPECT_EQ(sent.at("tier"), "premium");
    EXPECT_EQ(sent.at("interval"), "year");
    EXPECT_EQ(sent.at("note"), "Partner deal");
    EXPECT_TRUE(question.contains(planMoney(sent.at("amount").get<double>()))) << question.toStdString();
    // The end sent with the change is also the end the reloaded detail shows, so the period agreed
    // to is the one stored.
    EXPECT_EQ(parseApiDateTime(sent.at("period_end")), view->cubit()->state().detail->plan.currentPeriodEnd);
    EXPECT_EQ(text(view, QStringLiteral("detailPlanTitle")), QStringLiteral("Premium"));
    EXPECT_EQ(shown<QWidget>(view, QStringLiteral("detailPlanCard"))->property("tierColour").toString(), QStringLiteral("#7c4dff"));
    EXPECT_EQ(text(view, QStringLiteral("timelineAction")), QStringLiteral("Tier changed"));
    EXPECT_EQ(text(view, QStringLiteral("timelineTiers")), QStringLiteral("pro → premium"));
    EXPECT_EQ(text(view, QStringLiteral("timelineNote")), QStringLiteral("Partner deal"));
    // A paid tier set by hand is booked as an invoice that is already paid, not as a pending one.
    EXPECT_EQ(text(view, QStringLiteral("invoiceStatus")), QStringLiteral("paid"));
    EXPECT_TRUE(question.contains(text(view, QStringLiteral("invoiceAmount")))) << question.toStdString();
    EXPECT_TRUE(shown(view, QStringLiteral("invoiceStatus"))->styleSheet().contains(QStringLiteral("#2E7D32")));

    // The extend sheet starts at 30 days; two quick presses send one request.
    shown<QPushButton>(view, QStringLiteral("extendButton"))->click();
    sheet = openSheetNamed(QStringLiteral("ExtendSheet"));
    ASSERT_TRUE(sheet);
    auto *extendSheet = static_cast<ExtendSheet *>(sheet->content());
    EXPECT_TRUE(extendSheet->dayChip(30)->isChecked());
    // The button's text follows the chosen chip, so it states the number of days before it is
    // pressed.
    extendSheet->dayChip(90)->click();
    EXPECT_EQ(extendSheet->applyButton()->text(), QStringLiteral("Extend by 90 days"));
    extendSheet->noteField()->setText(QStringLiteral("   "));
    standin.clearRequests();
    extendSheet->applyButton()->click();
    // Pressed again before the first answer can have arrived; the count of writes below proves
    // that the second press is ignored.
    extendSheet->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Extended by 90 days")); }));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || sheet->isClosing(); }));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(Json::parse(writes()[0].body.toStdString()).dump(), R"({"days":90})") << "a blank note is no note";

    // Suspending with an empty reason, then reactivating, swaps the two buttons.
    shown<QPushButton>(view, QStringLiteral("suspendButton"))->click();
    sheet = openSheetNamed(QStringLiteral("SuspendStoreDialog"));
    ASSERT_TRUE(sheet);
    // No reason is typed. The banner must then read as a plain sentence and not as "Suspended:"
    // with nothing after it.
    sheet->content()->findChild<QPushButton *>(QStringLiteral("suspendConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Store suspended")); }));
    EXPECT_EQ(text(view, QStringLiteral("detailSuspendedText")), QStringLiteral("Store is suspended"));
    EXPECT_FALSE(shown<QPushButton>(view, QStringLiteral("suspendButton")));
    shown<QPushButton>(view, QStringLiteral("reactivateButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Store reactivated")); }));
    EXPECT_TRUE(shown<QPushButton>(view, QStringLiteral("suspendButton")));
    EXPECT_FALSE(shown<QPushButton>(view, QStringLiteral("reactivateButton")));
    EXPECT_FALSE(shown<QWidget>(view, QStringLiteral("detailSuspended")));

    shown<QPushButton>(view, QStringLiteral("cancelRenewButton"))->click();
    // No question comes before this action, so the wait starts straight after the click.
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Auto-renew turned off")); }));
    // With renewal off there is nothing left to cancel, so the button goes away.
    EXPECT_FALSE(shown<QPushButton>(view, QStringLiteral("cancelRenewButton")));
    EXPECT_EQ(text(view, QStringLiteral("detailAutoRenew")), QStringLiteral("Off"));
}

// Store Subscriptions → a store's plan → Manual controls → Change tier, as the administrator
// walks it: nothing is sent for the plan the store is on, the question names what is booked and
// until when, and the store keeps the paid days it has.
TEST_F(PlanDetailScreens, ChangingTheTierAsksWhatItBooksAndKeepsThePaidDays) {
    // One day in milliseconds; the LL keeps the arithmetic in 64 bits.
    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    const QString storeId = testing_support::demo::storePhnomPenhId();
    auto &documents = standin.server().backend().documents();
    // Reads the document again on every call, because the tests compare it before and after a
    // change; a stored copy would keep showing the old plan.
    const auto subscription = [&] {
        return documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"), storeId.toStdString()).front();
    };
    const auto invoices = [&] { return documents.findBy(standin::seed::kStorePlanInvoices, QStringLiteral("store_id"), storeId.toStdString()); };
    // A yearly Pro plan with 21 days left (the last one begun).
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + 20 * day + day / 4, Qt::UTC);
    // The end lies 20 and a quarter days ahead, which counts as 21 days because a day begun counts
    // in full. The quarter leaves room for the time the test itself takes. The text is kept to
    // compare the stored end exactly later on.
    const std::string endText = standin::isoUtc(end.toMSecsSinceEpoch()).toStdString();
    documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription().at("_id").get<std::string>()),
                     {{"tier", "pro"}, {"interval", "year"}, {"status", "active"}, {"auto_renew", true}, {"current_period_end", endText}});
    // Figures taken before the change, so that the checks below look only at what this test adds.
    const double revenue = await(repository->getStats()).revenueThisMonth;
    const size_t booked = invoices().size();
    auto *view = openDetail(storeId, await(repository->getDetail(storeId)).store.name);

    auto *tierSheet = openTierSheet(view);
    ASSERT_TRUE(tierSheet);
    // Kept beside the content pointer to tell later whether the sheet stayed open, is closing or
    // is already gone.
    QPointer<ModalSheet> sheet = ModalSheet::of(tierSheet);
    EXPECT_TRUE(tierSheet->tierChip(QStringLiteral("pro"))->isChecked());
    EXPECT_TRUE(tierSheet->intervalChip(QStringLiteral("year"))->isChecked());
    // Apply is off only while both the tier and the interval match a plan that is still running.
    // Changing the interval alone turns it on, and choosing the old one again turns it off.
    EXPECT_FALSE(tierSheet->applyButton()->isEnabled()) << "the plan the store is on";
    QTest::mouseClick(tierSheet->intervalChip(QStringLiteral("month")), Qt::LeftButton);
    EXPECT_TRUE(tierSheet->applyButton()->isEnabled());
    QTest::mouseClick(tierSheet->intervalChip(QStringLiteral("year")), Qt::LeftButton);
    EXPECT_FALSE(tierSheet->applyButton()->isEnabled());
    standin.clearRequests();
    // Presses the disabled button on purpose: neither a question nor a request may come of it.
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(writes().isEmpty());

    // Premium for the days left: the difference of the yearly prices for 21 of 365 days.
    QTest::mouseClick(tierSheet->tierChip(QStringLiteral("premium")), Qt::LeftButton);
    // The amount checked below is 200 × 21 / 365 = 11.5068, rounded to $11.51, where 200 is the
    // difference between the two yearly prices.
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    QString question = testing_support::answerActionQuestion(host, false);
    for (const QString &said : {QStringLiteral("$11.51"), planDate(end), QStringLiteral("21 days"), QStringLiteral("Premium")})
        EXPECT_TRUE(question.contains(said)) << said.toStdString() << " in " << question.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(writes().isEmpty()) << "a question answered no sends nothing";
    // Answering no must not lose the choices, so the next press of Apply starts from the same tier
    // and interval.
    ASSERT_TRUE(sheet && !sheet->isClosing()) << "the sheet stays as chosen";
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    // The same choice under the same prices has to be asked in exactly the same words.
    EXPECT_EQ(testing_support::answerActionQuestion(host, true), question);
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Plan set to premium")); }));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || sheet->isClosing(); }));
    EXPECT_EQ(writes().size(), 1);
    EXPECT_EQ(subscription().at("tier"), "premium");
    // Compared as text with what was written at the start, so even a small shift of the end would
    // show.
    EXPECT_EQ(subscription().at("current_period_end"), endText) << "the paid days are kept";
    ASSERT_EQ(invoices().size(), booked + 1);
    EXPECT_EQ(invoices().back().at("amount"), 11.51);
    EXPECT_EQ(invoices().back().at("status"), "paid");
    // Compared in whole cents, since the difference of two doubles need not be exactly 11.51.
    EXPECT_EQ(std::llround((await(repository->getStats()).revenueThisMonth - revenue) * 100), 1151);
    EXPECT_EQ(text(view, QStringLiteral("detailRenews")), planDate(end));

    // Opens the sheet from the card, picks `tier` and presses Apply; the sheet, null when none opened.
    const auto applyTier = [&](const QString &tier) -> QPointer<SetTierSheet> {
        QTest::mouseClick(shown<QPushButton>(view, QStringLiteral("changeTierButton")), Qt::LeftButton);
        auto *opened = openSheetNamed(QStringLiteral("SetTierSheet"));
        if (!opened) return nullptr;
        // The content is treated as the tier sheet on the strength of the name it was found by.
        auto *content = static_cast<SetTierSheet *>(opened->content());
        QTest::mouseClick(content->tierChip(tier), Qt::LeftButton);
        QTest::mouseClick(content->applyButton(), Qt::LeftButton);
        // Returned as a guarded pointer, so the caller can still test it after the sheet has
        // closed and been deleted.
        return content;
    };

    // Down to the free tier: said in words, at once, with what is lost.
    ASSERT_TRUE(applyTier(QStringLiteral("basic")));
    QPointer<ModalSheet> dialog = openSheetNamed(QStringLiteral("ActionConfirmDialog"));
    ASSERT_TRUE(dialog);
    // The confirming button names the consequence instead of a general yes.
    EXPECT_EQ(dialog->content()->findChild<QPushButton *>(QStringLiteral("actionConfirm"))->text(), QStringLiteral("Drop to Basic"));
    question = testing_support::answerActionQuestion(host, true);
    for (const QString &said : {QStringLiteral("now"), QStringLiteral("will lose its Premium time left until ") + planDate(end),
                                QStringLiteral("at once"), QStringLiteral("Nothing is booked")})
        EXPECT_TRUE(question.contains(said)) << said.toStdString() << " in " << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Plan set to basic")); }));
    EXPECT_EQ(subscription().at("tier"), "basic");
    // The free tier has no paid period, so the end is cleared and not merely left to pass.
    EXPECT_TRUE(subscription().at("current_period_end").is_null());
    // Still the one invoice from the upgrade: dropping to the free tier books nothing.
    EXPECT_EQ(invoices().size(), booked + 1);

    // Premium's price changes while the question is open: the server books nothing and says why
    // in words; asked again, the question names the new price and that is what is booked.
    documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription().at("_id").get<std::string>()),
                     {{"tier", "pro"}, {"interval", "year"}, {"status", "active"}, {"current_period_end", endText}});
    // The store was put back on Pro directly in the documents, so the page has to load again
    // before its sheet can start from that plan.
    await(view->cubit()->load());
    const QPointer<SetTierSheet> again = applyTier(QStringLiteral("premium"));
    ASSERT_TRUE(again);
    // Once the question is open, its price has been quoted. The price change below has to come
    // after this point, or the question would already show the new amount.
    ASSERT_TRUE(openSheetNamed(QStringLiteral("ActionConfirmDialog")));
    const auto premium = documents.findBy(standin::seed::kStorePlans, QStringLiteral("tier"), "premium").front();
    // Raises the yearly difference from 200 to 300, so the same 21 days now cost 300 × 21 / 365 =
    // 17.2603, or $17.26.
    documents.update(standin::seed::kStorePlans, QString::fromStdString(premium.at("_id").get<std::string>()), {{"yearly_price", 399.0}});
    // The open question still names the old amount, and that amount goes with the request. This
    // lets the server notice that the administrator agreed to another price.
    EXPECT_TRUE(testing_support::answerActionQuestion(host, true).contains(QStringLiteral("$11.51")));
    // Both parts must stand in the same message: the new amount, and the statement that nothing
    // was booked.
    const auto refusal = [&] {
        for (const QString &message : messages())
            if (message.contains(QStringLiteral("The change now books $17.26")) && message.contains(QStringLiteral("nothing was booked")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(refusal)) << messages().join(u'|').toStdString();
    EXPECT_EQ(subscription().at("tier"), "pro");
    // The refusal must leave no trace: the tier is still Pro and no invoice was added.
    EXPECT_EQ(invoices().size(), booked + 1);
    ASSERT_TRUE(again && !ModalSheet::of(again)->isClosing()) << "the sheet stays as chosen";
    QTest::mouseClick(again->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(testing_support::answerActionQuestion(host, true).contains(QStringLiteral("$17.26")));
    // Waits on the stored document, because "Plan set to premium" was already shown earlier in
    // this test and would prove nothing now.
    ASSERT_TRUE(waitUntil([&] { return subscription().at("tier") == "premium"; }));
    EXPECT_EQ(invoices().back().at("amount"), 17.26);
}

// A store whose period ended on its own plan is renewed from the sheet: a new period from now at
// the full price, named before it is booked and booked as named.
TEST_F(PlanDetailScreens, AStoreWhosePeriodEndedIsRenewedOnItsOwnPlan) {
    const auto found = storeOn(QStringLiteral("pro"));
    const QString storeId = found.first, name = found.second;
    auto &documents = standin.server().backend().documents();
    const auto subscription = [&] {
        return documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"), storeId.toStdString()).front();
    };
    // Sets the end three days back while the status stays active, so the sheet has to recognise
    // the ended period by its date and not by the status.
    documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription().at("_id").get<std::string>()),
                     {{"tier", "pro"}, {"interval", "month"}, {"status", "active"},
                      {"current_period_end", standin::isoUtc(QDateTime::currentMSecsSinceEpoch() - 3 * 86400000LL).toStdString()}});
    auto *view = openDetail(storeId, name);
    auto *tierSheet = openTierSheet(view);
    ASSERT_TRUE(tierSheet);
    EXPECT_TRUE(tierSheet->tierChip(QStringLiteral("pro"))->isChecked());
    EXPECT_TRUE(tierSheet->intervalChip(QStringLiteral("month"))->isChecked());
    // The chosen plan equals the store's own, which switches Apply off while a period runs; here
    // that rule has to give way.
    EXPECT_TRUE(tierSheet->applyButton()->isEnabled()) << "an ended period of the store's own plan can be renewed";
    EXPECT_TRUE(tierSheet->explanation()->text().startsWith(QStringLiteral("The store's period on this plan has ended")));
    standin.clearRequests();
    // Taken just before the press, as the new period runs one month from the moment of asking and
    // not from the old end three days ago.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    QTest::mouseClick(tierSheet->applyButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, true);
    for (const QString &said : {name + QStringLiteral(" renews Pro now"), QStringLiteral("$9.99"), planDate(asked.addMonths(1))})
        EXPECT_TRUE(question.contains(said)) << said.toStdString() << " in " << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Plan set to pro")); }));
    ASSERT_EQ(writes().size(), 1);
    const Json sent = Json::parse(writes()[0].body.toStdString());
    // The full monthly price, with nothing taken off, because no paid days are left to count.
    EXPECT_EQ(sent.at("amount"), 9.99);
    EXPECT_EQ(subscription().at("current_period_end"), sent.at("period_end")) << "the end named is the end stored";
    EXPECT_EQ(subscription().at("status"), "active");
    EXPECT_EQ(text(view, QStringLiteral("invoiceAmount")), QStringLiteral("$9.99"));
}

TEST_F(PlanDetailScreens, WhileAChangeRunsTheListIsCoveredAndAFailureShowsOnce) {
    const auto [storeId, name] = storeOn(QStringLiteral("pro"));
    auto *view = openDetail(storeId, name);
    // Keeps the change running for as long as the test needs to look at the covered page.
    standin.holdAnswers(QStringLiteral("/cancel-renew"));
    shown<QPushButton>(view, QStringLiteral("cancelRenewButton"))->click();
    // The request must have arrived before the page is checked, otherwise the layer might not be
    // up yet.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->dimmer()->isVisible());
    // A tap on a control lands on the layer, not on the control.
    auto *change = shown<QPushButton>(view, QStringLiteral("changeTierButton"));
    // The button's centre in the view's coordinates, which is what childAt() expects.
    const QPoint at = change->mapTo(view, change->rect().center());
    QWidget *hit = view->childAt(at);
    // childAt() gives the topmost widget at that point, which may be the layer itself or something
    // drawn on it, such as a sign of progress.
    EXPECT_TRUE(hit == view->dimmer() || view->dimmer()->isAncestorOf(hit));
    standin.releaseHeldAnswers();
    // The layer follows isSubmitting, so the state has to settle before the layer can be expected
    // to go.
    ASSERT_TRUE(waitUntil([&] { return !view->cubit()->state().isSubmitting; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->dimmer()->isVisible());

    // Reactivating a store that is not suspended is refused: the detail stays, the text shows once.
    const auto before = view->cubit()->state().detail;
    const int shownBefore = int(messages().size());
    // Called on the cubit directly, since the page offers no button to reactivate a store that is
    // not suspended.
    EXPECT_FALSE(await(view->cubit()->resume()));
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("The store is not suspended")); }));
    // One more message than before: a failure that several state changes carry along must not be
    // announced each time.
    EXPECT_EQ(messages().size(), shownBefore + 1);
    EXPECT_EQ(view->cubit()->state().detail, before);
    EXPECT_TRUE(shown(view, QStringLiteral("detailPlanTitle")));
}

TEST_F(PlanDetailScreens, AFailedLoadSaysSoAndTheMessageShowsOnce) {
    // No store has this id, so the detail never arrives and openDetail is told not to wait for it.
    auto *view = openDetail(QStringLiteral("66a0000000000000000000ff"), QStringLiteral("Gone store"), QSize(1440, 900), false);
    ASSERT_TRUE(waitUntil([&] { return view->cubit()->state().error.has_value(); }));
    EXPECT_EQ(text(view, QStringLiteral("detailFailed")), QStringLiteral("Could not load subscription"));
    // The whole list is compared, which proves both the text and that it was shown a single time.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Store not found")});
}

// Removes the page while an answer is still on its way, first during the load and then during a
// change. The late answer must find neither a deleted widget nor a dead cubit to work on.
TEST_F(PlanDetailScreens, PageRemovedWhileRequestsAreHeld) {
    const auto [storeId, name] = storeOn(QStringLiteral("pro"));
    // The store's id is used as the filter, so the load of its detail is what gets held.
    standin.holdAnswers(storeId);
    auto *view = openDetail(storeId, name, QSize(1440, 900), false);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(shown<QWidget>(view, QStringLiteral("detailLoader")));
    // The view's parent is the page; the guarded pointer shows afterwards that the page was really
    // deleted and not just hidden.
    QPointer<QWidget> page = view->parentWidget();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    // The condition is never true, so this simply runs the event loop for 200 ms and gives the
    // late answer time to arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));

    // Again with the extend sheet's change held.
    view = openDetail(storeId, name);
    shown<QPushButton>(view, QStringLiteral("extendButton"))->click();
    auto *sheet = openSheetNamed(QStringLiteral("ExtendSheet"));
    ASSERT_TRUE(sheet);
    // Set only after the page has loaded and the sheet is open, so that just the change itself is
    // held.
    standin.holdAnswers(QStringLiteral("/extend"));
    static_cast<ExtendSheet *>(sheet->content())->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    page = view->parentWidget();
    // Here the open sheet has to go along with the page, while its request is still unanswered.
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST_F(PlanDetailScreens, Screenshots) {
    // The demo seller's store, with an owner, products, payments and history to show.
    const QString storeId = testing_support::demo::storePhnomPenhId();
    // The name is read from the server because the page takes it as an argument alongside the id.
    const QString name = await(repository->getDetail(storeId)).store.name;
    // These three changes fill the page before the pictures: an invoice and a history entry from
    // the tier, a second entry from the extension, and the suspension with its banner and reason.
    await(repository->setTier(storeId, QStringLiteral("pro"), QStringLiteral("month"), QStringLiteral("Upgrade agreed by phone")));
    await(repository->extend(storeId, 30, QStringLiteral("Compensation for downtime")));
    await(repository->suspend(storeId, QStringLiteral("Unpaid marketplace fees")));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        // One wide and one narrow window, so that both arrangements of the page are pictured in
        // each language.
        for (const QSize size : {QSize(1440, 900), QSize(600, 1000)}) {
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            auto *view = openDetail(storeId, name, size);
            screenshot(QStringLiteral("plan_detail_") + suffix);
            // The history sits at the lower end of the page, so a second picture is taken scrolled
            // all the way down.
            view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            screenshot(QStringLiteral("plan_detail_history_") + suffix);
            shown<QPushButton>(view, QStringLiteral("changeTierButton"))->click();
            auto *sheet = openSheetNamed(QStringLiteral("SetTierSheet"));
            ASSERT_TRUE(sheet);
            // Jumps to the end of the opening animation; the picture would otherwise catch the
            // sheet halfway.
            sheet->finishAnimationForTesting();
            screenshot(QStringLiteral("plan_set_tier_") + suffix);
            // Closed without applying anything, so the store's plan stays the same for all the
            // pictures.
            sheet->closeWith();
            QCoreApplication::processEvents();
            shown<QPushButton>(view, QStringLiteral("extendButton"))->click();
            sheet = openSheetNamed(QStringLiteral("ExtendSheet"));
            ASSERT_TRUE(sheet);
            sheet->finishAnimationForTesting();
            screenshot(QStringLiteral("plan_extend_") + suffix);
            sheet->closeWith();
            QCoreApplication::processEvents();
            // Each size and language starts from a newly opened page, so neither the scroll
            // position nor an old layout carries over.
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
}

} // namespace plan_detail_screens_test
