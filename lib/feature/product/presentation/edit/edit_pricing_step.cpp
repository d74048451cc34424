/*
 * Draws the pricing step from its own copy of the edit data and sends each change out through
 * update(). Amounts are stored in dollars; one shared PriceInputCurrency holds the rule that turns
 * them into field text and back, so switching it affects the five price fields together. New data
 * enters by render(), which redraws labels, preview and switches but leaves typed text alone,
 * while currencyChanged() is the path that rewrites the price texts. Coin settings live in one
 * nested map, which patchCoinConfig() replaces whole, first locally and then through update().
 */
#include "feature/product/presentation/edit/edit_pricing_step.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/number_input.h"
#include "core/widgets/reserved_line.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/product_edit_data.h"
#include "feature/product/presentation/widgets/product_card_values.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace edit_pricing_detail {

namespace look = create_look;

constexpr QChar kEditPaymentsGlyph{0xEF63};  // payments
constexpr QChar kEditCoinGlyph{0xE263};      // monetization_on
constexpr QChar kTokenGlyph{0xEA25};     // token
constexpr QChar kPercentGlyph{0xEB58};   // percent

QString pricingName(const char *key, const char *suffix = "") {
    return QStringLiteral("edit_pricing_") + QLatin1String(key) + QLatin1String(suffix);
}

QString editMutedStyle(int pixels) {
    return QStringLiteral("color: %1; font-size: %2px; background: transparent;")
        .arg(look::css(look::colors().onSurfaceVariant))
        .arg(pixels);
}

QLabel *styledLabel(const QString &text, const QString &style, const QString &name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

// The title (and the line under it) with the switch at the row's end.
QWidget *switchRow(const char *titleKey, const char *subtitleKey, QAbstractButton *toggle, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = i18n(QLatin1String(titleKey));
    auto *heading = styledLabel(title, QStringLiteral("font-weight: 600; background: transparent;"), QString(), row);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    if (subtitleKey) {
        auto *sub = styledLabel(i18n(QLatin1String(subtitleKey)), editMutedStyle(12), QString(), row);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    // The switch was made as a child of another widget and moves into the row here. The title is a
    // separate label, so the switch takes the same text as its accessible name.
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Reads an amount only when the entry is a number. A missing key, null or a string gives no value,
// which stays distinct from a stored 0.
std::optional<double> priceAt(const Json &data, const char *key) {
    const auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// How a field shows a stored number before the settings are known: the digits without grouping.
QString plainText(std::optional<double> value, int decimals) {
    // Only a missing or non-finite amount gives empty text; a stored 0 is still written out.
    if (!value || !std::isfinite(*value)) return {};
    return MoneyFormatter::formatNumber(*value, decimals).remove(QLatin1Char(','));
}

// Returns a copy, so changing it leaves the edit data alone. A missing or non-object entry gives
// an empty object, which lets callers look up and add keys without testing the type.
Json editCoinConfigOf(const Json &data) {
    const auto it = data.find("coin_config");
    return it != data.end() && it->is_object() ? *it : Json::object();
}

// A value of another type, such as 1 or the text true, counts as missing and gives the fallback.
bool flagOr(const Json &config, const char *key, bool fallback) {
    const auto it = config.find(key);
    return it != config.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Goes into the coin map when that has no rate, and is used when the rate field is emptied.
// buildCoinCard() shows the same figure as the literal text 10, so the two have to change
// together.
constexpr double kDefaultEarnRate = 10.0;

} // namespace edit_pricing_detail

using namespace edit_pricing_detail;

EditStep *createPricingEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new PricingEditStep(std::move(context), editData, parent);
}

PricingEditStep::PricingEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent), editData_(editData) {
    setObjectName(QStringLiteral("editPricingStep"));
    // The read may finish at once; the first redraw below catches up with it.
    currency_ = new PriceInputCurrency(sl.maybeGet<pos::CurrencyRepository>(), this);

    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // priceCell() asks currency_ for its symbol and number rule, so the currency object has to
    // exist before this card is built.
    scroll->add(buildPricesCard());
    previewHost_ = new QWidget(this);
    previewHost_->setObjectName(QStringLiteral("edit_pricing_preview_host"));
    (new QVBoxLayout(previewHost_))->setContentsMargins(0, 0, 0, 0);
    // Starts hidden because refreshPreview() returns before it sets the visibility whenever its
    // inputs equal the ones last drawn.
    previewHost_->hide();
    scroll->add(previewHost_);
    scroll->add(buildCoinCard());

    connect(currency_, &PriceInputCurrency::changed, this, &PricingEditStep::currencyChanged);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });
    // wasLoaded_ is still false here, so settings that were already read count as just loaded and
    // the price texts are rewritten. The call also fills the price labels and the preview.
    currencyChanged();
    refreshVariantPrices();
    refreshCoins();
}

