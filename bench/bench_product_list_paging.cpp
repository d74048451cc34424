// The product list holder paging up to 200 and 2,000 products by 20, every state published to a
// listener, against copying a list of that many products once; and a further page joining the
// list screen in both its forms, laid out and drawn (posted events worked off inside the timing).
// A further page costs that page: the time per page stays flat between the sizes.
#include "bench_smoke.h"
#include "feature/category/domain/category_repository.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/product_list_page.h"
#include "page_joining.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace product;

// Taken from the holder itself, so the page counts and the sizes checked below follow its page
// size.
constexpr int kPage = ProductListBloc::kPageSize;

// Products as a list page carries them: texts, a picture, stock and, for a third, variants.
QList<Product> catalogue(int count) {
    QList<Product> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i) {
        Product p;
        // Twenty fixed characters and four digits give 24. The largest catalogue built here, 2,000
        // products and eleven pages of 20, ends at 2219 and still fits the four digits.
        p.id = QStringLiteral("65f1c0a2b3d4e5f6a7b8%1").arg(i, 4, 10, QLatin1Char('0'));
        p.name = QStringLiteral("Organic jasmine rice %1 kg").arg(i);
        p.slug = QStringLiteral("organic-jasmine-rice-%1").arg(i);
        p.sku = QStringLiteral("RICE-%1").arg(i);
        p.status = ProductStatus::active;
        p.sellingPrice = 12.5 + i % 9;
        p.thumbnail = QStringLiteral("https://cdn.example.test/p/%1-thumb.jpg").arg(i);
        p.images = {ImageEmbed{QStringLiteral("file-%1").arg(i), QStringLiteral("https://cdn.example.test/p/%1.jpg").arg(i),
                               0.0, true, std::nullopt, QStringLiteral("image")}};
        InventoryEmbed stock;
        // Runs from 120 down to 21 and starts over, so no product is out of stock.
        stock.quantity = 120 - i % 100;
        p.inventories = QList<InventoryEmbed>{stock};
        p.hasVariants = i % 3 == 0;
        // The same condition as hasVariants, so the flag and the list agree. Each of these
        // products gets three variants, at 12.5, 13.5 and 14.5.
        if (i % 3 == 0) {
            QList<ProductVariant> variants;
            for (int k = 0; k < 3; ++k) {
                ProductVariant v;
                v.id = QStringLiteral("var-%1-%2").arg(i).arg(k);
                v.sku = QStringLiteral("RICE-%1-%2").arg(i).arg(k);
                v.price = 12.5 + k;
                variants.append(v);
            }
            p.variants = variants;
        }
        products.append(p);
    }
    return products;
}

// Answers list pages from memory at once, so only the holder's own work is timed.
class MemoryCatalogue final : public ProductRepository {
public:
    explicit MemoryCatalogue(QList<Product> products) : products_(std::move(products)) {}

    // Pages count from 1. For 200 products and a limit of 20, page 10 starts at 180 and is full,
    // while page 11 starts at 200 and comes back empty, since mid() past the end gives an empty
    // list. Only page and limit are looked at; other parts of the query have no effect.
    QCoro::Task<QList<Product>> listProducts(ProductListQuery query) override {
        co_return products_.mid(qsizetype(query.page - 1) * query.limit, query.limit);
    }

