#include "backend.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/subscription/data/repositories/subscription_repository_impl.h"
#include "feature/subscription/presentation/seller_plan_cards.h"
#include "feature/subscription/presentation/seller_plan_sheets.h"
#include "feature/subscription/presentation/subscription_cubit.h"
#include "feature/subscription/presentation/subscription_page.h"
#include "feature/subscription/seller_plan_fixture.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/readable_controls.h"
#include "support/screen_pages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace seller_plan_page_test {

using namespace subscription;
using seller_plan_testing::FlakySellerPlanRepository;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Shared ground for the page tests. Helpers that use ASSERT only return from themselves on
// failure, so the calling test runs on, while helpers that return a value use EXPECT because
// ASSERT needs a void function.
struct SellerPlanScreens : product_testing::ProductScreens {
    // The same object the page's calls go through, so a flag flipped in mid-test changes the next
    // call of a page that is already open.
    std::shared_ptr<FlakySellerPlanRepository> flaky;

    void SetUp() override {
        // The base set-up has to come first, because the lines below use the inherited api and sl.
        ProductScreens::SetUp();
        flaky = std::make_shared<FlakySellerPlanRepository>(std::make_shared<SubscriptionRepositoryImpl>(api));
        // Registered under the interface type, the one the page's side asks for, so the wrapper
        // stands where the real repository would.
        sl.registerSingleton<SubscriptionRepository>(std::static_pointer_cast<SubscriptionRepository>(flaky));
    }

    // Sets fields of PP01's subscription at the stand-in.
    void setPlan(const Json &fields) {
        // Held by reference so that the update lands in the server's own store and not in a copy.
        auto &documents = standin.server().backend().documents();
        const auto found = documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"),
                                            demo::storePhnomPenhId().toStdString());
        // Guards front() below, which must not be called on an empty result.
        ASSERT_FALSE(found.empty());
        documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(found.front().at("_id").get<std::string>()), fields);
    }

    // Pushes a fresh page and, unless told otherwise, waits for its first load. The pointer is
    // good only until the page is popped. Pass waitLoaded as false when the load is meant to fail
    // or to hang, since the wait needs a status and would run out.
    SubscriptionPage *openPage(QSize size = QSize(1440, 900), bool waitLoaded = true) {
        host->resize(size);
        auto *page = static_cast<SubscriptionPage *>(navigator->push(
            PageRoute{{QStringLiteral("/subscription"), {}}, [](QWidget *parent) { return new SubscriptionPage(parent); }}));
        // Both parts are needed: a status alone could be there while a load is still running.
        if (waitLoaded)
            EXPECT_TRUE(waitUntil([page] { return page->cubit()->state().status.has_value() && !page->cubit()->state().isLoading; }));
        QCoreApplication::processEvents();
        return page;
    }

    // Finds the first descendant of that type and name that would be visible if root were shown,
    // or null when there is none or it is hidden. Tests therefore use a null result as "not on the
    // page". The root itself is not searched.
    template <class W = QLabel>
    W *shown(QWidget *root, const QString &name) {
        // Lets pending events run first, so that widgets rebuilt after a state change are the ones
        // found.
        QCoreApplication::processEvents();
        for (auto *widget : root->findChildren<W *>(name))
            if (widget->isVisibleTo(root)) return widget;
        return nullptr;
    }

    // Looks only inside the scroll area's content, so cards elsewhere, such as in a sheet, are not
    // counted.
    QList<SellerPlanCard *> planCards(SubscriptionPage *page) {
        QCoreApplication::processEvents();
        QList<SellerPlanCard *> out;
        for (auto *card : page->scrollArea()->widget()->findChildren<SellerPlanCard *>()) out << card;
        return out;
    }

    // Matches on the card's "tier" property and not on its visible text, so it works in both
    // languages. Null when no card has that tier.
    SellerPlanCard *cardOf(SubscriptionPage *page, const QString &tier) {
        for (auto *card : planCards(page))
            if (card->property("tier").toString() == tier) return card;
        return nullptr;
    }

    // Opens the upgrade sheet of `tier`, picks the interval and continues; an unpaid invoice's
    // question, when the page has one, is answered with `replace`.
    void upgrade(SubscriptionPage *page, const QString &tier, const QString &interval, bool replace = true) {
        // Read before continuing, because the upgrade itself creates an unpaid invoice. Read
        // afterwards, it could be true for an upgrade that never raised the question, and the
        // helper would look for a dialog that does not exist.
        const bool unpaid = page->cubit()->state().status && page->cubit()->state().status->pendingInvoice;
        continueToUpgrade(page, tier, interval);
        if (!unpaid) return;
        auto *question = openSheetNamed(QStringLiteral("ActionConfirmDialog"));
        ASSERT_TRUE(question);
        question->content()->findChild<QPushButton *>(replace ? QStringLiteral("actionConfirm") : QStringLiteral("actionCancel"))->click();
    }
    // Goes as far as the sheet's continue button and leaves any question unanswered, for tests
    // that inspect that question themselves. The tier's card must have an action button, which the
    // free plan's card lacks when Pro is current.
    void continueToUpgrade(SubscriptionPage *page, const QString &tier, const QString &interval) {
        auto *card = cardOf(page, tier);
        ASSERT_TRUE(card && card->actionButton());
        card->actionButton()->click();
        auto *sheet = openSheetNamed(QStringLiteral("SellerUpgradeSheet"));
        ASSERT_TRUE(sheet);
        // Ends the opening animation so that the options are in their final place before the mouse
        // click.
        sheet->finishAnimationForTesting();
        auto *content = static_cast<SellerUpgradeSheet *>(sheet->content());
        // Anything other than "year" clicks the month option; the check after it catches an
        // interval that was not really chosen.
        QTest::mouseClick(interval == QLatin1String("year") ? content->yearOption() : content->monthOption(), Qt::LeftButton, {},
                          QPoint(30, 20));
        EXPECT_EQ(content->interval(), interval);
        content->continueButton()->click();
    }

    // Counts sheets by the object name of their content. A sheet that is already closing does not
    // count even if its widget still exists, so waiting for 0 does not depend on when it is
    // deleted.
    int openSheets(const QString &name) {
        QCoreApplication::processEvents();
        int n = 0;
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == name) ++n;
        return n;
    }

    // Each matching request overwrites the one before, so the last one wins. An empty result is
    // how tests show that no upgrade was sent.
    QByteArray lastUpgradeBody() {
        QByteArray body;
        for (const auto &request : standin.requests())
            if (request.method == QLatin1String("POST") && request.path.endsWith(QLatin1String("seller/subscription/upgrade"))) body = request.body;
        return body;
    }

    QStringList messages() { return testing_support::shownMessages(host); }
    // PP01's invoices at the stand-in: reference to status.
    QMap<QString, QString> invoiceStatuses() {
        // Looking up a reference that is not in the map gives an empty string, which matches no
        // expected status, so a missing invoice fails the comparison too.
        QMap<QString, QString> out;
        for (const auto &invoice : standin.server().backend().documents().findBy(
                 standin::seed::kStorePlanInvoices, QStringLiteral("store_id"), demo::storePhnomPenhId().toStdString()))
            out.insert(QString::fromStdString(invoice.at("reference").get<std::string>()),
                       QString::fromStdString(invoice.at("status").get<std::string>()));
        return out;
    }
};

