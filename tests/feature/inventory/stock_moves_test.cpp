#include "support/screen_window.h"
#include "backend.h"
#include "core/i18n/i18n.h"
#include "core/platform/desktop_notifications.h"
#include "core/services/notification_pages.h"
#include "core/services/notification_service.h"
#include "core/services/socket_service.h"
#include "core/state/detached.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_adjustment_page.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_in_form.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/inventory/presentation/stock_out_page.h"
#include "feature/inventory/presentation/warehouse_picker.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "stock_form_window.h"
#include "support/resetting_proxy.h"
#include "support/shipped_texts.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <nlohmann/json.hpp>

using namespace inventory;
using testing_support::await;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

QString movesProduct() { return seed::posSeedId(1, seed::kPosProductKind, 1); }
QString movesWarehouse() { return seed::posSeedId(1, seed::kPosWarehouseKind, 1); }

// Replaces what the field holds. A single-line field gets real key presses, so its input handling
// runs as for a user; a multi-line one has no line edit and gets its text set in one go.
void typeInto(CustomTextField *field, const QString &text) {
    if (field->lineEdit()) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    } else {
        field->plainTextEdit()->setPlainText(text);
    }
}

// The message cards draw their text as rich text.
bool movesToastShown(const OverlayHost &host, const QString &text, AppMessageCard **found = nullptr) {
    for (auto *card : host.findChildren<AppMessageCard *>())
        for (auto *label : card->findChildren<QLabel *>()) {
            // Compared as plain text, the markup and its entities gone, and for equality, where
            // messageShown() accepts a part. `found` is left as it was when no card matches.
            QTextDocument doc;
            doc.setHtml(label->text());
            if (doc.toPlainText() != text) continue;
            if (found) *found = card;
            return true;
        }
    return false;
}

struct StockMovesTest : inventory_testing::StockFormWindow {
    bool toastShown(const QString &text) { return movesToastShown(host, text); }
    void SetUp() override {
        StockFormWindow::SetUp();
        // Set after the base SetUp, so the tests can expect the shipped English words literally.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    }

    // Reads the record and empties the request list. An empty result fails the test but still
    // returns a blank item, as first() on an empty list is not allowed.
    InventoryItem record(const QString &product = movesProduct()) {
        const auto items = await(repo->listInventory(1, QStringList{product}, movesWarehouse()));
        EXPECT_FALSE(items.isEmpty());
        standin.clearRequests();
        return items.isEmpty() ? InventoryItem{} : items.first();
    }
    // Clears the requests as well, so call it after the bodies and keys have been read; a count
    // taken later starts from zero.
    int onHand(const QString &product = movesProduct()) {
        const int quantity = await(repo->listInventory(1, QStringList{product}, movesWarehouse())).first().quantity;
        standin.clearRequests();
        return quantity;
    }
    // Opens the action's page the way the stock list's sheet does; `recorded` is set once it left.
    template <class Page>
    Page *open(StockAction action, const InventoryItem &item, std::optional<bool> &recorded) {
        // The coroutine takes all it needs as parameters, which are copied into its frame. The
        // lambda itself is a temporary gone after this statement, so a capture would dangle when
        // the coroutine resumes. `out` points into the test: `recorded` must outlive the page.
        detached([](QWidget *context, StockAction a, InventoryItem i, std::optional<bool> *out) -> QCoro::Task<void> {
            auto run = runStockActionPage(context, a, std::move(i));
            *out = co_await std::move(run);
        }(navigator->currentPage(), action, item, &recorded),
                 "[StockMovesTest]");
        // The page may show up only after events have run. Null means another page is on top, so
        // callers assert before using it.
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<Page *>(navigator->currentPage()) != nullptr; }));
        return qobject_cast<Page *>(navigator->currentPage());
    }
    // The picker makes its choice after the page has opened; a press before that would meet a form
    // without a warehouse.
    bool warehouseChosen(WarehousePickerWidget *picker) {
        return waitUntil([&] { return picker->selected().has_value(); });
    }
    // The stock screens' moves go to the API at `base`; everything else goes to the stand-in.
    void stockMovesThrough(const QUrl &base) {
        // Empties the locator and fills it again, with the inventory repository alone on the new
        // address. `repo` of the fixture stays as it was, so record() and onHand() neither use up
        // a lost answer nor pass a changed route. Call it before the page is opened.
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        sl.reset();
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        sl.registerSingleton<inventory::InventoryRepository>(
            std::make_shared<InventoryRepositoryImpl>(std::make_shared<ApiClient>(session, config)));
    }
    // The question before a changed adjustment after a lost answer, answered "record new".
    void recordAsNew() {
        // A failed ASSERT here leaves this helper alone; the caller still goes on to its own
        // waits.
        ASSERT_TRUE(waitUntil([&] { return openSheet(QStringLiteral("AdjustAgainDialog")) != nullptr; }));
        auto *record = openSheet(QStringLiteral("AdjustAgainDialog"))->findChild<QPushButton *>(QStringLiteral("adjustAgainRecord"));
        ASSERT_NE(record, nullptr);
        QTest::mouseClick(record, Qt::LeftButton);
    }
    // Gathers the bodies in order of arrival since the list was last cleared, including those
    // whose answer was refused or lost.
    std::vector<Json> bodiesOf(const QString &suffix) const {
        std::vector<Json> bodies;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(suffix)) bodies.push_back(Json::parse(r.body.toStdString()));
        return bodies;
    }
};

