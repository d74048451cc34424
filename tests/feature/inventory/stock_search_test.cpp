#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/stock_search_bar.h"
#include "feature/inventory/presentation/stock_search_cubit.h"
#include "feature/product/data/product_repository_impl.h"
#include "inventory_standin_session.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "shared/gallery_image_picker.h"
#include "store/document_store.h"
#include "store/upload_store.h"
#include "support/manual_refresh_clock.h"
#include "support/oversize_pictures.h"
#include "support/picking_file_dialogs.h"
#include "support/recorded_form.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace inventory;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The barcode helper posSeedBarcode(1, n) uses the same numbering, so the barcode tests can scan
// number 3 and expect searchProductId(3).
QString searchProductId(int number) { return standin::seed::posSeedId(1, standin::seed::kPosProductKind, number); }

// The requests for stock rows received so far, as their queries.
QList<QUrlQuery> searchStockQueries(const testing_support::StandinServer &standin) {
    // Results keep the order of arrival: at(0) is the oldest request since the log was cleared and
    // last() the newest. Comparing only the end of the path leaves the base URL's prefix out of
    // the tests.
    QList<QUrlQuery> found;
    for (const auto &request : standin.requests())
        if (request.path.endsWith(QLatin1String("/inventory"))) found << request.query;
    return found;
}

QStringList searchProductIdsOf(const QUrlQuery &query) {
    // The ids travel as one repeated key, so reading a single value would give just the first. The
    // values come back in query order, which lets callers compare them directly with an ordered id
    // list.
    return query.allQueryItemValues(QStringLiteral("product_ids"), QUrl::FullyDecoded);
}

// The search holder over the stand-in's catalogue, with the stock list it fills and a clock
// that moves only when told.
struct SearchHolderTest : inventory_testing::InventoryStandinSession {
    std::shared_ptr<product::ProductRepositoryImpl> products;
    std::shared_ptr<InventoryCubit> list;
    // The holder gets this same clock object, so advancing it here is what lets a waiting text
    // search run.
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    std::shared_ptr<StockSearchCubit> search;
    // Counts calls of the full-list callback itself, which shows a reload at the moment it is
    // asked for, before any request reaches the server.
    int reloads = 0;

    void SetUp() override {
        InventoryStandinSession::SetUp();
        products = std::make_shared<product::ProductRepositoryImpl>(api);
        list = std::make_shared<InventoryCubit>(repo);
        // These two callbacks are the holder's way to the list. The first starts a full reload
        // without waiting, for the warehouse the list has at that moment; the second loads the
        // rows of the given products and returns that load to its caller.
        StockListTarget target{[this] {
                                   ++reloads;
                                   detached(list->loadInventory(true, list->state().warehouseId), "[SearchHolderTest]");
                               },
                               [this](QStringList ids) { return list->loadInventoryByProductIds(std::move(ids)); }};
        search = std::make_shared<StockSearchCubit>(products, std::move(target), clock);
        // The first load has to finish before the log is cleared, or its stock request would be
        // counted among those of the test.
        await(list->loadInventory());
        standin.clearRequests();
    }
    void TearDown() override {
        // The holder is closed before the list because its callbacks lead into the list.
        search->close();
        list->close();
    }
    // A success left over from an earlier load satisfies this too, so many waits pair it with a
    // request count or with the expected product ids.
    bool listSettled() const { return list->state().status == InventoryLoadStatus::success; }
    int catalogueRequests() const { return standin.requestCount(QStringLiteral("/products")); }
    // Asks the catalogue directly, so expected ids come from the served data and not from fixed
    // lists. The limit of 50 lets a test see matches beyond the holder's five. The call is itself
    // logged as a catalogue request: callers use it after their counts or clear the log
    // afterwards, and they must not call it while catalogue answers are held back, since it waits
    // for one.
    QStringList matching(const QString &text) {
        product::ProductListQuery query;
        query.limit = 50;
        query.search = text;
        QStringList ids;
        for (const auto &found : await(products->listProducts(query))) ids << found.id;
        return ids;
    }
};

