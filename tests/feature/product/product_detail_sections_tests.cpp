/*
 * Builds products in memory, hands them to the product detail widgets and checks what those
 * widgets then show. Child widgets are looked up by object name, and their texts, dynamic
 * properties, visibility and emitted signals are compared with expected values. Most cases start
 * from one fully filled product and remove or change fields, then push the result through
 * setProduct or setState on a live widget, so updating is covered as well as first construction.
 * Layout and queued work need the event loop, which is why checks on them come after processEvents
 * or a wait on a signal. One case also writes screenshots to disk.
 */
#include "core/i18n/i18n.h"
#include "core/services/box_store.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/data/product_model.h"
#include "feature/product/presentation/detail/product_detail_header.h"
#include "feature/product/presentation/detail/product_detail_sections.h"
#include "feature/product/presentation/detail/product_info_sections.h"
#include "feature/product/presentation/detail/product_inventory_section.h"
#include "feature/product/presentation/detail/product_listing_section.h"
#include "feature/product/presentation/detail/product_media_section.h"
#include "feature/product/presentation/detail/product_overview_section.h"
#include "feature/product/presentation/detail/product_pricing_section.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;

namespace {

// isCover is assigned only for a cover, so the other pictures keep the field's default instead of
// an explicit false.
ImageEmbed detailImage(const QString &url, bool cover = false) {
    ImageEmbed image;
    image.url = url;
    if (cover) image.isCover = true;
    return image;
}

// The one string fills both leading fields of the WarehouseEmbed, so fixtures need no separate id.
InventoryEmbed detailStock(const QString &warehouse, double quantity, double reserved) {
    InventoryEmbed entry;
    entry.warehouse = WarehouseEmbed{warehouse, warehouse};
    entry.quantity = quantity;
    entry.quantityReserved = reserved;
    return entry;
}

// Close to what the stand-in seeds: every section has something to show.
Product fullDetailProduct() {
    // Several expectations below are computed from these values, so changing a price, a picture
    // address or the stock here breaks tests further down.
    Product p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Iced coffee with condensed milk, large cup");
    p.sku = QStringLiteral("COF-001");
    p.barcode = QStringLiteral("8850001112223");
    p.status = ProductStatus::active;
    p.primaryCategory = CategoryEmbed{QStringLiteral("c1"), QStringLiteral("Drinks"), QStringLiteral("drinks"), std::nullopt, std::nullopt};
    p.brand = BrandEmbed{QStringLiteral("b1"), QStringLiteral("House"), std::nullopt};
    p.unit = UnitEmbed{QStringLiteral("u1"), QStringLiteral("Cup"), QStringLiteral("cup")};
    p.sellingPrice = 2.5;
    // Together with the selling price of 2.5 this gives the discount the pricing test expects:
    // (3.0 - 2.5) / 3.0 is 16.7 percent, shown as "-17%".
    p.compareAtPrice = 3.0;
    p.costPrice = 1.0;
    auto coins = std::make_shared<ProductCoinConfig>();
    coins->coinEnabled = true;
    coins->cashPrice = 2.5;
    coins->coinPrice = 250;
    p.coinConfig = coins;
    p.coinEligible = true;
    // The order matters: a, b and c are pages and thumbnails 0, 1 and 2, and the media test
    // expects index 1 to show b.jpg.
    p.images = {detailImage(QStringLiteral("/media/a.jpg"), true), detailImage(QStringLiteral("/media/b.jpg")),
                detailImage(QStringLiteral("/media/c.jpg"))};
    // The blanks and the line break around the address are deliberate; the video test expects the
    // tile to hold the path without them.
    p.videoUrl = QStringLiteral("  /media/demo_video.avi \n");
    p.description = QStringLiteral("Strong coffee over ice.");
    p.shortDescription = QStringLiteral("Our best seller");
    p.inventories = QList<InventoryEmbed>{detailStock(QStringLiteral("Main"), 12, 2), detailStock(QStringLiteral("Back"), 3, 1)};
    p.hasVariants = true;
    ProductVariant small;
    small.sku = QStringLiteral("COF-001-S");
    // Differs from the product's own 2.5 so that the pricing test can tell which of the two prices
    // is on display.
    small.price = 2.0;
    p.variants = QList<ProductVariant>{small};
    p.weight = 0.5;
    p.dimensions = DimensionsEmbed{10.0, std::nullopt, 5.5, std::nullopt};
    p.tags = QStringList{QStringLiteral("coffee"), QStringLiteral("cold")};
    p.seo = SEOEmbed{};
    p.soldCount = 42;
    p.ratingAvg = 4.25;
    p.ratingCount = 8;
    return p;
}

// No pictures, video, stock, weight or dimensions are set, so no section of the right column has
// content. The active status still lets the listing section appear.
Product bareDetailProduct() {
    Product p;
    p.name = QStringLiteral("Plain");
    p.status = ProductStatus::active;
    p.sellingPrice = 1;
    return p;
}

// Turns literals into a list that can be compared with leftColumn() and rightColumn(). QStringList
// equality is ordered, so a section in the wrong place fails just like a missing one.
QStringList sectionNames(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *name : list) out << QString::fromLatin1(name);
    return out;
}