// Follows one stock-in from raw entries to the changed stock. The fields keep odd input on screen,
// and what is sent has been brought into form: "007" becomes the number 7, "  B-7  " loses its
// blanks and the day goes as 2027-03-09.
TEST_F(StockMovesTest, StockInFromARowSendsWhatWasTypedAndLeavesWithTrue) {
    const InventoryItem item = record();
    const int before = item.quantity;
    std::optional<bool> recorded;
    auto *page = open<StockInPage>(StockAction::stockIn, item, recorded);
    ASSERT_NE(page, nullptr);
    StockInForm *form = page->form();
    EXPECT_TRUE(form->isLocked());
    ASSERT_TRUE(warehouseChosen(form->warehousePicker()));
    EXPECT_EQ(form->warehousePicker()->selected()->id, movesWarehouse());

    // What is typed or pasted stays; what is no number says so and is never cut into one.
    typeInto(form->quantityField(), QStringLiteral("0a07"));
    EXPECT_EQ(form->quantityField()->text(), QStringLiteral("0a07"));
    EXPECT_FALSE(form->quantityField()->validate());
    EXPECT_EQ(form->quantityField()->errorText(), QStringLiteral("Enter a number, like 1,250.50"));
    typeInto(form->quantityField(), QStringLiteral("007"));
    form->unitCostField()->lineEdit()->setText(QStringLiteral("12.5.3"));  // pasted
    EXPECT_EQ(form->unitCostField()->text(), QStringLiteral("12.5.3"));
    EXPECT_FALSE(form->unitCostField()->validate());
    testing_support::retypeKeyByKey(form->unitCostField()->lineEdit(), QStringLiteral("12.5"));
    typeInto(form->batchField(), QStringLiteral("  B-7  "));

    // The date dialog: dismissing it changes nothing, a confirmed day is shown as year-month-day.
    form->openDatePicker();
    QWidget *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openSheet(QStringLiteral("datePicker"))) != nullptr; }));
    auto *calendar = picker->findChild<QCalendarWidget *>();
    // The dialog opens 90 days ahead and allows ten years of 365 days.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate().addDays(90));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate().addDays(3650));
    // Closed without a value, as when the user dismisses it, so the expiry must stay unset.
    ModalSheet::of(picker)->closeWith();
    ASSERT_TRUE(waitUntil([&] { return openSheet(QStringLiteral("datePicker")) == nullptr; }));
    EXPECT_FALSE(form->expiryDate().has_value());
    form->openDatePicker();
    ASSERT_TRUE(waitUntil([&] { return (picker = openSheet(QStringLiteral("datePicker"))) != nullptr; }));
    picker->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 3, 9));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("datePickerConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form->expiryDate().has_value(); }));
    EXPECT_EQ(form->expiryField()->text(), QStringLiteral("2027-03-09"));

    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
    EXPECT_TRUE(*recorded);
    EXPECT_TRUE(toastShown(QStringLiteral("Stock-in recorded successfully")));
    const auto bodies = bodiesOf(QStringLiteral("inventory/stock-in"));
    ASSERT_EQ(bodies.size(), 1u);
    // Equality of the whole object also catches a key too many: the untouched remarks field must
    // not appear at all.
    EXPECT_EQ(bodies[0], Json::parse(QStringLiteral(R"({"product_id":"%1","warehouse_id":"%2","quantity":7,
        "unit_cost":12.5,"batch_number":"B-7","expiry_date":"2027-03-09"})")
                                         .arg(movesProduct(), movesWarehouse())
                                         .toStdString()));
    EXPECT_EQ(onHand(), before + 7);
}