TEST_F(SearchHolderTest, TypingWaitsForThePauseAndAsksForAtMostFiveProducts) {
    // Two changes within the pause send one request, for the later text.
    search->nameSearchChanged(QStringLiteral("m"));
    // This step has to be shorter than the search pause, or the request for "m" would already go
    // out here.
    clock->advance(200);
    search->nameSearchChanged(QStringLiteral(" ml "));
    // The clock now stands 200 ms plus the pause less 1 ms after the first change, so a timer left
    // from "m" would have fired. Zero requests shows that the second change restarted the pause.
    clock->advance(StockSearchCubit::kSearchDelayMs - 1);
    EXPECT_EQ(catalogueRequests(), 0);
    clock->advance(1);
    // The stock request needs the ids from the catalogue's answer, so seeing it means both steps
    // of the search have happened.
    ASSERT_TRUE(waitUntil([&] { return searchStockQueries(standin).size() == 1 && listSettled(); }));
    ASSERT_EQ(catalogueRequests(), 1);
    // The catalogue is asked first, so the oldest logged request is its own. The typed " ml " must
    // arrive there as "ml", without its blanks.
    const QUrlQuery asked = standin.requests().at(0).query;
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("search")), QStringLiteral("ml"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));

    // The stock of the first five matches, in the catalogue's order, over every warehouse.
    const QStringList all = matching(QStringLiteral("ml"));
    // With five matches or fewer, the comparison with the first five would pass even if no limit
    // were applied.
    ASSERT_GT(all.size(), 5);
    EXPECT_EQ(list->state().productIds, all.mid(0, 5));
    EXPECT_FALSE(searchStockQueries(standin).at(0).hasQueryItem(QStringLiteral("warehouse_id")));
    EXPECT_FALSE(list->state().items.isEmpty());
    for (const auto &item : list->state().items) EXPECT_TRUE(all.mid(0, 5).contains(item.productId)) << item.productId.toStdString();

    // Blank text asks the catalogue nothing and brings the full list back at once.
    standin.clearRequests();
    search->nameSearchChanged(QStringLiteral("   "));
    // Checked without moving the clock in between, so the full reload does not wait for the typing
    // pause.
    EXPECT_EQ(reloads, 1);
    clock->advance(StockSearchCubit::kSearchDelayMs);
    // An absent id list marks the full list.
    ASSERT_TRUE(waitUntil([&] { return listSettled() && !list->state().productIds; }));
    EXPECT_EQ(catalogueRequests(), 0);
    EXPECT_EQ(clock->pending(), 0);

    // A text no product matches shows the empty list without asking for stock.
    standin.clearRequests();
    search->nameSearchChanged(QStringLiteral("no such product anywhere"));
    clock->advance(StockSearchCubit::kSearchDelayMs);
    // An id list that is present but empty means a search that found nothing, which differs from
    // the absent list of the full view. The list reaches that state without a stock request, as
    // the next check shows.
    ASSERT_TRUE(waitUntil([&] { return list->state().productIds == QStringList{}; }));
    EXPECT_TRUE(searchStockQueries(standin).isEmpty());
}