// Owns a body that is already sized, shown and laid out, so a test can query its columns straight
// after construction.
struct DetailBody {
    std::unique_ptr<ResponsiveProductDetailSections> body;
    explicit DetailBody(const Product &product, int windowWidth, ResponsiveProductDetailSections::Options options = {}) {
        body = std::make_unique<ResponsiveProductDetailSections>(product, false, std::move(options));
        body->resize(windowWidth, 900);
        body->show();
        // Pending resize, show and layout events are handled here; without this pass the checks
        // could read the state from before the widget took its size.
        QCoreApplication::processEvents();
    }
};

} // namespace

// Pins the switch to two columns at exactly 900 pixels: 899 still stacks all eight sections in the
// left list, and 900 moves media, inventory and shipping to the right one.
TEST(ProductDetailSections, ColumnsFollowTheWindowWidth) {
    const QStringList singleColumn = sectionNames({"ProductListingSection", "ProductPricingSection", "ProductOverviewSection",
                                            "ProductDescriptionSection", "ProductMediaSection", "ProductInventorySection",
                                            "ProductShippingSection", "ProductAdditionalSection"});
    DetailBody narrow(fullDetailProduct(), 899);
    EXPECT_FALSE(narrow.body->isTwoColumns());
    EXPECT_EQ(narrow.body->leftColumn(), singleColumn);
    EXPECT_TRUE(narrow.body->rightColumn().isEmpty());

    // The same widget is resized instead of building a second one, so the columns have to be
    // rearranged without a new product arriving.
    narrow.body->resize(900, 900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(narrow.body->isTwoColumns());
    EXPECT_EQ(narrow.body->leftColumn(), sectionNames({"ProductListingSection", "ProductPricingSection", "ProductOverviewSection",
                                                "ProductDescriptionSection", "ProductAdditionalSection"}));
    EXPECT_EQ(narrow.body->rightColumn(), sectionNames({"ProductMediaSection", "ProductInventorySection", "ProductShippingSection"}));
    // The media section has just changed column. This catches a move that leaves it hidden, which
    // is what Qt does to a widget given a new parent through setParent.
    EXPECT_TRUE(narrow.body->mediaSection()->isVisible());

    // Nothing for the right column: one full-width column even on a wide window.
    DetailBody bare(bareDetailProduct(), 1440);
    EXPECT_FALSE(bare.body->isTwoColumns());
    EXPECT_EQ(bare.body->leftColumn(), sectionNames({"ProductListingSection", "ProductPricingSection", "ProductOverviewSection"}));
}

// One body receives three products in turn, proving that a section hidden for one product comes
// back for the next and that the column lists follow.
TEST(ProductDetailSections, SectionsShowAndHideWithEachNewProduct) {
    DetailBody wide(fullDetailProduct(), 1440);
    auto product = fullDetailProduct();
    product.status = ProductStatus::draft;
    product.images.clear();
    // A video address of blanks alone counts as no video. With the pictures cleared too, the media
    // section has nothing left to show and must hide.
    product.videoUrl = QStringLiteral("   ");
    // Weight and dimensions are both removed because the shipping section is expected to disappear
    // once neither is there.
    product.weight.reset();
    product.dimensions.reset();
    wide.body->setProduct(product, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wide.body->listingSection()->isVisible());  // drafts are never listed
    EXPECT_FALSE(wide.body->mediaSection()->isVisible());
    EXPECT_FALSE(wide.body->shippingSection()->isVisible());
    // The stock was left untouched, so inventory is the only section remaining on the right.
    EXPECT_EQ(wide.body->rightColumn(), sectionNames({"ProductInventorySection"}));
    EXPECT_FALSE(wide.body->leftColumn().contains(QStringLiteral("ProductListingSection")));

    wide.body->setProduct(fullDetailProduct(), false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wide.body->listingSection()->isVisible());
    EXPECT_TRUE(wide.body->mediaSection()->isVisible());
}

// Follows stock rows from a JSON answer through ProductModel and toEntity to the labels on screen.
// The four rows carry the variant as a plain id, as an embedded object, as an id matching no
// variant, and as null.
TEST(ProductDetailSections, StockByWarehouseNamesTheVariantOfEachRow) {
    const Json warehouse = {{"_id", "w-main"}, {"name", "Main warehouse"}};
    // In this nlohmann brace syntax a list becomes an object only if each element is a pair
    // starting with a string; otherwise it becomes an array. The extra braces around variants and
    // inventories are what make them arrays of objects.
    const Json answer = {
        {"_id", "p-shirt"}, {"name", "Shirt"}, {"slug", "shirt"}, {"sku", "SH"}, {"status", "active"},
        {"store_id", "s1"}, {"selling_price", 9.0}, {"has_variants", true},
        {"variants", {{{"_id", "v-s"}, {"sku", "SH-S"}, {"price", 9.0}, {"options", {{"size", "S"}}}},
                      {{"_id", "v-m"}, {"sku", "SH-M"}, {"price", 9.0}, {"options", {{"size", "M"}}}}}},
        {"inventories",
         {{{"_id", "r1"}, {"warehouse", warehouse}, {"variant_id", "v-s"}, {"quantity", 16}},
          {{"_id", "r2"}, {"warehouse", warehouse}, {"variant_id", {{"_id", "v-m"}, {"sku", "SH-M"}}}, {"quantity", 3}},
          {{"_id", "r3"}, {"warehouse", warehouse}, {"variant_id", "v-gone"}, {"quantity", 1}},
          {{"_id", "r4"}, {"warehouse", warehouse}, {"variant_id", nullptr}, {"quantity", 2}}}}};
    ProductInventorySection section(ProductModel::fromJson(answer).toEntity());
    QStringList rows;
    for (auto *row : section.findChildren<QWidget *>(QStringLiteral("warehouseRow"))) {
        // findChild returns null when the row has no variant label, and the "-" written below
        // records that absence. A null variant_id therefore reads differently from an unknown one,
        // which does get a label.
        auto *variant = row->findChild<QLabel *>(QStringLiteral("warehouseVariant"));
        rows << row->findChild<QLabel *>(QStringLiteral("warehouseName"))->text() + QStringLiteral(" / ") +
                    (variant ? variant->text() : QStringLiteral("-"));
    }
    // The id "v-s" is resolved through the product's variants to its option, giving "Size: S",
    // while "v-gone" matches none of them and falls back to the translated unknown text.
    EXPECT_EQ(rows, (QStringList{"Main warehouse / Size: S", "Main warehouse / Size: M",
                                 "Main warehouse / " + i18n("product.detail.inventory.unknown_variant"),
                                 "Main warehouse / -"}));
}

// Covers the same rule in two widgets, the media section and the header: an index beyond the new
// product's pictures returns to 0, so the selection never points past the end of the list.
TEST(ProductDetailSections, TheSelectedPictureFallsBackToTheFirstWhenTheProductHasFewer) {
    ProductMediaSection media(fullDetailProduct());
    media.resize(500, 600);
    media.show();
    QCoreApplication::processEvents();
    // Thumbnail names count from zero, so this is the second picture, b.jpg.
    auto *second = media.findChild<QFrame *>(QStringLiteral("mediaThumbnail1"));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(media.selectedIndex(), 1);
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_FALSE(media.findChild<QFrame *>(QStringLiteral("mediaThumbnail0"))->property("selected").toBool());
    EXPECT_EQ(media.findChild<QWidget *>(QStringLiteral("mediaSelectedImage"))->property("url"), "/media/b.jpg");

    // Index 2 is valid for three pictures but not for the single one that follows, which forces
    // the fallback to 0.
    media.selectImage(2);
    auto fewer = fullDetailProduct();
    fewer.images = {detailImage(QStringLiteral("/media/only.jpg"))};
    media.setProduct(fewer);
    EXPECT_EQ(media.selectedIndex(), 0);
    EXPECT_EQ(media.findChild<QWidget *>(QStringLiteral("mediaSelectedImage"))->property("url"), "/media/only.jpg");
    EXPECT_EQ(media.findChild<QLabel *>(QStringLiteral("mediaImagesCount"))->text(), imagesCountText(1));

    ProductImageHeader header(fullDetailProduct());
    header.resize(800, 280);
    header.showPage(2);
    EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderDot2"))->property("current"), true);
    header.setProduct(fewer);
    EXPECT_EQ(header.currentIndex(), 0);
    EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderDot0")), nullptr);  // one picture: no dots
}

// Checks the address on the tile inside the section and then on the viewer that openFullScreen
// creates over the window.
TEST(ProductDetailSections, TheVideoAndItsFullScreenViewerGetTheTrimmedAddress) {
    QWidget window;
    window.resize(1000, 800);
    auto *column = new QVBoxLayout(&window);
    // The parent is a larger window, and the window owns the section, so there is no delete here.
    auto *media = new ProductMediaSection(fullDetailProduct(), QStringLiteral("token"), &window);
    column->addWidget(media);
    window.show();
    auto *tile = media->findChild<QWidget *>(QStringLiteral("mediaVideoTile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->property("videoUrl"), "/media/demo_video.avi");
    // A spy records only what is emitted after its construction, so it has to exist before
    // openFullScreen is called.
    QSignalSpy requested(media, &ProductMediaSection::fullScreenRequested);
    auto *viewer = qobject_cast<ProductVideoViewer *>(media->openFullScreen(QStringLiteral("/media/demo_video.avi")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(requested.size(), 1);
    // The viewer must cover the whole window, not merely the media section it was opened from.
    EXPECT_EQ(viewer->geometry(), window.rect());
    EXPECT_EQ(viewer->findChild<QWidget *>(QStringLiteral("videoViewerTile"))->property("videoUrl"), "/media/demo_video.avi");
}

// Each row gives the status before the click and what the switch should allow. Enabled needs an
// active product that is not suspended; announced needs an earlier status as well, so a product
// that was never listed sends its request without an announcement.
TEST(ProductDetailSections, TheListingSwitchRequestsAndAnnouncesOnlyAKnownStatusTurningPending) {
    struct Case {
        const char *name;
        std::optional<EcommerceStatus> before;
        ProductStatus status;
        bool enabled;
        bool announced;
    };
    const Case cases[] = {
        {"never listed", std::nullopt, ProductStatus::active, true, false},
        {"rejected before", EcommerceStatus::rejected, ProductStatus::active, true, true},
        {"inactive and rejected", EcommerceStatus::rejected, ProductStatus::inactive, false, false},
        {"suspended", EcommerceStatus::suspended, ProductStatus::active, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto product = bareDetailProduct();
        product.status = c.status;
        product.ecommerceStatus = c.before;
        ProductListingSection section(product, false);
        section.show();
        QSignalSpy requested(&section, &ProductListingSection::listingRequested);
        QSignalSpy announced(&section, &ProductListingSection::requestAnnounced);
        auto *toggle = section.listingSwitch();
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_EQ(toggle->isEnabled(), c.enabled);
        // The hint depends on the product status alone: the inactive case shows it, while the
        // suspended one is disabled without it.
        EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("listingRequiresActive")) != nullptr,
                  c.status != ProductStatus::active);
        // A disabled switch cannot send a request, so the remaining steps apply only to the first
        // two cases.
        if (!c.enabled) continue;
        toggle->click();
        EXPECT_EQ(requested.size(), 1);

        section.setState(product, true);  // the request runs
        // The switch is fetched again after each setState instead of reusing toggle, so the test
        // does not rely on the section keeping the same widget.
        EXPECT_FALSE(section.listingSwitch()->isEnabled());
        EXPECT_NE(section.findChild<QWidget *>(QStringLiteral("listingProgress")), nullptr);
        // Stands for the outcome of a successful request. For the second case the status goes from
        // rejected to requested, which is announced; for the first it goes from no status to
        // requested, which is not.
        product.ecommerceStatus = EcommerceStatus::requested;
        section.setState(product, false);
        // Work queued by setState, or scheduled in turn during the first pass, should be done
        // before the announcements are counted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A pending request shows as switched on but locked.
        EXPECT_TRUE(section.listingSwitch()->isChecked());
        EXPECT_FALSE(section.listingSwitch()->isEnabled());
        EXPECT_EQ(announced.size(), c.announced ? 1 : 0);
        section.setState(product, false);  // drawn again with the same status: said once
        QCoreApplication::processEvents();
        EXPECT_EQ(announced.size(), c.announced ? 1 : 0);
    }
}

// Runs the pricing section against a real currency repository on temporary storage, then switches
// the product and finally the settings on the same widget.
TEST(ProductDetailSections, PricingReadsTheStoredCurrencySettings) {
    // Declared first and so destroyed last: the boxes and the repository are released before the
    // directory is removed.
    QTemporaryDir dir;
    auto boxes = BoxStore::initialise(dir.path());
    boxes->registerAdapter(std::make_shared<pos::StoredCurrencyAuditLogEntryAdapter>());
    boxes->registerAdapter(std::make_shared<pos::StoredExchangeRateAdapter>());
    auto currency = std::make_shared<pos::CurrencyRepositoryImpl>(
        boxes->openRecordBox(QStringLiteral("pos_currency_audit_logs_v1")),
        boxes->openRecordBox(QStringLiteral("pos_exchange_rate_history_v1")),
        std::make_shared<testing_support::InMemoryPreferences>());
    pos::CurrencySettingsEntity stored;
    stored.priceInputCurrency = pos::SupportedCurrency::khr;
    // The expected riel amounts are exact products at 4100 to the dollar: 2.5 gives 10,250 and 2.0
    // gives 8,200.
    stored.khrRoundingStep = 0;
    // The save must have finished before the section is built, or its first read could miss the
    // riel setting.
    testing_support::await(currency->saveSettings(stored));

    // Its own price first: the full product sold without its variants.
    Product own = fullDetailProduct();
    own.hasVariants = false;
    own.variants.reset();
    ProductPricingSection pricing(own, currency);
    // The settings may already be applied when the constructor returns. Waiting regardless would
    // then wait for a signal that has already gone and fail after five seconds, so the wait
    // happens only if riel is not in place yet.
    if (pricing.currencySettings().priceInputCurrency != pos::SupportedCurrency::khr) {
        QSignalSpy applied(&pricing, &ProductPricingSection::currencySettingsApplied);
        ASSERT_TRUE(applied.wait(5000));
    }
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("pricePrimary"))->text(), "៛10,250");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("priceSecondary"))->text(), "$2.50");
    // The compare-at price stays in dollars even though riel is the primary currency.
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("compareAtPrice"))->text(), "$3.00");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("discountBadge"))->text(), "-17%");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("coinPrice"))->text(), "250");
    EXPECT_NE(pricing.findChild<QWidget *>(QStringLiteral("marginChip")), nullptr);
    EXPECT_NE(pricing.findChild<QWidget *>(QStringLiteral("coinEligible")), nullptr);

    // Sold in its variants it costs what they cost, with no discount or margin of its own.
    QSignalSpy reread(&pricing, &ProductPricingSection::currencySettingsApplied);
    pricing.setProduct(fullDetailProduct());
    ASSERT_TRUE(reread.count() > 0 || reread.wait(5000));
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("pricePrimary"))->text(), "៛8,200");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("priceSecondary"))->text(), "$2.00");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("discountBadge")), nullptr);
    EXPECT_EQ(pricing.findChild<QWidget *>(QStringLiteral("marginChip")), nullptr);

    // Applied directly to the widget, without going through the repository. With riel disabled the
    // dollar amount becomes the primary price and the exchange rate line disappears.
    pos::CurrencySettingsEntity off;
    off.khrEnabled = false;
    pricing.setCurrencySettings(off);
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("pricePrimary"))->text(), "$2.00");
    EXPECT_EQ(pricing.findChild<QLabel *>(QStringLiteral("priceRate")), nullptr);
}

