/*
 * Runs the promotions screen: a collapsing header with counts, a two-way section selector, and a
 * stack holding the coupon and flash sale tabs under a floating add button. The page makes one
 * cubit per section from the repository and shares it with the tab and the wizard. Scrolling the
 * shown list changes extent_, from which relayout() derives the positions. A tap on the selector
 * goes through selectSection(), which follows the other list and rebuilds the button. Recorded
 * changes start readCounts() again, and only its latest answer reaches the badges.
 */
#include "feature/promotion/presentation/promotions_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "feature/promotion/domain/repositories/promotion_repository.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_tab.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

namespace promotion {

namespace promotions_page_detail {

constexpr int kAddSize = 56;
constexpr int kAddInset = 16;
constexpr int kAnimationMs = 220;
constexpr int kTabletBodyWidth = 720;
constexpr int kSelectorWidth = 640;
constexpr int kWheelStep = 60;  // pixels a wheel notch moves the header
// Stands in a badge until the first counts arrive and again after a failed read.
inline constexpr QChar kUnknownCount{0x2013};
inline constexpr QChar kPlus{0xE145};
inline constexpr QChar kPriceTag{0xE54E};    // local_offer
inline constexpr QChar kLightning{0xE3E7};   // flash_on
inline constexpr QChar kCampaign{0xEF49};    // campaign

// Built once on first use and then shared, so the references handed out stay valid while the
// program runs.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// A scheme without a tertiary colour falls back to the secondary one; the badges and the legend
// both ask here, so their dots match.
QColor activeColor() { return colors().tertiary.isValid() ? colors().tertiary : colors().secondary; }

// Turns a task with an answer into one without, for detached(). The task is taken by value, so the
// coroutine frame owns it until it ends.
QCoro::Task<> ignoringResult(QCoro::Task<bool> task) { co_await std::move(task); }

// Pushes `route` on the nearest navigator and waits until that route is gone, whatever it
// answered; true when `owner` is still there then.
QCoro::Task<bool> pushAndWaitForClose(QPointer<QWidget> owner, PageRoute route) {
    Navigator *navigator = owner ? Navigator::of(owner) : nullptr;
    // Without an owner or a navigator nothing is pushed, and the false answer makes the callers
    // skip their reload.
    if (!navigator) co_return false;
    QPointer<QWidget> pushed = navigator->push(std::move(route));
    if (pushed) {
        // Waiting for the widget's destruction covers every way a route can close, with or without
        // a result.
        auto closing = awaitSignal(pushed.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
        co_await std::move(closing);
    }
    // The owner may have been destroyed during the wait; the QPointer is null then.
    co_return !owner.isNull();
}

// `text` cut to at most `lines` lines of `width`, the last one ending in an ellipsis when cut.
QString elidedToLines(const QString &text, const QFont &font, int width, int lines) {
    // Before the first real layout the width can be zero, and no line could be measured against
    // it.
    if (width <= 0 || text.isEmpty()) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // The layout hands out an invalid line once the text is used up, so a short text ends the
        // loop early.
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        // On the last allowed line the whole rest of the text is elided, not just this line's
        // part. With two lines of a 100-character text, where the second starts at 40 and ends at
        // 75, everything from 40 on is cut to the width.
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            out += QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // The parts are joined without line breaks; the label's own word wrap breaks them again at
        // the same width.
        out += part;
    }
    layout.endLayout();
    return out;
}

QLabel *label(const QString &text, const QString &style, QWidget *parent) {
    auto *out = new QLabel(text, parent);
    // The transparent background lets the card or the header gradient show through behind the
    // text.
    out->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return out;
}

// One count: a coloured dot and the whole number; the legend under the cards says what it counts.
QWidget *statBadge(const QString &key, const QColor &color, const QString &wordKey, QLabel *&count, QWidget *parent) {
    // The count label is handed back through the reference parameter, so the header can later
    // replace the dash without searching for it.
    auto *badge = new QWidget(parent);
    badge->setObjectName(key);
    badge->setToolTip(i18n(wordKey));
    badge->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the object name, so the rounded background does not spread to the dot
    // and the label inside. The name must therefore be usable as a style sheet id.
    badge->setStyleSheet(QStringLiteral("#%1 { background: rgba(255,255,255,235); border-radius: 14px; }").arg(key));
    badge->setFixedHeight(28);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(6);
    auto *dot = new QWidget(badge);
    dot->setObjectName(QStringLiteral("dot"));
    dot->setFixedSize(8, 8);
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    row->addWidget(dot);
    count = label(QString(kUnknownCount), QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(color.name()), badge);
    count->setObjectName(QStringLiteral("count"));
    row->addWidget(count);
    // A tooltip is plain text once set, so it has to be looked up again when the language changes.
    // The badge is the context object here.
    onLanguageChange(badge, [badge, wordKey] { badge->setToolTip(i18n(wordKey)); });
    return badge;
}

// What the dots count, in words: one line under both cards, so the badges stay narrow.
QWidget *statsLegend(QWidget *parent) {
    auto *legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("promotion_stats_legend"));
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    // The order and the colours repeat those of the badges in statCard(); a change there has to be
    // made here too.
    const std::pair<const char *, QColor> entries[] = {{"active", activeColor()}, {"upcoming", colors().secondary}};
    for (const auto &[kind, color] : entries) {
        auto *dot = new QWidget(legend);
        dot->setFixedSize(8, 8);
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; border: 1px solid white;").arg(color.name()));
        row->addWidget(dot);
        auto *word = label(QString(), QStringLiteral("color: white; font-size: 11px;"), legend);
        word->setObjectName(QStringLiteral("promotion_stats_legend_") + QLatin1String(kind));
        setTranslatedText(word, QStringLiteral("promotion.stats.") + QLatin1String(kind));
        row->addWidget(word);
        row->addSpacing(10);
    }
    row->addStretch(1);
    return legend;
}

// Builds a titled card with an active and an upcoming badge, and passes both count labels on to
// the caller. The badge names derive from the key, for example promotion_stats_coupons_active.
QWidget *statCard(const QString &key, const QString &titleKey, QLabel *&active, QLabel *&upcoming, QWidget *parent) {
    auto *card = new QWidget(parent);
    card->setObjectName(key);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: rgba(255,255,255,41); border: 1px solid rgba(255,255,255,56);"
                                       " border-radius: 16px; }")
                            .arg(key));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 6, 14, 6);
    column->setSpacing(4);
    auto *title = label(i18n(titleKey), QStringLiteral("color: white; font-size: 14px; font-weight: 600;"), card);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    badges->addWidget(statBadge(key + QStringLiteral("_active"), activeColor(), QStringLiteral("promotion.stats.active"), active, card));
    badges->addWidget(statBadge(key + QStringLiteral("_upcoming"), colors().secondary, QStringLiteral("promotion.stats.upcoming"),
                                upcoming, card));
    badges->addStretch(1);
    column->addLayout(badges);
    return card;
}