// Each row opens the page in its own way and must end in the message it names, with nothing
// posted. Rows with a good quantity, 3, get past the field check and are stopped by a toast
// instead.
TEST_F(StockMovesTest, StockInFormMessagesStopTheSubmission) {
    struct Case {
        const char *name;
        bool withRecord;           // else opened with the product id below
        const char *productId;
        bool warehouseListed;      // the record's warehouse is one the picker lists
        const char *quantity;
        const char *fieldMessage;  // under the quantity field
        const char *toast;
    };
    const Case cases[] = {
        {"empty quantity", true, "", true, "", "Quantity is required", ""},
        {"zero", true, "", true, "0", "Must be a positive number", ""},
        {"unlisted warehouse", false, "", false, "3", "", "Please select a warehouse"},
        {"unknown product", false, "no-such-product", true, "3", "", "Please select a product"},
    };
    const InventoryItem listed = record();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InventoryItem> item;
        std::optional<QString> productId;
        if (c.withRecord) item = listed;
        else if (*c.productId) productId = QString::fromLatin1(c.productId);
        // Overrides the choice above: the record is used, but with a warehouse id the picker
        // cannot find, so nothing gets selected.
        if (!c.warehouseListed) {
            item = listed;
            item->warehouseId = QStringLiteral("elsewhere");
        }
        auto *page = static_cast<StockInPage *>(navigator->push(PageRoute{
            {QStringLiteral("/stock/in"), {}}, [item, productId](QWidget *parent) { return new StockInPage(item, productId, parent); }}));
        StockInForm *form = page->form();
        // Waits until loading has ended, well or not. Pressed earlier, the form could miss its
        // warehouse for want of the list, and the row would pass for the wrong reason.
        ASSERT_TRUE(waitUntil([&] { return form->warehousePicker()->listHolder().state().status != warehouse::WarehouseListStatus::loading &&
                                           form->warehousePicker()->listHolder().state().status != warehouse::WarehouseListStatus::initial; }));
        if (productId) ASSERT_TRUE(waitUntil([&] { return !form->productPicker()->isLoading(); }));
        typeInto(form->quantityField(), QString::fromLatin1(c.quantity));
        standin.clearRequests();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // An empty message in the row asserts that the field shows none.
        EXPECT_EQ(form->quantityField()->errorText().value_or(QString()), QString::fromLatin1(c.fieldMessage));
        if (*c.toast) EXPECT_TRUE(toastShown(QString::fromLatin1(c.toast)));
        EXPECT_EQ(countOf(QStringLiteral("POST"), QStringLiteral("stock-in")), 0);
        navigator->pop();
        // Destroys the popped page now, so the next row does not start with the old one still
        // alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StockMovesTest, StockInConfirmedWithoutItsRecordCountsAsRecorded) {
    // A server that records the stock-in but answers without the record.
    auto &router = standin.server().router();
    // Answers 201 with an empty object and stores nothing itself, so the page has the status alone
    // to go by and has to count it as recorded.
    router.add(QStringLiteral("POST"), QStringLiteral("bare/inventory/stock-in"), standin::Access::of(standin::Caller::session),
               [](const standin::Request &) { return standin::envelope(Json::object(), QStringLiteral("Recorded"), 201); });
    stockMovesThrough(QUrl(standin.baseUrl().toString() + QStringLiteral("bare/")));

    std::optional<bool> recorded;
    auto *page = open<StockInPage>(StockAction::stockIn, record(), recorded);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(warehouseChosen(page->form()->warehousePicker()));
    typeInto(page->form()->quantityField(), QStringLiteral("2"));
    QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
    EXPECT_TRUE(*recorded);
    EXPECT_TRUE(toastShown(QStringLiteral("Stock-in recorded successfully")));
    // The ending includes the prefix, which proves the page used this route and asked once.
    EXPECT_EQ(countOf(QStringLiteral("POST"), QStringLiteral("bare/inventory/stock-in")), 1);
}

