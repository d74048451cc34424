#include "backend.h"
#include "marketplace_server.h"
#include "seed/broadcast_audience_seed.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/platform_notification/data/platform_notification_repository_impl.h"
#include "feature/platform_notification/presentation/compose_send_page.h"
#include "feature/platform_notification/presentation/compose_send_widgets.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "feature/platform_notification/presentation/send_cubit.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/manual_refresh_clock.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform_notification;
using testing_support::await;
using testing_support::waitUntil;

namespace compose_send_page_test {

using Json = nlohmann::ordered_json;

// Holds the server side for the whole test and the window side only between openPage and
// closeWindow, so one test can open several windows over the same stored data.
struct ComposeSendScreen : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PlatformNotificationRepositoryImpl> repository;
    // Time for the debounce passes only when a test advances this clock, so no estimate goes out
    // by itself.
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    // Both are set by openPage and cleared by closeWindow. Only the host is deleted there; the
    // navigator is its content and goes with it.
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    // Turns null by itself when the page is deleted, which is how the tests see that it has
    // closed.
    QPointer<ComposeSendPage> page;
    // Counts the `sent` signals of the pages opened in this test.
    int finishedTrue = 0;

    void SetUp() override {
        // The shipped texts are loaded because the tests compare the wording a user sees, such as
        // labels, dialogs and messages.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repository = std::make_shared<PlatformNotificationRepositoryImpl>(api);
        signIn(testing_support::demo::admin());
    }
    void TearDown() override {
        // The window goes first, so its widgets are gone before the service locator is reset and
        // the texts are emptied.
        closeWindow();
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    // Also used in the middle of a test: the open page works through the same session, so its next
    // request goes out under the new account.
    void signIn(const testing_support::demo::Account &account) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, {}}))));
    }

    // The compose page pushed over a first page, its first estimate not yet asked for.
    void openPage(QSize size = QSize(1280, 800)) {
        host = new OverlayHost;
        navigator = new Navigator;
        // Answers any route name with a blank widget. The first page needs no content; it only has
        // to lie under the compose page, so that this one can be popped.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
        // The send cubit gets the manual clock, which puts its debounce in the hands of the test.
        auto send = std::make_shared<SendCubit>(repository, clock);
        auto templates = std::make_shared<TemplateCubit>(repository);
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/platform-notifications/compose"), {}},
                                  [this, send, templates](QWidget *parent) {
                                      auto *built = new ComposeSendPage(send, templates, parent);
                                      // The page is also the context of the connection, so the
                                      // counter is no longer touched once the page is gone.
                                      QObject::connect(built, &ComposeSendPage::sent, built, [this] { ++finishedTrue; });
                                      return built;
                                  }});
        page = qobject_cast<ComposeSendPage *>(navigator->currentPage());
        ASSERT_TRUE(page);
        // The picker offers the loaded templates, so a test may choose one only after this load
        // has succeeded.
        ASSERT_TRUE(waitUntil([&] { return page->templateCubit()->state().status == ViewStatus::success; }));
        settle();
    }
    void closeWindow() {
        delete host;
        host = nullptr;
        navigator = nullptr;
        QCoreApplication::processEvents();
    }
    // Layout requests are delivered first and the other events after them, so visibility and
    // positions are up to date before the next click or check.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // Matches by the end of the path, in the order the server lists its requests, so `last()` is
    // the newest.
    QList<standin::RecordedRequest> posts(const QString &suffix) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(suffix)) found << r;
        return found;
    }
    static Json bodyOf(const standin::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }
    // Lets the debounce run out and waits for the estimate it asked for.
    void runEstimate() {
        // Advances by the full debounce, which makes a pending estimate due whenever it was asked
        // for, then waits for the real answer from the server.
        clock->advance(SendCubit::kEstimateDebounceMs);
        ASSERT_TRUE(waitUntil([&] { return !page->sendCubit()->state().estimating; }));
    }

    // Null is checked first, so a control that was not found is a test failure and not a crash in
    // mouseClick.
    void click(QAbstractButton *button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // A control of a sheet still open: a closed one may linger until it is deleted.
    template <class T>
    T *openSheetChild(const QString &name) const {
        // Gives the first match by name and type, or null. Callers poll with that null, either
        // until a sheet has opened or until it has gone.
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing())
                if (auto *found = sheet->findChild<T *>(name)) return found;
        return nullptr;
    }
    QPushButton *overlayButton(const QString &name) const { return openSheetChild<QPushButton>(name); }
    // Selecting everything first makes the keys replace the old text. Real key events also run the
    // field's handling of each key, which setText would skip.
    void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void typeText(QPlainTextEdit *field, const QString &text) { field->setPlainText(text); }
    // Only the English halves are filled; tests that look at the Khmer side rely on it staying
    // empty.
    void fillInline() {
        type(page->titleEnField(), QStringLiteral("Water festival"));
        typeText(page->messageEnField(), QStringLiteral("Everything 20% off this weekend"));
    }
    void chooseTemplate(const QString &name) {
        auto *picker = page->templatePicker();
        const int index = picker->findText(name);
        // findText gives -1 for an unknown name, and index 0 is not accepted as a template either,
        // so a real choice starts at 1.
        ASSERT_GE(index, 1) << name.toStdString();
        picker->setCurrentIndex(index);
        // QComboBox emits `activated` only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        Q_EMIT picker->activated(index);
        settle();
    }
    // Presses Send and waits for the confirmation; its body text.
    QString pressSendAndReadDialog() {
        click(page->sendButton());
        // ASSERT macros need a function that returns void, so here an empty string stands for a
        // dialog that did not appear.
        if (!waitUntil([&] { return overlayButton(QStringLiteral("composeSendConfirm")) != nullptr; })) return {};
        QStringList texts;
        QWidget *sheet = ModalSheet::of(overlayButton(QStringLiteral("composeSendConfirm")));
        if (!sheet) return {};
        // Joins the texts of all labels in the sheet, so callers can look for the heading and the
        // body in one string.
        for (auto *label : sheet->findChildren<QLabel *>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
    // A seeded customer's account id.
    static QString customerId(int number) {
        // The number is padded to two digits: 1 gives the prefix followed by `01`.
        return QString::fromLatin1(standin::seed::kBroadcastCustomerIdPrefix) + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    }
    QCalendarWidget *openDatePicker() {
        click(page->scheduleRow()->button(QStringLiteral("schedule")));
        // The result of the wait is not checked here; if the picker stays away the function
        // returns null, and the caller has to test for it.
        waitUntil([&] { return openSheetChild<QCalendarWidget>(QStringLiteral("datePickerCalendar")) != nullptr; });
        return openSheetChild<QCalendarWidget>(QStringLiteral("datePickerCalendar"));
    }
    // Covers the second half of scheduling alone. It does not expect a schedule afterwards, so it
    // also serves for a time the page refuses.
    void pickTime(QTime time) {
        ASSERT_TRUE(waitUntil([&] { return openSheetChild<QSpinBox>(QStringLiteral("timePickerHour")); }));
        openSheetChild<QSpinBox>(QStringLiteral("timePickerHour"))->setValue(time.hour());
        openSheetChild<QSpinBox>(QStringLiteral("timePickerMinute"))->setValue(time.minute());
        click(overlayButton(QStringLiteral("timePickerConfirm")));
    }
    // Goes through both sheets, since the time picker opens only after the day is confirmed. The
    // last wait needs the page to hold a schedule, so the day and time given must lie in the
    // future.
    void schedule(QDate day, QTime time) {
        click(page->scheduleRow()->button(QStringLiteral("schedule")));
        ASSERT_TRUE(waitUntil([&] { return openSheetChild<QCalendarWidget>(QStringLiteral("datePickerCalendar")); }));
        openSheetChild<QCalendarWidget>(QStringLiteral("datePickerCalendar"))->setSelectedDate(day);
        click(overlayButton(QStringLiteral("datePickerConfirm")));
        ASSERT_TRUE(waitUntil([&] { return openSheetChild<QSpinBox>(QStringLiteral("timePickerHour")); }));
        openSheetChild<QSpinBox>(QStringLiteral("timePickerHour"))->setValue(time.hour());
        openSheetChild<QSpinBox>(QStringLiteral("timePickerMinute"))->setValue(time.minute());
        click(overlayButton(QStringLiteral("timePickerConfirm")));
        ASSERT_TRUE(waitUntil([&] { return page->scheduleTime().has_value(); }));
    }
};

TEST_F(ComposeSendScreen, ComposedBroadcastIsEstimatedConfirmedSentAndLandsInTheHistoryWithResults) {
    openPage();
    // Before any answer the line reads 0, whereas the confirmation dialog shows a dash in that
    // state.
    EXPECT_EQ(page->estimateLine()->text(), QStringLiteral("≈ 0 recipients"));
    EXPECT_EQ(page->sendButton()->label(), QStringLiteral("Send now"));

    // The first estimate after the debounce: the target alone.
    runEstimate();
    ASSERT_EQ(posts(QStringLiteral("notifications/preview-audience")).size(), 1);
    EXPECT_EQ(bodyOf(posts(QStringLiteral("notifications/preview-audience")).first()), Json({{"target_type", "customer"}}));

    // Three targets within the debounce: one estimate, for the last, which the box then breaks down.
    click(page->targetSelector()->button(QStringLiteral("customer")));
    click(page->targetSelector()->button(QStringLiteral("seller")));
    click(page->targetSelector()->button(QStringLiteral("both")));
    // The clock stands still during the three clicks, so one millisecond short of the debounce the
    // count must still be the 1 from before.
    clock->advance(SendCubit::kEstimateDebounceMs - 1);
    EXPECT_EQ(posts(QStringLiteral("notifications/preview-audience")).size(), 1);
    runEstimate();
    ASSERT_EQ(posts(QStringLiteral("notifications/preview-audience")).size(), 2);
    EXPECT_EQ(bodyOf(posts(QStringLiteral("notifications/preview-audience")).last())["target_type"], "both");
    // A copy of the estimate, kept so that its total can be compared with the dialog text further
    // down.
    const auto estimate = page->sendCubit()->state().estimate;
    ASSERT_TRUE(estimate);
    EXPECT_GT(estimate->customers, 0);
    EXPECT_GT(estimate->sellers, 0);
    EXPECT_EQ(page->estimateLine()->text(), QStringLiteral("≈ %1 recipients  (Customers %2 · Sellers %3)")
                                                .arg(estimate->total)
                                                .arg(estimate->customers)
                                                .arg(estimate->sellers));

    fillInline();
    EXPECT_EQ(page->previewTitle(), QStringLiteral("Water festival"));  // Khmer empty: the English title
    const QString dialog = pressSendAndReadDialog();
    EXPECT_TRUE(dialog.contains(QStringLiteral("Send notification?"))) << dialog.toStdString();
    EXPECT_TRUE(dialog.contains(QStringLiteral("Sending to ≈ %1 recipients (Both). This cannot be undone.").arg(estimate->total)))
        << dialog.toStdString();
    // The question is open but unanswered, so nothing may have been posted yet.
    EXPECT_TRUE(posts(QStringLiteral("notifications/send")).isEmpty());
    click(overlayButton(QStringLiteral("composeSendConfirm")));

    // The page closes itself after a successful send, so a null pointer here means that the answer
    // came back and was taken.
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_EQ(finishedTrue, 1);
    ASSERT_EQ(posts(QStringLiteral("notifications/send")).size(), 1);
    const Json body = bodyOf(posts(QStringLiteral("notifications/send")).first());
    // The whole body is compared: an empty Khmer half goes out as an empty string, while the
    // template, the filters and the schedule are absent because none was chosen. Json is
    // ordered_json in this file, whose objects compare their key order as well.
    EXPECT_EQ(body, Json::parse(R"({"category": "promotional",
        "title": {"en": "Water festival", "km": ""},
        "message": {"en": "Everything 20% off this weekend", "km": ""},
        "target_type": "both", "is_test": false})"));
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(QStringLiteral("Notification sent (Sending)")));

    // The history shows it going out, then, on the stand-in's later clock, with its results.
    auto history = std::make_shared<HistoryCubit>(repository);
    await(history->load());
    ASSERT_FALSE(history->state().items.isEmpty());
    // The newest broadcast comes first in the history, so the first item is the one just sent.
    EXPECT_EQ(history->state().items.first().title.en, QStringLiteral("Water festival"));
    // Ten minutes, or 600000 ms, on the server's clock. The page's debounce clock is a separate
    // one and does not move.
    standin.server().backend().advanceClock(10LL * 60 * 1000);
    await(history->load());
    const PlatformNotification sent = history->state().items.first();
    // Either outcome is accepted, since deliveries to some recipients may fail; what matters is
    // that the broadcast is no longer going out.
    EXPECT_TRUE(sent.status == PlatformNotificationStatus::sent || sent.status == PlatformNotificationStatus::partial)
        << toString(sent).toStdString();
    EXPECT_EQ(sent.results.size(), 2);  // both apps
    EXPECT_GT(sent.totalRecipients, 0);
}