// Two separate limits are checked: the toggle appears above 200 characters, while the collapsed
// text is cut to four lines whatever its length.
TEST(ProductDetailSections, TheDescriptionCollapsesToFourLinesAndOnlyLongOnesToggle) {
    ProductDescriptionSection exact(QString(200, QLatin1Char('a')), std::nullopt);
    EXPECT_FALSE(exact.hasToggle());
    ProductDescriptionSection longer(QString(201, QLatin1Char('a')), std::nullopt);
    EXPECT_TRUE(longer.hasToggle());

    // Six lines of 24 characters plus five line breaks make 149 characters, under the toggle limit
    // yet over four lines, so the text is shortened although no toggle is offered.
    const QString sixLines = QStringList(6, QString(24, QLatin1Char('b'))).join(QLatin1Char('\n'));
    ProductDescriptionSection lines(sixLines, QStringLiteral("Short"));
    lines.resize(600, 300);
    EXPECT_FALSE(lines.hasToggle());
    const QStringList shown = lines.shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("…")));
    // Expanding from code works even when the section has no toggle, and it restores the full text
    // without the ellipsis.
    lines.setExpanded(true);
    EXPECT_EQ(lines.shownText(), sixLines);
    lines.setTexts(sixLines + QStringLiteral("!"), std::nullopt);
    EXPECT_TRUE(lines.isExpanded());  // the flag survives new texts
}

