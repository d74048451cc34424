#include "feature/product/presentation/widgets/variant_management_section.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "feature/product/domain/product_variant.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

namespace variant_section_detail {

// "Color: Red, Size: M", else the SKU: how the variant reads everywhere else.
QString rowName(const VariantEditModel &row) {
    ProductVariant variant;
    variant.sku = row.sku.value_or(QString());
    variant.options = row.attributes;
    const QString name = variant.name();
    return name.trimmed().isEmpty() ? QStringLiteral("—") : name;
}

QLabel *mutedLabel(const QString &text, const char *name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    return label;
}

QWidget *rowWidget(const VariantEditModel &row, const VariantManagementInputs &in, QWidget *parent) {
    const AppColorScheme colors = AppColorScheme::light();
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("variantRow"));
    box->setProperty("localId", row.localId);
    box->setStyleSheet(QStringLiteral("QFrame#variantRow{border:1px solid %1;border-radius:8px;}")
                           .arg(colors.outlineVariant.name()));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    auto *name = new QLabel(rowName(row), box);
    name->setObjectName(QStringLiteral("variantName"));
    name->setStyleSheet(QStringLiteral("font-weight:600;border:none;"));
    line->addWidget(name, 1);
    line->addWidget(mutedLabel(MoneyFormatter::formatUsd(row.price), "variantPrice", box));
    const int stockDecimals = std::trunc(row.stock) == row.stock ? 0 : 2;
    line->addWidget(mutedLabel(i18n(QStringLiteral("product.detail.inventory.units"),
                                    {{QStringLiteral("qty"), MoneyFormatter::formatNumber(row.stock, stockDecimals)}}),
                               "variantStock", box));
    if (in.uploadFailed.value(row.localId)) {
        auto *failed = new QLabel(box);
        failed->setObjectName(QStringLiteral("variantUploadFailed"));
        failed->setPixmap(materialGlyphIcon(icon_glyph::errorOutline, colors.error, 18).pixmap(18, 18));
        line->addWidget(failed);
    } else if (in.uploading.value(row.localId)) {
        auto *progress = new QProgressBar(box);
        progress->setObjectName(QStringLiteral("variantUploadProgress"));
        progress->setRange(0, 100);
        progress->setValue(int(std::lround(std::clamp(in.uploadProgress.value(row.localId), 0.0, 1.0) * 100)));
        progress->setTextVisible(false);
        progress->setFixedSize(64, 6);
        line->addWidget(progress);
    }
    return box;
}

} // namespace variant_section_detail

using namespace variant_section_detail;

VariantManagementSection::VariantManagementSection(VariantManagementInputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("VariantManagementSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *note = mutedLabel(i18n(QStringLiteral("product.create.pricing.variant_editor_coming_later")), "variantsComingLater", this);
    note->setWordWrap(true);
    column->addWidget(note);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);
    renderRows();
}

void VariantManagementSection::setInputs(VariantManagementInputs inputs) {
    const bool redraw = inputs.rows != inputs_.rows || inputs.uploadProgress != inputs_.uploadProgress ||
                        inputs.uploading != inputs_.uploading || inputs.uploadFailed != inputs_.uploadFailed;
    inputs_ = std::move(inputs);
    if (redraw) renderRows();
}

void VariantManagementSection::renderRows() {
    while (QLayoutItem *item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &row : inputs_.rows) rows_->addWidget(rowWidget(row, inputs_, this));
}

} // namespace product

#include "moc_variant_management_section.cpp"