// What a scroll area scrolls, where it tells: a tab that swaps its list in keeps the same area.
QWidget *scrolledContent(QAbstractScrollArea *area) {
    auto *scroll = qobject_cast<QScrollArea *>(area);
    // An area that is no QScrollArea gives null each time, so onScrolled() sees no change of
    // content for it.
    return scroll ? scroll->widget() : nullptr;
}

// The 220 ms ease-out of the selector and the collapsed title; `apply` takes each value.
QVariantAnimation *easeOut(QObject *owner, std::function<void(double)> apply) {
    // The owner is both the parent and the connection context, so the callback cannot run after
    // the object it captures is gone.
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant &value) { apply(value.toDouble()); });
    return animation;
}

QGraphicsOpacityEffect *fadeOn(QWidget *widget) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1.0);
    // The widget takes ownership of the effect, and a widget holds one effect at a time, so the
    // returned pointer is valid only until another is set.
    widget->setGraphicsEffect(effect);
    return effect;
}

// Fully opaque content draws without the effect, so its text stays sharp.
void setOpacity(QGraphicsOpacityEffect *effect, double opacity) {
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1.0);
}

} // namespace promotions_page_detail

// ---- the section selector ----

SectionSelector::SectionSelector(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("promotionSectionSelector"));
    setCursor(Qt::PointingHandCursor);
    // position_ counts in segments: 0 lies on the coupons half, 1 on the flash sales half, and the
    // values between occur only during the slide.
    slide_ = promotions_page_detail::easeOut(this, [this](double value) {
        position_ = value;
        update();
    });
}

// The same keys title the stat cards. The text is looked up at paint time, so a repaint is enough
// to show another language.
QString SectionSelector::labelKey(int index) {
    return index == 0 ? QStringLiteral("promotion.stats.coupons") : QStringLiteral("promotion.stats.flash_sales");
}

void SectionSelector::setSelected(int index) {
    // Choosing the current section again leaves a running slide undisturbed.
    if (index == selected_) return;
    selected_ = index;
    slide_->stop();
    // The slide starts from where the pill is now, so a change of mind does not make it jump: at
    // 0.4 on the way to 1, a return to 0 runs from 0.4 to 0.
    slide_->setStartValue(position_);
    slide_->setEndValue(double(index));
    if (isVisible()) {
        slide_->start();
    } else {
        // A hidden selector has no one to animate for and takes its final position at once.
        position_ = index;
        update();
    }
}

QRect SectionSelector::pillRect() const {
    // Leaves 16 pixels on either side up to the widest allowed pill. A selector 1000 wide gets a
    // pill of 640 at x 180; below 32 the width is held at zero.
    const int width = std::min(this->width() - 32, promotions_page_detail::kSelectorWidth);
    return QRect((this->width() - width) / 2, 8, std::max(width, 0), height() - 16);
}

QRect SectionSelector::segmentRect(int index) const {
    const QRect pill = pillRect().adjusted(4, 4, -4, -4);
    // A selector 360 wide has a pill of 328 and 320 inside its 4-pixel rim, so the halves are 160
    // wide and start at 20 and 180. An odd width leaves one pixel unused on the right.
    const int half = pill.width() / 2;
    return QRect(pill.x() + index * half, pill.y(), half, pill.height());
}

