// The product cards: what they derive from a product, the stock badge, and what a tap does.

#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/widgets/product_card_values.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "feature/product/presentation/widgets/stock_badge.h"
#include "support/async.h"
#include "label_screens_fixture.h"
#include "support/shipped_texts.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace product;

namespace {

// Sets nothing but the price, because the tests that use it look at variants only through the
// price text and discount badge.
ProductVariant cardVariant(double price) {
    ProductVariant v;
    v.price = price;
    return v;
}

// The variant flag and list are set only when at least one price is passed. With an empty list
// neither is touched, so the product is priced by `selling` alone. The fixed id p1 matters too,
// because the picture's transition tag checked further down is built from it.
Product cardProduct(double selling, std::optional<double> compareAt = std::nullopt, QList<double> variantPrices = {}) {
    Product p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Iced Coffee");
    p.sellingPrice = selling;
    p.compareAtPrice = compareAt;
    if (!variantPrices.isEmpty()) {
        p.hasVariants = true;
        QList<ProductVariant> variants;
        for (double price : variantPrices) variants << cardVariant(price);
        p.variants = variants;
    }
    return p;
}

// Leaving `reserved` out gives a row with no reserved figure at all, which is not the same input
// as zero. The stock totals test uses one such row and expects it to add nothing to the reserved
// count.
InventoryEmbed cardStockRow(double quantity, std::optional<double> reserved = std::nullopt) {
    InventoryEmbed row;
    row.quantity = quantity;
    row.quantityReserved = reserved;
    return row;
}

// The shipped texts, and the label printing entries the print label sheet looks up.
struct CardTexts : label_testing::LabelScreens {
    void SetUp() override {
        // The base set-up runs before the registration. The factory captures the fixture and reads
        // `labelService` and `preferences` only when a cubit is asked for, so each request makes a
        // new cubit from the members as they stand at that moment.
        label_testing::LabelScreens::SetUp();
        sl.registerFactory<ProductLabelCubit>([this] { return std::make_shared<ProductLabelCubit>(labelService, preferences); });
    }
};

} // namespace

