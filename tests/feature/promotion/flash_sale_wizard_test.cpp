// The flash-sale wizard: its rules on plain values (the step-1 checks in order, the exact body,
// the default and prefilled values, the end after a new start), then the page against the
// stand-in: both steps of a create and an edit with the exact bodies, moments picked through the
// date and time dialogs, a save the server refuses, and the page leaving while its save is held.

#include "coupon_forms_fixture.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json_value.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/product_search_sheet.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/promotion_seed.h"
#include "store/document_store.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace flash_sale_wizard_test {

using namespace promotion;
using testing_support::waitUntil;
namespace seed = standin::seed;

// 10 March 2031, 10:00:20 in Phnom Penh (03:00:20 UTC).
QDateTime fsWizardNow() { return QDateTime(QDate(2031, 3, 10), QTime(10, 0, 20), Qt::LocalTime); }

// Builds a translation key, not a message. The rules tests compare this key with what
// stepOneProblem returns, while the page tests pass it through i18n to get the words the banner
// shows.
QString fsKey(const char *leaf) { return QStringLiteral("promotion.flash_sale.wizard.validation.") + QLatin1String(leaf); }

// Several rows break more than one field on purpose: the first has no product, price or limit and
// a discount of 101, yet just the product is reported. Read downwards, the rows fix the order as
// product, sale price, quantity limit, discount.
TEST(FlashSaleWizardRules, StepOneReportsOnlyTheFirstFailingCheck) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    // An empty optional stands for "no problem", so passing rows and failing rows go through the
    // same comparison.
    const std::optional<QString> passes;
    struct Case {
        const char *productId;
        const char *salePrice;
        const char *quantityLimit;
        const char *discount;
        std::optional<QString> problem;
    };
    // Edge values worth keeping: an id of spaces counts as missing, a sale price of 0 is allowed,
    // an empty discount passes, and 0 and 100 are both inside the range. In the last row "1." is
    // accepted as a price, so the check moves on to the limit, whose twenty digits overflow a
    // 64-bit integer.
    const Case cases[] = {
        {"", "", "", "101", fsKey("product_id_required")},
        {"  ", "5", "1", "", fsKey("product_id_required")},
        {"p1", "", "", "101", fsKey("sale_price_invalid")},
        {"p1", "0", "", "101", fsKey("quantity_limit_min")},
        {"p1", "0", "0", "", fsKey("quantity_limit_min")},
        {"p1", "0", "1", "101", fsKey("discount_range")},
        {"p1", "0", "1", "", passes},
        {"p1", "12.5", "1", "100", passes},
        {"p1", "12.5", "1", "0", passes},
        {"p1", "1.", "99999999999999999999", "", fsKey("quantity_limit_min")},  // not a whole number it can read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.productId) + "|" + c.salePrice + "|" + c.quantityLimit + "|" + c.discount);
        FlashSaleWizardValues values;
        values.productId = QString::fromLatin1(c.productId);
        values.salePrice = QString::fromLatin1(c.salePrice);
        values.quantityLimit = QString::fromLatin1(c.quantityLimit);
        values.discountPercentage = QString::fromLatin1(c.discount);
        EXPECT_EQ(FlashSaleWizardPage::stepOneProblem(values), c.problem);
    }
    // Held to the product's price once it is known, to the cent; the discount to one decimal.
    const struct {
        // With a product price of 1.30, one cent more is refused and the same price is accepted.
        // 1.301 is reported as invalid rather than as too high, so the form of the number is
        // judged before its size. 23.85 lies within 0 to 100 but has a second decimal, so it gets
        // the range message.
        const char *salePrice;
        const char *discount;
        std::optional<QString> problem;
    } priced[] = {
        {"1.31", "", fsKey("sale_price_above_product")}, {"1.30", "0", passes},
        {"1.301", "", fsKey("sale_price_invalid")},      {"0.99", "23.8", passes},
        {"0.99", "23.85", fsKey("discount_range")},
    };
    for (const auto &c : priced) {
        SCOPED_TRACE(std::string(c.salePrice) + "|" + c.discount);
        // Filled by position: product, sale price, discount, limit, start, end. The discount
        // stands before the limit here, unlike in the rows of the table above. The two moments
        // stay null, and the passing rows show that step 1 does not ask for them.
        FlashSaleWizardValues values{QStringLiteral("p1"), QString::fromLatin1(c.salePrice), QString::fromLatin1(c.discount),
                                     QStringLiteral("1"), {}, {}};
        EXPECT_EQ(FlashSaleWizardPage::stepOneProblem(values, 1.30), c.problem);
    }
}

