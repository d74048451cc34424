#pragma once

// What the movement history tests share: the shipped texts, a history route whose answers a test
// scripts, and the history tab and dashboard over it at the stand-in.

#include "backend.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/inventory/presentation/history_tab.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/stock_row_values.h"
#include "feature/inventory/presentation/transaction_history_cubit.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "inventory_standin_session.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "shared/lazy_card_list.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/local_time_zone.h"
#include "support/shipped_texts.h"
#include "support/wheel_scroll.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include <nlohmann/json.hpp>

using namespace inventory;
using testing_support::await;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

// Both languages are loaded up front, so a test can switch to Khmer and back without loading texts
// itself.
void historyEnglish() {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// Walks the dotted key level by level: "common.status.all" reads "common", then "status", then
// "all". It reads the shipped texts directly and so gives Khmer whatever language is current. A
// key that does not exist throws and fails the test.
QString kmText(const char *key) {
    Json texts = testing_support::readShippedTexts(QStringLiteral("km"));
    for (const QString &part : QString::fromLatin1(key).split(QLatin1Char('.'))) texts = texts.at(part.toStdString());
    return QString::fromStdString(texts.get<std::string>());
}
// A history route whose answers a test scripts: with or without page data, failing on request.
struct HistoryScript {
    // With pages of 20, the default gives a full first page and 5 movements on the second.
    int total = 25;
    // When false, the answer carries the items alone, without page number or total.
    bool withMeta = true;
    int failures = 0;  // the next requests that answer 500
    // Pages count from 1, so the default 0 picks none of them.
    int failingPage = 0;  // a page that always answers 500
};

struct HistoryStandinTest : inventory_testing::InventoryStandinSession {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    OverlayHost host;
    HistoryScript script;
    // Keeps each cubit made by holder() so that TearDown can close it.
    std::vector<std::shared_ptr<TransactionHistoryCubit>> holders;

    const QString product = seed::posSeedId(1, seed::kPosProductKind, 1);
    const QString mainWarehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 1);
    const QString secondWarehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 2);

    void SetUp() override {
        // Must come first: it creates the client and the repository and signs in, and overriding
        // SetUp would otherwise skip that.
        InventoryStandinSession::SetUp();
        historyEnglish();
    }
    void TearDown() override {
        // The suites after this one read English.
        Localization::instance().setLanguage(QStringLiteral("en"));
        for (auto &holder : holders) holder->close();
        host.hide();
        host.setContent(nullptr);
        // Deletes the widgets waiting in deleteLater now, while the service locator still has its
        // entries.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sl.reset();
    }

    // Without an argument the cubit works on the session's own repository; scripted tests pass
    // theirs.
    std::shared_ptr<TransactionHistoryCubit> holder(std::shared_ptr<InventoryRepository> repository = {}) {
        holders.push_back(std::make_shared<TransactionHistoryCubit>(repository ? repository : repo));
        return holders.back();
    }

    // A movement of PP01 recorded at `at` (UTC ISO text).
    void addMovement(const char *type, int quantity, const QString &at, const QString &warehouse = {},
                     const QString &remarks = {}) {
        // Goes straight into the store, so adding a movement leaves no trace in the recorded
        // requests. Each gets a new id, so equal movements can be added repeatedly. Without a
        // warehouse it belongs to the main one, and empty remarks are stored as null.
        standin::Json doc{{"_id", standin::str(standin::newObjectId())},
                          {"store_id", standin::str(testing_support::demo::storePhnomPenhId())},
                          {"product_id", standin::str(product)},
                          {"warehouse_id", standin::str(warehouse.isEmpty() ? mainWarehouse : warehouse)},
                          {"variant_id", nullptr},
                          {"transaction_type", type},
                          {"quantity", quantity},
                          {"remarks", remarks.isEmpty() ? standin::Json(nullptr) : standin::Json(standin::str(remarks))},
                          {"unit_cost", 1.5},
                          {"performed_by", seed::kSellerId},
                          {"created_at", standin::str(at)}};
        standin.server().backend().documents().insertWithId(QStringLiteral("inventory_transactions"), doc);
    }

    // Matches the end of the path, so requests to the real route and to the scripted one both
    // count.
    QList<standin::RecordedRequest> historyRequests() const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QStringLiteral("inventory/transactions"))) found << r;
        return found;
    }
    QList<QPair<QString, QString>> lastHistoryQuery() const {
        const auto found = historyRequests();
        // Decoded, so a time reads with plain colons instead of %3A. The list is empty when
        // nothing has been asked yet.
        return found.isEmpty() ? QList<QPair<QString, QString>>{} : found.last().query.queryItems(QUrl::FullyDecoded);
    }

    // The real repository over the scripted route "scripted/inventory/transactions".
    std::shared_ptr<InventoryRepository> scriptedRepository() {
        standin.server().router().add(
            QStringLiteral("GET"), QStringLiteral("scripted/inventory/transactions"), standin::Access::of(standin::Caller::session),
            [this](const standin::Request &request) {
                // Checked before the page number, so each request uses up one failure whichever
                // page it asks for. The count falls before the throw, and a retry after the last
                // failure succeeds.
                if (script.failures > 0) {
                    --script.failures;
                    throw standin::HttpError(500, QStringLiteral("History is down"));
                }
                const int page = request.queryValue(QStringLiteral("page")).toInt();
                if (page == script.failingPage) throw standin::HttpError(500, QStringLiteral("History is down"));
                standin::Json items = standin::Json::array();
                // Page 2 of 25 runs from 20 to min(25, 40) and gives m20 to m24. A page past the
                // end starts beyond the total and comes out empty.
                for (int i = (page - 1) * 20; i < std::min(script.total, page * 20); ++i)
                    items.push_back({{"_id", "m" + std::to_string(i)}, {"product_id", "p1"}, {"warehouse_id", "w1"},
                                     {"transaction_type", "IN"}, {"quantity", 1}});
                return script.withMeta ? standin::pageEnvelope(items, page, 20, script.total) : standin::envelope(items);
            });
        auto config = AppConfig::defaults();
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("scripted/"));
        config.appToken = standin.appToken();
        return std::make_shared<InventoryRepositoryImpl>(std::make_shared<ApiClient>(session, config));
    }

    // Null in any state but Loaded. The pointer leads into the cubit's state, so read it again
    // after each change.
    static const history_state::Loaded *loadedOf(const TransactionHistoryCubit &cubit) {
        return std::get_if<history_state::Loaded>(&cubit.state());
    }
    static bool isLoaded(const TransactionHistoryCubit &cubit) { return loadedOf(cubit) != nullptr; }
    static QStringList idsOf(const QList<InventoryTransaction> &items) {
        QStringList ids;
        for (const auto &item : items) ids << item.id;
        return ids;
    }

    // Replaced widgets gone, layouts done.
    static void settle() {
        // Deferred deletions are sent explicitly because processEvents alone does not carry them
        // out without a running event loop. They go first, so the layouts are computed without the
        // replaced widgets. This does not wait for an answer from the server; waitUntil does that.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    static QString artifactFolder() {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }
    // The name belongs to the sheet's content, not to the sheet. A sheet that is closing counts as
    // gone, so waiting for a new one cannot find the old one.
    ModalSheet *openSheetNamed(const QString &name) const {
        for (auto *overlay : host.overlays(OverlayHost::Layer::sheet))
            if (auto *sheet = qobject_cast<ModalSheet *>(overlay);
                sheet && !sheet->isClosing() && sheet->content() && sheet->content()->objectName() == name)
                return sheet;
        return nullptr;
    }
    static LazyCardList *rowsOf(const QWidget *tab) { return tab->findChild<LazyCardList *>(QStringLiteral("historyScroll")); }
    // Wheels the list down notch by notch until `row` stands whole in view; its tile, or null.
    static QWidget *wheelToRow(LazyCardList *list, int row) {
        // The limit ends the search for a row that never fits. Wheeling goes only downwards, so a
        // row already above the view is not found and gives null.
        for (int notch = 0; notch < 300; ++notch) {
            QWidget *tile = list->rowWidget(row);
            if (tile && list->viewport()->rect().contains(QRect(tile->mapTo(list->viewport(), QPoint()), tile->size())))
                return tile;
            testing_support::wheel(list, -1);
        }
        return nullptr;
    }
    static QString labelText(const QWidget *root, const char *name) {
        auto *label = root->findChild<QLabel *>(QLatin1String(name));
        // A missing label gives an empty text, so a comparison fails with a message instead of
        // crashing.
        return label ? label->text() : QString();
    }
    static QString chipText(const QWidget *tab, const QString &chip) {
        auto *found = tab->findChild<QWidget *>(chip);
        return found ? labelText(found, "chipLabel") : QString();
    }

    // The stock dashboard of the main warehouse side by side with its history, once the first
    // page has come.
    struct Dashboard {
        // Plain pointers: the test deletes the navigator itself when it is done.
        Navigator *navigator = nullptr;
        InventoryDashboardPage *page = nullptr;
        HistoryTab *tab = nullptr;
    };
    Dashboard openDashboard() {
        // Starts from an empty locator and registers repositories on this test's client before the
        // page is created, so nothing from an earlier test is used.
        sl.reset();
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        Dashboard opened;
        opened.navigator = new Navigator;
        host.setContent(opened.navigator);
        // Wide enough for stock and history to stand side by side, which is checked below; the
        // history then loads without a click on its tab.
        host.resize(1280, 800);
        host.show();
        opened.page = qobject_cast<InventoryDashboardPage *>(opened.navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/stock"), {}},
                      [this](QWidget *parent) { return new InventoryDashboardPage(mainWarehouse, 1, parent, repo); }}));
        settle();
        EXPECT_TRUE(opened.page->isSideBySide());
        // The cubit may not exist yet, so it is tested before its state. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value; callers check the tab
        // themselves.
        EXPECT_TRUE(waitUntil([&] { return opened.page->historyCubit() && isLoaded(*opened.page->historyCubit()); }));
        opened.tab = opened.page->findChild<HistoryTab *>();
        settle();
        return opened;
    }
};

} // namespace
