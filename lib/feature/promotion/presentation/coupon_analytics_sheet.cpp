/*
 * Shows the figures of one coupon: four metric cards, a usage line chart and a list of customer
 * segments. The analytics are passed in complete and the constructor builds the widgets from them
 * once; later only the geometry changes. relayout() picks the number of card columns and the
 * greatest content width from the window's width, and runs at construction, on resize and on show.
 * The card grid places its children by arithmetic instead of a layout, and reports a matching
 * height for each width so that the scroll area and the holding sheet can size themselves.
 */
#include "feature/promotion/presentation/coupon_analytics_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/one_line_label.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "shared/line_chart.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace coupon_analytics_sheet_detail {

// Space between metric cards, across and down alike.
constexpr int kGap = 16;
constexpr int kCornerRadius = 24;
constexpr int kChartHeight = 200;
const QColor kLineBlue(0x21, 0x96, 0xF3);

// Writes the colour as #AARRGGBB so that transparency survives in style sheets; kLineBlue would
// become #ff2196f3.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QLabel *heading(const QString &text, int pixels, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(pixels));
    return label;
}

// A thin bar filled to a fraction of its width.
class SegmentBar final : public QWidget {
public:
    SegmentBar(double fraction, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("couponSegmentBar"));
        // NaN has to be replaced before the clamp, because its comparisons are false and
        // std::clamp would return it unchanged. Values outside the range are cut, so 1.2 fills the
        // bar and -0.1 leaves it empty. The result is kept as a property, which paintEvent() reads
        // back.
        setProperty("fraction", std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0));
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        p.setBrush(colors().surfaceContainerHighest);
        p.drawRoundedRect(track, 3, 3);
        const double fraction = property("fraction").toDouble();
        // At zero only the track is drawn. Otherwise the fill covers its share of the width: 0.25
        // of a 200 pixel track is 50.
        if (fraction <= 0) return;
        p.setBrush(colors().primary);
        p.drawRoundedRect(QRectF(0, 0, track.width() * fraction, track.height()), 3, 3);
    }
};

} // namespace coupon_analytics_sheet_detail

