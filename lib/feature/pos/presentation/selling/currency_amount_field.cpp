/*
 * Lets the cashier type an amount in dollars or riel and hands it on in dollars. The
 * currency_amount functions turn dollars into text and back, while the widget reads its own text
 * through reader_, whose rule follows input_ and the rate. Typed text goes from onEdited() to the
 * caller; amounts from the caller come in through update(), which leaves unfinished or unreadable
 * text alone. value_ keeps the amount last given by the caller, not the one typed. After a change,
 * refresh() brings symbols, placeholder and conversion line into step.
 */
#include "feature/pos/presentation/selling/currency_amount_field.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/retranslate.h"
#include "core/widgets/reserved_line.h"
#include "core/widgets/number_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pos {

namespace currency_amount {

bool rielInputAvailable(const CurrencySettingsEntity &settings) { return settings.showsRiel(); }

// Zero, negative, NaN and infinite amounts give an empty text, so the placeholder shows. Riel are
// rounded to whole ones: 2.50 dollars at 4,100 is 10,250.
QString textOfAmount(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings) {
    if (!(usd > 0.0) || !std::isfinite(usd)) return {};
    if (input == SupportedCurrency::usd) return MoneyFormatter::formatNumber(usd, 2).trimmed();
    if (!settings.hasValidUsdToKhrRate()) return {};
    return MoneyFormatter::formatNumber(MoneyFormatter::roundTo(usd * settings.usdToKhrRate, 0), 0);
}

// Drops grouping commas and inner spaces, so "1, 250" reads as 1250 and a text of nothing but
// these counts as blank.
QString figureOf(const QString &text) {
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(','));
    cleaned.remove(QLatin1Char(' '));
    return cleaned;
}

// Blank text is an amount of 0, while nullopt means that no amount can be read, or that riel
// cannot be converted for lack of a valid rate.
std::optional<double> amountOfText(const QString &text, SupportedCurrency input,
                                   const CurrencySettingsEntity &settings) {
    const QString cleaned = figureOf(text);
    if (cleaned.isEmpty()) return 0.0;
    bool ok = false;
    const double number = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    // Amounts are cents: 100,000 ៛ at 4,100 is 24.39, not the unrounded quotient.
    if (input == SupportedCurrency::usd) return MoneyFormatter::roundToCents(number);
    if (!settings.hasValidUsdToKhrRate()) return std::nullopt;
    return MoneyFormatter::roundToCents(settings.convertToUsd(number));
}

// Shows the amount in the currency that is not being typed. It is empty when there is nothing
// above 0 to convert or no riel total for it.
QString conversionLine(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings) {
    if (!(usd > 0.0) || !std::isfinite(usd)) return {};
    if (input == SupportedCurrency::khr) return QStringLiteral("≈ ") + MoneyFormatter::formatUsd(usd);
    const auto riel = settings.khrTotalForUsd(usd);
    if (!riel) return {};
    return QStringLiteral("≈ ") + settings.formatAmount(*riel);
}

} // namespace currency_amount

namespace {

// Dollars use the default rule. For riel, an invalid rate is passed as 0.0 and never as the stored
// figure.
TypedNumberRule cashRuleFor(SupportedCurrency input, const CurrencySettingsEntity &settings) {
    if (input == SupportedCurrency::usd) return {};
    return {.riel = true, .rielPerDollar = settings.hasValidUsdToKhrRate() ? settings.usdToKhrRate : 0.0};
}

} // namespace

// Starts in riel whenever riel input is available. That choice reads settings_, since the
// parameter has been moved from by then, and so needs settings_ to be declared ahead of input_.
CurrencyAmountField::CurrencyAmountField(double value, CurrencySettingsEntity settings,
                                         std::function<void(double)> onChanged, Options options, QWidget *parent)
    : QWidget(parent),
      value_(value),
      settings_(std::move(settings)),
      onChanged_(std::move(onChanged)),
      options_(std::move(options)),
      input_(currency_amount::rielInputAvailable(settings_) ? SupportedCurrency::khr : SupportedCurrency::usd) {
    setObjectName(QStringLiteral("CurrencyAmountField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label_ = new QLabel(options_.label, this);
    label_->setObjectName(QStringLiteral("currencyAmountLabel"));
    label_->setProperty("textRole", QStringLiteral("labelMedium"));
    column->addWidget(label_);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *icon = new QLabel(QStringLiteral("💵"), this);
    row->addWidget(icon);
    prefix_ = new QLabel(this);
    prefix_->setObjectName(QStringLiteral("currencyPrefix"));
    row->addWidget(prefix_);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("currencyAmountEdit"));
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit_->setAccessibleName(options_.label);
    row->addWidget(edit_, 1);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("currencyToggle"));
    row->addWidget(toggle_);
    column->addLayout(row);

    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("currencyConversion"));
    line_->setAlignment(Qt::AlignRight);
    line_->setProperty("textRole", QStringLiteral("bodySmall"));
    reserveMessageLine(line_);
    column->addWidget(line_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("currencyAmountMessage"));
    column->addWidget(message_);

    // Needs the edit and the message label to exist, and has to exist itself before refresh()
    // below, which reads the amount from it.
    reader_ = new NumberInput(edit_, cashRuleFor(input_, settings_), message_);
    connect(reader_, &NumberInput::edited, this, &CurrencyAmountField::onEdited);
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (options_.onSubmitted) options_.onSubmitted();
    });
    connect(toggle_, &QToolButton::clicked, this, &CurrencyAmountField::toggleCurrency);
    setFocusProxy(edit_);
    refresh();
    // Without a label key the label keeps the fixed text from the options, so there is nothing to
    // translate again.
    if (!options_.labelKey.isEmpty()) onLanguageChange(label_, [this] { refresh(); });
}