// Walks both answers to the question in turn on the same page: keeping the invoice must leave
// everything as it was, which is what lets the second half start from the same unpaid invoice.
TEST_F(SellerPlanScreens, UpgradingOverAnUnpaidInvoiceAsksFirstNamingIt) {
    setPlan({{"tier", "basic"}, {"status", "active"}});
    auto *page = openPage();
    // The test rests on an invoice already in the seeded data; without it no question would be
    // asked and the rest would mean nothing.
    ASSERT_TRUE(page->cubit()->state().status->pendingInvoice);
    ASSERT_EQ(invoiceStatuses().value(QStringLiteral("ABA-2026-1001")), QStringLiteral("pending"));

    // Kept: nothing is asked of the server and the invoice stays payable.
    continueToUpgrade(page, QStringLiteral("premium"), QStringLiteral("month"));
    auto *question = openSheetNamed(QStringLiteral("ActionConfirmDialog"));
    ASSERT_TRUE(question);
    // All the labels are joined, so the test requires the reference, amount and payment method to
    // be said somewhere without fixing which label says them.
    QStringList texts;
    for (auto *label : question->content()->findChildren<QLabel *>()) texts << label->text();
    const QString said = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("ABA-2026-1001"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("$9.99"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("bank transfer"))) << said.toStdString();
    question->content()->findChild<QPushButton *>(QStringLiteral("actionCancel"))->click();
    // Waiting for the dialog to go gives the cancel answer time to take effect before the checks
    // that nothing happened.
    ASSERT_TRUE(waitUntil([&] { return openSheets(QStringLiteral("ActionConfirmDialog")) == 0; }));
    EXPECT_TRUE(lastUpgradeBody().isEmpty());
    EXPECT_EQ(invoiceStatuses().value(QStringLiteral("ABA-2026-1001")), QStringLiteral("pending"));
    EXPECT_EQ(openSheets(QStringLiteral("SellerInvoiceSheet")), 0);

    // Replaced on purpose: the old invoice is cancelled and the new one shown.
    upgrade(page, QStringLiteral("premium"), QStringLiteral("month"), true);
    auto *invoiceSheet = openSheetNamed(QStringLiteral("SellerInvoiceSheet"));
    ASSERT_TRUE(invoiceSheet);
    EXPECT_EQ(invoiceStatuses().value(QStringLiteral("ABA-2026-1001")), QStringLiteral("cancelled"));
    // A different reference shows that the page took up the new invoice and is not still holding
    // the cancelled one.
    EXPECT_NE(page->cubit()->state().status->pendingInvoice->reference, QStringLiteral("ABA-2026-1001"));
}

