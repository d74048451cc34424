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

void historyEnglish() {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("en"));
}

QString kmText(const char *key) {
    Json texts = testing_support::readShippedTexts(QStringLiteral("km"));
    for (const QString &part : QString::fromLatin1(key).split(QLatin1Char('.'))) texts = texts.at(part.toStdString());
    return QString::fromStdString(texts.get<std::string>());
}

// --- what a movement shows ---

TEST(HistoryValues, LabelsSignsAndColoursOfTheFourTypesAndAnUnknownCode) {
    historyEnglish();
    struct Case {
        const char *code;
        int quantity;
        const char *label;
        QString quantityLabel;
        QColor color;
        QColor quantityColor;
        QChar icon;
    };
    const Case cases[] = {
        {"IN", 5, "Stock in", QStringLiteral("+5"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
        {"OUT", 4, "Stock out", QStringLiteral("-4"), stock_colors::red, stock_colors::red, QChar(0xE5D8)},
        // Blue icon and pill, but a green quantity with a plus.
        {"TRANSFER", 3, "Transfer", QStringLiteral("+3"), stock_colors::blue, stock_colors::green, QChar(0xE8D4)},
        // An adjustment goes either way and says which.
        {"ADJUST", -3, "Adjustment", QStringLiteral("\u22123"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"ADJUST", 1, "Adjustment", QStringLiteral("+1"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"ADJUST", 0, "Adjustment", QStringLiteral("0"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"MOVE", 2, "MOVE", QStringLiteral("+2"), QColor(0x54, 0x6E, 0x7A), stock_colors::green, QChar(0xE8FD)},
        // Signed quantities show one sign: a transfer out, a negative stock-in, a stock-out sent negative.
        {"TRANSFER", -5, "Transfer", QStringLiteral("-5"), stock_colors::blue, stock_colors::green, QChar(0xE8D4)},
        {"IN", -2, "Stock in", QStringLiteral("-2"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
        {"OUT", -4, "Stock out", QStringLiteral("-4"), stock_colors::red, stock_colors::red, QChar(0xE5D8)},
        {"IN", 0, "Stock in", QStringLiteral("+0"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
    };
    for (const auto &c : cases) {
        InventoryTransaction t;
        t.transactionType = QLatin1String(c.code);
        t.quantity = c.quantity;
        const auto style = transactionTypeStyle(t.transactionType);
        EXPECT_EQ(transactionTypeLabel(t.transactionType), QLatin1String(c.label)) << c.code;
        EXPECT_EQ(transactionQuantityLabel(t), c.quantityLabel) << c.code;
        EXPECT_EQ(style.color, c.color) << c.code;
        EXPECT_EQ(transactionQuantityColor(t.transactionType), c.quantityColor) << c.code;
        EXPECT_EQ(style.icon, c.icon) << c.code;
    }
    EXPECT_EQ(transactionTypeCodes(), (QStringList{"IN", "OUT", "TRANSFER", "ADJUST"}));
}

TEST(HistoryValues, DetailRowsInOrderEachOnlyWhenPresent) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    InventoryTransaction t;
    t.id = QStringLiteral("t1");
    t.productId = QStringLiteral("p1");
    t.productName = QStringLiteral("   ");
    t.warehouseName = QStringLiteral("Main warehouse");
    t.warehouseCode = QStringLiteral("PP01-WH1");
    t.batchNumber = QStringLiteral("B-7");
    t.unitCost = 2.5;
    t.remarks = QString();  // present but empty: left out
    t.expiryDate = QDateTime(QDate(2027, 3, 8), QTime(17, 0), Qt::UTC);
    t.createdAt = QDateTime(QDate(2026, 3, 1), QTime(2, 3, 4), Qt::UTC);
    const QList<QPair<QString, QString>> expected{
        {"history.detail.transaction_id", "t1"},
        {"history.detail.warehouse", "Main warehouse (PP01-WH1)"},
        {"history.detail.batch_number", "B-7"},
        {"history.detail.expiry_date", "2027-03-09"},
        {"history.detail.unit_cost", "2.50"},
        {"history.detail.date", "2026-03-01 09:03:04"},
    };
    EXPECT_EQ(transactionDetailRows(t), expected);
    EXPECT_EQ(transactionDisplayName(t), QStringLiteral("p1"));
    t.warehouseCode.reset();
    EXPECT_EQ(transactionDetailRows(t).at(1).second, QStringLiteral("Main warehouse"));
}

// --- against the stand-in ---

// A history route whose answers a test scripts: with or without page data, failing on request.
struct HistoryScript {
    int total = 25;
    bool withMeta = true;
    int failures = 0;  // the next requests that answer 500
    int failingPage = 0;  // a page that always answers 500
};

struct HistoryStandinTest : inventory_testing::InventoryStandinSession {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    OverlayHost host;
    HistoryScript script;
    std::vector<std::shared_ptr<TransactionHistoryCubit>> holders;

    const QString product = seed::posSeedId(1, seed::kPosProductKind, 1);
    const QString mainWarehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 1);
    const QString secondWarehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 2);

    void SetUp() override {
        InventoryStandinSession::SetUp();
        historyEnglish();
    }
    void TearDown() override {
        // The suites after this one read English.
        Localization::instance().setLanguage(QStringLiteral("en"));
        for (auto &holder : holders) holder->close();
        host.hide();
        host.setContent(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sl.reset();
    }

    std::shared_ptr<TransactionHistoryCubit> holder(std::shared_ptr<InventoryRepository> repository = {}) {
        holders.push_back(std::make_shared<TransactionHistoryCubit>(repository ? repository : repo));
        return holders.back();
    }

    // A movement of PP01 recorded at `at` (UTC ISO text).
    void addMovement(const char *type, int quantity, const QString &at, const QString &warehouse = {},
                     const QString &remarks = {}) {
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

    QList<standin::RecordedRequest> historyRequests() const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QStringLiteral("inventory/transactions"))) found << r;
        return found;
    }
    QList<QPair<QString, QString>> lastHistoryQuery() const {
        const auto found = historyRequests();
        return found.isEmpty() ? QList<QPair<QString, QString>>{} : found.last().query.queryItems(QUrl::FullyDecoded);
    }

    // The real repository over the scripted route "scripted/inventory/transactions".
    std::shared_ptr<InventoryRepository> scriptedRepository() {
        standin.server().router().add(
            QStringLiteral("GET"), QStringLiteral("scripted/inventory/transactions"), standin::Access::of(standin::Caller::session),
            [this](const standin::Request &request) {
                if (script.failures > 0) {
                    --script.failures;
                    throw standin::HttpError(500, QStringLiteral("History is down"));
                }
                const int page = request.queryValue(QStringLiteral("page")).toInt();
                if (page == script.failingPage) throw standin::HttpError(500, QStringLiteral("History is down"));
                standin::Json items = standin::Json::array();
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    static QString artifactFolder() {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }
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
        return label ? label->text() : QString();
    }
    static QString chipText(const QWidget *tab, const QString &chip) {
        auto *found = tab->findChild<QWidget *>(chip);
        return found ? labelText(found, "chipLabel") : QString();
    }

    // The stock dashboard of the main warehouse side by side with its history, once the first
    // page has come.
    struct Dashboard {
        Navigator *navigator = nullptr;
        InventoryDashboardPage *page = nullptr;
        HistoryTab *tab = nullptr;
    };
    Dashboard openDashboard() {
        sl.reset();
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        Dashboard opened;
        opened.navigator = new Navigator;
        host.setContent(opened.navigator);
        host.resize(1280, 800);
        host.show();
        opened.page = qobject_cast<InventoryDashboardPage *>(opened.navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/stock"), {}},
                      [this](QWidget *parent) { return new InventoryDashboardPage(mainWarehouse, 1, parent, repo); }}));
        settle();
        EXPECT_TRUE(opened.page->isSideBySide());
        EXPECT_TRUE(waitUntil([&] { return opened.page->historyCubit() && isLoaded(*opened.page->historyCubit()); }));
        opened.tab = opened.page->findChild<HistoryTab *>();
        settle();
        return opened;
    }
};

TEST_F(HistoryStandinTest, QueryFromTheRequestLogUnderPhnomPenh) {
    // Around the edges of 1–3 March in Phnom Penh, newest last.
    addMovement("IN", 1, QStringLiteral("2026-02-28T16:59:59.999Z"));
    addMovement("OUT", 2, QStringLiteral("2026-02-28T17:00:00.000Z"));
    addMovement("IN", 3, QStringLiteral("2026-03-02T05:00:00.000Z"), secondWarehouse);
    addMovement("OUT", 4, QStringLiteral("2026-03-03T16:59:59.000Z"));
    addMovement("OUT", 5, QStringLiteral("2026-03-03T17:00:00.000Z"));

    using Items = QList<QPair<QString, QString>>;
    const auto page1 = Items{{"page", "1"}, {"limit", "20"}};
    struct Case {
        const char *name;
        std::optional<QString> warehouse;
        std::optional<QString> type;
        std::optional<HistoryDateRange> range;
        Items extra;
        QList<int> quantities;  // of the movements answered, newest first
    };
    const Case cases[] = {
        {"no filter", std::nullopt, std::nullopt, std::nullopt, {}, {5, 4, 3, 2, 1}},
        {"one warehouse", secondWarehouse, std::nullopt, std::nullopt, {{"warehouse_id", secondWarehouse}}, {3}},
        {"1 to 3 March",
         std::nullopt,
         std::nullopt,
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 3)},
         {{"from_date", "2026-02-28T17:00:00.000Z"}, {"to_date", "2026-03-03T16:59:59.000Z"}},
         {4, 3, 2}},
        {"stock out, 1 to 3 March, main warehouse",
         mainWarehouse,
         QStringLiteral("OUT"),
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 3)},
         {{"warehouse_id", mainWarehouse},
          {"transaction_type", "OUT"},
          {"from_date", "2026-02-28T17:00:00.000Z"},
          {"to_date", "2026-03-03T16:59:59.000Z"}},
         {4, 2}},
        {"a single day",
         std::nullopt,
         std::nullopt,
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 1)},
         {{"from_date", "2026-02-28T17:00:00.000Z"}, {"to_date", "2026-03-01T16:59:59.000Z"}},
         {2}},
    };
    for (const auto &c : cases) {
        standin.clearRequests();
        auto cubit = holder();
        auto *tab = new HistoryTab(cubit, c.warehouse);
        host.setContent(tab);
        host.resize(700, 800);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); })) << c.name;  // the first load, once shown
        const auto answered = [&] { return isLoaded(*cubit) && loadedOf(*cubit)->query == tab->buildQuery(); };
        if (c.type) {
            tab->selectType(c.type);
            ASSERT_TRUE(waitUntil(answered)) << c.name;
        }
        if (c.range) {
            tab->setDateRange(c.range);
            ASSERT_TRUE(waitUntil(answered)) << c.name;
        }
        EXPECT_EQ(lastHistoryQuery(), page1 + c.extra) << c.name;
        QList<int> quantities;
        for (const auto &item : loadedOf(*cubit)->items) quantities << item.quantity;
        EXPECT_EQ(quantities, c.quantities) << c.name;

        // Pull-to-refresh asks again with the same filters.
        const auto before = lastHistoryQuery();
        await(cubit->refreshWithCurrentFilter());
        EXPECT_EQ(lastHistoryQuery(), before) << c.name;
    }
}