// The stand-in records the stock-in but its answer never arrives: the screen says so, and pressing
// Record again brings the first result instead of a second movement. A later stock-in of the same
// quantity is a movement of its own.
TEST_F(StockMovesTest, AStockInWhoseAnswerWasLostIsRecordedOnceWhenSentAgain) {
    const QString lost = testing_support::lostAnswerWords(standin.port());
    // Loses the first answer that passes through and lets later ones by, which resetCount()
    // confirms below.
    testing_support::ResettingProxy proxy(standin.port(), 1);
    stockMovesThrough(proxy.baseUrl());
    // Counted in the backend's own store, so the number is right even when the answer was lost,
    // and no request is added to the list.
    const auto movements = [&] {
        return int(standin.server().backend().documents().all(QStringLiteral("inventory_transactions")).size());
    };
    const InventoryItem item = record();
    const int before = item.quantity;

    QStringList keys;  // of the stock-ins the stand-in received
    // Round one is a lost answer and its retry, round two a plain stock-in of the same quantity.
    // The requests seen are two and one, the movements one per round.
    for (int made = 1; made <= 2; ++made) {
        SCOPED_TRACE(made);
        std::optional<bool> recorded;
        auto *page = open<StockInPage>(StockAction::stockIn, item, recorded);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(warehouseChosen(page->form()->warehousePicker()));
        typeInto(page->form()->quantityField(), QStringLiteral("3"));
        QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
        if (made == 1) {
            ASSERT_TRUE(waitUntil([&] { return toastShown(lost); }));
            EXPECT_EQ(proxy.resetCount(), 1);
            EXPECT_FALSE(recorded.has_value());
            EXPECT_EQ(movements(), 1);  // carried out all the same
            // The retry waits for the button, which is enabled again once the form has dealt with
            // the lost answer.
            ASSERT_TRUE(waitUntil([&] { return page->form()->submitButton()->isEnabled(); }));
            QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
        EXPECT_TRUE(*recorded);
        EXPECT_TRUE(toastShown(QStringLiteral("Stock-in recorded successfully")));
        EXPECT_EQ(movements(), made);
        // Collected before onHand() empties the list, so round one adds two keys and round two
        // one, three in all.
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("inventory/stock-in")))
                keys << r.headers.value(QStringLiteral("idempotency-key"));
        EXPECT_EQ(onHand(), before + 3 * made);
    }
    ASSERT_EQ(keys.size(), 3);
    EXPECT_FALSE(keys[0].isEmpty());
    EXPECT_EQ(keys[1], keys[0]) << "the retry is the same request";
    EXPECT_NE(keys[2], keys[0]) << "a stock-in after a success is a new one";
}

// Confirmed again after its answer was lost, the same adjustment is the same request (its time
// too), so the stand-in counts it once; an adjustment changed before the retry is another one.
TEST_F(StockMovesTest, AnAdjustmentWhoseAnswerWasLostIsRecordedOnceWhenConfirmedAgain) {
    const QString lost = testing_support::lostAnswerWords(standin.port());
    // Two answers are lost here: one for -1 and one for the changed -2.
    testing_support::ResettingProxy proxy(standin.port(), 2);
    stockMovesThrough(proxy.baseUrl());
    const InventoryItem item = record();
    const int before = item.quantity;
    const auto adjustments = [&] { return bodiesOf(QStringLiteral("inventory/adjustments")); };
    // Reads the stock without clearing the requests, unlike onHand(), because adjustments() has to
    // count across the whole test.
    const auto stock = [&] { return await(repo->listInventory(1, QStringList{movesProduct()}, movesWarehouse())).first().quantity; };

    std::optional<bool> recorded;
    auto *page = open<StockAdjustmentPage>(StockAction::adjustment, item, recorded);
    ASSERT_NE(page, nullptr);
    StockAdjustmentForm *form = page->form();
    // Presses Confirm and waits until the lost answer has been handled. `sent` is the number of
    // requests so far in the test; at the second the entries differ from those with the unknown
    // outcome, so the question comes up first and is answered with "record new".
    const auto confirmAfterLoss = [&](std::size_t sent) {
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
        if (sent > 1) recordAsNew();
        ASSERT_TRUE(waitUntil([&] { return adjustments().size() == sent && form->confirmButton()->isEnabled(); }));
        EXPECT_TRUE(toastShown(lost));
        EXPECT_FALSE(recorded.has_value());
    };
    typeInto(form->quantityField(), QStringLiteral("-1"));
    typeInto(form->reasonField(), QStringLiteral("Dropped on the floor"));
    confirmAfterLoss(1);
    EXPECT_EQ(stock(), before - 1);  // carried out all the same
    // A second lost answer, for a changed quantity: a new request and a movement of its own.
    typeInto(form->quantityField(), QStringLiteral("-2"));
    confirmAfterLoss(2);
    // The lost -1 and the lost -2 both took effect: with 10 before, 7 are left.
    EXPECT_EQ(stock(), before - 3);
    ASSERT_EQ(proxy.resetCount(), 2);
    // The same entries again: the stand-in answers with what it did.
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    // No question this time: the entries equal the last ones sent, so the press repeats that
    // request under its key and the stock stays put.
    ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
    EXPECT_TRUE(*recorded);
    EXPECT_TRUE(toastShown(QStringLiteral("Adjustment submitted")));
    EXPECT_EQ(stock(), before - 3);

    const auto bodies = adjustments();
    std::vector<std::string> keys;
    for (const auto &r : standin.requests())
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("inventory/adjustments")))
            keys.push_back(r.headers.value(QStringLiteral("idempotency-key")).toStdString());
    // `bodies` and `keys` come from the same filter over the same list, so this length covers the
    // indexing of both.
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(keys[1], keys[0]);
    EXPECT_EQ(keys[2], keys[1]) << "the retry is the same request";
    EXPECT_EQ(bodies[2], bodies[1]) << "with the time of its first press";
    EXPECT_EQ(bodies[1].at("quantity_change"), -2);
}

