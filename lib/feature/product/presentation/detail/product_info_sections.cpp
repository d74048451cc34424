/*
 * Fills three cards of the product detail body: shipping facts, additional texts and the
 * description. The shipping and additional cards keep no product; setProduct, also called by their
 * constructors, clears the card and builds its rows anew. The description card does keep its texts
 * and its expanded flag, because it must fit the text again whenever its width or that flag
 * changes. There render rebuilds the widgets, while fitText only replaces the string in the
 * existing label.
 */
#include "feature/product/presentation/detail/product_info_sections.h"

#include "core/i18n/i18n.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace product {

ProductShippingSection::ProductShippingSection(const Product &product, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.shipping")), detail_icon::shipping, parent) {
    setObjectName(QStringLiteral("ProductShippingSection"));
    setProduct(product);
}

// Weight and dimensions appear only when the product has them, while the flags are always shown.
// Each optional row brings its own divider below it, so the flags are set off from whatever
// precedes them and no divider shows when both rows are missing.
void ProductShippingSection::setProduct(const Product &product) {
    clearContent();
    auto *rows = content();
    if (product.weight) {
        rows->addWidget(infoRow(i18n(QStringLiteral("product.edit.shipping.weight_label")),
                                weightText(*product.weight, product.weightUnit), nullptr, this));
        rows->addWidget(detailDivider(this));
    }
    if (product.dimensions) {
        rows->addWidget(infoRow(i18n(QStringLiteral("product.detail.shipping.dimensions")),
                                dimensionsText(*product.dimensions), nullptr, this));
        rows->addWidget(detailDivider(this));
    }
    auto *flags = new QWidget(this);
    auto *wrap = new WrapLayout(8, 8, flags);
    // A missing flag counts as not fragile and no signature required, but as physical: the last
    // default is true, unlike the other two.
    wrap->addWidget(flagChip(i18n(QStringLiteral("product.edit.shipping.fragile_title")),
                             product.isFragile.value_or(false), flags));
    wrap->addWidget(flagChip(i18n(QStringLiteral("product.edit.shipping.signature_required_title")),
                             product.requiresSignature.value_or(false), flags));
    wrap->addWidget(flagChip(i18n(QStringLiteral("product.detail.shipping.physical")), product.isPhysical.value_or(true),
                             flags));
    rows->addWidget(flags);
}

ProductAdditionalSection::ProductAdditionalSection(const Product &product, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.additional")), detail_icon::additional, parent) {
    setObjectName(QStringLiteral("ProductAdditionalSection"));
    setProduct(product);
}

// Up to three blocks, for tags, key features and search engine texts, each left out when the
// product has nothing for it.
void ProductAdditionalSection::setProduct(const Product &product) {
    clearContent();
    auto *rows = content();
    bool first = true;
    // Starts a block with its heading and puts a divider before every block but the first. A
    // product with key features and search texts but no tags gets one divider, between those two.
    const auto block = [&](const QString &headingKey) {
        if (!first) rows->addWidget(detailDivider(this));
        first = false;
        rows->addWidget(smallHeading(i18n(headingKey), this));
    };
    if (product.tags && !product.tags->isEmpty()) {
        block(QStringLiteral("product.detail.additional.tags"));
        auto *chips = new QWidget(this);
        chips->setObjectName(QStringLiteral("additionalTags"));
        auto *wrap = new WrapLayout(6, 6, chips);
        for (const auto &tag : *product.tags) {
            auto *chip = new QLabel(tag, chips);
            chip->setObjectName(QStringLiteral("tagChip"));
            chip->setStyleSheet(QStringLiteral("border:1px solid #BDBDBD;border-radius:10px;padding:2px 8px;font-size:12px;"));
            wrap->addWidget(chip);
        }
        rows->addWidget(chips);
    }
    if (product.keyFeatures && !product.keyFeatures->isEmpty()) {
        block(QStringLiteral("product.edit.additional.key_features_title"));
        for (const auto &feature : *product.keyFeatures) {
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(iconLabel(detail_icon::check, 16, primaryColor(), this), 0, Qt::AlignTop);
            auto *text = new QLabel(feature, this);
            text->setObjectName(QStringLiteral("keyFeature"));
            text->setWordWrap(true);
            // The stretch gives the text all the width beside the icon, so long features wrap
            // there while the icon stays level with the first line.
            line->addWidget(text, 1);
            rows->addLayout(line);
        }
    }
    if (product.seo) {
        block(QStringLiteral("product.edit.additional.seo_section_title"));
        const auto &seo = *product.seo;
        // Each of the three texts is optional in itself, and a missing or empty one leaves no row.
        // Keywords share one row, so red and blue read as "red, blue".
        if (seo.title && !seo.title->isEmpty())
            rows->addWidget(infoRow(i18n(QStringLiteral("product.create.seo.meta_title_label")), *seo.title, nullptr, this));
        if (seo.description && !seo.description->isEmpty())
            rows->addWidget(infoRow(i18n(QStringLiteral("product.create.seo.meta_description_label")), *seo.description,
                                    nullptr, this));
        if (seo.keywords && !seo.keywords->isEmpty())
            rows->addWidget(infoRow(i18n(QStringLiteral("product.create.seo.keywords_label")),
                                    seo.keywords->join(QStringLiteral(", ")), nullptr, this));
    }
}

