// The coupon wizard against the stand-in: the input filters, the checks on submit, the generated
// code, the date rules on a fixed clock, the exact create and update bodies, a refused save, and
// the page leaving while its save is held.

#include "coupon_forms_fixture.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/number_input.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"
#include "feature/promotion/presentation/money_filter.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "seed/promotion_seed.h"
#include "support/shipped_texts.h"

#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace coupon_wizard_test {

using namespace promotion;
using testing_support::waitUntil;

// 10 March 2031, 09:00 in Phnom Penh.
QDateTime wizardNow() { return QDateTime(QDate(2031, 3, 10), QTime(9, 0), Qt::LocalTime); }

// The tests share one wizard pointer, which open() sets anew each time. It is a plain pointer and
// does not notice the page's deletion, so a test that outlives its page watches it through a
// QPointer or asks current(), which returns null when the navigator's top page is not a wizard.
struct CouponWizardScreen : coupon_forms_testing::CouponForms {
    CouponWizardPage *wizard = nullptr;

    // The window is resized before the push, so the page is built into its final size. The builder
    // captures copies of the cubit holder and the coupon, so it refers to neither the fixture nor
    // this call's arguments. Without a coupon the page creates; with one it edits.
    CouponWizardPage *open(std::optional<Coupon> coupon = std::nullopt, QSize size = {1440, 900}) {
        host->resize(size);
        auto shared = cubit;
        wizard = qobject_cast<CouponWizardPage *>(navigator->push(PageRoute{
            {QStringLiteral("/coupon-wizard"), {}},
            [shared, coupon](QWidget *parent) { return new CouponWizardPage(shared, coupon, parent); }}));
        // The constructor has already run here, so the fixed clock governs only what is read
        // later, such as the day a date picker opens on. Set it before any picker is tapped, or
        // the expected dates depend on the day of the run.
        wizard->setClock(wizardNow);
        QCoreApplication::processEvents();
        return wizard;
    }
    CouponWizardPage *current() const { return qobject_cast<CouponWizardPage *>(navigator->currentPage()); }
    void fill(const QString &name, const QString &code, const QString &amount) {
        wizard->nameField()->setText(name);
        wizard->codeField()->setText(code);
        wizard->amountField()->setText(amount);
    }
    // Goes through the real picker: the tap opens the calendar and the answer closes it with the
    // day, so the page's own rules about start and end apply.
    void pick(bool start, QDate day) {
        (start ? wizard->startField() : wizard->endField())->tap();
        answerCalendar(day);
    }
    // The list has three entries in the order name, code, amount. A field without an error gives a
    // null string, which Qt compares equal to "", so expectations may use either.
    QStringList fieldErrors() const {
        QStringList out;
        for (CustomTextField *field : {wizard->nameField(), wizard->codeField(), wizard->amountField()})
            out << field->errorText().value_or(QString());
        return out;
    }
    // Refreshes from the server before looking, so the coupon returned carries what was stored,
    // including the id and status that a later edit needs. A code that is not in the list gives
    // nullopt.
    std::optional<Coupon> listed(const QString &code) {
        testing_support::await(cubit->refreshCoupons());
        for (const Coupon &c : cubit->coupons())
            if (c.code == code) return c;
        return std::nullopt;
    }
};

struct CouponAmountReading : testing_support::ShippedEnglishTest {};