// The body is compared as dumped text because a comparison of parsed values would miss what
// matters here: the order of the keys, and 10.0 being written as a real instead of 10.
TEST(FlashSaleWizardRules, TheBodyKeepsItsKeyOrderRealsAndUtcMoments) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    // Phnom Penh is seven hours ahead of UTC, so 06:30:20 on the 10th becomes 23:30:20 on the 9th.
    // The end two hours later, 08:30:20 local, becomes 01:30:20 on the 10th, which puts the two
    // moments on different UTC days.
    const QDateTime start(QDate(2031, 3, 10), QTime(6, 30, 20), Qt::LocalTime);  // the day before in UTC
    struct Case {
        const char *productId;
        const char *salePrice;
        const char *discount;
        const char *quantityLimit;
        const char *body;
    };
    // The first row also shows the id being trimmed and an empty discount becoming 0.0; the second
    // shows an empty limit becoming 1. Through the page an empty limit does not get that far,
    // since step 1 refuses it.
    const Case cases[] = {
        {" p1 ", "10", "", "5",
         R"({"product_id":"p1","sale_price":10.0,"discount_percentage":0.0,"start_at":"2031-03-09T23:30:20.000Z",)"
         R"("end_at":"2031-03-10T01:30:20.000Z","quantity_limit":5})"},
        {"p2", "12.5", "13", "",
         R"({"product_id":"p2","sale_price":12.5,"discount_percentage":13.0,"start_at":"2031-03-09T23:30:20.000Z",)"
         R"("end_at":"2031-03-10T01:30:20.000Z","quantity_limit":1})"},
        {"p3", "0", "100", "250",
         R"({"product_id":"p3","sale_price":0.0,"discount_percentage":100.0,"start_at":"2031-03-09T23:30:20.000Z",)"
         R"("end_at":"2031-03-10T01:30:20.000Z","quantity_limit":250})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const FlashSaleWizardValues values{QString::fromLatin1(c.productId), QString::fromLatin1(c.salePrice),
                                           QString::fromLatin1(c.discount),  QString::fromLatin1(c.quantityLimit),
                                           start,                            start.addSecs(2 * 3600)};
        EXPECT_EQ(FlashSaleWizardPage::requestBody(values)->dump(), c.body);
    }
}

// A new sale starts 30 minutes after the given moment and ends two hours after that: 10:00:20
// gives 10:30:20 and 12:30:20, with the seconds kept.
TEST(FlashSaleWizardRules, ANewSaleCountsFromNowAndAnEditedOneShowsItsOwnValues) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    const auto fresh = FlashSaleWizardPage::initialValues(std::nullopt, fsWizardNow());
    EXPECT_EQ(fresh.start, QDateTime(QDate(2031, 3, 10), QTime(10, 30, 20), Qt::LocalTime));
    EXPECT_EQ(fresh.end, QDateTime(QDate(2031, 3, 10), QTime(12, 30, 20), Qt::LocalTime));
    // The joined text is empty only if each of the four fields is, so one comparison covers them
    // all.
    EXPECT_EQ(fresh.productId + fresh.salePrice + fresh.discountPercentage + fresh.quantityLimit, "");

    struct Case {
        double salePrice;
        double discount;
        qint64 limit;
        const char *price;
        const char *percent;
        const char *quantity;
    };
    // Price and percentage are written differently: a price keeps at least one decimal (9 gives
    // "9.0") and shows two when it has them, while a percentage is rounded to one decimal and
    // drops a zero one (0 gives "0", 99.95 gives "100").
    const Case cases[] = {
        {9, 12.5, 30, "9.0", "12.5", "30"},
        {12.5, 12.44, 1, "12.5", "12.4", "1"},
        {0, 0, 0, "0.0", "0", "0"},
        {1234.56, 99.95, 7, "1234.56", "100", "7"},  // one decimal, ties away from zero
    };
    FlashSale sale;
    sale.productId = QStringLiteral("p9");
    // The sale began a day before the moment passed in, so a default counted from that moment
    // could not be mistaken for the stored start.
    sale.startAt = fsWizardNow().addDays(-1);
    sale.endAt = fsWizardNow().addDays(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        sale.salePrice = c.salePrice;
        sale.discountPercentage = c.discount;
        sale.quantityLimit = c.limit;
        const auto values = FlashSaleWizardPage::initialValues(sale, fsWizardNow());
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside them would split the macro's arguments.
        EXPECT_EQ(values, (FlashSaleWizardValues{"p9", c.price, c.percent, c.quantity, sale.startAt, sale.endAt}));
    }

    // A start after the end moves the end to the start plus 2 hours; otherwise the end stays.
    const QDateTime at = fsWizardNow();
    EXPECT_EQ(FlashSaleWizardPage::endForStart(at, at.addSecs(-1)), at.addSecs(7200));
    // An end equal to the start is left as it is. The choice is not corrected at this point; the
    // page refuses it when sending.
    EXPECT_EQ(FlashSaleWizardPage::endForStart(at, at), at);
    EXPECT_EQ(FlashSaleWizardPage::endForStart(at, at.addSecs(60)), at.addSecs(60));
    // The shown text stops at the minute, so the 20 seconds of this moment are dropped from the
    // display though the value still carries them.
    EXPECT_EQ(FlashSaleWizardPage::momentText(at), "Mar 10, 2031  10:00");
}

