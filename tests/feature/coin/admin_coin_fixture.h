/*
 * Opens the console page in a test window and gives its tests typed access to what it shows. The
 * tests sign in first and then call open(), which pushes the route and waits for the tabs to
 * stand. After that showTab() clicks a tab by its index and tab() hands back the current one as
 * its own type. All the helpers go through the shared page pointer that open() sets, so they need
 * an open page.
 */
#pragma once

// What the coin console's tests share: the page opened through its route at the stand-in, its
// tabs shown by a click, and a check that no text on show is a bare key.

#include "coin_screen_fixture.h"

#include "core/theme/app_theme.h"
#include "feature/coin/presentation/admin_coin_cubit.h"
#include "feature/coin/presentation/admin_coin_page.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/admin_coin_tabs.h"
#include "core/utils/money_formatter.h"
#include "feature/coin/presentation/coin_cashouts_tab.h"
#include "feature/coin/presentation/coin_fraud_tab.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "feature/coin/presentation/coin_sellers_tab.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "server_options.h"
#include "support/readable_controls.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeySequence>
#include <QSet>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace admin_coin_page_test {

using namespace coin;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct AdminCoinScreen : coin_screen_testing::CoinScreenStandin {
    // Becomes null by itself when the page is destroyed; each open() points it at the newest page.
    QPointer<AdminCoinPage> page;

    void open(QSize size = {1440, 900}) {
        openWindow(size);
        page = qobject_cast<AdminCoinPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/coin-platform"), {}},
            [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-platform"), parent); }}));
        ASSERT_TRUE(page);
        // Right after the push the page may still show its progress body, so the wait is for the
        // tabs and a current tab.
        ASSERT_TRUE(waitUntil([&] { return page->body() == AdminCoinPage::Body::tabs && page->currentTab(); }));
        settle();
    }
    void showTab(int index) {
        auto *bar = page->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
    template <class Tab>
    Tab *tab() const {
        // Null when the tab on show has another type, which is why callers assert on it before
        // use.
        return qobject_cast<Tab *>(page->currentTab());
    }
    // No text on the page is a bare translation key.
    void expectNoRawKeys() const {
        // Hidden widgets are passed over. A key such as coin.admin.tabs.fraud would be caught by
        // its prefix.
        for (auto *label : page->findChildren<QLabel *>())
            if (label->isVisible()) EXPECT_FALSE(label->text().startsWith(QStringLiteral("coin."))) << label->text().toStdString();
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->isVisible()) EXPECT_FALSE(button->text().startsWith(QStringLiteral("coin."))) << button->text().toStdString();
    }
};

} // namespace admin_coin_page_test
