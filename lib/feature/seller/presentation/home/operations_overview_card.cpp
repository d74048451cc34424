/*
 * Draws the seller home's summary card: a row of period chips, a small bar chart of revenue, and
 * the income and order figures. The summary and revenue cubits feed it: attach() finds and listens
 * to them, and each state change runs render(), which turns both states into one OverviewInputs
 * and hands it to the child widgets. A chip tap goes the other way, through selectPeriod(), which
 * stores the choice, redraws and then asks both cubits to load that period. A click on the card
 * itself opens the overview page. If the constructor finds neither cubit in scope, showEvent()
 * tries again.
 */
#include "feature/seller/presentation/home/operations_overview_card.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/color_extension.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "feature/seller/presentation/home/home_icons.h"
#include "feature/seller/presentation/home/home_painting.h"
#include "feature/seller/presentation/seller_key_label.h"
#include "feature/store_analytics/presentation/analytics_access_gate.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace seller {

using store_analytics::RevenuePoint;

namespace {

// The card takes its colours from the light scheme whatever theme the app shows, because its white
// text and bars are laid over that primary colour.
const AppColorScheme &overviewColors() {
    static const AppColorScheme light = AppColorScheme::light();
    return light;
}

QColor white(qreal alpha) {
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

// Qt style sheets read a plain alpha number on a 0 to 255 scale, so the integer alpha() is used
// and not alphaF(): white(0.75) is written with alpha 191.
QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont sized(int pixelSize, QFont::Weight weight) {
    QFont font = AppTheme::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *iconLabel(QChar mark, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(QString(mark), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    // Mouse events pass through the mark to the widget beneath, so a click on an icon still counts
    // as a click on the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The most bars the chart shows for real data. The skeleton heights below are fractions from 0 to
// 1, the same scale sparklineValues() produces, so both go through the same drawing code.
constexpr int kMaxBars = 14;
const QList<qreal> kSkeletonValues{0.12, 0.22, 0.18, 0.35, 0.28, 0.55, 0.4, 0.62};

} // namespace

// --- inputs ---

OverviewInputs overviewInputs(const store_analytics::StoreSummaryState &summary,
                              const store_analytics::StoreRevenueState &revenue) {
    // Missing data and loading are kept apart: the texts fall back to "--" when the summary has no
    // card, while `loading` is true as soon as either cubit loads. render() then lets `loading`
    // win over the texts.
    OverviewInputs inputs;
    const auto card = store_analytics::summaryCardOf(summary);
    inputs.incomeText = card ? QStringLiteral("$") + MoneyFormatter::formatNumber(card->income, 2) : QStringLiteral("--");
    inputs.ordersText = card ? MoneyFormatter::formatNumber(card->orders, 0) : QStringLiteral("--");
    inputs.points = store_analytics::revenuePointsOf(revenue);
    inputs.loading = store_analytics::isLoading(summary) || store_analytics::isLoading(revenue);
    return inputs;
}

// The index is a chip's position, so these cases must stay in the order of periodLabelKeys().
// Index 0 and anything unlisted give "today".
QString periodWireValue(int index) {
    switch (index) {
    case 1: return QStringLiteral("yesterday");
    case 2: return QStringLiteral("7d");
    case 3: return QStringLiteral("30d");
    default: return QStringLiteral("today");
    }
}

// Turns revenues into bar fractions from 0 to 1. While loading, the points are ignored and the
// fixed skeleton shape is returned.
QList<qreal> sparklineValues(const QList<RevenuePoint> &points, bool loading) {
    if (loading) return kSkeletonValues;
    // Keeps the end of the list: of 30 points the first 16 are dropped and the last 14 stay.
    const QList<RevenuePoint> kept = points.size() > kMaxBars ? points.mid(points.size() - kMaxBars) : points;
    // Scales against the largest kept revenue. Starting at 0 means negative revenues cannot become
    // the scale, and when nothing is above 0 the division is skipped and the bars lie flat. For
    // example 50, 200 and -10 become 0.25, 1 and 0.
    qreal largest = 0;
    for (const RevenuePoint &point : kept) largest = std::max<qreal>(largest, point.revenue);
    QList<qreal> values;
    for (const RevenuePoint &point : kept)
        values.append(largest > 0 ? std::clamp<qreal>(point.revenue / largest, 0.0, 1.0) : 0.0);
    return values;
}

// --- RevenueBars ---

RevenueBars::RevenueBars(QList<qreal> values, QColor barColor, QColor background, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("revenueBars"));
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    grow_ = new QVariantAnimation(this);
    grow_->setDuration(220);
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        update();
    });
    // setValues() starts the grow animation, so the two lines after it jump to the end and stop
    // it: the bars given at construction appear at full height, and only later changes animate.
    setValues(std::move(values), std::move(barColor), std::move(background));
    progress_ = 1.0;
    grow_->stop();
}

// Sets new bar fractions and colours, and animates from the heights on screen to the new ones. An
// empty list becomes one bar of value 0, so there is always something to draw.
void RevenueBars::setValues(QList<qreal> values, QColor barColor, QColor background) {
    if (values.isEmpty()) values = {0.0};
    bar_ = std::move(barColor);
    background_ = std::move(background);
    // With unchanged values only the colours are repainted. A running animation carries on, so
    // repeated renders with the same data do not make the bars jump back.
    if (values == values_) {
        update();
        return;
    }
    // Bars grow from where they stood; new bars from the floor.
    QList<qreal> current;
    // Works out where each bar stands at this moment, which must happen before from_, values_ and
    // progress_ are overwritten. A bar halfway from 0.2 to 0.6 restarts at 0.4, and a bar with no
    // predecessor restarts at 0.
    for (int i = 0; i < values.size(); ++i) {
        const qreal was = i < values_.size() ? values_[i] : 0.0;
        const qreal before = i < from_.size() ? from_[i] : was;
        current.append(before + (was - before) * progress_);
    }
    from_ = current;
    values_ = std::move(values);
    progress_ = 0;
    grow_->stop();
    grow_->start();
    update();
}

// Heights at the end of the animation, from 4 px for a value of 0 to 28 px for 1. 28 is also what
// the 44 px widget has left after the 8 px margins in barRects(), so a full bar just fits.
QList<qreal> RevenueBars::barHeights() const {
    QList<qreal> heights;
    for (qreal value : values_) heights.append(24 * value + 4);
    return heights;
}

// Final rectangles, standing on a common floor and sharing the inner width equally. At a width of
// 300 with 14 bars, the inner width is 280, each slot is 20 and each bar 17 wide with 1.5 px free
// on both sides.
QList<QRectF> RevenueBars::barRects() const {
    const QRectF inner = QRectF(rect()).adjusted(10, 8, -10, -8);
    const qreal slot = inner.width() / qMax<qsizetype>(1, values_.size());
    QList<QRectF> rects;
    const QList<qreal> heights = barHeights();
    for (int i = 0; i < heights.size(); ++i)
        rects.append(QRectF(inner.left() + i * slot + 1.5, inner.bottom() - heights[i], slot - 3, heights[i]));
    return rects;
}

void RevenueBars::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(white(0.16), 1));
    painter.setBrush(background_);
    painter.drawRoundedRect(box, 12, 12);

    // barRects() gives the resting places; the loop below only replaces the height with the
    // animated one, moving the top so that the bar stays on the floor.
    const QList<QRectF> finals = barRects();
    QColor shadow = overviewColors().primary;
    shadow.setAlphaF(0.12);
    for (int i = 0; i < finals.size(); ++i) {
        const qreal target = values_[i];
        const qreal start = i < from_.size() ? from_[i] : target;
        const qreal value = start + (target - start) * progress_;
        const qreal height = 24 * value + 4;
        QRectF bar = finals[i];
        bar.setTop(bar.bottom() - height);
        // Limits the corner radius to half the bar's shorter side: a bar at the 4 px minimum gets
        // 2 instead of 6, provided it is at least 4 px wide.
        const qreal radius = std::min({6.0, bar.width() / 2, bar.height() / 2});
        home_paint::softShadow(painter, bar, radius, shadow, 3, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar_);
        painter.drawRoundedRect(bar, radius, radius);
    }
}