    // The methods calling this contain no co_return and so are not coroutines: the exception
    // leaves the call itself and is not kept in a task. As it never returns, they need no return
    // value. It is static so that NoCategories can use it too.
    [[noreturn]] static void unused() { throw std::logic_error("not used by the list"); }
    QCoro::Task<Product> getProductById(ProductDetailQuery) override { unused(); }
    QCoro::Task<QList<Product>> searchByImage(QString, int, int, std::optional<QString>) override { unused(); }
    QCoro::Task<Product> getOrCreateDraft(QString) override { unused(); }
    QCoro::Task<Product> patchDraft(QString, JsonValue) override { unused(); }
    QCoro::Task<Product> createProduct(QString, ProductWizardPayload) override { unused(); }
    QCoro::Task<Product> updateProduct(QString, ProductWizardPayload) override { unused(); }
    QCoro::Task<Product> updateProductStatus(QString, ProductStatus) override { unused(); }
    QCoro::Task<QString> deleteProduct(QString) override { unused(); }
    QCoro::Task<Product> requestMarketplaceListing(QString) override { unused(); }
    QCoro::Task<ProductVariant> createVariant(QString, JsonValue, double, double, NewVariantFields) override { unused(); }
    QCoro::Task<ProductVariant> updateVariant(QString, QString, VariantChanges) override { unused(); }
    QCoro::Task<QString> deleteVariant(QString, QString) override { unused(); }
    QCoro::Task<QString> initDraftUpload(QString, QString, QString, qint64, int, QString) override { unused(); }
    QCoro::Task<> uploadDraftChunk(QString, QString, int, QByteArray) override { unused(); }
    QCoro::Task<CompletedUpload> completeDraftUpload(QString, QString, QString, UploadCompletion) override { unused(); }
    QCoro::Task<QString> initVariantUpload(QString, QString, QString, QString, qint64, int) override { unused(); }
    QCoro::Task<> uploadVariantChunk(QString, QString, QString, int, QByteArray) override { unused(); }
    QCoro::Task<QString> completeVariantUpload(QString, QString, QString) override { unused(); }
    std::shared_ptr<AnalysisSubscription> analyzeProductImageStream(QString, AnalysisListener) override { unused(); }

private:
    QList<Product> products_;
};

