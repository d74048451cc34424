/*
 * Shows the price of a product with its discount, margin, coin figures and cost. setProduct()
 * draws at once with the currency settings at hand and then starts an asynchronous read of them.
 * When the read ends, setCurrencySettings() draws again, and currencySettingsApplied() is emitted.
 * Each read carries a ticket from generation_, so a result that a newer setProduct() has overtaken
 * is thrown away.
 */
#include "feature/product/presentation/detail/product_pricing_section.h"

#include "shared/coin_icon.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/services/currency_settings_reader.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace product {

// currency_ has to be in place before setProduct() runs, since that call already starts the first
// read. A null reader is allowed: the card then draws without reading any settings.
ProductPricingSection::ProductPricingSection(const Product &product, std::shared_ptr<CurrencySettingsReader> currency,
                                             QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.pricing")), detail_icon::pricing, parent),
      currency_(std::move(currency)) {
    setObjectName(QStringLiteral("ProductPricingSection"));
    setProduct(product);
}

void ProductPricingSection::setProduct(const Product &product) {
    product_ = product;
    render();
    // Taking the next ticket makes a read still under way outdated. After two quick calls, only
    // the second read may change the card.
    if (currency_) detached(readSettings(generation_.next()), "[ProductPricingSection]");
}

// Draws with the product already stored. It does not emit currencySettingsApplied(); that is left
// to readSettings().
void ProductPricingSection::setCurrencySettings(const pos::CurrencySettingsEntity &settings) {
    settings_ = settings;
    render();
}

QCoro::Task<> ProductPricingSection::readSettings(RequestGeneration::Ticket ticket) {
    // The section may be destroyed while the read is suspended. The guard and the copy of the
    // shared pointer live in the coroutine, so the reader stays alive and the end of the section
    // can be noticed.
    QPointer<ProductPricingSection> self(this);
    auto currency = currency_;
    const auto settings = co_await currency->getSettings();
    // The order matters: generation_ is a member and may be touched only once self is known to be
    // alive.
    if (!self || !generation_.isCurrent(ticket)) co_return;
    setCurrencySettings(settings);
    Q_EMIT currencySettingsApplied();
}

namespace {
QLabel *styledLabel(const QString &text, const QString &style, const char *name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(style);
    return label;
}

// Returns an empty rounded box with a horizontal layout, which callers fill through layout(). The
// selector names the box, because a bare QFrame rule would also reach the labels inside. The
// Maximum width policy keeps the pill from growing beyond its content.
QWidget *goldPill(const QString &name, const QColor &tint, QWidget *parent) {
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:14px;}")
                           .arg(name, cssColor(tint, 0.15), cssColor(tint, 0.5)));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(10, 4, 12, 4);
    line->setSpacing(6);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}
} // namespace

