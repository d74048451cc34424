// The bulk generation sheet against the stand-in: its checks, the request map it hands to the
// holder (key order, reals as 10.0, only the optional keys that are set), closing at once, and a
// second sheet following the holder while the first one's request is held.

#include "support/screen_window.h"
#include "coupon_forms_fixture.h"
#include "core/widgets/custom_text_field.h"
#include "feature/promotion/presentation/bulk_coupon_sheet.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace bulk_coupon_sheet_test {

using namespace promotion;
using testing_support::waitUntil;

// Each test opens the form through open(), drives its fields and then reads either the error texts
// or the request body that reached the server. The sheet is held in a QPointer, because a
// submitted form closes its sheet and the pointer may turn null at any later event; checks
// therefore read "no sheet, or one that is closing". The form pointer is a plain one, replaced by
// the next open().
struct BulkSheetScreen : coupon_forms_testing::CouponForms {
    BulkGenerateSheet *form = nullptr;
    QPointer<ModalSheet> sheet;

    // Resizes the host and lets the events run before the form is built, so that the form is shown
    // in a window that already has its final size.
    BulkGenerateSheet *open(QSize size = {1440, 900}) {
        host->resize(size);
        QCoreApplication::processEvents();
        // The second argument picks the dialog layout from 950 pixels up: 1440 gives a dialog, 560
        // does not.
        form = new BulkGenerateSheet(cubit, size.width() >= 950);
        // A fixed clock makes the calendar limits predictable: with today at Mar 10, 2031,
        // yesterday is Mar 9 and 30 days ahead is Apr 9.
        form->setClock([] { return QDateTime(QDate(2031, 3, 10), QTime(9, 0), Qt::LocalTime); });
        sheet = showAsTheTabDoes(form, 680);
        return form;
    }
    // Sets the four required fields in the order in which errors() reports them, so a row of
    // inputs lines up with its row of messages.
    void fill(const QString &name, const QString &prefix, const QString &count, const QString &amount) {
        form->nameField()->setText(name);
        form->prefixField()->setText(prefix);
        form->countField()->setText(count);
        form->amountField()->setText(amount);
    }
    // A field without an error gives a null QString. Qt compares null and empty strings as equal,
    // so both "" and a default QString work as the expected "no error".
    QStringList errors() const {
        QStringList out;
        for (CustomTextField *field : {form->nameField(), form->prefixField(), form->countField(), form->amountField()})
            out << field->errorText().value_or(QString());
        return out;
    }
    // Taps the start or end field to open the calendar and answers it, so the date takes the same
    // way as a user's choice.
    void pick(bool start, QDate day) {
        (start ? form->startField() : form->endField())->tap();
        answerCalendar(day);
    }
    // The sheet closes before the request has arrived, so the body has to be waited for. If the
    // wait runs out, the body is still empty and the caller's comparison fails.
    QByteArray sentBody() {
        waitUntil([&] { return !lastBody("POST", "/coupons/bulk-generate").isEmpty(); });
        return lastBody("POST", "/coupons/bulk-generate");
    }
};

