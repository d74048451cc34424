// A broadcast's detail: what it shows of a record, a scheduled one cancelled from it against the
// stand-in (the page closes, the history shows it cancelled), a failed cancel that keeps the page
// open with the server's text, the page removed while its cancel is held; and the screenshots of
// the hub, the template editor and a detail.

#include "notification_screens_fixture.h"

#include "backend.h"
#include "core/widgets/custom_text_field.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/history_detail_page.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "feature/platform_notification/presentation/template_editor_page.h"
#include "marketplace_server.h"
#include "support/screen_window.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace platform_notification;
using notification_screens_testing::NotificationScreens;
using testing_support::await;
using testing_support::waitUntil;

namespace history_detail_page_test {

PlatformNotification sentRecord() {
    PlatformNotification n;
    n.id = QStringLiteral("n1");
    n.category = PlatformNotificationCategory::orderPayment;
    // The title lacks Khmer while the message has both languages, so one record covers the
    // fallback: the page is expected to show the English "Your order" above the Khmer message.
    n.title = {.en = QStringLiteral("Your order"), .km = QString()};
    n.message = {.en = QStringLiteral("Paid"), .km = QStringLiteral("បានបង់")};
    // The first button has no text in either language and the second has only English, so just
    // "Track" should reach the preview.
    n.actionButtons = {ActionButton{.id = QStringLiteral("b1"), .text = {}, .deepLink = {}, .icon = {}},
                       ActionButton{.id = QStringLiteral("b2"), .text = {.en = QStringLiteral("Track"), .km = {}}, .deepLink = {}, .icon = {}}};
    n.targetType = PlatformNotificationTarget::both;
    n.isTest = true;
    n.status = PlatformNotificationStatus::partial;
    n.estimatedAudience = 15;
    // The totals stay at zero although the results below add up to 15 delivered and 2 failed. That
    // tells the two sources apart: the rows must follow the totals, the per-app texts the results.
    n.totalRecipients = 0;
    n.totalFailed = 0;
    // Local time keeps the expected "9:05 AM" true in whatever time zone the test runs.
    n.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    // The two app types differ in letter case, "seller" and "Customer", and both must still be
    // turned into a readable app name.
    n.results = {DeliveryResult{.appType = QStringLiteral("seller"), .providerMessageId = {}, .recipients = 10, .failed = 2,
                                .success = false, .error = QStringLiteral("quota")},
                 DeliveryResult{.appType = QStringLiteral("Customer"), .providerMessageId = {}, .recipients = 5, .failed = 0,
                                .success = true, .error = {}}};
    n.error = QStringLiteral("2 devices unreachable");
    return n;
}

struct DetailScreen : NotificationScreens {
    NotificationHubPage *hub = nullptr;

    // A broadcast scheduled a day ahead through the repository.
    PlatformNotification schedule(const QString &title) {
        SendNotificationRequest request;
        request.category = PlatformNotificationCategory::promotional;
        request.title = LocalizedText{.en = title, .km = QStringLiteral("ការផ្សព្វផ្សាយ")};
        request.message = LocalizedText{.en = QStringLiteral("Starts tomorrow"), .km = QStringLiteral("ចាប់ផ្តើមថ្ងៃស្អែក")};
        request.targetType = PlatformNotificationTarget::customer;
        // The future time makes this a scheduled broadcast, which is the one status with a cancel
        // button. A whole day ahead keeps it from falling due while a test runs.
        request.scheduleAt = QDateTime::currentDateTime().addDays(1);
        auto created = await(repository->send(request));
        // Forgets the requests made by this setup, so later counts cover only what follows.
        standin.clearRequests();
        return created;
    }
    // Returns nothing because the ASSERT macros need a void function. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void openHistory() {
        hub = push<NotificationHubPage>(QStringLiteral("/platform-notifications"),
                                        [](QWidget *parent) { return new NotificationHubPage(parent); });
        QTest::mouseClick(hub->tabBar(), Qt::LeftButton, {}, hub->tabBar()->tabRect(NotificationHubPage::historyTab).center());
        ASSERT_TRUE(hub->historyCubit());
        ASSERT_TRUE(waitUntil([&] { return hub->historyList()->mode() == NotificationHubList::Mode::list; }));
    }
    // Clicks the card at the index, which must exist in the list, and waits for the navigator to
    // show a detail. The cast gives null if another page is still current, so callers assert the
    // result before using it.
    HistoryDetailPage *openFirstDetail(int index = 0) {
        QTest::mouseClick(hub->historyList()->cards().at(index), Qt::LeftButton);
        waitUntil([&] { return qobject_cast<HistoryDetailPage *>(navigator->currentPage()) != nullptr; });
        return qobject_cast<HistoryDetailPage *>(navigator->currentPage());
    }
    // Finds the badge by its object name. A missing badge gives an empty text, so the comparison
    // fails instead of the test crashing; the list must hold at least one card.
    QString firstCardStatus() const {
        auto *badge = hub->historyList()->cards().first()->findChild<QLabel *>(QStringLiteral("statusBadge"));
        return badge ? badge->text() : QString();
    }
};

} // namespace history_detail_page_test