TEST_F(CouponAmountReading, TypedTextStaysAndIsReadWholeOrRefusedInWords) {
    // An empty optional means the reader refuses the text; an empty moneyError means there is
    // nothing to complain about. The last case has both: an empty text has no value yet is no
    // error, so requiring an amount is left to the submit.
    struct Case {
        const char *typed;
        std::optional<double> money;
        std::optional<qint64> count;
        const char *moneyError;
    };
    // Both readers take the whole text or nothing. "1,000" reads as 1000 because the comma groups
    // digits, and "007" as 7, while "12a3" is not cut down to 12 or 123. "12.345" is refused
    // rather than rounded.
    const Case cases[] = {
        {"12.34", 12.34, std::nullopt, ""},
        {"1,000", 1000.0, 1000, ""},
        {"12.345", std::nullopt, std::nullopt, "Use at most 2 decimal places"},
        {"1.2.3", std::nullopt, std::nullopt, "Enter a number, like 1,250.50"},
        {"12a3", std::nullopt, std::nullopt, "Enter a number, like 1,250.50"},
        {"-5", std::nullopt, std::nullopt, "Enter 0 or more"},
        {"007", 7.0, 7, ""},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(readDecimal(QString::fromUtf8(c.typed)), c.money);
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.typed)), c.count);
        EXPECT_EQ(moneyTextError(QString::fromUtf8(c.typed)).value_or(QString()), QString::fromUtf8(c.moneyError));
    }
    // 2.5 has a valid number of decimals for money, so the refusal here comes from the
    // whole-number rule alone.
    EXPECT_EQ(countTextError(QStringLiteral("2.5")), QStringLiteral("Enter a whole number"));
    // On a real edit nothing typed is dropped, a minus included.
    QLineEdit money, count;
    useMoneyInput(&money);
    useCountInput(&count);
    QTest::keyClicks(&money, QStringLiteral("12.345"));
    EXPECT_EQ(money.text(), "12.345");
    QTest::keyClick(&money, Qt::Key_Backspace);
    // One backspace turns 12.345 into 12.34, and the value is readable again without the text
    // having been altered by anything but the keys.
    EXPECT_EQ(NumberInput::of(&money)->value(), 12.34);
    QTest::keyClicks(&count, QStringLiteral("-1a2"));
    // The text is kept as typed and only the validity changes, so the user can see what has to be
    // mended.
    EXPECT_EQ(count.text(), "-1a2");
    EXPECT_FALSE(NumberInput::of(&count)->isValid());
}

TEST_F(CouponWizardScreen, ChecksRunOnSubmitAndEachFieldShowsItsMessage) {
    open();
    EXPECT_EQ(wizard->discountType(), "percent");
    EXPECT_EQ(wizard->amountLabel()->text(), i18n("promotion.coupon.wizard.fields.discount_value.percent"));
    EXPECT_EQ(wizard->amountField()->lineEdit()->placeholderText(), "0–100");
    // A single letter is shorter than the three characters a code needs, so a check that ran on
    // each key would show a message here.
    QTest::keyClicks(wizard->codeField()->lineEdit(), QStringLiteral("a"));
    EXPECT_EQ(fieldErrors(), (QStringList{"", "", ""})) << "never while typing";
    // Emptied again so that the first submit meets three empty fields and has to report all of
    // them at once, not just the first.
    wizard->codeField()->setText(QString());

    wizard->submitButton()->click();
    EXPECT_EQ(fieldErrors(), (QStringList{i18n("promotion.coupon.wizard.validation.name_required"),
                                          "The code needs at least 3 characters",
                                          i18n("promotion.coupon.wizard.validation.amount_invalid")}));

    const QString none;
    const QString codeMin = i18n("promotion.coupon.wizard.validation.code_min", {{"count", "3"}});
    const QString invalid = i18n("promotion.coupon.wizard.validation.amount_invalid");
    const QString maxPercent = i18n("promotion.coupon.wizard.validation.amount_max_percent");
    // Each row is typed in and submitted on the same page, so a message left over from the row
    // before would show up as a wrong error list.
    struct Case {
        const char *name;
        const char *code;
        const char *type;
        const char *amount;
        QStringList errors;
    };
    // Name and code are judged after trimming: two spaces count as no name, and " ab " is two
    // characters, not four. The amount must be above 0, and the limit of 100 holds for percent
    // only: 100 passes, 100.01 does not, and 250 passes as fixed.
    const Case cases[] = {
        {"  ", " ab ", "percent", "10", {i18n("promotion.coupon.wizard.validation.name_required"), codeMin, none}},
        {"A", "ab", "percent", "100.01", {none, codeMin, maxPercent}},
        {"A", "abc", "percent", "0", {none, none, invalid}},
        {"A", "abc", "percent", "0.00", {none, none, invalid}},
        {"A", "abc", "fixed", "250", {none, none, none}},
        {"A", "abc", "percent", "250", {none, none, maxPercent}},  // switched from fixed: kept, refused only now
        {"A", "abc", "percent", "100", {none, none, none}},
        {"A", " save10 ", "fixed", "5000", {none, none, none}},
    };
    // Each passing case is stopped by an end before the start, so nothing is sent.
    pick(true, QDate(2031, 3, 20));
    // The start has to be picked first. With the 19th already set as the end, picking the 20th as
    // the start would move the end to 19 April, the range would be valid, and the passing rows
    // would be sent.
    pick(false, QDate(2031, 3, 19));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.type + " " + c.amount);
        wizard->discountTypeChoice()->choose(QString::fromLatin1(c.type));
        fill(QString::fromLatin1(c.name), QString::fromLatin1(c.code), QString::fromLatin1(c.amount));
        EXPECT_EQ(wizard->amountField()->text(), QString::fromLatin1(c.amount)) << "the type keeps the amount";
        wizard->submitButton()->click();
        EXPECT_EQ(fieldErrors(), c.errors);
        // The date rule speaks only when all three fields pass. The row after the first passing
        // one also shows that the banner is gone once a field is at fault again.
        const bool passes = c.errors == QStringList{none, none, none};
        EXPECT_EQ(wizard->errorMessage(),
                  passes ? std::optional<QString>(i18n("promotion.coupon.wizard.validation.end_after_start")) : std::nullopt);
    }
    // The last row chose the fixed type, so the hint and the label must have followed the choice
    // away from their percent texts.
    EXPECT_EQ(wizard->amountField()->lineEdit()->placeholderText(), "0.00");
    EXPECT_EQ(wizard->amountLabel()->text(), i18n("promotion.coupon.wizard.fields.discount_value.fixed"));

    // Typing in the name clears the banner; the field messages wait for the next press.
    QTest::keyClicks(wizard->nameField()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(wizard->errorMessage(), std::nullopt);
    EXPECT_EQ(writes(), 0);

    // Without a holder nothing is sent and the form says so.
    auto *orphan = new CouponWizardPage(nullptr, std::nullopt, navigator);
    // All three fields are valid and no dates are set, so the checks pass and the absent holder is
    // the one thing that stops the submit.
    orphan->nameField()->setText(QStringLiteral("Orphan"));
    orphan->codeField()->setText(QStringLiteral("ORPHAN"));
    orphan->amountField()->setText(QStringLiteral("5"));
    orphan->submit();
    EXPECT_TRUE(messages().contains("CouponCubit not found"));
    // This page was not pushed, so no pop would remove it; it would otherwise live as long as its
    // parent, the navigator.
    delete orphan;
    EXPECT_EQ(writes(), 0);
}