TEST_F(SellerPlanScreens, PlanCatalogueUpgradeAndOneInvoiceSheet) {
    // The far-off end keeps the period running whatever day the test runs. Noon UTC falls on the
    // same calendar day in zones from UTC-12 to just short of UTC+12, so the expected 01 Jul holds
    // in local time there as well.
    setPlan({{"tier", "pro"}, {"status", "active"}, {"auto_renew", true}, {"current_period_end", "2099-07-01T12:00:00.000Z"}});
    auto *page = openPage();
    EXPECT_EQ(page->currentBody()->objectName(), QStringLiteral("sellerPlanRefresher"));
    EXPECT_EQ(shown(page, QStringLiteral("currentPlanName"))->text(), QStringLiteral("Pro"));
    EXPECT_EQ(shown(page, QStringLiteral("periodText"))->text(), QStringLiteral("Renews on 01 Jul 2099"));
    EXPECT_TRUE(shown<QPushButton>(page, QStringLiteral("cancelRenewalButton")));
    EXPECT_FALSE(shown<QWidget>(page, QStringLiteral("SellerPastDueBanner")));
    const auto &status = *page->cubit()->state().status;
    // Searched from within the products meter, so that another meter's figure cannot be picked up
    // by name.
    EXPECT_EQ(shown(page->findChild<QWidget *>(QStringLiteral("productsMeter")), QStringLiteral("usageFigure"))->text(),
              QString::number(status.usage.products) + QStringLiteral(" / 500"));

    ASSERT_EQ(planCards(page).size(), 4);
    struct Expected {
        const char *tier;
        const char *price;
        const char *action;  // "" for none
        bool current;
    };
    // With Pro as the current plan, the tier below it offers no button, its own button is there
    // but disabled, and the tiers above offer an upgrade.
    const Expected expected[] = {{"basic", "Free", "", false},
                                 {"pro", "$9.99", "Current plan", true},
                                 {"premium", "$29.99", "Upgrade to Premium", false},
                                 {"enterprise", "$99.00", "Upgrade to Enterprise", false}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.tier);
        auto *card = cardOf(page, QString::fromLatin1(e.tier));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->isCurrent(), e.current);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("planPrice"))->text(), QString::fromLatin1(e.price));
        // A card without a button is compared as an empty string, which equals the "" in the
        // table, since Qt treats null and empty strings as equal.
        EXPECT_EQ(card->actionButton() ? card->actionButton()->text() : QString(), QString::fromLatin1(e.action));
        if (e.current) EXPECT_FALSE(card->actionButton()->isEnabled());
    }
    EXPECT_TRUE(cardOf(page, QStringLiteral("pro"))->findChild<QLabel *>(QStringLiteral("popularBadge")));

    upgrade(page, QStringLiteral("premium"), QStringLiteral("year"));
    auto *invoiceSheet = openSheetNamed(QStringLiteral("SellerInvoiceSheet"));
    ASSERT_TRUE(invoiceSheet);
    // Parsing and dumping again removes differences in spacing but keeps the comparison textual,
    // so it fixes both keys, their order and the absence of further fields.
    EXPECT_EQ(Json::parse(lastUpgradeBody().toStdString()).dump(), R"({"tier":"premium","interval":"year"})");
    auto *invoice = static_cast<SellerInvoiceSheet *>(invoiceSheet->content());
    const auto &now = page->cubit()->state();
    ASSERT_TRUE(now.status && now.status->pendingInvoice);
    // The new-invoice mark is already cleared while the sheet is open. That is what keeps a later
    // redraw from opening the sheet a second time.
    EXPECT_FALSE(now.justCreatedInvoice);
    EXPECT_EQ(invoice->referenceLabel()->text(), now.status->pendingInvoice->reference);
    // The yearly price comes from the plan and is not twelve monthly ones: 12 times $29.99 would
    // be $359.88, not $299.00.
    EXPECT_EQ(invoice->findChild<QLabel *>(QStringLiteral("invoiceBody"))->text(),
              QStringLiteral("Pay $299.00 for the PREMIUM plan by bank transfer and quote the reference below."));
    invoice->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), now.status->pendingInvoice->reference);
    EXPECT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Reference copied")); }));
    invoice->gotItButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openSheets(QStringLiteral("SellerInvoiceSheet")) == 0; }));

    // Drawn again later, the page does not open the sheet again; the unpaid invoice's card does.
    testing_support::await(page->cubit()->load());
    EXPECT_EQ(openSheets(QStringLiteral("SellerInvoiceSheet")), 0);
    auto *pending = shown<SellerPendingInvoiceCard>(page, QStringLiteral("SellerPendingInvoiceCard"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->findChild<QLabel *>(QStringLiteral("pendingInvoiceTitle"))->text(), QStringLiteral("Unpaid invoice for PREMIUM"));
    QTest::mouseClick(pending, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(openSheetNamed(QStringLiteral("SellerInvoiceSheet")));
    openSheetNamed(QStringLiteral("SellerInvoiceSheet"))->closeWith();
    ASSERT_TRUE(waitUntil([&] { return openSheets(QStringLiteral("SellerInvoiceSheet")) == 0; }));

    // Stopping the renewal: the period now ends, and the button goes.
    shown<QPushButton>(page, QStringLiteral("cancelRenewalButton"))->click();
    auto *dialog = openSheetNamed(QStringLiteral("SellerCancelRenewalDialog"));
    ASSERT_TRUE(dialog);
    dialog->content()->findChild<QPushButton *>(QStringLiteral("confirmCancelRenewal"))->click();
    // Waits on the state, not the dialog, because the texts checked next follow from autoRenew
    // turning false.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().status->autoRenew; }));
    EXPECT_EQ(shown(page, QStringLiteral("periodText"))->text(), QStringLiteral("Ends on 01 Jul 2099"));
    EXPECT_FALSE(shown<QPushButton>(page, QStringLiteral("cancelRenewalButton")));
}

// Two clients work on one server here: the page as the seller and a second repository as the
// administrator. The page has to be reloaded after each of the administrator's changes before it
// is checked.
TEST_F(SellerPlanScreens, TiersTheAdministratorGivesShowOnThePage) {
    // The administrator works from a session of their own.
    auto adminSession = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                      std::make_shared<testing_support::InMemoryPreferences>());
    auto config = AppConfig::defaults();
    config.apiBaseUrl = standin.baseUrl();
    config.appToken = standin.appToken();
    auto adminApi = std::make_shared<ApiClient>(adminSession, config);
    auth::AuthRepositoryImpl adminAuth(adminApi);
    const auto account = demo::admin();
    // Logs in first and stores the result in the administrator's session. The client was built on
    // that session, so the calls made through admin below carry this login.
    testing_support::await(adminSession->setAuth(testing_support::await(adminAuth.login({account.identifier, account.password, std::nullopt}))));
    AdminSubscriptionRepositoryImpl admin(adminApi);

    auto *page = openPage();
    upgrade(page, QStringLiteral("enterprise"), QStringLiteral("month"));
    auto *sheet = openSheetNamed(QStringLiteral("SellerInvoiceSheet"));
    ASSERT_TRUE(sheet);
    // Copied out before the sheet closes, because the label goes with the sheet.
    const QString reference = static_cast<SellerInvoiceSheet *>(sheet->content())->referenceLabel()->text();
    sheet->closeWith();
    const auto pending = testing_support::await(admin.listPendingInvoices());
    // Found by reference and not by position, as other invoices may be waiting in the same list.
    const auto listed = std::find_if(pending.begin(), pending.end(), [&](const auto &p) { return p.reference == reference; });
    ASSERT_NE(listed, pending.end());
    testing_support::await(admin.confirmInvoice(listed->id));
    testing_support::await(page->cubit()->load());
    EXPECT_EQ(shown(page, QStringLiteral("currentPlanName"))->text(), QStringLiteral("Enterprise"));
    EXPECT_TRUE(cardOf(page, QStringLiteral("enterprise"))->isCurrent());
    EXPECT_FALSE(shown<QWidget>(page, QStringLiteral("SellerPendingInvoiceCard")));

    // Sets the tier directly, with no invoice, and moves it down from Enterprise, which shows that
    // the page follows the stored tier in either direction.
    testing_support::await(admin.setTier(demo::storePhnomPenhId(), QStringLiteral("premium"), QStringLiteral("year"), std::nullopt));
    testing_support::await(page->cubit()->load());
    EXPECT_EQ(shown(page, QStringLiteral("currentPlanName"))->text(), QStringLiteral("Premium"));
    EXPECT_TRUE(cardOf(page, QStringLiteral("premium"))->isCurrent());
    EXPECT_FALSE(cardOf(page, QStringLiteral("enterprise"))->isCurrent());
}