// The filter controls: selection order, the two exclusive order chips, groups hidden by target
// that still count, and the amount read only when it is a number.
TEST_F(ComposeSendScreen, FiltersFollowTheChipsWhateverTheTarget) {
    openPage();
    runEstimate();
    // The chips sit inside the filters section, so it is opened before any of them is clicked.
    click(page->filtersToggle());
    // Kampot is chosen before Battambang on purpose: the body below must keep the order of the
    // clicks, and sorting by name would swap them.
    click(page->provinceChips()->chip(QStringLiteral("Kampot")));
    click(page->provinceChips()->chip(QStringLiteral("Battambang")));
    click(page->tierChips()->chip(QStringLiteral("gold")));
    click(page->orderedChips()->chip(QStringLiteral("Buyers only")));
    // The second chip switches the first one off, and the filter goes from true to false. False is
    // a filter of its own here, different from no filter at all.
    click(page->orderedChips()->chip(QStringLiteral("Never ordered")));
    EXPECT_FALSE(page->orderedChips()->chip(QStringLiteral("Buyers only"))->isChecked());
    EXPECT_EQ(page->filters().hasOrdered, std::optional<bool>(false));
    type(page->minSpentField(), QStringLiteral("12.5"));
    EXPECT_EQ(page->filters().minTotalSpent, std::optional<double>(12.5));

    // The target decides which groups are shown and not which values are held: the provinces go
    // out of sight but stay in the request checked below.
    click(page->targetSelector()->button(QStringLiteral("seller")));
    EXPECT_FALSE(page->provinceChips()->isVisible());
    EXPECT_TRUE(page->storeStatusChips()->isVisible());
    click(page->storeStatusChips()->chip(QStringLiteral("active")));
    runEstimate();
    EXPECT_EQ(bodyOf(posts(QStringLiteral("notifications/preview-audience")).last()), Json::parse(R"({
        "target_type": "seller",
        "filters": {"provinces": ["Kampot", "Battambang"], "loyalty_tiers": ["gold"], "min_total_spent": 12.5,
                    "has_ordered": false, "store_statuses": ["active"]}})"));

    click(page->orderedChips()->chip(QStringLiteral("Never ordered")));  // hidden, still held: off again
    // With neither chip on, the value is unset and not false, so orders no longer matter to the
    // audience.
    EXPECT_EQ(page->filters().hasOrdered, std::nullopt);
    // Text that is no number leaves the filter unset; the amount of 12.5 typed earlier must not
    // linger.
    type(page->minSpentField(), QStringLiteral("abc"));
    EXPECT_EQ(page->filters().minTotalSpent, std::nullopt);
}