TEST_F(SearchHolderTest, AnAnswerForAnOlderTextIsDropped) {
    // Has to come before the answers are held back, because the helper waits for its own catalogue
    // answer.
    const QStringList tea = matching(QStringLiteral("Green Tea"));
    standin.clearRequests();
    standin.holdAnswers(QStringLiteral("/products"));
    search->nameSearchChanged(QStringLiteral("Iced Coffee"));
    clock->advance(StockSearchCubit::kSearchDelayMs);
    // The older request must have reached the server before the next text is typed. Otherwise the
    // new text could overtake it, and the release order below would no longer mean newest first.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    search->nameSearchChanged(QStringLiteral("Green Tea"));
    clock->advance(StockSearchCubit::kSearchDelayMs);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));

    // The newer text is answered first, the older one after it.
    ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
    ASSERT_TRUE(waitUntil([&] { return listSettled() && list->state().productIds == tea; }));
    // The return value is the number of answers let go: one, the answer for "Iced Coffee".
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Each search holds its holder while it runs: only the fixture's reference is left once the
    // late answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return search.use_count() == 1; }));
    // A single stock request shows that the late answer was dropped before it could load any rows,
    // not merely overwritten afterwards.
    EXPECT_EQ(searchStockQueries(standin).size(), 1);
    EXPECT_EQ(list->state().productIds, tea);
    EXPECT_EQ(search->state().searchText, QStringLiteral("Green Tea"));
    EXPECT_FALSE(search->state().notice);
}

// A typed text whose search fails while a scan is still answered: the scan keeps the window
// blocked until its own answer.
TEST_F(SearchHolderTest, AFailedTextSearchLeavesARunningScanItsOverlay) {
    // Builds a route handler that throws an HTTP error instead of returning a reply. Status and
    // text are captured by value because the router keeps the handler after this call has
    // returned.
    const auto refuse = [](int status, QString text) {
        return [status, text](const standin::Request &) -> standin::Reply { throw standin::HttpError(status, text); };
    };
    const auto access = standin::Access::of(standin::Caller::session);
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("scripted/products"), access,
                                  refuse(500, QStringLiteral("Catalogue is down")));
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("scripted/products/detail"), access,
                                  refuse(404, QStringLiteral("No product with that barcode")));
    auto config = AppConfig::defaults();
    // Only the client built from this address meets the failing routes; the fixture's own
    // repository keeps using the ordinary ones.
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("scripted/"));
    config.appToken = standin.appToken();
    auto failing = std::make_shared<product::ProductRepositoryImpl>(std::make_shared<ApiClient>(session, config));
    // A second holder on the same list and clock. Its full-list callback does nothing, as this
    // test looks only at the search state.
    auto holder = std::make_shared<StockSearchCubit>(
        failing, StockListTarget{[] {}, [this](QStringList ids) { return list->loadInventoryByProductIds(std::move(ids)); }},
        clock);

    // Only the barcode lookup is held back. The text search gets its 500 at once, which puts its
    // failure in the middle of the running scan.
    standin.holdAnswers(QStringLiteral("scripted/products/detail"));
    holder->nameSearchChanged(QStringLiteral("tea"));
    // The scan starts while "tea" is still waiting for its pause, and starting it does not cancel
    // that text: the clock step below still sends the search.
    auto scanning = holder->searchByBarcode(QStringLiteral("0000000000017"));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(holder->state().isSearching);
    clock->advance(StockSearchCubit::kSearchDelayMs);
    ASSERT_TRUE(waitUntil([&] { return holder->state().notice.has_value(); }));
    EXPECT_EQ(holder->state().notice->key, QStringLiteral("inventory_page.feedback.search_failed"));
    EXPECT_TRUE(holder->state().isSearching);

    standin.releaseHeldAnswers();
    await(std::move(scanning));
    EXPECT_FALSE(holder->state().isSearching);
    // The scan ends last, so its message replaces the one from the text search.
    EXPECT_EQ(holder->state().notice->key, QStringLiteral("inventory_page.feedback.barcode_search_failed"));
    // TearDown closes only the fixture's holder, so this one is closed here.
    holder->close();
}

