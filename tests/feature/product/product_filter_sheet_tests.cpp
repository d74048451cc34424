#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/product/presentation/active_filter_chips.h"
#include "feature/product/presentation/product_filter_sheet.h"
#include "feature/product/product_list_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace product;
using namespace product::list_events;
using testing_support::await;
using testing_support::waitUntil;

namespace {

struct FilterSheetTest : product_testing::ProductListFixture {
    std::shared_ptr<category::CategoryBloc> categories;
    QWidget window;

    void SetUp() override {
        // The base fixture goes first because it provides the api object that the category
        // repository is built on.
        ProductListFixture::SetUp();
        categories = std::make_shared<category::CategoryBloc>(std::make_shared<category::CategoryRepositoryImpl>(api));
        window.resize(1000, 800);
        // A child widget reports itself visible only while its ancestors are shown, so the chip
        // visibility checks depend on this call.
        window.show();
    }
    void TearDown() override {
        // The category bloc is closed while the base fixture it works through is still up.
        categories->close();
        ProductListFixture::TearDown();
    }
    void fetchCategories() {
        categories->add(category::FetchCategories{category::CategoryListQuery{.limit = 100}, false});
        ASSERT_TRUE(waitUntil([this] { return categories->state().status == category::CategoryStatus::success; }));
    }
    // A sheet that is closing can still be a child of the window, so it is skipped. Without that,
    // a test that opens a second sheet could be handed the first one again.
    ModalSheet *openSheet() const {
        for (ModalSheet *sheet : window.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    ProductFilterSheet *content() const {
        ModalSheet *sheet = openSheet();
        return sheet ? qobject_cast<ProductFilterSheet *>(sheet->content()) : nullptr;
    }
    // The assertion leaves only this helper, not the calling test: a missing button is recorded as
    // a failure and the test carries on without dereferencing null.
    void click(QAbstractButton *button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Indexes follow the bloc's current order, so call this only after a successful fetch; at()
    // requires a valid index.
    QString categoryId(int index) const { return categories->state().categories.at(index).id; }
};

TEST_F(FilterSheetTest, CategoriesAreTheStoresOwnNewestFirst) {
    fetchCategories();
    const auto asked = calls(QStringLiteral("/categories"));
    ASSERT_EQ(asked.size(), 1);
    using Pairs = QList<QPair<QString, QString>>;
    EXPECT_EQ(asked.first().query.queryItems(QUrl::FullyDecoded),
              (Pairs{{"page", "1"}, {"limit", "100"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}));
    const auto &state = categories->state();
    int own = 0;
    // The expected count comes from the backend's own documents, and a row without a store_id is
    // not counted. Comparing with it shows that other stores' categories stay out of the answer.
    for (const auto &row : standin.server().backend().documents().all(QStringLiteral("pos_categories")))
        own += QString::fromStdString(row.value("store_id", "")) == testing_support::demo::storePhnomPenhId();
    // With fewer than two rows the first and last would be the same category, and the order check
    // below could not hold.
    ASSERT_GE(state.categories.size(), 2);
    EXPECT_EQ(state.categories.size(), own);
    EXPECT_TRUE(state.hasReachedMax);
    EXPECT_FALSE(state.categories.first().name.isEmpty());
    EXPECT_GT(state.categories.first().id, state.categories.last().id);

    // A second fetch keeps what it holds while it loads.
    categories->add(category::FetchCategories{category::CategoryListQuery{.limit = 100}, false});
    // Read straight after add(), with no wait between, so the loading state has to be set before
    // add() returns.
    EXPECT_EQ(categories->state().status, category::CategoryStatus::loading);
    EXPECT_EQ(categories->state().categories.size(), own);
}

TEST_F(FilterSheetTest, ApplySendsSortCategoriesStatusAndPriceAsOneFilter) {
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    fetchCategories();
    // open() hands back a pending result that is awaited only after the clicks. It yields true
    // when the sheet ends through Apply and false when it is closed by its close control.
    auto closing = ProductFilterSheet::open(&window, bloc, categories);
    ProductFilterSheet *sheet = content();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isDialog());
    EXPECT_EQ(openSheet()->kind(), ModalSheet::Kind::dialog);
    EXPECT_EQ(sheet->priceLabel()->text(), "$0 – $10,000");

    click(sheet->sortRow(QStringLiteral("price_asc")));
    click(sheet->sortRow(QStringLiteral("price_asc")));  // a chosen row stays chosen
    // The second category is clicked before the first on purpose: the request below must list the
    // ids in click order, not in list order.
    click(sheet->categoryChip(categoryId(1)));
    click(sheet->categoryChip(categoryId(0)));
    click(sheet->statusChip(QStringLiteral("outOfStock")));
    click(sheet->statusChip(QStringLiteral("outOfStock")));  // a status cannot be deselected
    // One slider step is worth $50 and the scale runs from 0 to 200, so 1 and 199 become $50 and
    // $9,950.
    sheet->priceSlider()->setRange(1, 199);
    EXPECT_TRUE(sheet->sortRow(QStringLiteral("price_asc"))->isChecked());
    EXPECT_TRUE(sheet->statusChip(QStringLiteral("outOfStock"))->isChecked());
    EXPECT_EQ(sheet->priceLabel()->text(), "$50 – $9,950");
    EXPECT_EQ(listCalls().size(), 1);  // nothing reaches the list before Apply

    click(sheet->applyButton());
    EXPECT_TRUE(await(std::move(closing)));
    ASSERT_TRUE(settled());
    ASSERT_EQ(listCalls().size(), 2);
    const QUrlQuery sent = listCalls().last().query;
    EXPECT_EQ(sent.queryItemValue("sort"), "price_asc");
    // Full decoding makes the separator compare as a plain comma even if it was percent-encoded in
    // the URL.
    EXPECT_EQ(sent.queryItemValue("category_ids", QUrl::FullyDecoded), categoryId(1) + "," + categoryId(0));
    EXPECT_EQ(sent.queryItemValue("status"), "out_of_stock");
    EXPECT_EQ(sent.queryItemValue("min_price").toDouble(), 50);
    EXPECT_EQ(sent.queryItemValue("max_price").toDouble(), 9950);
    // The chip's outOfStock goes out as out_of_stock, while the selected tab keeps the camel-case
    // form.
    EXPECT_EQ(state().selectedTab, "outOfStock");

    // Price bounds: only a moved thumb sends its bound.
    struct PriceCase {
        int low, high;
        std::optional<double> min, max;
    };
    // This sheet is never opened; its query can be read directly after each slider move. A thumb
    // resting at 0 or 200 means no limit, so 1 to 200 gives a minimum of 50 and no maximum.
    ProductFilterSheet probe(ProductFilterInputs::from(state(), false), bloc, categories);
    for (const PriceCase c : {PriceCase{0, 200, std::nullopt, std::nullopt}, PriceCase{1, 200, 50.0, std::nullopt},
                              PriceCase{0, 199, std::nullopt, 9950.0}}) {
        probe.priceSlider()->setRange(c.low, c.high);
        EXPECT_EQ(probe.query().minPrice, c.min) << c.low << "-" << c.high;
        EXPECT_EQ(probe.query().maxPrice, c.max) << c.low << "-" << c.high;
    }
}

TEST_F(FilterSheetTest, ReopenedSheetStartsFromTheListAndOnlyApplySends) {
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    fetchCategories();
    ProductListQuery filter;
    filter.sort = QStringLiteral("name_desc");
    filter.categoryIds = categoryId(0);
    filter.status = QStringLiteral("archived");
    filter.minPrice = 100;
    send(FiltersApplied{filter});
    ASSERT_TRUE(settled());

    // At 949 pixels the same call produces a bottom sheet, where the fixture's 1000 pixels gave a
    // dialog.
    window.resize(949, 800);
    auto closing = ProductFilterSheet::open(&window, bloc, categories);
    ProductFilterSheet *sheet = content();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isDialog());
    EXPECT_EQ(openSheet()->kind(), ModalSheet::Kind::bottomSheet);
    EXPECT_TRUE(openSheet()->options().showDragHandle);
    EXPECT_TRUE(sheet->sortRow(QStringLiteral("name_desc"))->isChecked());
    EXPECT_TRUE(sheet->categoryChip(categoryId(0))->isChecked());
    EXPECT_FALSE(sheet->categoryChip(categoryId(1))->isChecked());
    EXPECT_TRUE(sheet->statusChip(QStringLiteral("archived"))->isChecked());
    EXPECT_EQ(sheet->priceLabel()->text(), "$0 – $10,000");  // never read back from the query

    const int before = listCalls().size();
    // Clear resets the controls inside the sheet and nothing else: it stays open and the number of
    // list requests does not move until Apply.
    click(sheet->clearButton());
    EXPECT_NE(openSheet(), nullptr);
    EXPECT_EQ(listCalls().size(), before);
    EXPECT_FALSE(sheet->sortRow(QStringLiteral("name_desc"))->isChecked());
    EXPECT_FALSE(sheet->categoryChip(categoryId(0))->isChecked());
    click(sheet->applyButton());
    EXPECT_TRUE(await(std::move(closing)));
    ASSERT_TRUE(settled());
    // No status and not the default query: the tab in force stays.
    EXPECT_EQ(state().selectedTab, "archived");
    EXPECT_EQ(listCalls().last().query.queryItemValue("status"), "archived");
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("min_price"));
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("category_ids"));