TEST_F(HistoryStandinTest, PagesWithMetaUntilTheLastPage) {
    for (int i = 0; i < 45; ++i) addMovement(i % 2 ? "IN" : "OUT", i + 1, QStringLiteral("2026-03-01T0%1:00:00.000Z").arg(i % 10));
    auto cubit = holder();
    await(cubit->load(historyQuery(mainWarehouse, std::nullopt, std::nullopt)));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->meta, (PaginationMeta{45, 1, 20, 3}));

    // While a page is on its way a second call sends nothing.
    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto first = cubit->loadMore();
    auto second = cubit->loadMore();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(std::holds_alternative<history_state::LoadingMore>(cubit->state()));
    standin.releaseHeldAnswers();
    await(std::move(first));
    await(std::move(second));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->items.size(), 40);
    EXPECT_EQ(loadedOf(*cubit)->query.page, 2);

    await(cubit->loadMore());
    const auto last = *loadedOf(*cubit);
    EXPECT_EQ(last.items.size(), 45);
    EXPECT_EQ(last.meta, (PaginationMeta{45, 3, 20, 3}));
    EXPECT_EQ(last.items.first().quantity, 45);  // newest first, pages in order
    EXPECT_EQ(last.items.last().quantity, 1);
    // Every page kept the warehouse.
    for (const auto &request : historyRequests())
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("warehouse_id")), mainWarehouse);
    EXPECT_EQ(historyRequests().size(), 3);

    // Page 3 of 3: nothing more is asked for.
    await(cubit->loadMore());
    EXPECT_EQ(historyRequests().size(), 3);
    EXPECT_EQ(*loadedOf(*cubit), last);
}