// The minimum total spent keeps what is typed key by key, in the active window and in one that is
// not; an amount it cannot take says so under the field, opens the filters on Send and sends
// nothing, never a broadcast to everyone.
TEST_F(ComposeSendScreen, AMinimumSpentThatIsNoAmountStaysWithItsMessageAndSendsNothing) {
    openPage();
    fillInline();
    click(page->filtersToggle());
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    // Each entry fails for its own reason: -5 is a number below zero, `abc` and `12.5.0` are no
    // numbers, and 1.234 has three decimals, which is refused and not rounded to 1.23.
    const struct {
        const char *typed;
        QString message;
    } cases[] = {{"-5", "Enter 0 or more"}, {"abc", invalid}, {"12.5.0", invalid}, {"1.234", "Use at most 2 decimal places"}};
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            QLineEdit *edit = page->minSpentField();
            {
                // The helper lives only in this block, so its effect ends before the window is
                // made active again for the rest of the case.
                testing_support::TypingWindow typing;
                ASSERT_TRUE(typing.enter(active, host, edit));
                testing_support::retypeKeyByKey(edit, QString::fromLatin1(c.typed));
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
                EXPECT_EQ(page->minSpentMessage()->text(), c.message);
            }
            // Both passes go on from an active window, so the steps around Send run under the same
            // conditions.
            QApplication::setActiveWindow(host);
            ASSERT_TRUE(QTest::qWaitForWindowActive(host));
            click(page->filtersToggle());  // closed: Send opens it to show the message
            EXPECT_FALSE(page->minSpentField()->isVisible());
            click(page->sendButton());
            // Send has opened the filters again, which also readies the next case: it types into a
            // visible field and its own click on the toggle closes the section once more.
            EXPECT_TRUE(page->minSpentField()->isVisible());
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(page->minSpentMessage()->text(), c.message);
            // The refusal comes before the question, so there is nothing to confirm by mistake.
            EXPECT_FALSE(overlayButton(QStringLiteral("composeSendConfirm")));
        }
    }
    // Mended with Backspace: the amount as typed goes with the broadcast.
    QLineEdit *edit = page->minSpentField();
    // `12.5x` is one key away from a valid amount, so a single Backspace leaves 12.5 and must
    // clear the message at once.
    testing_support::retypeKeyByKey(edit, QStringLiteral("12.5x"));
    EXPECT_EQ(page->minSpentMessage()->text(), invalid);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(page->minSpentMessage()->text(), QString());
    runEstimate();
    EXPECT_FALSE(pressSendAndReadDialog().isEmpty());
    EXPECT_TRUE(posts(QStringLiteral("notifications/send")).isEmpty());
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return posts(QStringLiteral("notifications/send")).size() == 1; }));
    // The amount goes out as the number 12.5 and not as the typed string.
    EXPECT_EQ(bodyOf(posts(QStringLiteral("notifications/send")).first())["filters"]["min_total_spent"], 12.5);
}