// Drives the real page through its widgets. The cubit is shared with each page and outlives it, so
// a test can still read the state after the page has closed. The wizard pointer does not own the
// page and dangles once the page is deleted; tests that wait for that hold a QPointer instead.
struct FlashSaleWizardScreen : coupon_forms_testing::CouponForms {
    std::shared_ptr<FlashSaleCubit> sales;
    FlashSaleWizardPage *wizard = nullptr;

    void SetUp() override {
        CouponForms::SetUp();
        sales = std::make_shared<FlashSaleCubit>(std::make_shared<PromotionRepositoryImpl>(api));
    }
    void TearDown() override {
        CouponForms::TearDown();
        sales->close();
    }

    // Pushes a wizard, for a create when no sale is given and for an edit otherwise. The fixed
    // clock is set once the page already exists, so the create test relies on setClock still
    // reaching the default schedule. Pass false for `clock` to keep the real time.
    FlashSaleWizardPage *open(std::optional<FlashSale> sale = std::nullopt, QSize size = {1440, 900}, bool clock = true) {
        host->resize(size);
        // A lambda cannot capture a data member by name, so a local copy is taken. The builder
        // then holds its own reference to the cubit and does not depend on the fixture's `this`.
        auto shared = sales;
        wizard = qobject_cast<FlashSaleWizardPage *>(navigator->push(PageRoute{
            {QStringLiteral("/flash-sale-wizard"), {}},
            [shared, sale](QWidget *parent) { return new FlashSaleWizardPage(shared, sale, parent); }}));
        if (clock) wizard->setClock(fsWizardNow);
        QCoreApplication::processEvents();
        // An edit starts with just a product id, and the product itself arrives later. Without
        // this wait a test that reads selectedProduct() straight after opening could dereference
        // null.
        if (sale) EXPECT_TRUE(waitUntil([&] { return wizard->selectedProduct() != nullptr; })) << "the picker loads the product";
        return wizard;
    }
    // Null when the page on top is not a wizard. The tests pair it with a QPointer check, because
    // a page may have left the navigator before it is deleted.
    FlashSaleWizardPage *current() const { return qobject_cast<FlashSaleWizardPage *>(navigator->currentPage()); }
    // Loads the list just when the cubit is not already in its loaded state. The sale is returned
    // by value, so it stays usable after a later reload. An unknown number records a failure and
    // yields a default sale, and the test runs on.
    FlashSale seeded(int number) {
        if (!sales->state().asLoaded()) testing_support::await(sales->loadFlashSales());
        for (const FlashSale &sale : sales->sales())
            if (sale.id == seed::flashSaleSeedId(number)) return sale;
        ADD_FAILURE() << "no seeded sale " << number;
        return {};
    }
    // Chooses the first product the picker's search sheet lists (other than `avoid`), and hands it back.
    product::Product chooseProduct(const QString &avoid = {}) {
        QTest::mouseClick(wizard->productPicker()->findChild<QPushButton *>(QStringLiteral("pickerSelectField")), Qt::LeftButton);
        auto *sheet = qobject_cast<inventory::ProductSearchSheet *>(openSheetNamed(QStringLiteral("productSearchSheet"))->content());
        // Two results are required, not one, so that index 1 exists when the first product is the
        // one to avoid.
        EXPECT_TRUE(waitUntil([&] { return !sheet->isLoading() && sheet->results().size() > 1; }));
        const int index = sheet->results().first().id == avoid ? 1 : 0;
        // Copied before the click, because choosing closes the sheet that the results were read
        // from.
        const product::Product chosen = sheet->results().at(index);
        // Relies on the tiles being found in the same order as the results; otherwise the product
        // handed back would not be the one clicked.
        QTest::mouseClick(sheet->findChildren<QWidget *>(QStringLiteral("productTile")).at(index), Qt::LeftButton);
        // Both conditions matter: when a product was already selected, the first is true from the
        // start, and the closing of the sheet is what shows that the click was handled.
        EXPECT_TRUE(waitUntil([&] { return wizard->selectedProduct() && !openSheetOpen(QStringLiteral("productSearchSheet")); }));
        return chosen;
    }
    // Presses the one primary button, which moves on in step 1 and submits in step 2. It runs the
    // events already pending but does not wait for a server answer, so callers wait for the
    // outcome themselves.
    void next() {
        wizard->primaryButton()->click();
        QCoreApplication::processEvents();
    }
    // Answers the open time dialog with `time`, or cancels it when there is none.
    void answerClock(std::optional<QTime> time) {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("timePicker"));
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(sheet);
        if (time) {
            sheet->findChild<QSpinBox *>(QStringLiteral("timePickerHour"))->setValue(time->hour());
            sheet->findChild<QSpinBox *>(QStringLiteral("timePickerMinute"))->setValue(time->minute());
        }
        sheet->findChild<QPushButton *>(time ? QStringLiteral("timePickerConfirm") : QStringLiteral("timePickerCancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return !openSheetOpen(QStringLiteral("timePicker")); }));
        QCoreApplication::processEvents();
    }
    QSpinBox *clockField(const char *name) {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("timePicker"));
        return sheet ? sheet->findChild<QSpinBox *>(QString::fromLatin1(name)) : nullptr;
    }
    // The date dialog comes first and its confirmation opens the time dialog, so the two answers
    // must be given in this order.
    void pickMoment(bool start, QDate day, QTime time) {
        (start ? wizard->startTile() : wizard->endTile())->tap();
        answerCalendar(day);
        answerClock(time);
    }
    QString bannerText() const { return wizard->banner()->message(); }
};