TEST_F(HistoryStandinTest, PagingWithoutMetaAndAFailedFurtherPageKeepsTheList) {
    auto scripted = scriptedRepository();

    // Without page data the answer is the only page.
    script.withMeta = false;
    auto bare = holder(scripted);
    await(bare->load({}));
    ASSERT_TRUE(isLoaded(*bare));
    EXPECT_EQ(loadedOf(*bare)->meta, (PaginationMeta{20, 1, 20, 1}));
    await(bare->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("scripted/inventory/transactions")), 1);

    // With it, a failed second page leaves the list as it was; the next try appends it.
    script.withMeta = true;
    auto paged = holder(scripted);
    await(paged->load({}));
    const auto firstPage = *loadedOf(*paged);
    EXPECT_EQ(firstPage.meta, (PaginationMeta{25, 1, 20, 2}));
    script.failures = 1;
    await(paged->loadMore());
    ASSERT_TRUE(isLoaded(*paged));
    EXPECT_EQ(*loadedOf(*paged), firstPage);
    await(paged->loadMore());
    EXPECT_EQ(loadedOf(*paged)->items.size(), 25);
    EXPECT_EQ(loadedOf(*paged)->items.mid(0, 20), firstPage.items);

    // A failed first load is a failure with the server's text.
    script.failures = 1;
    await(paged->load({}));
    const auto *failure = std::get_if<history_state::Failure>(&paged->state());
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->message.isEmpty());
    EXPECT_TRUE(toString(paged->state()).startsWith(QStringLiteral("TransactionHistoryState.failure(message: ")));
}

