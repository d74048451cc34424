// The counter as the cashier uses it: cash typed short of the total, an empty cash field, and a
// line discount typed just before its line goes.

#include "pos_screen_fixture.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/printing/printer_config.h"

#include "support/fake_display_windows.h"
#include "support/loopback_printer.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

class CounterTender : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signInWithShift();
        screen = new PosScreen(pos_testing::roomyPosOptions(clock), nullptr);
        host.setContent(screen);
        host.resize(1200, 800);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == PosProductStatus::loaded; }));
        PrinterConfig config = PrinterConfig::defaultReceipt();
        config.ipAddress = printer.host();
        config.port = printer.port();
        config.maxRetries = 1;
        await(screen->printer()->updateConfig(config));
        QObject::connect(screen, &PosScreen::postPaymentFinished, screen, [this] { ++automationRuns; });
        standin.clearRequests();
    }

    // Distinct plain products in stock, added one after the other (each new line goes on top).
    void addLines(int count) {
        int added = 0;
        for (const auto &p : screen->products()->state().products) {
            if (added == count) break;
            if (!p.variants.isEmpty() || p.hasVariants || p.stockQty < 5) continue;
            screen->handleProductTap(p);
            ++added;
            ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == added; }));
        }
        ASSERT_EQ(added, count);
    }

    // The cart rows in screen order, once the layout has shown the new ones.
    QList<pos::CartItemRow *> rows() {
        QCoreApplication::processEvents();
        QList<pos::CartItemRow *> shown;
        for (auto *row : screen->findChildren<pos::CartItemRow *>())
            if (row->isVisible()) shown << row;
        std::sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        return shown;
    }

    CurrencyAmountField *cashField() { return screen->findChild<CurrencyAmountField *>(); }

    // The cash field emptied and `typed` typed into it key by key, in `currency`.
    void typeCash(SupportedCurrency currency, const QString &typed) {
        CurrencyAmountField *field = cashField();
        ASSERT_NE(field, nullptr);
        if (field->inputCurrency() != currency) field->toggleCurrency();
        ASSERT_EQ(field->inputCurrency(), currency);
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), typed);
    }

    QList<Json> salesPosted() { return postedBodies(QStringLiteral("pos/sales")); }

    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    testing_support::LoopbackPrinter printer;
    PosScreen *screen = nullptr;
    int automationRuns = 0;
};

TEST_F(CounterTender, CashShortOfTheTotalSaysSoAndPostsNothing) {
    addLines(1);
    await(screen->cart()->updateItemQty(0, 4));  // above $1 whatever the product
    const double total = screen->cart()->state().total;
    ASSERT_GT(total, 1.0);
    CurrencyAmountField *field = cashField();
    ASSERT_NE(field, nullptr);
    if (field->inputCurrency() != SupportedCurrency::khr) field->toggleCurrency();
    ASSERT_EQ(field->inputCurrency(), SupportedCurrency::khr);

    // 5 ៛ is a fraction of a cent, $0.00 received: short by the whole total, not the exact amount.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("5"));
    EXPECT_EQ(screen->payment()->state().cashReceived, 0.0);
    EXPECT_EQ(screen->chargeButton()->text(),
              i18n(QStringLiteral("pos.charge.cash_short"), {{QStringLiteral("amount"), MoneyFormatter::formatUsd(total)}}));
    EXPECT_FALSE(screen->chargeButton()->isEnabled());

    // 4,100 ៛ is $1: short of the total.
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("4100"));
    ASSERT_EQ(screen->payment()->state().cashReceived, 1.0);
    const QString shortBy = MoneyFormatter::formatUsd(MoneyFormatter::roundToCents(total - 1.0));
    EXPECT_EQ(screen->chargeButton()->text(), i18n(QStringLiteral("pos.charge.cash_short"), {{QStringLiteral("amount"), shortBy}}));
    EXPECT_FALSE(screen->chargeButton()->isEnabled());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    await(screen->chargeAction(false));  // even when asked directly
    QTest::qWait(100);
    EXPECT_TRUE(salesPosted().isEmpty());
    EXPECT_EQ(screen->payment()->state().status, PaymentStatus::idle);
    EXPECT_FALSE(screen->cart()->state().items.isEmpty());
    EXPECT_TRUE(host.grab().save(artifactFolder() + QStringLiteral("/pos_cash_short.png")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    screen->payment()->setCashReceived(0.5);
    EXPECT_TRUE(screen->chargeButton()->text().contains(QStringLiteral("ខ្វះ")));
    EXPECT_TRUE(host.grab().save(artifactFolder() + QStringLiteral("/pos_cash_short_km.png")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    screen->payment()->setCashReceived(1.0);

    // The field emptied: the exact amount is taken, recorded and printed.
    field = cashField();
    ASSERT_NE(field, nullptr);
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    ASSERT_EQ(screen->payment()->state().cashReceived, 0.0);
    ASSERT_TRUE(screen->chargeButton()->isEnabled());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    const auto sales = salesPosted();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.first()["cash_received"].get<double>(), total);
    const Json detail = await(sl.get<PosRepository>()->getSaleDetail(*screen->lastCompletedSaleId()));
    EXPECT_EQ(detail.at("sale").at("cash_received").get<double>(), total);
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray all = printer.connections().isEmpty() ? QByteArray() : printer.connections().last();
        return all.contains("Received");
    }));
    const QString paper = QString::fromLatin1(printer.connections().last());
    const QString dollars = MoneyFormatter::formatUsd(total).mid(1);
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("Received:\\s+\\$?") + QRegularExpression::escape(dollars))))
        << paper.toStdString();
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("Change:\\s+\\$?0\\.00")))) << paper.toStdString();
}