TEST_F(CouponWizardScreen, GeneratedCodesAreEightCharactersOfTheAlphabet) {
    open();
    // Reversed dates and otherwise valid fields put up the banner, so that its absence after
    // generating means something.
    pick(true, QDate(2031, 3, 20));
    pick(false, QDate(2031, 3, 19));
    fill(QStringLiteral("A"), QStringLiteral("abc"), QStringLiteral("5"));
    wizard->submitButton()->click();
    ASSERT_TRUE(wizard->errorMessage());

    const QString alphabet = QString::fromLatin1(CouponWizardPage::kCodeAlphabet);
    // The count of characters seen is compared with 32 further down, so the size of the alphabet
    // is pinned first.
    ASSERT_EQ(alphabet.size(), 32);
    QSet<QString> codes;
    QSet<QChar> seen;
    // With an even draw, 300 codes of 8 give 2400 characters, about 75 for each of the 32, so one
    // missing by chance is practically impossible. There are 32^8, about 1.1 trillion, codes and
    // 44,850 pairs among 300, so a repeat by chance has odds of about 4 in 100 million.
    for (int i = 0; i < 300; ++i) {
        wizard->generateButton()->click();
        const QString code = wizard->codeField()->text();
        ASSERT_EQ(code.size(), 8) << code.toStdString();
        for (QChar c : code) {
            ASSERT_TRUE(alphabet.contains(c)) << code.toStdString();
            seen.insert(c);
        }
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 300);
    EXPECT_EQ(seen.size(), 32) << "every character of the alphabet comes up";
    for (QChar never : {u'I', u'O', u'0', u'1'}) EXPECT_FALSE(seen.contains(never));
    EXPECT_EQ(wizard->errorMessage(), std::nullopt) << "generating clears the banner";
    EXPECT_EQ(wizard->codeField()->errorText(), std::nullopt) << "and runs no check";
    EXPECT_EQ(wizard->generateButton()->toolTip(), i18n("promotion.coupon.wizard.actions.generate_code"));
}