TEST_F(FlashSaleWizardScreen, CreateChecksStepOneThenSendsTheScheduleAndCloses) {
    open();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(wizard->primaryButton()->label(), i18n("promotion.common.next"));
    EXPECT_EQ(wizard->values().start, QDateTime(QDate(2031, 3, 10), QTime(10, 30, 20), Qt::LocalTime));
    EXPECT_EQ(wizard->values().end, QDateTime(QDate(2031, 3, 10), QTime(12, 30, 20), Qt::LocalTime));
    EXPECT_EQ(wizard->startTile()->shownText(), "Mar 10, 2031  10:30");

    next();
    EXPECT_EQ(bannerText(), i18n(fsKey("product_id_required")));
    const product::Product chosen = chooseProduct();
    EXPECT_EQ(wizard->errorMessage(), std::nullopt) << "a product change clears the message";
    next();
    EXPECT_EQ(bannerText(), i18n(fsKey("sale_price_invalid")));
    // All three decimals stay in the field: typing is not filtered, and a bad number is judged
    // when Next is pressed.
    QTest::keyClicks(wizard->salePriceField()->lineEdit(), QStringLiteral("0.345"));
    EXPECT_EQ(wizard->salePriceField()->text(), "0.345");
    EXPECT_EQ(wizard->errorMessage(), std::nullopt) << "so does typing a sale price";
    wizard->salePriceField()->setText(QStringLiteral("0.35"));  // below every seeded product's price
    wizard->discountField()->setText(QString());                // the typed price had set it
    next();
    // The English words are written out here, so the real text is checked and not just the same
    // key looked up twice.
    EXPECT_EQ(bannerText(), "The quantity limit must be at least 1.");
    QTest::keyClicks(wizard->discountField()->lineEdit(), QStringLiteral("1o1"));
    QTest::keyClicks(wizard->quantityLimitField()->lineEdit(), QStringLiteral("2a0"));
    EXPECT_EQ(wizard->discountField()->text(), "1o1");
    EXPECT_EQ(wizard->quantityLimitField()->text(), "2a0");
    // The "1" typed into the discount has also rewritten the sale price, and the message still
    // stands: a price set by the page does not count as typing one.
    EXPECT_TRUE(wizard->errorMessage()) << "other fields leave the message alone";
    // Letters are no count: the step is refused, never sent with a number read out of them.
    next();
    EXPECT_EQ(bannerText(), "The quantity limit must be at least 1.");
    wizard->quantityLimitField()->setText(QStringLiteral("20"));
    // With the limit put right, the check reaches the discount, where "1o1" is still waiting. Text
    // that is no number and a number above 100 give the same message.
    next();
    EXPECT_EQ(bannerText(), i18n(fsKey("discount_range")));
    wizard->discountField()->setText(QStringLiteral("101"));
    next();
    EXPECT_EQ(bannerText(), i18n(fsKey("discount_range")));
    wizard->discountField()->setText(QString());
    wizard->salePriceField()->setText(QStringLiteral("0.35"));  // the typed "1" % had set it
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(wizard->primaryButton()->label(), i18n("promotion.flash_sale.wizard.submit.create"));
    EXPECT_FALSE(wizard->banner()->isVisibleTo(wizard)) << "the banner belongs to step 1";
    // The summary holds, in order, the product with its SKU, the sale price, the discount, the
    // limit and the schedule. An empty discount shows as a dash, although the body will carry 0.0.
    EXPECT_EQ(wizard->summaryValues(), (QStringList{chosen.name + "\n" + chosen.sku, "$0.35", "—", "20",
                                                    "Mar 10, 2031  10:30\n→ Mar 10, 2031  12:30"}));

    // Back keeps every value, and the message nothing cleared shows again.
    wizard->backButton()->click();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(bannerText(), i18n(fsKey("discount_range")));
    EXPECT_EQ(wizard->quantityLimitField()->text(), "20");
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    // The quick duration is measured from the start, not added to the current end: 10:30 plus four
    // hours gives 14:30.
    wizard->quickChip(4)->click();
    EXPECT_EQ(wizard->endTile()->shownText(), "Mar 10, 2031  14:30");
    EXPECT_EQ(writes(), 0);

    // Taken before the save, since the page deletes itself afterwards and the fixture's raw
    // pointer could not tell.
    QPointer<FlashSaleWizardPage> page(wizard);
    next();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); })) << "the page leaves after the save";
    EXPECT_EQ(QString::fromUtf8(lastBody("POST", "/flash-sales")),
              QStringLiteral(R"({"product_id":"%1","sale_price":0.35,"discount_percentage":0.0,)"
                             R"("start_at":"2031-03-10T03:30:20.000Z","end_at":"2031-03-10T07:30:20.000Z","quantity_limit":20})")
                  .arg(chosen.id));
    EXPECT_TRUE(messages().contains(i18n("promotion.flash_sale.wizard.snackbar.created")));
    // The new sale is counted after the reload; before that the list need not contain it yet.
    ASSERT_TRUE(waitUntil([&] { return sales->state().asLoaded() != nullptr; })) << "the holder reloads its list";
    EXPECT_EQ(sales->sales().size(), seed::kPhnomPenhFlashSaleCount + 1);
}