TEST_F(SellerPlanScreens, CurrentPlanAndOverdueTextsFollowTheStatus) {
    // Empty strings stand for widgets that must not be on the page, since a missing label is read
    // as an empty text below.
    struct Case {
        const char *name;
        Json fields;
        const char *planName;
        const char *pastDue;  // "" when no banner
        bool cancelButton;
        const char *period;   // "" when none
    };
    // The grace date is the period's end plus seven days: 26 Feb 2099 gives 05 Mar, as that
    // February has 28 days. Without an end there is no date to name, so the text is more general.
    // The free tier offers no cancel button even with auto_renew set, while a tier the page does
    // not know shows its name in capitals and can still be cancelled.
    const Case cases[] = {
        {"overdue without a grace date", {{"tier", "pro"}, {"status", "past_due"}, {"auto_renew", false}, {"current_period_end", nullptr}},
         "Pro", "Your plan payment is overdue. Pay the invoice to keep your plan's features.", false, ""},
        // Overdue ahead of its period's end, so the clock keeps it in its grace days.
        {"overdue with a grace date", {{"tier", "pro"}, {"status", "past_due"}, {"auto_renew", false}, {"current_period_end", "2099-02-26T12:00:00.000Z"}},
         "Pro", "Your plan payment is overdue. Pay by 05 Mar to keep your plan's features.", false, "Ends on 26 Feb 2099"},
        {"free tier renewing", {{"tier", "basic"}, {"status", "active"}, {"auto_renew", true}, {"current_period_end", nullptr}},
         "Basic", "", false, ""},
        {"unknown tier", {{"tier", "gold"}, {"status", "active"}, {"auto_renew", true}, {"current_period_end", nullptr}},
         "GOLD", "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setPlan(c.fields);
        auto *page = openPage();
        EXPECT_EQ(shown(page, QStringLiteral("currentPlanName"))->text(), QString::fromUtf8(c.planName));
        auto *banner = shown(page, QStringLiteral("pastDueText"));
        EXPECT_EQ(banner ? banner->text() : QString(), QString::fromUtf8(c.pastDue));
        EXPECT_EQ(shown<QPushButton>(page, QStringLiteral("cancelRenewalButton")) != nullptr, c.cancelButton);
        auto *period = shown(page, QStringLiteral("periodText"));
        EXPECT_EQ(period ? period->text() : QString(), QString::fromUtf8(c.period));
        // One card is current for a known tier. "gold" is not in the catalogue, so its count must
        // be 0.
        int current = 0;
        for (auto *card : planCards(page)) current += card->isCurrent() ? 1 : 0;
        EXPECT_EQ(current, QLatin1String(c.planName) == QLatin1String("GOLD") ? 0 : 1);
        // The page is removed before the next case, so each one is read by a new page from the
        // newly stored plan.
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

// A period whose end has gone by reads as ended, and usage over the plan's limit is said in
// words, in both languages.
TEST_F(SellerPlanScreens, AnEndedPeriodAndUsageOverTheLimitAreSaid) {
    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    // Ends are reckoned from the present moment, so the cases hold on whatever day the test runs.
    const auto endIn = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + ms, Qt::UTC); };
    struct Case {
        const char *name;
        const char *language;
        const char *tier;
        qint64 end;  // from now
        const char *ended;     // the period's words before the date
        const char *planEnded;  // "" when not shown
        bool pastDue;
        int limit;
    };
    // All rows are stored as active, so the differences come from the dates and the tier. Two days
    // after the end Pro is within its seven grace days and shows the overdue banner; ten days
    // after, the banner gives way to the ended text. The free tier shows neither, only the past
    // date.
    const Case cases[] = {
        {"free tier, its old period ten days gone", "en", "basic", -10 * day, "Ended on ", "", false, 50},
        {"the same in Khmer", "km", "basic", -10 * day, "បានបញ្ចប់នៅថ្ងៃ ", "", false, 50},
        {"Pro past its grace days", "en", "pro", -10 * day, "Ended on ",
         "This plan's period has ended. Choose a plan below to go on with its features.", false, 500},
        {"Pro in its grace days", "en", "pro", -2 * day, "Ended on ", "", true, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useLanguage(QLatin1String(c.language));
        // Worked out once, so the stored end and the expected text come from the same moment.
        const QDateTime end = endIn(c.end);
        setPlan({{"tier", c.tier}, {"status", "active"}, {"auto_renew", false},
                 {"current_period_end", standin::isoUtc(end.toMSecsSinceEpoch()).toStdString()}});
        auto *page = openPage();
        // The expected date is made with sellerPlanDate after the language is switched, so it
        // follows that language. This checks which date is shown, not how dates are formatted.
        EXPECT_EQ(shown(page, QStringLiteral("periodText"))->text(), QString::fromUtf8(c.ended) + sellerPlanDate(end));
        auto *ended = shown(page, QStringLiteral("planEndedText"));
        EXPECT_EQ(ended ? ended->text() : QString(), QString::fromUtf8(c.planEnded));
        EXPECT_EQ(shown<QWidget>(page, QStringLiteral("SellerPastDueBanner")) != nullptr, c.pastDue);

        const int products = page->cubit()->state().status->usage.products;
        // More than 50 products are needed for the free tier's rows to reach the over-limit branch
        // below.
        ASSERT_GT(products, 50) << "the demo store holds more products than the free plan allows";
        auto *meter = page->findChild<SellerUsageMeter *>(QStringLiteral("productsMeter"));
        EXPECT_EQ(meter->figure()->text(), QStringLiteral("%1 / %2").arg(products).arg(c.limit));
        auto *words = shown(meter, QStringLiteral("usageOverText"));
        // Being exactly at the limit is not over it: 50 of 50 shows no words, while 51 of 50 reads
        // as over the limit of 50 by 1.
        if (products <= c.limit) {
            EXPECT_FALSE(words);
        } else {
            ASSERT_TRUE(words);
            const QString expected = QLatin1String(c.language) == QLatin1String("km")
                                         ? QStringLiteral("លើសដែនកំណត់ %1 របស់គម្រោងនេះចំនួន %2។").arg(c.limit).arg(products - c.limit)
                                         : QStringLiteral("Over this plan's limit of %1 by %2.").arg(c.limit).arg(products - c.limit);
            EXPECT_EQ(words->text(), expected);
        }
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

// The question before replacing an unpaid invoice shows its buttons' whole text, at 800 and
// 1280 pixels in both languages; the confirm button's tip names the invoice it cancels.
TEST_F(SellerPlanScreens, ReplacingAnInvoiceAsksWithButtonsThatFitTheirText) {
    // Kept in a named variable so that it lives to the end of the test; a temporary would be gone
    // before the first page opens.
    const testing_support::AppLookScope look;
    setPlan({{"tier", "basic"}, {"status", "active"}});
    for (const char *language : {"en", "km"}) {
        useLanguage(QLatin1String(language));
        for (const int width : {800, 1280}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(width));
            auto *page = openPage(QSize(width, 800));
            ASSERT_TRUE(page->cubit()->state().status->pendingInvoice);
            continueToUpgrade(page, QStringLiteral("premium"), QStringLiteral("month"));
            // A QPointer, because the sheet may be deleted once it is answered. It then turns
            // null, which the wait below accepts as closed.
            QPointer<ModalSheet> question = openSheetNamed(QStringLiteral("ActionConfirmDialog"));
            ASSERT_TRUE(question);
            // Sizes and positions are measured next, so the animation has to be over and the
            // layout settled.
            question->finishAnimationForTesting();
            QCoreApplication::processEvents();
            EXPECT_EQ(testing_support::clippedControls(question->content()), QStringList());
            auto *confirm = question->content()->findChild<QPushButton *>(QStringLiteral("actionConfirm"));
            EXPECT_TRUE(confirm->toolTip().contains(QStringLiteral("ABA-2026-1001"))) << confirm->toolTip().toStdString();
            for (auto *button : question->content()->findChildren<QPushButton *>())
                EXPECT_TRUE(question->content()->rect().contains(button->geometry())) << button->objectName().toStdString();
            question->content()->findChild<QPushButton *>(QStringLiteral("actionCancel"))->click();
            ASSERT_TRUE(waitUntil([&] { return question.isNull() || question->isClosing(); }));
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
    // Checked once after all four rounds: each was answered with cancel, so no upgrade may have
    // been sent in any of them.
    EXPECT_TRUE(lastUpgradeBody().isEmpty());
}

// Builds the meter directly, so it needs no server, session or page.
struct SellerUsageMeterLook : testing_support::ShippedEnglishTest {};

TEST_F(SellerUsageMeterLook, FigureFillAndColour) {
    struct Case {
        const char *name;
        int used;
        std::optional<int> limit;
        double fill;
        QColor bar;
        const char *figure;
        bool orangeFigure;
    };
    const QColor green(0x4C, 0xAF, 0x50), orange(0xFF, 0x98, 0x00);
    // The fill is used divided by limit, capped at full: 150 of 100 would be 1.5 and is drawn as
    // 1.0. A limit of 0 gives an empty bar instead of a division by zero, and no limit gives a
    // fixed 0.12. The bar is green at 0 and 0.12, the primary colour at 0.5 and orange from the
    // 0.8 row on.
    const Case cases[] = {
        {"limit 0", 0, 0, 0.0, green, "0 / 0", false},
        {"unlimited", 7, std::nullopt, 0.12, green, "7 / Unlimited", false},
        {"80 of 100", 80, 100, 0.8, orange, "80 / 100", true},
        {"over the limit", 150, 100, 1.0, orange, "150 / 100", true},
        {"half", 50, 100, 0.5, sellerPrimaryColor(), "50 / 100", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlanUsage usage;
        usage.products = c.used;
        usage.productLimit = c.limit;
        // The ratio comes from PlanUsage, so the numbers are tested through both the calculation
        // and the drawing.
        SellerUsageMeter meter(QChar(0xE1A1), QStringLiteral("Products"), c.used, c.limit, usage.productRatio());
        EXPECT_DOUBLE_EQ(meter.fill(), c.fill);
        EXPECT_EQ(meter.barColor(), c.bar);
        EXPECT_EQ(meter.figure()->text(), QString::fromUtf8(c.figure));
        // The figure's warning colour is a darker orange than the bar's, so it is looked for
        // separately in the style sheet.
        EXPECT_EQ(meter.figure()->styleSheet().contains(QLatin1String("#EF6C00")), c.orangeFigure);
    }
}

// Once a plan is on screen, a failure is told in a message and the plan stays, unlike a failed
// first load, which takes over the page's body.
TEST_F(SellerPlanScreens, FailuresShowWhileAPlanIsOnScreen) {
    setPlan({{"tier", "pro"}, {"status", "active"}, {"auto_renew", true}});
    auto *page = openPage();
    // Kept to compare by identity later: the same pointer means the body was neither replaced nor
    // rebuilt.
    QWidget *list = page->currentBody();

    // The wrapper throws before it counts the upgrade, so upgrades is still 0 after this refusal.
    // The reload failure set further down therefore begins only once the second attempt has gone
    // through.
    flaky->failUpgrade = true;
    upgrade(page, QStringLiteral("premium"), QStringLiteral("month"));
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("The plan cannot be bought now")); }));
    EXPECT_EQ(page->currentBody(), list);
    EXPECT_EQ(openSheets(QStringLiteral("SellerInvoiceSheet")), 0);

    // The upgrade goes through but the status cannot be read after it: the invoice still shows,
    // so the seller pays it rather than asking again.
    flaky->failUpgrade = false;
    flaky->failReloadAfterUpgrade = true;
    upgrade(page, QStringLiteral("premium"), QStringLiteral("month"));
    auto *sheet = openSheetNamed(QStringLiteral("SellerInvoiceSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(static_cast<SellerInvoiceSheet *>(sheet->content())->referenceLabel()->text().isEmpty());
    EXPECT_TRUE(page->cubit()->state().error.has_value());
    EXPECT_TRUE(waitUntil([&] { return messages().contains(*page->cubit()->state().error); }));
    // The failed reload must still end the submission, or the page would stay busy.
    EXPECT_FALSE(page->cubit()->state().isSubmitting);
    sheet->closeWith();
    // Has to be switched off again, because upgrades stays at 1 and every later status read would
    // throw.
    flaky->failReloadAfterUpgrade = false;

    // A renewal stop the server refuses.
    setPlan({{"tier", "basic"}});
    // The tier was changed only at the server and the page was not reloaded, so it still shows Pro
    // with its cancel button. That is how a request the server refuses can be sent from the page
    // at all.
    shown<QPushButton>(page, QStringLiteral("cancelRenewalButton"))->click();
    auto *dialog = openSheetNamed(QStringLiteral("SellerCancelRenewalDialog"));
    ASSERT_TRUE(dialog);
    dialog->content()->findChild<QPushButton *>(QStringLiteral("confirmCancelRenewal"))->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("The free plan does not renew")); }));
    EXPECT_EQ(page->currentBody(), list);
}