TEST_F(SearchHolderTest, ABarcodeShowsItsProductOrLeavesTheListWithAMessage) {
    const QString name = await(products->getProductById({searchProductId(3), std::nullopt})).name;
    struct Case {
        const char *what;
        QString scanned;
        bool found;
    };
    const Case cases[] = {
        {"the seeded barcode, with blanks around", QStringLiteral("  ") + standin::seed::posSeedBarcode(1, 3) + QStringLiteral(" \n"), true},
        {"a barcode no product carries", QStringLiteral("0000000000017"), false},
    };
    for (const auto &c : cases) {
        // Each case begins from the full list, since a barcode that was found leaves the list
        // narrowed to one product.
        await(list->loadInventory());
        search->nameSearchChanged(QStringLiteral("typed before"));  // still waiting for its pause
        standin.clearRequests();
        // A copy of the whole state, so the failing case can show that nothing in the list
        // changed, not only its ids.
        const InventoryState before = list->state();
        await(search->searchByBarcode(c.scanned));
        EXPECT_FALSE(search->state().isSearching) << c.what;
        // The clock stands still, so the waiting text cannot have sent anything and the oldest
        // request is the scan's.
        const auto detail = standin.requests().at(0);
        EXPECT_TRUE(detail.path.endsWith(QLatin1String("/products/detail"))) << c.what;
        EXPECT_EQ(detail.query.queryItemValue(QStringLiteral("barcode")), c.scanned.trimmed()) << c.what;
        if (c.found) {
            ASSERT_TRUE(waitUntil([&] { return listSettled(); })) << c.what;
            EXPECT_EQ(search->state().searchText, name);
            EXPECT_EQ(list->state().productIds, QStringList{searchProductId(3)});
            // The text typed before the scan is not searched any more.
            EXPECT_FALSE(search->hasPendingNameSearch());
            // Moving past the pause confirms that no leftover timer still searches for "typed
            // before".
            clock->advance(StockSearchCubit::kSearchDelayMs);
            EXPECT_EQ(catalogueRequests(), 0);
        } else {
            ASSERT_TRUE(search->state().notice) << c.what;
            EXPECT_EQ(search->state().notice->key, QStringLiteral("inventory_page.feedback.barcode_search_failed"));
            EXPECT_FALSE(search->state().notice->error.isEmpty());
            EXPECT_EQ(search->state().searchText, QStringLiteral("typed before"));
            EXPECT_EQ(list->state(), before);
            EXPECT_TRUE(searchStockQueries(standin).isEmpty());
            search->nameSearchChanged(QString());
        }
    }

    // A blank scan does nothing.
    standin.clearRequests();
    await(search->searchByBarcode(QStringLiteral(" \t ")));
    // The scanned text is trimmed, as the first case shows, and this one has nothing left after
    // trimming, so not even the barcode lookup is sent.
    EXPECT_TRUE(standin.requests().isEmpty());
}

// --- the Stock view with its search bar ---

struct SearchPageTest : inventory_testing::InventoryStandinSession {
    std::shared_ptr<testing_support::PickingFileDialogs> picker = std::make_shared<testing_support::PickingFileDialogs>();
    QTemporaryDir photoFolder;
    OverlayHost *host = nullptr;
    InventoryDashboardPage *page = nullptr;