// Each row is one product with the price text and badge it must give. The badge column is empty
// where no badge may appear, which is a different outcome from a badge that reads -0%.
TEST(ProductCardValues, PriceTextAndDiscount) {
    struct Case {
        const char *name;
        Product product;
        QString price;
        std::optional<QString> badge;
    };
    // The variant list stays in place and only the flag is cleared, so this row shows that the
    // flag decides. The prices 10 and 15 must be ignored in favour of the selling price of 80.
    Product variantsOff = cardProduct(80, 100, {10, 15});
    variantsOff.hasVariants = false;
    // Positive variant prices replace the selling price and suppress the badge: 10, 15 and 0 give
    // a 10 to 15 range, and the compare-at of 100 is ignored. If all variant prices are zero, the
    // product's own price counts again, and 80 against 100 gives 20 percent off. For rounding,
    // 99.6 against 100 is 0.4 percent and still shows a badge of -0%, while 87.5 against 100 is
    // 12.5 percent and becomes 13.
    const std::vector<Case> cases{
        {"range of positive variant prices", cardProduct(5, 100, {10, 15, 0}), "$10.00 - $15.00", std::nullopt},
        {"all variants at one price", cardProduct(5, 100, {12, 12}), "$12.00", std::nullopt},
        {"variants all at zero fall back", cardProduct(80, 100, {0, 0}), "$80.00", "-20%"},
        {"variants switched off fall back", variantsOff, "$80.00", "-20%"},
        {"plain discount", cardProduct(80, 100), "$80.00", "-20%"},
        {"compare-at equal gives none", cardProduct(100, 100), "$100.00", std::nullopt},
        {"compare-at below gives none", cardProduct(120, 100), "$120.00", std::nullopt},
        {"under half a percent", cardProduct(99.6, 100), "$99.60", "-0%"},
        {"an exact half rounds up", cardProduct(87.5, 100), "$87.50", "-13%"},
        {"half a cent away from zero", cardProduct(12.345), "$12.35", std::nullopt},
        {"thousands through the formatter", cardProduct(1234.5), "$1,234.50", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(card_values::priceText(c.product), c.price);
        const auto percent = card_values::discountPercent(c.product);
        // The condition asks whether a percentage is present, not whether it is above zero. That
        // is how the 0.4 percent row still reaches the badge text while an equal compare-at price
        // does not.
        EXPECT_EQ(percent ? std::optional(card_values::discountBadgeText(*percent)) : std::nullopt, c.badge);
    }
}

TEST(ProductCardValues, CoinStockRatingAndCode) {
    struct CoinCase {
        bool enabled;
        double price;
        std::optional<QString> shown;
    };
    // Coin prices drop their fraction instead of rounding, so 12.9 shows as 12 and 1500.2 as 1,500
    // with a thousands separator. A zero price shows nothing even when coins are enabled, and a
    // disabled config hides a positive price.
    for (const auto &c : std::vector<CoinCase>{{true, 12.9, "12"}, {true, 0, std::nullopt}, {false, 12.9, std::nullopt},
                                               {true, 1500.2, "1,500"}}) {
        Product p = cardProduct(1);
        auto config = std::make_shared<ProductCoinConfig>();
        config->coinEnabled = c.enabled;
        config->coinPrice = c.price;
        p.coinConfig = config;
        EXPECT_EQ(card_values::coinPriceText(p), c.shown) << c.price;
    }
    // A product with no coin config, stock rows, rating or code must still give a value for each
    // helper: zeros for the figures, and no text at all for the coin price and the code line.
    Product bare = cardProduct(1);
    EXPECT_EQ(card_values::coinPriceText(bare), std::nullopt);
    EXPECT_EQ(card_values::totalStock(bare), 0.0);
    EXPECT_EQ(card_values::reservedStock(bare), 0);
    EXPECT_EQ(card_values::ratingText(bare), "0.0");
    EXPECT_EQ(card_values::ratingCountText(bare), "(0)");
    EXPECT_EQ(card_values::codeLine(bare), std::nullopt);

    Product stocked = cardProduct(1);
    // Stock is summed with fractions and negative rows included: 7.5 + 3 - 1 = 9.5. Reserved
    // amounts lose their fraction row by row before the sum, so 2.9, none and 1.2 give 2 + 0 + 1 =
    // 3. Summing first would give 4.1 and then 4, so the order of the two steps shows in the
    // result.
    stocked.inventories = QList<InventoryEmbed>{cardStockRow(7.5, 2.9), cardStockRow(3, std::nullopt), cardStockRow(-1, 1.2)};
    // The average is rounded to one decimal with the half going up, 4.25 to 4.3, while the count
    // is cut to a whole number, 12.7 to 12.
    stocked.ratingAvg = 4.25;
    stocked.ratingCount = 12.7;
    stocked.hsCode = QStringLiteral("0901.21");
    EXPECT_EQ(card_values::totalStock(stocked), 9.5);
    EXPECT_EQ(card_values::reservedStock(stocked), 3);
    EXPECT_EQ(card_values::ratingText(stocked), "4.3");
    EXPECT_EQ(card_values::ratingCountText(stocked), "(12)");
    EXPECT_EQ(card_values::codeLine(stocked), "Code: 0901.21");
}

TEST_F(CardTexts, StatusAndMarketplacePills) {
    // The expected colours are opaque ARGB values. Four of the statuses share one grey, so for
    // those only the label tells the pills apart.
    const std::vector<std::pair<ProductStatus, QRgb>> statuses{
        {ProductStatus::active, 0xFF2E7D32},   {ProductStatus::inactive, 0xFF616161}, {ProductStatus::draft, 0xFFE65100},
        {ProductStatus::archived, 0xFF616161}, {ProductStatus::pendingReview, 0xFF1565C0},
        {ProductStatus::rejected, 0xFFC62828}, {ProductStatus::outOfStock, 0xFF616161},
        {ProductStatus::discounted, 0xFF616161}};
    for (const auto &[status, color] : statuses) {
        const auto pill = card_values::statusPill(status);
        EXPECT_EQ(pill.color.rgba(), color) << codeName(status).toStdString();
        // The label check on the next line compares two lookups of the same key, so it could hold
        // for a key without any text. This check makes sure that a text exists.
        EXPECT_TRUE(hasTranslation(card_values::statusLabelKey(status))) << codeName(status).toStdString();
        EXPECT_EQ(pill.label, i18n(card_values::statusLabelKey(status)));
    }
    EXPECT_EQ(card_values::statusLabelKey(ProductStatus::pendingReview), "product.status.pendingReview");

    const std::vector<std::pair<EcommerceStatus, QRgb>> listings{
        {EcommerceStatus::pending, 0xFFF57C00}, {EcommerceStatus::requested, 0xFFF57C00},
        {EcommerceStatus::public_, 0xFF388E3C}, {EcommerceStatus::rejected, 0xFFD32F2F},
        {EcommerceStatus::suspended, 0xFFE64A19}};
    for (const auto &[listing, color] : listings) {
        Product p = cardProduct(1);
        p.status = ProductStatus::active;
        p.ecommerceStatus = listing;
        // The same product is asked twice with the same listing. It has a pill while active and
        // none once it is a draft, so the pill depends on both statuses and not on the listing
        // alone.
        const auto pill = card_values::marketplacePill(p);
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->color.rgba(), color);
        EXPECT_TRUE(hasTranslation(card_values::marketplaceLabelKey(listing)));
        p.status = ProductStatus::draft;
        EXPECT_FALSE(card_values::marketplacePill(p)) << "a draft shows no listing";
    }
    // The enumerator carries a trailing underscore, but the translation key must end in plain
    // "public".
    EXPECT_EQ(card_values::marketplaceLabelKey(EcommerceStatus::public_), "product.marketplace.status.public");
    EXPECT_FALSE(card_values::marketplacePill(cardProduct(1)));
}