    // The close control discards every change.
    auto discarding = ProductFilterSheet::open(&window, bloc, categories);
    sheet = content();
    ASSERT_NE(sheet, nullptr);
    click(sheet->sortRow(QStringLiteral("oldest")));
    click(sheet->closeButton());
    EXPECT_FALSE(await(std::move(discarding)));
    // The one extra request belongs to the earlier Apply. The discarded "oldest" sort caused none,
    // and the active query still has no sort.
    EXPECT_EQ(listCalls().size(), before + 1);
    EXPECT_FALSE(state().activeQuery->sort);
}

TEST_F(FilterSheetTest, CategoryStripShowsLoadingThenChipsOrEmpty) {
    ProductFilterSheet sheet(ProductFilterInputs{}, bloc, categories);
    EXPECT_EQ(sheet.categoryPanel()->metaObject()->className(), std::string("EmptyView"));
    // Holding the answer keeps the fetch unfinished, so the loading panel can be observed without
    // racing the server.
    standin.holdAnswers(QStringLiteral("/categories"));
    categories->add(category::FetchCategories{category::CategoryListQuery{.limit = 100}, false});
    EXPECT_EQ(sheet.categoryPanel()->metaObject()->className(), std::string("LoadingWidget"));
    // The panel changes before the request has necessarily arrived, so wait until one answer is
    // actually held before releasing it.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return categories->state().status == category::CategoryStatus::success; }));
    ASSERT_NE(sheet.categoryChip(categoryId(0)), nullptr);
    EXPECT_EQ(sheet.categoryChip(categoryId(0))->text(), categories->state().categories.first().name);
}

TEST_F(FilterSheetTest, ChipsShowSortAndStatusAndEachActionRemovesItsFilter) {
    ActiveFilterChips chips(bloc, &window);
    chips.resize(900, ActiveFilterChips::kHeight);
    // The chips do not change the filter themselves, so these handlers play the part of the page
    // that hosts them. FiltersApplied replaces the whole query, which is why removing the sort
    // starts from the active one and keeps its status.
    QObject::connect(&chips, &ActiveFilterChips::removeSortRequested, &window,
                     [this] { send(FiltersApplied{ActiveFilterChips::withoutSort(*state().activeQuery)}); });
    QObject::connect(&chips, &ActiveFilterChips::clearAllRequested, &window, [this] {
        send(ClearImageSearch{});
        send(FiltersApplied{});
    });
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    EXPECT_FALSE(chips.isVisible());

    ProductListQuery filter;
    filter.sort = QStringLiteral("price_desc");
    // The status is given here in its wire form, yet the chip label must still resolve to the
    // outOfStock translation key.
    filter.status = QStringLiteral("out_of_stock");
    send(FiltersApplied{filter});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(chips.isVisible());
    ASSERT_NE(chips.sortChip(), nullptr);
    EXPECT_EQ(chips.sortChip()->text(), i18n("product.filters.sort_chip", {{"value", i18n("product.sort.price_desc")}}));
    ASSERT_NE(chips.statusChip(), nullptr);
    EXPECT_EQ(chips.statusChip()->text(),
              i18n("product.filters.status_chip", {{"value", i18n("product.status.outOfStock")}}));

    // The click runs through the signal and the handler into a new request, so the list must
    // settle again before checking. A chip whose filter is gone is returned as null, while the
    // status chip stays.
    click(chips.sortChipClose());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(state().activeQuery->sort);
    EXPECT_EQ(listCalls().last().query.queryItemValue("status"), "out_of_stock");
    EXPECT_EQ(chips.sortChip(), nullptr);
    ASSERT_NE(chips.statusChip(), nullptr);
    EXPECT_NE(chips.clearAllButton(), nullptr);

    // Applying an empty filter also moves the tab back to "all", unlike a removed sort, which
    // leaves the status in the request. With nothing left to show, the strip hides itself.
    click(chips.clearAllButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().selectedTab, "all");
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("status"));
    EXPECT_FALSE(chips.isVisible());
}

} // namespace