    void SetUp() override {
        InventoryStandinSession::SetUp();
        sl.reset();
        // The page's constructor is handed only the stock repository; the product repository is
        // supplied through the service locator.
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        PluginRegistry::instance().set<FileDialogs>(picker);
        // The tests look for messages by their visible wording, so the shipped English texts have
        // to be loaded.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    }
    void TearDown() override {
        // The widgets go first, while the registered services are still there, and pending events
        // run before the registries are emptied. If open() was never called the pointer is null
        // and the delete does nothing.
        delete host;
        QCoreApplication::processEvents();
        PluginRegistry::instance().clear();
        sl.reset();
    }
    void open(std::optional<QString> warehouse = std::nullopt) {
        page = new InventoryDashboardPage(std::move(warehouse), 0, nullptr, repo);
        host = CustomLoader::init(page);
        // The width matters: the photo test needs eight chips to overflow the strip at this size.
        host->resize(800, 1000);
        host->show();
        ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
        standin.clearRequests();
    }
    bool listSettled() const {
        // The page may not have its cubit yet while a wait is polling, so the pointer is checked
        // first.
        return page->inventoryCubit() && page->inventoryCubit()->state().status == InventoryLoadStatus::success;
    }
    const InventoryState &listState() const { return page->inventoryCubit()->state(); }
    StockSearchBar *bar() const { return page->findChild<StockSearchBar *>(); }
    QList<QWidget *> chips() const {
        // A widget given to deleteLater() stays a child until its deferred deletion is delivered.
        // Delivering it here keeps chips that were just removed out of the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return bar()->findChildren<QWidget *>(QStringLiteral("recentImageChip"));
    }
    // The chips by the names of the picked files, as the seller reads them.
    static QString chipName(const QWidget *chip) {
        return chip->findChild<QLabel *>(QStringLiteral("recentImageChipLabel"))->toolTip();
    }
    QStringList chipPaths() const {
        QStringList names;
        for (auto *chip : chips()) names << chipName(chip);
        return names;
    }
    // Gives an empty string when no photo is active, which the tests compare against.
    QString selectedChip() const {
        for (auto *chip : chips())
            if (chip->property("selected").toBool()) return chipName(chip);
        return {};
    }
    // In Qt a widget counts as visible only when its parents are shown too, so this is meaningful
    // only after open().
    bool bannerShown() const { return bar()->findChild<QWidget *>(QStringLiteral("stockImageResultsBanner"))->isVisible(); }
    // The seeded picture of a product, as a file on this machine. The stand-in finds a product by
    // the very bytes of one of its pictures, and the bar sends the picker's copy: the product is
    // given that copy too, as a real search would find it by its look.
    QString photoOf(int number) {
        const QString path = photoFolder.filePath(QStringLiteral("shelf_%1.bmp").arg(number));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(standin::seed::seededProductImage(searchProductId(number)));
        file.close();
        // The file is written on every call, but the product gets its copy once; number 5, for
        // example, is asked for twice in the strip test.
        if (!copiesGiven.contains(number)) {
            copiesGiven << number;
            // The match is by bytes, so this copy must be made with the same quality setting as
            // the bar's. With another value the bytes would differ and the search would not find
            // the product.
            const GalleryImage copy = reencodeAsJpeg(path, PhotoSearchCopies::kQuality, photoFolder.filePath("sent"));
            EXPECT_TRUE(copy.path);
            QFile sent(copy.path.value_or(QString()));
            EXPECT_TRUE(sent.open(QIODevice::ReadOnly));
            auto &backend = standin.server().backend();
            const auto stored = standin::uploads::storeWhole(backend, QStringLiteral("shelf.jpg"), "image/jpeg", sent.readAll());
            // Sets the product's images to this one upload. The file above is still written from
            // the seed function, so this change does not affect it.
            backend.documents().update(QStringLiteral("pos_products"), searchProductId(number),
                                       {{"images", standin::Json::array({{{"url", stored.value("url", "")}}})}});
        }
        return path;
    }
    QSet<int> copiesGiven;
    void pick(const QString &path) {
        // The answer has to be queued before the bar opens the picker, which takes it from there.
        // Callers still wait for the stock list afterwards.
        picker->answers << path;
        await(bar()->pickImage());
    }
    bool loaderIdle() const { return CustomLoader::cubit()->state().state == LoaderState::idle; }
    static QString screenshotFolder() {
        // Lies beside the program's folder and not in the temporary one, so the pictures remain
        // after the run.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }
};

TEST_F(SearchPageTest, ThePhotoStripKeepsEightOnePerPathAndRemovingTheActivePhotoSearchesTheNext) {
    open();
    // The photo button's sheet: the camera entry opens the gallery too.
    QTest::mouseClick(bar()->findChild<QToolButton *>(QStringLiteral("stockPhotoButton")), Qt::LeftButton);
    ModalSheet *sheet = host->findChild<ModalSheet *>();
    ASSERT_NE(sheet, nullptr);
    // The sheet opens with an animation; finishing it puts the entry in its final place before the
    // click.
    sheet->finishAnimationForTesting();
    picker->answers << photoOf(1);
    QTest::mouseClick(sheet->content()->findChild<QWidget *>(QStringLiteral("stockPhotoFromCamera")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->opened == 1 && listState().productIds == QStringList{searchProductId(1)} && listSettled(); }));

    // With product 1 already picked, these eight make nine photos, one more than the strip keeps.
    for (int number = 2; number <= 9; ++number) pick(photoOf(number));
    ASSERT_TRUE(waitUntil([&] { return listSettled(); }));
    QStringList newestFirst;
    for (int number = 9; number >= 2; --number) newestFirst << QStringLiteral("shelf_%1.bmp").arg(number);
    EXPECT_EQ(chipPaths(), newestFirst);  // the ninth photo pushed out the first
    EXPECT_EQ(selectedChip(), newestFirst.first());
    EXPECT_EQ(listState().productIds, QStringList{searchProductId(9)});
    EXPECT_TRUE(bannerShown());
    EXPECT_TRUE(bar()->findChild<QToolButton *>(QStringLiteral("stockPhotoButton"))->property("active").toBool());
    EXPECT_TRUE(loaderIdle());
    EXPECT_EQ(chips().at(0)->findChild<QLabel *>(QStringLiteral("recentImageChipLabel"))->toolTip(), QStringLiteral("shelf_9.bmp"));
    EXPECT_TRUE(host->grab().save(screenshotFolder() + QStringLiteral("/stock_search_photos_800x1000.png")));

    // Eight photos overflow the strip; an ordinary wheel turn moves it sideways.
    auto *strip = bar()->findChild<QScrollArea *>(QStringLiteral("stockRecentPhotos"));
    // Without overflow the bar's range is zero and the wheel check below could not pass.
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
    const QPointF at(20, 20);
    // The turn is purely vertical, one ordinary notch of 120. A plain Qt scroll area would pass it
    // to the vertical bar, so moving sideways depends on the strip's own handling.
    QWheelEvent turn(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &turn);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);

