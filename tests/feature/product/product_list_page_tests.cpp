// The product list screen: its layout rules, and the screen in a window against the stand-in.

#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_guard.h"
#include "feature/product/presentation/active_filter_chips.h"
#include "feature/product/presentation/create/product_create_page.h"
#include "feature/product/presentation/product_detail_page.h"
#include "feature/product/presentation/detail/product_detail_sections.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/product_list_layout.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "product_screens_fixture.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "shared/lazy_card_list.h"
#include "shared/gallery_image_picker.h"
#include "shared/recent_image_searches.h"
#include "store/upload_store.h"
#include "support/oversize_pictures.h"
#include "support/recorded_form.h"
#include "support/screen_pages.h"

#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace product;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

// The name is whatever follows the last slash: "/p/4.png" is named "4.png".
ImageFile listPhoto(const QString &path) { return {path, path.section(QLatin1Char('/'), -1)}; }

// Puts the real page on the navigator of the screens fixture. Tests act through view() or the
// page's bloc and check both the bloc's state and the widgets, since the widgets may follow the
// state a little later.
struct ListScreen : product_testing::ProductScreens {
    ProductListPage *page = nullptr;

    // Pushes a new page on every call and points `page` at it, so view() and state() speak of the
    // latest one. The host is resized first because columns and padding depend on the width. It
    // returns after the first load has ended, well or badly.
    ProductListPage *open(QSize size = {1440, 900}) {
        host->resize(size);
        page = qobject_cast<ProductListPage *>(navigator->push(
            PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new ProductListPage(parent); }}));
        EXPECT_TRUE(settled());
        return page;
    }
    ProductListView *view() const { return page->view(); }
    const ProductListState &state() const { return page->bloc()->state(); }
    // Looks for an end state, not for a new load: if the status is already success or failure, it
    // can return at once. After an action that starts another load, wait first for a sign of that
    // load, such as a higher request count. The photo search has its own flag and is waited for
    // second.
    bool settled() {
        return waitUntil([this] {
            QCoreApplication::processEvents();
            return state().status == ProductListStatus::success || state().status == ProductListStatus::failure;
        }) && waitUntil([this] { return !state().isImageSearching; });
    }
    // With a page, only the requests for that page count: a slow machine may still be paging on.
    int listRequests(const QString &page = {}) const {
        // An empty `page` counts every list request. With "1" only first pages count, which makes
        // the number of fresh loads exact even while further pages come in.
        int n = 0;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("/products")) &&
                (page.isEmpty() || r.query.queryItemValue(QStringLiteral("page")) == page))
                ++n;
        return n;
    }
    // The list holds a row per product and every card built so far is a `Card`.
    template <class Card>
    bool showsAllAs() const {
        // The check for an empty list is needed because all_of is true when there is nothing to
        // look at. Rows are compared with the products in the state, as cards exist only for the
        // rows built so far.
        const auto cards = view()->cards();
        return !cards.isEmpty() && view()->scrollArea()->rowCount() == state().products.size() &&
               std::all_of(cards.begin(), cards.end(), [](auto *card) { return qobject_cast<Card *>(card) != nullptr; });
    }
};

} // namespace

TEST(ProductListLayoutRules, ColumnsPaddingAndHeader) {
    struct Width {
        int width, columns, padding;
    };
    // The widths come in pairs on both sides of each step: 950 still has six columns and 949 drops
    // to four, 600 still has four and 599 drops to two. A limit moved by one pixel fails here.
    for (const auto &w : std::vector<Width>{{1440, 6, 32}, {950, 6, 32}, {949, 4, 24}, {600, 4, 24}, {599, 2, 16}, {360, 2, 16}}) {
        EXPECT_EQ(productGridColumns(w.width), w.columns) << w.width;
        EXPECT_EQ(productListSidePadding(w.width), w.padding) << w.width;
    }
    // The first flag adds 48 and the second 44 to the bare 78, so both together give 78 + 48 + 44
    // = 170. The screen tests below meet 126 with the recent photos row and 122 with filter chips.
    EXPECT_EQ(productListHeaderHeight(false, false), 78);
    EXPECT_EQ(productListHeaderHeight(true, false), 126);
    EXPECT_EQ(productListHeaderHeight(false, true), 122);
    EXPECT_EQ(productListHeaderHeight(true, true), 170);

}