// Works in two halves: first what typing alone does and what one submit then reports, afterwards a
// table of inputs with the messages they must give.
TEST_F(BulkSheetScreen, ChecksOnSubmitWithTheirMessages) {
    open();
    EXPECT_EQ(form->countField()->text(), "10");
    EXPECT_EQ(form->discountTypeChoice()->value(), "percent");
    EXPECT_EQ(form->amountField()->lineEdit()->placeholderText(), "0–100");
    // Letters and a third decimal stay as typed; the submit names them and sends nothing.
    QTest::keyClicks(form->countField()->lineEdit(), QStringLiteral("a0"));
    // The keys land after the default "10", so typing "a0" gives "10a0".
    EXPECT_EQ(form->countField()->text(), "10a0");
    for (CustomTextField *limit : {form->usageLimitField(), form->perUserLimitField()}) {
        QTest::keyClicks(limit->lineEdit(), QStringLiteral("1x2"));
        EXPECT_EQ(limit->text(), "1x2");
    }
    QTest::keyClicks(form->amountField()->lineEdit(), QStringLiteral("12.345"));
    EXPECT_EQ(form->amountField()->text(), "12.345");
    QTest::keyClicks(form->minOrderTotalField()->lineEdit(), QStringLiteral("-1.99"));
    EXPECT_EQ(form->minOrderTotalField()->text(), "-1.99");
    EXPECT_EQ(errors(), (QStringList{"", "", "", ""})) << "never while typing";
    form->submitButton()->click();
    // mid(2) skips name and prefix and leaves count and amount: "10a0" is no number, and "12.345"
    // has three decimals.
    EXPECT_EQ(errors().mid(2), (QStringList{"Enter a number, like 1,250.50", "Use at most 2 decimal places"}));
    EXPECT_EQ(form->usageLimitField()->errorText(), QStringLiteral("Enter a number, like 1,250.50"));
    EXPECT_EQ(form->minOrderTotalField()->errorText(), QStringLiteral("Enter 0 or more"));
    EXPECT_EQ(writes(), 0);
    // Empties the optional fields again, so that their bad texts do not stay in the form while the
    // table below tests the required ones.
    for (CustomTextField *optional : {form->usageLimitField(), form->perUserLimitField(), form->minOrderTotalField()})
        testing_support::retypeKeyByKey(optional->lineEdit(), QString());

    const QString none;
    const QString name = i18n("promotion.coupon.bulk_generate.validation.name_required");
    const QString prefix = i18n("promotion.coupon.bulk_generate.validation.prefix_range");
    const QString count = i18n("promotion.coupon.bulk_generate.validation.count_range");
    const QString invalid = i18n("promotion.coupon.bulk_generate.validation.amount_invalid");
    const QString maxPercent = i18n("promotion.coupon.bulk_generate.validation.amount_max_percent");
    // One row of inputs; its errors stand in the order name, prefix, count, amount.
    struct Case {
        const char *name, *prefix, *count, *type, *amount;
        QStringList errors;
    };
    // The rows sit on the limits. A prefix of 1 or 17 letters is refused and one of 2 passes;
    // counts 0 and 5001 are refused, 1 and 5000 pass. An amount of 0 is refused for both types,
    // 100.5 only exceeds the percent limit, and 150 passes as a fixed amount. The last two rows
    // differ in the type alone, which shows that the same 150 is judged by the type chosen now.
    const Case cases[] = {
        {" ", "a", "", "percent", "", {name, prefix, count, invalid}},
        {"F", "ABCDEFGHIJKLMNOPQ", "0", "percent", "0", {none, prefix, count, invalid}},
        {"F", "AB", "5001", "fixed", "0", {none, none, count, invalid}},
        {"F", "AB", "1", "percent", "100.5", {none, none, none, maxPercent}},
        {"F", "AB", "5000", "fixed", "150", {none, none, none, none}},
        {"F", "AB", "5000", "percent", "150", {none, none, none, maxPercent}},  // switched after a fixed 150
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.count + " " + c.type + " " + c.amount);
        form->discountTypeChoice()->choose(QString::fromLatin1(c.type));
        fill(QString::fromLatin1(c.name), QString::fromLatin1(c.prefix), QString::fromLatin1(c.count), QString::fromLatin1(c.amount));
        // A valid row is checked field by field instead of being submitted, because a submit would
        // send the request and close the sheet that the next row still needs.
        if (c.errors != QStringList{none, none, none, none}) {
            form->submitButton()->click();
            EXPECT_EQ(errors(), c.errors);
        } else {
            for (CustomTextField *field : {form->nameField(), form->prefixField(), form->countField(), form->amountField()})
                EXPECT_TRUE(field->validate());
        }
    }
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(sheet->isClosing());
    // The last row left the type at percent, so the hint is the percent one until the next line
    // switches it.
    EXPECT_EQ(form->amountField()->lineEdit()->placeholderText(), "0–100");
    form->discountTypeChoice()->choose(QStringLiteral("fixed"));
    EXPECT_EQ(form->amountField()->lineEdit()->placeholderText(), "0.00");
}

// Also covers the tidying of the texts: "  Festival " is sent as "Festival" and " ab " as "AB".
TEST_F(BulkSheetScreen, SendsOnlyTheFiveKeysWhenNothingOptionalIsSetAndClosesAtOnce) {
    open({560, 1000});
    EXPECT_FALSE(form->isDialog());
    fill(QStringLiteral("  Festival "), QStringLiteral(" ab "), QStringLiteral("3"), QStringLiteral("10"));
    // A date set and cleared again sends nothing.
    pick(true, QDate(2031, 3, 12));
    EXPECT_EQ(form->startField()->shownText(), "Mar 12, 2031");
    form->startField()->clearButton()->click();
    EXPECT_EQ(form->startField()->shownText(), i18n("promotion.common.not_set"));
    form->submitButton()->click();
    // Checked right after the click with no event loop in between, so the closing cannot depend on
    // the server's answer.
    EXPECT_TRUE(!sheet || sheet->isClosing()) << "closed without waiting for the answer";
    // Compares raw bytes, not parsed JSON, since only that shows the key order and that the amount
    // 10 goes out as 10.0.
    EXPECT_EQ(sentBody(), QByteArrayLiteral(R"({"name":"Festival","code_prefix":"AB","count":3,"discount_type":"percent","amount":10.0})"));
    // The holder reloads the list after generating, so reaching the loaded state means the new
    // coupons can be read from it.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().asLoaded() != nullptr; }));
    EXPECT_EQ(cubit->coupons().first().name, "Festival");
    EXPECT_TRUE(cubit->coupons().first().code.startsWith("AB-"));
}