// --- RevenueSparkline ---

RevenueSparkline::RevenueSparkline(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("revenueSparkline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bars_ = new RevenueBars({}, white(0.85), white(0.14), this);
    layout->addWidget(bars_);
    noDataBox_ = new QFrame(this);
    noDataBox_->setObjectName(QStringLiteral("noRevenueBox"));
    // The same height as the bars, so swapping one for the other does not move the rest of the
    // card.
    noDataBox_->setFixedHeight(44);
    // The object name in the selector keeps the border and background on this frame and off the
    // label inside it.
    noDataBox_->setStyleSheet(QStringLiteral("QFrame#noRevenueBox { background-color: %1; border: 1px solid %2;"
                                             " border-radius: 12px; }")
                                  .arg(rgba(white(0.12)), rgba(white(0.18))));
    auto *boxLayout = new QVBoxLayout(noDataBox_);
    boxLayout->setContentsMargins(8, 0, 8, 0);
    noData_ = new KeyLabel(QStringLiteral("seller.overview.no_revenue_data"), noDataBox_);
    noData_->setObjectName(QStringLiteral("noRevenueData"));
    noData_->setAlignment(Qt::AlignCenter);
    noData_->setFont(sized(12, QFont::Medium));
    noData_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(rgba(white(0.75))));
    boxLayout->addWidget(noData_);
    layout->addWidget(noDataBox_);
    noDataBox_->hide();
}

