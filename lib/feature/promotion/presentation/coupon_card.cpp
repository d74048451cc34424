/*
 * Draws one coupon as a card and turns clicks on it into callbacks. The constructor stores the
 * coupon and options and builds the widget tree once; texts, colours and the choice of buttons are
 * fixed at that moment, so changed coupon data needs a new card. The static helpers derive the
 * accent, usage share and texts from a Coupon alone, and build() feeds the results to labels, the
 * usage bar and the small painted widgets. The two mouse handlers share pressed_ and call onTap
 * only when press and release both land on the surface.
 */
#include "feature/promotion/presentation/coupon_card.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "feature/promotion/presentation/widgets/promotion_card_parts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace coupon_card_detail {

// Colours are 0xAARRGGBB with full alpha; the softer backgrounds are derived from them with
// promotionTint.
constexpr QRgb kPercentBlue = 0xFF2563EB;
constexpr QRgb kFixedGreen = 0xFF059669;
constexpr QRgb kNearlyUsedAmber = 0xFFFBA205;
constexpr QRgb kActiveGreen = 0xFF4CAF50;
constexpr QRgb kActiveText = 0xFF388E3C;
constexpr QRgb kInactiveOrange = 0xFFFF9800;
constexpr QRgb kInactiveText = 0xFFF57C00;
constexpr QRgb kDeleteRed = 0xFFE53935;
// Used for painting the stripe and for the column's left margin, so the content moves along when
// the width changes.
constexpr int kStripeWidth = 6;

namespace glyph {
// Code points from Unicode's Private Use Area: they show as icons only in the icon font, so they
// go through the promotion glyph and action button helpers, not into ordinary label text.
inline constexpr QChar ticket{0xE638};    // confirmation_number
inline constexpr QChar copy{0xE14D};      // content_copy
inline constexpr QChar calendar{0xE935};  // calendar_today
inline constexpr QChar infinity{0xEB3D};  // all_inclusive
inline constexpr QChar people{0xE7FB};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar pause{0xE036};     // pause_circle_outline
inline constexpr QChar play{0xE039};      // play_circle_outline
inline constexpr QChar bin{0xE872};
} // namespace glyph

