// The boost sheet against the stand-in: the numbers it opens with and hands to the holder, the
// sliders and fields following each other, out-of-range and unreadable text refused under its
// field with the sheet kept open, and the sheet closing before the boost is sent.

#include "coupon_forms_fixture.h"
#include "feature/promotion/presentation/flash_sale_boost_sheet.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "feature/promotion/presentation/money_filter.h"
#include "seed/promotion_seed.h"
#include "support/screen_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <chrono>
#include <functional>

namespace flash_sale_boost_sheet_test {

using namespace promotion;
using testing_support::waitUntil;
namespace seed = standin::seed;

struct BoostSheetScreen : coupon_forms_testing::CouponForms {
    std::shared_ptr<FlashSaleCubit> sales;
    BoostSheet *form = nullptr;
    QPointer<ModalSheet> sheet;
    // Active and not boosted yet.
    const QString saleId = seed::flashSaleSeedId(2);

    void SetUp() override {
        CouponForms::SetUp();
        sales = std::make_shared<FlashSaleCubit>(std::make_shared<PromotionRepositoryImpl>(api));
        // The list is loaded before any sheet opens, because the tests look the sale up in the
        // cubit and wait for its state to return to loaded.
        ASSERT_TRUE(testing_support::await(sales->loadFlashSales()));
        // Forgets the requests made by that load, so that later counts cover only what a test
        // causes.
        standin.clearRequests();
    }
    void TearDown() override {
        CouponForms::TearDown();
        sales->close();
    }

    // As the flash-sale tab opens it: a dialog at most 720 x 820 on desktop windows, else a
    // bottom sheet that may take the whole height.
    BoostSheet *open(QSize size = {1440, 900}) {
        host->resize(size);
        QCoreApplication::processEvents();
        // The same 950 limit decides the form's layout and its height bound: 1440 gives a dialog,
        // 560 a bottom sheet. The screenshot test expects the sheet's kind to switch at the same
        // width.
        const bool dialog = size.width() >= 950;
        form = new BoostSheet(sales, saleId, dialog);
        if (dialog) form->setMaximumHeight(820);
        sheet = showAsTheTabDoes(form, 720);
        return form;
    }
    // Only posts to this sale's boost path are collected, and they add up until clearRequests(),
    // so a test that boosts several times compares with a running count.
    QList<QByteArray> boostBodies() const {
        QList<QByteArray> out;
        for (const auto &request : testing_support::requestsTo(standin, "POST", "/flash-sales/" + saleId + "/boost"))
            out << request.body;
        return out;
    }
    // Keys are sent one by one, so the form sees each text on the way: typing 45 passes through 4.
    // Cases that must avoid such steps use setText() instead.
    static void retype(QLineEdit *field, const QString &keys) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
    }
    // A press where the pointer is, on whatever is under it there now.
    void clickAt(QPoint inHost) const {
        // The widget is looked up at the moment of the click. Had the layout shifted, the press
        // would land on something else and the expected submit would not follow.
        QWidget *under = host->childAt(inHost);
        ASSERT_TRUE(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(host, inHost));
    }
    static QString submitLabel(const char *count, const char *suffix) {
        return i18n("promotion.flash_sale.boost.submit", {{"count", QString::fromLatin1(count)}, {"suffix", QString::fromLatin1(suffix)}});
    }
    // Empty both when the sale is not in the cubit's list and when it carries no boost priority.
    std::optional<qint64> boostPriorityShown() const {
        for (const FlashSale &sale : sales->sales())
            if (sale.id == saleId) return sale.boostPriority;
        return std::nullopt;
    }
};

