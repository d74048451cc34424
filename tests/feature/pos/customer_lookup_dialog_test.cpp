// The customer lookup dialog over the real customer search of the stand-in.

#include "pos_standin_session.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/selling/customer_lookup_dialog.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

TEST(CustomerLookupTiles, InitialAndSubtitle) {
    PosCustomerEntity bare;
    bare.loyaltyPoints = 2;
    PosCustomerEntity full{QStringLiteral("c1"), QStringLiteral("sokha"), QStringLiteral("012 345 678"), std::nullopt,
                           QStringLiteral("gold"), 1, 0};
    EXPECT_EQ(CustomerLookupDialog::initialOf(QString()), QStringLiteral("?"));
    EXPECT_EQ(CustomerLookupDialog::initialOf(full.name), QStringLiteral("S"));
    // The expected points texts go through i18n too, so this test holds whichever texts are
    // loaded.
    const QString points2 = i18n("pos.customer.points", {{QStringLiteral("count"), 2}});
    const QString points1 = i18n("pos.customer.points", {{QStringLiteral("count"), 1}});
    // With nothing but points to show there is no stray separator; the full customer joins three
    // parts with " · ".
    EXPECT_EQ(CustomerLookupDialog::subtitleOf(bare), points2);
    EXPECT_EQ(CustomerLookupDialog::subtitleOf(full), QStringLiteral("012 345 678 · gold · ") + points1);
}

class CustomerLookupOnStandin : public pos_testing::PosStandinSession {
protected:
    // The base set-up runs first, so the inherited repo is taken after it.
    void SetUp() override {
        PosStandinSession::SetUp();
        customers = std::make_shared<CustomerCubit>(repo);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host.resize(900, 700);
        host.setContent(new QWidget);
        host.show();
    }
    // Localization is one instance for the whole process, so the English texts are swapped for an
    // empty object before the next test.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    // The detached show must have put its sheet in the host by the time it first suspends, since
    // the search for it follows at once. A sheet from an earlier opening may still be closing
    // there, hence the isClosing check.
    CustomerLookupDialog *open() {
        detached(CustomerLookupDialog::show(host.content(), customers, cart), "[test]");
        for (auto *s : host.findChildren<ModalSheet *>())
            if (!s->isClosing()) sheet = s;
        // Ends the opening animation at once, so the clicks that follow do not depend on its
        // timing.
        sheet->finishAnimationForTesting();
        QCoreApplication::processEvents();
        return qobject_cast<CustomerLookupDialog *>(sheet->content());
    }
    // A sheet already deleted counts as closed. The ASSERT returns from this helper alone: after a
    // timeout the calling test is marked failed but runs on.
    void closed() { ASSERT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); })); }
    QStringList shownNames(CustomerLookupDialog *dialog) {
        QStringList names;
        for (auto *label : dialog->resultArea()->findChildren<QLabel *>(QStringLiteral("customerName")))
            if (label->isVisibleTo(dialog)) names << label->text();
        return names;
    }
    // Replaced result rows go later; only the shown ones count.
    template <class W>
    static W *shown(QWidget *root, const char *name) {
        for (auto *w : root->findChildren<W *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(root)) return w;
        return nullptr;
    }
    // The tests index this list by search: 0 is the first lookup sent, 1 the second.
    QList<QUrlQuery> lookups() {
        QList<QUrlQuery> queries;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QLatin1String("pos/customers/lookup"))) queries << r.query;
        return queries;
    }

    OverlayHost host;
    std::shared_ptr<CustomerCubit> customers;
    std::shared_ptr<CartCubit> cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    // Turns null by itself when the sheet is deleted, which closed() relies on.
    QPointer<ModalSheet> sheet;
};

