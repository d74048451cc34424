/*
 * Fills the inventory card of the product detail body with the stock flags, the low stock alert,
 * the stock per warehouse and the list of variants. The card keeps no product: setProduct, also
 * called by the constructor, clears it and builds the rows anew from its argument. Stock rows
 * refer to variants by id, and stockRowVariantName turns that id into a name through the product's
 * own variant list. Parts without data are left out together with their divider and heading.
 */
#include "feature/product/presentation/detail/product_inventory_section.h"

#include "shared/coin_icon.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace product {

namespace {

// The name of the variant a stock row holds; none for the product's own row.
std::optional<QString> stockRowVariantName(const Product &product, const InventoryEmbed &row) {
    // A missing and an empty id both mean the product's own stock, so such a row gets no variant
    // line.
    if (!row.variantId || row.variantId->isEmpty()) return std::nullopt;
    if (product.variants)
        for (const auto &variant : *product.variants)
            if (variant.id == *row.variantId) return variant.name();
    // Reached when the id matches no variant or the product carries no variant list. The row still
    // says it belongs to some variant, so its stock is not mistaken for the product's own.
    return i18n(QStringLiteral("product.detail.inventory.unknown_variant"));
}

} // namespace

ProductInventorySection::ProductInventorySection(const Product &product, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.inventory")), detail_icon::stock, parent) {
    setObjectName(QStringLiteral("ProductInventorySection"));
    setProduct(product);
}

// The two flags are always shown, while everything below them depends on what the product holds.
void ProductInventorySection::setProduct(const Product &product) {
    clearContent();
    auto *rows = content();
    const QString muted = mutedTextColor().name();

    auto *flags = new QHBoxLayout;
    flags->setSpacing(8);
    // Without a value, tracking counts as on and backorders as not allowed.
    flags->addWidget(flagChip(i18n(QStringLiteral("product.edit.inventory.track_inventory_title")),
                              product.trackInventory.value_or(true), this));
    flags->addWidget(flagChip(i18n(QStringLiteral("product.edit.inventory.allow_backorders_title")),
                              product.allowBackorder.value_or(false), this));
    flags->addStretch();
    rows->addLayout(flags);

    // Tests whether a threshold is set, not its size, so a threshold of 0 still gets its row.
    if (product.lowStockThreshold)
        rows->addWidget(infoRow(i18n(QStringLiteral("product.detail.inventory.low_stock_alert")),
                                i18n(QStringLiteral("product.detail.inventory.low_stock_value"),
                                     {{QStringLiteral("value"), MoneyFormatter::formatNumber(*product.lowStockThreshold, 0)}}),
                                nullptr, this));

    if (product.inventories && !product.inventories->isEmpty()) {
        rows->addWidget(detailDivider(this));
        rows->addWidget(smallHeading(i18n(QStringLiteral("product.detail.inventory.stock_by_warehouse")), this));
        for (const auto &entry : *product.inventories) {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("warehouseRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(iconLabel(detail_icon::place, 18, mutedTextColor(), row));
            auto *texts = new QVBoxLayout;
            // Warehouse, variant and reserved lines sit close together so that they read as one
            // entry.
            texts->setSpacing(0);
            // An entry may come without its warehouse; a general label then stands in so the
            // quantity is still listed.
            const QString name = entry.warehouse ? entry.warehouse->name
                                                 : i18n(QStringLiteral("product.detail.inventory.warehouse_fallback"));
            auto *warehouse = new QLabel(name, row);
            warehouse->setObjectName(QStringLiteral("warehouseName"));
            texts->addWidget(warehouse);
            // A product sold in variants has a row per variant and warehouse: say whose stock it is.
            if (const auto variantName = stockRowVariantName(product, entry)) {
                auto *variant = new QLabel(*variantName, row);
                variant->setObjectName(QStringLiteral("warehouseVariant"));
                variant->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(muted));
                texts->addWidget(variant);
            }
            // What is set aside for open orders still counts in the quantity; say how much.
            if (entry.quantityReserved && *entry.quantityReserved > 0) {
                auto *reserved = new QLabel(i18n(QStringLiteral("product.detail.inventory.reserved"),
                                                 {{QStringLiteral("qty"), plainWholeNumber(*entry.quantityReserved)}}),
                                            row);
                reserved->setObjectName(QStringLiteral("warehouseReserved"));
                reserved->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(muted));
                texts->addWidget(reserved);
            }
            // The stretch goes to the texts, which pushes the stock badge to the right edge and
            // lines the badges up from row to row.
            line->addLayout(texts, 1);
            // The badge takes a whole number, and trunc drops the fraction toward zero: 7.9 shows
            // as 7 and -2.5 as -2, so a part of a unit is not counted as a full one.
            line->addWidget(stockBadge(static_cast<qint64>(std::trunc(entry.quantity)), row));
            rows->addWidget(row);
        }
    }

    // Needs both the flag and a list with entries. The stock rows above look up names in the list
    // whatever the flag says, so a product without the flag can show variant names there and still
    // have no list here.
    if (product.hasVariants.value_or(false) && product.variants && !product.variants->isEmpty()) {
        rows->addWidget(detailDivider(this));
        // The count in the heading is the size of the same list the loop walks, so it matches the
        // rows below.
        rows->addWidget(smallHeading(i18n(QStringLiteral("product.detail.inventory.variants_title"),
                                          {{QStringLiteral("count"), QString::number(product.variants->size())}}),
                                     this));
        for (const auto &variant : *product.variants) {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("variantRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto *name = new QLabel(variant.name(), row);
            // A long name wraps within the width left over, so the price and coins beside it keep
            // their place.
            name->setWordWrap(true);
            line->addWidget(name, 1);
            auto *price = new QLabel(formatDollars(variant.price), row);
            price->setObjectName(QStringLiteral("variantPrice"));
            price->setStyleSheet(QStringLiteral("font-weight:700;color:%1;").arg(primaryColor().name()));
            line->addWidget(price);
            // The pill appears only when variantCoins gives a value; otherwise the row ends with
            // the price.
            if (const auto coins = variantCoins(product, variant)) {
                auto *pill = new QFrame(row);
                pill->setObjectName(QStringLiteral("variantCoins"));
                // Keeps the count readable from the pill itself, without going through the label
                // inside it.
                pill->setProperty("coins", *coins);
                // The selector names this frame because style sheets pass down to children and
                // QLabel is itself a QFrame; a rule for QFrame alone would also give the count
                // label the background and rounded corners. It must match the object name set
                // above.
                pill->setStyleSheet(QStringLiteral("QFrame#variantCoins{background:%1;border-radius:10px;}")
                                        .arg(cssColor(QColor(0xFFC107), 0.2)));
                auto *inner = new QHBoxLayout(pill);
                inner->setContentsMargins(6, 2, 8, 2);
                inner->setSpacing(4);
                inner->addWidget(new CoinIcon(12, pill));
                auto *count = new QLabel(QString::number(*coins), pill);
                count->setStyleSheet(QStringLiteral("font-size:12px;font-weight:700;color:#8D6E00;"));
                inner->addWidget(count);
                line->addWidget(pill);
            }
            rows->addWidget(row);
        }
    }
}

} // namespace product

#include "moc_product_inventory_section.cpp"