// Renders header and body in two languages and two widths, giving four PNG files. The pictures are
// not compared with anything; only the column count and the saving are checked.
TEST(ProductDetailSections, Screenshots) {
    Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"), QStringLiteral("en"));
    // Localization is one shared instance, so the loaded texts would leak into later tests. The
    // guard empties both languages whenever the scope is left.
    const auto restore = qScopeGuard([] {
        Localization::instance().init(nullptr, QStringLiteral("/nonexistent"), QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    });
    // The path is relative to the test binary, not the working directory, and mkpath also succeeds
    // if the folder already exists.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        Localization::instance().setLanguage(language);
        // One width on each side of the 900 pixel switch.
        for (const int width : {1440, 800}) {
            QWidget window;
            window.setObjectName(QStringLiteral("detailShot"));
            // The selector names this one object, so the background is not applied to the child
            // widgets.
            window.setStyleSheet(QStringLiteral("#detailShot{background:#F7F7F7;}"));
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto *header = new ProductImageHeader(fullDetailProduct(), std::nullopt, &window);
            header->setFixedHeight(280);
            column->addWidget(header);
            auto *body = new ResponsiveProductDetailSections(fullDetailProduct(), false, &window);
            auto *margins = new QVBoxLayout;
            // The side margins leave the body 1440 - 64 = 1376 or 800 - 48 = 752 pixels, each on
            // the same side of 900 as its window.
            margins->setContentsMargins(width >= 950 ? 32 : 24, 16, width >= 950 ? 32 : 24, 0);
            margins->addWidget(body);
            column->addLayout(margins);
            window.resize(width, 900);
            window.show();
            QCoreApplication::processEvents();
            // The height is taken from the size hint only after the first event pass has laid the
            // content out at its real width. The window grows when the content needs more than 900
            // pixels, so the grab is less likely to cut it off.
            window.resize(width, std::max(900, window.sizeHint().height()));
            QCoreApplication::processEvents();
            EXPECT_EQ(body->isTwoColumns(), width >= 900);
            const QImage shot = window.grab().toImage();
            EXPECT_TRUE(shot.save(dir + QStringLiteral("/product_detail_sections_%1_%2.png").arg(width).arg(language)));
        }
    }
}

