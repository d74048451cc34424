// The coin promotion form: its one check, the body it builds for a new and an edited promotion,
// dates picked in two zones, and the body sent to the stand-in as it comes.
#include "coin_fixture.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "feature/coin/presentation/coin_promotion_form.h"
#include "shared/coin_label.h"
#include "support/local_time_zone.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace coin_promotion_form_test {

using namespace coin;

// Fixture for the tests that need no server. The shipped texts are loaded because expected errors,
// labels and button texts are compared word for word, in English. Its helpers fill a field, read
// the body the form would send, and build a stored promotion for the edit cases.
struct CoinPromotionFormTexts : ::testing::Test {
    coin_testing::ShippedCoinTexts texts;
    // setText puts the whole text in at once, without key events. That is enough where the result
    // matters and not the typing; the test about typed numbers sends real keys instead.
    static void type(CustomTextField *field, const QString &text) { field->lineEdit()->setText(text); }
    // A form that refuses to submit gives an empty optional, turned here into JSON null. Calling
    // at() on that null throws, so a test that expects a key cannot pass on a refused form. Each
    // call runs the submit step again, so the body reflects the fields as they are at that moment.
    static Json bodyOf(CoinPromotionForm &form) {
        const auto body = form.submitBody();
        return body ? body->get() : Json(nullptr);
    }
    // The record holds both a coin price of 20 and a bonus of 30 while its type is bonusCoins.
    // With two different amounts, a test can tell which one the form shows and under which key it
    // sends it back.
    static CoinPromotion bonusWithPrice() {
        CoinPromotion p;
        p.id = QStringLiteral("66c0f0000000000000000009");
        p.type = CoinPromotionType::bonusCoins;
        p.titleEn = QStringLiteral("Rainy");
        p.coinPrice = 20;
        p.bonusCoins = 30;
        p.stockLimit = 9;
        p.isActive = true;
        return p;
    }
};

TEST_F(CoinPromotionFormTexts, TheAmountMustBeAWholeNumberOfAtLeastOne) {
    const struct {
        const char *typed;
        // An empty optional means the row must be refused; a number is the amount expected in the
        // body. Spaces around the digits and leading zeros are accepted, so " 12 " gives 12 and
        // "007" gives 7.
        std::optional<qint64> sent;
    } cases[] = {{"0", std::nullopt}, {"-3", std::nullopt}, {"1.5", std::nullopt}, {"abc", std::nullopt},
                 {"", std::nullopt},  {" 12 ", 12},         {"007", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row gets a new form, so an error text left by the row before cannot satisfy this
        // one.
        CoinPromotionForm form(std::nullopt, false);
        type(form.amountField(), QString::fromLatin1(c.typed));
        const Json body = bodyOf(form);
        if (!c.sent) {
            EXPECT_TRUE(body.is_null());
            EXPECT_EQ(form.amountField()->errorText(), QStringLiteral("Enter a whole number of at least 1"));
        } else {
            // A new form starts with the fixed price type, so the amount is found under coin_price
            // without any chip being clicked.
            EXPECT_EQ(body.at("coin_price"), *c.sent);
        }
    }
}

TEST_F(CoinPromotionFormTexts, TypedNumbersAreReadAsAPersonWritesThemAndALimitThatIsNoneIsRefused) {
    // The same keys go to an active and to an inactive window, and both must give the same
    // numbers.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        CoinPromotionForm form(std::nullopt, false);
        form.resize(600, 800);
        // The form has its own static show that opens it in a sheet and hides the one it inherits.
        // The qualified call reaches the plain widget method.
        form.QWidget::show();
        // ASSERT_TRUE returns from the function it stands in, so the lambda must return void, and
        // a failure there leaves the lambda but not the test.
        const auto typeKeys = [&](CustomTextField *field, const char *keys) {
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &form, field->lineEdit()));
            // Backspace deletes to the left of the cursor. Without moving to the end first, text
            // behind the cursor would stay and the loop that empties the field would never finish.
            QTest::keyClick(field->lineEdit(), Qt::Key_End);
            while (!field->lineEdit()->text().isEmpty()) QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
            // One key per character; a Khmer digit comes as the text of its key.
            for (const QChar key : QString::fromUtf8(keys))
                QTest::sendKeyEvent(QTest::Click, field->lineEdit(), Qt::Key_unknown, QString(key), Qt::NoModifier);
        };
        typeKeys(form.amountField(), "1,250");
        typeKeys(form.stockLimitField(), "2,000");
        EXPECT_EQ(bodyOf(form).at("coin_price"), 1250);
        EXPECT_EQ(bodyOf(form).at("stock_limit"), 2000);
        // Khmer digits are the same number.
        typeKeys(form.perUserLimitField(), "៣");
        EXPECT_EQ(bodyOf(form).at("per_user_limit"), 3);
        for (const char *refused : {"abc", "-2", "1.5"}) {
            SCOPED_TRACE(refused);
            typeKeys(form.stockLimitField(), refused);
            // The refused text stays in the field as typed; no key is dropped. Silent filtering
            // would turn "-2" into 2 or "1.5" into 15.
            EXPECT_EQ(form.stockLimitField()->lineEdit()->text(), QString::fromLatin1(refused));
            EXPECT_TRUE(bodyOf(form).is_null()) << "never sent as no limit";
            // The expected error comes from the same reader and rule, so its wording is not copied
            // here.
            EXPECT_EQ(form.stockLimitField()->errorText(), readTypedNumber(QString::fromLatin1(refused), coinCountRule()).error);
        }
        typeKeys(form.stockLimitField(), "");
        EXPECT_FALSE(bodyOf(form).contains("stock_limit"));
    }
}