// After a lost answer the form itself says the adjustment may have been recorded, under Confirm
// so the button stays where it was; a changed adjustment is asked about first, in words that
// follow the language, and goes under a key of its own only when the person says so.
TEST_F(StockMovesTest, AChangedAdjustmentAfterALostAnswerIsAskedAboutFirst) {
    testing_support::ShippedTextsScope texts;
    testing_support::ResettingProxy proxy(standin.port(), 1);
    stockMovesThrough(proxy.baseUrl());
    const InventoryItem item = record();
    const auto adjustments = [&] { return bodiesOf(QStringLiteral("inventory/adjustments")); };
    const auto question = [&] { return openSheet(QStringLiteral("AdjustAgainDialog")); };

    std::optional<bool> recorded;
    auto *page = open<StockAdjustmentPage>(StockAction::adjustment, item, recorded);
    ASSERT_NE(page, nullptr);
    StockAdjustmentForm *form = page->form();
    QLabel *notice = form->outcomeNotice();
    EXPECT_FALSE(notice->isVisibleTo(form));
    typeInto(form->quantityField(), QStringLiteral("-1"));
    typeInto(form->reasonField(), QStringLiteral("Dropped on the floor"));
    QWidget *window = form->window();
    // The centre of Confirm in window coordinates, kept from before the notice appears. It serves
    // twice: to compare the position afterwards and to aim the later click.
    const QPoint aimed = form->confirmButton()->mapTo(window, form->confirmButton()->rect().center());
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return proxy.resetCount() == 1 && form->confirmButton()->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisibleTo(form); }));
    EXPECT_TRUE(notice->text().contains(i18n(QStringLiteral("stock_move.adjustment.outcome_unknown"))));
    // Pending layout work is done now; otherwise the button could still stand at its old place
    // just because nothing had been laid out yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(form->confirmButton()->mapTo(window, form->confirmButton()->rect().center()), aimed);

    // Changed, and pressed where Confirm stood: asked first, nothing sent; put aside, the form
    // still says what happened.
    typeInto(form->quantityField(), QStringLiteral("-2"));
    // Clicks the remembered window point, translated back to the button, as a person would whose
    // pointer has not moved.
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton, {}, form->confirmButton()->mapFrom(window, aimed));
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    auto *message = question()->findChild<QLabel *>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    // The question writes the typed hyphen as a true minus sign, U+2212, so the entry's own text
    // would not match it.
    EXPECT_EQ(message->text(), QStringLiteral("The last adjustment may have been recorded. Check the stock history before "
                                              "you adjust again. Record \u22122 as a new adjustment?"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QString khmer = i18n(QStringLiteral("stock_move.adjustment.again_body"), {{"quantity", QStringLiteral("\u22122")}});
    // The open dialog must change its words in place: `message` is the label found before the
    // switch.
    EXPECT_TRUE(waitUntil([&] { return message->text() == khmer; })) << message->text().toStdString();
    EXPECT_EQ(question()->findChild<QPushButton *>(QStringLiteral("adjustAgainRecord"))->text(),
              i18n(QStringLiteral("stock_move.adjustment.record_new")));
    EXPECT_TRUE(notice->text().contains(i18n(QStringLiteral("stock_move.adjustment.outcome_unknown"))));
    Localization::instance().setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return message->text().startsWith(QLatin1String("The last adjustment")); }));
    QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("adjustAgainCancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    // Putting the question aside sends nothing and settles nothing, so the notice stays and the
    // next press asks again.
    EXPECT_EQ(adjustments().size(), 1u);
    EXPECT_TRUE(notice->isVisibleTo(form));

    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    recordAsNew();
    ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
    EXPECT_TRUE(*recorded);
    const auto bodies = adjustments();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].at("quantity_change"), -2);
    QStringList keys;
    for (const auto &r : standin.requests())
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("inventory/adjustments")))
            keys << r.headers.value(QStringLiteral("idempotency-key"));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[1], keys[0]) << "a changed adjustment is another request";
    // The lost -1 and the confirmed -2 add up to three.
    EXPECT_EQ(onHand(), item.quantity - 3) << "both recorded, as the person chose";
}