// The discount follows a typed sale price and the price a typed discount, and both go as
// computed; a sale price above the product's stops step 1 in words, and nothing is sent.
TEST_F(FlashSaleWizardScreen, PriceAndDiscountFollowEachOtherAndAPriceAboveTheProductsStopsStepOne) {
    auto &documents = standin.server().backend().documents();
    // Every product gets the same price before the page opens, so the figures below hold whichever
    // one the search sheet lists first.
    for (const auto &product : documents.all(QStringLiteral("pos_products")))
        documents.update(QStringLiteral("pos_products"), QString::fromStdString(product.at("_id").get<std::string>()),
                         {{"selling_price", 1.30}});
    open();
    const product::Product chosen = chooseProduct();
    ASSERT_EQ(chosen.sellingPrice, 1.30);
    QLineEdit *price = wizard->salePriceField()->lineEdit();
    QLineEdit *discount = wizard->discountField()->lineEdit();
    // Real key presses are needed, because setting the text from code does not make the other
    // field follow. The edit test depends on that difference: it sets a price and keeps its 12.5
    // %.
    const auto retype = [](QLineEdit *edit, const char *keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(keys));
    };
    // Against a price of 1.30: 0.99 is 23.846 % off and shows as 23.8, a quarter off is 0.975 and
    // shows as 0.98, and 12.5 % off is 1.1375 and shows as 1.14. A computed percentage is thus
    // already cut to the one decimal that step 1 accepts.
    const struct {
        bool byPrice;  // else by the discount
        const char *typed;
        const char *other;
    } follows[] = {
        {true, "0.99", "23.8"}, {true, "1.3", "0"},    {true, "0", "100"},
        {false, "50", "0.65"},  {false, "25", "0.98"}, {false, "12.5", "1.14"},
    };
    for (const auto &f : follows) {
        SCOPED_TRACE(f.typed);
        retype(f.byPrice ? price : discount, f.typed);
        EXPECT_EQ((f.byPrice ? discount : price)->text(), QString::fromLatin1(f.other));
        EXPECT_EQ((f.byPrice ? price : discount)->text(), QString::fromLatin1(f.typed)) << "what is typed stays";
    }

    retype(wizard->quantityLimitField()->lineEdit(), "5");
    retype(price, "1.31");
    next();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(bannerText(), i18n(fsKey("sale_price_above_product"), {{QStringLiteral("price"), QStringLiteral("$1.30")}}));
    // Guards the comparison above: if the lookup merely gave the key back, both sides would match
    // without any words being shown.
    ASSERT_NE(bannerText(), fsKey("sale_price_above_product"));
    retype(price, "0.99");
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(wizard->summaryValues().at(2), "23.8%");
    QPointer<FlashSaleWizardPage> page(wizard);
    next();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); }));
    const auto body = nlohmann::json::parse(lastBody("POST", "/flash-sales").toStdString());
    EXPECT_EQ(body.at("sale_price"), 0.99);
    EXPECT_EQ(body.at("discount_percentage"), 23.8);
    // A single write in total proves that the attempt at 1.31 sent nothing.
    EXPECT_EQ(writes(), 1);
}