// Shows either the bars or the "no data" box. Loading is tested first, so an empty list that is
// still loading gets the skeleton and not the box.
void RevenueSparkline::setPoints(QList<RevenuePoint> points, bool loading) {
    if (loading) {
        bars_->setValues(sparklineValues(points, true), white(0.60), white(0.18));
    } else if (points.isEmpty()) {
        // The hidden bars keep their last values, so the next non-empty data grows from those and
        // not from the floor.
        bars_->hide();
        noDataBox_->show();
        return;
    } else {
        bars_->setValues(sparklineValues(points, false), white(0.85), white(0.14));
    }
    noDataBox_->hide();
    bars_->show();
}

// --- StatItem ---

StatItem::StatItem(const QString &labelKey, const QString &value, bool light, QWidget *parent) : QWidget(parent) {
    Q_UNUSED(light);
    // The whole item, its children included, lets the mouse through, so clicks on the figures
    // reach the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *caption = new KeyLabel(labelKey, this);
    caption->setFont(sized(12, QFont::Normal));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(white(0.75))));
    row->addWidget(caption);
    row->addWidget(iconLabel(home_icon::infoOutline, 13, white(0.60), this));
    row->addStretch();
    column->addLayout(row);
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("statValue"));
    QFont font = sized(26, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    value_->setFont(font);
    value_->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(value_);
}

void StatItem::setValue(const QString &value) { value_->setText(value); }
QString StatItem::value() const { return value_->text(); }

// --- PeriodChip ---

PeriodChip::PeriodChip(QString key, QWidget *parent) : QAbstractButton(parent), key_(std::move(key)) {
    setText(i18n(key_));
    setCursor(Qt::PointingHandCursor);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(200);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        update();
    });
}

// Fades towards the new state. render() calls this on each chip at every state change, and the
// early return lets a fade in progress run on undisturbed.
void PeriodChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    fade_->stop();
    // Starts from the current progress and not from 0 or 1: a chip deselected at 0.4 fades from
    // 0.4 back to 0 without a jump.
    fade_->setStartValue(progress_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
    updateGeometry();
}

void PeriodChip::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // The text was translated once at construction, so it is looked up again here, and the layout
    // is told that the width may differ.
    setText(i18n(key_));
    updateGeometry();
}

QSize PeriodChip::sizeHint() const {
    // Measures in bold even for an unselected chip, so selecting one does not widen it and shift
    // its neighbours. Around the text come 14 px on each side, 6 px above and below, and 1 px of
    // border all round.
    const QFontMetrics metrics(sized(13, QFont::Bold));
    return {metrics.horizontalAdvance(text()) + 28 + 2, metrics.height() + 12 + 2};
}

void PeriodChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Border, fill and text follow the fade: the border goes from 0.40 to full white, the fill
    // from clear to 0.25 and the text from 0.70 to full. The font weight does not fade but
    // switches at once with selected_.
    const qreal t = progress_;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(white(0.40 + 0.60 * t), 1));
    painter.setBrush(white(0.25 * t));
    const qreal radius = std::min<qreal>(20, box.height() / 2);
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(sized(13, selected_ ? QFont::Bold : QFont::Normal));
    painter.setPen(white(0.70 + 0.30 * t));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- OperationsOverviewCard ---

const QStringList &OperationsOverviewCard::periodLabelKeys() {
    // The position in this list is the period's index, shared with periodWireValue(), the chips
    // and the 0 to 3 range in selectedPeriod(). A new period has to be added in each of them.
    static const QStringList keys{QStringLiteral("seller.period.today"), QStringLiteral("seller.period.yesterday"),
                                  QStringLiteral("seller.period.days_7"), QStringLiteral("seller.period.days_30")};
    return keys;
}

OperationsOverviewCard::OperationsOverviewCard(QWidget *context, SellerHomeHooks hooks)
    : QWidget(context), context_(context), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("OperationsOverviewCard"));
    setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    QColor shadowColor = overviewColors().primary;
    shadowColor.setAlphaF(0.35);
    shadow->setColor(shadowColor);
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(20);
    // The effect takes its shape from what the card paints, so the clear corners left by
    // paintEvent() give the shadow rounded corners too.
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 16, 0);
    header->setSpacing(0);
    header->addWidget(iconLabel(home_icon::barChart, 22, Qt::white, this));
    header->addSpacing(10);
    auto *title = new KeyLabel(QStringLiteral("seller.operations_overview"), this);
    title->setObjectName(QStringLiteral("overviewTitle"));
    title->setFont(sized(16, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    header->addWidget(title, 1);
    header->addWidget(iconLabel(home_icon::chevronRight, 22, white(0.70), this));
    column->addLayout(header);
    column->addSpacing(14);

    // The chips sit in a scroll area with hidden bars so that long translations do not force the
    // card wider. Its background is made transparent to let the card's gradient show through.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("periodChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    chipScroll->viewport()->setAutoFillBackground(false);
    auto *chipRow = new QWidget;
    chipRow->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 0, 16, 0);
    chips->setSpacing(8);
    for (int i = 0; i < periodLabelKeys().size(); ++i) {
        auto *chip = new PeriodChip(periodLabelKeys()[i], chipRow);
        chip->setObjectName(QStringLiteral("periodChip_%1").arg(i));
        connect(chip, &QAbstractButton::clicked, this, [this, i] { selectPeriod(i); });
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    // Taken only after the chips are in the row, since the row's size hint comes from them.
    chipScroll->setFixedHeight(chipRow->sizeHint().height());
    column->addWidget(chipScroll);
    column->addSpacing(20);

    auto *sparkRow = new QHBoxLayout;
    sparkRow->setContentsMargins(20, 0, 20, 18);
    sparkline_ = new RevenueSparkline(this);
    sparkRow->addWidget(sparkline_);
    column->addLayout(sparkRow);

    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(20, 0, 20, 20);
    figures->setSpacing(0);
    income_ = new StatItem(QStringLiteral("seller.estimated_income"), QStringLiteral("--"), true, this);
    income_->setObjectName(QStringLiteral("incomeStat"));
    figures->addWidget(income_, 1);
    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("figuresRule"));
    rule->setFixedSize(1, 48);
    rule->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(rgba(white(0.25))));
    figures->addWidget(rule, 0, Qt::AlignVCenter);
    figures->addSpacing(20);
    orders_ = new StatItem(QStringLiteral("seller.valid_orders"), QStringLiteral("--"), true, this);
    orders_->setObjectName(QStringLiteral("ordersStat"));
    figures->addWidget(orders_, 1);
    column->addLayout(figures);

    // attach() comes last together with render() because a redraw touches the sparkline, both
    // figures and the chips, which must exist by then.
    attach();
    render();
}

// The hook is the source of truth when there is one; localPeriod_ serves only without it. The
// clamp keeps the result a valid chip index, so -1 gives 0 and 7 gives 3.
int OperationsOverviewCard::selectedPeriod() const {
    const int index = hooks_.selectedPeriod ? hooks_.selectedPeriod() : localPeriod_;
    return std::clamp(index, 0, 3);
}