using history_detail_page_test::DetailScreen;

TEST(HistoryDetailContent, ShowsTheRecordAsHandedOver) {
    HistoryDetailPage page(history_detail_page_test::sentRecord(), nullptr);
    EXPECT_EQ(page.preview()->appNameLabel()->text(), QStringLiteral("ORVANE MALL")) << "both goes to the customer app";
    EXPECT_EQ(page.preview()->titleLabel()->text(), QStringLiteral("Your order"));
    EXPECT_EQ(page.preview()->messageLabel()->text(), QStringLiteral("បានបង់"));
    ASSERT_EQ(page.preview()->buttonLabels().size(), 1) << "a button without a label is left out";
    EXPECT_EQ(page.preview()->buttonLabels().first()->text(), QStringLiteral("Track"));
    // Order matters here: status, then target, then the test mark.
    EXPECT_EQ(page.badgeTexts(), (QStringList{QStringLiteral("Partial"), QStringLiteral("Both"), QStringLiteral("TEST")}));
    using Row = std::pair<QString, QString>;
    // The whole list is compared, so it also proves what is absent: no "Failed" row for a total of
    // 0 and no "Deep link" row without a link, while "Delivered" stays even at 0.
    EXPECT_EQ(page.rows(), (QList<Row>{{QStringLiteral("Category"), QStringLiteral("Order & Payment")},
                                       {QStringLiteral("Created"), QStringLiteral("Mar 4, 2026 · 9:05 AM")},
                                       {QStringLiteral("Estimated audience"), QStringLiteral("15")},
                                       {QStringLiteral("Delivered"), QStringLiteral("0")}}));
    // A failed count appears only above zero and the error goes on its own line: 10 and 2 with
    // "quota" give two lines, 5 and 0 without an error give just "Delivered: 5".
    EXPECT_EQ(page.resultTexts(), (QList<Row>{{QStringLiteral("Orvane Store (sellers)"), QStringLiteral("Delivered: 10 · Failed: 2\nquota")},
                                              {QStringLiteral("Orvane Mall (customers)"), QStringLiteral("Delivered: 5")}}));
    ASSERT_TRUE(page.errorBox());
    EXPECT_EQ(page.errorBox()->text(), QStringLiteral("2 devices unreachable"));
    EXPECT_EQ(page.cancelButton(), nullptr);

    // Only a scheduled one can be cancelled; every other status shows no button.
    for (const auto status : values<PlatformNotificationStatus>()) {
        // A fresh record on each pass, so that only the status differs between passes.
        auto record = history_detail_page_test::sentRecord();
        record.status = status;
        record.targetType = PlatformNotificationTarget::seller;
        record.isTest = false;
        // A total above zero brings in the "Failed" row, which the checks below expect just before
        // "Deep link".
        record.totalFailed = 3;
        record.deepLink = QStringLiteral("wallet");
        record.error.reset();
        HistoryDetailPage other(record, nullptr);
        EXPECT_EQ(other.cancelButton() != nullptr, status == PlatformNotificationStatus::scheduled) << toString(status).toStdString();
        // Status and target only, as the test mark is switched off above.
        EXPECT_EQ(other.badgeTexts().size(), 2);
        EXPECT_EQ(other.preview()->appNameLabel()->text(), QStringLiteral("ORVANE STORE"));
        EXPECT_EQ(other.rows().last(), (Row{QStringLiteral("Deep link"), QStringLiteral("wallet")}));
        EXPECT_EQ(other.rows().at(other.rows().size() - 2), (Row{QStringLiteral("Failed"), QStringLiteral("3")}));
        EXPECT_EQ(other.errorBox(), nullptr);
    }
}