TEST_F(CustomerLookupOnStandin, SearchesByWhatIsFilledLinksAndCloses) {
    CustomerLookupDialog *dialog = open();
    // Blank fields search nothing, by button or by Enter.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("   "));
    dialog->searchButton()->click();
    QTest::keyClick(dialog->phoneField(), Qt::Key_Return);
    EXPECT_TRUE(lookups().isEmpty());

    // A phone with a blank name asks by phone only.
    QTest::keyClicks(dialog->phoneField(), QStringLiteral(" 011 222 333 "));
    QTest::keyClick(dialog->phoneField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return customers->state().status == CustomerStatus::found; }));
    // Exactly one request also proves that the two blank attempts sent nothing late.
    ASSERT_EQ(lookups().size(), 1);
    // The blanks around the typed number are dropped and those inside it stay.
    EXPECT_EQ(lookups().at(0).queryItemValue(QStringLiteral("phone")), QStringLiteral("011 222 333"));
    EXPECT_FALSE(lookups().at(0).hasQueryItem(QStringLiteral("name")));
    // A row added to a shown layout shows on the next turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return shownNames(dialog) == QStringList{QStringLiteral("Srey Pov")}; }));
    EXPECT_EQ(shown<QLabel>(dialog, "customerInitial")->text(), QStringLiteral("S"));
    EXPECT_EQ(shown<QLabel>(dialog, "customerSubtitle")->text(),
              CustomerLookupDialog::subtitleOf(customers->state().results.at(0)));

    // A name alone asks by name only.
    dialog->phoneField()->clear();
    dialog->nameField()->setText(QStringLiteral("vichea"));
    dialog->searchButton()->click();
    // Waits for the new row, not for the status: that was already found after the phone search and
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return shownNames(dialog) == QStringList{QStringLiteral("Vichea Sok")}; }));
    EXPECT_EQ(lookups().at(1).queryItemValue(QStringLiteral("name")), QStringLiteral("vichea"));
    EXPECT_FALSE(lookups().at(1).hasQueryItem(QStringLiteral("phone")));

    QTest::mouseClick(shown<QPushButton>(dialog, "customerLink"), Qt::LeftButton);
    closed();
    // The cart is waited for separately, because the sheet may start closing before the customer
    // reaches it.
    ASSERT_TRUE(waitUntil([&] { return cart->state().customer.has_value(); }));
    EXPECT_EQ(cart->state().customer->name, QStringLiteral("Vichea Sok"));
    EXPECT_EQ(customers->state().linkedCustomer->name, QStringLiteral("Vichea Sok"));
    // Linked: the next opening shows nothing in the result area.
    dialog = open();
    EXPECT_TRUE(shownNames(dialog).isEmpty());
    EXPECT_EQ(shown<QWidget>(dialog, "customerResultList"), nullptr);
}

// The results live in the cubit, so the way the sheet is closed decides whether the next opening
// still shows them.
TEST_F(CustomerLookupOnStandin, OutsideKeepsTheResultsAndCloseForgetsThem) {
    CustomerLookupDialog *dialog = open();
    dialog->nameField()->setText(QStringLiteral("o"));
    dialog->searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !shownNames(dialog).isEmpty(); }));
    // The names are taken as they come and compared later, so the test does not depend on which
    // customers match "o".
    const QStringList names = shownNames(dialog);

    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));  // the scrim
    closed();
    dialog = open();
    EXPECT_EQ(shownNames(dialog), names);

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("customerLookupClose")), Qt::LeftButton);
    closed();
    dialog = open();
    EXPECT_TRUE(shownNames(dialog).isEmpty());
    // The Close button puts the cubit itself back to its initial state, beyond emptying the rows.
    EXPECT_EQ(customers->state().status, CustomerStatus::initial);
}

TEST_F(CustomerLookupOnStandin, NoMatchAndFailureAreShownAndTheTextStays) {
    CustomerLookupDialog *dialog = open();
    dialog->nameField()->setText(QStringLiteral("Nobody Here"));
    dialog->searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(dialog, "customerLookupEmpty"); }));
    EXPECT_EQ(shown<QLabel>(dialog, "customerLookupEmpty")->text(),
              i18n("pos.customer_lookup.empty"));

    // Ending the session makes the same search fail, with the name still in the field.
    await(session->logout());
    dialog->searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return customers->state().status == CustomerStatus::error; }));
    // The label appears a turn of the event loop after the state changes.
    QCoreApplication::processEvents();
    auto *error = shown<QLabel>(dialog, "customerLookupError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), customers->state().errorMessage.value_or(i18n("pos.customer_lookup.error")));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Nobody Here"));
    // A failed search leaves the sheet in place, so the seller can try again with the same text.
    EXPECT_FALSE(sheet.isNull());
}

} // namespace