// Built anew on each call, so a language switch affects dates formatted afterwards; texts already
// set on a card stay as they are.
QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// The coupon's day as the machine's local day.
QString dayText(const QDateTime &value) {
    // Converting before taking the date matters near midnight: 23:30 UTC on March 1 is March 2 at
    // UTC+2. Month names follow the interface language, while the order of month, day and year is
    // fixed by the pattern.
    return interfaceLocale().toString(value.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// A rounded tinted box (the code box).
class TintBox final : public QWidget {
public:
    TintBox(QColor fill, QWidget *parent) : QWidget(parent), fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor fill_;
};

// 15 dashes in the colour at half opacity, with gaps as long as the dashes.
class DashedDivider final : public QWidget {
public:
    DashedDivider(QColor color, QWidget *parent) : QWidget(parent), color_(promotionTint(color, 0.5)) {
        setObjectName(QStringLiteral("couponDashedDivider"));
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // 15 dashes and 14 gaps make 29 equal parts. At width 290 a part is 10, so the last dash
        // starts at 2 * 14 * 10 = 280 and ends exactly at the right edge.
        const double dash = width() / 29.0;
        // With the fixed height of 9 this gives y = 4, so the line fills the middle row instead of
        // straddling two.
        const double y = height() / 2.0 - 0.5;
        for (int i = 0; i < 15; ++i) p.fillRect(QRectF(2 * i * dash, y, dash, 1), color_);
    }

private:
    QColor color_;
};

// The copy pill: a filled accent capsule with the copy icon and the label in white.
class CopyPill final : public QAbstractButton {
public:
    CopyPill(QColor accent, QWidget *parent) : QAbstractButton(parent), accent_(std::move(accent)) {
        setObjectName(QStringLiteral("couponCopyPill"));
        setText(i18n(QStringLiteral("promotion.coupon.card.copy")));
        setCursor(Qt::PointingHandCursor);
        promotionSetPixelFont(this, 12, QFont::DemiBold);
        // Fixed in both directions, so a layout keeps the pill at sizeHint(), whose measures
        // paintEvent repeats.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        icon_ = promotionGlyphIcon(glyph::copy, Qt::white, 14);
    }
    QSize sizeHint() const override {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Left padding 12, icon 14, gap 6, text, right padding 12: a label 30 wide gives 74.
        // paintEvent uses the same offsets, so change both together. The height exceeds 28 only
        // when the font is taller than 18.
        return {12 + 14 + 6 + textWidth + 12, std::max(28, fontMetrics().height() + 10)};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? accent_.darker(115) : accent_);
        // Half the height as radius makes both ends semicircles, whatever height the font leads
        // to.
        const double radius = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        icon_.paint(&p, QRect(12, (height() - 14) / 2, 14, 14));
        p.setPen(Qt::white);
        p.drawText(QRect(12 + 14 + 6, 0, width() - 12 - 14 - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QColor accent_;
    QIcon icon_;
};

} // namespace coupon_card_detail

// An exact, case-sensitive match; every other discountType is handled as a fixed amount by
// accentColor and valueText.
bool CouponCard::isPercent(const Coupon &coupon) { return coupon.discountType == QStringLiteral("percent"); }

QColor CouponCard::accentColor(const Coupon &coupon) {
    namespace d = coupon_card_detail;
    return QColor::fromRgba(isPercent(coupon) ? d::kPercentBlue : d::kFixedGreen);
}

// A missing limit and a limit below 1 both count as unlimited. A false result therefore means
// usageLimit is set and at least 1, which usageShare and build() rely on when they dereference it
// or divide by it.
bool CouponCard::isUnlimited(const Coupon &coupon) { return !coupon.usageLimit || *coupon.usageLimit < 1; }

double CouponCard::usageShare(const Coupon &coupon) {
    if (isUnlimited(coupon)) return 0.0;
    // A missing count is read as 0, and the clamp keeps overuse within the bar: 12 uses of 10 give
    // 1.0, not 1.2. Without the casts, integer division would turn 3 of 10 into 0.
    return std::clamp(double(coupon.usedCount.value_or(0)) / double(*coupon.usageLimit), 0.0, 1.0);
}

QColor CouponCard::usageColor(const Coupon &coupon) {
    // The comparison is strict: 45 of 50 keeps the accent, 46 of 50 (0.92) turns amber. Unlimited
    // coupons have share 0 and so keep the accent.
    return usageShare(coupon) > 0.9 ? QColor::fromRgba(coupon_card_detail::kNearlyUsedAmber) : accentColor(coupon);
}

QString CouponCard::valueText(const Coupon &coupon) {
    const QString off = i18n(QStringLiteral("promotion.coupon.card.off"));
    // The fraction is cut off, not rounded: 12.9 shows as 12%.
    if (isPercent(coupon)) return QString::number(qint64(std::trunc(coupon.amount))) + QStringLiteral("% ") + off;
    return MoneyFormatter::formatUsd(coupon.amount) + QLatin1Char(' ') + off;
}

QString CouponCard::formatValidity(const Coupon &coupon) {
    namespace d = coupon_card_detail;
    const QString date = QStringLiteral("date");
    // The case with both dates missing comes first, then each single missing date, so a date is
    // dereferenced only once it is known to be set and the last line has both.
    if (!coupon.startAt && !coupon.endAt) return i18n(QStringLiteral("promotion.coupon.card.validity.none"));
    if (!coupon.startAt) return i18n(QStringLiteral("promotion.coupon.card.validity.until"), {{date, d::dayText(*coupon.endAt)}});
    if (!coupon.endAt)
        return i18n(QStringLiteral("promotion.coupon.card.validity.starts"), {{date, d::dayText(*coupon.startAt)}});
    return d::dayText(*coupon.startAt) + QStringLiteral(" \u2013 ") + d::dayText(*coupon.endAt);
}

CouponCard::CouponCard(Coupon coupon, Options options, QWidget *parent)
    : QWidget(parent), coupon_(std::move(coupon)), options_(std::move(options)) {
    setObjectName(QStringLiteral("CouponCard"));
    build();
    // Reads options_, since the options parameter has already been moved from. Without onTap the
    // card keeps the ordinary cursor and the mouse handlers ignore clicks.
    if (options_.onTap) setCursor(Qt::PointingHandCursor);
}

CouponCard::~CouponCard() = default;

// Creates the children and layouts from top to bottom and fills the member pointers behind the
// accessors. It must run only once per card: Qt refuses a second top-level layout on a widget that
// already has one.
void CouponCard::build() {
    namespace d = coupon_card_detail;
    const QColor accent = accentColor(coupon_);
    const bool active = coupon_.status == CouponStatus::active;

    auto *outer = new QVBoxLayout(this);
    // The margin lies inside the card widget but outside surface_, so a click there is not a tap.
    outer->setContentsMargins(options_.margin);
    outer->setSpacing(0);
    // The accent stripe at the left edge, fading downwards.
    surface_ = new PromotionCardSurface(
        [accent](QPainter &p, const QRect &area) {
            // This runs at each repaint, long after build() has returned, hence the accent
            // captured by value. The gradient spans the area's full height, so the fade ends at
            // the bottom edge of short and tall cards alike.
            QLinearGradient fade(0, 0, 0, area.height());
            fade.setColorAt(0, accent);
            fade.setColorAt(1, promotionTint(accent, 0.25));
            p.fillRect(QRectF(0, 0, d::kStripeWidth, area.height()), fade);
        },
        QStringLiteral("couponCardSurface"), this);
    outer->addWidget(surface_);

    auto *column = new QVBoxLayout(surface_);
    // The left margin includes the stripe: 6 + 14 = 20, which leaves the same 14 beside the
    // content as on the right.
    column->setContentsMargins(d::kStripeWidth + 14, 14, 14, 6);
    column->setSpacing(8);

    // Head: value and status, then the name and the minimum order.
    auto *head = promotionRow(8);
    auto *value = new PromotionPill(valueText(coupon_), promotionTint(accent, 0.12), accent, surface_);
    value->setObjectName(QStringLiteral("couponValue"));
    promotionSetPixelFont(value, 15, QFont::Bold);
    head->addWidget(value);
    head->addStretch();
    // Every status other than active gets the inactive colours and text, in step with the choice
    // between pause and resume below.
    const QColor chipColor = QColor::fromRgba(active ? d::kActiveGreen : d::kInactiveOrange);
    auto *status = new PromotionPill(QStringLiteral("\u25CF ") + i18n(active ? QStringLiteral("common.status.active")
                                                                        : QStringLiteral("common.status.inactive")),
                               promotionTint(chipColor, 0.14), QColor::fromRgba(active ? d::kActiveText : d::kInactiveText),
                               surface_);
    status->setObjectName(QStringLiteral("couponStatusChip"));
    status->setProperty("active", active);
    promotionSetPixelFont(status, 12, QFont::DemiBold);
    head->addWidget(status);
    column->addLayout(head);

    auto *name = new OneLineLabel(coupon_.name, surface_);
    name->setObjectName(QStringLiteral("couponName"));
    promotionSetPixelFont(name, 16, QFont::DemiBold);
    column->addWidget(name);
    if (coupon_.minOrderTotal) {
        auto *minimum = new QLabel(i18n(QStringLiteral("promotion.coupon.card.min_order"),
                                        {{QStringLiteral("amount"), MoneyFormatter::formatNumber(*coupon_.minOrderTotal, 2)}}),
                                   surface_);
        minimum->setObjectName(QStringLiteral("couponMinOrder"));
        promotionSetPixelFont(minimum, 12);
        promotionSetTextColor(minimum, palette().color(QPalette::PlaceholderText));
        column->addWidget(minimum);
    }

    column->addWidget(new d::DashedDivider(accent, surface_));

    // The code box.
    auto *box = new d::TintBox(promotionTint(accent, 0.08), surface_);
    box->setObjectName(QStringLiteral("couponCodeBox"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 8, 8, 8);
    boxRow->setSpacing(8);
    boxRow->addWidget(promotionGlyphLabel(d::glyph::ticket, accent, 18, box));
    auto *code = new QLabel(coupon_.code, box);
    code->setObjectName(QStringLiteral("couponCode"));
    code->setWordWrap(true);
    // The family comes from the system's fixed-width font; only size, weight and spacing are set
    // here.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(15);
    mono.setWeight(QFont::Bold);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    code->setFont(mono);
    promotionSetTextColor(code, accent);
    boxRow->addWidget(code, 1);
    auto *copy = new d::CopyPill(accent, box);
    copy_ = copy;
    // The message does not wait for the clipboard; the card may be rebuilt meanwhile.
    const QString codeText = coupon_.code;
    // With the card as context object the connection ends when the card is destroyed. The lambda
    // owns its copy of the code.
    connect(copy, &QAbstractButton::clicked, this, [this, codeText] {
        QGuiApplication::clipboard()->setText(codeText);
        AppMessage::success(this, i18n(QStringLiteral("promotion.coupon.card.code_copied")));
    });
    boxRow->addWidget(copy, 0, Qt::AlignVCenter);
    column->addWidget(box);

    column->addWidget(new d::DashedDivider(accent, surface_));

    // Details: validity and usage.
    const QColor muted = palette().color(QPalette::PlaceholderText);
    auto *validityRow = promotionRow(6);
    validityRow->addWidget(promotionGlyphLabel(d::glyph::calendar, muted, 16, surface_));
    auto *validity = new QLabel(formatValidity(coupon_), surface_);
    validity->setObjectName(QStringLiteral("couponValidity"));
    promotionSetPixelFont(validity, 13);
    validityRow->addWidget(validity, 1);
    column->addLayout(validityRow);

    auto *usageRow = promotionRow(6);
    // Without a limit there is no ratio to show, so this branch adds one line and no bar. The
    // other branch may dereference usageLimit because isUnlimited returned false.
    if (isUnlimited(coupon_)) {
        usageRow->addWidget(promotionGlyphLabel(d::glyph::infinity, muted, 16, surface_));
        auto *unlimited = new QLabel(i18n(QStringLiteral("promotion.coupon.card.unlimited")), surface_);
        unlimited->setObjectName(QStringLiteral("couponUnlimited"));
        promotionSetPixelFont(unlimited, 13);
        usageRow->addWidget(unlimited, 1);
        column->addLayout(usageRow);
    } else {
        const double share = usageShare(coupon_);
        const QColor usage = usageColor(coupon_);
        usageRow->addWidget(promotionGlyphLabel(d::glyph::people, muted, 16, surface_));
        // The raw figures are shown, so an overused coupon can read 12 against 10 while the
        // percentage and the bar stop at 100%.
        auto *count = new QLabel(i18n(QStringLiteral("promotion.coupon.card.usage"),
                                      {{QStringLiteral("used"), coupon_.usedCount.value_or(0)},
                                       {QStringLiteral("limit"), *coupon_.usageLimit}}),
                                 surface_);
        count->setObjectName(QStringLiteral("couponUsage"));
        promotionSetPixelFont(count, 13);
        usageRow->addWidget(count, 1);
        auto *percent = new QLabel(MoneyFormatter::formatNumber(share * 100.0, 0) + QLatin1Char('%'), surface_);
        percent->setObjectName(QStringLiteral("couponUsagePercent"));
        percent->setProperty("ink", usage.name(QColor::HexArgb));
        promotionSetPixelFont(percent, 13, QFont::Bold);
        promotionSetTextColor(percent, usage);
        usageRow->addWidget(percent);
        column->addLayout(usageRow);
        auto *bar = new PromotionShareBar(share, usage, QStringLiteral("couponUsageBar"), surface_);
        bar->setProperty("ink", usage.name(QColor::HexArgb));
        column->addWidget(bar);
    }

    // Takes up the spare height when the card is taller than its content, which keeps the divider
    // and the buttons at the bottom.
    column->addStretch(1);
    column->addWidget(promotionDivider(surface_));

    // Actions.
    auto *actions = promotionRow(4);
    // Naming the Active group keeps the colour independent of whether the window happens to be
    // inactive or the card disabled while it is built.
    edit_ = promotionActionButton(d::glyph::edit, QStringLiteral("common.edit"), palette().color(QPalette::Active, QPalette::Highlight),
                            options_.onEdit, QStringLiteral("couponEdit"), surface_);
    actions->addWidget(edit_);
    // Just one of the two buttons is created and the other pointer stays null, so callers must
    // check before using pauseButton() or resumeButton().
    if (active) {
        pause_ = promotionActionButton(d::glyph::pause, QStringLiteral("promotion.coupon.actions.pause"),
                                 QColor::fromRgba(d::kInactiveText), options_.onPause, QStringLiteral("couponPause"), surface_);
        actions->addWidget(pause_);
    } else {
        resume_ = promotionActionButton(d::glyph::play, QStringLiteral("promotion.coupon.actions.resume"),
                                  QColor::fromRgba(d::kActiveText), options_.onResume, QStringLiteral("couponResume"), surface_);
        actions->addWidget(resume_);
    }
    actions->addStretch();
    delete_ = promotionActionButton(d::glyph::bin, QStringLiteral("common.delete"), QColor::fromRgba(d::kDeleteRed), options_.onDelete,
                              QStringLiteral("couponDelete"), surface_);
    actions->addWidget(delete_);
    column->addLayout(actions);
}

// Arms a tap for a left press on the surface when onTap is set. The event position and
// surface_->geometry() are both in the card's coordinates, as surface_ is a direct child. An
// ignored press passes on to the parent widget, while an accepted one makes Qt send the matching
// release here.
void CouponCard::mousePressEvent(QMouseEvent *event) {
    pressed_ = options_.onTap && event->button() == Qt::LeftButton && surface_->geometry().contains(event->position().toPoint());
    event->setAccepted(pressed_);
}

// Completes the tap if the pointer is still over the surface; dragging off before release cancels
// it.
void CouponCard::mouseReleaseEvent(QMouseEvent *event) {
    const bool tapped = pressed_ && surface_->geometry().contains(event->position().toPoint());
    // Cleared before the callback runs, so the next release needs a new press whatever onTap does.
    pressed_ = false;
    if (!tapped) {
        event->ignore();
        return;
    }
    event->accept();
    // No check for an empty function is needed: pressed_ becomes true only when onTap is set.
    options_.onTap();
}

} // namespace promotion

#include "moc_coupon_card.cpp"
