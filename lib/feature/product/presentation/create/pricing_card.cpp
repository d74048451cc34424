/*
 * Draws the wizard's pricing card in one of two shapes: a variant editor, or three price fields
 * with the coin options. render keeps a copy of the state and calls refresh, which also runs when
 * the input currency changes. Widgets are rebuilt as rarely as possible: the card when the
 * variants flag flips, the price fields when the input currency does; otherwise new values go into
 * the existing ones. Edits leave through the callbacks and return with the next render, and
 * switches are set with their signals blocked so that drawing reports nothing.
 */
#include "feature/product/presentation/create/pricing_card.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/reserved_line.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/number_input.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/data/product_model.h"
#include "feature/product/data/variant_edit_model.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_management_section.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <functional>
#include <tuple>
#include <utility>

namespace product {

namespace pce = product_create_event;

namespace pricing_card_detail {

constexpr QChar kPaymentsGlyph{0xE8A1};  // payment
constexpr QChar kCoinGlyph{0xE263};      // monetization_on

QLabel *textLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

QString mutedStyle(int pixels) {
    return QStringLiteral("color:%1;font-size:%2px;").arg(AppColorScheme::light().onSurfaceVariant.name()).arg(pixels);
}

// A titled line with its switch at the end.
QWidget *switchRow(const QString &titleKey, const QString &subtitleKey, QAbstractButton *toggle, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(i18n(titleKey), QStringLiteral("font-weight:600;"), row));
    texts->addWidget(textLabel(i18n(subtitleKey), mutedStyle(12), row));
    line->addLayout(texts, 1);
    // The switch arrives with another parent; moving it into the row ties its lifetime and
    // visibility to the row.
    toggle->setParent(row);
    // The title is a separate label, so the switch itself has no text that a screen reader could
    // announce.
    toggle->setAccessibleName(i18n(titleKey));
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// A missing key, null and a number stored as text all give nullopt; an integer is returned as a
// double.
std::optional<double> numberAt(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Returns nullopt and not false for a missing flag, because the callers use different defaults:
// coins are off and earning is on.
std::optional<bool> flagAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// One switch of the coin options and the number field shown while it is on.
struct CoinOption {
    // The callbacks made in addCoinOption keep these pointers, not copies of the text, so the
    // strings must live as long as the widgets. String literals do.
    const char *flagKey;
    const char *switchName;
    const char *textKey;    // "product.edit.pricing.<textKey>_title" and "_subtitle"
    const char *numberKey;  // also names the field's "_label" and "_hint" texts
    CFieldKeyboard keyboard;
    std::optional<QString> prefix;
    double fallback;  // stored for an empty field
    // Text the field is built with; refreshCoins then sets the number from the state.
    QString initial;
};

// Builds the switch and its field and wires both to `patch`, each under its own key. Showing or
// hiding the field is left to refreshCoins, which follows the stored flag and not the press
// itself.
std::pair<QAbstractButton *, CField *> addCoinOption(const CoinOption &option, QVBoxLayout *column, QWidget *section,
                                                     const std::function<void(const char *, const Json &)> &patch) {
    const QString texts = QStringLiteral("product.edit.pricing.");
    auto *toggle = new CreateSwitch(QString::fromLatin1(option.switchName), section);
    QObject::connect(toggle, &QAbstractButton::toggled, section,
                     [patch, key = option.flagKey](bool on) { patch(key, on); });
    // The text key "accept_coin" leads to "product.edit.pricing.accept_coin_title" and the
    // matching "_subtitle".
    column->addWidget(switchRow(texts + QLatin1String(option.textKey) + QStringLiteral("_title"),
                                texts + QLatin1String(option.textKey) + QStringLiteral("_subtitle"), toggle, section));
    CFieldOptions options;
    options.label = i18n(texts + QLatin1String(option.numberKey) + QStringLiteral("_label"));
    options.hint = i18n(texts + QLatin1String(option.numberKey) + QStringLiteral("_hint"));
    options.keyboard = option.keyboard;
    options.prefixText = option.prefix;
    options.number = TypedNumberRule{.decimals = option.keyboard == CFieldKeyboard::integer ? 0 : 2};
    // The callback is passed to the constructor before the field's address is known, so it reaches
    // the field through this shared slot. The guarded pointer inside turns null when the field is
    // deleted.
    auto field = std::make_shared<QPointer<CField>>();
    *field = new CField(
        std::move(options), option.initial,
        [patch, key = option.numberKey, fallback = option.fallback, field](const QString &) {
            // Text the field cannot take stays on screen with its message; the wizard keeps its value.
            const TypedNumber read = *field ? (*field)->number()->reading() : TypedNumber{};
            // An emptied field is valid but has no value, so the option's fallback is stored: 0
            // for the coin price, 10 for the earn rate.
            if (read.isValid()) patch(key, read.value.value_or(fallback));
        },
        section);
    CField *made = *field;
    made->setObjectName(QLatin1String(option.numberKey) + QStringLiteral("_field"));
    column->addWidget(made);
    return {toggle, made};
}

// Returns a copy, and an empty object for a missing or malformed entry, so callers can look up and
// assign keys without checking the type.
Json coinConfigOf(const Json &data) {
    const auto it = data.find("coin_config");
    return it != data.end() && it->is_object() ? *it : Json::object();
}

QList<VariantEditModel> variantRowsOf(const Json &data) {
    QList<VariantEditModel> rows;
    const auto it = data.find("variants");
    if (it == data.end() || !it->is_array()) return rows;
    for (const auto &entry : *it) {
        if (!entry.is_object()) continue;
        // Caught per row, so one unreadable entry is logged and left out while the others still
        // appear.
        try {
            rows << VariantEditModel::fromLegacyMap(entry);
        } catch (const std::exception &e) {
            qWarning().noquote() << "[PricingCard] a variant row cannot be read:" << e.what();
        }
    }
    return rows;
}

// Reverse of variantRowsOf, in the same order. Starting from an array makes an empty list come out
// as [] and not as null.
Json variantRowsJson(const QList<VariantEditModel> &rows) {
    Json list = Json::array();
    for (const auto &row : rows) list.push_back(row.toLegacyMap());
    return list;
}

} // namespace pricing_card_detail

using namespace pricing_card_detail;

PricingCard::PricingCard(CreateStepCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)),
      repository_(sl.maybeGet<ProductRepository>()) {
    setObjectName(QStringLiteral("PricingCard"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    currency_ = new PriceInputCurrency(sl.maybeGet<pos::CurrencyRepository>(), this);
    // The currency can change without a new wizard state; refresh then redraws from the state kept
    // by the last render.
    connect(currency_, &PriceInputCurrency::changed, this, &PricingCard::refresh);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });
}

PricingCard::~PricingCard() = default;

void PricingCard::render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) {
    // Copies are kept because refresh and the field callbacks need the state after this call has
    // returned.
    state_ = state;
    fieldErrors_ = fieldErrors;
    rendered_ = true;
    refresh();
}