// A template's send and a scheduled test send: the bodies, the button and the dialog.
TEST_F(ComposeSendScreen, TemplateAndScheduledTestSendsPostTheirBodies) {
    // Created before the page opens, so the first load of the templates already has it. One button
    // has only an English label and the other has both, which the preview check needs.
    const auto made = await(repository->createTemplate(TemplatePayload{
        QStringLiteral("Weekend sale"), PlatformNotificationCategory::loyaltyReward,
        LocalizedText{QStringLiteral("Points double"), QString()}, LocalizedText{QStringLiteral("All weekend"), QString()},
        std::nullopt, std::nullopt,
        {ActionButton{QStringLiteral("b1"), LocalizedText{QStringLiteral("Open"), QString()}, std::nullopt, std::nullopt},
         ActionButton{QStringLiteral("b2"), LocalizedText{QStringLiteral("Later"), QStringLiteral("ពេលក្រោយ")}, std::nullopt,
                      std::nullopt}},
        true}));
    openPage();
    // Text typed before a template is chosen must not travel with it: the body checked further
    // down has the template's id and no title or message.
    type(page->titleEnField(), QStringLiteral("typed before"));
    chooseTemplate(QStringLiteral("Weekend sale"));
    EXPECT_FALSE(page->contentBlock()->isVisible());
    EXPECT_EQ(page->previewTitle(), QStringLiteral("Points double"));
    // The preview takes the Khmer label where there is one and falls back to English, even though
    // the page itself is shown in English here.
    EXPECT_EQ(page->previewCard()->content().buttonLabels, QStringList({QStringLiteral("Open"), QStringLiteral("ពេលក្រោយ")}));

    click(page->testModeSwitch());
    EXPECT_EQ(page->estimateLine()->text(), QStringLiteral("Test mode: 0 user(s)"));
    // Splitting at the commas and trimming leaves three ids: the blank entries drop out, but the
    // first customer, named twice, is counted twice.
    page->userIdsField()->setPlainText(QStringLiteral(" %1 , , %2,, %1 ").arg(customerId(1), customerId(2)));
    settle();
    EXPECT_EQ(page->estimateLine()->text(), QStringLiteral("Test mode: 3 user(s)"));
    EXPECT_EQ(page->sendButton()->label(), QStringLiteral("Send test"));
    EXPECT_TRUE(pressSendAndReadDialog().contains(QStringLiteral("Test send to 3 user(s).")));
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    // The ids travel inside `filters`, in the order typed and with the repeated one kept, so the
    // body agrees with the 3 users named in the question.
    EXPECT_EQ(bodyOf(posts(QStringLiteral("notifications/send")).last()), Json::parse(QStringLiteral(R"({
        "template_id": "%1", "target_type": "customer",
        "filters": {"user_ids": ["%2", "%3", "%2"]}, "is_test": true})").arg(made.id, customerId(1), customerId(2)).toStdString()));
    // openPage overwrites the window pointers, so the first window has to be deleted before a
    // second one is opened.
    closeWindow();

    // Inline again, with a schedule tomorrow at 10:00 local time, in test mode.
    openPage();
    fillInline();
    click(page->testModeSwitch());
    page->userIdsField()->setPlainText(customerId(1));
    // Tomorrow is later than any time today, so the schedule is valid at whatever hour the test
    // runs.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    schedule(tomorrow, QTime(10, 0));
    EXPECT_EQ(page->scheduleRow()->value(), QStringLiteral("schedule"));
    EXPECT_EQ(page->scheduleTimeButton()->text(),
              QLocale(QLocale::English).toString(tomorrow, QStringLiteral("MMM d")) + QStringLiteral(", 10:00 AM"));
    // The schedule decides the button's label even though test mode is on; without one it would
    // read `Send test`.
    EXPECT_EQ(page->sendButton()->label(), QStringLiteral("Schedule"));
    EXPECT_TRUE(pressSendAndReadDialog().contains(QStringLiteral("Schedule notification?")));
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    const Json body = bodyOf(posts(QStringLiteral("notifications/send")).last());
    // The expected time is worked out from local time, so the test holds in any time zone. At
    // UTC+7, 10:00 becomes 03:00:00Z; the `Z` is cut off and `.000Z` added, because the body
    // carries milliseconds.
    const QString utc = QDateTime(tomorrow, QTime(10, 0), Qt::LocalTime).toUTC().toString(Qt::ISODate);
    EXPECT_EQ(body["schedule_at"], (utc.chopped(1) + QStringLiteral(".000Z")).toStdString());
    EXPECT_EQ(body["is_test"], true);
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(QStringLiteral("Notification scheduled")));
}