TEST_F(DetailScreen, ScheduledBroadcastCancelledFromItsDetail) {
    const PlatformNotification scheduled = schedule(QStringLiteral("Water festival"));
    openHistory();
    EXPECT_EQ(firstCardStatus(), QStringLiteral("Scheduled"));
    auto *subtitle = hub->historyList()->cards().first()->findChild<QLabel *>(QStringLiteral("historySubtitle"));
    ASSERT_TRUE(subtitle);
    // Nothing has gone out yet, so the card gives an approximate audience and must not speak of
    // "sent".
    EXPECT_TRUE(subtitle->text().startsWith(QStringLiteral("Customers · ≈"))) << subtitle->text().toStdString();
    EXPECT_FALSE(subtitle->text().contains(QStringLiteral("sent")));
    HistoryDetailPage *page = openFirstDetail();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->notification().id, scheduled.id);
    // Row 0 is the category; for a scheduled record the time it is due takes the place that
    // "Created" has in a sent one.
    EXPECT_EQ(page->rows().at(1).first, QStringLiteral("Scheduled for"));
    ASSERT_TRUE(page->cancelButton());
    EXPECT_EQ(page->cancelButton()->text(), QStringLiteral("Cancel scheduled send"));

    // The button stands in the page's column, below the preview, its words whole.
    QPushButton *button = page->cancelButton();
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
    // indexOf gives -1 for a widget the layout does not manage, so 0 or more proves the button is
    // laid out and not floating over the page.
    EXPECT_GE(button->parentWidget()->layout()->indexOf(button), 0);
    // Both rectangles are mapped to the page's coordinates first; positions relative to different
    // parents could not be compared.
    const QRect buttonRect(button->mapTo(page, QPoint(0, 0)), button->size());
    const QRect previewRect(page->preview()->mapTo(page, QPoint(0, 0)), page->preview()->size());
    EXPECT_FALSE(buttonRect.intersects(previewRect));
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));

    // Asked first, naming the broadcast; keeping it sends nothing.
    const QPointer<QWidget> detail(page);
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(scheduled.title.primary())) << question.toStdString();
    // Runs the pending events, so that a request wrongly started by the refusal can show up before
    // the log is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestsTo("POST", QStringLiteral("history/") + scheduled.id + QStringLiteral("/cancel")).isEmpty());
    EXPECT_TRUE(page->cancelButton()->isEnabled());
    // Must come before the confirmed press, so that the cancel stays unanswered while the button's
    // disabled state is checked.
    standin.holdAnswers(QStringLiteral("/cancel"));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_FALSE(page->cancelButton()->isEnabled()) << "a second press is impossible while it runs";
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    standin.releaseHeldAnswers();
    // The pointer clears itself when the page is destroyed. From here on the raw page pointer must
    // not be used.
    ASSERT_TRUE(gone(detail));
    // Three presses, one request: the first was declined, the second confirmed, and the third fell
    // on a disabled button.
    EXPECT_EQ(requestsTo("POST", QStringLiteral("history/") + scheduled.id + QStringLiteral("/cancel")).size(), 1);
    EXPECT_EQ(navigator->currentPage(), hub);
    EXPECT_EQ(firstCardStatus(), QStringLiteral("Canceled"));
    EXPECT_EQ(hub->historyCubit()->state().cancelingId, std::nullopt);
}

TEST_F(DetailScreen, FailedCancelShowsItsErrorAndThePageStaysOpen) {
    const PlatformNotification scheduled = schedule(QStringLiteral("Already gone"));
    openHistory();
    HistoryDetailPage *page = openFirstDetail();
    ASSERT_TRUE(page && page->cancelButton());
    // Cancelled elsewhere meanwhile: the server refuses a second cancel.
    await(repository->cancelScheduled(scheduled.id));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page->cancelError()->isVisible(); }));
    EXPECT_EQ(navigator->currentPage(), page);
    // An absent error becomes an empty text here, and the next check rules out that both sides
    // match only by being empty.
    EXPECT_EQ(page->cancelError()->text(), hub->historyCubit()->state().error.value_or(QString()));
    EXPECT_FALSE(page->cancelError()->text().isEmpty());
    // The button is usable again after the refusal, so the page is not left stuck as busy.
    EXPECT_TRUE(page->cancelButton()->isEnabled());
    EXPECT_EQ(hub->historyCubit()->state().status, ViewStatus::failure);
    // The hub keeps its entries and shows no failure text.
    EXPECT_EQ(hub->historyList()->mode(), NotificationHubList::Mode::list);
}

