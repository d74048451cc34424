// The flash-sale analytics sheet against the stand-in: the rows of seeded sales in both languages,
// the boost rows only for a boosted sale, the empty product row, the empty panel when the figures
// cannot be had, the sold bar, and the loader leaving while its request is held.

#include "backend.h"
#include "coupon_forms_fixture.h"
#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "store/document_store.h"

#include "core/di/service_locator.h"
#include "core/widgets/list_state_views.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>

#include <chrono>
#include <cmath>

namespace flash_sale_analytics_sheet_test {

using namespace promotion;
using testing_support::waitUntil;
namespace seed = standin::seed;

// The order matters: the tests expect the sheet to list its rows this way. The first ten keys
// belong to a sale without a boost and the last two are added by one, so labelsOf(10) and
// labelsOf(12) are the two row lists checked. The value loop also pairs key i with the i-th
// expected value, so a key moved here must move there too.
const char *const kFsaRowKeys[] = {
    "promotion.flash_sale.analytics.fields.sale_id",        "promotion.flash_sale.analytics.fields.product_id",
    "promotion.flash_sale.analytics.fields.status",         "promotion.flash_sale.analytics.fields.period",
    "promotion.flash_sale.analytics.fields.original_price", "promotion.flash_sale.analytics.fields.sale_price",
    "promotion.flash_sale.analytics.fields.quantity_limit", "promotion.flash_sale.analytics.fields.quantity_sold",
    "promotion.flash_sale.analytics.fields.remaining",      "promotion.flash_sale.analytics.fields.revenue_estimate",
    "promotion.flash_sale.analytics.fields.boost_priority", "promotion.flash_sale.analytics.fields.boosted_until",
};

// The loader is given only a sale id, and the repository is registered in the service locator
// under its abstract type. Both widgets are held by QPointer because closing the sheet deletes
// them, and a test can then see null instead of a dangling pointer.
struct FlashSaleAnalyticsScreen : coupon_forms_testing::CouponForms {
    std::shared_ptr<PromotionRepositoryImpl> repository;
    QPointer<FlashSaleAnalyticsLoaderSheet> loader;
    QPointer<ModalSheet> sheet;

    void SetUp() override {
        CouponForms::SetUp();
        repository = std::make_shared<PromotionRepositoryImpl>(api);
        sl.registerSingleton<PromotionRepository>(std::static_pointer_cast<PromotionRepository>(repository));
    }

