#pragma once

// What the inbox page's tests share: a repository the tests steer over the stand-in, entries made
// from their fields, and the page in a shown window.

#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "support/shipped_texts.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/notification_pages.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/state/state_holder.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/notification/data/notification_json.h"
#include "feature/notification/data/notification_repository_impl.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/notification_page.h"
#include "feature/notification/presentation/widgets/notification_list_states.h"
#include "feature/notification/presentation/widgets/notification_tabs_row.h"
#include "feature/notification/presentation/widgets/notification_tile.h"
#include "feature/order/data/repositories/order_repository_impl.h"
#include "feature/order/order_notification_pages.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/pos/pos_notification_pages.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/shop_app_bar.h"
#include "feature/seller/seller_fixture.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace notification;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// ---- A repository the tests steer -----------------------------------------------------------

// Passes through to the stand-in unless told otherwise: list calls can be held until released,
// the next list calls or the read marks can fail, and a canned inbox can stand in for the server.
class InboxRepository final : public NotificationRepository {
public:
    struct ListCall {
        int page;
        std::optional<bool> isRead;
    };

    explicit InboxRepository(std::shared_ptr<NotificationRepository> real) : real_(std::move(real)) {}

    std::optional<QList<NotificationItem>> canned;
    bool holdLists = false;
    int failNextLists = 0;
    bool failMarks = false;
    QList<ListCall> listCalls;
    QStringList marked;
    int markAllCalls = 0;

    QCoro::Task<data::NotificationListResult> list(int page, int limit, std::optional<bool> isRead) override {
        listCalls.append({page, isRead});
        if (holdLists) {
            auto gate = std::make_shared<StateHolder>();
            gates_.push_back(gate);
            co_await qCoro(gate.get(), &StateHolder::changed);
        }
        if (failNextLists > 0) {
            --failNextLists;
            throw NetworkException();
        }
        if (canned) co_return cannedPage(page, limit, isRead);
        auto call = real_->list(page, limit, isRead);
        co_return co_await std::move(call);
    }
    QCoro::Task<UnreadCount> getUnreadCount() override {
        if (canned) {
            UnreadCount count;
            for (const auto &item : *canned) count.total += item.read ? 0 : 1;
            co_return count;
        }
        auto call = real_->getUnreadCount();
        co_return co_await std::move(call);
    }
    QCoro::Task<> markAsRead(QString id) override {
        marked.append(id);
        if (failMarks) throw ServerException(QStringLiteral("read mark refused"));
        if (canned) co_return;
        auto call = real_->markAsRead(id);
        co_await std::move(call);
    }
    QCoro::Task<> markAllAsRead() override {
        ++markAllCalls;
        if (failMarks) throw ServerException(QStringLiteral("read-all refused"));
        if (canned) co_return;
        auto call = real_->markAllAsRead();
        co_await std::move(call);
    }

    // Lets every held list call go on.
    void release() {
        holdLists = false;
        auto gates = std::move(gates_);
        gates_.clear();
        for (auto &gate : gates) Q_EMIT gate->changed();
    }
    int heldCount() const { return int(gates_.size()); }

private:
    data::NotificationListResult cannedPage(int page, int limit, std::optional<bool> isRead) const {
        QList<NotificationItem> matching;
        for (const auto &item : *canned)
            if (!isRead || item.read == *isRead) matching.append(item);
        data::NotificationListResult out;
        out.page = page;
        out.total = int(matching.size());
        out.totalPages = (out.total + limit - 1) / limit;
        out.items = matching.mid((page - 1) * limit, limit);
        for (const auto &item : *canned) out.unreadCount += item.read ? 0 : 1;
        return out;
    }

    std::shared_ptr<NotificationRepository> real_;
    std::vector<std::shared_ptr<StateHolder>> gates_;
};

NotificationItem entry(const char *id, const char *type, bool read, Json data = nullptr, const char *title = "T") {
    Json json{{"_id", id}, {"type", type}, {"title", title}, {"message", "m"}, {"read", read}};
    if (!data.is_null()) json["data"] = data;
    return notificationItemFromJson(json);
}

// ---- The page in a window, against the stand-in ---------------------------------------------

class InboxPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        StandinHttp http(standin.baseUrl());
        const auto signedIn = ::signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId());
        await(session->setAuth(auth::authResponseFromJson(Json{{"access_token", signedIn.accessToken.toStdString()},
                                                                 {"refresh_token", signedIn.refreshToken.toStdString()},
                                                                 {"user", signedIn.user}})));
        real = std::make_shared<NotificationRepositoryImpl>(api);
        repo = std::make_shared<InboxRepository>(real);
        sl.registerSingleton<NotificationRepository>(repo);
        // The order list that an order notification opens reads the real orders.
        sl.registerSingleton<order::OrderRepository>(std::make_shared<order::OrderRepositoryImpl>(api));
        // The stock-in page a stock notification opens.
        sl.registerSingleton<inventory::InventoryRepository>(std::make_shared<inventory::InventoryRepositoryImpl>(api));
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        // What a tapped entry opens, as the owning features build it.
        auto pages = std::make_shared<NotificationPages>();
        order::registerOrderNotificationPages(*pages);
        pos::registerPosNotificationPages(*pages);
        inventory::registerInventoryNotificationPages(*pages);
        sl.registerSingleton<NotificationPages>(pages);
        badge = std::make_shared<NotificationBadgeCubit>(repo);
        HolderScope::provide<NotificationBadgeCubit>(&host, badge);
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host.setContent(navigator);
        host.resize(1440, 900);
        host.show();
        navigator->pushNamed(QStringLiteral("/"));
    }

    void TearDown() override {
        repo->release();
        host.hide();
        delete navigator;
        navigator = nullptr;
        QCoreApplication::processEvents();
        badge->close();
        NotificationTile::setClockForTesting({});
        sl.reset();
    }

    NotificationPage *open() {
        page = qobject_cast<NotificationPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/notifications"), {}}, [](QWidget *parent) { return new NotificationPage(parent); }}));
        QCoreApplication::processEvents();
        return page;
    }
    NotificationPage *openLoaded() {
        open();
        EXPECT_TRUE(waitUntil([&] { return !page->cubit()->state().initialLoading; })) << "first page did not load";
        QCoreApplication::processEvents();
        return page;
    }
    NotificationView *view() const { return page->view(); }
    const NotificationListState &state() const { return page->cubit()->state(); }

    void clickTab(NotificationTab tab) {
        QTest::mouseClick(view()->tabsRow()->chip(tab), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] {
            const auto &s = state();
            return !s.initialLoading && !s.refreshing && !s.loadingMore;
        }));
        QCoreApplication::processEvents();
    }
    ModalSheet *openDialog() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messageTexts() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(&host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts.append(QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        return texts;
    }
    int serverUnread() { return await(real->getUnreadCount()).total; }

    QTemporaryDir dir;
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<NotificationRepositoryImpl> real;
    std::shared_ptr<InboxRepository> repo;
    std::shared_ptr<NotificationBadgeCubit> badge;
    OverlayHost host;
    Navigator *navigator = nullptr;
    NotificationPage *page = nullptr;
};

} // namespace