void PricingCard::refresh() {
    // A currency change may arrive before the first render, when there is neither a state nor a
    // card to update.
    if (!rendered_) return;
    const bool hasVariants = json::boolean(state_.data(), "hasVariants");
    // Building anew for every state would throw away the focus and the text being typed, so it
    // happens just when the flag differs from the one the card was built for.
    if (builtHasVariants_ != hasVariants) buildCard(hasVariants);
    {
        // Without the blocker, showing the state would send "hasVariants" out again as if the user
        // had pressed the switch.
        const QSignalBlocker quiet(variantsSwitch_);
        variantsSwitch_->setChecked(hasVariants);
    }
    // Must follow the same flag as buildCard: the widgets of the other shape do not exist and
    // their pointers are null.
    if (hasVariants) {
        refreshVariants();
    } else {
        refreshPrices();
        refreshCoins();
    }
}

void PricingCard::buildCard(bool hasVariants) {
    // The old card may hold the switch whose signal led here.
    if (card_) {
        // deleteLater acts once control is back in the event loop; hiding keeps the old card from
        // showing beside the new one until then.
        card_->hide();
        card_->deleteLater();
    }
    builtHasVariants_ = hasVariants;
    // All of these pointed into the old card. Clearing them here keeps a later refresh from
    // reaching widgets that are about to be deleted.
    variants_ = nullptr;
    pricesHost_ = nullptr;
    // An empty value equals neither true nor false, so the next refreshPrices builds the fields
    // into the new host.
    builtInRiel_.reset();
    // Drops the field, help line and pill of each price but carries its data key over.
    for (auto &price : prices_) price = PriceField{price.dataKey};
    coinEnabled_ = earnOnCash_ = nullptr;
    coinPrice_ = earnRate_ = nullptr;

    card_ = new CreateCard(i18n(QStringLiteral("product.create.pricing.title")), kPaymentsGlyph,
                           i18n(hasVariants ? QStringLiteral("product.create.pricing.subtitle_has_variants")
                                            : QStringLiteral("product.create.pricing.subtitle_no_variants")),
                           this);
    outer_->addWidget(card_);

    variantsSwitch_ = new CreateSwitch(QStringLiteral("pricingVariantsSwitch"), card_);
    // Set before the signal is connected, so the starting value is not reported as an edit.
    variantsSwitch_->setChecked(hasVariants);
    connect(variantsSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (callbacks_.onUpdate) callbacks_.onUpdate(QStringLiteral("hasVariants"), on);
    });
    card_->addControl(switchRow(QStringLiteral("product.create.pricing.has_variants_title"),
                                QStringLiteral("product.create.pricing.has_variants_subtitle"), variantsSwitch_, card_));

    if (hasVariants) {
        variants_ = new VariantManagementSection({}, card_);
        card_->addControl(variants_);
        return;
    }
    // Stays empty here; refreshPrices fills it straight after, when refresh goes on. A host of its
    // own lets the prices be rebuilt without touching the coin options below.
    pricesHost_ = new QWidget(card_);
    pricesHost_->setObjectName(QStringLiteral("pricingPrices"));
    auto *pricesLayout = new QVBoxLayout(pricesHost_);
    pricesLayout->setContentsMargins(0, 0, 0, 0);
    pricesLayout->setSpacing(12);
    card_->addControl(pricesHost_);
    card_->addControl(buildCoinSection(card_));
}