void CurrencyAmountField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    // Set at once, so hiding and showing the field again does not fill it a second time.
    shownOnce_ = true;
    // After the first frame, as the field's text controller would be filled.
    QTimer::singleShot(0, this, [this] {
        // Text typed before this runs is the cashier's and stays.
        const QString text = currency_amount::textOfAmount(value_, input_, settings_);
        if (!edited_ && edit_->text() != text) reader_->setText(text);
        if (options_.autofocus) edit_->setFocus(Qt::OtherFocusReason);
        refresh();
    });
}

// Each edit ends in one of two reports: a readable amount goes to onChanged_, with blank text as
// 0.0, and anything else to onUnreadable, so the caller does not go on with an outdated amount
// unawares.
void CurrencyAmountField::onEdited() {
    edited_ = true;
    const TypedNumber reading = reader_->reading();
    if (reading.isValid()) {
        if (onChanged_) {
            // The caller redraws from what it is told: its text is the one being typed.
            editing_ = true;
            onChanged_(reading.value.value_or(0.0));
            // While the flag is set, an update() made from inside the callback does not rewrite
            // the text under the cursor.
            editing_ = false;
        }
    } else if (options_.onUnreadable) {
        options_.onUnreadable();
    }
    refresh();
}

void CurrencyAmountField::update(double value, const CurrencySettingsEntity &settings) {
    const bool changed = value != value_ || !(settings == settings_);
    if (!changed) return;
    // Read before the settings change, while the text still counts at the old rate: 41,000 riel at
    // 4,100 is 10 dollars, and that amount is what gets carried over if the rate becomes unusable.
    const auto shown = reader_->value();
    value_ = value;
    settings_ = settings;
    if (input_ == SupportedCurrency::khr && !currency_amount::rielInputAvailable(settings_)) {
        // Riel text cannot be read without a usable rate: carry the amount over into dollars.
        setInput(SupportedCurrency::usd);
        writeAmount(shown.value_or(value_));
        return;
    }
    // The reader needs the new rate before refresh() asks it for the amount to convert.
    reader_->setRule(cashRuleFor(input_, settings_));
    // Text being typed, or that is no amount, stays until the cashier mends it.
    if (!reader_->isEditing() && reader_->isValid() && !editing_) writeAmount(value_);
    else refresh();
}

// Zeroing value_ as well keeps a first fill that is still waiting from writing the old amount, and
// lets update() see that same amount as a change later.
void CurrencyAmountField::clear() {
    value_ = 0.0;
    reader_->setText(QString());
    refresh();
}

// Looks at the text alone, which tells a field left empty from one where 0 was typed.
bool CurrencyAmountField::isBlank() const { return currency_amount::figureOf(edit_->text()).isEmpty(); }
bool CurrencyAmountField::isValid() const { return reader_->isValid(); }
bool CurrencyAmountField::check() { return reader_->check(); }

// The currency and the reader's rule change together, or text would be read in the wrong currency.
// Callers follow up with writeAmount() or refresh() to redraw.
void CurrencyAmountField::setInput(SupportedCurrency input) {
    input_ = input;
    reader_->setRule(cashRuleFor(input_, settings_));
}

void CurrencyAmountField::toggleCurrency() {
    // Focus goes first, so that whatever reacts to losing it has run before the amount is read.
    if (QWidget *focused = window()->focusWidget()) focused->clearFocus();
    const SupportedCurrency other =
        input_ == SupportedCurrency::usd ? SupportedCurrency::khr : SupportedCurrency::usd;
    // Only the way into riel needs a rate; going back to dollars stays possible without one.
    if (other == SupportedCurrency::khr && !currency_amount::rielInputAvailable(settings_)) return;
    // Text that is no amount stays for the cashier to mend, in either currency.
    if (!reader_->isValid()) {
        setInput(other);
        refresh();
        return;
    }
    // Read before setInput(), while the text is still taken in its old currency: 41,000 riel at
    // 4,100 is held as 10 dollars and then written as such.
    const auto amount = reader_->value().value_or(value_);
    setInput(other);
    writeAmount(amount);
}

// Equal text is not set again, but the refresh is still due because the symbol or rate may have
// changed.
void CurrencyAmountField::writeAmount(double usd) {
    const QString text = currency_amount::textOfAmount(usd, input_, settings_);
    if (edit_->text() != text) reader_->setText(text);
    refresh();
}

void CurrencyAmountField::refresh() {
    const bool riel = input_ == SupportedCurrency::khr;
    if (!options_.labelKey.isEmpty()) {
        // The label names the currency symbol, so it is built again on a toggle as well as on a
        // language change, and the accessible name follows it.
        label_->setText(i18n(options_.labelKey, {{QStringLiteral("symbol"), currencySymbol(input_)}}));
        edit_->setAccessibleName(label_->text());
    }
    prefix_->setText(currencySymbol(input_));
    toggle_->setText(currencySymbol(input_) + QStringLiteral(" ⇄"));
    // Stays enabled in riel even without a usable rate, so the cashier can get back to dollars.
    toggle_->setEnabled(currency_amount::rielInputAvailable(settings_) || riel);
    edit_->setPlaceholderText(riel ? QStringLiteral("0") : QStringLiteral("0.00"));
    // Unreadable text counts as 0 here, which leaves the conversion line empty instead of showing
    // an outdated figure.
    const double shown = reader_->isValid() ? reader_->value().value_or(0.0) : 0.0;
    const QString line = currency_amount::conversionLine(shown, input_, settings_);
    line_->setText(line);
}

} // namespace pos

#include "moc_currency_amount_field.cpp"
