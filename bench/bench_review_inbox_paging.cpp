// A further page of 10 reviews joining the review inbox (three columns at 1440 x 900) that shows
// 200 and 2,000, laid out and drawn. The time per page stays flat when a page costs its own cards.
#include "feature/product_review/domain/product_review_repository.h"
#include "feature/product_review/presentation/product_review_cubit.h"
#include "feature/product_review/presentation/product_reviews_page.h"
#include "page_joining.h"

namespace {

using namespace product_review;

// Pages of a long inbox, answered at once; every third review has a reply, every fourth a photo.
class LongInbox final : public ProductReviewRepository {
public:
    // Builds a page purely from its number and size, ignoring the filters, so the same request
    // gives the same reviews. Pages count from 1: page 3 with a limit of 10 holds n = 20 to 29,
    // which keeps ids distinct from page to page. A limit of 0 must not be passed, as the page
    // count divides by it.
    QCoro::Task<ProductReviewListResult> listReviews(int page, int limit, std::optional<int>, std::optional<bool>,
                                                     std::optional<bool>, QString) override {
        ProductReviewListResult result;
        result.page = page;
        result.total = 1'000'000;
        result.totalPages = result.total / limit;
        for (int i = 0; i < limit; ++i) {
            const int n = (page - 1) * limit + i;
            ProductReview review;
            review.id = QStringLiteral("rv%1").arg(n);
            review.rating = 1 + n % 5;
            review.comment = n % 2 ? QStringLiteral("Fresh and well packed, arrived a day early. Review %1").arg(n)
                                   : QStringLiteral("Good");
            if (n % 3 == 0) review.reply = QStringLiteral("Thank you for shopping with us!");
            if (n % 4 == 0) review.images = {QStringLiteral("https://cdn.example.test/r/%1.jpg").arg(n)};
            // Each review is ten minutes older than the one before, so the list runs newest first
            // across page borders too.
            review.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(-n * 600);
            review.product = ReviewProduct{QStringLiteral("p%1").arg(n % 40), QStringLiteral("Jasmine rice %1 kg").arg(n % 40),
                                           std::nullopt, std::nullopt};
            review.user = ReviewUser{QStringLiteral("u%1").arg(n), QStringLiteral("Dara"), QStringLiteral("Sok"), std::nullopt};
            result.items.append(review);
        }
        co_return result;
    }
    QCoro::Task<ProductReviewSummary> getSummary() override {
        // The figures agree with the generated reviews: among n = 0 to 999,999 there are 333,334
        // multiples of three, and ratings cycling from 1 to 5 average 3.0.
        co_return ProductReviewSummary{1'000'000, 333'334, 666'666, 3.0, {{5, 200'000}, {4, 200'000}}};
    }
    // Loading and paging need no writes, so these only satisfy the interface.
    QCoro::Task<ProductReview> reply(QString, QString) override { co_return ProductReview{}; }
    QCoro::Task<ProductReview> updateReply(QString, QString) override { co_return ProductReview{}; }
    QCoro::Task<> deleteReply(QString) override { co_return; }
};

// The window's widget owns the view as its parent, while the cubit is shared with it. The
// destructor closes the cubit before either member is destroyed, so the view still exists at that
// point.
struct Inbox {
    bench_paging::Window window;
    std::shared_ptr<ProductReviewCubit> cubit = std::make_shared<ProductReviewCubit>(std::make_shared<LongInbox>());

    explicit Inbox(int rows) {
        auto *view = new ProductReviewsView(cubit, nullptr, &window.widget);
        view->resize(bench_paging::kWindow);
        view->show();
        // The first page must come from load; the loop then appends pages until at least `rows`
        // are held, and ends only because the repository never runs short.
        bench_paging::run(cubit->load());
        while (cubit->state().items.size() < rows) bench_paging::run(cubit->loadMore());
        window.settle();
    }
    ~Inbox() { cubit->close(); }
};

void BM_InboxPageJoining(benchmark::State &state) {
    bench_paging::timePageJoining(
        state, [](int rows) { return std::make_unique<Inbox>(rows); },
        [](Inbox &inbox) { bench_paging::run(inbox.cubit->loadMore()); },
        [](const Inbox &inbox) { return int(inbox.cubit->state().items.size()); }, ProductReviewCubit::kPageSize);
}
BENCHMARK(BM_InboxPageJoining)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