    // A photo already in the strip moves to the front instead of coming twice.
    const QString fifth = QStringLiteral("shelf_5.bmp");
    pick(photoOf(5));
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listState().productIds == QStringList{searchProductId(5)}; }));
    ASSERT_EQ(chipPaths().size(), 8);
    EXPECT_EQ(chipPaths().first(), fifth);
    EXPECT_EQ(chipPaths().count(fifth), 1);
    EXPECT_EQ(selectedChip(), fifth);

    // Removing the active photo makes the first remaining one active and searches it.
    standin.clearRequests();
    // The strip reads 5, 9, 8, 7, 6, 4, 3, 2. Removing 5 leaves seven chips with 9 in front, so
    // product 9 is searched with exactly one new image request.
    chips().at(0)->findChild<QToolButton *>(QStringLiteral("recentImageChipRemove"))->click();
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listState().productIds == QStringList{searchProductId(9)}; }));
    EXPECT_EQ(standin.requestCount(QStringLiteral("/search-by-image")), 1);
    EXPECT_EQ(chipPaths().size(), 7);
    EXPECT_FALSE(chipPaths().contains(fifth));
    EXPECT_EQ(selectedChip(), newestFirst.first());

    // Removing one that is not active changes only the strip.
    standin.clearRequests();
    // The last chip is number 2, which leaves 9, 8, 7, 6, 4, 3 with 9 still active.
    chips().last()->findChild<QToolButton *>(QStringLiteral("recentImageChipRemove"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(chipPaths().size(), 6);
    EXPECT_TRUE(standin.requests().isEmpty());

    // Tapping a chip searches it again; the banner's close mark brings the full list back and
    // keeps the photos.
    QTest::mouseClick(chips().at(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listState().productIds == QStringList{searchProductId(7)}; }));
    EXPECT_EQ(chipPaths().first(), QStringLiteral("shelf_7.bmp"));
    bar()->findChild<QToolButton *>(QStringLiteral("stockImageResultsClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return listSettled() && !listState().productIds; }));
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(selectedChip(), QString());
    EXPECT_EQ(chipPaths().size(), 6);

    // With no photo active, removing the last chips reloads the full list each time.
    while (!chips().isEmpty()) {
        standin.clearRequests();
        chips().at(0)->findChild<QToolButton *>(QStringLiteral("recentImageChipRemove"))->click();
        // The full list again (its further pages may follow while the rows do not fill the view).
        ASSERT_TRUE(waitUntil([&] { return !searchStockQueries(standin).isEmpty() && listSettled(); }));
    }
    EXPECT_FALSE(bar()->findChild<QWidget *>(QStringLiteral("stockRecentPhotos"))->isVisible());

    // A photo of nothing in the catalogue says so and leaves no active photo.
    const QString stranger = photoFolder.filePath(QStringLiteral("stranger.png"));
    QImage(4, 4, QImage::Format_RGB32).save(stranger);
    pick(stranger);
    ASSERT_TRUE(waitUntil([&] { return listSettled() && !listState().productIds; }));
    EXPECT_EQ(selectedChip(), QString());
    // The photo keeps its chip although it matched nothing; it is just not the active one.
    EXPECT_EQ(chipPaths(), QStringList{QStringLiteral("stranger.png")});
    // Text is gathered from every message card, so the check does not depend on which card carries
    // it.
    QStringList shown;
    for (auto *card : AppMessageOverlay::of(host)->cards())
        for (auto *label : card->findChildren<QLabel *>()) shown << label->text();
    EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(i18n(QStringLiteral("inventory_page.feedback.no_matching_products"))))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(loaderIdle());
}

// A photo past the limit is refused in words and searches nothing; a huge one is searched with the
// picker's reduced copy, and picking it again is the same chip.
TEST_F(SearchPageTest, APhotoTooLargeIsRefusedInWordsAndAHugeOneIsSearchedReduced) {
    open();
    const QString big = photoFolder.filePath(QStringLiteral("big.png"));
    const QString huge = photoFolder.filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(testing_support::writeTooLargePicture(big));
    ASSERT_TRUE(testing_support::writeHugePicture(huge));
    // Has to exist before the first pick in order to record the refusal.
    testing_support::ShownMessageLog shown;

    pick(big);
    const QString refused = testing_support::tooLargePictureText(QStringLiteral("big.png"));
    ASSERT_TRUE(waitUntil([&] { return shown.contains(refused); })) << shown.texts().join(" | ").toStdString();
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_EQ(standin.requestCount(QStringLiteral("/search-by-image")), 0);

    // The second round picks the same path again and must search again without adding a chip.
    for (int round = 0; round < 2; ++round) {
        standin.clearRequests();
        pick(huge);
        ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("/search-by-image")) == 1 && listSettled(); }));
        ASSERT_EQ(chips().size(), 1);
        EXPECT_EQ(chipPaths(), QStringList{QStringLiteral("huge.jpg")});
        // The chip shows the picked file's name, but its path property names the reduced copy that
        // is sent.
        const QString sent = chips().first()->property("path").toString();
        EXPECT_NE(sent, huge);
        QFile copy(sent);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        const QSize size = QImageReader(sent).size();
        EXPECT_TRUE(testing_support::isReducedHugePicture(size)) << size.width();
        standin::RecordedRequest request;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QLatin1String("/search-by-image"))) request = r;
        // Size and hash of the received upload are compared with the copy on disk, which proves
        // that exactly this file was sent and not the huge original.
        const auto file = testing_support::fileOf(request, QStringLiteral("image"));
        EXPECT_EQ(file.size, copy.size());
        EXPECT_EQ(file.sha256, testing_support::sha256Of(copy.readAll()));
    }
    EXPECT_TRUE(loaderIdle());
    EXPECT_EQ(shown.texts().count(refused), 1);
}