// Fills the pointers in `price` and returns the widget that holds them. `price` has to be an
// element of prices_ itself, because the selling price is recognised by its address.
QWidget *PricingCard::priceColumn(PriceField &price, const QString &labelKey, bool decimals, QWidget *parent) {
    const PriceInputRule &rule = currency_->rule();
    const QString key = QString::fromLatin1(price.dataKey);
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    price.pill = new CurrencyPill;
    // The pills all switch one shared currency, so pressing any of them changes the three prices
    // together.
    connect(price.pill, &QAbstractButton::clicked, this, &PricingCard::toggleCurrency);
    CFieldOptions options;
    options.label = i18n(labelKey);
    options.keyboard = decimals ? CFieldKeyboard::decimal : CFieldKeyboard::integer;
    options.prefixText = rule.prefix();
    options.suffix = price.pill;
    // Equal minimum and maximum keep the pill at its natural size inside the field.
    options.suffixMinimum = price.pill->sizeHint();
    options.suffixMaximum = price.pill->sizeHint();
    options.number = rule.numberRule();
    // Captures a copy of the rule, so it goes on formatting for the old currency until
    // refreshPrices installs a new formatter.
    options.numberFormat = [rule](double usd) { return rule.format(usd); };
    // The selling price alone is mandatory; the other two may stay empty.
    if (&price == &prices_[0]) {
        options.validator = [self = QPointer<PricingCard>(this)](const QString &text) -> std::optional<QString> {
            if (!self) return std::nullopt;
            const auto usd = self->currency_->rule().parse(text);
            // Empty or unreadable text and an amount of 0 or less all count as missing. The rule
            // is fetched at the time of the check, so the text is read in the currency then in
            // use.
            if (!usd || *usd <= 0) return i18n(QStringLiteral("common.required"));
            return std::nullopt;
        };
    }
    const auto stored = numberAt(state_.data(), price.dataKey);
    price.field = new CField(
        std::move(options), rule.format(stored),
        [this, key](const QString &text) {
            const auto usd = currency_->rule().parse(text);
            // Text that does not parse, including an emptied field, stores null, so the previous
            // price does not linger in the data.
            if (callbacks_.onUpdate) callbacks_.onUpdate(key, usd ? Json(*usd) : Json());
        },
        column);
    price.field->setObjectName(key + QStringLiteral("_field"));
    layout->addWidget(price.field);
    price.help = new QLabel(column);
    price.help->setObjectName(key + QStringLiteral("_help"));
    price.help->setStyleSheet(mutedStyle(12) + QStringLiteral("padding-left:4px;"));
    // The other currency's amount comes and goes as the seller types: its line stays.
    reserveMessageLine(price.help);
    layout->addWidget(price.help);
    return column;
}