// A boost that would outlast its sale says so beside its days, with how many days fit; the line
// is kept, so nothing under it moves as it comes and goes.
TEST_F(BoostSheetScreen, ABoostThatWouldOutlastTheSaleSaysSoBesideItsDays) {
    open();
    QLabel *note = form->outlastsNote();
    QDateTime end;
    for (const FlashSale &sale : sales->sales())
        if (sale.id == saleId) end = sale.endAt;
    // The expected note says that one day fits. A sale with two days or more left would make that
    // count wrong, so the seed is checked first.
    ASSERT_LT(QDateTime::currentDateTime().secsTo(end), 2 * 24 * 3600) << "the seeded sale ends within two days";
    const QString ends = FlashSaleWizardPage::momentText(end);
    const QString outlasts = i18n(QStringLiteral("promotion.flash_sale.boost.outlasts_sale"),
                                  {{QStringLiteral("end"), ends}, {QStringLiteral("count"), QStringLiteral("1")},
                                   {QStringLiteral("suffix"), QString()}});
    // A missing translation would come back as its key on both sides of the comparison below,
    // which would then prove nothing.
    ASSERT_NE(outlasts, QStringLiteral("promotion.flash_sale.boost.outlasts_sale"));
    EXPECT_EQ(note->text(), outlasts) << "3 days by default";
    // Reads the button's position until two passes agree, flushing layout requests in between, for
    // at most 20 passes. The impossible start value (-1, -1) forces at least one pass, so a
    // pending layout is not missed.
    const auto submitAt = [this] {
        QPoint at(-1, -1);
        for (int pass = 0; pass < 20 && at != form->submitButton()->mapTo(form, QPoint(0, 0)); ++pass) {
            at = form->submitButton()->mapTo(form, QPoint(0, 0));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        return at;
    };
    const QPoint before = submitAt();
    // One day fits within the sale, so the note empties while the button must stay where it was.
    retype(form->daysField(), QStringLiteral("1"));
    EXPECT_EQ(note->text(), QString());
    EXPECT_EQ(submitAt(), before);
    // Two days are too many again. This time the slider makes the change, which shows that the
    // note follows either control.
    form->daysSlider()->setValue(2);
    EXPECT_EQ(note->text(), outlasts);
}

TEST_F(BoostSheetScreen, OpenedAndSubmittedAtOnceBoostsThreeDaysAtHundredAfterClosing) {
    open();
    EXPECT_TRUE(form->isDialog());
    EXPECT_EQ(form->daysField()->text(), "3");
    EXPECT_EQ(form->priorityField()->text(), "100");
    EXPECT_EQ(form->daysSlider()->value(), 3);
    EXPECT_EQ(form->prioritySlider()->value(), 100);
    EXPECT_EQ(form->submitText(), "Boost for 3 days");
    EXPECT_EQ(form->submitText(), submitLabel("3", "s"));
    EXPECT_EQ(form->daysValueText(), "3 days");
    EXPECT_EQ(form->priorityValueText(), "100");

    // When the holder says it is submitting, the sheet is already on its way out.
    std::optional<bool> closedWhenSubmitting;
    QObject watcher;
    sales->listen(&watcher, [&](const FlashSaleState &, const FlashSaleState &now) {
        if (now.is<flash_sale_state::Submitting>() && !closedWhenSubmitting) closedWhenSubmitting = !sheet || sheet->isClosing();
    });
    // With the answer held, the cubit stays in Submitting long enough for its state and the
    // request to be examined.
    standin.holdAnswers(QStringLiteral("/boost"));
    form->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(closedWhenSubmitting, std::optional<bool>(true));
    EXPECT_TRUE(sales->state().is<flash_sale_state::Submitting>());
    EXPECT_EQ(boostBodies(), (QList<QByteArray>{R"({"days":3,"priority":100})"}));

    // The window goes while the answer is held: the holder still finishes the boost and reloads.
    stopScreens();
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return sales->state().asLoaded() != nullptr; }));
    // The value comes from the cubit's own list, so it shows the boost arrived there, not just
    // that it was posted.
    EXPECT_EQ(boostPriorityShown(), std::optional<qint64>(100));
    startScreens();
}