// Four cards in rows of `columns`, each cell `ratio` times as wide as it is high, 16 apart.
class CouponMetricsGrid final : public QWidget {
public:
    explicit CouponMetricsGrid(QWidget *parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Returns early for an unchanged shape, so relayout() can call it on each resize without
    // asking for a new layout. Both values are used as divisors and must be above zero.
    void setShape(int columns, double ratio) {
        if (columns == columns_ && ratio == ratio_) return;
        columns_ = columns;
        ratio_ = ratio;
        updateGeometry();
        place();
    }
    int columns() const { return columns_; }
    double ratio() const { return ratio_; }
    // The card must already be a child of this grid, because place() sets its geometry in the
    // grid's coordinates. metricCard() creates it that way.
    void add(QWidget *card) {
        cards_ << card;
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounds up, so a partly filled last row counts: four cards take one row of 4 or two rows
        // of 2, and a fifth card in rows of 4 would start a second.
        const int rows = (int(cards_.size()) + columns_ - 1) / columns_;
        if (rows == 0) return 0;
        // For 400 pixels, 2 columns and ratio 2.0 a cell is 192 x 96, so two rows and one gap make
        // 208.
        return rows * cellHeight(width) + (rows - 1) * coupon_analytics_sheet_detail::kGap;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    double cellWidth(int width) const {
        // Takes the gaps off first and divides the rest: 400 pixels in 4 columns leave 88 each. A
        // width smaller than the gaps gives 0 instead of a negative size.
        return std::max(0.0, (width - (columns_ - 1) * double(coupon_analytics_sheet_detail::kGap)) / columns_);
    }
    int cellHeight(int width) const { return int(std::lround(cellWidth(width) / ratio_)); }
    // Sets the geometry of the cards row by row, in the order they were added. It uses the same
    // cellHeight() as heightForWidth(), so the cards fill exactly the height that was reported.
    void place() {
        const double w = cellWidth(width());
        const int h = cellHeight(width());
        for (int i = 0; i < cards_.size(); ++i) {
            const int row = i / columns_, column = i % columns_;
            // Left and right edges are rounded separately from the exact position, so errors do
            // not add up across a row. At 401 pixels in 2 columns the cards run from 0 to 193 and
            // from 209 to 401.
            const int left = int(std::lround(column * (w + coupon_analytics_sheet_detail::kGap)));
            const int right = int(std::lround(column * (w + coupon_analytics_sheet_detail::kGap) + w));
            cards_[i]->setGeometry(left, row * (h + coupon_analytics_sheet_detail::kGap), right - left, h);
        }
    }

    QList<QWidget *> cards_;
    int columns_ = 4;
    double ratio_ = 2.6;
};

// Builds the sections from top to bottom and calls relayout() last, since that needs both content_
// and the grid made by buildMetricsGrid().
CouponAnalyticsSheet::CouponAnalyticsSheet(CouponAnalytics analytics, bool isDialog, QWidget *parent)
    : QWidget(parent), analytics_(std::move(analytics)), isDialog_(isDialog) {
    namespace d = coupon_analytics_sheet_detail;
    setObjectName(QStringLiteral("CouponAnalyticsSheet"));

    // No layout of its own: the sheet's height for a width is its content's, not the scroll area's.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("couponAnalyticsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The stage fills the viewport and carries the outer margins, while content_ inside it can be
    // limited in width. heightForWidth() reads these margins back from the stage's layout.
    auto *stage = new QWidget(scroll_);
    auto *stageRow = new QHBoxLayout(stage);
    stageRow->setContentsMargins(24, 24, 24, 24);
    content_ = new QWidget(stage);
    content_->setObjectName(QStringLiteral("couponAnalyticsContent"));
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stageRow->addStretch(1);
    // The large stretch gives the content nearly all the width until it reaches its maximum.
    // Beyond that the equal stretches on both sides share the rest and keep it centred.
    stageRow->addWidget(content_, 1000);
    stageRow->addStretch(1);
    scroll_->setWidget(stage);

    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = d::heading(i18n(QStringLiteral("promotion.coupon.analytics.title")), 20, content_);
    title->setObjectName(QStringLiteral("couponAnalyticsTitle"));
    column->addWidget(title);
    column->addSpacing(16);
    column->addWidget(buildMetricsGrid());
    column->addSpacing(24);
    column->addWidget(d::heading(i18n(QStringLiteral("promotion.coupon.analytics.usage_over_time")), 16, content_));
    column->addSpacing(16);
    column->addWidget(buildChart());
    column->addSpacing(24);
    column->addWidget(d::heading(i18n(QStringLiteral("promotion.coupon.analytics.customer_segments")), 16, content_));
    column->addSpacing(16);
    column->addWidget(buildSegmentsList());
    column->addSpacing(8);
    column->addStretch(1);
    relayout();
}

CouponAnalyticsSheet::~CouponAnalyticsSheet() = default;

QString CouponAnalyticsSheet::percentageText(double percentage) { return couponDecimalText(percentage); }

// Measures the top-level window, because the sheet itself may be narrower than the window that
// decides the layout. While the sheet has no parent window, window() is the sheet itself and its
// own width is used.
int CouponAnalyticsSheet::windowWidth() const {
    const QWidget *top = window();
    return top && top != this ? top->width() : width();
}

int CouponAnalyticsSheet::metricColumns() const { return grid_->columns(); }

double CouponAnalyticsSheet::metricAspectRatio() const { return grid_->ratio(); }

int CouponAnalyticsSheet::contentMaxWidth() const { return content_->maximumWidth(); }

// Applies the window class to the grid and the content width. It runs often, so each part acts
// only on a change; otherwise a resize could keep asking for further layouts.
void CouponAnalyticsSheet::relayout() {
    const WindowClass windowClass = windowClassFor(windowWidth());
    const bool wide = windowClass != WindowClass::mobile;
    // Remembered before setShape() so that a change in the number of columns, and with it of rows,
    // can be noticed afterwards.
    const int columns = grid_->columns();
    // Tablet and desktop share one row of four cards; mobile gets two rows of two, with cells that
    // are higher for their width.
    grid_->setShape(wide ? 4 : 2, wide ? 2.6 : 2.0);
    // The holding sheet takes the new height on a layout request of its content.
    if (columns != grid_->columns()) QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    // Mobile has no limit: QWIDGETSIZE_MAX is Qt's value for an unrestricted width.
    const int maxWidth = windowClass == WindowClass::desktop  ? 780
                         : windowClass == WindowClass::tablet ? 720
                                                              : QWIDGETSIZE_MAX;
    if (content_->maximumWidth() != maxWidth) {
        content_->setMaximumWidth(maxWidth);
        updateGeometry();
    }
}

// grid_ has to be set before the loop, because metricCard() uses it as the parent of each card.
QWidget *CouponAnalyticsSheet::buildMetricsGrid() {
    grid_ = new CouponMetricsGrid(content_);
    grid_->setObjectName(QStringLiteral("couponMetricsGrid"));
    const struct {
        const char *key;
        QString value;
    } metrics[] = {
        {"promotion.coupon.analytics.metrics.total_orders", MoneyFormatter::formatNumber(double(analytics_.totalOrders), 0)},
        {"promotion.coupon.analytics.metrics.total_revenue", MoneyFormatter::formatUsd(analytics_.totalRevenue)},
        {"promotion.coupon.analytics.metrics.total_discount", MoneyFormatter::formatUsd(analytics_.totalDiscountGiven)},
        {"promotion.coupon.analytics.metrics.avg_discount", MoneyFormatter::formatUsd(analytics_.averageDiscount)},
    };
    for (const auto &metric : metrics) {
        QWidget *card = metricCard(QString::fromLatin1(metric.key), metric.value);
        cards_ << card;
        grid_->add(card);
    }
    return grid_;
}

QWidget *CouponAnalyticsSheet::metricCard(const QString &labelKey, const QString &value) {
    namespace d = coupon_analytics_sheet_detail;
    auto *card = new QFrame(grid_);
    card->setObjectName(QStringLiteral("couponMetricCard"));
    // The selector names the card, so its border and background do not spread to the labels
    // inside.
    card->setStyleSheet(QStringLiteral("QFrame#couponMetricCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(d::css(d::colors().surfaceContainerLow), d::css(d::colors().outlineVariant)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(4);
    // Together with the stretch at the end, this keeps the two lines in the middle of whatever
    // height the grid assigns.
    column->addStretch(1);
    auto *label = new OneLineLabel(i18n(labelKey), card);
    label->setObjectName(QStringLiteral("couponMetricLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent; border: none;")
                             .arg(d::css(d::colors().onSurfaceVariant)));
    column->addWidget(label);
    auto *shown = new OneLineLabel(value, card);
    shown->setObjectName(QStringLiteral("couponMetricValue"));
    shown->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; background: transparent; border: none;"));
    column->addWidget(shown);
    column->addStretch(1);
    return card;
}

// Returns a box of the same fixed height with or without data, so the section below does not
// shift.
QWidget *CouponAnalyticsSheet::buildChart() {
    namespace d = coupon_analytics_sheet_detail;
    chartBox_ = new QWidget(content_);
    chartBox_->setObjectName(QStringLiteral("couponUsageBox"));
    chartBox_->setFixedHeight(d::kChartHeight);
    auto *box = new QVBoxLayout(chartBox_);
    box->setContentsMargins(0, 0, 0, 0);
    // Without usage the box holds only a message, and chart_ is not assigned on this path.
    if (analytics_.usageOverTime.isEmpty()) {
        noUsage_ = new QLabel(i18n(QStringLiteral("promotion.coupon.analytics.no_usage_data")), chartBox_);
        noUsage_->setObjectName(QStringLiteral("couponNoUsage"));
        noUsage_->setAlignment(Qt::AlignCenter);
        noUsage_->setWordWrap(true);
        box->addWidget(noUsage_);
        return chartBox_;
    }
    chart_ = new LineChart(chartBox_);
    chart_->setObjectName(QStringLiteral("couponUsageChart"));
    chart_->setBare(true);
    chart_->setLineWidth(3);
    chart_->setLineColor(d::kLineBlue);
    chart_->setYLabelFormat([](double value) { return MoneyFormatter::formatNumber(value, 0); });
    QList<LineChartPoint> points;
    // One point for each entry, in the order received. The count serves both as the plotted value
    // and, formatted without decimals, as its text.
    for (const auto &use : analytics_.usageOverTime)
        points << LineChartPoint{QString(), MoneyFormatter::formatNumber(double(use.count), 0), double(use.count)};
    chart_->setPoints(std::move(points), false);
    box->addWidget(chart_);
    return chartBox_;
}

// Adds one row for each segment in the order received. With no segments the list is an empty
// widget under its heading.
QWidget *CouponAnalyticsSheet::buildSegmentsList() {
    namespace d = coupon_analytics_sheet_detail;
    auto *list = new QWidget(content_);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto &segment : analytics_.customerSegments) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("couponSegmentRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto *name = new OneLineLabel(segment.segmentName, row);
        name->setObjectName(QStringLiteral("couponSegmentName"));
        name->setStyleSheet(QStringLiteral("font-size: 15px;"));
        texts->addWidget(name);
        // Percentages are on a scale of 0 to 100, so 25 becomes 0.25. The bar cuts values outside
        // that range, while the text beside it shows the number as received.
        texts->addWidget(new d::SegmentBar(segment.percentage / 100.0, row));
        line->addLayout(texts, 1);
        auto *end = new QLabel(MoneyFormatter::formatNumber(double(segment.count), 0) + QStringLiteral(" (") +
                                   percentageText(segment.percentage) + QStringLiteral("%)"),
                               row);
        end->setObjectName(QStringLiteral("couponSegmentEnd"));
        end->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(d::css(d::colors().onSurfaceVariant)));
        line->addWidget(end);
        segments_ << row;
        column->addWidget(row);
    }
    return list;
}

// Repeats the stage's arithmetic without a real layout pass: margins off, content limit applied,
// content height asked, margins back on. At 780 the margins leave 732, which the tablet limit cuts
// to 720. The answer depends on the limit last set by relayout().
int CouponAnalyticsSheet::heightForWidth(int width) const {
    const QMargins margins = scroll_->widget()->layout()->contentsMargins();
    const int inner = std::min(width - margins.left() - margins.right(), content_->maximumWidth());
    // A width below the margins would give a negative number, so it is raised to 0.
    int wanted = content_->layout()->totalHeightForWidth(std::max(0, inner));
    if (wanted < 0) wanted = content_->layout()->totalSizeHint().height();
    return wanted + margins.top() + margins.bottom();
}

QSize CouponAnalyticsSheet::sizeHint() const { return {780, heightForWidth(780)}; }

void CouponAnalyticsSheet::paintEvent(QPaintEvent *) {
    namespace d = coupon_analytics_sheet_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(d::colors().surface);
    // One path serves both shapes; only the rectangle differs, so dialog and bottom sheet share
    // the same fill.
    QPainterPath shape;
    // A bottom sheet rounds only its top corners: its lower ones run below the widget.
    const QRectF area = isDialog_ ? QRectF(rect()) : QRectF(rect()).adjusted(0, 0, 0, d::kCornerRadius);
    shape.addRoundedRect(area, d::kCornerRadius, d::kCornerRadius);
    p.drawPath(shape);
}

// The scroll area has no layout to place it, so it is stretched over the sheet here. A resize may
// also mean that the window has crossed into another class, hence the relayout.
void CouponAnalyticsSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
    relayout();
}

// The sheet may have been built before it was put into its window, so the window's width is read
// again once it is shown, even if no resize follows.
void CouponAnalyticsSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    relayout();
}

} // namespace promotion

#include "moc_coupon_analytics_sheet.cpp"
