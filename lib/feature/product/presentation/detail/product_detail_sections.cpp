/*
 * Builds the body of the product detail screen and lays its sections out in one or two columns.
 * Construction and each new product take the same two steps: updateSections decides which sections
 * apply and makes or refreshes them, then arrange places them. The steps share visibility_ and
 * twoColumns_, so visibility must be renewed before arrange runs. Show, resize and window resize
 * events call arrange alone, which rebuilds the columns only when their contents differ from the
 * last build. The sections outlive the columns around them and are moved from the old ones to the
 * new.
 */
#include "feature/product/presentation/detail/product_detail_sections.h"

#include "core/services/currency_settings_reader.h"
#include "feature/product/presentation/detail/product_detail_header.h"
#include "feature/product/presentation/detail/product_info_sections.h"
#include "feature/product/presentation/detail/product_inventory_section.h"
#include "feature/product/presentation/detail/product_listing_section.h"
#include "feature/product/presentation/detail/product_media_section.h"
#include "feature/product/presentation/detail/product_overview_section.h"
#include "feature/product/presentation/detail/product_pricing_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace product {

namespace {
constexpr int kStatsGap = 20;
// Used both between the two columns and between the sections within one.
constexpr int kSectionGap = 16;
// Empty space under the last section, kept as the bottom margin of the root layout.
constexpr int kFreeBand = 80;

// Optional sections stay null until first needed, so one that was never made is passed over.
void showSection(QWidget *widget, bool shown) {
    if (widget) widget->setVisible(shown);
}
} // namespace

ResponsiveProductDetailSections::ResponsiveProductDetailSections(const Product &product, bool saving, QWidget *parent)
    : ResponsiveProductDetailSections(product, saving, Options{}, parent) {}

// Stats, pricing and overview are made here for every product, so setProduct uses them without a
// null test. Pricing and overview must exist before arrange runs, because leftSections lists them
// unconditionally and arrange reparents whatever is listed.
ResponsiveProductDetailSections::ResponsiveProductDetailSections(const Product &product, bool saving, Options options,
                                                                 QWidget *parent)
    : QWidget(parent), product_(product), saving_(saving), options_(std::move(options)) {
    setObjectName(QStringLiteral("ResponsiveProductDetailSections"));
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, kFreeBand);
    root_->setSpacing(0);
    stats_ = new ProductStatsRow(product_, this);
    root_->addWidget(stats_);
    root_->addSpacing(kStatsGap);
    pricing_ = new ProductPricingSection(product_, options_.currency, this);
    overview_ = new ProductOverviewSection(product_, this);
    updateSections();
    arrange();
}

// The order matters: updateSections renews visibility_, which arrange then reads to choose the
// columns. The saving flag goes on to the listing section only.
void ResponsiveProductDetailSections::setProduct(const Product &product, bool saving) {
    product_ = product;
    saving_ = saving;
    stats_->setProduct(product_);
    pricing_->setProduct(product_);
    overview_->setProduct(product_);
    updateSections();
    arrange();
}

// A section that no longer applies is hidden, not deleted, and keeps its last product. When it
// applies again it is given the current product before it is shown.
void ResponsiveProductDetailSections::updateSections() {
    // Worked out once per drawing, from the product alone.
    visibility_ = sectionVisibility(product_);
    const auto &v = visibility_;
    // A section is made when it first shows and then follows each new product.
    if (v.listing) {
        if (!listing_) {
            listing_ = new ProductListingSection(product_, saving_, this, options_.mayRequestListing);
            // Connected only when the section is made, so later products do not add a second
            // connection and repeat the signal.
            connect(listing_, &ProductListingSection::listingRequested, this,
                    &ResponsiveProductDetailSections::marketplaceListingRequested);
        } else {
            listing_->setState(product_, saving_);
        }
    }
    if (v.description) {
        // The optional is dereferenced unchecked, so sectionVisibility may set this flag only for
        // a product that has a description.
        if (!description_) description_ = new ProductDescriptionSection(*product_.description, product_.shortDescription, this);
        else description_->setTexts(*product_.description, product_.shortDescription);
    }
    if (v.media) {
        if (!media_) {
            media_ = new ProductMediaSection(product_, options_.accessToken, this);
            connect(media_, &ProductMediaSection::fullScreenRequested, this,
                    &ResponsiveProductDetailSections::fullScreenVideoRequested);
        } else {
            media_->setProduct(product_);
        }
    }
    if (v.inventory) {
        if (!inventory_) inventory_ = new ProductInventorySection(product_, this);
        else inventory_->setProduct(product_);
    }
    if (v.shipping) {
        if (!shipping_) shipping_ = new ProductShippingSection(product_, this);
        else shipping_->setProduct(product_);
    }
    if (v.additional) {
        if (!additional_) additional_ = new ProductAdditionalSection(product_, this);
        else additional_->setProduct(product_);
    }
    showSection(listing_, v.listing);
    showSection(description_, v.description);
    showSection(media_, v.media);
    showSection(inventory_, v.inventory);
    showSection(shipping_, v.shipping);
    showSection(additional_, v.additional);
}

