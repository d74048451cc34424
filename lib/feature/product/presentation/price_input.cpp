/*
 * Converts between stored dollar amounts and the text of a price field, and keeps the choice of
 * typing in dollars or riel. PriceInputRule does the conversions from one set of currency settings
 * and is replaced whole when they change. PriceInputCurrency holds the current rule, loads the
 * settings once, and switches optimistically: the new rule is announced first, then stored, and
 * put back if storing fails. CurrencyPill only paints the symbol and state it is given.
 */
#include "feature/product/presentation/price_input.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "feature/pos/domain/currency_repository.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <exception>

namespace product {

namespace price_input_detail {

// The one formatter's digits without its grouping: what a field shows and reads back.
QString plainNumber(double value, int decimals) {
    // With two decimals 1234.5 is grouped as "1,234.50" and leaves here as "1234.50".
    return MoneyFormatter::formatNumber(value, decimals).remove(QLatin1Char(','));
}

// No amount, zero and negative amounts all count as nothing to show; NaN fails the comparison as
// well.
bool aboveZero(std::optional<double> usd) { return usd && *usd > 0; }

constexpr QChar kSwapGlyph{0xE8D4};  // swap_horiz

} // namespace price_input_detail

using namespace price_input_detail;

// --- PriceInputRule ---

QString PriceInputRule::format(std::optional<double> usd) const {
    if (!aboveZero(usd)) return {};
    if (!inRiel()) return plainNumber(*usd, 2);
    // Without a usable rate there is no riel figure to give, so the field stays empty instead of
    // showing the dollar number as riel.
    if (!settings_.hasValidUsdToKhrRate()) return {};
    return plainNumber(settings_.rielForUsd(*usd), 0);
}

std::optional<double> PriceInputRule::parse(const QString &text) const { return read(text).value; }

TypedNumberRule PriceInputRule::numberRule() const {
    TypedNumberRule rule;
    rule.riel = inRiel();
    rule.decimals = rule.riel ? 0 : 2;
    // The rate is passed on only when riel are typed and it is usable; otherwise it is 0.
    rule.rielPerDollar = rule.riel && settings_.hasValidUsdToKhrRate() ? settings_.usdToKhrRate : 0.0;
    return rule;
}

QString PriceInputRule::rateText() const {
    return QStringLiteral("  (1 USD = ") + MoneyFormatter::formatNumber(settings_.usdToKhrRate, 0) +
           QStringLiteral(" ៛)");
}

std::optional<QString> PriceInputRule::helpText(std::optional<double> usd) const {
    if (!aboveZero(usd)) return std::nullopt;
    // The stored amount is already in dollars, so only the riel case below needs a conversion.
    if (inRiel()) return MoneyFormatter::formatUsd(*usd) + rateText();
    if (!rielAvailable()) return std::nullopt;
    return settings_.formatAmount(settings_.rielForUsd(*usd)) + rateText();
}

QString PriceInputRule::prefix() const { return symbol() + QLatin1Char(' '); }

QString PriceInputRule::symbol() const {
    return pos::currencySymbol(inRiel() ? pos::SupportedCurrency::khr : pos::SupportedCurrency::usd);
}

// --- PriceInputCurrency ---

QString PriceInputCurrency::invalidRateMessage() { return QStringLiteral("Invalid USD → KHR exchange rate."); }

PriceInputCurrency::PriceInputCurrency(std::shared_ptr<pos::CurrencyRepository> repository, QObject *parent)
    : QObject(parent), repository_(std::move(repository)) {
    // The task runs on its own after the constructor returns; until it ends, loaded_ is false and
    // canToggle() refuses.
    if (repository_) detached(load(), "[PriceInput]");
}

bool PriceInputCurrency::canToggle() const {
    // Going back from riel to dollars needs no rate, so it stays possible when riel is no longer
    // available.
    return loaded_ && !saving_ && (rule_.inRiel() || rule_.rielAvailable());
}

QCoro::Task<> PriceInputCurrency::load() {
    // This object may be destroyed while the settings are fetched, so it is checked again after
    // the wait. The local copy of the shared pointer keeps the repository alive meanwhile. If the
    // fetch throws, loaded_ is never set and the switch stays off.
    QPointer<PriceInputCurrency> self(this);
    auto repository = repository_;
    auto settings = co_await repository->getSettings();
    if (!self) co_return;
    rule_ = PriceInputRule(std::move(settings));
    loaded_ = true;
    Q_EMIT changed();
}

void PriceInputCurrency::toggle() {
    setInputCurrency(rule_.inRiel() ? pos::SupportedCurrency::usd : pos::SupportedCurrency::khr);
}

void PriceInputCurrency::setInputCurrency(pos::SupportedCurrency currency) {
    // One save at a time: a second switch during a save would take an unstored currency as its
    // fallback.
    if (!repository_ || saving_) return;
    if (currency == pos::SupportedCurrency::khr && !rule_.rielAvailable()) {
        Q_EMIT failed(invalidRateMessage());
        return;
    }
    const auto before = rule_.settings();
    auto next = before.copyWith({.priceInputCurrency = currency});
    rule_ = PriceInputRule(next);
    // Set before changed() goes out, so listeners that ask canToggle() already get false.
    saving_ = true;
    Q_EMIT changed();
    detached(save(std::move(next), before), "[PriceInput]");
}

QCoro::Task<> PriceInputCurrency::save(pos::CurrencySettingsEntity next, pos::CurrencySettingsEntity before) {
    QPointer<PriceInputCurrency> self(this);
    auto repository = repository_;
    bool stored = true;
    try {
        co_await repository->saveSettings(std::move(next));
    } catch (const std::exception &e) {
        // Only the flag is set here; the members are touched after the check that this object
        // still exists.
        stored = false;
        qWarning().noquote() << "[PriceInput] the input currency was not stored:" << e.what();
    }
    if (!self) co_return;
    saving_ = false;
    // Not stored: the fields go back to the currency every other screen still reads.
    if (!stored) rule_ = PriceInputRule(std::move(before));
    // Emitted before failed(), so the fields already show the old currency when the message
    // arrives.
    Q_EMIT changed();
    if (!stored) Q_EMIT failed(i18n(QStringLiteral("product.create.pricing.currency_save_failed")));
}

// --- CurrencyPill ---

CurrencyPill::CurrencyPill(QWidget *parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("currencyPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // a tap must not take the focus from the field being typed in
    setFlat(true);
}

void CurrencyPill::setCurrency(const PriceInputRule &rule, bool enabled) {
    const QString symbol = rule.symbol();
    // Compared first to avoid needless repaints, as the owner may call this on every changed().
    if (symbol == symbol_ && enabled == isEnabled()) return;
    symbol_ = symbol;
    setEnabled(enabled);
    setAccessibleName(symbol_);
    update();
}

QSize CurrencyPill::sizeHint() const { return {52, 28}; }

void CurrencyPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    const QColor primary = AppColorScheme::light().primary;
    QColor fill = primary;
    fill.setAlphaF(isDown() ? 0.22 : 0.12);
    // At the hinted 52 by 28 the box is 50 by 24, so half its height gives round ends of radius
    // 12.
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(pill, fill);
    painter.setPen(QPen(primary, 1));
    painter.drawPath(pill);

    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    // The right 22 pixels are kept for the swap mark: at the hinted width the text ends at x 29
    // and the icon starts at x 30.
    const QRectF textBox = box.adjusted(8, 0, -22, 0);
    painter.drawText(textBox, Qt::AlignCenter, symbol_);
    const QIcon swap = materialGlyphIcon(kSwapGlyph, primary, 16);
    // A null icon means the glyph could not be made, so a plain text arrow is drawn in the same
    // place.
    if (!swap.isNull()) {
        swap.paint(&painter, QRect(int(box.right()) - 21, int(box.center().y()) - 8, 16, 16));
    } else {
        painter.drawText(QRectF(box.right() - 22, box.top(), 18, box.height()), Qt::AlignCenter,
                         QStringLiteral("⇄"));
    }
}

} // namespace product

#include "moc_price_input.cpp"