TEST_F(CouponWizardScreen, DatesArePickedLocalDaysOnTheClock) {
    open();
    EXPECT_EQ(wizard->startField()->shownText(), i18n("promotion.common.not_set"));
    // isVisibleTo asks whether the button would show if the wizard did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(wizard->startField()->clearButton()->isVisibleTo(wizard));

    // Without an end, the end picker opens 30 days from now; yesterday is the first day offered.
    wizard->endField()->tap();
    QCalendarWidget *days = calendar();
    ASSERT_TRUE(days);
    // Counted from 10 March: 21 days reach the 31st, and the remaining 9 give 9 April.
    EXPECT_EQ(days->selectedDate(), QDate(2031, 4, 9));
    EXPECT_EQ(days->minimumDate(), QDate(2031, 3, 9));
    EXPECT_EQ(days->maximumDate(), QDate(2100, 1, 1));
    cancelCalendar();
    // The calendar had 9 April selected, but that is only a suggestion: cancelling must not store
    // it.
    EXPECT_EQ(wizard->endDate(), std::nullopt);
    wizard->startField()->tap();
    ASSERT_TRUE(calendar());
    EXPECT_EQ(calendar()->selectedDate(), QDate(2031, 3, 10));
    answerCalendar(QDate(2031, 3, 20));
    // A start is the first moment of its day in local time, the counterpart of an end at the last.
    EXPECT_EQ(wizard->startDate(), QDateTime(QDate(2031, 3, 20), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(wizard->endDate(), std::nullopt) << "a start alone leaves the end unset";

    // An end lasts through its day: the 31st ends at its last moment, local time.
    pick(false, QDate(2031, 3, 31));
    EXPECT_EQ(wizard->endField()->shownText(), "Mar 31, 2031");
    EXPECT_EQ(wizard->endDate(), QDateTime(QDate(2031, 3, 31), QTime(23, 59, 59, 999), Qt::LocalTime));
    // One day picked as start and end is that whole day.
    pick(false, QDate(2031, 3, 20));
    // From 00:00:00.000 to 23:59:59.999 is 86,399,999 milliseconds, one short of a full day.
    EXPECT_EQ(wizard->endDate()->toMSecsSinceEpoch() - wizard->startDate()->toMSecsSinceEpoch(), 24 * 3600 * 1000 - 1);
    // Puts the end back on 31 March so that the next start, 5 April, falls after it.
    pick(false, QDate(2031, 3, 31));
    EXPECT_TRUE(wizard->endField()->clearButton()->isVisibleTo(wizard));

    // A start after the end moves the end to the start plus 30 days; one on or before it does not.
    pick(true, QDate(2031, 4, 5));
    // 5 April plus 30 days is 5 May, and the moved end keeps the rule that an end lasts to the
    // last moment of its day.
    EXPECT_EQ(wizard->endDate(), QDateTime(QDate(2031, 5, 5), QTime(23, 59, 59, 999), Qt::LocalTime));
    EXPECT_EQ(wizard->endField()->shownText(), "May 5, 2031");
    // The start is midnight on 5 May and the end is 23:59:59.999 that day, so the same day is not
    // a start after the end and nothing moves.
    pick(true, QDate(2031, 5, 5));
    EXPECT_EQ(wizard->endDate()->date(), QDate(2031, 5, 5));
    pick(true, QDate(2031, 4, 1));
    EXPECT_EQ(wizard->endDate()->date(), QDate(2031, 5, 5));

    // An end picked before the start is taken, and the submit refuses it in the banner.
    pick(false, QDate(2031, 3, 31));
    fill(QStringLiteral("Dates"), QStringLiteral("DATES1"), QStringLiteral("5"));
    wizard->submitButton()->click();
    EXPECT_EQ(wizard->errorMessage(), i18n("promotion.coupon.wizard.validation.end_after_start"));
    EXPECT_EQ(wizard->findChild<CouponErrorBanner *>()->message(), i18n("promotion.coupon.wizard.validation.end_after_start"));
    // Picking a date leaves the banner as it is; clearing the start mark sets it back to none.
    pick(false, QDate(2031, 4, 1));
    // 1 April as both start and end is a valid range again, yet the old message stays until
    // something clears it.
    EXPECT_TRUE(wizard->errorMessage());
    wizard->startField()->clearButton()->click();
    EXPECT_EQ(wizard->startDate(), std::nullopt);
    EXPECT_EQ(wizard->startField()->shownText(), i18n("promotion.common.not_set"));
    EXPECT_FALSE(wizard->startField()->clearButton()->isVisibleTo(wizard));
    EXPECT_EQ(writes(), 0);
}

TEST_F(CouponWizardScreen, CreateSendsTheRecordThenCloses) {
    open(std::nullopt, {560, 1000});
    // The spaces and small letters are deliberate: the body below must carry the name trimmed and
    // the code trimmed and in capitals. The amount is left empty because it is typed key by key
    // next.
    fill(QStringLiteral("  Khmer New Year "), QStringLiteral(" save10 "), QString());
    QTest::keyClicks(wizard->amountField()->lineEdit(), QStringLiteral("15.005"));
    EXPECT_EQ(wizard->amountField()->text(), "15.005") << "a third decimal stays until it is mended";
    QTest::keyClick(wizard->amountField()->lineEdit(), Qt::Key_Backspace);
    pick(true, QDate(2031, 3, 20));
    pick(false, QDate(2031, 3, 31));
    EXPECT_FALSE(wizard->optionalSection()->isVisibleTo(wizard));
    EXPECT_TRUE(wizard->optionalSummary()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->optionalToggle()->text(), i18n("promotion.common.show"));
    wizard->optionalToggle()->click();
    EXPECT_TRUE(wizard->optionalSection()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->optionalToggle()->text(), i18n("promotion.common.hide"));
    QTest::keyClicks(wizard->minOrderTotalField()->lineEdit(), QStringLiteral("25.5x"));
    // Zero is a value of its own and not the same as an empty field: it has to appear in the body
    // as "usage_limit":0.
    QTest::keyClicks(wizard->usageLimitField()->lineEdit(), QStringLiteral("0"));
    QTest::keyClicks(wizard->perUserLimitField()->lineEdit(), QStringLiteral("2a"));
    // Letters are never dropped in silence: the submit names them and sends nothing.
    wizard->submitButton()->click();
    // The optional section takes part in the submit checks too. A letter in a count field gets the
    // general number message; the whole-number message is for texts like 2.5.
    EXPECT_EQ(wizard->minOrderTotalField()->errorText(), QStringLiteral("Enter a number, like 1,250.50"));
    EXPECT_EQ(wizard->perUserLimitField()->errorText(), QStringLiteral("Enter a number, like 1,250.50"));
    EXPECT_EQ(writes(), 0);
    // One backspace in each field removes the stray letter and leaves 25.5 and 2.
    QTest::keyClick(wizard->minOrderTotalField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(wizard->perUserLimitField()->lineEdit(), Qt::Key_Backspace);
    // Hidden again, the values stay and are sent.
    wizard->optionalToggle()->click();

    // The page is destroyed after a successful save, so the wait below must not touch the plain
    // pointer. The QPointer turns null with the page, and a page that has left the navigator but
    // is not yet deleted counts as gone as well.
    QPointer<CouponWizardPage> page(wizard);
    wizard->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); })) << "the page leaves after the save";
    // The body is compared byte for byte, so key order and number format matter: 15.00 is sent as
    // 15.0. Local time is seven hours ahead of UTC, so midnight on 20 March becomes 17:00 on the
    // 19th, and the end of the 31st becomes 16:59:59.999 the same day.
    EXPECT_EQ(lastBody("POST", "/coupons"),
              QByteArrayLiteral(R"({"name":"Khmer New Year","code":"SAVE10","discount_type":"percent","amount":15.0,)"
                                R"("start_at":"2031-03-19T17:00:00.000Z","end_at":"2031-03-31T16:59:59.999Z",)"
                                R"("usage_limit":0,"per_user_limit":2,"min_order_total":25.5})"));
    EXPECT_TRUE(messages().contains(i18n("promotion.coupon.wizard.snackbar.created")));
    // The page can close before the holder has its new list, so the loaded state is awaited before
    // the list is read.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().asLoaded() != nullptr; }));
    EXPECT_EQ(cubit->coupons().first().code, "SAVE10") << "the holder reloaded its list";

    // Opened again from the list, it edits what the server keeps: the 31st still.
    const auto saved = listed(QStringLiteral("SAVE10"));
    ASSERT_TRUE(saved);
    open(saved);
    EXPECT_TRUE(wizard->isEdit());
    EXPECT_EQ(wizard->endField()->shownText(), "Mar 31, 2031");
    // The stored start falls on 19 March in UTC, so showing the 20th proves that it is turned back
    // into local time first.
    EXPECT_EQ(wizard->startField()->shownText(), "Mar 20, 2031");
}