TEST_F(SellerPlanScreens, FirstLoadFailingShowsTheRetry) {
    // Set before the page opens, as its first load starts with it.
    flaky->failReads = true;
    auto *page = openPage(QSize(1440, 900), false);
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().error.has_value(); }));
    EXPECT_EQ(page->currentBody()->objectName(), QStringLiteral("SellerErrorRetry"));
    EXPECT_EQ(shown(page, QStringLiteral("sellerPlanError"))->text(), *page->cubit()->state().error);
    // With no plan to keep on screen, the error is told in the body alone and not a second time as
    // a message.
    EXPECT_TRUE(messages().isEmpty());
    // Cleared before the retry is clicked, so that the second load can succeed.
    flaky->failReads = false;
    shown<QPushButton>(page, QStringLiteral("sellerPlanRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().status.has_value(); }));
    EXPECT_EQ(page->currentBody()->objectName(), QStringLiteral("sellerPlanRefresher"));
    EXPECT_EQ(planCards(page).size(), 4);
}

// Answers that arrive after the page is gone must do no harm. It is tried for the first load and
// for an upgrade, the two points where the page waits on the server.
TEST_F(SellerPlanScreens, PageRemovedWhileItsRequestsAreHeld) {
    // Held before the page is pushed, so that its status request is caught and the loader stays
    // up.
    standin.holdAnswers(QStringLiteral("seller/subscription/status"));
    auto *page = openPage(QSize(1440, 900), false);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(page->currentBody()->objectName(), QStringLiteral("sellerPlanLoader"));
    // Turns null when the page is destroyed, which proves it is really gone before the answer is
    // let through.
    QPointer<QWidget> gone = page;
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(gone.isNull());
    standin.releaseHeldAnswers();
    // The condition is never true, so this simply runs the event loop for 200 ms, time for the
    // late answer to arrive. Its result is of no interest.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));

    // Gone while an upgrade request is held.
    page = openPage();
    // Held only after the page has loaded, so that the upgrade is the request left waiting.
    standin.holdAnswers(QStringLiteral("seller/subscription/upgrade"));
    upgrade(page, QStringLiteral("enterprise"), QStringLiteral("month"));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->cubit()->state().isSubmitting);
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    standin.releaseHeldAnswers();
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    // The late answer brings a new invoice, but with its page gone it must not open a sheet over
    // whatever is on screen now.
    EXPECT_EQ(openSheets(QStringLiteral("SellerInvoiceSheet")), 0);
}