TEST_F(HistoryStandinTest, AnAnswerThatANewerFilterReplacedIsDropped) {
    addMovement("IN", 1, QStringLiteral("2026-03-01T01:00:00.000Z"));
    addMovement("OUT", 2, QStringLiteral("2026-03-01T02:00:00.000Z"));
    auto cubit = holder();
    const auto stockIn = historyQuery(std::nullopt, QStringLiteral("IN"), std::nullopt);
    const auto stockOut = historyQuery(std::nullopt, QStringLiteral("OUT"), std::nullopt);

    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto older = cubit->applyFilter(stockIn);
    auto newer = cubit->applyFilter(stockOut);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
    await(std::move(newer));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query, stockOut);
    standin.releaseHeldAnswers();
    await(std::move(older));
    EXPECT_EQ(loadedOf(*cubit)->query, stockOut);
    ASSERT_EQ(loadedOf(*cubit)->items.size(), 1);
    EXPECT_EQ(loadedOf(*cubit)->items.at(0).transactionType, QStringLiteral("OUT"));

    // A further page of a list that a new date range replaced is not appended to the new list.
    for (int i = 0; i < 25; ++i) addMovement("OUT", 10 + i, QStringLiteral("2026-03-05T01:00:00.000Z"));
    await(cubit->applyFilter(stockOut));
    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto further = cubit->loadMore();
    const auto fifth = historyQuery(std::nullopt, QStringLiteral("OUT"), HistoryDateRange{QDate(2026, 3, 5), QDate(2026, 3, 5)});
    auto replaced = cubit->applyFilter(fifth);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(further));
    await(std::move(replaced));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query, fifth);
    EXPECT_EQ(loadedOf(*cubit)->items.size(), 20);
    EXPECT_EQ(loadedOf(*cubit)->meta.total, 25);
}

TEST_F(HistoryStandinTest, AFirstPageShorterThanTheViewAsksForMoreUntilItFillsOrEnds) {
    auto scripted = scriptedRepository();
    script.total = 45;  // three pages of 20
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 3000);  // taller than twenty rows
    host.show();
    ASSERT_TRUE(waitUntil([&] { return rowsOf(tab) != nullptr; }));
    const QScrollBar *bar = rowsOf(tab)->verticalScrollBar();
    // Without any scrolling, further pages come until the rows fill the view or the list ends.
    ASSERT_TRUE(waitUntil([&] {
        const auto *loaded = loadedOf(*cubit);
        return loaded && loaded->items.size() >= 40;
    }));
    for (int i = 0; i < 5; ++i) settle();
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));  // a third page may still have been on its way
    const auto *loaded = loadedOf(*cubit);
    if (loaded->items.size() < 45) EXPECT_LT(bar->value(), bar->maximum() - 200);
    EXPECT_EQ(historyRequests().size(), int(loaded->items.size() + 19) / 20);
}