    // As the flash-sale tab opens it: a bottom sheet with a drag handle that may grow to the full height.
    FlashSaleAnalyticsLoaderSheet *open(const QString &id, QSize size = {1440, 900}, bool wait = true) {
        // A test may open several sheets in turn; the one still up is told to close before its
        // pointer is overwritten.
        if (sheet) sheet->closeWith();
        host->resize(size);
        QCoreApplication::processEvents();
        loader = new FlashSaleAnalyticsLoaderSheet(id);
        ModalSheet::Options options;
        options.kind = ModalSheet::Kind::bottomSheet;
        options.showDragHandle = true;
        options.scrollControlled = true;
        sheet = ModalSheet::show(navigator->currentPage(), loader, options);
        sheet->finishAnimationForTesting();
        // Loading ends in either the figures or the empty panel, so the wait covers both. With
        // wait false the caller gets the loader while its request is still running.
        if (wait) waitUntil([&] { return loader->content() != FlashSaleAnalyticsLoaderSheet::Content::loading; });
        QCoreApplication::processEvents();
        return loader;
    }
    // Null once the loader is gone and also when the empty panel is shown. labels() and valueOf()
    // use the result unchecked, so a test asserts figures() before calling them.
    FlashSaleAnalyticsSheet *figures() const { return loader ? loader->analyticsSheet() : nullptr; }
    QStringList labels() const {
        QStringList out;
        for (AnalyticsRow *row : figures()->rows()) out << row->label();
        return out;
    }
    // The marker text keeps a missing row apart from a row whose value is empty, which is what a
    // sale without a product must show.
    QString valueOf(const char *key) const {
        AnalyticsRow *row = figures()->row(QString::fromLatin1(key));
        return row ? row->value() : QStringLiteral("<no row>");
    }
    // Expected values are taken from the sale as the repository returns it, not written out by
    // hand. Only the first page of 20 is searched; a sale not on it records a failure and yields a
    // default FlashSale, so the caller runs on.
    FlashSale listed(int number) {
        for (const FlashSale &sale : testing_support::await(repository->getFlashSales(1, 20)))
            if (sale.id == seed::flashSaleSeedId(number)) return sale;
        ADD_FAILURE() << "sale " << number << " not listed";
        return {};
    }
    // The count may be at most 12, the length of the key table. Texts are looked up in the
    // language current at the call, so this has to run after useLanguage().
    static QStringList labelsOf(qsizetype count) {
        QStringList out;
        for (qsizetype i = 0; i < count; ++i) out << i18n(QString::fromLatin1(kFsaRowKeys[i]));
        return out;
    }
};

TEST_F(FlashSaleAnalyticsScreen, ABoostedSaleShowsEveryRowInOrderInBothLanguages) {
    const FlashSale sale = listed(seed::kBoostedFlashSale);  // active, 18 of 50 sold, boosted at 10
    ASSERT_FALSE(sale.productName.isEmpty());
    ASSERT_TRUE(sale.boostedUntil);
    // The time is converted to local time first, so the expectation holds in whatever time zone
    // the test machine uses.
    const auto shownAt = [](const QDateTime &at, const char *language) {
        return QLocale(QString::fromLatin1(language)).toString(at.toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
    };

    open(sale.id);
    ASSERT_TRUE(figures());
    EXPECT_EQ(figures()->titleLabel()->text(), i18n("promotion.flash_sale.analytics.title"));
    EXPECT_EQ(labels(), labelsOf(12));
    const QString period = shownAt(sale.startAt, "en") + QStringLiteral("\n→ ") + shownAt(sale.endAt, "en");
    // The expected text itself is checked for its shape, since it comes from the same kind of
    // locale formatting as the sheet's and the two could otherwise agree on something malformed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[A-Z][a-z]{2} \d{1,2}, \d{4} \d\d:\d\d\n→ [A-Z][a-z]{2} \d{1,2}, \d{4} \d\d:\d\d$)"))
                    .match(period)
                    .hasMatch())
        << period.toStdString();
    const auto money = [](double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); };
    // These follow the order of kFsaRowKeys. Remaining is 50 - 18 = 32, and the revenue estimate
    // is 18 times the sale price, rounded to whole cents.
    const QStringList values{sale.id,
                             sale.productName,
                             QStringLiteral("Active"),
                             period,
                             money(sale.originalPrice),
                             money(sale.salePrice),
                             QStringLiteral("50"),
                             QStringLiteral("18"),
                             QStringLiteral("32"),
                             money(std::round(18 * sale.salePrice * 100) / 100),
                             QStringLiteral("10"),
                             shownAt(*sale.boostedUntil, "en")};
    for (qsizetype i = 0; i < values.size(); ++i) EXPECT_EQ(valueOf(kFsaRowKeys[i]), values.at(i)) << kFsaRowKeys[i];
    QList<bool> bold;
    for (AnalyticsRow *row : figures()->rows()) bold << row->isBold();
    // Only the tenth row, the revenue estimate, is bold.
    EXPECT_EQ(bold, (QList<bool>{false, false, false, false, false, false, false, false, false, true, false, false}));
    // 18 of 50 is 0.36, and the bar counts in thousandths, hence 360 on the next line.
    EXPECT_DOUBLE_EQ(figures()->soldBarValue(), 0.36);
    EXPECT_EQ(figures()->soldBar()->value(), 360);

    // The close button closes the sheet.
    EXPECT_EQ(figures()->closeButton()->toolTip(), i18n("common.close"));
    figures()->closeButton()->click();
    // The sheet may already be deleted or still be animating out; either counts as closed.
    EXPECT_TRUE(!sheet || sheet->isClosing());

    useLanguage(QStringLiteral("km"));
    open(sale.id);
    ASSERT_TRUE(figures());
    EXPECT_EQ(labels(), labelsOf(12));
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.status"), QStringLiteral("កំពុងដំណើរការ"));
    const QString khmerStart = shownAt(sale.startAt, "km");
    // If the locale gave the same text for both languages, the period check below could not tell a
    // Khmer sheet from an English one.
    EXPECT_NE(khmerStart, shownAt(sale.startAt, "en"));  // Khmer month names
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.period"), khmerStart + QStringLiteral("\n→ ") + shownAt(sale.endAt, "km"));
}