TEST_F(ComposeSendScreen, SendTimeCheckAndPickerCancelsSendNothing) {
    openPage();
    struct Case {
        const char *name;
        QString title, message, userIds;
        bool testMode;
        bool valid;
    };
    // A title of blanks counts as empty, and so does an id list made only of commas and spaces.
    // The id `u1` passes, because the page checks only that an id is there; whether it names
    // someone is for the server to say.
    const QList<Case> cases{
        {"no content", {}, {}, {}, false, false},
        {"blank title", QStringLiteral("   "), QStringLiteral("m"), {}, false, false},
        {"title and message", QStringLiteral("t"), QStringLiteral("m"), {}, false, true},
        {"test mode without ids", QStringLiteral("t"), QStringLiteral("m"), QStringLiteral(" , ,"), true, false},
        {"test mode with an id", QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("u1"), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the Khmer fields are filled, so the valid cases also show that one language is
        // enough.
        page->titleKmField()->setText(c.title);
        page->messageKmField()->setPlainText(c.message);
        page->userIdsField()->setPlainText(c.userIds);
        // A click flips the switch, so it is made only where the case differs from the present
        // state. After the last case test mode is on.
        if (page->testModeSwitch()->isChecked() != c.testMode) click(page->testModeSwitch());
        EXPECT_EQ(page->validate(), c.valid);
    }
    // Clearing the title makes the last, valid case invalid again, so Send must answer with the
    // message and without a dialog.
    page->titleKmField()->clear();
    click(page->sendButton());
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(QStringLiteral("Add content, and user IDs if test mode is on.")));
    EXPECT_FALSE(overlayButton(QStringLiteral("composeSendConfirm")));

    // A chosen template needs no content of its own.
    await(repository->createTemplate(TemplatePayload{QStringLiteral("Plain"), PlatformNotificationCategory::promotional,
                                                     LocalizedText{QStringLiteral("T"), {}}, LocalizedText{QStringLiteral("M"), {}},
                                                     std::nullopt, std::nullopt, {}, true}));
    // The template was made after the page had loaded its list, so the list is loaded again before
    // the picker can offer it.
    await(page->templateCubit()->load());
    chooseTemplate(QStringLiteral("Plain"));
    // Switches test mode off, which the last case had left on. The title is still empty, so only
    // the template can make the form valid.
    click(page->testModeSwitch());
    EXPECT_TRUE(page->validate());

    // Cancelling the time picker keeps "Send now"; cancelling the dialog sends nothing.
    click(page->scheduleRow()->button(QStringLiteral("schedule")));
    ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("datePickerConfirm")); }));
    // Confirming the day alone sets nothing yet; it leads to the time picker, where the choice is
    // then given up.
    click(overlayButton(QStringLiteral("datePickerConfirm")));
    ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("timePickerCancel")); }));
    click(overlayButton(QStringLiteral("timePickerCancel")));
    EXPECT_EQ(page->scheduleRow()->value(), QStringLiteral("now"));
    EXPECT_EQ(page->sendButton()->label(), QStringLiteral("Send now"));
    EXPECT_TRUE(pressSendAndReadDialog().contains(QStringLiteral("to ≈ ")));
    click(overlayButton(QStringLiteral("composeSendCancel")));
    // The condition never holds, so this simply lets events run for 100 ms, time for a request
    // sent by mistake to reach the server before the check.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(posts(QStringLiteral("notifications/send")).isEmpty());
    EXPECT_FALSE(page.isNull());
}