TEST_F(CouponWizardScreen, EditShowsTheCouponAndSendsTheUpdate) {
    Coupon summer;
    summer.name = QStringLiteral("Summer");
    summer.code = QStringLiteral("SUMMER10");
    summer.discountType = QStringLiteral("fixed");
    summer.amount = 10;
    // A start in the middle of a day cannot come from the picker, which sets midnight; the 17:00
    // is needed for the same-day check further down.
    summer.startAt = QDateTime(QDate(2031, 6, 1), QTime(17, 0), Qt::LocalTime);
    summer.endAt = QDateTime(QDate(2031, 6, 30), QTime(23, 59, 59), Qt::LocalTime);
    summer.usageLimit = 100;
    summer.perUserLimit = 1;
    summer.minOrderTotal = 25;
    // Stored through the repository instead of the wizard, then read back, because the update
    // needs the id the server assigned.
    testing_support::await(PromotionRepositoryImpl(api).createCoupon(summer));
    auto stored = listed(QStringLiteral("SUMMER10"));
    ASSERT_TRUE(stored);
    // The wizard has no field for the status, but the update body must return it unchanged, so its
    // value is fixed here.
    ASSERT_EQ(stored->status, CouponStatus::active);

    open(stored);
    EXPECT_EQ(wizard->nameField()->text(), "Summer");
    EXPECT_EQ(wizard->codeField()->text(), "SUMMER10");
    // Money is filled in with a decimal, 10 as "10.0" and 25 as "25.0", while the two limits
    // appear as plain whole numbers.
    EXPECT_EQ(wizard->amountField()->text(), "10.0");
    EXPECT_EQ(wizard->discountTypeChoice()->value(), "fixed");
    EXPECT_TRUE(wizard->discountTypeChoice()->fixedButton()->isChecked());
    EXPECT_FALSE(wizard->optionalSection()->isVisibleTo(wizard)) << "filled in while collapsed";
    EXPECT_EQ(wizard->minOrderTotalField()->text(), "25.0");
    EXPECT_EQ(wizard->usageLimitField()->text(), "100");
    EXPECT_EQ(wizard->perUserLimitField()->text(), "1");
    EXPECT_EQ(wizard->startField()->shownText(), "Jun 1, 2031");
    EXPECT_EQ(wizard->endField()->shownText(), "Jun 30, 2031");

    // An end picked on the start's day lasts past its 17:00; a start picked on that day is its midnight.
    pick(false, QDate(2031, 6, 1));
    // The start is still 17:00 on 1 June. An end stored as midnight of that day would lie before
    // it; the last moment of the day lies after.
    EXPECT_GT(*wizard->endDate(), *wizard->startDate());
    pick(true, QDate(2031, 6, 1));

    // A code another coupon has: the server refuses it; the banner and a toast say why and the form stays.
    wizard->codeField()->setText(QStringLiteral("newyear10"));
    wizard->submitButton()->click();
    // The refusal arrives with the server's answer, not during the click, so the banner has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return wizard->errorMessage().has_value(); }));
    // The assertion must come before std::get, which throws when the state holds another
    // alternative.
    ASSERT_TRUE(cubit->state().is<coupon_state::Error>());
    const QString refusal = std::get<coupon_state::Error>(cubit->state().kind).message;
    EXPECT_EQ(wizard->errorMessage(), refusal);
    EXPECT_TRUE(messages().contains(refusal));
    EXPECT_EQ(current(), wizard);
    // The button has to be usable again after a refusal, since the same page is corrected and
    // submitted a second time below.
    EXPECT_FALSE(wizard->submitButton()->isLoading());
    EXPECT_TRUE(wizard->submitButton()->isEnabled());

    // Corrected, with the usage limit emptied: left out of the update, the rest unchanged.
    wizard->codeField()->setText(QStringLiteral("summer12"));
    wizard->amountField()->setText(QStringLiteral("12.5"));
    wizard->usageLimitField()->setText(QString());
    QPointer<CouponWizardPage> page(wizard);
    wizard->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page || !current(); }));
    // The emptied limit has no key at all, neither null nor 0, and the status goes along, which
    // the create body does not have. The start is now midnight on 1 June, so it reads 17:00 on 31
    // May in UTC.
    EXPECT_EQ(lastBody("PATCH", "/coupons/" + stored->id),
              QByteArrayLiteral(R"({"name":"Summer","code":"SUMMER12","discount_type":"fixed","amount":12.5,)"
                                R"("start_at":"2031-05-31T17:00:00.000Z","end_at":"2031-06-01T16:59:59.999Z",)"
                                R"("per_user_limit":1,"min_order_total":25.0,"status":"active"})"));
    EXPECT_TRUE(messages().contains(i18n("promotion.coupon.wizard.snackbar.updated")));
}

