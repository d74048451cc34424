/*
 * Shows one flash sale as a card: a coloured header with name and badges, a body with prices, time
 * and units sold, and a row of actions that suits the status. The constructor runs build() once to
 * make the widgets from the stored sale, then refreshTimes() to fill in what depends on the clock,
 * namely the time line and whether the boost badge is visible. refreshTimes() can run again as
 * time passes but relies on the widgets build() made. The static helpers turn sale data and a
 * given moment into texts, colours and shares without touching a widget.
 */
#include "feature/promotion/presentation/flash_sale_card.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/one_line_label.h"
#include "feature/promotion/presentation/widgets/promotion_card_parts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace promotion {

namespace flash_sale_card_detail {

// Colours are 0xAARRGGBB, all with full alpha. They go through QColor::fromRgba(), which reads the
// alpha byte; the QColor constructor for a QRgb ignores it.
constexpr QRgb kBlue700 = 0xFF1976D2;
constexpr QRgb kGreen700 = 0xFF388E3C;
constexpr QRgb kGrey600 = 0xFF757575;
constexpr QRgb kRed700 = 0xFFD32F2F;
constexpr QRgb kRed600 = 0xFFE53935;
constexpr QRgb kRed50 = 0xFFFFEBEE;
constexpr QRgb kOrange600 = 0xFFFB8C00;
constexpr QRgb kGreen600 = 0xFF43A047;
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kAmber = 0xFFFFC107;
constexpr QRgb kAmber700 = 0xFFFFA000;

namespace glyph {
// Code points from the private use area: they show as icons only in the icon font, and as boxes or
// nothing in a text font.
inline constexpr QChar lightning{0xE3E7};  // flash_on
inline constexpr QChar timerOff{0xE426};
inline constexpr QChar timer{0xE425};
inline constexpr QChar clock{0xE8B5};      // schedule
inline constexpr QChar dateRange{0xE916};
inline constexpr QChar inventory{0xE179};
inline constexpr QChar rocket{0xEB9B};     // rocket_launch
inline constexpr QChar barChart{0xE26B};
inline constexpr QChar stop{0xE047};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar bin{0xE872};
} // namespace glyph

// Made anew on each call, so a text formatted after a change of language uses the new one.
QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// Converts to local time first, so moments stored in another zone read as the user's clock would
// show them. The locale supplies the month names.
QString dateText(const QDateTime &value, const QString &pattern) {
    return interfaceLocale().toString(value.toLocalTime(), pattern);
}

// Asks the application's palette, because timeLine() is static and has no widget whose palette it
// could use.
QColor secondaryText() { return QGuiApplication::palette().color(QPalette::PlaceholderText); }

// The icon and text of the time line; highlighted, it sits in a box tinted with its colour.
class TimeRow final : public QWidget {
public:
    explicit TimeRow(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("flashSaleTime"));
        auto *row = new QHBoxLayout(this);
        row->setSpacing(6);
        icon_ = new QLabel(this);
        icon_->setFixedSize(16, 16);
        row->addWidget(icon_);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("flashSaleTimeText"));
        text_->setWordWrap(true);
        row->addWidget(text_, 1);
    }
    // Replaces icon, text, font weight and margins in one go, so the row can switch between plain
    // and highlighted at any refresh.
    void setLine(const FlashSaleCard::TimeLine &line) {
        line_ = line;
        icon_->setPixmap(promotionGlyphIcon(line.icon, line.colour, 16).pixmap(16, 16));
        text_->setText(line.text);
        promotionSetTextColor(text_, line.colour);
        promotionSetPixelFont(text_, 13, line.highlight ? QFont::DemiBold : QFont::Normal);
        // The highlighted row needs room between its text and the edge of the tinted box; the
        // plain one has no box and lines up with the rest of the body.
        layout()->setContentsMargins(line.highlight ? QMargins(10, 6, 10, 6) : QMargins(0, 2, 0, 2));
        // The box is painted from line_ and belongs to no child widget, so this widget has to be
        // asked to repaint when the line changes.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!line_.highlight) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(promotionTint(line_.colour, 0.1));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QLabel *icon_ = nullptr;
    QLabel *text_ = nullptr;
    FlashSaleCard::TimeLine line_;
};

// Sets font and colour on the label itself, so the caller gets it ready to be placed in a layout.
QLabel *textLabel(const QString &text, const QString &name, int pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    promotionSetPixelFont(label, pixelSize, weight);
    promotionSetTextColor(label, color);
    return label;
}

} // namespace flash_sale_card_detail