TEST_F(FlashSaleAnalyticsScreen, NoBoostRowsWithoutABoostAndAnEmptyProductRowWithoutAProduct) {
    const FlashSale ended = listed(seed::kEndedFlashSale);  // 40 of 40 sold, never boosted
    open(ended.id);
    ASSERT_TRUE(figures());
    EXPECT_EQ(labels(), labelsOf(10));
    EXPECT_EQ(figures()->row(QStringLiteral("promotion.flash_sale.analytics.fields.boost_priority")), nullptr);
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.status"), QStringLiteral("Ended"));
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.remaining"), QStringLiteral("0"));
    EXPECT_EQ(figures()->soldBarValue(), 1.0);

    // The cancelled sale's product leaves the catalogue: its figures come without a product.
    const FlashSale cancelled = listed(seed::kCancelledFlashSale);
    // The sale is listed before its product is removed, because the product's id is read from it.
    ASSERT_TRUE(standin.server().backend().documents().remove(QStringLiteral("pos_products"), cancelled.productId));
    open(cancelled.id);
    ASSERT_TRUE(figures());
    // An empty string, not "<no row>": the product row stays in place without a value, so the
    // sheet still has its ten rows.
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.product_id"), QString());
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.sale_id"), cancelled.id);
    EXPECT_EQ(valueOf("promotion.flash_sale.analytics.fields.status"), QStringLiteral("Cancelled"));
    EXPECT_EQ(labels(), labelsOf(10));
}

TEST_F(FlashSaleAnalyticsScreen, FiguresThatCannotBeHadShowTheEmptyPanelAndNoMessage) {
    open(seed::flashSaleSeedId(99));
    EXPECT_EQ(loader->content(), FlashSaleAnalyticsLoaderSheet::Content::empty);
    EXPECT_TRUE(qobject_cast<EmptyView *>(loader->shown()));
    EXPECT_EQ(figures(), nullptr);
    // Exactly one request shows that the loader does not try again by itself after the failure.
    EXPECT_EQ(testing_support::requestsTo(standin, "GET", "/analytics").size(), 1);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(sheet->isClosing());
}

// The share is sold divided by limit, held within 0 and 1: 30 of 20 would be 1.5 and gives 1, -2
// of 10 gives 0. A limit of zero or less gives 0 whatever was sold.
TEST(FlashSaleAnalyticsBar, SoldOverLimitClampedAndZeroWithoutALimit) {
    const struct {
        qint64 sold, limit;
        double value;
    } cases[] = {{18, 50, 0.36}, {0, 10, 0.0}, {10, 10, 1.0}, {30, 20, 1.0}, {-2, 10, 0.0}, {5, 0, 0.0}, {5, -3, 0.0}, {1, 1, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.sold) + " of " + std::to_string(c.limit));
        EXPECT_DOUBLE_EQ(FlashSaleAnalyticsSheet::soldFraction(c.sold, c.limit), c.value);
        FlashSaleAnalytics figures;
        figures.quantitySold = c.sold;
        figures.quantityLimit = c.limit;
        FlashSaleAnalyticsSheet view(figures);
        // The view is built straight from the figures, with no loader or request. Rounding keeps a
        // product such as 0.36 * 1000 from losing a step to floating-point error.
        EXPECT_EQ(view.soldBar()->value(), int(std::lround(c.value * 1000)));
    }
}

TEST_F(FlashSaleAnalyticsScreen, TheLoaderLeavingWhileItsRequestIsHeldTouchesNothing) {
    // The hold is set before the sheet opens, otherwise the answer could arrive before the test
    // looks.
    standin.holdAnswers(QStringLiteral("/analytics"));
    open(seed::flashSaleSeedId(1), {560, 1000}, false);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(loader->content(), FlashSaleAnalyticsLoaderSheet::Content::loading);
    EXPECT_TRUE(qobject_cast<LoadingWidget *>(loader->shown()));
    sheet->closeWith();
    ASSERT_TRUE(waitUntil([&] {
        // Widgets released with deleteLater() go only when their deferred-delete event is handled,
        // so those events are sent by hand on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loader.isNull();
    }));
    // A count of 1 proves the request was still unanswered when the loader was destroyed.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // The condition is never true, so this is a plain 150 ms pause in which the late answer can
    // arrive and do harm if anything still listens.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FlashSaleAnalyticsScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        // The language is set before each sheet is opened, so the sheet is built with its texts.
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            open(seed::flashSaleSeedId(seed::kBoostedFlashSale), size);
            ASSERT_TRUE(figures());
            screenshot(QStringLiteral("flash_sale_analytics_sheet_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
        }
    }
}

} // namespace flash_sale_analytics_sheet_test