// The cash typed in the currency the cashier chose stays as typed, in that currency, through a
// language switch there and back, while the field's label follows the language.
TEST_F(CounterTender, ALanguageSwitchKeepsTheTenderAsTypedInItsCurrency) {
    addLines(1);
    const struct {
        SupportedCurrency currency;
        const char *typed;
        double dollars;
    } cases[] = {{SupportedCurrency::usd, "1", 1.0}, {SupportedCurrency::khr, "8200", 2.0}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(typeCash(c.currency, QString::fromLatin1(c.typed)));
        CurrencyAmountField *field = cashField();
        ASSERT_EQ(screen->payment()->state().cashReceived, c.dollars) << c.typed;
        const QString englishLabel = field->label()->text();
        for (const char *language : {"km", "en"}) {
            Localization::instance().setLanguage(QString::fromLatin1(language));
            QCoreApplication::processEvents();
            field = cashField();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->inputCurrency(), c.currency) << language;
            EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(c.typed)) << language;
            EXPECT_EQ(screen->payment()->state().cashReceived, c.dollars) << language;
            EXPECT_EQ(field->label()->text() == englishLabel, QLatin1String(language) == QLatin1String("en")) << language;
        }
    }
}

// Cash typed, then Bakong KHQR, then Cash again (with a language switch on the way): the field
// shows what was typed, in the currency it was typed in, never the same money in the other one.
TEST_F(CounterTender, ATenderSwitchKeepsTheCashAsTypedInItsCurrency) {
    addLines(1);
    auto *selector = screen->findChild<PaymentMethodSelector *>();
    ASSERT_NE(selector, nullptr);
    const struct {
        SupportedCurrency currency;
        const char *typed;
        double dollars;
    } cases[] = {{SupportedCurrency::usd, "5", 5.0}, {SupportedCurrency::khr, "20500", 5.0}, {SupportedCurrency::usd, "50", 50.0}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(typeCash(c.currency, QString::fromLatin1(c.typed)));
        CurrencyAmountField *field = cashField();
        ASSERT_EQ(screen->payment()->state().cashReceived, c.dollars) << c.typed;

        QTest::mouseClick(selector->qrTab(), Qt::LeftButton);
        ASSERT_EQ(selector->cashField(), nullptr) << c.typed;
        Localization::instance().setLanguage(QStringLiteral("km"));
        QCoreApplication::processEvents();
        QTest::mouseClick(selector->cashTab(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return selector->cashField() && selector->cashField()->isVisible(); })) << c.typed;
        field = selector->cashField();
        EXPECT_EQ(field->inputCurrency(), c.currency) << c.typed;
        EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(c.typed)) << c.typed;
        EXPECT_EQ(screen->payment()->state().cashReceived, c.dollars) << c.typed;
        Localization::instance().setLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(c.typed)) << c.typed;
    }
    // Charged as typed.
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    ASSERT_EQ(salesPosted().size(), 1);
    EXPECT_EQ(salesPosted().first().at("cash_received").get<double>(), 50.0);
}

TEST_F(CounterTender, CashThatIsNoAmountStaysWithItsMessageAndChargesNothing) {
    addLines(1);
    struct Case {
        SupportedCurrency input;
        const char *typed;
        const char *message;
    };
    const auto usd = SupportedCurrency::usd;
    const auto khr = SupportedCurrency::khr;
    const Case cases[] = {{usd, "-50", "number_input.negative"},
                          {usd, "abc100", "number_input.invalid"},
                          {usd, "100.5.", "number_input.invalid"},
                          {khr, "410000.5", "number_input.whole"}};
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            CurrencyAmountField *field = cashField();
            ASSERT_NE(field, nullptr);
            if (field->inputCurrency() != c.input) field->toggleCurrency();
            ASSERT_EQ(field->inputCurrency(), c.input);
            QLineEdit *edit = field->lineEdit();
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &host, edit));
            testing_support::retypeKeyByKey(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(field->messageLabel()->text(), i18n(QString::fromLatin1(c.message)));
            EXPECT_FALSE(screen->chargeButton()->isEnabled());
            await(screen->chargeAction(false));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        }
    }
    EXPECT_TRUE(salesPosted().isEmpty());

    // Mended key by key: the figure as typed is the cash received.
    CurrencyAmountField *field = cashField();
    if (field->inputCurrency() != usd) field->toggleCurrency();
    QLineEdit *edit = field->lineEdit();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("410000"));
    EXPECT_EQ(field->messageLabel()->text(), QString());
    EXPECT_EQ(screen->payment()->state().cashReceived, 410000.0);
    EXPECT_TRUE(screen->chargeButton()->isEnabled());
}