// Reading order of the first column, which depends on twoColumns_ being up to date. In two columns
// the additional section follows the description; in one it comes last, after media, inventory and
// shipping.
QList<QWidget *> ResponsiveProductDetailSections::leftSections() const {
    const auto &v = visibility_;
    QList<QWidget *> list;
    if (v.listing) list << listing_;
    list << pricing_ << overview_;
    if (v.description) list << description_;
    if (twoColumns_) {
        if (v.additional) list << additional_;
        return list;
    }
    if (v.media) list << media_;
    if (v.inventory) list << inventory_;
    if (v.shipping) list << shipping_;
    if (v.additional) list << additional_;
    return list;
}

// Empty in the one-column layout, where leftSections takes these sections in the same order.
QList<QWidget *> ResponsiveProductDetailSections::rightSections() const {
    QList<QWidget *> list;
    if (!twoColumns_) return list;
    const auto &v = visibility_;
    if (v.media) list << media_;
    if (v.inventory) list << inventory_;
    if (v.shipping) list << shipping_;
    return list;
}

// Chooses the column count from the window's width. With media to show, a window 900 wide gets two
// columns and one 899 wide gets one; at 900 without media, inventory or shipping it stays at one.
void ResponsiveProductDetailSections::arrange() {
    const int windowWidth = window() ? window()->width() : width();
    const auto &v = visibility_;
    const bool wide = windowWidth >= kTwoColumnWidth;
    // Without a section for the right column the left one takes the whole width.
    const bool twoColumns = wide && (v.media || v.inventory || v.shipping);
    // Set before the names are gathered, since leftSections and rightSections both read it.
    twoColumns_ = twoColumns;
    // The separator marks where the first column ends, so a section that only changes column still
    // changes the key.
    const QStringList arrangement = leftColumn() + QStringList{QStringLiteral("|")} + rightColumn();
    // Resize events arrive often; without this return each would tear down and rebuild the same
    // columns.
    if (columns_ && arrangement == arrangement_) return;
    arrangement_ = arrangement;

    // The sections stay; only the columns around them are made again.
    for (QWidget *section : {static_cast<QWidget *>(listing_), static_cast<QWidget *>(pricing_),
                             static_cast<QWidget *>(overview_), static_cast<QWidget *>(description_),
                             static_cast<QWidget *>(media_), static_cast<QWidget *>(inventory_),
                             static_cast<QWidget *>(shipping_), static_cast<QWidget *>(additional_)})
        if (section) section->setParent(this);
    // A deleted widget takes its children with it, so this must follow the move above or the
    // section pointers would dangle.
    delete columns_;
    columns_ = new QWidget(this);
    columns_->setObjectName(QStringLiteral("detailColumns"));
    auto *row = new QHBoxLayout(columns_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSectionGap);
    const auto column = [this](const QList<QWidget *> &sections) {
        auto *box = new QWidget(columns_);
        auto *list = new QVBoxLayout(box);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(kSectionGap);
        for (QWidget *section : sections) {
            section->setParent(box);
            list->addWidget(section);
            // Changing a widget's parent hides it, so each placed section has to be shown again.
            section->show();
        }
        list->addStretch();
        return box;
    };
    // Stretch factors share the width 7 to 5: with 1216 available, less the gap of 16, the columns
    // get 700 and 500 if their minimum widths allow. Alone, the first column takes everything.
    row->addWidget(column(leftSections()), 7, Qt::AlignTop);
    if (twoColumns_) row->addWidget(column(rightSections()), 5, Qt::AlignTop);
    // Hidden sections wait, unparented from any column, until they show again.
    for (QWidget *section : {static_cast<QWidget *>(listing_), static_cast<QWidget *>(description_),
                             static_cast<QWidget *>(media_), static_cast<QWidget *>(inventory_),
                             static_cast<QWidget *>(shipping_), static_cast<QWidget *>(additional_)})
        if (section && section->parentWidget() == this) section->hide();
    root_->addWidget(columns_);
    columns_->show();
}

// arrange compares these names to detect a change, so sections need distinct object names.
QStringList ResponsiveProductDetailSections::leftColumn() const {
    QStringList names;
    for (const QWidget *section : leftSections())
        if (section) names << section->objectName();
    return names;
}

QStringList ResponsiveProductDetailSections::rightColumn() const {
    QStringList names;
    for (const QWidget *section : rightSections())
        if (section) names << section->objectName();
    return names;
}

// The window may differ from one showing to the next, so the event filter moves to the current one
// before the columns are checked.
void ResponsiveProductDetailSections::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The window's width decides, also when the body's own width does not change with it.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        // A body that is itself the window needs no filter, because its own resizeEvent already
        // calls arrange.
        if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
    }
    arrange();
}

void ResponsiveProductDetailSections::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool ResponsiveProductDetailSections::eventFilter(QObject *watched, QEvent *event) {
    // The window already has its new width when this event is delivered, so arrange can read it at
    // once.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}

} // namespace product

#include "moc_product_detail_sections.cpp"