TEST_F(BoostSheetScreen, SlidersAndFieldsKeepTheLastValidNumbersAndThoseAreSent) {
    // The numbers are the last valid ones, which the sliders and the submit label show; the texts
    // are what the fields hold. They part ways when a field is refused: 45 in the days field
    // leaves days at 4.
    struct Case {
        const char *name;
        std::function<void(BoostSheet *)> edit;
        int days, priority;
        const char *daysText, *priorityText, *suffix;
        bool refused = false;  // a field shows its message; nothing is sent and the sheet stays
    };
    // Each case starts from a freshly opened form at 3 days and priority 100, so a number not
    // touched by the edit is expected at that value.
    const Case cases[] = {
        {"days slider far left",
         [](BoostSheet *f) { QTest::keyClick(f->daysSlider(), Qt::Key_Home); },
         1, 100, "1", "100", ""},
        {"sliders one step up",
         [](BoostSheet *f) {
             QTest::keyClick(f->daysSlider(), Qt::Key_Right);
             QTest::keyClick(f->prioritySlider(), Qt::Key_Right);
         },
         4, 101, "4", "101", "s"},
        {"45 typed into days keeps the 4 typed before it",
         [](BoostSheet *f) { retype(f->daysField(), QStringLiteral("45")); },
         4, 100, "45", "100", "s", true},
        {"30 is the last day",
         [](BoostSheet *f) { retype(f->daysField(), QStringLiteral("30")); },
         30, 100, "30", "100", "s"},
        {"1000 puts the priority slider at its far right, 1001 is ignored",
         [](BoostSheet *f) {
             retype(f->priorityField(), QStringLiteral("1000"));
             // 1000 is still accepted and is the slider's maximum.
             EXPECT_EQ(f->prioritySlider()->value(), f->prioritySlider()->maximum());
             // Set in one go, because typing 1001 would pass through 1, 10 and 100 and leave 100
             // as the last valid number instead of 1000.
             f->priorityField()->setText(QStringLiteral("1001"));
         },
         3, 1000, "3", "1001", "s", true},
        {"0 is below the range",
         [](BoostSheet *f) { f->daysField()->setText(QStringLiteral("0")); },
         3, 100, "0", "100", "s", true},
        {"cleared fields send the last valid numbers",
         [](BoostSheet *f) {
             retype(f->daysField(), QStringLiteral("7"));
             retype(f->priorityField(), QStringLiteral("250"));
             // Emptying the fields leaves 7 and 250 as the form's numbers, yet an empty field
             // counts as refused, so the submit is held back.
             f->daysField()->clear();
             f->priorityField()->clear();
         },
         7, 250, "", "", "s", true},
        {"letters and signs stay as typed and, like a number out of range, are refused",
         [](BoostSheet *f) {
             retype(f->daysField(), QStringLiteral("a-1b"));
             // Typing passes through "+5", which is not read as 5: the priority stays at 100.
             retype(f->priorityField(), QStringLiteral("+5e."));
         },
         3, 100, "a-1b", "+5e.", "s", true},
    };
    // Counts the boosts accepted so far. Requests are not cleared between cases, so it is also the
    // index of the next body.
    qsizetype sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.edit(form);
        EXPECT_EQ(form->days(), c.days);
        EXPECT_EQ(form->priority(), c.priority);
        EXPECT_EQ(form->daysSlider()->value(), c.days);
        EXPECT_EQ(form->prioritySlider()->value(), c.priority);
        EXPECT_EQ(form->daysField()->text(), QString::fromLatin1(c.daysText));
        EXPECT_EQ(form->priorityField()->text(), QString::fromLatin1(c.priorityText));
        const QString count = QString::number(c.days);
        EXPECT_EQ(form->submitText(), submitLabel(count.toLatin1().constData(), c.suffix));
        EXPECT_EQ(form->daysValueText(), i18n("promotion.flash_sale.boost.fields.days.value",
                                              {{"count", count}, {"suffix", QString::fromLatin1(c.suffix)}}));
        EXPECT_EQ(form->priorityValueText(), QString::number(c.priority));
        if (c.days == 1) EXPECT_EQ(form->daysValueText(), "1 day");

        // The two messages are joined, so a refusal under either field makes the text non-empty.
        const QString messages = form->findChild<QLabel *>(QStringLiteral("boostDaysFieldMessage"))->text() +
                                 form->findChild<QLabel *>(QStringLiteral("boostPriorityFieldMessage"))->text();
        EXPECT_EQ(messages.isEmpty(), !c.refused) << messages.toStdString();
        form->submitButton()->click();
        if (c.refused) {
            // Gives a request sent by mistake 100 ms to show up before the count is compared.
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
            EXPECT_EQ(boostBodies().size(), sent);
            EXPECT_TRUE(sheet && !sheet->isClosing());
            continue;
        }
        // Waiting for the loaded state as well lets the cubit finish its reload before the next
        // case opens a form on it.
        ASSERT_TRUE(waitUntil([&] { return boostBodies().size() == sent + 1 && sales->state().asLoaded(); }));
        EXPECT_EQ(boostBodies().at(sent), QStringLiteral(R"({"days":%1,"priority":%2})").arg(c.days).arg(c.priority).toUtf8());
        ++sent;
        EXPECT_TRUE(!sheet || sheet->isClosing());
    }
}