// Names the two largest units that matter and drops the rest without rounding: 90061 s gives "1d
// 1h", 3725 s gives "1h 2m" and 59 s gives "0m 59s". A negative duration reads "0m 0s".
QString FlashSaleCard::formatDuration(std::chrono::milliseconds duration) {
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
    // hours and minutes are totals, so the remainder is taken for the smaller unit: 90061 s is 25
    // hours in all, and 25 % 24 leaves the 1 beside the day.
    if (days >= 1) return QStringLiteral("%1d %2h").arg(days).arg(hours % 24);
    if (hours >= 1) return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60);
    return QStringLiteral("%1m %2s").arg(minutes).arg(seconds % 60);
}

QString FlashSaleCard::truncateId(const QString &text) {
    // The short form has 8 + 1 + 6 = 15 characters, so from 17 on it is always shorter than the
    // text it stands for. Up to 16 the text is kept whole.
    if (text.size() <= 16) return text;
    return text.left(8) + QChar(0x2026) + text.right(6);
}

double FlashSaleCard::soldShare(const FlashSale &sale) {
    // Also keeps the division below from a limit of zero; a sale without a positive limit counts
    // as nothing sold.
    if (sale.quantityLimit < 1) return 0.0;
    // The casts avoid integer division, which would turn 30 of 40 into 0 instead of 0.75. More
    // sold than the limit, such as 45 of 40, is held at 1.0 so the bar cannot overrun.
    return std::clamp(double(sale.quantitySold) / double(sale.quantityLimit), 0.0, 1.0);
}

QColor FlashSaleCard::progressColor(double share) {
    namespace d = flash_sale_card_detail;
    // Each limit belongs to the higher step, and the higher one has to be tested first: 0.75 is
    // red, 0.74 and 0.4 are orange, 0.39 is green.
    if (share >= 0.75) return QColor::fromRgba(d::kRed600);
    if (share >= 0.4) return QColor::fromRgba(d::kOrange600);
    return QColor::fromRgba(d::kGreen600);
}

bool FlashSaleCard::isBoosted(const FlashSale &sale, const QDateTime &now) {
    // A sale that is over promotes nothing, whatever its boost's date says.
    const bool over = sale.status == FlashSaleStatus::ended || sale.status == FlashSaleStatus::cancelled;
    // The comparison is strict, so a boost that runs out at exactly this moment no longer counts.
    return !over && sale.boostedUntil && *sale.boostedUntil > now;
}

// Chooses icon, text, colour and highlight from the status and the given moment. Each countdown
// case returns by itself; whatever is left falls through to the plain range of dates at the end.
FlashSaleCard::TimeLine FlashSaleCard::timeLine(const FlashSale &sale, const QDateTime &now) {
    namespace d = flash_sale_card_detail;
    const QString duration = QStringLiteral("duration");
    if (sale.status == FlashSaleStatus::active) {
        const std::chrono::milliseconds left(now.msecsTo(sale.endAt));
        // The status can still say active after the end has passed. The clock wins then, and the
        // line reads as ended in grey without a box. At exactly zero it still counts down, as "0m
        // 0s".
        if (left.count() < 0)
            return {d::glyph::timerOff, i18n(QStringLiteral("promotion.flash_sale.card.time.ended")), QColor::fromRgba(d::kGrey), false};
        // A full hour is still green; from 59 minutes and 59 seconds down the countdown turns red.
        const bool anHourOrMore = left >= std::chrono::hours(1);
        return {d::glyph::timer, i18n(QStringLiteral("promotion.flash_sale.card.time.ends_in"), {{duration, formatDuration(left)}}),
                QColor::fromRgba(anHourOrMore ? d::kGreen700 : d::kRed600), true};
    }
    if (sale.status == FlashSaleStatus::scheduled) {
        const std::chrono::milliseconds until(now.msecsTo(sale.startAt));
        // A scheduled sale whose start has passed gets no countdown and falls through to the
        // dates, since formatDuration() would only show zero for it.
        if (until.count() >= 0)
            return {d::glyph::clock,
                    i18n(QStringLiteral("promotion.flash_sale.card.time.starts_in"), {{duration, formatDuration(until)}}),
                    QColor::fromRgba(d::kBlue700), false};
    }
    // Reached by ended and cancelled sales and by scheduled ones past their start.
    const QString pattern = QStringLiteral("MMM d, HH:mm");
    return {d::glyph::dateRange, d::dateText(sale.startAt, pattern) + QStringLiteral(" \u2192 ") + d::dateText(sale.endAt, pattern),
            d::secondaryText(), false};
}