// Runs three presses: blank remarks are stopped in the form, one too many is refused by the
// server, and 2 is accepted. The form keeps its entries after the refusal, so the last press
// changes the quantity alone.
TEST_F(StockMovesTest, StockOutSendsTheReasonAndShowsTheRefusalOfTooMuch) {
    const InventoryItem item = record();
    std::optional<bool> recorded;
    auto *page = open<StockOutPage>(StockAction::stockOut, item, recorded);
    ASSERT_NE(page, nullptr);
    StockOutForm *form = page->form();
    ASSERT_TRUE(warehouseChosen(form->warehousePicker()));
    QStringList labels;
    for (int i = 0; i < form->reasonBox()->count(); ++i) labels << form->reasonBox()->itemText(i);
    EXPECT_EQ(labels, (QStringList{"Sale", "Damaged", "Expiry", "Count Adjustment", "Other"}));

    // Blank remarks are missing remarks; nothing is sent.
    typeInto(form->quantityField(), QStringLiteral("2"));
    typeInto(form->remarksField(), QStringLiteral("   "));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    EXPECT_EQ(form->remarksField()->errorText(), QStringLiteral("Remarks is required"));
    EXPECT_EQ(countOf(QStringLiteral("POST"), QStringLiteral("stock-out")), 0);

    // More than is on hand: the server's refusal is shown and everything typed stays.
    typeInto(form->quantityField(), QString::number(item.quantity + 1));
    typeInto(form->remarksField(), QStringLiteral("  counted  "));
    // Index 3 is "Count Adjustment" in the labels checked above and is sent as "count_adjustment".
    form->reasonBox()->setCurrentIndex(3);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    const QString refusal = QStringLiteral("Not enough stock: %1 on hand").arg(item.quantity);
    ASSERT_TRUE(waitUntil([&] { return toastShown(refusal); }));
    // The toast can come before the form is ready again; the next press needs the enabled button.
    ASSERT_TRUE(waitUntil([&] { return form->submitButton()->isEnabled(); }));
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(form->quantityField()->text(), QString::number(item.quantity + 1));
    EXPECT_FALSE(recorded.has_value());

    typeInto(form->quantityField(), QStringLiteral("2"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recorded.has_value(); }));
    EXPECT_TRUE(*recorded);
    EXPECT_TRUE(toastShown(QStringLiteral("Stock-out recorded successfully")));
    const auto bodies = bodiesOf(QStringLiteral("inventory/stock-out"));
    // The refused request is in the list too, so the accepted one is at index 1; its remarks have
    // lost their outer blanks.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], Json::parse(QStringLiteral(R"({"product_id":"%1","warehouse_id":"%2","quantity":2,
        "reason":"count_adjustment","remarks":"counted"})")
                                         .arg(movesProduct(), movesWarehouse())
                                         .toStdString()));
    EXPECT_EQ(onHand(), item.quantity - 2);
}

// --- a stock notification, pushed over the realtime channel ---

class SilentDesktop final : public DesktopNotifications {
public:
    // The three methods are coroutines that finish at once, so the notification service can wait
    // for them without a real desktop; permission counts as granted.
    QCoro::Task<> initialize(std::function<void(QString)>) override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> show(DesktopNotification) override { co_return; }
};