TEST_F(CoinPromotionFormTexts, ANewPromotionSendsItsTypeAndOnlyTheFieldsFilledIn) {
    CoinPromotionForm form(std::nullopt, false);
    ASSERT_TRUE(form.typeChip(CoinPromotionType::bonusCoins));
    // There is no switch on a new promotion, which is why the bodies below hold no is_active key.
    EXPECT_FALSE(form.activeSwitch());
    type(form.amountField(), QStringLiteral("30"));
    // This form is never shown, so isVisible would be false for all its children. isVisibleTo asks
    // whether the label would appear once the form does.
    EXPECT_TRUE(form.previewCoinLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.previewText(), QStringLiteral("Pay 30 coins"));
    // Switching the type keeps the amount and moves it to the new type's key.
    QTest::mouseClick(form.typeChip(CoinPromotionType::bonusCoins), Qt::LeftButton);
    EXPECT_EQ(form.type(), CoinPromotionType::bonusCoins);
    EXPECT_TRUE(form.typeChip(CoinPromotionType::bonusCoins)->isChecked());
    EXPECT_FALSE(form.typeChip(CoinPromotionType::fixedCoinPrice)->isChecked());
    EXPECT_EQ(form.amountLabel()->text(), QStringLiteral("Bonus coins"));
    EXPECT_FALSE(form.previewCoinLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.previewLabel()->text(), QStringLiteral("Earn 30 bonus coins with each purchase"));
    // Comparing the whole body also proves that coin_price is gone after the switch of type. Blank
    // titles are still sent, as empty strings, while blank limits and the blank product are left
    // out.
    EXPECT_EQ(bodyOf(form), Json::parse(R"({"title": {"en": "", "km": ""}, "bonus_coins": 30, "type": "bonus_coins"})"));

    // A limit that is no count is refused, never sent as no limit; an empty one is left out.
    type(form.stockLimitField(), QStringLiteral("abc"));
    type(form.perUserLimitField(), QStringLiteral(" 2 "));
    type(form.productField(), QStringLiteral(" p-1 "));
    type(form.titleEnField(), QStringLiteral(" Rain "));
    EXPECT_TRUE(bodyOf(form).is_null());
    type(form.stockLimitField(), QString());
    EXPECT_EQ(bodyOf(form), Json::parse(R"({"title": {"en": "Rain", "km": ""}, "bonus_coins": 30,
                                            "per_user_limit": 2, "type": "bonus_coins", "product_id": "p-1"})"));
}

TEST_F(CoinPromotionFormTexts, AnEditSendsTheSwitchButNeverTheTypeOrProduct) {
    CoinPromotionForm form(bonusWithPrice(), false);
    EXPECT_FALSE(form.typeChip(CoinPromotionType::fixedCoinPrice));  // no chips when editing
    EXPECT_FALSE(form.productField());
    EXPECT_EQ(form.amountField()->text(), QStringLiteral("20"));  // the first present amount
    EXPECT_EQ(form.stockLimitField()->text(), QStringLiteral("9"));
    ASSERT_TRUE(form.activeSwitch());
    form.activeSwitch()->setChecked(false);
    type(form.stockLimitField(), QString());  // cleared: no key at all
    // The 20 on show goes out under the key of the promotion's type, so it is sent as bonus_coins
    // although it was read from the coin price.
    EXPECT_EQ(bodyOf(form), Json::parse(R"({"title": {"en": "Rainy", "km": ""}, "bonus_coins": 20, "is_active": false})"));
}