// Returns the text on display, which is "..." during a load.
QString OperationsOverviewCard::incomeText() const { return income_->value(); }
QString OperationsOverviewCard::ordersText() const { return orders_->value(); }

// Looks for both cubits from this widget and redraws on a change in either. One of them is enough
// to count as attached; with neither, attached_ stays false and the next showEvent() looks again.
void OperationsOverviewCard::attach() {
    auto summary = HolderScope::find<store_analytics::StoreSummaryCubit>(this);
    auto revenue = HolderScope::find<store_analytics::StoreRevenueCubit>(this);
    if (!summary && !revenue) return;
    attached_ = true;
    summary_ = summary;
    revenue_ = revenue;
    const auto redraw = [this](const auto &, const auto &) { render(); };
    if (summary) summary->listen(this, redraw);
    if (revenue) revenue->listen(this, redraw);
}

void OperationsOverviewCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!attached_) {
        attach();
        render();
    }
}

// Brings the whole card in line with the current states and period. A cubit that was not found or
// no longer exists is replaced by a default-constructed state, so the card can be drawn without
// either.
void OperationsOverviewCard::render() {
    const auto summary = summary_.lock();
    const auto revenue = revenue_.lock();
    inputs_ = overviewInputs(summary ? summary->state() : store_analytics::StoreSummaryState{},
                             revenue ? revenue->state() : store_analytics::StoreRevenueState{});
    const QString dots = QStringLiteral("...");
    // One loading flag covers both cubits, so both figures show dots even if only the revenue is
    // still loading.
    income_->setValue(inputs_.loading ? dots : inputs_.incomeText);
    orders_->setValue(inputs_.loading ? dots : inputs_.ordersText);
    sparkline_->setPoints(inputs_.points, inputs_.loading);
    const int selected = selectedPeriod();
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(i == selected);
}

void OperationsOverviewCard::selectPeriod(int index) {
    // The shell may rebuild the home list when the period is stored; nothing below touches this
    // card unless it survived.
    QPointer<OperationsOverviewCard> self = this;
    // Everything needed later is copied into locals before the hook runs, because the hook may
    // destroy the card and its members with it. The loads below use only these locals.
    const auto summary = summary_.lock();
    const auto revenue = revenue_.lock();
    const auto access = HolderScope::find<store_analytics::AnalyticsAccessGate>(this);
    const QString period = periodWireValue(index);
    if (hooks_.setSelectedPeriod) hooks_.setSelectedPeriod(index);
    else localPeriod_ = index;
    // The chosen chip lights up before the rights are checked, so the selection changes even when
    // no load follows. Without an access gate in scope the loads go ahead.
    if (self) self->render();
    // A chip asks nothing the user's rights cannot give.
    if (access && !access->isGranted()) return;
    if (summary) detached(summary->load(false, period), "[OperationsOverviewCard]");
    if (revenue) detached(revenue->load(false, period), "[OperationsOverviewCard]");
}

// The navigator is looked up from context_, the widget the card was created with, and a click does
// nothing if that widget is gone or has no navigator.
void OperationsOverviewCard::openOverview() {
    if (!context_) return;
    if (Navigator *navigator = Navigator::of(context_))
        navigator->push(
            PageRoute{{}, [](QWidget *parent) -> QWidget * { return new store_analytics::StoreOverviewPage(parent); }});
}

void OperationsOverviewCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = overviewColors().primary;
    // The gradient runs from the top left corner to the bottom right, between two slight shifts of
    // the primary colour in opposite directions.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, ColorExtension::shift(primary, -0.06));
    gradient.setColorAt(1, ColorExtension::shift(primary, 0.06));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

// Accepting the press makes this card receive the matching release. Only the left button arms it.
void OperationsOverviewCard::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// Opens the page only if the left button was both pressed and released on the card, so dragging
// off before letting go cancels the click. The pressed state is cleared first, whatever the
// outcome.
void OperationsOverviewCard::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openOverview();
}

} // namespace seller

#include "moc_operations_overview_card.cpp"