// Follows a notification from the server's push to the posted stock-in: the toast's View button
// opens the page for the product id it carried. No record comes with it, so unlike the pages
// opened from a row the warehouse starts unchosen.
TEST_F(StockMovesTest, AStockNotificationOpensStockInForItsProduct) {
    auto pages = std::make_shared<NotificationPages>();
    registerInventoryNotificationPages(*pages);
    auto notifications = std::make_shared<NotificationService>(std::make_shared<SilentDesktop>(), nullptr, pages);
    await(notifications->init());
    // Gives the notification's page a navigator to open on, here the one in the test's window.
    navigatorKey.attach(navigator);
    auto channel = std::make_shared<SocketService>(session, notifications, standin.baseUrl());
    const QString seller = testing_support::demo::seller().userId;
    await(channel->connect(seller));
    ASSERT_TRUE(waitUntil([&] { return standin.pushRealtimeText(QStringLiteral("probe"), seller) == 1; }));
    ASSERT_EQ(standin.pushNotification(Json{{"title", "Low stock"},
                                            {"message", "Iced Coffee is running low"},
                                            {"screen", "stock_in"},
                                            {"product_id", movesProduct().toStdString()}},
                                       seller),
              1);
    AppMessageCard *toast = nullptr;
    ASSERT_TRUE(waitUntil([&] { return movesToastShown(host, QStringLiteral("Iced Coffee is running low"), &toast); }));
    QPushButton *view = nullptr;
    for (auto *button : toast->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("View")) view = button;
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StockInPage *>(navigator->currentPage()) != nullptr; }));
    auto *page = qobject_cast<StockInPage *>(navigator->currentPage());
    EXPECT_EQ(page->productId(), movesProduct());
    StockInForm *form = page->form();
    EXPECT_TRUE(form->isLocked());
    ASSERT_TRUE(waitUntil([&] { return form->productPicker()->product().has_value(); }));

    // Nothing is preselected on the page: the user picks the warehouse.
    ASSERT_TRUE(waitUntil([&] { return form->warehousePicker()->listHolder().state().status == warehouse::WarehouseListStatus::success; }));
    EXPECT_FALSE(form->warehousePicker()->selected().has_value());
    QTest::mouseClick(form->warehousePicker()->field(), Qt::LeftButton);
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openSheet(QStringLiteral("warehouseSheet"))) != nullptr; }));
    const auto rows = sheet->findChildren<QPushButton *>(QStringLiteral("warehouseRow"));
    ASSERT_FALSE(rows.isEmpty());
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form->warehousePicker()->selected().has_value(); }));
    const QString chosen = form->warehousePicker()->selected()->id;

    typeInto(form->quantityField(), QStringLiteral("4"));
    typeInto(form->remarksField(), QStringLiteral("  "));
    standin.clearRequests();
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // There is no `recorded` here, as the page was not opened through open(), so leaving is seen
    // by the change of the current page. `page` serves as a bare address and is not read.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() != page; }));
    const auto bodies = bodiesOf(QStringLiteral("inventory/stock-in"));
    ASSERT_EQ(bodies.size(), 1u);
    // A field of blanks is sent as the empty text.
    EXPECT_EQ(bodies[0], Json::parse(QStringLiteral(R"({"product_id":"%1","warehouse_id":"%2","quantity":4,"remarks":""})")
                                         .arg(movesProduct(), chosen)
                                         .toStdString()));
    // The channel is closed and the key emptied while the navigator still exists; TearDown deletes
    // it next.
    await(channel->disconnect());
    navigatorKey.attach(nullptr);
}

// Keeps a picture for people to look at. No pixels are compared; the test fails when the page does
// not open or the file cannot be saved.
TEST_F(StockMovesTest, ScreenshotOfTheStockInPage) {
    host.resize(800, 1000);
    std::optional<bool> recorded;
    auto *page = open<StockInPage>(StockAction::stockIn, record(), recorded);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(warehouseChosen(page->form()->warehousePicker()));
    typeInto(page->form()->quantityField(), QStringLiteral("12"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Succeeds also when the folder is already there, so repeated runs overwrite the picture.
    QDir().mkpath(folder);
    EXPECT_TRUE(host.grab().save(folder + QStringLiteral("/stock_in_page_800x1000.png")));
    // `recorded` lives in this test: the page must be gone, and its answer given, before it returns.
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return recorded.has_value(); }));
}

} // namespace