// Load, then further pages until the catalogue's end: every state goes to a listener.
void BM_PagesUpTo(benchmark::State &state) {
    const int total = int(state.range(0));
    // The empty page after the last full one ends the paging.
    auto repository = std::make_shared<MemoryCatalogue>(catalogue(total));
    // 200 products in pages of 20 make ten full pages and the empty one, 11 in all.
    const int pages = total / kPage + 1;
    // Counts over all iterations; the states counter divides it by their number.
    qsizetype published = 0;
    for (auto _ : state) {
        // A new holder on each pass, so the paging starts from an empty list again.
        auto bloc = std::make_shared<ProductListBloc>(repository);
        QObject listener;
        bloc->listen(&listener, [&published](const ProductListState &, const ProductListState &) { ++published; });
        // No event loop runs in this benchmark, so each add must have finished its page by the
        // time it returns. That holds only while the repository answers without waiting; otherwise
        // the check after the loop reports an error.
        bloc->add(list_events::Load{});
        for (int page = 2; page <= pages && !bloc->state().hasReachedMax; ++page) bloc->add(list_events::LoadMore{});
        // Both halves matter: the size shows that no page was lost or joined twice, the flag that
        // the holder noticed the end.
        if (bloc->state().products.size() != total || !bloc->state().hasReachedMax)
            state.SkipWithError("the paging did not end at the catalogue's end");
        bloc->close();
    }
    state.counters["pages"] = pages;
    state.counters["states"] = double(published) / double(state.iterations());
    // The library multiplies the value by the iterations, divides by the time and inverts the
    // result, which leaves microseconds per page. With 11 pages in 1.1 ms, 11e-6 / 1.1e-3 is 0.01,
    // and inverted that is 100.
    state.counters["us_per_page"] = benchmark::Counter(double(pages) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_PagesUpTo)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// One further page joining a list that already holds `range(0)` products.
void BM_OnePageJoining(benchmark::State &state) {
    const int held = int(state.range(0));
    // Leaves exactly one full page beyond the held products: 220 for 200 held.
    auto repository = std::make_shared<MemoryCatalogue>(catalogue(held + kPage));
    for (auto _ : state) {
        state.PauseTiming();
        auto bloc = std::make_shared<ProductListBloc>(repository);
        QObject listener;
        int published = 0;
        bloc->listen(&listener, [&published](const ProductListState &, const ProductListState &) { ++published; });
        // The first page. The loop below fills up to the held size, still outside the timing.
        bloc->add(list_events::Load{});
        while (bloc->state().products.size() < held) bloc->add(list_events::LoadMore{});
        state.ResumeTiming();
        // The only timed statement, from the event going in to the state that carries the longer
        // list.
        bloc->add(list_events::LoadMore{});
        state.PauseTiming();
        if (bloc->state().products.size() != held + kPage) state.SkipWithError("the page did not join");
        bloc->close();
        // Releases the holder before the timing resumes. Left to the end of the scope, freeing the
        // list would be timed, and that cost grows with the products held.
        bloc.reset();
        state.ResumeTiming();
    }
}
// Few iterations: building the list before each timed page is the slow part.
BENCHMARK(BM_OnePageJoining)->Arg(200)->Arg(2000)->Iterations(bench_smoke::iterations(40))->Unit(benchmark::kMicrosecond);

// An empty category list is enough for the screen to be built; the other calls throw, as in
// MemoryCatalogue.
class NoCategories final : public category::CategoryRepository {
public:
    QCoro::Task<QList<category::CategoryModel>> getCategories(category::CategoryListQuery) override {
        co_return QList<category::CategoryModel>{};
    }
    QCoro::Task<category::CategoryModel> getCategory(QString) override { MemoryCatalogue::unused(); }
    QCoro::Task<category::CategoryModel> createCategory(category::CategoryCreateRequest) override {
        MemoryCatalogue::unused();
    }
    QCoro::Task<category::CategoryModel> updateCategory(QString, category::CategoryUpdateRequest) override {
        MemoryCatalogue::unused();
    }
};

// The list screen holding `held` products in the given form.
struct ShownList {
    // Declared first, so it is destroyed last, after this struct has let go of both holders. The
    // view is a child of its widget and goes with it, which is why no member keeps the view.
    bench_paging::Window window;
    std::shared_ptr<ProductListBloc> bloc;
    std::shared_ptr<category::CategoryBloc> categories =
        std::make_shared<category::CategoryBloc>(std::make_shared<NoCategories>());

    // The repository is shared between the lists built from it, so a fresh list does not pay for a
    // new catalogue.
    ShownList(std::shared_ptr<MemoryCatalogue> repository, int held, ProductListViewMode mode)
        : bloc(std::make_shared<ProductListBloc>(std::move(repository))) {
        auto *view = new ProductListView(bloc, categories, &window.widget);
        view->resize(bench_paging::kWindow);
        view->show();
        bloc->add(list_events::Load{});
        // Sent after the first page and before the others, so the remaining pages already join the
        // screen in the form under test.
        bloc->add(list_events::ViewModeChanged{mode});
        while (bloc->state().products.size() < held) bloc->add(list_events::LoadMore{});
        // Comes after the last page, so the work of filling the screen is dealt with before the
        // caller times a page.
        window.settle();
    }
    // Closes both holders while the window and its view still exist.
    ~ShownList() {
        bloc->close();
        categories->close();
    }
};

// The second argument chooses the form: 0 is the list, anything else the grid.
void BM_ScreenPageJoining(benchmark::State &state) {
    const auto mode = state.range(1) ? ProductListViewMode::grid : ProductListViewMode::list;
    // Room for eleven pages beyond the starting size, so the pages joined during the timing come
    // back full: 420 products for a start of 200 and pages of 20.
    auto repository = std::make_shared<MemoryCatalogue>(catalogue(int(state.range(0)) + 11 * kPage));
    // The three functions build a screen with the given number of rows, ask for one more page and
    // report how many products are held.
    bench_paging::timePageJoining(
        state, [&](int rows) { return std::make_unique<ShownList>(repository, rows, mode); },
        [](ShownList &list) { list.bloc->add(list_events::LoadMore{}); },
        [](const ShownList &list) { return int(list.bloc->state().products.size()); }, kPage);
}
BENCHMARK(BM_ScreenPageJoining)->Apply(bench_paging::listAndGridSizes)->Unit(benchmark::kMicrosecond);

void BM_CopyTheListOnce(benchmark::State &state) {
    const QList<Product> products = catalogue(int(state.range(0)));
    for (auto _ : state) {
        QList<Product> copy = products;
        // Forces the real copy of the products; without it both lists would go on sharing the same
        // data.
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
}
// The same sizes as the paging benchmarks, so their times can be set against the copy of a list as
// long.
BENCHMARK(BM_CopyTheListOnce)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