TEST_F(DetailScreen, DetailRemovedWhileItsCancelIsHeld) {
    schedule(QStringLiteral("Held cancel"));
    openHistory();
    HistoryDetailPage *page = openFirstDetail();
    ASSERT_TRUE(page && page->cancelButton());
    standin.holdAnswers(QStringLiteral("/cancel"));
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->cancelBusy());
    // Both pages are watched, because returning to the first page removes the detail and the hub
    // beneath it.
    const QPointer<QWidget> detail(page), hubPage(hub);
    navigator->popToFirst();
    ASSERT_TRUE(gone(detail));
    ASSERT_TRUE(gone(hubPage));
    // A count of 1 proves the answer was still held when both pages had gone, so it arrives with
    // neither of them left.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the late answer time to be handled; the depth check then shows that it neither opened
    // nor closed a page.
    QTest::qWait(100);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(DetailScreen, Screenshots) {
    TemplatePayload payload;
    payload.name = QStringLiteral("Weekend flash sale");
    payload.category = PlatformNotificationCategory::promotional;
    payload.title = {.en = QStringLiteral("Flash sale this weekend"), .km = QStringLiteral("ការលក់ពិសេសចុងសប្តាហ៍នេះ")};
    payload.message = {.en = QStringLiteral("Up to 50% off"), .km = QStringLiteral("បញ្ចុះតម្លៃរហូតដល់ ៥០%")};
    payload.actionButtons = {ActionButton{.id = QStringLiteral("btn1"), .text = {.en = QStringLiteral("Shop now"), .km = QStringLiteral("ទិញឥឡូវ")}, .deepLink = {}, .icon = {}}};
    const NotificationTemplate stored = await(repository->createTemplate(payload));
    // The payload is reused: name, category and active flag change, while the texts and the button
    // stay as in the first template.
    payload.name = QStringLiteral("Points reminder");
    payload.category = PlatformNotificationCategory::loyaltyReward;
    payload.isActive = false;
    await(repository->createTemplate(payload));
    schedule(QStringLiteral("Water festival"));
    SendNotificationRequest now;
    // No title or message is set on the request; it points to the stored template by its id.
    now.templateId = stored.id;
    now.targetType = PlatformNotificationTarget::both;
    await(repository->send(now));
    standin.server().backend().advanceClock(60'000);

    for (const char *language : {"en", "km"}) {
        useLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1280, 800), QSize(700, 900)}) {
            // Two languages by two sizes make four passes of four pictures, 16 in all, with
            // endings such as "1280x800_en.png".
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(QLatin1String(language));
            host->resize(size);
            // Each pass needs a new hub, as the previous one is removed at the end of its pass.
            // The language and window size are set before it is built.
            hub = push<NotificationHubPage>(QStringLiteral("/platform-notifications"),
                                            [](QWidget *parent) { return new NotificationHubPage(parent); });
            ASSERT_TRUE(waitUntil([&] { return hub->templatesList()->mode() == NotificationHubList::Mode::list; }));
            QTest::qWait(100);
            screenshot(QStringLiteral("notification_hub_templates_") + suffix);
            QTest::mouseClick(hub->tabBar(), Qt::LeftButton, {}, hub->tabBar()->tabRect(NotificationHubPage::historyTab).center());
            ASSERT_TRUE(waitUntil([&] { return hub->historyList()->mode() == NotificationHubList::Mode::list; }));
            QTest::qWait(100);
            screenshot(QStringLiteral("notification_hub_history_") + suffix);
            // Picks the partial broadcast for the picture. With none it stays at 0, the first
            // card; with several the last one wins.
            int partial = 0;
            const auto &items = hub->historyCubit()->state().items;
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).status == PlatformNotificationStatus::partial) partial = i;
            // An index into the cubit's items is used as a card index, which relies on the list
            // showing its cards in the same order.
            HistoryDetailPage *detail = openFirstDetail(partial);
            ASSERT_TRUE(detail);
            QTest::qWait(100);
            screenshot(QStringLiteral("notification_history_detail_") + suffix);
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
            auto cubit = hub->templateCubit();
            // The cubit and the template are captured by value, so the builder holds its own
            // copies of both.
            auto *editor = push<TemplateEditorPage>(QStringLiteral("/template"), [cubit, stored](QWidget *parent) {
                return new TemplateEditorPage(cubit, stored, parent);
            });
            ASSERT_TRUE(editor);
            QTest::qWait(100);
            screenshot(QStringLiteral("notification_template_editor_") + suffix);
            // Drops the editor and the hub together, so that the next pass starts again from the
            // first page.
            navigator->popToFirst();
            QTest::qWait(50);
        }
    }
}