TEST_F(SellerPlanScreens, Screenshots) {
    setPlan({{"tier", "pro"}, {"status", "past_due"}, {"auto_renew", true}, {"current_period_end", "2026-02-26T12:00:00.000Z"}});
    // Made through a plain repository before any page opens, so that every page in the loops finds
    // an unpaid invoice to show.
    testing_support::await(SubscriptionRepositoryImpl(api).requestUpgrade(QStringLiteral("premium"), QStringLiteral("year")));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(600, 1000)}) {
            // Gives names such as seller_plan_1440x900_en.png, so that no size or language
            // overwrites another.
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            auto *page = openPage(size);
            ASSERT_TRUE(shown<QWidget>(page, QStringLiteral("SellerPendingInvoiceCard")));
            screenshot(QStringLiteral("seller_plan_") + suffix);
            page->scrollArea()->ensureWidgetVisible(planCards(page).last());
            screenshot(QStringLiteral("seller_plan_catalogue_") + suffix);
            // Opened directly and not by a click, as the page may be scrolled away from the
            // invoice's card.
            page->openInvoice(*page->cubit()->state().status->pendingInvoice);
            auto *sheet = openSheetNamed(QStringLiteral("SellerInvoiceSheet"));
            ASSERT_TRUE(sheet);
            sheet->finishAnimationForTesting();
            screenshot(QStringLiteral("seller_plan_invoice_") + suffix);
            sheet->closeWith();
            ASSERT_TRUE(waitUntil([&] { return openSheets(QStringLiteral("SellerInvoiceSheet")) == 0; }));
            // The upgrade sheet is taken at the wide size only, which makes four pictures per
            // language there and three at the narrow size, 14 in all.
            if (size.width() == 1440) {
                page->openUpgrade(page->cubit()->state().plans.last());
                auto *upgradeSheet = openSheetNamed(QStringLiteral("SellerUpgradeSheet"));
                ASSERT_TRUE(upgradeSheet);
                upgradeSheet->finishAnimationForTesting();
                screenshot(QStringLiteral("seller_plan_upgrade_") + suffix);
                upgradeSheet->closeWith();
            }
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
}

} // namespace seller_plan_page_test
