#include "feature/pos/presentation/selling/currency_amount_field.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/retranslate.h"
#include "core/widgets/reserved_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace pos {

namespace currency_amount {

namespace {

// Digits as a whole number; none beyond the signed 64-bit range.
std::optional<qint64> wholeNumber(const QString &digits) {
    if (digits.isEmpty()) return qint64{0};
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString grouped(qint64 value) { return MoneyFormatter::formatNumber(static_cast<double>(value), 0); }

} // namespace

bool rielInputAvailable(const CurrencySettingsEntity &settings) { return settings.showsRiel(); }

QString textOfAmount(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings) {
    if (!(usd > 0.0) || !std::isfinite(usd)) return {};
    if (input == SupportedCurrency::usd) return MoneyFormatter::formatNumber(usd, 2).trimmed();
    if (!settings.hasValidUsdToKhrRate()) return {};
    return MoneyFormatter::formatNumber(MoneyFormatter::roundTo(usd * settings.usdToKhrRate, 0), 0);
}

QString figureOf(const QString &text) {
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(','));
    cleaned.remove(QLatin1Char(' '));
    return cleaned;
}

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

QString conversionLine(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings) {
    if (!(usd > 0.0) || !std::isfinite(usd)) return {};
    if (input == SupportedCurrency::khr) return QStringLiteral("≈ ") + MoneyFormatter::formatUsd(usd);
    const auto riel = settings.khrTotalForUsd(usd);
    if (!riel) return {};
    return QStringLiteral("≈ ") + settings.formatAmount(*riel);
}

} // namespace currency_amount

QString CurrencyAmountTextInputFormatter::format(const QString &oldText, const QString &newText) const {
    if (newText.isEmpty()) return {};
    static const QRegularExpression kNotAmount(QStringLiteral("[^0-9.]"));
    QString kept = newText;
    kept.remove(kNotAmount);
    if (kept.isEmpty()) return {};
    if (input_ == SupportedCurrency::khr) {
        kept.remove(QLatin1Char('.'));
        if (kept.isEmpty()) return oldText;
        const auto whole = currency_amount::wholeNumber(kept);
        if (!whole) return oldText;
        return currency_amount::grouped(*whole);
    }
    const QStringList pieces = kept.split(QLatin1Char('.'));
    const auto whole = currency_amount::wholeNumber(pieces.first().isEmpty() ? QStringLiteral("0") : pieces.first());
    if (!whole) return oldText;
    QString text = currency_amount::grouped(*whole);
    if (pieces.size() > 1) text += QLatin1Char('.') + pieces.mid(1).join(QString()).left(2);
    return text;
}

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

    connect(edit_, &QLineEdit::textEdited, this, &CurrencyAmountField::onEdited);
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (options_.onSubmitted) options_.onSubmitted();
    });
    connect(toggle_, &QToolButton::clicked, this, &CurrencyAmountField::toggleCurrency);
    setFocusProxy(edit_);
    refresh();
    if (!options_.labelKey.isEmpty()) onLanguageChange(label_, [this] { refresh(); });
}

void CurrencyAmountField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // After the first frame, as the field's text controller would be filled.
    QTimer::singleShot(0, this, [this] {
        // Text typed before this runs is the cashier's and stays.
        const QString text = currency_amount::textOfAmount(value_, input_, settings_);
        if (!edited_ && edit_->text() != text) edit_->setText(text);
        lastText_ = edit_->text();
        if (options_.autofocus) edit_->setFocus(Qt::OtherFocusReason);
        refresh();
    });
}

void CurrencyAmountField::onEdited(const QString &text) {
    edited_ = true;
    const CurrencyAmountTextInputFormatter formatter(input_, Localization::instance().languageCode());
    const QString formatted = formatter.format(lastText_, text);
    if (formatted != text) edit_->setText(formatted);
    edit_->setCursorPosition(int(formatted.size()));
    lastText_ = formatted;
    // Nothing leaves a text handler: an amount that cannot be read is simply not reported.
    std::optional<double> amount;
    try {
        amount = currency_amount::amountOfText(formatted, input_, settings_);
    } catch (const std::exception &) {
        amount.reset();
    }
    if (amount && onChanged_) {
        // The caller redraws from what it is told: its text is the one being typed.
        editing_ = true;
        onChanged_(*amount);
        editing_ = false;
    }
    refresh();
}

void CurrencyAmountField::update(double value, const CurrencySettingsEntity &settings) {
    const bool changed = value != value_ || !(settings == settings_);
    if (!changed) return;
    const auto shown = currency_amount::amountOfText(edit_->text(), input_, settings_);
    value_ = value;
    settings_ = settings;
    if (input_ == SupportedCurrency::khr && !currency_amount::rielInputAvailable(settings_)) {
        // Riel text cannot be read without a usable rate: carry the amount over into dollars.
        input_ = SupportedCurrency::usd;
        writeAmount(shown.value_or(value_));
        return;
    }
    if (!edit_->hasFocus() && !editing_) writeAmount(value_);
    else refresh();
}

bool CurrencyAmountField::isBlank() const { return currency_amount::figureOf(edit_->text()).isEmpty(); }

void CurrencyAmountField::toggleCurrency() {
    if (QWidget *focused = window()->focusWidget()) focused->clearFocus();
    const SupportedCurrency other =
        input_ == SupportedCurrency::usd ? SupportedCurrency::khr : SupportedCurrency::usd;
    if (other == SupportedCurrency::khr && !currency_amount::rielInputAvailable(settings_)) return;
    const auto amount = currency_amount::amountOfText(edit_->text(), input_, settings_).value_or(value_);
    input_ = other;
    writeAmount(amount);
}

void CurrencyAmountField::writeAmount(double usd) {
    const QString text = currency_amount::textOfAmount(usd, input_, settings_);
    if (edit_->text() != text) edit_->setText(text);
    lastText_ = edit_->text();
    refresh();
}

void CurrencyAmountField::refresh() {
    const bool riel = input_ == SupportedCurrency::khr;
    if (!options_.labelKey.isEmpty()) {
        label_->setText(i18n(options_.labelKey, {{QStringLiteral("symbol"), currencySymbol(input_)}}));
        edit_->setAccessibleName(label_->text());
    }
    prefix_->setText(currencySymbol(input_));
    toggle_->setText(currencySymbol(input_) + QStringLiteral(" ⇄"));
    toggle_->setEnabled(currency_amount::rielInputAvailable(settings_) || riel);
    edit_->setPlaceholderText(riel ? QStringLiteral("0") : QStringLiteral("0.00"));
    const double shown = currency_amount::amountOfText(edit_->text(), input_, settings_).value_or(value_);
    const QString line = currency_amount::conversionLine(shown, input_, settings_);
    line_->setText(line);
}

} // namespace pos

#include "moc_currency_amount_field.cpp"