// The line's quantity is typed like every number: it stays as typed, a quantity it cannot take
// shows its message and changes nothing, and what it takes goes through the stock check.
TEST_F(CounterTender, AQuantityTypedKeyByKeyIsCheckedAndKept) {
    addLines(1);
    qint64 stock = 0;
    for (const auto &p : screen->products()->state().products)
        if (p.id == screen->cart()->state().items.at(0).productId) stock = p.stockQty;
    ASSERT_GE(stock, 5);
    struct Case {
        const char *typed;
        const char *message;  // empty: the quantity is taken
        qint64 qtyAfter;
        const char *textAfter;
    };
    const Case cases[] = {{"3", "", 3, "3"},
                          {"-2", "number_input.negative", 3, "-2"},
                          {"1.5", "number_input.whole", 3, "1.5"},
                          {"2x", "number_input.invalid", 3, "2x"},
                          {"4", "", 4, "4"},
                          {"", "", 4, "4"}};
    for (const bool active : {true, false}) {
        await(screen->cart()->updateItemQty(0, 1));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            CartItemRow *row = rows().at(0);
            QLineEdit *edit = row->quantityField();
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &host, edit));
            testing_support::retypeKeyByKey(edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));  // nothing taken while typing
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return screen->cart()->state().items.at(0).qty == c.qtyAfter; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(rows().at(0)->quantityField()->text(), QString::fromLatin1(c.textAfter));
            EXPECT_EQ(rows().at(0)->quantityMessage()->text(), *c.message ? i18n(QString::fromLatin1(c.message)) : QString());
            // Entered in the active window: the scanner's keys go to the scan strip again.
            if (active) EXPECT_TRUE(screen->productPanel()->scanField()->hasFocus());
        }
    }

    // More than the shelf holds: the stock check refuses it and the line's quantity shows again.
    QLineEdit *edit = rows().at(0)->quantityField();
    QTest::mouseClick(edit, Qt::LeftButton);
    testing_support::retypeKeyByKey(edit, QString::number(stock + 1));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->cart()->state().items.at(0).qty, 4);
    EXPECT_EQ(edit->text(), QStringLiteral("4"));
    EXPECT_TRUE(testing_support::appMessageTexts(&host).join(u'\n').contains(QString::number(stock)));
}

// The line discount is typed like every number: it stays as typed, a percent it cannot take says
// so under the line and changes nothing, neither after the pause nor on Enter, and Enter leaves
// the keys in the field to mend it.
TEST_F(CounterTender, ADiscountTypedKeyByKeyIsCheckedAndKept) {
    addLines(1);
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    const struct {
        const char *typed;
        QString message;  // empty: taken
        double pctAfter;
    } cases[] = {{"10", {}, 10.0},
                 {"-5", "Enter 0 or more", 10.0},
                 {"150", "Enter 100 or less", 10.0},
                 {"abc", invalid, 10.0},
                 {"1.2.3", invalid, 10.0},
                 {"12.5", {}, 12.5}};
    for (const bool active : {true, false}) {
        await(screen->cart()->setItemDiscount(0, 0));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            CartItemRow *row = rows().at(0);
            QLineEdit *edit = row->discountField();
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &host, edit));
            testing_support::retypeKeyByKey(edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(row->discountMessage()->text(), c.message);
            clock->advance(CartDiscountField::kCommitDelay);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return screen->cart()->state().items.at(0).discountPct == c.pctAfter; }));
            EXPECT_EQ(rows().at(0)->discountField()->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(rows().at(0)->discountMessage()->text(), c.message);
            if (active) EXPECT_TRUE(edit->hasFocus());
        }
    }
    // A message on show follows the language; the text stays as typed.
    QLineEdit *edit = rows().at(0)->discountField();
    QTest::mouseClick(edit, Qt::LeftButton);
    testing_support::retypeKeyByKey(edit, QStringLiteral("150"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(rows().at(0)->discountMessage()->text(), i18n(QStringLiteral("number_input.at_most"), {{QStringLiteral("max"), QStringLiteral("100")}}));
    EXPECT_NE(rows().at(0)->discountMessage()->text(), QStringLiteral("Enter 100 or less"));
    EXPECT_EQ(edit->text(), QStringLiteral("150"));
    Localization::instance().setLanguage(QStringLiteral("en"));

    // Mended with Backspace: the last taken percent is what the sale carries.
    testing_support::retypeKeyByKey(edit, QStringLiteral("-5"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(rows().at(0)->discountMessage()->text(), QString());
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.at(0).discountPct == 5.0; }));
    const double discount = screen->cart()->state().discountAmount;
    ASSERT_GT(discount, 0.0);
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    const auto sales = salesPosted();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.first()["items"][0]["item_discount_pct"].get<double>(), 5.0);
    const Json detail = await(sl.get<PosRepository>()->getSaleDetail(*screen->lastCompletedSaleId()));
    EXPECT_EQ(std::lround(detail.at("sale").at("discount_total").get<double>() * 100), std::lround(discount * 100));
}