ProductDescriptionSection::ProductDescriptionSection(const QString &description,
                                                     const std::optional<QString> &shortDescription, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.description")), detail_icon::description, parent),
      description_(description), shortDescription_(shortDescription) {
    setObjectName(QStringLiteral("ProductDescriptionSection"));
    render();
}

// Unchanged texts leave the widgets alone, so redrawing the body with the same product does not
// cut short a running fade or replace the toggle button.
void ProductDescriptionSection::setTexts(const QString &description, const std::optional<QString> &shortDescription) {
    if (description == description_ && shortDescription == shortDescription_) return;
    description_ = description;
    shortDescription_ = shortDescription;
    render();
}

// Changes the text in place instead of calling render, so the label survives to be faded and the
// toggle that was clicked is not deleted during its own signal.
void ProductDescriptionSection::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    fitText();
    // A description that needs no toggle has none, yet its flag can still be set from code.
    if (toggle_)
        toggle_->setText(i18n(expanded_ ? QStringLiteral("product.detail.description.show_less")
                                        : QStringLiteral("product.detail.description.show_more")));
    // The new length fades in over the old one.
    auto *fade = new QGraphicsOpacityEffect(text_);
    // Setting an effect deletes the label's previous one, and the animation belongs to its effect.
    // A second change within the 250 ms therefore ends the first fade with it, and the old finish
    // handler cannot remove the new effect.
    text_->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", fade);
    animation->setDuration(kFadeMs);
    animation->setStartValue(0.3);
    animation->setEndValue(1.0);
    QLabel *label = text_;
    // Dropping the effect at the end lets the label paint directly again. The label is the
    // connection's context, so the handler goes away if render deletes the label first.
    connect(animation, &QPropertyAnimation::finished, label, [label] { label->setGraphicsEffect(nullptr); });
    animation->start();
}

QString ProductDescriptionSection::shownText() const { return text_ ? text_->text() : QString(); }

bool ProductDescriptionSection::hasToggle() const { return toggle_ != nullptr; }

// Rebuilds the card from the stored texts. expanded_ is read but not reset, so a card the user
// opened stays open with a new description.
void ProductDescriptionSection::render() {
    clearContent();
    // Both pointers are reset because their widgets belonged to the cleared content; toggle_ stays
    // null when the new description needs no toggle, which is what hasToggle reports.
    text_ = nullptr;
    toggle_ = nullptr;
    auto *rows = content();
    if (shortDescription_ && !shortDescription_->isEmpty()) {
        auto *brief = new QLabel(*shortDescription_, this);
        brief->setObjectName(QStringLiteral("shortDescription"));
        brief->setWordWrap(true);
        brief->setStyleSheet(QStringLiteral("font-size:12px;font-style:italic;color:%1;").arg(mutedTextColor().name()));
        rows->addWidget(brief);
        rows->addWidget(detailDivider(this));
    }
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("description"));
    text_->setWordWrap(true);
    // Plain text keeps markup characters in a description visible as typed instead of letting the
    // label interpret them.
    text_->setTextFormat(Qt::PlainText);
    text_->setStyleSheet(QStringLiteral("font-size:14px;"));
    rows->addWidget(text_);
    if (descriptionNeedsToggle(description_)) {
        toggle_ = new QPushButton(i18n(expanded_ ? QStringLiteral("product.detail.description.show_less")
                                                 : QStringLiteral("product.detail.description.show_more")),
                                  this);
        toggle_->setObjectName(QStringLiteral("descriptionToggle"));
        toggle_->setFlat(true);
        toggle_->setCursor(Qt::PointingHandCursor);
        toggle_->setStyleSheet(QStringLiteral("color:%1;font-weight:600;border:none;text-align:left;padding:0;")
                                   .arg(primaryColor().name()));
        connect(toggle_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
        rows->addWidget(toggle_, 0, Qt::AlignLeft);
    }
    // The label is still empty at this point; this gives it its first text.
    fitText();
}

// Cuts from the full description each time, not from the text on show, so words return when the
// card grows wider.
void ProductDescriptionSection::fitText() {
    if (!text_) return;
    // The card's width less its side margins: the label itself may not be laid out yet.
    const int width = std::max(this->width() - 32, 1);
    // A card 332 wide leaves 300 for the text, and one 20 wide would give -12, which the lower
    // bound above turns into 1. Expanded text is set whole and needs no measuring.
    text_->setText(expanded_ ? description_ : elideToLines(description_, text_->font(), width, kCollapsedLines));
}

// A new width changes how much fits in four lines, so the cut is made again.
void ProductDescriptionSection::resizeEvent(QResizeEvent *event) {
    ProductDetailCard::resizeEvent(event);
    fitText();
}

} // namespace product

#include "moc_product_info_sections.cpp"