TEST_F(CardTexts, StockBadgeLooks) {
    // The muted colour is handed to `lookOf` by the caller, so the test can use a grey of its own
    // and recognise it in the result.
    const QColor muted(0x44, 0x44, 0x44);
    const QColor blue = QColor::fromRgba(StockBadge::kBlue);
    const QColor red = QColor::fromRgba(StockBadge::kRed);
    const QColor orange = QColor::fromRgba(StockBadge::kOrange);
    const auto inStock = [](int n) { return i18n("product.stock_badge.in_stock", {{"qty", QString::number(n)}}); };
    const auto allReserved = [](int n) { return i18n("product.stock_badge.all_reserved", {{"qty", QString::number(n)}}); };
    const auto reserved = [](int n) { return i18n("product.stock_badge.reserved", {{"qty", QString::number(n)}}); };
    const QString out = i18n("product.stock_badge.out_of_stock");
    struct Case {
        qint64 stock;
        qint64 reserved;
        StockBadge::Look look;
    };
    // The main label counts what is free, stock minus reserved: 10 and 6 give 4. Five or fewer
    // free turns orange and bold, while six stays muted. When reservations reach or exceed the
    // stock, the label shows the reserved number, so 3 in stock with 5 reserved reads 5. Zero or
    // negative stock is out of stock whatever is reserved, and a negative reservation counts as
    // none, so 5 and -2 show 5 and not 7.
    const std::vector<Case> cases{
        {10, 0, {inStock(10), muted, false, std::nullopt}},
        {10, 6, {inStock(4), orange, true, reserved(6)}},
        {10, 2, {inStock(8), muted, false, reserved(2)}},
        {5, 0, {inStock(5), orange, true, std::nullopt}},
        {6, 0, {inStock(6), muted, false, std::nullopt}},
        {3, 3, {allReserved(3), blue, true, std::nullopt}},
        {3, 5, {allReserved(5), blue, true, std::nullopt}},
        {0, 2, {out, red, false, std::nullopt}},
        {0, 0, {out, red, false, std::nullopt}},
        {5, -2, {inStock(5), orange, true, std::nullopt}},
        {-3, 0, {out, red, false, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock << " reserved " << c.reserved);
        const auto look = StockBadge::lookOf(c.stock, c.reserved, muted);
        EXPECT_EQ(look.mainLabel, c.look.mainLabel);
        EXPECT_EQ(look.color, c.look.color);
        EXPECT_EQ(look.bold, c.look.bold);
        EXPECT_EQ(look.reservedLabel, c.look.reservedLabel);
    }
    // The expected labels above come from the same lookup as the badge's own. If the texts were
    // not loaded, both sides could be bare keys and still match, so this line rules that out.
    EXPECT_NE(inStock(4), "product.stock_badge.in_stock") << "the shipped texts are loaded";
    StockBadge badge(10, 6);
    EXPECT_EQ(badge.text(), inStock(4) + QString::fromUtf8(" · ") + reserved(6));
}

TEST_F(CardTexts, TheRowShowsTheThumbnailElseTheMarkedCoverElseTheImage) {
    const auto image = [](const char *url, bool cover) {
        ImageEmbed embed;
        embed.url = QLatin1String(url);
        embed.isCover = cover;
        return embed;
    };
    struct Case {
        std::optional<QString> thumbnail, main;
        QList<ImageEmbed> images;
        const char *shown;
    };
    // A thumbnail of only spaces counts as missing. Next comes the image marked as cover, even
    // when it is second in the list. An unmarked image is never picked for being first: the third
    // row skips a.png and shows the main image. With nothing set the URL is empty.
    const Case cases[] = {
        {QStringLiteral("t.png"), QStringLiteral("i.png"), {image("c.png", true)}, "t.png"},
        {QStringLiteral(" "), QStringLiteral("i.png"), {image("a.png", false), image("c.png", true)}, "c.png"},
        {std::nullopt, QStringLiteral("i.png"), {image("a.png", false)}, "i.png"},
        {std::nullopt, std::nullopt, {}, ""},
    };
    for (const Case &c : cases) {
        Product p = cardProduct(10, 0);
        p.thumbnail = c.thumbnail;
        p.image = c.main;
        p.images = c.images;
        ProductListCard card(p, {});
        EXPECT_EQ(card.pictureUrl(), QLatin1String(c.shown)) << c.shown;
    }
}

TEST_F(CardTexts, PicturesPillsAndTaps) {
    Product p = cardProduct(80, 100);
    p.status = ProductStatus::draft;
    p.ecommerceStatus = EcommerceStatus::requested;
    // Only the URL held by the cards is compared, so the checks do not depend on the picture
    // loading.
    p.image = QStringLiteral("http://127.0.0.1:1/cover.png");
    p.inventories = QList<InventoryEmbed>{};

    int taps = 0;
    OverlayHost host;
    host.resize(900, 700);
    auto *list = new ProductListCard(p, [&] { ++taps; });
    auto *grid = new ProductGridCard(p, [&] { ++taps; });
    auto *column = new QWidget;
    list->setParent(column);
    grid->setParent(column);
    // The cards are placed by hand without a layout, so the click points used later are known to
    // fall inside them: (300, 60) in a 600 by 120 list card and (100, 300) in a 220 by 360 grid
    // card.
    list->setGeometry(0, 0, 600, 120);
    grid->setGeometry(0, 130, 220, 360);
    host.setContent(column);
    host.show();

    // Without a thumbnail both forms show the product's cover.
    EXPECT_EQ(list->picture()->property("transitionTag").toString(), "product_image_p1");
    EXPECT_EQ(list->pictureUrl(), "http://127.0.0.1:1/cover.png");
    EXPECT_EQ(grid->pictureUrl(), "http://127.0.0.1:1/cover.png");
    EXPECT_EQ(list->marketplacePill(), nullptr) << "a draft shows no listing pill";
    ASSERT_NE(list->discountBadge(), nullptr);
    EXPECT_EQ(list->discountBadge()->text(), "-20%");
    ASSERT_NE(grid->struckPriceLabel(), nullptr);
    EXPECT_EQ(grid->struckPriceLabel()->text(), "$100.00");
    EXPECT_TRUE(grid->struckPriceLabel()->font().strikeOut());
    EXPECT_EQ(grid->stockLabel()->text(), "Stock: 0");
    EXPECT_EQ(list->stockBadge()->text(), i18n("product.stock_badge.out_of_stock"));
    EXPECT_EQ(list->stockBadge()->look().color.rgba(), StockBadge::kRed);

    QTest::mouseClick(grid->printLabelButton(), Qt::LeftButton);
    // The sheet is recognised by the object name of its content, and one that is already closing
    // does not count. The check is repeated until it holds or times out, so the sheet need not be
    // up as soon as the click returns.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        for (auto *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content()->objectName() == QLatin1String("PrintLabelSheet")) return true;
        return false;
    }));
    // The button sits inside the grid card, so its click must not also reach the card's own tap
    // handler, which would raise the shared counter.
    EXPECT_EQ(taps, 0) << "the print control does not open the product";
    for (auto *sheet : host.findChildren<ModalSheet *>()) sheet->closeWith();

    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(300, 60));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(100, 300));
    // Both cards add to one counter, so exactly two means that each card click was reported once.
    EXPECT_EQ(taps, 2);

    p.status = ProductStatus::active;
    // A new card is built from the changed product. Only the status differs from the earlier list
    // card, which had no listing pill, so the pill here comes from the product being active.
    ProductListCard listed(p, {});
    ASSERT_NE(listed.marketplacePill(), nullptr);
    EXPECT_EQ(listed.marketplacePill()->text(), i18n("product.marketplace.status.requested"));
    EXPECT_EQ(listed.marketplacePill()->color().rgba(), 0xFFF57C00);
}