TEST_F(HistoryStandinTest, AFailedFurtherPageWaitsForTheUsersNextWheel) {
    auto scripted = scriptedRepository();
    struct Case {
        const char *name;
        int height;
    };
    const Case cases[] = {{"at the end of a longer list", 800}, {"a list shorter than the view", 3000}};
    for (const auto &c : cases) {
        standin.clearRequests();
        script.total = 45;
        script.failingPage = 2;  // the page asked on its own fails, silently
        // The failure waits at the server until the wheel has stopped at the end.
        standin.holdAnswers(QStringLiteral("scripted/inventory/transactions"));
        auto cubit = holder(scripted);
        auto *tab = new HistoryTab(cubit, mainWarehouse);
        host.setContent(tab);
        host.resize(700, c.height);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; })) << c.name;
        ASSERT_TRUE(standin.server().releaseNewestHeldAnswer()) << c.name;
        // A short list asks for its next page at once: the first one has come when its rows have.
        ASSERT_TRUE(waitUntil([&] { return rowsOf(tab) && rowsOf(tab)->rowCount() == 20; })) << c.name;
        LazyCardList *list = rowsOf(tab);
        ASSERT_NE(wheelToRow(list, 19), nullptr) << c.name;
        const QScrollBar *bar = list->verticalScrollBar();
        for (int notch = 0; notch < 10 && bar->value() < bar->maximum(); ++notch) testing_support::wheel(list, -1);
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; })) << c.name;
        standin.releaseHeldAnswers();
        ASSERT_TRUE(waitUntil([&] { return historyRequests().size() >= 2 && isLoaded(*cubit); })) << c.name;
        for (int i = 0; i < 5; ++i) settle();
        EXPECT_EQ(historyRequests().size(), 2) << c.name;  // no request loop after the failure
        EXPECT_EQ(loadedOf(*cubit)->items.size(), 20) << c.name;

        // The next wheel, even with nothing left to scroll, asks again and the page joins.
        script.failingPage = 0;
        testing_support::wheel(list, -1);
        ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() >= 40; })) << c.name;
        EXPECT_EQ(list->rowCount(), loadedOf(*cubit)->items.size()) << c.name;
        host.setContent(nullptr);  // gone before it asks again, so the next case's requests are its own
        settle();
    }
}

TEST_F(HistoryStandinTest, WheelingToTheEndShowsEveryMovementOnceInOrderAndAJoiningPageBuildsOnlyItsRows) {
    // Three pages, a minute apart: newest first they read +55 down to +1.
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 55; ++i) addMovement("IN", i + 1, first.addSecs(60 * i).toString(Qt::ISODateWithMs));
    auto cubit = holder();
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && rowsOf(tab) != nullptr; }));
    LazyCardList *list = rowsOf(tab);
    const QScrollBar *bar = list->verticalScrollBar();
    // Each further page waits at the server until the wheel has reached the end under it.
    standin.holdAnswers(QStringLiteral("inventory/transactions"));

    QList<QPointer<QWidget>> seen;  // per row, the tile first built for it
    QList<bool> built;
    QStringList quantities;
    const auto gather = [&] {
        seen.resize(list->rowCount());
        built.resize(list->rowCount(), false);
        quantities.resize(list->rowCount());
        for (int i = 0; i < list->rowCount(); ++i) {
            QWidget *tile = list->rowWidget(i);
            if (built[i]) {
                EXPECT_TRUE(seen[i] && seen[i].data() == tile) << "row " << i << " was built again";
            } else if (tile) {
                built[i] = true;
                seen[i] = tile;
                quantities[i] = labelText(tile, "transactionQuantity");
            }
        }
    };
    int joined = 0;
    for (int notch = 0; notch < 600; ++notch) {
        gather();
        const bool atEnd = bar->value() == bar->maximum();
        if (atEnd && isLoaded(*cubit) && !hasMore(cubit->state()) && list->rowWidget(list->rowCount() - 1)) break;
        if (atEnd && std::holds_alternative<history_state::LoadingMore>(cubit->state())) {
            ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
            QList<QWidget *> before;
            for (int i = 0; i < list->rowCount(); ++i) before << list->rowWidget(i);
            ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
            ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && list->rowCount() > before.size(); }));
            for (int i = 0; i < before.size(); ++i) EXPECT_EQ(list->rowWidget(i), before[i]) << "row " << i << " after a page joined";
            int builtOfPage = 0;
            for (int i = int(before.size()); i < list->rowCount(); ++i) builtOfPage += list->rowWidget(i) ? 1 : 0;
            EXPECT_GE(builtOfPage, 1);  // the rows that took the progress row's place
            EXPECT_LT(builtOfPage, list->rowCount() - before.size()) << "the whole page was built out of view";
            ++joined;
            continue;
        }
        testing_support::wheel(list, -1);
    }
    gather();
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(historyRequests().size(), 3);
    QStringList expected;
    for (int q = 55; q >= 1; --q) expected << QStringLiteral("+%1").arg(q);
    EXPECT_EQ(quantities, expected);
    // Each row under the one before it, none overlapping, once all are built at their heights.
    for (int i = 1; i < seen.size(); ++i) {
        ASSERT_TRUE(seen[i] && seen[i - 1]) << i;
        EXPECT_GT(seen[i]->geometry().top(), seen[i - 1]->geometry().bottom()) << i;
    }
}