void PricingCard::buildPriceFields() {
    // Rebuilt only for another input currency: the prefix and the keyboard change with it.
    QString focusedKey;
    QString focusedText;
    for (const auto &price : prices_) {
        // The fields are about to be deleted, so the focused one leaves its key and raw text
        // behind. On the first build, and after buildCard, the pointers are still null.
        if (price.field && price.field->lineEdit()->hasFocus()) {
            focusedKey = QString::fromLatin1(price.dataKey);
            focusedText = price.field->text();
        }
    }
    auto *layout = pricesHost_->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deleting a layout item does not delete its widget, so both are handled. The widget
            // goes later because the rebuild may have been started by the click of a pill inside
            // it.
            widget->deleteLater();
        }
        delete item;
    }
    builtInRiel_ = currency_->rule().inRiel();
    // The selling price gets a decimal keyboard when the currency allows decimals; the compare and
    // cost prices are given one in either case.
    const bool sellingDecimals = currency_->rule().allowsDecimals();
    layout->addWidget(priceColumn(prices_[0], QStringLiteral("product.edit.pricing.selling_price_label"),
                                  sellingDecimals, pricesHost_));
    auto *pair = new QWidget(pricesHost_);
    auto *pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(12);
    pairLayout->addWidget(priceColumn(prices_[1], QStringLiteral("product.edit.pricing.compare_at_label"), true, pair), 1);
    pairLayout->addWidget(priceColumn(prices_[2], QStringLiteral("product.edit.pricing.cost_price_label"), true, pair), 1);
    layout->addWidget(pair);
    // Typing goes on where it was, in the text as typed.
    for (const auto &price : prices_) {
        if (QString::fromLatin1(price.dataKey) != focusedKey) continue;
        // Raw text and not a formatted number, so a half-typed amount survives. A pill press
        // clears the focus beforehand in toggleCurrency and therefore does not come through here.
        price.field->lineEdit()->setText(focusedText);
        price.field->lineEdit()->setFocus();
    }
}

void PricingCard::refreshPrices() {
    const PriceInputRule &rule = currency_->rule();
    // Also true right after buildCard, which empties builtInRiel_; from here on the field, help
    // and pill pointers of each price are set.
    if (builtInRiel_ != rule.inRiel()) buildPriceFields();
    const bool pillEnabled = currency_->canToggle();
    for (const auto &price : prices_) {
        const auto stored = numberAt(state_.data(), price.dataKey);
        // The rule and the formatter go in before the number, so that the stored amount is shown
        // in the current currency.
        price.field->number()->setRule(rule.numberRule());
        price.field->number()->setFormatter([rule](double usd) { return rule.format(usd); });
        price.field->setNumber(stored);
        const auto help = rule.helpText(stored);
        // No help text clears the label instead of hiding it, which keeps the reserved line in
        // place.
        price.help->setText(help.value_or(QString()));
        price.pill->setCurrency(rule, pillEnabled);
    }
    // Set on every refresh, so the mark also disappears when the tag is no longer among the
    // errors.
    prices_[0].field->setError(fieldErrors_.contains(QStringLiteral("price")));
}