// Covers the header's three forms: a placeholder with no picture, a plain picture with one, and a
// page view with one dot per picture for several. Keyboard paging and the badges follow.
TEST(ProductDetailSections, HeaderPagesDotsAndBadges) {
    struct Case {
        int images;
        bool pageView;
        bool placeholder;
    };
    const Case cases[] = {{0, false, true}, {1, false, false}, {3, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.images);
        auto product = fullDetailProduct();
        // mid(0, n) keeps the first n pictures, and with n = 0 it gives an empty list.
        product.images = product.images.mid(0, c.images);
        ProductImageHeader header(product, QStringLiteral("product_image_p1"));
        header.resize(800, 280);
        EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderPageView")) != nullptr, c.pageView);
        EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderNoImage")) != nullptr, c.placeholder);
        // The pattern is anchored at both ends, so other children whose names merely begin with
        // the same text are not counted as dots.
        EXPECT_EQ(header.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^productHeaderDot\\d+$"))).size(),
                  c.pageView ? c.images : 0);
        if (c.images > 0) {
            // Only the first picture flies in from the list card.
            const auto pictures = header.findChildren<QWidget *>(QStringLiteral("productHeaderImage"));
            ASSERT_FALSE(pictures.isEmpty());
            EXPECT_EQ(pictures.first()->property("transitionTag"), "product_image_p1");
        }
    }
    ProductImageHeader header(fullDetailProduct());
    // Page 0 is current at the start, so its dot is the wide one and the last dot is narrow.
    EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderDot0"))->width(), ProductImageHeader::kWideDot);
    EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("productHeaderDot2"))->width(), ProductImageHeader::kNarrowDot);
    QSignalSpy turned(&header, &ProductImageHeader::currentIndexChanged);
    QTest::keyClick(&header, Qt::Key_Right);
    EXPECT_EQ(header.currentIndex(), 1);
    EXPECT_EQ(turned.size(), 1);

    auto draft = fullDetailProduct();
    draft.status = ProductStatus::draft;
    // The marketplace status is set while the product is still a draft, to show that its badge
    // stays hidden until the product is active.
    draft.ecommerceStatus = EcommerceStatus::rejected;
    header.setProduct(draft);
    EXPECT_NE(header.findChild<QLabel *>(QStringLiteral("statusBadge")), nullptr);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("ecommerceStatusBadge")), nullptr);
    draft.status = ProductStatus::active;
    header.setProduct(draft);
    EXPECT_NE(header.findChild<QLabel *>(QStringLiteral("ecommerceStatusBadge")), nullptr);
    EXPECT_EQ(header.currentIndex(), 1);  // same pictures: the page stays
}