TEST_F(HistoryStandinTest, EmptyAndFailedPanelsRetryWithTheTabsFilters) {
    auto scripted = scriptedRepository();
    script.total = 0;
    script.failures = 1;
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<history_state::Failure>(cubit->state()); }));
    auto *error = tab->findChild<ErrorView *>(QStringLiteral("historyError"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(error->retryButton(), nullptr);
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    EXPECT_EQ(lastHistoryQuery().back(), (QPair<QString, QString>{"warehouse_id", mainWarehouse}));
    settle();
    auto *empty = tab->findChild<QWidget *>(QStringLiteral("historyEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(tab));
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), QStringLiteral("No stock movements yet"));
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("historySummary")), nullptr);
}

TEST_F(HistoryStandinTest, DashboardHistoryWithChipsDatesPagingAndTheDetailSheet) {
    for (int i = 0; i < 24; ++i)
        addMovement(i % 3 ? "IN" : "TRANSFER", 2 + i, QStringLiteral("2026-03-0%1T03:15:00.000Z").arg(1 + i % 3));
    addMovement("ADJUST", -3, QStringLiteral("2026-03-02T03:30:00.000Z"), {}, QStringLiteral("Counted after the flood"));
    addMovement("OUT", 4, QStringLiteral("2026-03-03T09:45:00.000Z"), {}, QStringLiteral("Damaged in transit"));

    const Dashboard opened = openDashboard();
    Navigator *navigator = opened.navigator;
    HistoryTab *tab = opened.tab;
    ASSERT_NE(tab, nullptr);
    InventoryDashboardPage *page = opened.page;
    auto cubit = page->historyCubit();
    EXPECT_EQ(labelText(tab, "historySummary"), QStringLiteral("26 movements"));
    auto *list = rowsOf(tab);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 20);
    auto *newest = list->rowWidget(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(labelText(newest, "transactionTypePill"), QStringLiteral("Stock out"));
    EXPECT_EQ(labelText(newest, "transactionQuantity"), QStringLiteral("-4"));
    EXPECT_EQ(labelText(newest, "transactionTime"), QStringLiteral("Mar 3, 16:45"));
    EXPECT_TRUE(newest->findChild<QWidget *>(QStringLiteral("transactionRemarks")));

    // Wheeling near the end loads the last page once.
    ASSERT_NE(wheelToRow(list, 19), nullptr);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() == 26; }));
    EXPECT_EQ(list->rowCount(), 26);
    ASSERT_NE(wheelToRow(list, 25), nullptr);
    testing_support::wheel(list, 1);
    testing_support::wheel(list, -2);
    settle();
    EXPECT_EQ(historyRequests().size(), 2);

    // A type chip filters; the chosen chip again changes nothing.
    auto *adjust = tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST"));
    QTest::mouseClick(adjust, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() == 1; }));
    EXPECT_EQ(tab->selectedType(), QStringLiteral("ADJUST"));
    settle();
    EXPECT_EQ(labelText(tab, "historySummary"), QStringLiteral("1 movement"));
    EXPECT_TRUE(tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST"))->property("selected").toBool());
    const int asked = historyRequests().size();
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST")), Qt::LeftButton);
    settle();
    EXPECT_EQ(historyRequests().size(), asked);
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyChip_all")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return historyRequests().size() == asked + 1 && isLoaded(*cubit); }));
    EXPECT_FALSE(tab->selectedType().has_value());

    // The date chip opens the picker; two clicks make the range and Apply sends it.
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyDateChip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("dateRangePicker")) != nullptr; }));
    auto *picker = openSheetNamed(QStringLiteral("dateRangePicker"))->content();
    auto *calendar = picker->findChild<QCalendarWidget *>();
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate().addDays(1));
    Q_EMIT calendar->clicked(QDate(2026, 3, 2));
    Q_EMIT calendar->clicked(QDate(2026, 3, 3));
    EXPECT_EQ(labelText(picker, "dateRangePickerRange"), QStringLiteral("Mar 2 \u2013 Mar 3"));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return isLoaded(*cubit) && loadedOf(*cubit)->query.fromDate == QStringLiteral("2026-03-01T17:00:00.000Z");
    }));
    EXPECT_EQ(loadedOf(*cubit)->query.toDate, QStringLiteral("2026-03-03T16:59:59.000Z"));
    EXPECT_EQ(loadedOf(*cubit)->query.warehouseId, mainWarehouse);
    settle();
    EXPECT_EQ(labelText(tab->findChild<QWidget *>(QStringLiteral("historyDateChip")), "chipLabel"),
              QStringLiteral("Mar 2 \u2013 Mar 3"));
    // The chosen days take the month names of a new language, and keep their filter.
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    const QLocale khmer(QLocale::Khmer);
    EXPECT_EQ(chipText(tab, QStringLiteral("historyDateChip")),
              khmer.toString(QDate(2026, 3, 2), QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ") +
                  khmer.toString(QDate(2026, 3, 3), QStringLiteral("MMM d")));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyClearDates")), kmText("common.clear"));
    EXPECT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query.fromDate, QStringLiteral("2026-03-01T17:00:00.000Z"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();

    // A tile opens the movement's details.
    const auto &dated = loadedOf(*cubit)->items;
    const auto adjusted = std::find_if(dated.begin(), dated.end(), [](const auto &t) { return t.transactionType == "ADJUST"; });
    ASSERT_NE(adjusted, dated.end());
    list = rowsOf(tab);  // the filter's answer came in a new list
    ASSERT_NE(list, nullptr);
    auto *adjustment = wheelToRow(list, int(adjusted - dated.begin()));
    ASSERT_NE(adjustment, nullptr);
    EXPECT_EQ(labelText(adjustment, "transactionTypePill"), QStringLiteral("Adjustment"));
    EXPECT_EQ(labelText(adjustment, "transactionQuantity"), QStringLiteral("\u22123"));
    QTest::mouseClick(adjustment, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("transactionDetailSheet")) != nullptr; }));
    auto *sheet = openSheetNamed(QStringLiteral("transactionDetailSheet"));
    sheet->finishAnimationForTesting();
    settle();
    QStringList values;
    for (auto *label : sheet->content()->findChildren<QLabel *>(QStringLiteral("transactionDetailValue"))) values << label->text();
    EXPECT_TRUE(values.contains(QStringLiteral("Main warehouse (PP01-WH1)"))) << values.join(" | ").toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("Counted after the flood")));
    EXPECT_TRUE(values.contains(QStringLiteral("1.50")));
    EXPECT_TRUE(values.contains(QStringLiteral("2026-03-02 10:30:00")));
    EXPECT_TRUE(host.grab().toImage().save(artifactFolder() + QStringLiteral("/movement_history_detail_sheet.png")));
    sheet->closeWith();
    settle();

    // Clearing the dates sends no range.
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyClearDates")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && !loadedOf(*cubit)->query.fromDate; }));
    EXPECT_FALSE(tab->dateRange().has_value());
    settle();
    EXPECT_EQ(tab->findChild<QWidget *>(QStringLiteral("historyClearDates")), nullptr);

    host.setContent(nullptr);
    delete navigator;
}

