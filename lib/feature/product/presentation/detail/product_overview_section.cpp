/*
 * Lists the basic facts of a product as rows of label and value, with a button that copies the
 * SKU. The constructor hands over to setProduct(), which clears the card and builds the rows anew,
 * so no row has to be updated in place. Only the SKU is kept afterwards, because copySku() needs
 * it when the button is clicked. Optional facts that are missing get no row, apart from the
 * category.
 */
#include "feature/product/presentation/detail/product_overview_section.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace product {

ProductOverviewSection::ProductOverviewSection(const Product &product, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.overview")), detail_icon::overview, parent) {
    setObjectName(QStringLiteral("ProductOverviewSection"));
    setProduct(product);
}

// Copies the SKU stored by the latest setProduct() call, not text read back from the row.
void ProductOverviewSection::copySku() {
    QApplication::clipboard()->setText(sku_);
    AppMessage::info(this, i18n(QStringLiteral("product.detail.overview.sku_copied")));
}

void ProductOverviewSection::setProduct(const Product &product) {
    clearContent();
    sku_ = product.sku;
    auto *rows = content();
    bool first = true;
    // Puts a divider before each row but the first, so optional rows can drop out without leaving
    // a stray line: three rows get two dividers. The key is translated here, while the value is
    // shown as passed.
    const auto add = [&](const QString &key, const QString &value, QWidget *trailing = nullptr) {
        if (!first) rows->addWidget(detailDivider(this));
        first = false;
        rows->addWidget(infoRow(i18n(key), value, trailing, this));
    };

    auto *copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copySku"));
    copy->setAutoRaise(true);
    copy->setText(QString(detail_icon::copy));
    copy->setStyleSheet(QStringLiteral("font-family:'%1';font-size:16px;color:%2;border:none;")
                            .arg(materialIconFontFamily(), mutedTextColor().name()));
    connect(copy, &QToolButton::clicked, this, &ProductOverviewSection::copySku);
    add(QStringLiteral("product.edit.review.sku"), product.sku, copy);

    if (product.barcode && !product.barcode->isEmpty()) add(QStringLiteral("product.edit.review.barcode"), *product.barcode);
    // This row is present in any case. It falls back from the category name to its id, and then to
    // an empty text.
    add(QStringLiteral("product.detail.overview.category"),
        product.primaryCategory ? product.primaryCategory->name : product.primaryCategoryId.value_or(QString()));
    if (product.brand) add(QStringLiteral("product.detail.overview.brand"), product.brand->name);
    if (product.unit) add(QStringLiteral("product.detail.overview.unit"), unitText(*product.unit));

    auto *dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("statusDot"));
    dot->setFixedSize(10, 10);
    // A radius of 5 on a 10 by 10 label makes a circle.
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(statusColor(product.status).name()));
    add(QStringLiteral("product.edit.review.status"), statusLabel(product.status), dot);

    // A draft shows no marketplace row, even if it carries a marketplace status.
    if (product.ecommerceStatus && product.status != ProductStatus::draft)
        add(QStringLiteral("product.marketplace.title"), ecommerceStatusVisual(*product.ecommerceStatus).label,
            ecommerceStatusBadge(*product.ecommerceStatus, this));
    // An unset flag counts as false, and both flags get a row only when true, so "no" is never
    // shown.
    if (product.hasVariants.value_or(false))
        add(QStringLiteral("product.edit.review.has_variants"), i18n(QStringLiteral("common.yes")));
    if (product.isFeatured.value_or(false))
        add(QStringLiteral("product.detail.overview.featured"), i18n(QStringLiteral("common.yes")));
}

} // namespace product

#include "moc_product_overview_section.cpp"
