#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CurrencySettingsReader;
class QBoxLayout;
class QVBoxLayout;

namespace product {

class ProductAdditionalSection;
class ProductDescriptionSection;
class ProductInventorySection;
class ProductListingSection;
class ProductMediaSection;
class ProductOverviewSection;
class ProductPricingSection;
class ProductShippingSection;
class ProductStatsRow;

// The read-only body of the product detail screen: the stats row and every section the product
// has something for, in one column below a window width of 900 and in two (7 to 5) from it.
// Sections keep their own state (expanded description, selected picture, last listing status)
// while the body is drawn again with a new product.
class ResponsiveProductDetailSections final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 900;

    struct Options {
        // Where the pricing section reads the currency settings; none: the default settings.
        std::shared_ptr<CurrencySettingsReader> currency;
        // The session's token for the product video.
        std::optional<QString> accessToken;
        // The signed-in member may ask for a marketplace listing (the server wants both rights).
        bool mayRequestListing = true;
    };

    ResponsiveProductDetailSections(const Product &product, bool saving, Options options, QWidget *parent = nullptr);
    explicit ResponsiveProductDetailSections(const Product &product, bool saving = false, QWidget *parent = nullptr);

    void setProduct(const Product &product, bool saving);
    const DetailSectionVisibility &visibility() const { return visibility_; }

    bool isTwoColumns() const { return twoColumns_; }
    // Object names of the shown sections in reading order: the first column, then the second.
    QStringList leftColumn() const;
    QStringList rightColumn() const;

    ProductStatsRow *statsRow() const { return stats_; }
    ProductPricingSection *pricingSection() const { return pricing_; }
    ProductOverviewSection *overviewSection() const { return overview_; }
    ProductInventorySection *inventorySection() const { return inventory_; }
    ProductListingSection *listingSection() const { return listing_; }
    ProductDescriptionSection *descriptionSection() const { return description_; }
    ProductMediaSection *mediaSection() const { return media_; }
    ProductShippingSection *shippingSection() const { return shipping_; }
    ProductAdditionalSection *additionalSection() const { return additional_; }

Q_SIGNALS:
    // The listing switch was turned on.
    void marketplaceListingRequested();
    void fullScreenVideoRequested(const QString &url);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateSections();
    void arrange();
    QList<QWidget *> leftSections() const;
    QList<QWidget *> rightSections() const;

    Product product_;
    bool saving_ = false;
    Options options_;
    DetailSectionVisibility visibility_;
    bool twoColumns_ = false;
    QStringList arrangement_;  // the columns as last built
    QPointer<QWidget> watchedWindow_;

    QVBoxLayout *root_ = nullptr;
    QWidget *columns_ = nullptr;
    ProductStatsRow *stats_ = nullptr;
    ProductPricingSection *pricing_ = nullptr;
    ProductOverviewSection *overview_ = nullptr;
    ProductInventorySection *inventory_ = nullptr;
    ProductListingSection *listing_ = nullptr;
    ProductDescriptionSection *description_ = nullptr;
    ProductMediaSection *media_ = nullptr;
    ProductShippingSection *shipping_ = nullptr;
    ProductAdditionalSection *additional_ = nullptr;
};

} // namespace product