TEST_F(HistoryStandinTest, ALanguageSwitchOnTheOpenDashboardRelabelsChipsAndRowsWhereTheyStand) {
    const char *types[] = {"IN", "OUT", "TRANSFER", "ADJUST"};
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 45; ++i) addMovement(types[i % 4], i + 1, first.addSecs(3600 * i).toString(Qt::ISODateWithMs));
    const Dashboard opened = openDashboard();
    ASSERT_NE(opened.tab, nullptr);
    HistoryTab *tab = opened.tab;
    auto cubit = opened.page->historyCubit();
    LazyCardList *list = rowsOf(tab);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(wheelToRow(list, 12), nullptr);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    settle();
    int unbuilt = -1;  // the first row below the built ones
    for (int row = 12; row < list->rowCount() && unbuilt < 0; ++row)
        if (!list->rowWidget(row)) unbuilt = row;
    ASSERT_GT(unbuilt, 12);
    const QPointer<QWidget> before = list->rowWidget(12);
    const QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    // The row across the view's top, and how far into it the view starts.
    int topRow = 0;
    while (list->rowRect(topRow).bottom() < bar->value()) ++topRow;
    const int intoTopRow = bar->value() - list->rowRect(topRow).top();
    const int asked = int(historyRequests().size());
    const auto items = loadedOf(*cubit)->items;
    EXPECT_EQ(labelText(before, "transactionTypePill"), transactionTypeLabel(items[12].transactionType));

    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    // The dashboard's own title and tabs too.
    const auto *tabs = opened.page->findChild<QTabBar *>(QStringLiteral("inventoryTabs"));
    const auto *appBar = opened.page->findChild<CustomAppBar *>(QStringLiteral("inventoryAppBar"));
    ASSERT_TRUE(tabs && appBar);
    EXPECT_TRUE(tabs->tabText(0).endsWith(kmText("inventory_page.tabs.stock"))) << tabs->tabText(0).toStdString();
    EXPECT_TRUE(tabs->tabText(1).endsWith(kmText("inventory_page.tabs.history"))) << tabs->tabText(1).toStdString();
    EXPECT_EQ(appBar->titleLabel()->text(), kmText("inventory_page.title"));
    // Relabelled from what it holds: the same list, nothing asked again.
    EXPECT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(rowsOf(tab), list);
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_EQ(historyRequests().size(), asked);
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_all")), kmText("common.status.all"));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_IN")), kmText("inventory_page.history.types.in"));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyDateChip")), kmText("inventory_page.history.filters.date_range"));
    EXPECT_EQ(labelText(tab, "historySummary"), kmText("inventory_page.history.summary").replace("{count}", "45"));
    // Rows of another height above it or not, the same row holds the view's top.
    EXPECT_EQ(bar->value() - list->rowRect(topRow).top(), intoTopRow);

    const QHash<QString, const char *> kmTypes{{"IN", "inventory_page.history.types.in"},
                                               {"OUT", "inventory_page.history.types.out"},
                                               {"TRANSFER", "inventory_page.history.types.transfer"},
                                               {"ADJUST", "inventory_page.history.types.adjust"}};
    const QLocale khmer(QLocale::Khmer);
    const auto expectKhmerRow = [&](int row) {
        QWidget *tile = list->rowWidget(row);
        ASSERT_NE(tile, nullptr) << row;
        EXPECT_EQ(labelText(tile, "transactionTypePill"), kmText(kmTypes.value(items[row].transactionType))) << row;
        const QDateTime at = items[row].createdAt->toLocalTime();
        EXPECT_EQ(labelText(tile, "transactionTime"), khmer.toString(at, QStringLiteral("MMM d, HH:mm"))) << row;
        EXPECT_NE(labelText(tile, "transactionTime"), QLocale(QLocale::English).toString(at, QStringLiteral("MMM d, HH:mm")));
    };
    // The row built before the switch is built anew in its place, in view as it was.
    EXPECT_TRUE(before.isNull() || before->isHidden());
    expectKhmerRow(12);
    EXPECT_TRUE(list->viewport()->rect().intersects(QRect(list->rowWidget(12)->mapTo(list->viewport(), QPoint()),
                                                          list->rowWidget(12)->size())));
    // A row first built after the switch, wheeling on.
    ASSERT_NE(wheelToRow(list, unbuilt), nullptr);
    expectKhmerRow(unbuilt);

    // An open detail sheet follows the switch back.
    QTest::mouseClick(list->rowWidget(unbuilt), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("transactionDetailSheet")) != nullptr; }));
    QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("transactionDetailSheet"));
    sheet->finishAnimationForTesting();
    settle();
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailLabel"), kmText("inventory_page.history.detail.transaction_id"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();
    // Still open, though the tile under it was built anew.
    ASSERT_TRUE(sheet && !sheet->isClosing());
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailLabel"), QStringLiteral("Movement ID"));
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailType"), transactionTypeLabel(items[unbuilt].transactionType));
    EXPECT_EQ(labelText(list->rowWidget(unbuilt), "transactionTypePill"), transactionTypeLabel(items[unbuilt].transactionType));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_all")), QStringLiteral("All"));
    sheet->closeWith();
    settle();

    host.setContent(nullptr);
    delete opened.navigator;
}