TEST(ProductListLayoutRules, RecentPhotoSearches) {
    RecentImageSearches recent;
    // Nine photos go into a list that holds eight, newest first, so it ends as 9, 8, 7, 6, 5, 4,
    // 3, 2 and the first one is gone.
    for (int i = 1; i <= 9; ++i) recent.add(listPhoto(QStringLiteral("/p/%1.png").arg(i)), listPhoto(QStringLiteral("/p/%1.png").arg(i)));
    ASSERT_EQ(recent.files.size(), 8);
    EXPECT_EQ(recent.files.first().path, "/p/9.png");
    EXPECT_EQ(recent.files.last().path, "/p/2.png") << "the ninth pushes the oldest out";

    // Adding a photo already in the list moves it to the front instead of listing it twice. The
    // order becomes 4, 9, 8, 7, 6, 5, 3, 2 and the size stays at eight.
    recent.add(listPhoto(QStringLiteral("/p/4.png")), listPhoto(QStringLiteral("/p/4.png")));
    EXPECT_EQ(recent.files.size(), 8);
    EXPECT_EQ(recent.files.first().path, "/p/4.png");
    EXPECT_EQ(recent.active->path, "/p/4.png");

    // Photo 4 is the active one here, so dropping 7 calls for no new search. Dropping 4 afterwards
    // does: the front of what is left is 9, which becomes active and is handed back as the photo
    // to search with.
    auto removal = recent.remove(listPhoto(QStringLiteral("/p/7.png")));
    EXPECT_EQ(removal.next, RecentImageSearches::Next::nothing) << "another photo stays active";
    removal = recent.remove(listPhoto(QStringLiteral("/p/4.png")));
    EXPECT_EQ(removal.next, RecentImageSearches::Next::searchOther);
    EXPECT_EQ(removal.search->path, "/p/9.png") << "the newest remaining photo";
    EXPECT_EQ(recent.active->path, "/p/9.png");

    // With its only photo removed there is nothing to search with, so the answer is to clear the
    // search and load the plain list.
    RecentImageSearches single;
    single.add(listPhoto(QStringLiteral("/p/a.png")), listPhoto(QStringLiteral("/p/a.png")));
    EXPECT_EQ(single.remove(listPhoto(QStringLiteral("/p/a.png"))).next, RecentImageSearches::Next::clearAndRefresh);
    EXPECT_TRUE(single.files.isEmpty());
    EXPECT_FALSE(single.active);

    // After clear-all no photo is active: removing any photo ends the photo search.
    RecentImageSearches cleared;
    // The second argument is the photo to make active, and nullopt leaves none. Although "b.png"
    // is still in the list when "a.png" goes, the result is clearAndRefresh and not searchOther.
    cleared.add(listPhoto(QStringLiteral("/p/a.png")), std::nullopt);
    cleared.add(listPhoto(QStringLiteral("/p/b.png")), std::nullopt);
    EXPECT_EQ(cleared.remove(listPhoto(QStringLiteral("/p/a.png"))).next, RecentImageSearches::Next::clearAndRefresh);
}