TEST_F(CouponWizardScreen, ThePageMayGoWhileItsSaveIsHeld) {
    open();
    fill(QStringLiteral("Held"), QStringLiteral("HELD01"), QStringLiteral("5"));
    // The hold is set before the click, so the answer cannot arrive before the page has been
    // removed.
    standin.holdAnswers(QStringLiteral("/coupons"));
    wizard->submitButton()->click();
    // Waits until the request has reached the server; popping sooner could test a page that leaves
    // before its save was even sent.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() > 0; }));
    EXPECT_TRUE(wizard->submitButton()->isLoading());
    EXPECT_FALSE(wizard->submitButton()->isEnabled());
    QPointer<CouponWizardPage> page(wizard);
    ASSERT_TRUE(navigator->pop());
    // A deferred delete is normally carried out when control returns to the event loop, which does
    // not happen inside the test body, so it is pushed through here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page) << "gone before the answer";
    standin.releaseHeldAnswers();
    // The fixture shares ownership of the holder, so it outlives the page, finishes the save and
    // reloads the list on its own.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().asLoaded() != nullptr; }));
    EXPECT_EQ(cubit->coupons().first().code, "HELD01");
    EXPECT_FALSE(messages().contains(i18n("promotion.coupon.wizard.snackbar.created"))) << "nobody left to tell";
}