PricingEditStep::~PricingEditStep() = default;

// Redraws what is derived from the data except the text in the fields, so a redraw caused by the
// seller's own typing does not reformat the number under the cursor.
void PricingEditStep::render(const Json &editData) {
    editData_ = editData;
    refreshVariantPrices();
    refreshPrices();
    refreshPreview();
    refreshCoins();
}

// The price fields are only hidden when there are variants, so the pointers in prices_ stay valid
// for the other refresh methods.
void PricingEditStep::refreshVariantPrices() {
    const auto range = editDataVariantRange(*editData_);
    // Sold in variants, the product has no price of its own to type here.
    priceRows_->setVisible(!range);
    variantPrices_->setVisible(range.has_value());
    if (range)
        variantPrices_->setText(i18n(QStringLiteral("product.edit.pricing.variant_prices"),
                                     {{QStringLiteral("prices"), card_values::rangeText(*range, &MoneyFormatter::formatUsd)}}));
}

QWidget *PricingEditStep::buildPricesCard() {
    auto *card = new CreateCard(i18n(QStringLiteral("product.edit.pricing.core_title")), kEditPaymentsGlyph, QString(), this);
    card->setObjectName(QStringLiteral("edit_pricing_core_card"));
    rateLine_ = styledLabel(QString(), QStringLiteral("font-size: 12pt; font-weight: 600; background: transparent;"),
                            QStringLiteral("edit_pricing_rate"), card);
    card->addControl(rateLine_);
    variantPrices_ = styledLabel(QString(), editMutedStyle(14), QStringLiteral("edit_pricing_variant_prices"), card);
    variantPrices_->setWordWrap(true);
    card->addControl(variantPrices_);
    priceRows_ = new QWidget(card);
    auto *rows = new QVBoxLayout(priceRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    card->addControl(priceRows_);
    // Selling and compare-at, cost and base side by side; wholesale across the card.
    for (std::size_t first = 0; first < prices_.size(); first += 2) {
        // With five prices, first takes 0, 2 and 4: the rows hold 0 and 1, 2 and 3, then 4 alone,
        // since min(6, 5) ends the last row early.
        auto *row = new QWidget(priceRows_);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        for (std::size_t i = first; i < std::min(first + 2, prices_.size()); ++i)
            line->addWidget(priceCell(prices_[i], row), 1, Qt::AlignTop);
        rows->addWidget(row);
    }
    return card;
}

// Fills the widget pointers of the given entry, so price has to be the element of prices_ itself
// and not a copy; the refresh methods find the widgets through that array.
QWidget *PricingEditStep::priceCell(PriceField &price, QWidget *parent) {
    const QString key = QString::fromLatin1(price.key);
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    price.pill = new CurrencyPill;
    // The pills all switch the one shared currency, so pressing any of them changes every price
    // field.
    connect(price.pill, &QAbstractButton::clicked, this, &PricingEditStep::toggleInputCurrency);
    CFieldOptions options;
    options.label = i18n(QLatin1String(price.labelKey));
    options.keyboard = CFieldKeyboard::decimal;
    options.prefixText = currency_->rule().symbol();
    options.suffix = price.pill;
    options.suffixMinimum = price.pill->sizeHint();
    options.suffixMaximum = price.pill->sizeHint();
    options.number = currency_->rule().numberRule();
    // The formatter lives in the field, which this step owns.
    options.numberFormat = [this](double usd) { return currency_->rule().format(usd); };
    // Only the first entry, the selling price, is required; the test compares addresses. Text that
    // does not parse and amounts of 0 or less both give the required message.
    if (&price == &prices_.front()) {
        options.validator = [this](const QString &text) -> std::optional<QString> {
            const auto usd = currency_->rule().parse(text);
            if (usd && *usd > 0) return std::nullopt;
            return i18n(QStringLiteral("common.required"));
        };
    }
    price.field = new CField(
        std::move(options), plainText(priceAt(*editData_, price.key), 2),
        [this, key](const QString &text) {
            // parse() returns dollars whichever currency is being typed. Text without a readable
            // amount is written as null, not 0. editData_ is not touched here: the help line and
            // the preview follow when render() brings the new data.
            const auto usd = currency_->rule().parse(text);
            update(key, usd ? Json(*usd) : Json());
        },
        cell);
    price.field->setObjectName(pricingName(price.key));
    // The field makes its prefix once; the input currency changes it later.
    price.prefix = price.field->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"));
    column->addWidget(price.field);
    price.help = styledLabel(QString(), editMutedStyle(12) + QStringLiteral("padding-left: 4px;"),
                             pricingName(price.key, "_help"), cell);
    // The other currency's amount comes and goes as the seller types: its line stays.
    reserveMessageLine(price.help);
    column->addWidget(price.help);
    return cell;
}

QWidget *PricingEditStep::buildCoinCard() {
    auto *card = new CreateCard(i18n(QStringLiteral("product.edit.pricing.coin_payment_title")), kEditCoinGlyph, QString(), this);
    card->setObjectName(QStringLiteral("edit_pricing_coin_card"));
    const Json config = editCoinConfigOf(*editData_);

    const auto toggleFor = [card](const char *key, const char *title, const char *subtitle) {
        auto *toggle = new CreateSwitch(pricingName(key, "_switch"), card);
        card->addControl(switchRow(title, subtitle, toggle, card));
        return toggle;
    };
    const auto numberField = [card](const char *key, QChar icon, CFieldKeyboard keyboard, QString text,
                                    double fallback, std::function<void(double)> patch) {
        // One key gives both the texts and the object name: coin_price leads to
        // product.edit.pricing.coin_price_label, its _hint twin and edit_pricing_coin_price.
        const QString texts = QStringLiteral("product.edit.pricing.") + QLatin1String(key);
        CFieldOptions options;
        options.label = i18n(texts + QStringLiteral("_label"));
        options.hint = i18n(texts + QStringLiteral("_hint"));
        options.keyboard = keyboard;
        options.prefixIcon = icon;
        options.number = TypedNumberRule{.decimals = keyboard == CFieldKeyboard::integer ? 0 : 2};
        // The callback needs the field, yet has to be passed to its constructor. It shares this
        // holder, which is filled once the constructor returns; the guarded pointer inside is null
        // before that and after the field is gone.
        auto field = std::make_shared<QPointer<CField>>();
        *field = new CField(
            std::move(options), std::move(text),
            [patch = std::move(patch), fallback, field](const QString &) {
                // Text the field cannot take keeps its message and leaves the stored value alone.
                const TypedNumber read = *field ? (*field)->number()->reading() : TypedNumber{};
                // A valid reading without a number stores the fallback: 0 for the coin price, 10
                // for the earn rate.
                if (read.isValid()) patch(read.value.value_or(fallback));
            },
            card);
        (*field)->setObjectName(pricingName(key));
        return field->data();
    };

    cashEnabled_ = toggleFor("cash_enabled", "product.edit.pricing.accept_cash_title", nullptr);
    // Uses clicked, which setChecked() does not send. That lets refreshCoins() set the switches
    // without writing the same value back, as toggled would do.
    connect(cashEnabled_, &QAbstractButton::clicked, this, [this](bool on) { patchCoinConfig("cash_enabled", on); });
    card->addControl(detailDivider(card));

    coinEnabled_ = toggleFor("coin_enabled", "product.edit.pricing.accept_coin_title",
                             "product.edit.pricing.accept_coin_subtitle");
    // Accepting coins is kept in two entries, the nested coin_enabled and the top-level
    // coin_eligible, and both have to be written to stay in step.
    connect(coinEnabled_, &QAbstractButton::clicked, this, [this](bool on) {
        patchCoinConfig("coin_enabled", on);
        update(QStringLiteral("coin_eligible"), on);
    });
    coinOnly_ = new QWidget(card);
    auto *coinColumn = new QVBoxLayout(coinOnly_);
    coinColumn->setContentsMargins(0, 0, 0, 0);
    coinColumn->setSpacing(14);
    coinPrice_ = numberField("coin_price", kTokenGlyph, CFieldKeyboard::integer,
                             plainText(priceAt(config, "coin_price"), 0), 0.0,
                             [this](double coins) { patchCoinConfig("coin_price", coins); });
    coinColumn->addWidget(coinPrice_);
    earnOnCoin_ = new CreateSwitch(pricingName("earn_coins_on_coin", "_switch"), coinOnly_);
    coinColumn->addWidget(switchRow("product.edit.pricing.earn_on_coin_title",
                                    "product.edit.pricing.earn_on_coin_subtitle", earnOnCoin_, coinOnly_));
    connect(earnOnCoin_, &QAbstractButton::clicked, this,
            [this](bool on) { patchCoinConfig("earn_coins_on_coin", on); });
    card->addControl(coinOnly_);
    card->addControl(detailDivider(card));

    earnOnCash_ = toggleFor("earn_coins_on_cash", "product.edit.pricing.earn_on_cash_title",
                            "product.edit.pricing.earn_on_cash_subtitle");
    connect(earnOnCash_, &QAbstractButton::clicked, this,
            [this](bool on) { patchCoinConfig("earn_coins_on_cash", on); });
    const auto rate = priceAt(config, "earn_rate");
    earnRate_ = numberField("earn_rate", kPercentGlyph, CFieldKeyboard::decimal,
                            rate ? plainText(rate, 0) : QStringLiteral("10"), kDefaultEarnRate,
                            [this](double earn) { patchCoinConfig("earn_rate", earn); });
    card->addControl(earnRate_);
    return card;
}

// Works out what happened by comparing the loaded and saving flags with those of the last call.
// While a new currency is being saved the texts stay; the call that finds saving false again
// rewrites them. That test reads only the flag, not how the save ended. Labels and preview are
// redrawn on every call.
void PricingEditStep::currencyChanged() {
    // The texts follow the settings once they are read and once a new input currency is stored;
    // in between the seller's text stays as typed.
    const bool justLoaded = currency_->isLoaded() && !wasLoaded_;
    const bool justStored = wasSaving_ && !currency_->isSaving();
    wasLoaded_ = currency_->isLoaded();
    wasSaving_ = currency_->isSaving();
    if (justLoaded || justStored) rewritePriceTexts();
    refreshPrices();
    refreshPreview();
}

// Each text is made from the stored dollars, not converted from the text on screen.
void PricingEditStep::rewritePriceTexts() {
    const PriceInputRule &rule = currency_->rule();
    for (const auto &price : prices_) {
        // The rule goes in first, so the new text meets the rule it was formatted for.
        price.field->number()->setRule(rule.numberRule());
        price.field->number()->setText(rule.format(priceAt(*editData_, price.key)));
    }
}

void PricingEditStep::refreshPrices() {
    const PriceInputRule &rule = currency_->rule();
    const auto &settings = rule.settings();
    // An unusable rate hides the line. A rate of 4100 is written as 4100, because plainText()
    // takes the grouping out.
    rateLine_->setVisible(settings.hasValidUsdToKhrRate());
    if (settings.hasValidUsdToKhrRate())
        rateLine_->setText(QStringLiteral("Rate: 1 USD = ") + plainText(settings.usdToKhrRate, 0) +
                           QStringLiteral(" ៛"));
    const bool canToggle = currency_->canToggle();
    for (const auto &price : prices_) {
        if (price.prefix) price.prefix->setText(rule.symbol());
        price.pill->setCurrency(rule, canToggle);
        const auto help = rule.helpText(priceAt(*editData_, price.key));
        // Without a help text the label is emptied but not hidden, which keeps its reserved line.
        price.help->setText(help.value_or(QString()));
    }
}

// Rebuilds the panel from the stored data, or removes it when there is no selling price. With
// variants the range takes the place of the selling price, and compare-at and cost are dropped, so
// neither the discount badge nor the margin chip appears.
void PricingEditStep::refreshPreview() {
    const Json &data = *editData_;
    const auto range = editDataVariantRange(data);
    const auto selling = range ? std::optional<double>(range->min) : priceAt(data, "selling_price");
    const auto compareAt = range ? std::nullopt : priceAt(data, "compare_at_price");
    const auto cost = range ? std::nullopt : priceAt(data, "cost_price");
    // Without variants both ends are the selling price, so a single price and a range share one
    // way of formatting.
    const PriceRange shownRange = range.value_or(PriceRange{selling.value_or(0.0), selling.value_or(0.0)});
    const PriceInputRule &rule = currency_->rule();
    const auto &settings = rule.settings();
    const bool rielLine = settings.showsRiel() && rule.inRiel();
    Json inputs;
    // Holds the values the panel is drawn from and stays null without a selling price. A value
    // newly drawn in the panel has to be added here, or a change in it alone would not redraw the
    // panel.
    if (selling) {
        inputs = {{"selling", *selling},
                  {"compare_at", compareAt ? Json(*compareAt) : Json()},
                  {"cost", cost ? Json(*cost) : Json()},
                  {"highest", shownRange.max},
                  {"riel", rielLine ? Json{settings.usdToKhrRate, settings.khrRoundingStep} : Json()}};
    }
    if (*shownPreview_ == inputs) return;
    shownPreview_ = inputs;
    // Deleting the panel also takes it out of the host's layout, and deleting null on the first
    // run does nothing.
    delete preview_;
    preview_ = nullptr;
    previewHost_->setVisible(selling.has_value());
    if (!selling) return;

    auto *panel = new QFrame(previewHost_);
    preview_ = panel;
    panel->setObjectName(QStringLiteral("edit_pricing_preview"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QFrame#edit_pricing_preview { background: %1; border: 1px solid %2; "
                                        "border-radius: 12px; }")
                             .arg(look::css(look::colors().surfaceContainerLow), look::css(look::colors().outlineVariant)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    column->addWidget(styledLabel(QStringLiteral("Preview"), editMutedStyle(12), QStringLiteral("edit_pricing_preview_caption"), panel));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(styledLabel(card_values::rangeText(shownRange, &MoneyFormatter::formatUsd),
                               QStringLiteral("color: %1; font-size: 26px; font-weight: 700; background: transparent;")
                                   .arg(look::css(look::colors().primary)),
                               QStringLiteral("edit_pricing_preview_price"), panel),
                   0, Qt::AlignVCenter);
    // An equal or lower compare-at price gives neither a struck-out price nor a badge. The check
    // above 0 also keeps the division below valid.
    if (compareAt && *compareAt > 0 && *selling < *compareAt) {
        row->addWidget(styledLabel(MoneyFormatter::formatUsd(*compareAt),
                                   editMutedStyle(15) + QStringLiteral("text-decoration: line-through;"),
                                   QStringLiteral("edit_pricing_preview_compare_at"), panel),
                       0, Qt::AlignVCenter);
        // A price of 15 against 20 gives (1 - 0.75) * 100 = 25, so the badge gets 25.
        const double saving = (1.0 - *selling / *compareAt) * 100.0;
        row->addWidget(discountBadge(static_cast<int>(MoneyFormatter::roundTo(saving, 0)), panel), 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // Margin is taken on the selling price, not on the cost: 20 with a cost of 15 gives 5 / 20 *
    // 100 = 25. A cost above the price gives a negative figure, and the chip is still added.
    if (cost && *cost > 0 && *selling > 0)
        row->addWidget(marginChip((*selling - *cost) / *selling * 100.0, panel), 0, Qt::AlignVCenter);
    column->addLayout(row);
    // Needs both settings that show riel and a seller typing in riel. The range itself stays in
    // dollars; amounts are converted inside the formatter.
    if (rielLine)
        column->addWidget(styledLabel(card_values::rangeText(shownRange,
                                                             [&settings](double usd) {
                                                                 return settings.formatAmount(settings.rielForUsd(usd));
                                                             }),
                                      editMutedStyle(13) + QStringLiteral("font-weight: 600;"),
                                      QStringLiteral("edit_pricing_preview_riel"), panel));
    previewHost_->layout()->addWidget(panel);
}

// Without stored flags, cash is accepted and earns coins, while coin payment is off. The texts of
// the coin price and rate fields are left as typed.
void PricingEditStep::refreshCoins() {
    const Json config = editCoinConfigOf(*editData_);
    cashEnabled_->setChecked(flagOr(config, "cash_enabled", true));
    const bool coinOn = flagOr(config, "coin_enabled", false);
    coinEnabled_->setChecked(coinOn);
    coinOnly_->setVisible(coinOn);
    earnOnCoin_->setChecked(flagOr(config, "earn_coins_on_coin", false));
    const bool earnOnCash = flagOr(config, "earn_coins_on_cash", true);
    earnOnCash_->setChecked(earnOnCash);
    earnRate_->setVisible(earnOnCash);
}

// Changes one entry but sends the whole map, as coin_config is updated as one field. Starting from
// no map, switching coins on stores earn_rate 10 and coin_enabled true.
void PricingEditStep::patchCoinConfig(const char *key, const Json &value) {
    Json config = editCoinConfigOf(*editData_);
    if (!config.contains("earn_rate")) config["earn_rate"] = kDefaultEarnRate;
    config[key] = value;
    // Drawn from this map at once, and a second change before the wizard's redraw builds on it.
    Json data = *editData_;
    data["coin_config"] = config;
    // Stored before update(), which may lead straight back into render(): assigning afterwards
    // would put this older copy over the newer data.
    editData_ = std::move(data);
    update(QStringLiteral("coin_config"), config);
    refreshCoins();
}

void PricingEditStep::toggleInputCurrency() {
    // The field being typed in takes its text in the new currency like the others.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    // Texts are not changed here; currencyChanged() rewrites them once the save has ended.
    currency_->toggle();
}

} // namespace product

#include "moc_edit_pricing_step.cpp"