// Checks which rows appear and in what order, what the copy button puts on the clipboard, and
// which rows go when the product loses data.
TEST(ProductDetailSections, OverviewRowsAndTheSkuCopy) {
    auto product = fullDetailProduct();
    product.ecommerceStatus = EcommerceStatus::public_;
    ProductOverviewSection overview(product);
    // Searches the widget tree on each call instead of keeping a list, so it still gives the
    // current rows after setProduct.
    const auto labels = [&overview] {
        QStringList out;
        for (const auto *row : overview.findChildren<QWidget *>(QStringLiteral("infoRow")))
            out << row->property("label").toString();
        return out;
    };
    EXPECT_EQ(labels(), QStringList({i18n("product.edit.review.sku"), i18n("product.edit.review.barcode"),
                                     i18n("product.detail.overview.category"), i18n("product.detail.overview.brand"),
                                     i18n("product.detail.overview.unit"), i18n("product.edit.review.status"),
                                     i18n("product.marketplace.title"), i18n("product.edit.review.has_variants")}));
    // The clipboard should receive the bare SKU, without its row label.
    QTest::mouseClick(overview.findChild<QToolButton *>(QStringLiteral("copySku")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "COF-001");

    product.status = ProductStatus::draft;
    product.barcode = QString();
    // With the embedded category gone but an id present, the category row stays and shows the id
    // "cat-9" in place of a name.
    product.primaryCategory.reset();
    product.primaryCategoryId = QStringLiteral("cat-9");
    overview.setProduct(product);
    EXPECT_FALSE(labels().contains(i18n("product.marketplace.title")));
    EXPECT_FALSE(labels().contains(i18n("product.edit.review.barcode")));
    for (const auto *row : overview.findChildren<QWidget *>(QStringLiteral("infoRow")))
        if (row->property("label") == i18n("product.detail.overview.category")) EXPECT_EQ(row->property("value"), "cat-9");
}