// Takes eight pictures: a create and an edit page for each of two languages and two window sizes.
// The edited coupon is built in memory and not submitted, so nothing has to be stored for it.
TEST_F(CouponWizardScreen, Screenshots) {
    Coupon edited;
    edited.id = standin::seed::couponSeedId(1);
    edited.name = QStringLiteral("Khmer New Year");
    edited.code = QStringLiteral("NEWYEAR10");
    edited.discountType = QStringLiteral("percent");
    edited.amount = 10;
    edited.startAt = QDateTime(QDate(2031, 4, 13), QTime(0, 0), Qt::LocalTime);
    edited.endAt = QDateTime(QDate(2031, 5, 31), QTime(0, 0), Qt::LocalTime);
    edited.usageLimit = 500;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        // The language is switched before the pages are opened, so they are built with its texts.
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            // Gives names such as 1440x900_en.png, so no picture overwrites another.
            const QString suffix = QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            open(std::nullopt, size);
            EXPECT_LE(wizard->body()->width(), CouponWizardPage::kMaxBodyWidth);
            // The form is empty, so the submit stops at its checks and sends nothing.
            wizard->submitButton()->click();  // the field messages show
            screenshot(QStringLiteral("coupon_wizard_create_") + suffix);
            // Each page is popped before the next is opened, so wizard and the picture refer to
            // the only wizard on the stack.
            navigator->pop();
            open(edited, size);
            // The optional section starts collapsed even when it holds values, so it is opened to
            // get the usage limit into the picture.
            wizard->optionalToggle()->click();
            screenshot(QStringLiteral("coupon_wizard_edit_") + suffix);
            navigator->pop();
        }
    }
}

} // namespace coupon_wizard_test