TEST_F(BoostSheetScreen, TypedMinusAndLettersShowTheirMessageUnderTheFieldAndKeepTheSheet) {
    // Typing and clicking must work the same whether or not the window is the active one.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        open();
        QLineEdit *days = form->daysField();
        auto *message = form->findChild<QLabel *>(QStringLiteral("boostDaysFieldMessage"));
        ASSERT_TRUE(message);
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, days));
        QTest::keyClick(days, Qt::Key_End);
        while (!days->text().isEmpty()) QTest::keyClick(days, Qt::Key_Backspace);
        // Measured once, while the field is empty, at a point 10 pixels inside the button. Every
        // later click goes to this same spot, so a message that pushed the button away would be
        // caught.
        const QPoint submitAt = form->submitButton()->mapTo(host, QPoint(10, 10));
        // The text as a whole is judged: "5d" is refused although the 5 typed first was a valid
        // number.
        for (const char *typed : {"-3", "5d"}) {
            SCOPED_TRACE(typed);
            QTest::keyClicks(days, QString::fromLatin1(typed));
            EXPECT_EQ(days->text(), QString::fromLatin1(typed));
            EXPECT_EQ(message->text(), *countTextError(QString::fromLatin1(typed)));
            QCoreApplication::processEvents();
            EXPECT_EQ(form->submitButton()->mapTo(host, QPoint(10, 10)), submitAt) << "the message moved the button";
            clickAt(submitAt);
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheet && !sheet->isClosing());
            EXPECT_TRUE(boostBodies().isEmpty());
            while (!days->text().isEmpty()) QTest::keyClick(days, Qt::Key_Backspace);
        }
        // A valid number clears the message, and the same spot now submits.
        QTest::keyClicks(days, QStringLiteral("12"));
        EXPECT_TRUE(message->text().isEmpty());
        EXPECT_EQ(form->days(), 12);
        clickAt(submitAt);
        ASSERT_TRUE(waitUntil([&] { return boostBodies().size() == 1 && sales->state().asLoaded(); }));
        EXPECT_EQ(boostBodies().at(0), QByteArray(R"({"days":12,"priority":100})"));
        // Lets the second pass expect exactly one body again.
        standin.clearRequests();
    }
}

TEST_F(BoostSheetScreen, ClosedWithoutSubmittingSendsNothing) {
    open({560, 1000});
    EXPECT_FALSE(form->isDialog());
    retype(form->daysField(), QStringLiteral("12"));
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); }));
    // A pause of 150 ms, so a request sent on closing would be seen.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(boostBodies().isEmpty());
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(sales->state().asLoaded());
}

TEST_F(BoostSheetScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            open(size);
            EXPECT_EQ(sheet->kind(), size.width() >= 950 ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet);
            // The days slider held at its handle shows its value label above it.
            QSlider *days = form->daysSlider();
            // Takes the handle to be 20 pixels wide: its travel is the width less 20, and adding
            // 10 gives its middle. On a slider 320 wide the press falls between 10 and 310.
            const QPoint handle(QStyle::sliderPositionFromValue(days->minimum(), days->maximum(), days->value(), days->width() - 20) + 10,
                                days->height() / 2);
            // The button stays down until the screenshot is taken, because the value label shows
            // only while the handle is held.
            QTest::mousePress(days, Qt::LeftButton, {}, handle);
            EXPECT_TRUE(days->isSliderDown());
            screenshot(QStringLiteral("flash_sale_boost_sheet_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
            QTest::mouseRelease(days, Qt::LeftButton, {}, handle);
            sheet->closeWith();
            waitUntil([&] { return !sheet || sheet->isClosing(); });
        }
    }
}

} // namespace flash_sale_boost_sheet_test