TEST_F(FlashSaleWizardScreen, EditShowsTheSaleKeepsTheProductChangeableAndSendsTheUpdate) {
    const FlashSale twelveAndAHalf = seeded(3);
    open(twelveAndAHalf);
    EXPECT_EQ(wizard->primaryButton()->label(), i18n("promotion.common.next"));
    EXPECT_EQ(wizard->discountField()->text(), "12.5") << "the stored percentage, not a rounded one";
    EXPECT_EQ(wizard->quantityLimitField()->text(), "30");
    EXPECT_EQ(wizard->salePriceField()->text(), couponDecimalText(twelveAndAHalf.salePrice));
    EXPECT_EQ(wizard->selectedProduct()->id, twelveAndAHalf.productId);

    // The product can be taken away and another one chosen.
    QTest::mouseClick(wizard->productPicker()->findChild<QToolButton *>(QStringLiteral("pickerClear")), Qt::LeftButton);
    EXPECT_EQ(wizard->values().productId, "");
    next();
    EXPECT_EQ(bannerText(), i18n(fsKey("product_id_required")));
    const product::Product other = chooseProduct();
    // Makes sure the product really changes; with the same one chosen again, the body below would
    // prove nothing about it.
    ASSERT_NE(other.id, twelveAndAHalf.productId);
    EXPECT_EQ(wizard->errorMessage(), std::nullopt);
    wizard->salePriceField()->setText(QStringLiteral("0.35"));  // below the other product's price
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(wizard->primaryButton()->label(), i18n("promotion.flash_sale.wizard.submit.update"));
    EXPECT_EQ(wizard->summaryValues().at(2), "12.5%");

    QPointer<FlashSaleWizardPage> page(wizard);
    next();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); }));
    // An update sends all six fields, not just the changed ones. The untouched moments must come
    // back exactly as stored, written in UTC.
    EXPECT_EQ(QString::fromUtf8(lastBody("PATCH", "/flash-sales/" + twelveAndAHalf.id)),
              QStringLiteral(R"({"product_id":"%1","sale_price":0.35,"discount_percentage":12.5,"start_at":"%2","end_at":"%3",)"
                             R"("quantity_limit":30})")
                  .arg(other.id, toApiUtcString(twelveAndAHalf.startAt), toApiUtcString(twelveAndAHalf.endAt)));
    EXPECT_TRUE(messages().contains(i18n("promotion.flash_sale.wizard.snackbar.updated")));
}

