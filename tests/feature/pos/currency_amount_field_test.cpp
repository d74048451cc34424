/*
 * Checks the cash amount field in two layers. The currency_amount functions are called directly
 * first, turning dollar amounts into field text, text back into dollars, and an amount into its
 * line in the other currency. The widget is then driven with real key events, and the dollar
 * amounts it reports through its callback are collected in a vector. Amounts cross that callback
 * in dollars whichever currency is typed, so riel cases are judged by their converted value.
 * Nearly all cases use a rate of 4100 riel to the dollar.
 */
#include "feature/pos/presentation/selling/currency_amount_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using namespace pos;

namespace {

CurrencySettingsEntity rielAt(double rate, bool khrEnabled = true) {
    CurrencySettingsEntity settings;
    settings.usdToKhrRate = rate;
    settings.khrEnabled = khrEnabled;
    return settings;
}

TEST(CurrencyAmountText, AmountsBecomeFieldTexts) {
    struct Case {
        double usd;
        SupportedCurrency input;
        QString text;
    };
    // Dollars get two decimals and riel none, both with grouping commas: 10.0 at 4100 gives
    // 41,000. Zero and negative amounts give empty text, not "0.00".
    const Case cases[] = {
        {1234.5, SupportedCurrency::usd, QStringLiteral("1,234.50")},
        {10.0, SupportedCurrency::khr, QStringLiteral("41,000")},
        {1.234, SupportedCurrency::khr, QStringLiteral("5,059")},  // 5059.4, no riel step here
        {0.0, SupportedCurrency::usd, QString()},
        {-3.0, SupportedCurrency::khr, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(currency_amount::textOfAmount(c.usd, c.input, rielAt(4100)), c.text) << c.usd;
}

TEST(CurrencyAmountText, RielTextNeedsAUsableRate) {
    EXPECT_DOUBLE_EQ(*currency_amount::amountOfText(QStringLiteral("20,500"), SupportedCurrency::khr, rielAt(4100)), 5.0);
    EXPECT_EQ(currency_amount::amountOfText(QStringLiteral("20,500"), SupportedCurrency::khr,
                                            rielAt(std::numeric_limits<double>::quiet_NaN())),
              std::nullopt);
    // Empty text reads as 0 before the rate matters, so even a rate of 0 does not make it
    // unreadable.
    EXPECT_EQ(currency_amount::amountOfText(QString(), SupportedCurrency::khr, rielAt(0)), 0.0);
    // No riel figure from a rate that is not a finite number.
    EXPECT_EQ(currency_amount::conversionLine(5, SupportedCurrency::usd, rielAt(std::numeric_limits<double>::infinity())),
              QString());
    // 12.34 × 4100 is 50,594, shown as 50,600: the conversion line rounds to a riel step that the
    // field's own text does not use.
    EXPECT_EQ(currency_amount::conversionLine(12.34, SupportedCurrency::usd, rielAt(4100)), QStringLiteral("≈ ៛50,600"));
}

TEST(CurrencyAmountFieldTest, TheTextStaysAsTypedAndWhatIsNoAmountIsNeverSent) {
    struct Case {
        SupportedCurrency input;
        const char *typed;
        std::optional<double> sent;  // none: the message shows and nothing is reported
    };
    const auto usd = SupportedCurrency::usd;
    const auto khr = SupportedCurrency::khr;
    const Case cases[] = {
        {usd, "1,234.5", 1234.5}, {usd, "12.", 12.0},       {usd, "-5", std::nullopt},
        {usd, "abc3.5", std::nullopt}, {usd, "1.2.3", std::nullopt}, {usd, "1.234", std::nullopt},
        {khr, "12,345", 3.01},   {khr, "1.5", std::nullopt}, {khr, "-4100", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        int unreadable = 0;
        // Declared before the field because its callbacks hold references to these locals.
        std::vector<double> sent;
        CurrencyAmountField field(0.0, rielAt(4100), [&](double usd) { sent.push_back(usd); },
                                  {.label = QStringLiteral("Cash"), .onUnreadable = [&] { ++unreadable; }});
        field.show();
        // Switched while the field is still empty, as toggling rewrites the text from the amount.
        if (field.inputCurrency() != c.input) field.toggleCurrency();
        // Each key as the cashier types it; the caller redraws the field after every report.
        for (const QChar key : QString::fromUtf8(c.typed)) {
            QTest::keyClicks(field.lineEdit(), QString(key));
            // Passes the last reported amount back, as a redrawing caller would. With "-5" that
            // can be 0.0 while the text is unreadable, and the typed characters must survive it.
            field.update(sent.empty() ? 0.0 : sent.back(), rielAt(4100));
        }
        EXPECT_EQ(field.lineEdit()->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field.isValid(), c.sent.has_value());
        // 12,345 riel is 3.0109… dollars, reported as 3.01. A refused text is not checked against
        // the reported amounts, since a readable beginning such as the "1" of "1.2.3" may already
        // have been sent.
        if (c.sent) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), *c.sent);
            EXPECT_EQ(field.messageLabel()->text(), QString());
        } else {
            EXPECT_GT(unreadable, 0);
            EXPECT_FALSE(field.messageLabel()->text().isEmpty());
        }
    }
}

struct FieldHarness {
    explicit FieldHarness(double value, CurrencySettingsEntity settings)
        : field(value, std::move(settings), [this](double usd) { sent.push_back(usd); }, {.label = QStringLiteral("Cash")}) {
        field.show();
        QCoreApplication::processEvents();
    }
    QString text() const { return field.lineEdit()->text(); }
    // A hidden conversion label counts as an empty line, so tests need not tell the two apart.
    QString line() const { return field.conversionLabel()->isVisibleTo(&field) ? field.conversionLabel()->text() : QString(); }
    void retype(const QString &text) {
        field.lineEdit()->clear();
        QTest::keyClicks(field.lineEdit(), text);
    }
    // Must stay above the field: members are built in order and destroyed in reverse, so the
    // vector outlives the callback that writes to it.
    std::vector<double> sent;
    CurrencyAmountField field;
};

TEST(CurrencyAmountFieldTest, RielInputConvertsAndTogglesBothWays) {
    FieldHarness h(10.0, rielAt(4100));
    EXPECT_EQ(h.field.inputCurrency(), SupportedCurrency::khr);
    EXPECT_EQ(h.text(), QStringLiteral("41,000"));
    h.retype(QStringLiteral("20500"));
    // Typing leaves the figure ungrouped. Only the toggles below reformat it, to 5.00 and then to
    // 20,500 with its comma.
    EXPECT_EQ(h.text(), QStringLiteral("20500"));
    ASSERT_FALSE(h.sent.empty());
    EXPECT_DOUBLE_EQ(h.sent.back(), 5.0);
    EXPECT_EQ(h.line(), QStringLiteral("≈ $5.00"));
    const auto sentBefore = h.sent.size();
    h.field.toggleCurrency();
    EXPECT_EQ(h.text(), QStringLiteral("5.00"));
    EXPECT_EQ(h.line(), QStringLiteral("≈ ៛20,500"));
    h.field.toggleCurrency();
    EXPECT_EQ(h.text(), QStringLiteral("20,500"));
    EXPECT_EQ(h.sent.size(), sentBefore);  // toggling tells the caller nothing
}

TEST(CurrencyAmountFieldTest, RielThatDoesNotDivideByTheRateIsReportedToTheCent) {
    FieldHarness h(0.0, rielAt(4100));
    h.retype(QStringLiteral("100,000"));
    EXPECT_EQ(h.text(), QStringLiteral("100,000"));
    ASSERT_FALSE(h.sent.empty());
    EXPECT_EQ(h.sent.back(), 24.39);  // exactly the cent amount, not 24.390243902439025
    EXPECT_EQ(h.line(), QStringLiteral("≈ $24.39"));
    h.retype(QStringLiteral("20"));  // 0.004878… rounds to 0
    EXPECT_EQ(h.sent.back(), 0.0);
}

TEST(CurrencyAmountFieldTest, WithoutRielTheFieldTakesDollarsOnly) {
    // The rate is usable here; the disabled riel setting alone keeps the field in dollars, locks
    // the toggle and leaves the conversion line empty.
    FieldHarness h(0.0, rielAt(4100, false));
    EXPECT_EQ(h.field.inputCurrency(), SupportedCurrency::usd);
    EXPECT_FALSE(h.field.toggleButton()->isEnabled());
    EXPECT_EQ(h.text(), QString());
    h.retype(QStringLiteral("0."));
    EXPECT_EQ(h.text(), QStringLiteral("0."));
    EXPECT_DOUBLE_EQ(h.sent.back(), 0.0);
    h.retype(QStringLiteral("7"));
    EXPECT_EQ(h.line(), QString());
    h.field.lineEdit()->selectAll();
    // Backspace is a user edit, which QLineEdit signals through textEdited; the clear() in retype
    // does not emit that signal.
    QTest::keyClick(h.field.lineEdit(), Qt::Key_Backspace);
    EXPECT_DOUBLE_EQ(h.sent.back(), 0.0);  // cleared text is 0
}

TEST(CurrencyAmountFieldTest, ARateThatStopsBeingUsableFallsBackToDollars) {
    FieldHarness h(0.0, rielAt(4100));
    h.retype(QStringLiteral("41000"));
    ASSERT_EQ(h.field.inputCurrency(), SupportedCurrency::khr);
    h.field.lineEdit()->setFocus();
    // Focus does not protect the typed text here: 41000 would mean something else in dollars, so
    // it is replaced by the passed amount, 10.00.
    h.field.update(10.0, rielAt(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(h.field.inputCurrency(), SupportedCurrency::usd);
    EXPECT_EQ(h.text(), QStringLiteral("10.00"));
    EXPECT_EQ(h.line(), QString());
    EXPECT_NO_THROW(h.retype(QStringLiteral("12")));
    EXPECT_DOUBLE_EQ(h.sent.back(), 12.0);
}

} // namespace