// The left and right ends of the header's gradient. The switch has no default, which lets a
// compiler that checks enums warn when a status is added without colours.
QPair<QColor, QColor> FlashSaleCard::statusColors(FlashSaleStatus status) {
    const auto pair = [](QRgb left, QRgb right) { return qMakePair(QColor::fromRgba(left), QColor::fromRgba(right)); };
    switch (status) {
    case FlashSaleStatus::scheduled: return pair(0xFF2563EB, 0xFF60A5FA);
    case FlashSaleStatus::active: return pair(0xFF16A34A, 0xFF22C55E);
    case FlashSaleStatus::ended: return pair(0xFF6B7280, 0xFF9CA3AF);
    case FlashSaleStatus::cancelled: return pair(0xFFDC2626, 0xFFF87171);
    }
    // Reached only by a value that matches no enumerator; it gets the same greys as an ended sale.
    return pair(0xFF6B7280, 0xFF9CA3AF);
}

// A single colour for text on the card's surface, used for the sale price, whereas statusColors()
// gives the fill behind the header's white text.
QColor FlashSaleCard::statusForeground(FlashSaleStatus status) {
    namespace d = flash_sale_card_detail;
    switch (status) {
    case FlashSaleStatus::scheduled: return QColor::fromRgba(d::kBlue700);
    case FlashSaleStatus::active: return QColor::fromRgba(d::kGreen700);
    case FlashSaleStatus::ended: return QColor::fromRgba(d::kGrey600);
    case FlashSaleStatus::cancelled: return QColor::fromRgba(d::kRed700);
    }
    return QColor::fromRgba(d::kGrey600);
}

QString FlashSaleCard::statusLabel(FlashSaleStatus status) {
    switch (status) {
    case FlashSaleStatus::scheduled: return i18n(QStringLiteral("promotion.flash_sale.status.scheduled"));
    case FlashSaleStatus::active: return i18n(QStringLiteral("promotion.flash_sale.status.active"));
    case FlashSaleStatus::ended: return i18n(QStringLiteral("promotion.flash_sale.status.ended"));
    case FlashSaleStatus::cancelled: return i18n(QStringLiteral("promotion.flash_sale.status.cancelled"));
    }
    // A value that matches no enumerator yields an empty label.
    return {};
}

// The sale and the options are moved into members first, because build() and refreshTimes() read
// them from there.
FlashSaleCard::FlashSaleCard(FlashSale sale, Options options, QWidget *parent)
    : QWidget(parent), sale_(std::move(sale)), options_(std::move(options)) {
    setObjectName(QStringLiteral("FlashSaleCard"));
    build();
    refreshTimes();
}

FlashSaleCard::~FlashSaleCard() = default;