// Cash typed for a cart does not outlive it: a sale or the last line's removal empties the
// field and the change line, also when the text was still being typed.
TEST_F(CounterTender, TheTenderClearsWithTheCart) {
    enum class Emptied { bySale, byRemovingTheLine };
    for (const bool active : {true, false}) {
        for (const Emptied how : {Emptied::bySale, Emptied::byRemovingTheLine}) {
            SCOPED_TRACE(std::string(active ? "active, " : "not active, ") +
                         (how == Emptied::bySale ? "by a sale" : "by removing the line"));
            addLines(1);
            CurrencyAmountField *field = cashField();
            ASSERT_NE(field, nullptr);
            if (field->inputCurrency() != SupportedCurrency::usd) field->toggleCurrency();
            QLineEdit *edit = field->lineEdit();
            {
                testing_support::TypingWindow typing;
                ASSERT_TRUE(typing.enter(active, &host, edit));
                testing_support::retypeKeyByKey(edit, QStringLiteral("500"));
                ASSERT_EQ(screen->payment()->state().cashReceived, 500.0);
                auto *tenderBox = screen->findChild<QWidget *>(QStringLiteral("summaryTenderBox"));
                ASSERT_TRUE(tenderBox->isVisible());
                const int runsBefore = automationRuns;
                if (how == Emptied::bySale) {
                    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
                    ASSERT_TRUE(
                        waitUntil([&] { return automationRuns == runsBefore + 1; }, pos_testing::kPostPaymentTime));
                } else {
                    QTest::mouseClick(rows().at(0)->findChild<QWidget *>(QStringLiteral("cartLineRemove")), Qt::LeftButton);
                }
                ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.isEmpty(); }));
            }
            // Back at the counter the cashier goes into the field without typing, then leaves it.
            QApplication::setActiveWindow(&host);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            field = cashField();
            QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
            QTest::mouseClick(screen->findChild<QLineEdit *>(QStringLiteral("posProductSearch")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(field->lineEdit()->text(), QString());
            EXPECT_EQ(screen->payment()->state().cashReceived, 0.0);
            EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("summaryTenderBox"))->isVisible());
        }
    }
}

TEST_F(CounterTender, ADiscountTypedBeforeItsLineGoesIsNotGivenToAnotherLine) {
    addLines(3);
    auto shown = rows();
    ASSERT_EQ(shown.size(), 3);
    QLineEdit *discount = shown.at(0)->discountField();
    QTest::mouseClick(discount, Qt::LeftButton);
    ASSERT_TRUE(discount->hasFocus());
    QTest::keyClicks(discount, QStringLiteral("10"));
    // The line goes while its field keeps the focus and the pending commit (a click on ✕ would
    // hand the focus to the list first); the rows below move up by one.
    await(screen->cart()->removeItem(0));
    ASSERT_EQ(screen->cart()->state().items.size(), 2);
    ASSERT_TRUE(discount->hasFocus());
    EXPECT_EQ(rows().at(0)->discountField()->text(), QString());  // the typed text went with its line

    QTest::mouseClick(cashField()->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(cashField()->lineEdit()->hasFocus());
    clock->advance(CartDiscountField::kCommitDelay * 2);
    QCoreApplication::processEvents();
    for (const auto &line : screen->cart()->state().items) EXPECT_EQ(line.discountPct, 0.0) << line.name.toStdString();

    // A discount typed and left on a line that stays is still committed.
    QLineEdit *kept = rows().at(1)->discountField();
    QTest::mouseClick(kept, Qt::LeftButton);
    QTest::keyClicks(kept, QStringLiteral("15"));
    QTest::mouseClick(cashField()->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.at(1).discountPct == 15.0; }));
    EXPECT_EQ(screen->cart()->state().items.at(0).discountPct, 0.0);
}

} // namespace