TEST_F(ListScreen, PagesSearchesAndSwitchesForms) {
    open();
    EXPECT_EQ(view()->bodyMode(), "list");
    // At least 20 and not exactly 20, as the view may already have loaded a further page by
    // itself.
    EXPECT_GE(state().products.size(), 20);
    EXPECT_TRUE(showsAllAs<ProductListCard>());
    EXPECT_LT(view()->scrollArea()->builtCount(), view()->scrollArea()->rowCount()) << "only the rows in view are built";
    EXPECT_EQ(view()->header()->height(), 78);
    EXPECT_EQ(view()->viewToggle()->toolTip(), i18n("product.list.switch_to_grid"));
    EXPECT_TRUE(view()->addButtonGuard()->isAllowed()) << "the store owner may add products";

    view()->viewToggle()->click();
    ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("grid"); }));
    EXPECT_TRUE(showsAllAs<ProductGridCard>());
    EXPECT_EQ(view()->gridColumns(), 6);
    EXPECT_EQ(view()->sidePadding(), 32);
    EXPECT_EQ(view()->viewToggle()->toolTip(), i18n("product.list.switch_to_list"));

    // A further page joins the tiles already shown.
    view()->refresher()->setOnLoad({});
    // With its load callback emptied, the refresher no longer asks for pages when the view nears
    // the end. A load already under way is given the chance to finish, so that the count taken
    // next is a firm starting point.
    ASSERT_TRUE(settled());
    const auto shown = view()->cards();
    const qsizetype loaded = state().products.size();
    page->bloc()->add(list_events::LoadMore{});
    // One page is 20 products, so 20 loaded become 40. The rows are waited for as well, because
    // the state can be ahead of the view.
    ASSERT_TRUE(waitUntil(
        [&] { return state().products.size() == loaded + 20 && view()->scrollArea()->rowCount() == loaded + 20; }));
    // These are pointers, so equality means the very same widgets were kept and not rebuilt with
    // equal content.
    EXPECT_EQ(view()->cards().mid(0, shown.size()), shown) << "the tiles shown stay";

    QTest::keyClicks(view()->searchField(), QStringLiteral("mango"));
    // The products of the earlier list can still be in the state while the search is on its way,
    // so the wait ends only when every name matches. The typed text is lower case and the names
    // are not, which shows that the search ignores case.
    ASSERT_TRUE(waitUntil([&] {
        return state().status == ProductListStatus::success && !state().products.isEmpty() &&
               std::all_of(state().products.begin(), state().products.end(),
                           [](const Product &p) { return p.name.contains(QLatin1String("Mango")); });
    }));
    EXPECT_TRUE(view()->clearButton()->isVisible());
    view()->clearButton()->click();
    EXPECT_EQ(view()->searchField()->text(), QString());
    // Both halves matter: 20 products show that the first page is back, and the missing search
    // text shows that the query was really reset and not just the field.
    ASSERT_TRUE(waitUntil([&] { return state().products.size() == 20 && !state().activeQuery->search; }));
}

