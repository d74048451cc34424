// Leaving the counter in the seller shell with a sale in the cart: the sale is parked in the
// parked-sales box with a word, and offered back when the counter opens again.

#include "feature/seller/seller_fixture.h"

#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_page.h"
#include "feature/seller/presentation/seller_sections.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace seller;
using testing_support::waitUntil;

namespace {

class CounterLeaving : public seller_testing::SellerShellFixture {
protected:
    void SetUp() override {
        SellerShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(signInOwner());
        session().setPosShift({.id = QStringLiteral("shift-1"),
                               .terminalId = QStringLiteral("terminal-1"),
                               .cashierId = testing_support::demo::seller().userId,
                               .openedAt = QDateTime::currentDateTimeUtc()});
        ASSERT_NE(openShell({1440, 900}), nullptr);
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    Navigator *content() { return page->content()->contentNavigator(); }

    // The counter, opened from the rail and ready to sell.
    pos::PosScreen *openCounter() {
        QTest::mouseClick(page->content()->rail()->item(section_index::pos), Qt::LeftButton);
        pos::PosScreen *counter = nullptr;
        waitUntil([&] {
            counter = qobject_cast<pos::PosScreen *>(content()->currentPage());
            return counter && counter->products() && counter->products()->state().status == pos::PosProductStatus::loaded;
        });
        return counter;
    }

    // Two lines: two units of one product and one of another.
    void fillCart(pos::PosScreen *counter) {
        QList<pos::PosProductEntity> plain;
        for (const auto &p : counter->products()->state().products)
            if (p.variants.isEmpty() && !p.hasVariants && p.stockQty > 2) plain << p;
        ASSERT_GE(plain.size(), 2);
        counter->handleProductTap(plain.at(0));
        counter->handleProductTap(plain.at(0));
        counter->handleProductTap(plain.at(1));
        ASSERT_TRUE(waitUntil([&] { return counter->cart()->state().items.size() == 2; }));
    }

    // A page the navigator let go is deleted once the event loop gets back to its level: here, now.
    static bool gone(const QPointer<pos::PosScreen> &counter) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return counter.isNull();
    }

    QList<pos::PosDraftSaleModel> parked() {
        return sl.get<pos::PosDraftSaleService>()->loadDrafts(testing_support::demo::seller().userId);
    }

    ModalSheet *openSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }

    // The texts of the message cards on show, one line.
    QString messages() {
        QStringList texts;
        for (AppMessageCard *card : host.findChildren<AppMessageCard *>())
            for (const QLabel *label : card->findChildren<QLabel *>()) texts << label->text();
        return texts.join(QStringLiteral(" | "));
    }
};

struct LeavingRoad {
    const char *name;
    // Leaves the counter for another page of the shell.
    std::function<void(CounterLeaving &, SellerPage *)> leave;
};

class CounterLeavingRoads : public CounterLeaving, public ::testing::WithParamInterface<LeavingRoad> {};

TEST_P(CounterLeavingRoads, TheSaleInTheCartIsParkedAndOfferedBack) {
    QPointer<pos::PosScreen> counter = openCounter();
    ASSERT_TRUE(counter);
    ASSERT_NO_FATAL_FAILURE(fillCart(counter));
    const pos::CartState cart = counter->cart()->state();
    ASSERT_TRUE(parked().isEmpty());

    GetParam().leave(*this, page);
    ASSERT_TRUE(waitUntil([&] { return gone(counter); })) << "the counter stayed";
    // In the parked-sales box, with its lines, and the cashier is told.
    const auto stored = parked();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().items, cart.items);
    EXPECT_EQ(stored.first().total, cart.total);
    EXPECT_EQ(stored.first().terminalId, QStringLiteral("terminal-1"));
    const QString told = i18n(QStringLiteral("pos.drafts.parked_on_leave"),
                              {{QStringLiteral("count"), 3}, {QStringLiteral("amount"), MoneyFormatter::formatUsd(cart.total)}});
    EXPECT_TRUE(waitUntil([&] { return messages().contains(told); })) << messages().toStdString();

    // Back at the counter: asked, and resumed with every line.
    counter = openCounter();
    ASSERT_TRUE(counter);
    ASSERT_TRUE(waitUntil([&] { return openSheet() && openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftResume")); }));
    EXPECT_TRUE(counter->cart()->state().items.isEmpty());
    QTest::mouseClick(openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftResume")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return counter->cart()->state().items.size() == 2; }));
    EXPECT_EQ(counter->cart()->state().items, cart.items);
    EXPECT_EQ(counter->activeDraftId(), stored.first().id);

    // Left again: the same parked sale holds the cart as it is now; opened again, it is offered.
    ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    GetParam().leave(*this, page);
    ASSERT_TRUE(waitUntil([&] { return gone(counter); }));
    ASSERT_EQ(parked().size(), 1);
    EXPECT_EQ(parked().first().id, stored.first().id);
    counter = openCounter();
    ASSERT_TRUE(counter);
    ASSERT_TRUE(waitUntil([&] { return openSheet() && openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftLater")); }));
    QTest::mouseClick(openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftLater")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    // Put aside: it waits among the parked sales, and is not offered a second time.
    EXPECT_TRUE(counter->cart()->state().items.isEmpty());
    EXPECT_EQ(counter->draftBadgeText(), QStringLiteral("1"));
    QTest::mouseClick(page->content()->rail()->item(section_index::products), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gone(counter); }));
    counter = openCounter();
    ASSERT_TRUE(counter);
    QTest::qWait(50);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(parked().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, CounterLeavingRoads,
    ::testing::Values(
        LeavingRoad{"RailToProducts",
                    [](CounterLeaving &, SellerPage *shell) {
                        QTest::mouseClick(shell->content()->rail()->item(section_index::products), Qt::LeftButton);
                    }},
        // The product shortcut, then the new product's wizard from the product list.
        LeavingRoad{"ProductWizard",
                    [](CounterLeaving &, SellerPage *shell) {
                        QWidget *focused = QApplication::focusWidget();
                        if (!focused || !shell->isAncestorOf(focused)) focused = shell->content()->contentNavigator();
                        QTest::keyClick(focused, Qt::Key_P, Qt::ControlModifier);
                        QAbstractButton *add = nullptr;
                        ASSERT_TRUE(waitUntil([&] {
                            for (auto *button : shell->findChildren<QAbstractButton *>(QStringLiteral("add_product_button")))
                                if (button->isVisible()) add = button;
                            return add != nullptr;
                        })) << shell->navigation()->state();
                        QTest::mouseClick(add, Qt::LeftButton);
                        ASSERT_TRUE(waitUntil([&] { return shell->window()->findChild<QWidget *>(QStringLiteral("ProductCreateContent")); }));
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