// The caller may supply its own clock through the options, which lets the time line be shown for a
// chosen moment; without one the system clock counts.
QDateTime FlashSaleCard::now() const { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

// Collects only the buttons build() made for this status; the other pointers are still null and
// are skipped.
QList<QToolButton *> FlashSaleCard::actionButtons() const {
    QList<QToolButton *> shown;
    for (QToolButton *button : {analytics_, boost_, edit_, stop_, delete_})
        if (button) shown << button;
    // Sorted by position on screen, from left to right. The positions come from the layout, so the
    // order has meaning only once the layout has placed the buttons.
    std::sort(shown.begin(), shown.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
    return shown;
}

// Renews only what the clock changes. Status colours, status label, prices and buttons stay as
// build() made them.
void FlashSaleCard::refreshTimes() {
    // Read once and used for both, so the time line and the badge cannot disagree about what time
    // it is.
    const QDateTime at = now();
    shownTime_ = timeLine(sale_, at);
    time_->setLine(shownTime_);
    // The badge exists only for a sale that has a boost date. Here it is shown or hidden, so it
    // disappears at the first refresh after the boost has run out.
    if (boostBadge_) boostBadge_->setVisible(isBoosted(sale_, at));
}

// Makes the whole card from sale_ and options_. It leaves the time row blank and the badge's
// visibility undecided, which is why refreshTimes() has to follow.
void FlashSaleCard::build() {
    namespace d = flash_sale_card_detail;
    const QColor white(Qt::white);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(options_.margin);
    outer->setSpacing(0);
    // The status colours across the top, as far down as the header reaches.
    auto headerArea = std::make_shared<QPointer<QWidget>>();
    // The surface needs its painter before the header exists, so the painter shares a pointer that
    // is filled in a few lines further down. The gradient colours are copied in and stay those of
    // the status at build time.
    auto *surface = new PromotionCardSurface(
        [gradient = statusColors(sale_.status), headerArea](QPainter &p, const QRect &area) {
            // Nothing is painted while there is no header: before it has been made, and again once
            // it is destroyed, when the QPointer turns null by itself.
            if (!*headerArea) return;
            const QRect band = (*headerArea)->geometry();
            // QRect's right and bottom are inclusive: a header 300 wide starting at 0 has its
            // right at 299. Adding 1 gives the true edge, here for the gradient and below for the
            // height of the band.
            QLinearGradient fill(band.left(), 0, band.right() + 1, 0);
            fill.setColorAt(0, gradient.first);
            fill.setColorAt(1, gradient.second);
            p.fillRect(QRect(0, 0, area.width(), band.bottom() + 1), fill);
        },
        QStringLiteral("flashSaleCardSurface"), this);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);

    // Header: the mark, the title over the product, the boost and status badges.
    auto *header = new QWidget(surface);
    header->setObjectName(QStringLiteral("flashSaleHeader"));
    *headerArea = header;
    auto *headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(14, 12, 14, 12);
    headRow->setSpacing(10);
    headRow->addWidget(promotionGlyphLabel(d::glyph::lightning, white, 24, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(d::textLabel(i18n(QStringLiteral("promotion.flash_sale.card.title")), QStringLiteral("flashSaleTitle"), 12,
                                   QFont::Medium, promotionTint(white, 0.85), header));
    // The shortened text keeps both its beginning and its end, so two long names that differ only
    // in their last characters can still be told apart.
    auto *product = new OneLineLabel(truncateId(sale_.productName), header);
    product->setObjectName(QStringLiteral("flashSaleProduct"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    mono.setWeight(QFont::Bold);
    product->setFont(mono);
    promotionSetTextColor(product, white);
    titles->addWidget(product);
    headRow->addLayout(titles, 1);
    // Made for every sale with a boost date, even one already past; refreshTimes() decides whether
    // it is seen.
    if (sale_.boostedUntil) {
        auto *badge = new PromotionPill(i18n(QStringLiteral("promotion.flash_sale.card.boosted")), QColor::fromRgba(d::kAmber), white,
                                        header, promotionGlyphIcon(d::glyph::rocket, white, 14));
        badge->setObjectName(QStringLiteral("flashSaleBoostBadge"));
        promotionSetPixelFont(badge, 11, QFont::Bold);
        badge->setToolTip(i18n(QStringLiteral("promotion.flash_sale.card.boosted_until"),
                               {{QStringLiteral("date"), d::dateText(*sale_.boostedUntil, QStringLiteral("MMM d"))}}));
        boostBadge_ = badge;
        headRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    auto *status = new PromotionPill(statusLabel(sale_.status), promotionTint(white, 0.22), white, header);
    status->setObjectName(QStringLiteral("flashSaleStatusBadge"));
    promotionSetPixelFont(status, 11, QFont::Bold);
    headRow->addWidget(status, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // Body: prices and discount, the time line, units sold.
    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 12, 14, 8);
    body->setSpacing(10);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    auto *prices = promotionRow(8);
    prices->addWidget(d::textLabel(MoneyFormatter::formatUsd(sale_.salePrice), QStringLiteral("flashSaleSalePrice"), 22,
                                   QFont::Bold, statusForeground(sale_.status), surface),
                      0, Qt::AlignBaseline);
    auto *original = d::textLabel(MoneyFormatter::formatUsd(sale_.originalPrice), QStringLiteral("flashSaleOriginalPrice"), 13,
                                  QFont::Normal, muted, surface);
    // Starts from the font the label already has, so the strike-out is added to its size and
    // weight instead of replacing them.
    QFont struck = original->font();
    struck.setStrikeOut(true);
    original->setFont(struck);
    prices->addWidget(original, 0, Qt::AlignBaseline);
    prices->addStretch();
    // A sale kept without its percentage shows the one its prices give, never "-0%" for a cut.
    const double off = sale_.discountPercentage > 0 ? sale_.discountPercentage
                                                    : flashSaleDiscountFor(sale_.originalPrice, sale_.salePrice).value_or(0.0);
    auto *discount = new PromotionPill(QLatin1Char('-') + MoneyFormatter::formatNumber(off, 0) + QLatin1Char('%'),
                                       QColor::fromRgba(d::kRed50), QColor::fromRgba(d::kRed700), surface);
    discount->setObjectName(QStringLiteral("flashSaleDiscount"));
    promotionSetPixelFont(discount, 13, QFont::Bold);
    prices->addWidget(discount, 0, Qt::AlignVCenter);
    body->addLayout(prices);

    // Left empty here, since its content depends on the clock; the constructor fills it through
    // refreshTimes().
    time_ = new d::TimeRow(surface);
    body->addWidget(time_);

    // One share drives the percentage, the length of the bar and the colour of both, so they
    // always agree. With 30 of 40 sold it is 0.75, shown in red.
    const double share = soldShare(sale_);
    const QColor progress = progressColor(share);
    auto *sold = promotionRow(6);
    sold->addWidget(promotionGlyphLabel(d::glyph::inventory, muted, 16, surface));
    auto *soldText = new QLabel(i18n(QStringLiteral("promotion.flash_sale.card.sold"),
                                     {{QStringLiteral("sold"), sale_.quantitySold}, {QStringLiteral("limit"), sale_.quantityLimit}}),
                                surface);
    soldText->setObjectName(QStringLiteral("flashSaleSold"));
    promotionSetPixelFont(soldText, 13);
    sold->addWidget(soldText, 1);
    auto *percent = d::textLabel(MoneyFormatter::formatNumber(share * 100.0, 0) + QLatin1Char('%'),
                                 QStringLiteral("flashSaleSoldPercent"), 13, QFont::Bold, progress, surface);
    percent->setProperty("ink", progress.name(QColor::HexArgb));
    sold->addWidget(percent);
    auto *soldBlock = new QVBoxLayout;
    soldBlock->setSpacing(6);
    soldBlock->addLayout(sold);
    soldBlock->addWidget(new PromotionShareBar(share, progress, QStringLiteral("flashSaleSoldBar"), surface));
    body->addLayout(soldBlock);
    // Takes the spare height inside the body, so in a card taller than its content the divider and
    // the actions stay at the bottom.
    body->addStretch(1);
    column->addLayout(body, 1);

    column->addWidget(promotionDivider(surface));

    // Actions of the status.
    auto *actions = promotionRow(4);
    actions->setContentsMargins(8, 2, 8, 0);
    // Names the Active group outright, so the colour does not depend on whether the window had the
    // focus while the card was built.
    const QColor primary = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor red = QColor::fromRgba(d::kRed600);
    // Shared by the statuses that offer analytics. It appends at the current end of the row, so it
    // has to be called before the stretch to stand on the left.
    const auto analyticsButton = [&] {
        analytics_ = promotionActionButton(d::glyph::barChart, QStringLiteral("promotion.flash_sale.actions.analytics"), primary,
                                           options_.onAnalytics, QStringLiteral("flashSaleAnalytics"), surface);
        actions->addWidget(analytics_);
    };
    // The status alone decides which buttons exist, and that is settled here once. Buttons for
    // other statuses are never made, so their members stay null and code that uses them has to
    // check.
    switch (sale_.status) {
    case FlashSaleStatus::active:
        analyticsButton();
        boost_ = promotionActionButton(d::glyph::rocket, QStringLiteral("promotion.flash_sale.actions.boost"),
                                       QColor::fromRgba(d::kAmber700), options_.onBoost, QStringLiteral("flashSaleBoost"), surface);
        actions->addWidget(boost_);
        // The stretch pushes the red stop button to the far right, away from the others; the
        // scheduled case does the same with delete.
        actions->addStretch();
        stop_ = promotionActionButton(d::glyph::stop, QStringLiteral("promotion.flash_sale.actions.stop"), red, options_.onStop,
                                      QStringLiteral("flashSaleStop"), surface);
        actions->addWidget(stop_);
        break;
    case FlashSaleStatus::scheduled:
        edit_ = promotionActionButton(d::glyph::edit, QStringLiteral("common.edit"), primary, options_.onEdit,
                                      QStringLiteral("flashSaleEdit"), surface);
        actions->addWidget(edit_);
        actions->addStretch();
        delete_ = promotionActionButton(d::glyph::bin, QStringLiteral("common.delete"), red, options_.onDelete,
                                        QStringLiteral("flashSaleDelete"), surface);
        actions->addWidget(delete_);
        break;
    // A sale that is over can no longer be changed from the card, so only its analytics are
    // offered.
    case FlashSaleStatus::ended:
    case FlashSaleStatus::cancelled:
        analyticsButton();
        actions->addStretch();
        break;
    }
    column->addLayout(actions);
}

} // namespace promotion

#include "moc_flash_sale_card.cpp"
