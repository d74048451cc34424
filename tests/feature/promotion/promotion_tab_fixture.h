#pragma once

// What the coupon and flash-sale tab tests share: the stand-in with a client, the PP01 seller's
// sign-in, a list route that fails on demand, a shown window with a navigator, and the sheets,
// messages and states on show, a language switch with cards below the first screen built, and
// one with a failure on show.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "shared/lazy_card_list.h"
#include "support/async.h"
#include "support/card_grid_walk.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/wheel_scroll.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace promotion_testing {

// Every state a holder announces, as its kind ("loading", "loaded", ...).
struct HolderKinds {
    QObject context;
    QStringList kinds;
    template <class Holder>
    void follow(Holder &holder) {
        using State = std::decay_t<decltype(holder.state())>;
        holder.listen(&context, [this](const State &, const State &now) {
            const QString text = now.toString().section(u'(', 0, 0);
            kinds << text.mid(text.indexOf(u'.') + 1);
        });
    }
};

// The built cards of `view`'s shown tab (at least four) as a grid of `columns`, 12 between and
// around the cells and no margin on the cards, each cell `ratio` times as wide as high but never
// clipping its card; or, not `grid`, one a row with 12 at the sides and 6 above and below each
// card, 8 around the list.
template <class View>
void expectCardLayout(View *view, bool grid, int columns, double ratio) {
    // A resize that shows or hides the scroll bar lays the cards out once more after it.
    testing_support::waitUntil([&] {
        const auto cards = view->cards();
        return view->isGrid() == grid && view->columnCount() == columns &&
               std::all_of(cards.begin(), cards.end(), [&](auto *card) {
                   return card->height() >= card->heightForWidth(card->width()) &&
                          (!grid || card->height() >= int(std::lround(card->width() / ratio)));
               });
    }, std::chrono::seconds(5));
    EXPECT_EQ(view->isGrid(), grid);
    EXPECT_EQ(view->columnCount(), columns);
    const LazyCardList *list = view->list();
    const int width = list->viewport()->width();
    const auto cards = view->cards();
    ASSERT_GE(cards.size(), 4);
    for (auto *card : cards) EXPECT_GE(card->height(), card->heightForWidth(card->width()));  // nothing clips a card
    if (!grid) {
        EXPECT_EQ(cards[0]->options().margin, QMargins(12, 6, 12, 6));
        EXPECT_EQ(cards[0]->y(), 8);
        EXPECT_EQ(cards[1]->x(), cards[0]->x());
        EXPECT_EQ(cards[1]->y(), cards[0]->geometry().bottom() + 1);
        EXPECT_EQ(cards[0]->width(), width);
        EXPECT_EQ(list->widget()->height(), list->rowRect(list->rowCount() - 1).bottom() + 1 + 8);
        return;
    }
    EXPECT_EQ(cards[0]->options().margin, QMargins());
    EXPECT_EQ(cards[0]->pos(), QPoint(12, 12));
    EXPECT_EQ(cards[1]->y(), cards[0]->y());
    EXPECT_EQ(cards[1]->x(), cards[0]->geometry().right() + 1 + 12);
    const int spare = width - (cards[columns - 1]->geometry().right() + 1 + 12);
    EXPECT_GE(spare, 0);
    EXPECT_LT(spare, columns);
    EXPECT_DOUBLE_EQ(view->shownCellRatio(), ratio);
    EXPECT_GE(cards[0]->height(), int(std::lround(cards[0]->width() / ratio)));
    // The next row starts 12 under the card above it.
    const auto above = std::find_if(cards.begin(), cards.begin() + columns, [&](auto *c) { return c->x() == cards[columns]->x(); });
    ASSERT_NE(above, cards.begin() + columns);
    EXPECT_EQ(cards[columns]->y(), (*above)->geometry().bottom() + 1 + 12);
}

// The rows of a lazy list built so far (from its first), to see later that they stayed.
struct BuiltRows {
    const LazyCardList *list;
    QList<QPointer<QWidget>> rows;
    explicit BuiltRows(const LazyCardList *of) : list(of) {
        for (int row = 0; row < list->rowCount() && list->rowWidget(row); ++row) rows << list->rowWidget(row);
        EXPECT_FALSE(rows.isEmpty());
    }
    // Each, from `from` on, is still the widget of its row.
    void expectKept(int from = 0) const {
        for (int row = from; row < rows.size(); ++row) {
            ASSERT_TRUE(rows.at(row)) << row << " was built again";
            EXPECT_EQ(list->rowWidget(row), rows.at(row).data()) << row;
        }
    }
};

// Wheels `list` from its top to its end: each row's card comes into view once, built once, and
// the cards show `ids` in order.
template <class Card, class IdOf>
void expectEachRowOnceInOrder(LazyCardList *list, const QStringList &ids, IdOf idOf) {
    const auto seen = testing_support::wheelThroughRows<Card>(list);
    ASSERT_EQ(seen.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(seen.at(i)) << i;
        ASSERT_EQ(list->rowWidget(i), seen.at(i)) << i << " was built again";
        EXPECT_EQ(idOf(seen.at(i)), ids.at(i)) << i;
    }
}

// The row at the top of a lazy list's view and where its top stands against the view's.
struct ViewTop {
    int row = -1;
    int offset = 0;
};
inline ViewTop viewTopOf(const LazyCardList *list) {
    const int value = list->verticalScrollBar()->value();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->rowRect(row).bottom() >= value) return {row, list->rowRect(row).top() - value};
    return {};
}