QWidget *PricingCard::buildCoinSection(QWidget *parent) {
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("coinSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(section);
    icon->setPixmap(materialGlyphIcon(kCoinGlyph, QColor(0xFFB300), 20).pixmap(20, 20));
    header->addWidget(icon);
    header->addWidget(
        textLabel(i18n(QStringLiteral("product.edit.pricing.coin_payment_title")), QStringLiteral("font-weight:700;"), section), 1);
    column->addLayout(header);

    const auto patch = [this](const char *key, const Json &value) { patchCoinConfig(key, value); };
    // The initialisers follow the order of CoinOption's members: flag key, switch name, text key,
    // number key, keyboard, prefix, fallback, initial text.
    std::tie(coinEnabled_, coinPrice_) =
        addCoinOption({"coin_enabled", "coinEnabledSwitch", "accept_coin", "coin_price", CFieldKeyboard::integer,
                       QStringLiteral("🪙 "), 0.0, QString()},
                      column, section, patch);
    std::tie(earnOnCash_, earnRate_) =
        addCoinOption({"earn_coins_on_cash", "earnOnCashSwitch", "earn_on_cash", "earn_rate", CFieldKeyboard::decimal,
                       std::nullopt, 10.0, QStringLiteral("10")},
                      column, section, patch);
    return section;
}

void PricingCard::refreshCoins() {
    const Json config = coinConfigOf(state_.data());
    const bool coinEnabled = flagAt(config, "coin_enabled").value_or(false);
    // Earning counts as on, at a rate of 10, until the data says otherwise. The rate must match
    // the fallback and initial text in buildCoinSection. These defaults are shown and not stored.
    const bool earnOnCash = flagAt(config, "earn_coins_on_cash").value_or(true);
    {
        // Both switches are silenced for this block; otherwise setting them would call
        // patchCoinConfig and write the defaults into the data.
        const QSignalBlocker quietCoins(coinEnabled_);
        const QSignalBlocker quietEarn(earnOnCash_);
        coinEnabled_->setChecked(coinEnabled);
        earnOnCash_->setChecked(earnOnCash);
    }
    coinPrice_->setVisible(coinEnabled);
    coinPrice_->setNumber(numberAt(config, "coin_price"));
    earnRate_->setVisible(earnOnCash);
    earnRate_->setNumber(numberAt(config, "earn_rate").value_or(10.0));
}

void PricingCard::patchCoinConfig(const char *key, const Json &value) {
    // onUpdate replaces the whole value of one key, so the full object is sent and not just the
    // change: {"coin_enabled": true} with coin_price 5 goes out holding both keys. Sending the
    // single entry would lose the others.
    Json config = coinConfigOf(state_.data());
    config[key] = value;
    if (callbacks_.onUpdate) callbacks_.onUpdate(QStringLiteral("coin_config"), config);
}

void PricingCard::refreshVariants() {
    const Json &data = state_.data();
    const auto draft = data.find("_draft_product");
    const JsonValue draftJson = draft != data.end() && draft->is_object() ? *draft : Json();
    // This runs for every state, including upload progress, so the draft is parsed again just when
    // its JSON differs. The new JSON is remembered even if parsing fails, which keeps the warning
    // from repeating.
    if (draftJson_ != draftJson) {
        draftJson_ = draftJson;
        // Cleared before the attempt, so a draft that is gone or unreadable leaves no product
        // instead of the previous one.
        draftProduct_.reset();
        if (draftJson->is_object()) {
            try {
                draftProduct_ = ProductModel::fromJson(*draftJson).toEntity();
            } catch (const std::exception &e) {
                qWarning().noquote() << "[PricingCard] the draft product cannot be read:" << e.what();
            }
        }
    }
    const QPointer<PricingCard> self(this);
    VariantManagementInputs inputs;
    inputs.rows = variantRowsOf(data);
    // Before a draft has been saved there is no id, and the editor gets an empty one.
    inputs.productId = state_.draftId.value_or(QString());
    inputs.draftProduct = draftProduct_;
    inputs.repository = repository_;
    // The editor may report after its own requests: only while the card is there.
    inputs.onChanged = [self](QList<VariantEditModel> rows) {
        // The rows go out as the same maps that variantRowsOf reads, so the editor's change comes
        // back unchanged in form with the next state.
        if (self && self->callbacks_.onUpdate) self->callbacks_.onUpdate(QStringLiteral("variants"), variantRowsJson(rows));
    };
    inputs.uploadProgress = state_.variantUploadProgressByLocalId;
    inputs.uploading = state_.variantUploadingByLocalId;
    inputs.uploadFailed = state_.variantUploadFailedByLocalId;
    inputs.onPhoto = [self](QString localId, PickedFile file) {
        // Upload progress, activity and failure are tracked by local id, so a photo without one
        // could not be matched to its row and is dropped.
        if (!self || localId.isEmpty() || !self->callbacks_.send) return;
        self->callbacks_.send(pce::VariantImageUploadRequested{std::move(localId), std::move(file)});
    };
    variants_->setInputs(std::move(inputs));
}

void PricingCard::toggleCurrency() {
    // Every price field takes its text in the new currency, also the one being typed in.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    // Nothing is redrawn here; the currency's changed signal is connected to refresh in the
    // constructor.
    currency_->toggle();
}

} // namespace product

#include "moc_pricing_card.cpp"