TEST_F(ListScreen, AProductPricedBelowZeroShowsTheWordsNotTheFigure) {
    // The product the list shows first, its price set below zero past the stand-in's own routes,
    // which refuse such a price.
    ProductListQuery first;
    // Everything but the limit keeps its default, so the one product returned is the head of the
    // default order, which is what the screen loads first.
    first.limit = 1;
    const auto listed = testing_support::await(ProductRepositoryImpl(api).listProducts(first));
    ASSERT_EQ(listed.size(), 1);
    standin.server().backend().documents().update(QStringLiteral("pos_products"), listed.first().id,
                                                  {{"selling_price", -4}});
    // Opened only after the price is changed, since open() already waits for the first load. That
    // load ends in failure, which settled() accepts as an end.
    open();
    const QString words = QStringLiteral("The server sent selling_price -4 for “%1”, a figure that cannot be below zero.")
                              .arg(listed.first().name);
    ASSERT_EQ(state().status, ProductListStatus::failure);
    EXPECT_EQ(state().errorMessage, words);
    // One bad price fails the whole page of products: no card is shown, not even for those whose
    // figures are fine.
    EXPECT_EQ(view()->bodyMode(), "error");
    auto *error = page->findChild<ErrorView *>(QStringLiteral("product_list_error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->messageLabel()->text(), words);
    EXPECT_TRUE(view()->cards().isEmpty());

    // Asked again, the same answer gets the same words.
    const int asked = listRequests();
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    // The status is still failure from the first load, so settled() alone could return before the
    // retry has begun. The higher request count proves that the server was asked again.
    ASSERT_TRUE(waitUntil([&] { return listRequests() > asked; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().status, ProductListStatus::failure);
    // Looked up again because the retry may have replaced the error view, which would leave the
    // earlier pointer dangling.
    error = page->findChild<ErrorView *>(QStringLiteral("product_list_error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->messageLabel()->text(), words);
}

TEST_F(ListScreen, PhotoSearchKeepsRecentPhotosUntilClearAll) {
    open();
    QTemporaryDir dir;
    const QString id = seed::posSeedId(1, seed::kPosProductKind, 3);
    const QString path = dir.filePath(QStringLiteral("shelf.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A seeded picture is written to disk as the file the user will pick.
    file.write(seed::seededProductImage(id));
    file.close();
    // The stand-in finds a product by the very bytes of one of its pictures, and the list sends
    // the picker's copy: the product is given that copy, as a real search finds it by its look.
    const GalleryImage copy = reencodeAsJpeg(path, PhotoSearchCopies::kQuality, dir.filePath(QStringLiteral("sent")));
    ASSERT_TRUE(copy.path);
    QFile sent(*copy.path);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    auto &backend = standin.server().backend();
    // The upload is stored first because the product refers to it by the address the store gives
    // back. The product's images are then replaced by this single one.
    const auto stored = standin::uploads::storeWhole(backend, QStringLiteral("shelf.jpg"), "image/jpeg", sent.readAll());
    backend.documents().update(QStringLiteral("pos_products"), id,
                               {{"images", standin::Json::array({{{"url", stored.value("url", "")}}})}});
    // The picker answers with the original file, not the copy. The list makes its own copy from
    // it, and the search finds the product only if that copy has the same bytes, so the quality
    // used above has to be the one the list uses.
    picker->answers << path;

    view()->photoButton()->click();
    ModalSheet *sheet = openSheetNamed(QStringLiteral("CameraSourceSheet"));
    ASSERT_NE(sheet, nullptr);
    // The camera row opens the file picker as well.
    sheet->content()->findChild<QPushButton *>(QStringLiteral("take_photo_row"))->click();
    // The flag alone would not do, as it is also false before the search begins. An active photo
    // together with a cleared flag means the search has started and ended.
    ASSERT_TRUE(waitUntil([&] { return state().activeImageSearchFile.has_value() && !state().isImageSearching; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(picker->opened, 1);
    ASSERT_EQ(state().products.size(), 1);
    EXPECT_EQ(state().products.first().id, id);
    EXPECT_EQ(view()->recentImageSearches().files.size(), 1);
    EXPECT_TRUE(view()->recentChipsRow()->isVisible());
    // 78 for the bare header and 48 for the row of recent photos.
    EXPECT_EQ(view()->header()->height(), 126);

    // Clearing ends the photo search and loads the plain list, but leaves the photo among the
    // recent ones with none active. The removal further down depends on exactly this state.
    view()->clearAll();
    ASSERT_TRUE(waitUntil([&] { return state().products.size() == 20; }));
    EXPECT_FALSE(state().activeImageSearchFile);
    EXPECT_FALSE(view()->recentImageSearches().active);
    EXPECT_EQ(view()->recentImageSearches().files.size(), 1) << "the recent photos stay";
    // Only requests for page 1 are counted, since the view may load page 2 by itself at any time.
    ASSERT_TRUE(waitUntil([&] { return listRequests(QStringLiteral("1")) == 2; })) << "opening and clearing";
    // No photo is active, so this removal asks for a clear and a refresh, which is the third
    // request for page 1. With the last photo gone its row goes too, and the header falls from 126
    // back to 78.
    view()->removeRecentImageSearch(view()->recentImageSearches().files.first());
    ASSERT_TRUE(waitUntil([&] { return listRequests(QStringLiteral("1")) == 3 && state().status == ProductListStatus::success; }));
    EXPECT_FALSE(view()->recentChipsRow()->isVisible());
    EXPECT_EQ(view()->header()->height(), 78);
}

// The list's search by photo goes through the shared picker: a file past its limit is refused in
// its words and nothing is sent; a huge picture is sent as the reduced copy, not the original.
TEST_F(ListScreen, APhotoTooLargeIsRefusedInWordsAndAHugeOneIsSearchedReduced) {
    open();
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(testing_support::writeTooLargePicture(big));
    ASSERT_TRUE(testing_support::writeHugePicture(huge));
    // Set up before the first pick, so that the refusal is caught even if it appears at once.
    testing_support::ShownMessageLog shown;
    const auto photoCalls = [&] {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.path.endsWith(QLatin1String("/products/search-by-image"))) found << request;
        return found;
    };
    // The answer is queued before the click that opens the picker. A failed ASSERT in here leaves
    // only this lambda, not the test, so the checks after each call have to notice a pick that did
    // not happen.
    const auto pick = [&](const QString &path) {
        picker->answers << path;
        view()->photoButton()->click();
        ModalSheet *sheet = openSheetNamed(QStringLiteral("CameraSourceSheet"));
        ASSERT_NE(sheet, nullptr);
        sheet->content()->findChild<QPushButton *>(QStringLiteral("gallery_row"))->click();
    };

    pick(big);
    const QString refused = testing_support::tooLargePictureText(QStringLiteral("big.png"));
    // The message marks the end of the refused pick. Only after it does it mean something that
    // there is no recent photo and no request.
    ASSERT_TRUE(waitUntil([&] { return shown.contains(refused); })) << shown.texts().join(" | ").toStdString();
    EXPECT_TRUE(view()->recentImageSearches().files.isEmpty());
    EXPECT_TRUE(photoCalls().isEmpty());

    pick(huge);
    ASSERT_TRUE(waitUntil([&] { return photoCalls().size() == 1; }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(view()->recentImageSearches().files.size(), 1);
    const ImageFile searched = view()->recentImageSearches().files.first();
    // The copy keeps the name of the picked file but lies at another path, so the user still sees
    // "huge.jpg".
    EXPECT_EQ(searched.name, QStringLiteral("huge.jpg"));
    EXPECT_NE(searched.path, huge);
    QFile copy(searched.path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QSize size = QImageReader(searched.path).size();
    EXPECT_TRUE(testing_support::isReducedHugePicture(size)) << size.width();
    // The upload is compared with the file behind the recent photo by size and hash: what was sent
    // is the whole reduced copy, byte for byte.
    const auto file = testing_support::fileOf(photoCalls().first(), QStringLiteral("image"));
    EXPECT_EQ(file.size, copy.size());
    EXPECT_EQ(file.sha256, testing_support::sha256Of(copy.readAll()));
}

TEST_F(ListScreen, ChangesOnTheDetailRefreshTheList) {
    open();
    view()->refresher()->setOnLoad({});  // only the detail's result may load
    // Opens the first product by a real click and waits until its detail shows in view mode. If
    // that never happens the result is null, so callers check it before use.
    const auto openFirst = [&]() -> ProductDetailPage * {
        // A click before the rows are laid out lands outside the card.
        EXPECT_TRUE(waitUntil([&] {
            // The click goes to the point (200, 30), so the card has to be wider than 200 and
            // taller than 30 for it to land inside.
            const auto cards = view()->cards();
            return !cards.isEmpty() && cards.first()->isVisible() && cards.first()->width() > 200 &&
                   cards.first()->height() > 30;
        }));
        QTest::mouseClick(view()->cards().first(), Qt::LeftButton, {}, QPoint(200, 30));
        ProductDetailPage *detail = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            detail = qobject_cast<ProductDetailPage *>(navigator->currentPage());
            return detail && detail->mode() == QLatin1String("view");
        }));
        return detail;
    };
    // Finds a row by object name in an open sheet and gives null when none turns up in time.
    // Sheets on their way out are skipped, as an earlier one may still be a child of the host.
    const auto sheetRow = [&](const QString &name) -> QPushButton * {
        QPushButton *found = nullptr;
        waitUntil([&] {
            for (auto *sheet : host->findChildren<ModalSheet *>())
                if (!sheet->isClosing() && sheet->content()) {
                    // Ends the opening animation at once, so that the sheet is at rest before its
                    // row is clicked.
                    sheet->finishAnimationForTesting();
                    found = sheet->content()->findChild<QPushButton *>(name);
                }
            return found != nullptr;
        });
        return found;
    };
    const QString first = view()->cards().first()->product().id;

    // Left without a change: no reload.
    ProductDetailPage *detail = openFirst();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->productId(), first);
    EXPECT_EQ(detail->transitionTag(), "product_image_" + first);
    int before = listRequests();
    detail->requestBack();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    // A request that must not come cannot be waited for, so an unwanted reload gets 50 ms to show
    // itself before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(listRequests(), before);

    // A status change closes the detail with true and the list shows the new status.
    detail = openFirst();
    ASSERT_NE(detail, nullptr);
    detail->chooseMenuEntry(DetailMenuEntry::status);
    QPushButton *outOfStock = sheetRow(QStringLiteral("status_row_outOfStock"));
    ASSERT_NE(outOfStock, nullptr);
    // Counted just before the click, so that exactly one more request can be put down to the
    // status change.
    before = listRequests();
    QTest::mouseClick(outOfStock, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page && listRequests() == before + 1; }));
    ASSERT_TRUE(settled());
    // The card is fetched anew on each try, because the refresh may have replaced it and the pill
    // may change later than the state. The same id in first place also shows that the change did
    // not reorder the list.
    ASSERT_TRUE(waitUntil([&] {
        auto *row = qobject_cast<ProductListCard *>(view()->cards().first());
        return row && row->product().id == first && row->statusPill()->text() == i18n("product.status.outOfStock");
    }));

    // A delete closes it once; the refreshed list no longer holds the product.
    detail = openFirst();
    ASSERT_NE(detail, nullptr);
    int finished = 0;
    // Counts how often the detail reports its end. The short wait after the delete leaves time for
    // a second report, which would make the count 2.
    QObject::connect(detail, &ProductDetailPage::finished, host, [&](bool) { ++finished; });
    detail->chooseMenuEntry(DetailMenuEntry::remove);
    QPushButton *confirm = nullptr;
    // The sheet may take a moment to appear, so each try searches the open sheets for a button
    // whose object name contains "confirm".
    ASSERT_TRUE(waitUntil([&] {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content())
                for (auto *button : sheet->content()->findChildren<QPushButton *>())
                    if (button->objectName().contains(QLatin1String("confirm"))) confirm = button;
        return confirm != nullptr;
    }));
    before = listRequests();
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page && listRequests() == before + 1; }));
    ASSERT_TRUE(settled());
    QTest::qWait(50);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(std::none_of(state().products.begin(), state().products.end(), [&](const Product &p) { return p.id == first; }));

    // A creation closing with the product it made loads afresh: the list is emptied while it
    // loads, and the product comes first.
    const Product made = state().products.at(state().products.size() - 1);
    QTest::mouseClick(view()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ProductCreatePage *>(navigator->currentPage()) != nullptr; }));
    // Nothing is typed or saved: the page is handed a product as its result. It is the last one of
    // the loaded list, so finding it in first place afterwards must come from how the result is
    // handled.
    qobject_cast<ProductCreatePage *>(navigator->currentPage())->setResult(QVariant::fromValue(made));
    QList<bool> loadsEmptied;
    QObject spy;
    // Listening starts before the pop, or the short loading state could be missed. Each loading
    // state notes whether the products were gone: true for a load from scratch, false when the old
    // list stays up during a refresh.
    page->bloc()->listen(&spy, [&](const ProductListState &, const ProductListState &now) {
        if (now.status == ProductListStatus::loading) loadsEmptied << now.products.isEmpty();
    });
    navigator->pop();
    QTest::qWait(50);  // the page goes (and tells its result) once deleted
    ASSERT_TRUE(waitUntil([&] { return !loadsEmptied.isEmpty(); }));
    EXPECT_TRUE(loadsEmptied.first()) << "a full load, not a refresh";
    ASSERT_TRUE(settled());
    ASSERT_FALSE(state().products.isEmpty());
    EXPECT_EQ(state().products.first().id, made.id);
}

TEST_F(ListScreen, FilterChipsInTheHeader) {
    open();
    // The categories are asked for apart from the products, so open() returning does not mean that
    // this request has been made.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QLatin1String("/categories"))) return true;
        return false;
    }));
    for (const auto &r : standin.requests())
        if (r.path.endsWith(QLatin1String("/categories"))) {
            EXPECT_EQ(r.query.queryItemValue(QStringLiteral("limit")), "100");
            EXPECT_EQ(r.query.queryItemValue(QStringLiteral("sort_by")), "created_at");
            EXPECT_EQ(r.query.queryItemValue(QStringLiteral("sort_order")), "desc");
        }

    ProductListQuery filter;
    filter.sort = QStringLiteral("price_asc");
    filter.status = QStringLiteral("inactive");
    // Sort and status are applied together, so that closing one chip can be shown to leave the
    // other alone.
    page->bloc()->add(list_events::FiltersApplied{filter});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return view()->activeFilterChips()->sortChipClose() != nullptr; }));
    // 78 and 44 for the chips. Two chips share one row, which is why the height is the same when
    // only the status chip is left.
    EXPECT_EQ(view()->header()->height(), 122);
    QTest::mouseClick(view()->activeFilterChips()->sortChipClose(), Qt::LeftButton);
    // Waits for the query itself to lose its sort, as the chip is only the visible side of it.
    ASSERT_TRUE(waitUntil([&] { return state().activeQuery && !state().activeQuery->sort; }));
    EXPECT_EQ(state().selectedTab, "inactive");
    EXPECT_EQ(view()->header()->height(), 122) << "the status chip stays";
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return view()->activeFilterChips()->clearAllButton() != nullptr; }));
    QTest::mouseClick(view()->activeFilterChips()->clearAllButton(), Qt::LeftButton);
    // Clearing everything also resets the status, so the tab returns to "all", no chip is left and
    // the header shrinks to 78.
    ASSERT_TRUE(waitUntil([&] { return state().selectedTab == QLatin1String("all"); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(view()->header()->height(), 78);
}

TEST_F(ListScreen, AddButtonNeedsTheCreatePermission) {
    // The user is switched before the page is opened, so that the page is built and loaded with
    // the cashier's permissions.
    switchUser(testing_support::demo::cashier(), testing_support::demo::storePhnomPenhId());
    open();
    EXPECT_FALSE(view()->addButtonGuard()->isAllowed());
    EXPECT_FALSE(view()->addButton()->isVisible());
}

TEST_F(ListScreen, Screenshots) {
    // Two languages, two sizes and two forms give eight pictures. By the layout rules a width of
    // 1440 has six grid columns and 800 has four.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            open(size);
            // Every new page starts in list form, even though the round before ended in the grid,
            // so one click on the toggle is enough to reach the grid.
            ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("list"); }));
            // A fixed pause, as there is no state to wait for that says everything has been
            // painted.
            QTest::qWait(300);
            screenshot(QStringLiteral("product_list_rows_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height()));
            view()->viewToggle()->click();
            ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("grid"); }));
            QTest::qWait(300);
            screenshot(QStringLiteral("product_list_grid_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height()));
            // Takes the page off before the next one is pushed, so that pages do not pile up on
            // the navigator. Processing events lets the work queued by the pop run first.
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
}