// A day or time already gone is said, never silently turned into another; a scheduled send's question
// says it can still be cancelled; a test to ids that name nobody is refused by name.
TEST_F(ComposeSendScreen, PastTimesScheduledWordingAndUnknownTestIdsAreSaid) {
    openPage();
    fillInline();
    // A click on a greyed day before today says which days can be picked.
    QCalendarWidget *calendar = openDatePicker();
    ASSERT_TRUE(calendar);
    // QCalendarWidget shows its days in an inner table view, which has to be reached to click on
    // one particular cell.
    auto *view = calendar->findChild<QTableView *>();
    ASSERT_TRUE(view);
    // Takes the first disabled cell of the month shown, or stays invalid if there is none; both
    // loops stop at the first hit.
    QModelIndex past;
    for (int row = 0; row < view->model()->rowCount() && !past.isValid(); ++row)
        for (int column = 0; column < view->model()->columnCount() && !past.isValid(); ++column) {
            const QModelIndex index = view->model()->index(row, column);
            if (!(index.flags() & Qt::ItemIsEnabled)) past = index;
        }
    auto *outOfRange = openSheetChild<QLabel>(QStringLiteral("datePickerOutOfRange"));
    ASSERT_TRUE(outOfRange);
    EXPECT_EQ(outOfRange->text(), QString());
    // Remembered to show that a click on a disabled day changes the message only and leaves the
    // selection where it was.
    const QDate selected = calendar->selectedDate();
    if (past.isValid()) {  // every month view but one that starts today shows earlier days
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(past).center());
        const QDate today = QDate::currentDate();
        // The range runs from today to 365 days ahead, and the message has to name both ends.
        EXPECT_EQ(outOfRange->text(), i18n(QStringLiteral("shared_widgets.date_picker.out_of_range"),
                                           {{QStringLiteral("first"), today.toString(Qt::ISODate)},
                                            {QStringLiteral("last"), today.addDays(365).toString(Qt::ISODate)}}));
        EXPECT_EQ(calendar->selectedDate(), selected);
    }
    // An earlier time today is refused in words and holds no schedule.
    const QTime now = QTime::currentTime();
    // The time picked below is 00:00 today, which must clearly be over. In the first minutes after
    // midnight this part is left out.
    if (now > QTime(0, 5)) {
        // The step to tomorrow and back makes a real change of selection: QCalendarWidget reports
        // nothing when the day already selected is set again.
        calendar->setSelectedDate(QDate::currentDate().addDays(1));
        calendar->setSelectedDate(QDate::currentDate());
        EXPECT_EQ(outOfRange->text(), QString()) << "a day in range clears the line";
        click(overlayButton(QStringLiteral("datePickerConfirm")));
        pickTime(QTime(0, 0));
        ASSERT_TRUE(waitUntil([&] {
            return testing_support::appMessageTexts(host).join(u'|').contains(QStringLiteral("has already passed: pick a later time."));
        }));
        EXPECT_FALSE(page->scheduleTime().has_value());
        EXPECT_EQ(page->scheduleRow()->value(), QStringLiteral("now"));
    } else {
        // The picker has to be closed in this branch too, since the next step opens a new one.
        click(overlayButton(QStringLiteral("datePickerCancel")));
    }

    // Scheduled: the question names the time and says it can be cancelled until then.
    schedule(QDate::currentDate().addDays(2), QTime(9, 30));
    const QString question = pressSendAndReadDialog();
    EXPECT_TRUE(question.contains(QStringLiteral("Until then it can be cancelled from the history."))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("cannot be undone"))) << question.toStdString();
    // Waits until the dialog is gone, so that the next press of Send reads a new question and not
    // the old one.
    const auto cancelQuestion = [&] {
        click(overlayButton(QStringLiteral("composeSendCancel")));
        ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("composeSendConfirm")) == nullptr; }));
    };
    cancelQuestion();
    // Choosing `now` drops the schedule held so far, and the wording goes back to a send that
    // cannot be undone.
    click(page->scheduleRow()->button(QStringLiteral("now")));
    EXPECT_TRUE(pressSendAndReadDialog().contains(QStringLiteral("This cannot be undone.")));
    cancelQuestion();

    // A test to an id that names nobody: the server's refusal names it, the page stays with its form.
    click(page->testModeSwitch());
    // One id is a seeded customer and the other names nobody: a single unknown id is enough to
    // have the whole send refused.
    page->userIdsField()->setPlainText(customerId(1) + QStringLiteral(", nobody"));
    settle();
    pressSendAndReadDialog();
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return page->sendCubit()->state().status == ViewStatus::failure; }));
    // Waited for separately from the failure state, since the message may appear a little after
    // it.
    ASSERT_TRUE(waitUntil([&] { return testing_support::appMessageTexts(host).join(u'|').contains(QStringLiteral("No user has the id nobody")); }))
        << testing_support::appMessageTexts(host).join(u'|').toStdString();
    ASSERT_FALSE(page.isNull());
    // Exactly one request: the refused send was not tried again.
    EXPECT_TRUE(posts(QStringLiteral("notifications/send")).size() == 1);
    EXPECT_TRUE(await(repository->getHistory()).size() == 3) << "nothing stored beyond the seeded three";
}