TEST_F(CoinPromotionFormTexts, PickedDaysAreLocalMidnightsSentInUtc) {
    const struct {
        const char *zone;
        // Phnom Penh is seven hours ahead of UTC, so its midnight is 17:00 UTC on the day before.
        // New York is five hours behind at the start of March, so its midnight is 05:00 UTC on the
        // same day.
        const char *sent;
    } zones[] = {{"Asia/Phnom_Penh", "2026-02-28T17:00:00.000Z"}, {"America/New_York", "2026-03-01T05:00:00.000Z"}};
    for (const auto &z : zones) {
        SCOPED_TRACE(z.zone);
        // The zone is declared before the form and so outlives it; picking, showing and sending
        // all happen in the same zone.
        testing_support::LocalTimeZone zone(z.zone);
        CoinPromotionForm form(std::nullopt, false);
        type(form.amountField(), QStringLiteral("5"));
        form.setPickedDate(true, QDate(2026, 3, 1));
        form.setPickedDate(false, QDate(2026, 2, 20));  // before the start: the form does not compare
        EXPECT_EQ(form.startButton()->text(), QStringLiteral("2026-03-01"));
        const Json body = bodyOf(form);
        EXPECT_EQ(body.at("starts_at"), z.sent);
        // The first ten characters are year, month and day, which sort as text in the order of
        // time. The earlier end date therefore went out as picked.
        EXPECT_EQ(body.at("ends_at").get<std::string>().substr(0, 10) < "2026-03-01", true);
    }
    // A start that arrived as 17:00 UTC shows as the local day and goes back unchanged.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    CoinPromotion existing = bonusWithPrice();
    // toLocalTime must run after the zone is set: 17:00 UTC plus seven hours is midnight of the
    // next day, the day the button shows.
    existing.startsAt = QDateTime(QDate(2026, 2, 28), QTime(17, 0), Qt::UTC).toLocalTime();
    CoinPromotionForm form(existing, false);
    EXPECT_EQ(form.startButton()->text(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(form.endButton()->text(), QStringLiteral("End date"));
    EXPECT_EQ(bodyOf(form).at("starts_at"), "2026-02-28T17:00:00.000Z");
}

struct CoinPromotionFormStandin : coin_testing::CoinStandin {
    coin_testing::ShippedCoinTexts texts;
};

TEST_F(CoinPromotionFormStandin, TheFormsBodiesAreWhatTheServerStores) {
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    signInSeller();
    CoinPromotionForm create(std::nullopt, false);
    create.setType(CoinPromotionType::bogoCoins);
    create.amountField()->lineEdit()->setText(QStringLiteral("8"));
    create.titleKmField()->lineEdit()->setText(QStringLiteral("ភ្លៀង"));
    create.setPickedDate(true, QDate::currentDate());
    const auto body = create.submitBody();
    ASSERT_TRUE(body);
    const CoinPromotion created = testing_support::await(repo->createPromotion(*body));
    EXPECT_EQ(created.type, CoinPromotionType::bogoCoins);
    EXPECT_EQ(created.bogoCoins, 8);
    EXPECT_EQ(created.titleKm, QStringLiteral("ភ្លៀង"));
    // The form sent UTC and the server's answer is read back; equality of two date-times compares
    // the moment, so the answer must still mean today's local midnight.
    EXPECT_EQ(created.startsAt, QDateTime(QDate::currentDate(), QTime(0, 0)));
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("seller/coins/promotions"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Json::parse(sent.first().body.toStdString()), body->get());

    // The edit form is filled from the server's answer and not from the values typed above, so the
    // stored record makes the full round trip. The start is not touched here and must come back
    // the same.
    CoinPromotionForm edit(created, false);
    edit.amountField()->lineEdit()->setText(QStringLiteral("11"));
    edit.activeSwitch()->setChecked(false);
    const CoinPromotion edited = testing_support::await(repo->updatePromotion(created.id, *edit.submitBody()));
    EXPECT_EQ(edited.bogoCoins, 11);
    EXPECT_FALSE(edited.isActive);
    EXPECT_EQ(edited.startsAt, created.startsAt);
}

TEST_F(CoinPromotionFormStandin, Screenshots) {
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        auto *host = new OverlayHost;
        host->resize(1440, 900);
        host->show();
        auto *page = new QWidget;
        host->setContent(page);
        QCoreApplication::processEvents();
        // The task stays pending while the sheet is open, so it is kept and awaited only after the
        // sheet has been closed.
        auto task = CoinPromotionForm::show(page, std::nullopt);
        auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("coinPromotionForm"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->kind(), ModalSheet::Kind::dialog);
        // The animation is brought to its end first, so that the picture and the measured panel
        // show the sheet at rest.
        sheet->finishAnimationForTesting();
        auto *form = qobject_cast<CoinPromotionForm *>(sheet->content());
        form->amountField()->lineEdit()->setText(QStringLiteral("120"));
        form->titleEnField()->lineEdit()->setText(QStringLiteral("Weekend coin deal"));
        QCoreApplication::processEvents();
        testing_support::saveScreenshot(host, QStringLiteral("coin_promotion_form_%1_1440x900.png").arg(QString::fromLatin1(language)));
        EXPECT_LE(sheet->panel()->width(), 640);
        sheet->closeWith();
        // Closing without a value must end the task with an empty result, which is how a caller
        // tells a dismissed form from a submitted one.
        EXPECT_FALSE(testing_support::await(std::move(task)).has_value());
        delete host;
        QCoreApplication::processEvents();
    }
}

} // namespace coin_promotion_form_test