// Uses only product_ and settings_, so it can run at any time and in either order of their
// arrival.
void ProductPricingSection::render() {
    clearContent();
    auto *rows = content();
    const auto block = priceBlock(product_, settings_);
    const QString muted = mutedTextColor().name();

    auto *priceRow = new QWidget(this);
    priceRow->setObjectName(QStringLiteral("priceRow"));
    auto *wrap = new WrapLayout(6, 6, priceRow);
    auto *prices = new QWidget(priceRow);
    auto *priceColumn = new QVBoxLayout(prices);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    priceColumn->setSpacing(2);
    priceColumn->addWidget(styledLabel(block.primary,
                                       QStringLiteral("font-size:28px;font-weight:700;color:%1;").arg(primaryColor().name()),
                                       "pricePrimary", prices));
    // The second price and the rate line are left out when empty, so they take up no space in the
    // column.
    if (!block.secondary.isEmpty())
        priceColumn->addWidget(styledLabel(block.secondary,
                                           QStringLiteral("font-size:13px;font-weight:600;color:%1;").arg(muted),
                                           "priceSecondary", prices));
    if (!block.rateLine.isEmpty())
        priceColumn->addWidget(
            styledLabel(block.rateLine, QStringLiteral("font-size:11px;color:%1;").arg(muted), "priceRate", prices));
    wrap->addWidget(prices);
    // compareAtPrice is dereferenced without a check of its own. This relies on discountPercent()
    // giving a value only when that price is set.
    if (const auto percent = discountPercent(product_)) {
        wrap->addWidget(styledLabel(formatDollars(*product_.compareAtPrice),
                                    QStringLiteral("font-size:16px;color:%1;text-decoration:line-through;").arg(muted),
                                    "compareAtPrice", priceRow));
        wrap->addWidget(discountBadge(*percent, priceRow));
    }
    if (const auto margin = marginPercent(product_)) wrap->addWidget(marginChip(*margin, priceRow));
    rows->addWidget(priceRow);

    if (coinOfferActive(product_)) {
        // The reference relies on coinOfferActive() being true only when coinConfig is set.
        const auto &config = *product_.coinConfig;
        auto *offer = goldPill(QStringLiteral("coinOffer"), QColor(0xFFB300), this);
        offer->layout()->addWidget(new CoinIcon(14, offer));
        offer->layout()->addWidget(styledLabel(plainWholeNumber(config.coinPrice),
                                               QStringLiteral("font-weight:700;color:#8D6E00;border:none;"),
                                               "coinPrice", offer));
        if (config.earnCoinsOnCash)
            offer->layout()->addWidget(styledLabel(
                i18n(QStringLiteral("product.detail.pricing.earn_rate"),
                     {{QStringLiteral("rate"), plainWholeNumber(config.earnRate)}}),
                QStringLiteral("color:#8D6E00;border:none;"), "earnRate", offer));
        rows->addWidget(offer, 0, Qt::AlignLeft);
    }

    // A missing cost, or one of 0 or less, hides the whole group, including the base price, which
    // is shown only next to a cost.
    if (product_.costPrice && *product_.costPrice > 0) {
        rows->addWidget(detailDivider(this));
        auto *figures = new QWidget(this);
        figures->setObjectName(QStringLiteral("costFigures"));
        auto *figureWrap = new WrapLayout(24, 12, figures);
        figureWrap->addWidget(labelValue(i18n(QStringLiteral("product.detail.pricing.cost")),
                                         formatDollars(*product_.costPrice), std::nullopt, figures));
        // The selling price minus the cost: 25 and 10 give a profit of 15.
        figureWrap->addWidget(labelValue(i18n(QStringLiteral("product.detail.pricing.profit")),
                                         formatDollars(product_.sellingPrice - *product_.costPrice), QColor(0x2E7D32),
                                         figures));
        if (product_.basePrice)
            figureWrap->addWidget(labelValue(i18n(QStringLiteral("product.detail.pricing.base")),
                                             formatDollars(*product_.basePrice), std::nullopt, figures));
        rows->addWidget(figures);
    }

    // Independent of the coin offer above, so a product can show both pills. An unset flag counts
    // as not eligible.
    if (product_.coinEligible.value_or(false)) {
        auto *eligible = goldPill(QStringLiteral("coinEligible"), QColor(0xFFC107), this);
        eligible->layout()->addWidget(new CoinIcon(14, eligible));
        const QString text =
            product_.coinDiscountRate
                ? i18n(QStringLiteral("product.detail.pricing.coin_eligible_discount"),
                       {{QStringLiteral("pct"), MoneyFormatter::formatNumber(*product_.coinDiscountRate * 100.0, 0)}})
                : i18n(QStringLiteral("product.detail.pricing.coin_eligible"));
        eligible->layout()->addWidget(
            styledLabel(text, QStringLiteral("color:#8D6E00;font-weight:600;border:none;"), "coinEligibleText", eligible));
        rows->addWidget(eligible, 0, Qt::AlignLeft);
    }
}

} // namespace product

#include "moc_product_pricing_section.cpp"