TEST_F(ComposeSendScreen, RefusedSendKeepsThePageAndTheForm) {
    openPage();
    fillInline();
    // Before any estimate: the dialog shows no count.
    EXPECT_TRUE(pressSendAndReadDialog().contains(QStringLiteral("Sending to ≈ — recipients (Customers).")));
    // The account changes while the question is open, so the page was filled in with the right to
    // send, but the request goes out without it.
    signIn(testing_support::demo::shop());  // the same page, now without the platform right
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return page->sendCubit()->state().status == ViewStatus::failure; }));
    settle();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(finishedTrue, 0);
    const auto error = page->sendCubit()->state().error;
    ASSERT_TRUE(error);
    // The user sees the very text the cubit holds as its error.
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(*error));
    EXPECT_EQ(page->titleEnField()->text(), QStringLiteral("Water festival"));
    // The button must be usable again, so the same form can be sent once more without typing it
    // anew.
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST_F(ComposeSendScreen, ThePageGoingAwayWhileASendIsHeldTouchesNothing) {
    openPage();
    fillInline();
    // The server receives the send but keeps its answer back, which holds the page in the middle
    // of a request for as long as the test needs.
    standin.holdAnswers(QStringLiteral("notifications/send"));
    pressSendAndReadDialog();
    click(overlayButton(QStringLiteral("composeSendConfirm")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Disabled while the send is under way, so a second press cannot broadcast twice.
    EXPECT_FALSE(page->sendButton()->isEnabled());
    // Both cubits are kept here so that their state can still be read once the page is gone.
    const auto send = page->sendCubit();
    const auto templates = page->templateCubit();
    click(page->targetSelector()->button(QStringLiteral("seller")));  // a debounce pending as well
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(send->isClosed());
    EXPECT_TRUE(templates->isClosed());
    // The click on the target left a debounce running; closing has to cancel it, or it would fire
    // for a page that no longer exists.
    EXPECT_EQ(clock->pending(), 0);
    // Only now does the answer set out, to a cubit that is already closed; the 150 ms below give
    // it time to arrive.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    // Still loading, because the late answer was dropped. Had it been applied, the state would
    // have moved on, and the signal or a message could have followed.
    EXPECT_EQ(send->state().status, ViewStatus::loading);
    EXPECT_EQ(finishedTrue, 0);
    EXPECT_TRUE(testing_support::appMessageTexts(host).isEmpty());
}

TEST_F(ComposeSendScreen, Screenshots) {
    // The style sheet and the palette belong to the whole application, so they are kept here and
    // put back at the end for tests that run later in the same process.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        // Two languages, two sizes and three targets make twelve windows, and three scroll
        // positions in each make 36 pictures.
        for (const QSize size : {QSize(1280, 800), QSize(700, 900)}) {
            for (const char *target : {"customer", "seller", "both"}) {
                SCOPED_TRACE(std::string(language) + " " + target + " " + std::to_string(size.width()));
                openPage(size);
                page->titleKmField()->setText(QStringLiteral("ពិធីបុណ្យអុំទូក"));
                page->titleEnField()->setText(QStringLiteral("Water festival"));
                page->messageKmField()->setPlainText(QStringLiteral("បញ្ចុះតម្លៃ ២០% ពេញមួយចុងសប្តាហ៍"));
                click(page->targetSelector()->button(QString::fromLatin1(target)));
                // The estimate is fetched before the pictures are taken, so they show an answered
                // count and not the starting 0.
                runEstimate();
                click(page->filtersToggle());
                // The three texts fill the first places in one call and the sizes follow, which
                // gives names such as `compose_send_seller_top_km_700x900.png`.
                const auto name = [&](const char *what) {
                    return QStringLiteral("compose_send_%1_%2_%3_%4x%5.png")
                        .arg(QString::fromLatin1(target), QString::fromLatin1(what), QString::fromLatin1(language))
                        .arg(size.width())
                        .arg(size.height());
                };
                testing_support::saveScreenshot(host, name("top"));
                auto *bar = page->scrollArea()->verticalScrollBar();
                // The scroll range is known only after the filters are open and laid out; half of
                // it brings the middle of the page into view.
                bar->setValue(bar->maximum() / 2);
                settle();
                testing_support::saveScreenshot(host, name("filters"));
                bar->setValue(bar->maximum());
                settle();
                testing_support::saveScreenshot(host, name("delivery"));
                // Each combination gets a window of its own, so the old one is deleted before
                // openPage sets the pointers again.
                closeWindow();
            }
        }
    }
    Localization::instance().setLanguage(QStringLiteral("en"));
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace compose_send_page_test