TEST_F(SearchPageTest, PullingDownKeepsTheResultAndTheWarehouseScopeGoesAfterASearch) {
    const QString warehouse = standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, 1);
    open(warehouse);
    EXPECT_EQ(listState().warehouseId, warehouse);

    product::ProductListQuery coffee;
    // The same limit as the bar's search, so both queries give the same ids in the same order.
    coffee.limit = StockSearchCubit::kResultLimit;
    coffee.search = QStringLiteral("Iced Coffee");
    QStringList ids;
    for (const auto &found : await(product::ProductRepositoryImpl(api).listProducts(coffee))) ids << found.id;
    ASSERT_FALSE(ids.isEmpty());
    standin.clearRequests();
    // Characters go in one at a time. If typing is slower than the pause, partial texts may be
    // searched too, so the wait below needs the ids of the whole text and the check reads the last
    // stock request.
    QTest::keyClicks(bar()->field(), QStringLiteral("Iced Coffee"));
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listState().productIds == ids; }));
    const QUrlQuery found = searchStockQueries(standin).last();
    EXPECT_EQ(searchProductIdsOf(found), ids);
    EXPECT_FALSE(found.hasQueryItem(QStringLiteral("warehouse_id")));  // results cover every warehouse
    // This copies the rows, so the comparison after the refresh is against the old ones.
    const auto rows = listState().items;
    ASSERT_FALSE(rows.isEmpty());

    // Pulling down asks for the same products again, not for the full list.
    standin.clearRequests();
    auto *refresher = page->findChild<EasyRefresher *>(QStringLiteral("stockRefresher"));
    refresher->refresh();
    ASSERT_TRUE(waitUntil([&] { return searchStockQueries(standin).size() == 1 && listSettled(); }));
    EXPECT_EQ(searchProductIdsOf(searchStockQueries(standin).at(0)), ids);
    EXPECT_EQ(listState().productIds, ids);
    EXPECT_EQ(listState().items, rows);
    EXPECT_EQ(bar()->field()->text(), QStringLiteral("Iced Coffee"));

    // Clearing brings the full list back, now over every warehouse.
    standin.clearRequests();
    bar()->findChild<QToolButton *>(QStringLiteral("stockSearchClear"))->click();
    EXPECT_TRUE(bar()->field()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !searchStockQueries(standin).isEmpty() && listSettled(); }));
    // Further pages may follow when the rows do not fill the view, so only the first request is
    // read.
    const QUrlQuery full = searchStockQueries(standin).at(0);
    EXPECT_FALSE(full.hasQueryItem(QStringLiteral("warehouse_id")));
    EXPECT_FALSE(full.hasQueryItem(QStringLiteral("product_ids")));
    EXPECT_EQ(standin.requestCount(QStringLiteral("/products")), 0);

    // A scanned barcode names its product in the field; editing it starts a typed search from there.
    standin.clearRequests();
    await(bar()->searchScannedCode(standin::seed::posSeedBarcode(1, 2)));
    ASSERT_TRUE(waitUntil([&] { return listSettled() && listState().productIds == QStringList{searchProductId(2)}; }));
    const QString name = bar()->field()->text();
    EXPECT_FALSE(name.isEmpty());
    // The cursor must stand at the end for the Backspace below to remove the name's last
    // character.
    EXPECT_EQ(bar()->field()->cursorPosition(), name.size());
    EXPECT_EQ(standin.requestCount(QStringLiteral("/products")), 0);  // naming it searched nothing
    QTest::keyClick(bar()->field(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("/products")) == 1; }));
    // The search text must be the product's name less its last character. Full decoding is needed
    // because a name may hold characters that travel percent-encoded.
    for (const auto &request : standin.requests())
        if (request.path.endsWith(QLatin1String("/products")))
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), name.chopped(1));
}

} // namespace