TEST_F(BulkSheetScreen, SendsTheDatesAndLimitsThatAreSetInTheirOrder) {
    open();
    EXPECT_TRUE(form->isDialog());
    fill(QStringLiteral("Pchum Ben"), QStringLiteral("pben"), QStringLiteral("2"), QStringLiteral("2.5"));
    form->discountTypeChoice()->choose(QStringLiteral("fixed"));
    // The picker offers yesterday on; the end opens 30 days ahead.
    form->endField()->tap();
    ASSERT_TRUE(calendar());
    EXPECT_EQ(calendar()->minimumDate(), QDate(2031, 3, 9));
    EXPECT_EQ(calendar()->maximumDate(), QDate(2100, 1, 1));
    // Mar 10 plus 30 days: 21 days to Mar 31 and 9 more to Apr 9.
    EXPECT_EQ(calendar()->selectedDate(), QDate(2031, 4, 9));
    answerCalendar(QDate(2031, 3, 31));
    EXPECT_EQ(form->endField()->shownText(), "Mar 31, 2031");
    // A start after the end is sent as it is.
    pick(true, QDate(2031, 4, 2));
    // isVisibleTo(form) asks about the section relative to the form, so the answer does not depend
    // on whether the window itself is shown.
    EXPECT_FALSE(form->optionalSection()->isVisibleTo(form));
    form->optionalToggle()->click();
    EXPECT_TRUE(form->optionalSection()->isVisibleTo(form));
    // Zero is a value that was set, unlike an empty field, so it must appear in the body as 0.
    form->usageLimitField()->setText(QStringLiteral("0"));
    form->perUserLimitField()->setText(QStringLiteral("1"));
    form->minOrderTotalField()->setText(QStringLiteral("20"));
    form->submitButton()->click();
    // A picked day is sent as its local midnight in UTC. With local time seven hours ahead, Apr 2
    // becomes 17:00 on Apr 1 and Mar 31 becomes 17:00 on Mar 30.
    EXPECT_EQ(sentBody(), QByteArrayLiteral(R"({"name":"Pchum Ben","code_prefix":"PBEN","count":2,"discount_type":"fixed",)"
                                            R"("amount":2.5,"start_at":"2031-04-01T17:00:00.000Z","end_at":"2031-03-30T17:00:00.000Z",)"
                                            R"("usage_limit":0,"per_user_limit":1,"min_order_total":20.0})"));
}

TEST_F(BulkSheetScreen, ASecondSheetFollowsTheHolderWhileTheFirstRequestIsHeld) {
    open();
    fill(QStringLiteral("Held"), QStringLiteral("HD"), QStringLiteral("1"), QStringLiteral("5"));
    // Must come before the submit, or the answer could arrive before the second sheet is open.
    standin.holdAnswers(QStringLiteral("/coupons/bulk-generate"));
    form->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() > 0 && (!sheet || sheet->isClosing()); }));
    ASSERT_TRUE(cubit->state().is<coupon_state::Submitting>());

    // Replaces form and sheet with a second pair on the same holder. The holder is already
    // submitting, so the new form has to take up the current state and cannot rely on a later
    // change to tell it.
    open();
    EXPECT_FALSE(form->submitButton()->isEnabled());
    EXPECT_EQ(form->submitText(), i18n("promotion.coupon.bulk_generate.submitting"));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().asLoaded() != nullptr; }));
    EXPECT_TRUE(form->submitButton()->isEnabled());
    EXPECT_EQ(form->submitText(), i18n("promotion.coupon.bulk_generate.submit"));
    // Closed without submitting: nothing more is sent.
    sheet->closeWith();
    // The single request is the first sheet's; closing the second added none.
    EXPECT_EQ(testing_support::requestsTo(standin, "POST", "/coupons/bulk-generate").size(), 1);
}

TEST_F(BulkSheetScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            open(size);
            form->optionalToggle()->click();
            // Name and prefix are still empty, so the submit is refused and the sheet stays open
            // for the picture.
            form->submitButton()->click();  // the messages show under their fields
            QCoreApplication::processEvents();
            screenshot(QStringLiteral("bulk_coupon_sheet_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
            sheet->closeWith();
            // Waits until the old sheet is on its way out before the next size or language opens
            // another on the same host.
            waitUntil([&] { return !sheet || sheet->isClosing(); });
        }
    }
}

} // namespace bulk_coupon_sheet_test