TEST_F(FlashSaleWizardScreen, MomentsComeFromTheDateThenTheTimeDialog) {
    const FlashSale upcoming = seeded(4);
    // The page keeps the real clock here, because the first day of the calendar is compared with
    // today's date below.
    open(upcoming, {1440, 900}, false);
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    const QDate today = QDate::currentDate();
    // Far enough ahead that 14:05 on this day has to fall after the stored end, which the moved
    // end further down depends on.
    const QDate day = upcoming.startAt.date().addDays(10);

    // The days run from today to 2100; cancelling either dialog changes nothing.
    wizard->startTile()->tap();
    ASSERT_TRUE(calendar());
    EXPECT_EQ(calendar()->selectedDate(), upcoming.startAt.date());
    EXPECT_EQ(calendar()->minimumDate(), today);
    EXPECT_EQ(calendar()->maximumDate(), QDate(2100, 1, 1));
    cancelCalendar();
    EXPECT_FALSE(openSheetOpen(QStringLiteral("timePicker")));
    wizard->startTile()->tap();
    answerCalendar(day);
    ASSERT_TRUE(clockField("timePickerHour"));
    EXPECT_EQ(clockField("timePickerHour")->value(), upcoming.startAt.time().hour());
    EXPECT_EQ(clockField("timePickerMinute")->value(), upcoming.startAt.time().minute());
    // The date was already confirmed at this point, so an unchanged start shows that a moment is
    // stored once both dialogs are answered, not piece by piece.
    answerClock(std::nullopt);
    EXPECT_EQ(wizard->values().start, upcoming.startAt);

    // A start after the end moves the end to it plus 2 hours; an earlier one leaves the end.
    pickMoment(true, day, QTime(14, 5));
    // The dialog offers hours and minutes, so a picked moment has zero seconds, unlike the default
    // schedule.
    EXPECT_EQ(wizard->values().start, QDateTime(day, QTime(14, 5), Qt::LocalTime));
    EXPECT_EQ(wizard->values().end, QDateTime(day, QTime(16, 5), Qt::LocalTime));
    pickMoment(true, day.addDays(-1), QTime(9, 0));
    const QDateTime start(day.addDays(-1), QTime(9, 0), Qt::LocalTime);
    EXPECT_EQ(wizard->values().end, QDateTime(day, QTime(16, 5), Qt::LocalTime));
    EXPECT_EQ(wizard->startTile()->shownText(), FlashSaleWizardPage::momentText(start));

    // An end at the start itself is taken, then refused when sending.
    pickMoment(false, day.addDays(-1), QTime(9, 0));
    EXPECT_EQ(wizard->values().end, start);
    // The refusal comes from the page itself: it appears as a message, step 2 stays open, and the
    // count of writes at the end is still zero.
    next();
    EXPECT_TRUE(messages().contains(i18n(fsKey("end_after_start"))));
    EXPECT_EQ(wizard->currentStep(), 1);
    // A quick duration counts from the start, also after the end was picked by hand.
    wizard->quickChip(8)->click();
    EXPECT_EQ(wizard->values().end, start.addSecs(8 * 3600));
    EXPECT_EQ(wizard->summaryValues().at(4),
              FlashSaleWizardPage::momentText(start) + "\n→ " + FlashSaleWizardPage::momentText(start.addSecs(8 * 3600)));
    EXPECT_EQ(writes(), 0);
}