// Both segments have the same width, so the first one decides for both.
bool SectionSelector::showsLabels() const { return segmentRect(0).width() >= kIconOnlyBelow; }

void SectionSelector::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // The tap is only reported; the page answers by calling setSelected(). The segments do not
    // overlap, so one release gives at most one signal, and a release on the rim gives none.
    for (int i = 0; i < 2; ++i)
        if (segmentRect(i).contains(event->position().toPoint())) Q_EMIT tapped(i);
}

void SectionSelector::paintEvent(QPaintEvent *) {
    namespace d = promotions_page_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), d::colors().surface);
    const QRect pill = pillRect();
    p.setPen(QPen(d::colors().outlineVariant, 1));
    p.setBrush(d::colors().surfaceContainerHigh);
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it crisp
    // with antialiasing on.
    p.drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2.0, pill.height() / 2.0);

    const QRect first = segmentRect(0);
    // At position 0.5 the filled pill covers the right half of the first segment and the left half
    // of the second.
    const QRectF filled(first.x() + position_ * first.width(), first.y(), first.width(), first.height());
    p.setPen(Qt::NoPen);
    p.setBrush(d::colors().primary);
    p.drawRoundedRect(filled, filled.height() / 2.0, filled.height() / 2.0);

    const bool labels = showsLabels();
    for (int i = 0; i < 2; ++i) {
        const QRect segment = segmentRect(i);
        // The colours follow the selection at once, while the filled pill may still be sliding
        // towards it.
        const bool on = i == selected_;
        const QColor color = on ? d::colors().onPrimary : d::colors().onSurfaceVariant;
        const QPixmap icon = materialGlyphIcon(i == 0 ? d::kPriceTag : d::kLightning, color, 18).pixmap(18, 18);
        if (!labels) {
            p.drawPixmap(segment.center().x() - 9, segment.center().y() - 9, icon);
            continue;
        }
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(on ? QFont::Bold : QFont::Medium);
        const QFontMetrics metrics(font);
        // Takes off the 18-pixel icon, the gap of 8 and 24 of side room: a segment of 160 leaves
        // 110 for the text.
        const int room = segment.width() - 18 - 8 - 24;
        const QString text = metrics.elidedText(i18n(labelKey(i)), Qt::ElideRight, std::max(room, 0));
        const int total = 18 + 8 + metrics.horizontalAdvance(text);
        // Icon and text are centred as one group. A text of 60 makes the group 86 wide, so in a
        // segment of 160 it starts 37 pixels in.
        const int x = segment.x() + (segment.width() - total) / 2;
        p.drawPixmap(x, segment.center().y() - 9, icon);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRect(x + 26, segment.y(), segment.width(), segment.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

// ---- the header ----

PromotionsHeader::PromotionsHeader(QWidget *parent) : QWidget(parent) {
    namespace d = promotions_page_detail;
    setObjectName(QStringLiteral("promotionsHeader"));

    // Icon, title and subtitle share one parent so that a single opacity effect fades them
    // together. This parent has no layout; place() sets the geometry by hand.
    text_ = new QWidget(this);
    text_->setObjectName(QStringLiteral("promotionsHeaderText"));
    auto *icon = new QLabel(text_);
    icon->setObjectName(QStringLiteral("promotionsHeaderIcon"));
    icon->setPixmap(materialGlyphIcon(d::kCampaign, Qt::white, 26).pixmap(26, 26));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: rgba(255,255,255,46); border-radius: 12px;"));
    title_ = d::label(i18n(QStringLiteral("promotion.title")), QStringLiteral("color: white; font-size: 24px; font-weight: 700;"),
                      text_);
    title_->setObjectName(QStringLiteral("promotionsHeaderTitle"));
    // Stays empty until place() knows the width to cut the subtitle to; the tooltip carries the
    // uncut text.
    subtitle_ = d::label(QString(), QStringLiteral("color: rgba(255,255,255,222); font-size: 14px;"), text_);
    subtitle_->setObjectName(QStringLiteral("promotionsHeaderSubtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->setToolTip(i18n(QStringLiteral("promotion.subtitle")));
    textFade_ = d::fadeOn(text_);

    stats_ = new QWidget(this);
    stats_->setObjectName(QStringLiteral("promotionsStatsRow"));
    auto *statsColumn = new QVBoxLayout(stats_);
    statsColumn->setContentsMargins(0, 0, 0, 0);
    statsColumn->setSpacing(4);
    auto *cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    statsColumn->addLayout(cards);
    // The vector must have its full size before the cards are built, because statCard() writes
    // through references to its elements and growing it would invalidate them. The order is
    // coupons active, coupons upcoming, flash sales active, flash sales upcoming.
    counts_.resize(4);
    cards->addWidget(d::statCard(QStringLiteral("promotion_stats_coupons"), QStringLiteral("promotion.stats.coupons"), counts_[0],
                                 counts_[1], stats_),
                     1);
    cards->addWidget(d::statCard(QStringLiteral("promotion_stats_flash_sales"), QStringLiteral("promotion.stats.flash_sales"),
                                 counts_[2], counts_[3], stats_),
                     1);
    statsColumn->addWidget(d::statsLegend(stats_));
    countsError_ = d::label(QString(), QStringLiteral("color: white; font-size: 12px;"), stats_);
    countsError_->setObjectName(QStringLiteral("promotion_stats_error"));
    countsError_->setWordWrap(true);
    countsError_->hide();
    statsColumn->addWidget(countsError_);
    // The message contains a reason in words, so it is composed again from the kept exception in
    // the new language.
    onLanguageChange(countsError_, [this] {
        if (countsFailure_) showCountsNotRead(countsFailure_);
    });
    statsFade_ = d::fadeOn(stats_);

    toolbar_ = new CustomAppBar(QString(), {}, nullptr, this);
    toolbar_->setObjectName(QStringLiteral("promotionsToolbar"));
    collapsedTitle_ = d::label(i18n(QStringLiteral("promotion.title")),
                               QStringLiteral("color: white; font-size: 18px; font-weight: 700;"), this);
    collapsedTitle_->setObjectName(QStringLiteral("promotionsCollapsedTitle"));
    collapsedTitle_->setAlignment(Qt::AlignCenter);
    // The title lies across the toolbar, so mouse events have to pass through it to what is
    // underneath.
    collapsedTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    collapsedFade_ = d::fadeOn(collapsedTitle_);
    titleSlide_ = d::easeOut(this, [this](double value) {
        titleProgress_ = value;
        placeCollapsedTitle();
    });
    placeCollapsedTitle();
}

// A disabled effect draws its widget fully opaque whatever opacity it stores, hence 1.0 in that
// case.
double PromotionsHeader::textOpacity() const { return textFade_->isEnabled() ? textFade_->opacity() : 1.0; }
double PromotionsHeader::statsOpacity() const { return statsFade_->isEnabled() ? statsFade_->opacity() : 1.0; }

void PromotionsHeader::setCounts(const PromotionTotals &totals) {
    // The order has to match the one in which the constructor filled counts_.
    const int values[] = {totals.coupons.active, totals.coupons.upcoming, totals.flashSales.active,
                          totals.flashSales.upcoming};
    for (int i = 0; i < 4; ++i) counts_[i]->setText(QString::number(values[i]));
    // With the failure dropped, a later language change cannot bring the old message back.
    countsFailure_ = nullptr;
    countsError_->hide();
}

void PromotionsHeader::showCountsNotRead(std::exception_ptr failure) {
    // A figure that was not read is no zero: the badges show a dash and the line says why.
    for (auto *count : counts_) count->setText(QString(promotions_page_detail::kUnknownCount));
    // Kept so that the message can be translated again while it is showing.
    countsFailure_ = failure;
    countsError_->setText(i18n(QStringLiteral("promotion.stats.not_read"), {{QStringLiteral("reason"), errorMessage(failure)}}));
    countsError_->show();
}

void PromotionsHeader::showCollapsedTitle(bool shown) {
    const double target = shown ? 1.0 : 0.0;
    // This is called for each scroll step, so a repeated request must not restart the slide. While
    // it runs its end value is compared, otherwise the position reached.
    if (titleSlide_->state() == QAbstractAnimation::Running ? titleSlide_->endValue().toDouble() == target
                                                            : titleProgress_ == target)
        return;
    titleSlide_->stop();
    // A reversal in mid-slide goes on from the progress reached, so the title does not jump.
    titleSlide_->setStartValue(titleProgress_);
    titleSlide_->setEndValue(target);
    titleSlide_->start();
}

void PromotionsHeader::placeCollapsedTitle() {
    // Slides down from 35 % of its height above its place while it fades in.
    const int height = PromotionsPage::kToolbarHeight;
    // The shift is negative, that is upwards: at progress 0 it is 35 % of the height, at 0.5 it is
    // 17.5 %, and at 1 the title is in place.
    const int shift = int(std::lround(-(1.0 - titleProgress_) * 0.35 * height));
    // Keeps 64 pixels free at both ends of the toolbar; a header 400 wide leaves 272 for the
    // title.
    collapsedTitle_->setGeometry(64, shift, std::max(width() - 128, 0), height);
    promotions_page_detail::setOpacity(collapsedFade_, titleProgress_);
    collapsedTitle_->setVisible(titleProgress_ > 0);
    collapsedTitle_->raise();
}

// Lays the content out against the expanded height, not the current extent, so text and cards keep
// their places while the shrinking header clips them. Only the drift and the opacities follow the
// extent. The window's width picks the size class, the header's own width the measures.
void PromotionsHeader::place(int extent, int expanded, int windowWidth) {
    namespace d = promotions_page_detail;
    expanded_ = expanded;
    const int width = this->width();
    const WindowClass windowClass = windowClassFor(windowWidth);
    const bool desktop = windowClass == WindowClass::desktop;
    const double fraction = PromotionsPage::expansionFractionAt(extent, expanded);
    toolbar_->setGeometry(0, 0, width, PromotionsPage::kToolbarHeight);
    placeCollapsedTitle();

    const int padding = windowClass == WindowClass::mobile ? 16 : 24;
    const int most = desktop ? 1200 : windowClass == WindowClass::tablet ? 900 : width;
    // On a tablet a header 1000 wide offers 952 between its paddings and is held to 900, which
    // puts the left edge at 50.
    const int contentWidth = std::max(std::min(width - 2 * padding, most), 0);
    const int left = (width - contentWidth) / 2;
    const int top = PromotionsPage::kToolbarHeight;
    const int bottom = expanded - 16;

    // On a desktop the text and the cards stand side by side with a gap of 24: of 1200 pixels the
    // text takes 539 and the cards 637. Elsewhere each has the full width.
    const int textWidth = desktop ? (contentWidth - 24) * 11 / 24 : contentWidth;
    const int statsWidth = desktop ? contentWidth - 24 - textWidth : contentWidth;
    // The font comes from the style sheet and is applied on polishing; measuring earlier would cut
    // the text with the wrong font.
    subtitle_->ensurePolished();
    subtitleLines_ = !desktop && width >= 520 ? 1 : 2;
    subtitle_->setText(
        d::elidedToLines(i18n(QStringLiteral("promotion.subtitle")), subtitle_->font(), textWidth, subtitleLines_));

    // The title row, then the subtitle under it.
    auto *icon = text_->findChild<QLabel *>(QStringLiteral("promotionsHeaderIcon"));
    icon->setGeometry(0, 0, 36, 36);
    title_->setGeometry(48, 0, std::max(textWidth - 48, 0), 36);
    // Must come after setText(), since the height depends on the text just cut. The 42 is the
    // 36-pixel title row and a gap of 6.
    const int subtitleHeight = subtitle_->heightForWidth(textWidth);
    subtitle_->setGeometry(0, 42, textWidth, subtitleHeight);
    const int textHeight = 42 + subtitleHeight;
    const int statsHeight = std::max(stats_->sizeHint().height(), 72);

    const int textDrift = int(std::lround(PromotionsPage::driftAt(fraction, desktop, false)));
    const int statsDrift = int(std::lround(PromotionsPage::driftAt(fraction, desktop, true)));
    if (desktop) {
        // Each block is centred on its own between the toolbar and the bottom margin, so their
        // heights may differ.
        const int middle = (top + bottom) / 2;
        text_->setGeometry(left, middle - textHeight / 2 + textDrift, textWidth, textHeight);
        stats_->setGeometry(left + textWidth + 24, middle - statsHeight / 2 + statsDrift, statsWidth, statsHeight);
    } else {
        // The room left over is split evenly above and below the stack. When there is none, zero
        // keeps the text from starting above the toolbar's lower edge.
        const int spare = std::max(bottom - top - textHeight - 10 - statsHeight, 0);
        text_->setGeometry(left, top + spare / 2 + textDrift, textWidth, textHeight);
        stats_->setGeometry(left, top + spare / 2 + textHeight + 10 + statsDrift, statsWidth, statsHeight);
    }
    d::setOpacity(textFade_, PromotionsPage::titleOpacity(fraction));
    d::setOpacity(statsFade_, PromotionsPage::statsOpacity(fraction));
    // Fully collapsed, both blocks are hidden instead of merely transparent, so they get no mouse
    // events and show no tooltips.
    text_->setVisible(fraction > 0);
    stats_->setVisible(fraction > 0);
    // The toolbar and the collapsed title have to stay above the text and the cards, which share
    // the same parent.
    toolbar_->raise();
    collapsedTitle_->raise();
    update();
}

void PromotionsHeader::paintEvent(QPaintEvent *) {
    namespace d = promotions_page_detail;
    // The toolbar is the plain primary colour; the gradient starts from it under the toolbar.
    QPainter p(this);
    const QColor primary = d::colors().primary;
    // Spanning the expanded height keeps the colours still while the header collapses. Above its
    // start point the gradient continues in the plain primary colour.
    QLinearGradient gradient(QPointF(0, PromotionsPage::kToolbarHeight), QPointF(0, std::max(expanded_, height())));
    gradient.setColorAt(0, primary);
    gradient.setColorAt(1, primary.darker(125));
    p.fillRect(rect(), gradient);
}

// ---- the page ----

PromotionsPage::PromotionsPage(QWidget *parent) : QWidget(parent) {
    namespace d = promotions_page_detail;
    setObjectName(QStringLiteral("PromotionsPage"));
    auto repository = sl.maybeGet<PromotionRepository>();
    if (!repository) {
        // The page ends here with only the message, without tabs, cubits or header; the other
        // methods therefore test their pointers before use.
        showMissingService(this, i18n(QStringLiteral("promotion.title")), "[PromotionsPage]");
        return;
    }
    repository_ = repository;
    couponCubit_ = std::make_shared<CouponCubit>(repository);
    flashSaleCubit_ = std::make_shared<FlashSaleCubit>(std::move(repository));

    setAutoFillBackground(true);
    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("promotionsBody"));
    couponTab_ = new CouponTab(couponCubit_, body_);
    flashSaleTab_ = new FlashSaleTab(flashSaleCubit_, body_);
    // The order fixes the stack indexes that selectSection() uses: coupons 0, flash sales 1.
    body_->addWidget(couponTab_);
    body_->addWidget(flashSaleTab_);
    header_ = new PromotionsHeader(this);
    selector_ = new SectionSelector(this);
    connect(selector_, &SectionSelector::tapped, this, &PromotionsPage::selectSection);

    connect(couponTab_, &CouponTab::currentScrollAreaChanged, this, [this] {
        // Only the shown section drives the header. A change in the hidden tab is ignored here,
        // because selectSection() asks for the current area when it switches. The null test covers
        // signals sent while the page is being destroyed.
        if (couponTab_ && section_ == coupons) follow(couponTab_->currentScrollArea());
    });
    connect(flashSaleTab_, &FlashSaleTab::currentScrollAreaChanged, this, [this] {
        if (flashSaleTab_ && section_ == flashSales) follow(flashSaleTab_->currentScrollArea());
    });
    // A recorded change reads the counts again; pages joining a list leave them be.
    couponCubit_->listen(this, [this](const CouponState &, const CouponState &state) {
        if (state.is<coupon_state::Success>() || state.is<coupon_state::Paused>() || state.is<coupon_state::Resumed>() ||
            state.is<coupon_state::BulkGenerated>())
            detached(readCounts(), "[PromotionsPage]");
    });
    flashSaleCubit_->listen(this, [this](const FlashSaleState &, const FlashSaleState &state) {
        if (state.is<flash_sale_state::Success>() || state.is<flash_sale_state::Stopped>() ||
            state.is<flash_sale_state::Deleted>())
            detached(readCounts(), "[PromotionsPage]");
    });

    // The button has to exist before relayout(), which gives it its place and raises it above the
    // tabs.
    buildAddButton();
    follow(couponTab_->currentScrollArea());
    relayout();

    // The listeners are already connected at this point, so no state from these first loads is
    // missed.
    detached(d::ignoringResult(couponCubit_->loadCoupons(false)), "[PromotionsPage]");
    detached(d::ignoringResult(flashSaleCubit_->loadFlashSales(false)), "[PromotionsPage]");
    detached(readCounts(), "[PromotionsPage]");
}

PromotionsPage::~PromotionsPage() {
    // The tabs go first, while this page can still take their last signals.
    follow(nullptr);
    // Left to the QWidget destructor, the tabs would outlive this class's members and could signal
    // into them. The pointers are cleared before the delete, so a handler that still runs finds
    // null and does nothing.
    if (body_) {
        QWidget *body = std::exchange(body_, nullptr);
        couponTab_ = nullptr;
        flashSaleTab_ = nullptr;
        delete body;
    }
    // The cubits are closed only after the tabs that use them are gone. An open wizard may still
    // share ownership, so releasing the pointer alone would not end them.
    if (couponCubit_) couponCubit_->close();
    if (flashSaleCubit_) flashSaleCubit_->close();
}

void PromotionsPage::setClock(std::function<QDateTime()> now) {
    // Kept for wizards opened later as well; one already open holds the copy it was given.
    now_ = std::move(now);
    if (flashSaleTab_) flashSaleTab_->setClock(now_);
}

QCoro::Task<> PromotionsPage::readCounts() {
    // The page can be destroyed while the repository answers, so after the wait members are
    // reached only through this pointer. The local copy of the repository keeps that object alive
    // meanwhile.
    QPointer<PromotionsPage> self(this);
    const auto repository = repository_;
    // Each read takes a new ticket. When two changes start two reads, the first no longer holds
    // the current ticket, and its answer is dropped even if it arrives last.
    const auto ticket = countReads_.next();
    std::exception_ptr failure;
    try {
        auto reading = repository->getPromotionCounts();
        const PromotionTotals totals = co_await std::move(reading);
        if (!self || !self->countReads_.isCurrent(ticket)) co_return;
        self->counts_ = totals;
        self->header_->setCounts(totals);
        co_return;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // The failure gets the same test as an answer: a stale one must not replace newer figures with
    // dashes.
    if (!self || !self->countReads_.isCurrent(ticket)) co_return;
    qWarning() << "[PromotionsPage] promotion counts not read:" << failureText(failure).value_or(QString());
    self->counts_.reset();
    self->header_->showCountsNotRead(failure);
}

void PromotionsPage::selectSection(int section) {
    if (!body_) return;
    const bool changed = section != section_;
    section_ = section;
    selector_->setSelected(section);
    body_->setCurrentIndex(section == coupons ? 0 : 1);
    // Selecting the shown section again stops here, so the guard is not rebuilt and the header
    // keeps its state.
    if (!changed) return;
    follow(section == coupons ? couponTab_->currentScrollArea() : flashSaleTab_->currentScrollArea());
    buildAddButton();
    // The new guard has no geometry until this call, so it must follow buildAddButton().
    relayout();
}

void PromotionsPage::buildAddButton() {
    namespace d = promotions_page_detail;
    // The guard follows one resource for life: a new section gets a new guard.
    if (guard_) {
        // Hidden at once because deleteLater() acts only when control returns to the event loop;
        // until then the old button would lie in the same corner.
        guard_->hide();
        guard_->deleteLater();
    }
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("promotionsAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(d::kAddSize, d::kAddSize);
    add_->setIcon(materialGlyphIcon(d::kPlus, Qt::white, 28));
    add_->setIconSize(QSize(28, 28));
    add_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 16px; }"
                                       "QPushButton:hover { background-color: %2; }")
                            .arg(d::colors().primary.name(), d::colors().primary.darker(110).name()));
    connect(add_, &QPushButton::clicked, this, [this] { handleFabPressed(); });
    // The permission asked for is to manage the resource of the current section, so section_ must
    // be set before this runs.
    guard_ = new PermissionGuard(add_, section_ == coupons ? QStringLiteral("coupon") : QStringLiteral("flash_sale"),
                                 QStringLiteral("manage"), PermissionGuardMode::hide, this);
}

void PromotionsPage::handleFabPressed() {
    if (section_ == coupons) detached(openCouponWizard(), "[PromotionsPage]");
    else detached(openFlashSaleWizard(), "[PromotionsPage]");
}

QCoro::Task<> PromotionsPage::openCouponWizard() {
    namespace d = promotions_page_detail;
    if (!couponCubit_) co_return;
    // The local copy and the one in the route's closure keep the cubit alive while the wizard is
    // open, even if the page goes first.
    const auto cubit = couponCubit_;
    auto waiting = d::pushAndWaitForClose(
        QPointer<QWidget>(this), PageRoute{RouteSettings{QStringLiteral("/coupon-wizard"), {}}, [cubit](QWidget *parent) {
                                               return new CouponWizardPage(cubit, std::nullopt, parent);
                                           }});
    // True says only that the wizard closed and the page is still there, so the list is loaded
    // again after a cancel too.
    if (!co_await std::move(waiting)) co_return;
    detached(d::ignoringResult(cubit->loadCoupons(true)), "[PromotionsPage]");
}

QCoro::Task<> PromotionsPage::openFlashSaleWizard() {
    namespace d = promotions_page_detail;
    if (!flashSaleCubit_) co_return;
    const auto cubit = flashSaleCubit_;
    // An empty sale makes the wizard schedule a new one instead of editing.
    const std::optional<FlashSale> sale;
    const auto now = now_;
    auto waiting = d::pushAndWaitForClose(
        QPointer<QWidget>(this),
        PageRoute{RouteSettings{QStringLiteral("/flash-sale-wizard"), {}}, [cubit, sale, now](QWidget *parent) {
                      auto *wizard = new FlashSaleWizardPage(cubit, sale, parent);
                      // Set before the route gets the wizard, because the default start and end
                      // are counted again from this clock. Without a clock the wizard stays on the
                      // system's.
                      if (now) wizard->setClock(now);
                      return wizard;
                  }});
    if (!co_await std::move(waiting)) co_return;
    detached(d::ignoringResult(cubit->loadFlashSales(true)), "[PromotionsPage]");
}

// ---- the collapsing header ----

int PromotionsPage::expandedHeightFor(int width, int height) {
    if (windowClassFor(width) == WindowClass::desktop) return 280;
    // A landscape window gets a lower header, 260 - 46 = 214, which lies within the bounds; a
    // portrait one gets 260.
    if (width > height) return std::clamp(260 - 46, 200, 280);
    return 260;
}

double PromotionsPage::expansionFractionAt(int extent, int expanded, int topInset) {
    const int range = expanded - kToolbarHeight;
    // Without room between the collapsed and the expanded height the header counts as collapsed,
    // which also avoids dividing by zero.
    if (range <= 0) return 0;
    // Gives 0 at toolbar height, 1 when fully open and 0.5 midway; extents outside that range are
    // held to its ends.
    return std::clamp(double(extent - (kToolbarHeight + topInset)) / double(range), 0.0, 1.0);
}

// Invisible up to 0.15 and opaque from 0.8 on: a half-open header gives 0.35 / 0.65, about 0.54.
double PromotionsPage::titleOpacity(double fraction) { return std::clamp((fraction - 0.15) / 0.65, 0.0, 1.0); }

// Also opaque from 0.8 but visible down to 0.05, so the cards outlast the text: half open gives
// 0.6.
double PromotionsPage::statsOpacity(double fraction) { return std::clamp((fraction - 0.05) / 0.75, 0.0, 1.0); }

double PromotionsPage::driftAt(double fraction, bool desktop, bool stats) {
    // The drift grows as the header closes. Half open outside the desktop, the text moves 9 pixels
    // and the cards 5.4; on a desktop it is 7 and 2.45.
    const double text = (1.0 - fraction) * (desktop ? 14.0 : 18.0);
    return stats ? text * (desktop ? 0.35 : 0.6) : text;
}

double PromotionsPage::expansionFraction() const { return expansionFractionAt(extent_, expanded_); }

void PromotionsPage::follow(QAbstractScrollArea *area) {
    // The same area again is no change, but null always goes on, which is how the destructor lets
    // go of the list.
    if (area && area == area_) return;
    // The old list is released first; otherwise two lists would move the header at once.
    QObject::disconnect(areaScroll_);
    areaScroll_ = {};
    if (areaViewport_) areaViewport_->removeEventFilter(this);
    area_ = area;
    areaViewport_ = area ? area->viewport() : nullptr;
    if (area) {
        // Starts from the list's present offset, so its first scroll is measured from there and
        // not from the previous list's offset.
        lastOffset_ = area->verticalScrollBar()->value();
        lastContent_ = promotions_page_detail::scrolledContent(area);
        areaScroll_ = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PromotionsPage::onScrolled);
        // Installed after the list's own pull-to-refresh filter, so it sees the wheel first.
        areaViewport_->installEventFilter(this);
    }
    // The new list may already be scrolled, so the title is settled without waiting for a scroll.
    updateCollapsedTitle();
}

void PromotionsPage::onScrolled(int value) {
    const int delta = value - lastOffset_;
    lastOffset_ = value;
    // A list swapped in brings its own offset back; that is no scroll of the user's.
    QWidget *content = area_ ? promotions_page_detail::scrolledContent(area_) : nullptr;
    if (content != lastContent_) {
        lastContent_ = content;
        updateCollapsedTitle();
        return;
    }
    // Scrolling down collapses the header before the list moves.
    if (!adjusting_ && delta > 0 && extent_ > kToolbarHeight && area_) {
        // The header takes what it can and the list gets the rest: with 60 pixels left to
        // collapse, a scroll from 0 to 100 sets the list back to 40.
        const int take = std::min(delta, extent_ - kToolbarHeight);
        // setValue() calls this method again before it returns; the flag keeps that inner call
        // from being taken as a scroll of the user's.
        adjusting_ = true;
        area_->verticalScrollBar()->setValue(value - take);
        adjusting_ = false;
        // Read back from the bar, which may have limited the value, so the next delta starts from
        // the true offset.
        lastOffset_ = area_->verticalScrollBar()->value();
        setExtent(extent_ - take);
    }
    updateCollapsedTitle();
}

bool PromotionsPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == areaViewport_ && event->type() == QEvent::Wheel && area_) {
        // Up at the top of the list opens the header before anything else; down at its end (a
        // list too short to scroll) closes it.
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Touchpads report pixels, which are used as they are. A wheel reports 120 per notch,
        // which becomes 60 pixels, and half a notch 30.
        const double delta = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                           : wheel->angleDelta().y() / 120.0 * promotions_page_detail::kWheelStep;
        const QScrollBar *bar = area_->verticalScrollBar();
        const int step = int(std::lround(delta));
        // Returning true keeps the event from the list, so one wheel step moves either the header
        // or the list. A list too short to scroll is at both ends at once, and the sign of the
        // step decides.
        if (step > 0 && bar->value() == bar->minimum() && extent_ < expanded_) {
            setExtent(std::min(extent_ + step, expanded_));
            return true;
        }
        if (step < 0 && bar->value() == bar->maximum() && extent_ > kToolbarHeight) {
            setExtent(std::max(extent_ + step, kToolbarHeight));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PromotionsPage::setExtent(int extent) {
    // Skips the layout when nothing moved. Callers keep the value between the toolbar height and
    // expanded_; it is not limited here.
    if (extent == extent_) return;
    extent_ = extent;
    relayout();
}

void PromotionsPage::updateCollapsedTitle() {
    titleShown_ = area_ && area_->verticalScrollBar()->value() > 0;
    // The destructor also comes through here for a page built without a repository, which has no
    // header.
    if (header_) header_->showCollapsedTitle(titleShown_);
}

void PromotionsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QWidget *frame = window() ? window() : this;
    const int expanded = expandedHeightFor(frame->width(), frame->height());
    if (expanded != expanded_) {
        // A fully open header stays fully open at the new height, while a partly collapsed one
        // keeps its extent within the new range. From 260 to 214, an open header becomes 214 and
        // one at 150 stays at 150.
        const bool full = extent_ >= expanded_;
        expanded_ = expanded;
        extent_ = full ? expanded : std::clamp(extent_, int(kToolbarHeight), expanded);
    }
    relayout();
}

void PromotionsPage::relayout() {
    namespace d = promotions_page_detail;
    if (!body_) return;
    const int w = width(), h = height();
    const int windowWidth = window() ? window()->width() : w;
    // The header's geometry is set before place(), which reads the width from it.
    header_->setGeometry(0, 0, w, extent_);
    header_->place(extent_, expanded_, windowWidth);
    selector_->setGeometry(0, extent_, w, kSelectorHeight);
    const int top = extent_ + kSelectorHeight;
    // On a tablet the lists are held to 720 and centred: a page 900 wide puts them at x 90. The
    // header and the selector keep the full width.
    const int bodyWidth = windowClassFor(windowWidth) == WindowClass::tablet ? std::min(w, d::kTabletBodyWidth) : w;
    body_->setGeometry((w - bodyWidth) / 2, top, bodyWidth, std::max(h - top, 0));
    if (guard_) {
        // Sits 16 pixels from the right and bottom edges: on a page of 400 by 800 its corner is at
        // 328, 728. Raising it keeps it above the lists.
        guard_->setGeometry(w - d::kAddSize - d::kAddInset, h - d::kAddSize - d::kAddInset, d::kAddSize, d::kAddSize);
        guard_->raise();
    }
}

} // namespace promotion

#include "moc_promotions_page.cpp"