// Wheels `list` down until the row at the top of its view is one not built when the wheel began.
inline void wheelPastFirstScreen(LazyCardList *list) {
    const int firstScreen = list->builtCount();
    EXPECT_TRUE(testing_support::waitUntil([&] {
        if (viewTopOf(list).row >= firstScreen) return true;
        testing_support::wheel(list, -1);
        return false;
    }));
}

struct PromotionTabStandin : ::testing::Test {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    // While above 0, the list mounted by mountFlakyList fails with `failureStatus` and counts down.
    std::shared_ptr<int> failures = std::make_shared<int>(0);
    std::shared_ptr<int> failureStatus = std::make_shared<int>(500);
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        api = clientAt(standin.baseUrl());
    }
    void TearDown() override {
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    std::shared_ptr<ApiClient> clientAt(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    QUrl flakyBase() const { return standin.baseUrl().resolved(QUrl(QStringLiteral("flaky/"))); }
    // "flaky/<failing>" answers as the list at `failing` but fails while `failures` counts; each of
    // `steady` answers under "flaky/" as usual.
    void mountFlakyList(const QString &failing, const QStringList &steady = {}) {
        auto &router = standin.server().router();
        const auto real = router.find(QStringLiteral("GET"), {failing});
        ASSERT_TRUE(real.route);
        router.add(QStringLiteral("GET"), QStringLiteral("flaky/") + failing, real.route->access,
                   [handler = real.route->handler, failures = failures, status = failureStatus,
                    failing](const standin::Request &request) {
                       // The page header's count of every coupon reads pages of 100 whenever the
                       // list changes: the failures are the list's, whichever asks first.
                       const bool headerCount = request.queryValue(QStringLiteral("limit")) == QLatin1String("100");
                       if (*failures > 0 && !headerCount) {
                           --*failures;
                           return standin::failure(*status, failing + QStringLiteral(" down"));
                       }
                       return handler(request);
                   });
        for (const auto &path : steady) {
            const auto route = router.find(QStringLiteral("GET"), {path});
            ASSERT_TRUE(route.route);
            router.add(QStringLiteral("GET"), QStringLiteral("flaky/") + path, route.route->access, route.route->handler);
        }
    }
    void signInAs(const testing_support::demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
    }

    // A shown window of `size` with a navigator on a first page.
    void openWindow(QSize size) {
        host = new OverlayHost;
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    void resize(QSize size) {
        host->resize(size);
        settle();
    }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    static void showTabOf(QTabBar *bar, int index) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
    ModalSheet *openSheet() const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    QList<AppMessageType> messageTypes() const {
        QList<AppMessageType> types;
        for (auto *card : AppMessageOverlay::of(host)->cards()) types << card->type();
        return types;
    }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // With the failure of a 500 on show in `shown()` (the tab's error view, built anew by each
    // failure): our own words for it follow each language switch on the open page, there and
    // back; after a retry that the server refuses in words of its own (`failing` + " down"),
    // those words stay as sent through a switch.
    void expectTheShownFailureFollowsTheLanguage(const std::function<ErrorView *()> &shown, const QString &failing) {
        ASSERT_TRUE(shown());
        const QString english = i18n(QStringLiteral("error.server"));
        EXPECT_EQ(shown()->messageLabel()->text(), english);
        Localization::instance().setLanguage(QStringLiteral("km"));
        settle();
        const QString khmer = i18n(QStringLiteral("error.server"));
        EXPECT_NE(khmer, english);
        EXPECT_EQ(shown()->messageLabel()->text(), khmer);
        Localization::instance().setLanguage(QStringLiteral("en"));
        settle();
        EXPECT_EQ(shown()->messageLabel()->text(), english);

        const QString serverWords = failing + QStringLiteral(" down");
        *failureStatus = 409;
        *failures = 1;
        ASSERT_TRUE(shown()->retryButton());
        click(shown()->retryButton());
        ASSERT_TRUE(testing_support::waitUntil([&] { return shown() && shown()->messageLabel()->text() == serverWords; }))
            << (shown() ? shown()->messageLabel()->text().toStdString() : std::string("no error view"));
        Localization::instance().setLanguage(QStringLiteral("km"));
        settle();
        EXPECT_EQ(shown()->messageLabel()->text(), serverWords);
    }

    // Wheels `list` until a row not built on the first screen tops the view, switches the
    // language to Khmer and checks that this row was built anew where it stood and that nothing
    // was read for the switch. The row's widget after the switch, null when there is none.
    QWidget *switchLanguageBelowTheFirstScreen(LazyCardList *list) {
        wheelPastFirstScreen(list);
        settle();
        const ViewTop top = viewTopOf(list);
        const QPointer<QWidget> before = list->rowWidget(top.row);
        EXPECT_TRUE(before);
        const QString english = i18n(QStringLiteral("common.edit"));
        const auto logged = standin.requests().size();

        Localization::instance().setLanguage(QStringLiteral("km"));
        settle();
        EXPECT_NE(i18n(QStringLiteral("common.edit")), english);
        const ViewTop now = viewTopOf(list);
        EXPECT_EQ(now.row, top.row) << "the scroll moved";
        EXPECT_EQ(now.offset, top.offset);
        EXPECT_NE(list->rowWidget(top.row), before.data()) << "the card built before the switch stayed";

        // A read of the test's own, answered: a request the screen sent before it is in the log by then.
        testing_support::await(promotion::PromotionRepositoryImpl(api).getCoupons(1, 1));
        QStringList sent;
        for (const auto &r : standin.requests().mid(logged)) sent << r.method + u' ' + r.path;
        EXPECT_EQ(sent.size(), 1) << sent.join(u',').toStdString();
        return list->rowWidget(top.row);
    }
};

} // namespace promotion_testing