TEST_F(FlashSaleWizardScreen, ARefusedSaveKeepsStepTwoAndEveryValue) {
    const FlashSale running = seeded(1);  // 18 sold
    open(running);
    // Step 1 asks for a limit of at least 1, so 5 passes the wizard. It is below the 18 already
    // sold, and the refusal has to come from the server.
    wizard->quantityLimitField()->setText(QStringLiteral("5"));
    next();
    ASSERT_EQ(wizard->currentStep(), 1);
    next();
    ASSERT_TRUE(waitUntil([&] { return sales->state().is<flash_sale_state::Error>(); }));
    const QString refusal = std::get<flash_sale_state::Error>(sales->state().kind).message;
    EXPECT_FALSE(refusal.isEmpty());
    // Waited for separately, since the message may appear later than the change of state.
    ASSERT_TRUE(waitUntil([&] { return messages().contains(refusal); }));
    EXPECT_EQ(current(), wizard);
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(wizard->quantityLimitField()->text(), "5");
    // The button must stop loading and both buttons must work again, or the user could neither
    // retry nor go back to correct the limit.
    EXPECT_FALSE(wizard->primaryButton()->isLoading());
    EXPECT_TRUE(wizard->primaryButton()->isEnabled());
    EXPECT_TRUE(wizard->backButton()->isEnabled());

    // Corrected, it goes through.
    wizard->backButton()->click();
    wizard->quantityLimitField()->setText(QStringLiteral("60"));
    next();
    QPointer<FlashSaleWizardPage> page(wizard);
    next();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); }));
    EXPECT_TRUE(messages().contains(i18n("promotion.flash_sale.wizard.snackbar.updated")));
    EXPECT_EQ(seeded(1).quantityLimit, 60);
}

TEST_F(FlashSaleWizardScreen, ThePageMayGoWhileItsSaveIsHeld) {
    open(seeded(4));
    next();
    // Must be set before the save is sent; otherwise the answer could arrive before the page is
    // closed.
    standin.holdAnswers(QStringLiteral("/flash-sales/") + seed::flashSaleSeedId(4));
    next();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() > 0; }));
    EXPECT_TRUE(wizard->primaryButton()->isLoading());
    EXPECT_FALSE(wizard->primaryButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    QPointer<FlashSaleWizardPage> page(wizard);
    ASSERT_TRUE(navigator->pop());
    // Qt deletes objects marked with deleteLater in a deferred event. Sending those events now
    // makes sure the page is gone before the answer is released, which is the case being tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page) << "gone before the answer";
    standin.releaseHeldAnswers();
    // The cubit belongs to the fixture as well as to the page, so it can take the late answer and
    // reach its loaded state without the page.
    ASSERT_TRUE(waitUntil([&] { return sales->state().asLoaded() != nullptr; }));
    EXPECT_FALSE(messages().contains(i18n("promotion.flash_sale.wizard.snackbar.updated"))) << "nobody left to tell";
}

TEST_F(FlashSaleWizardScreen, Screenshots) {
    const FlashSale edited = seeded(3);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            // Captures by reference, so each call reads the wizard that is open at that moment
            // although the lambda is defined before the first one. Waiting for the fade keeps
            // half-blended steps out of the pictures.
            const auto shoot = [&](const QString &name) {
                ASSERT_TRUE(waitUntil([&] { return !wizard->isFading(); }));
                screenshot(name + suffix);
            };
            open(std::nullopt, size);
            // At 1440 pixels the body must respect its maximum width; at 560 it just has to fit
            // the window.
            EXPECT_LE(wizard->body()->width(), size.width() >= 950 ? FlashSaleWizardPage::kMaxBodyWidth : size.width());
            chooseProduct();
            wizard->salePriceField()->setText(QStringLiteral("12.5"));
            next();  // the banner shows
            shoot(QStringLiteral("flash_sale_wizard_create_step1_"));
            wizard->quantityLimitField()->setText(QStringLiteral("20"));
            next();
            shoot(QStringLiteral("flash_sale_wizard_create_step2_"));
            // Each page is popped before the next is opened, so wizards do not pile up in the
            // navigator across languages and sizes.
            navigator->pop();
            open(edited, size);
            shoot(QStringLiteral("flash_sale_wizard_edit_step1_"));
            next();
            shoot(QStringLiteral("flash_sale_wizard_edit_step2_"));
            navigator->pop();
        }
    }
}

} // namespace flash_sale_wizard_test