TEST_F(HistoryStandinTest, LoadingFailedAndEmptyPanelsTakeANewLanguageWithoutAskingAgain) {
    auto scripted = scriptedRepository();
    script.total = 0;
    script.failures = 1;
    standin.holdAnswers(QStringLiteral("scripted/inventory/transactions"));
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto *loading = tab->findChild<LoadingWidget *>(QStringLiteral("historyLoading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->messageLabel()->text(), QStringLiteral("Loading stock movements\u2026"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(loading->messageLabel()->text(), kmText("inventory_page.history.loading"));
    settle();
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_OUT")), kmText("inventory_page.history.types.out"));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<history_state::Failure>(cubit->state()); }));
    settle();
    const auto errorShown = [&] { return tab->findChild<ErrorView *>(QStringLiteral("historyError")); };
    ASSERT_NE(errorShown(), nullptr);
    EXPECT_EQ(errorShown()->messageLabel()->text(), kmText("error.server"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_TRUE(std::holds_alternative<history_state::Failure>(cubit->state()));
    ErrorView *error = errorShown();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->messageLabel()->text(), i18n(QStringLiteral("error.server")));
    EXPECT_NE(error->messageLabel()->text(), kmText("error.server"));
    ASSERT_NE(error->retryButton(), nullptr);
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("Retry"));
    EXPECT_EQ(historyRequests().size(), 1);

    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    settle();
    auto *empty = tab->findChild<QWidget *>(QStringLiteral("historyEmpty"));
    ASSERT_NE(empty, nullptr);
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), kmText("inventory_page.history.empty"));
    settle();
    EXPECT_EQ(tab->findChild<QWidget *>(QStringLiteral("historyEmpty")), empty);
    EXPECT_EQ(historyRequests().size(), 2);
}

} // namespace
