/*
 * Builds the revenue view in one pass from a loaded state: the constructor stacks a forecast card
 * over a chart card, and nothing here refreshes them later, so new figures need a new panel. While
 * building, the two card methods store the widgets that callers may ask about; an optional part
 * that was not built stays null, and the accessors read that null as "not shown". The chart card
 * sets either the chart or the no-data card, so exactly one of the two pointers is filled. Free
 * functions turn points and axis values into text, independent of any widget.
 */
#include "feature/store_analytics/presentation/pages/revenue_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/icon_font.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/summary_texts.h"
#include "core/utils/money_formatter.h"
#include "shared/line_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace store_analytics {

namespace revenue_panel_detail {

// Material Icons glyphs.
constexpr QChar kClock{0xE8B5}, kShowChart{0xE6E1}, kBarChart{0xE26B}, kInfo{0xE88F};

// The icon is drawn once into a pixmap and the label is pinned to the same size, so layouts
// neither stretch nor squeeze it. Another colour or size needs a new label.
QLabel *glyph(QChar code, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(code, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Writes the colour for a style sheet with its alpha on the same 0 to 255 scale as the other
// channels, so an opacity of 0.12 comes out near 30. Any alpha the colour already had is replaced.
QString rgba(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// The ignored horizontal policy and zero minimum let a layout make the label narrower than its
// words. Without them a long translation would set the least width of the whole card.
QLabel *text(const QString &content, const QString &style, QWidget *parent) {
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(style);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The icon colour stays a QColor because it is used twice, opaque for the glyph and thinned for
// the square behind it. The background is ready style sheet text, so it can be a hex colour or an
// rgba() value.
struct ForecastItem {
    QString label;
    QString value;
    QColor iconColor;
    QString bg;
    QChar icon;
};

// Returns the whole tile and hands its amount label back through valueOut, which is written
// unconditionally and so must not be null. The parent owns the tile, and the tile owns the label.
QWidget *forecastItem(const ForecastItem &item, QLabel **valueOut, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("forecastItem"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object because a bare declaration would pass down to the icon square and
    // the labels inside the box.
    box->setStyleSheet(QStringLiteral("#forecastItem { background: %1; border-radius: 12px; }").arg(item.bg));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *square = new QWidget(box);
    square->setObjectName(QStringLiteral("forecastIcon"));
    square->setAttribute(Qt::WA_StyledBackground);
    square->setFixedSize(34, 34);
    square->setStyleSheet(
        QStringLiteral("#forecastIcon { background: %1; border-radius: 10px; }").arg(rgba(item.iconColor, 0.12)));
    auto *squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(glyph(item.icon, item.iconColor, 16, square), 0, Qt::AlignCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(text(item.label, QStringLiteral("color: #667085; font-size: 11px; font-weight: 600;"), box));
    auto *value = text(item.value, QStringLiteral("color: #101828; font-size: 14px; font-weight: 800;"), box);
    value->setObjectName(QStringLiteral("forecastValue"));
    texts->addWidget(value);
    row->addWidget(square, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    *valueOut = value;
    return box;
}

} // namespace revenue_panel_detail

QString revenueDayLabel(const QString &label) {
    // The date parser takes a JSON value, so the text is wrapped as a JSON string first.
    const auto parsed = parseApiDateTime(Json(label.toStdString()));
    if (!parsed) return {};
    // The day is read in UTC, so a label stamped in UTC gives the same day on every machine; a
    // local date could land on the neighbouring one.
    return parsed->toUTC().date().toString(QStringLiteral("dd"));
}

// The step, not the value, picks the precision, so all labels of one axis have the same number of
// decimals. A step of 0.25 needs one decimal and is raised to 2; a step of 0.003 gives 3. The
// small 1e-9 keeps rounding noise in the logarithm from turning an exact 3, for a step of 0.001,
// into 4.
QString revenueAxisLabel(double value, double gridStep) {
    // Written as a negated comparison so that NaN, like zero or a negative step, takes the compact
    // label and does not reach the logarithm.
    if (!(gridStep > 0) || gridStep >= 1) return compactMoneyLabel(value);
    // 10^-decimals no larger than the step: neighbours round to different texts.
    const int decimals = std::max(2, int(std::ceil(-std::log10(gridStep) - 1e-9)));
    const QString digits = MoneyFormatter::formatNumber(std::abs(value), decimals);
    // The sign depends on the rounded amount: -0.001 at two decimals rounds to zero and is shown
    // without a minus. The minus goes before the dollar sign, which is why the digits are made
    // from the absolute value.
    const bool negative = value < 0 && MoneyFormatter::roundTo(std::abs(value), decimals) > 0;
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

QString revenueTooltipText(const RevenuePoint &point) { return point.label + u'\n' + summaryMoneyText(point.revenue); }

namespace overview_detail {

RevenuePanel::RevenuePanel(const StoreRevenueLoaded &state, const std::optional<QList<RevenuePoint>> &previous,
                           QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("revenuePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(forecastCard(state.forecast));
    column->addWidget(chartCard(state, previous));
    // Takes up the spare height, so both cards stay at the top when the panel is taller than they
    // are.
    column->addStretch();
}

// Fills values_, badge_ and basis_ as it goes. It appends to values_, so it is meant to run once
// per panel; a second call would leave four labels in the list.
QWidget *RevenuePanel::forecastCard(const RevenueForecast &forecast) {
    namespace d = revenue_panel_detail;
    const AppColorScheme scheme = AppColorScheme::light();
    auto *card = new CardContainer(this);
    card->setObjectName(QStringLiteral("revenueForecast"));
    auto *body = card->body();
    body->setSpacing(0);
    auto *heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(d::glyph(d::kClock, scheme.primary, 16, card));
    heading->addWidget(d::text(i18n(QStringLiteral("seller.overview.revenue_forecast_title")),
                               QStringLiteral("color: #101828; font-size: 13px; font-weight: bold;"), card),
                       1);
    // The badge is created only when needed, because showsEstimateBadge() tests the pointer and
    // not visibility. Sales on 3 days give a badge; 0 days or 7 days give none.
    if (forecastIsEstimate(forecast)) {
        badge_ = new QLabel(i18n(QStringLiteral("seller.overview.forecast_estimate_badge")), card);
        badge_->setObjectName(QStringLiteral("forecastEstimateBadge"));
        badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 10px; font-weight: 800; "
                                             "border-radius: 10px; padding: 2px 8px;")
                                  .arg(d::rgba(scheme.primary, 0.12), scheme.primary.name()));
        heading->addWidget(badge_);
    }
    body->addLayout(heading);
    body->addSpacing(12);
    // The order here is also the order of forecastValueTexts(): 7 days first, then 30.
    const d::ForecastItem items[] = {
        {i18n(QStringLiteral("seller.overview.revenue_forecast_7d")), summaryMoneyText(forecast.next7Days),
         scheme.primary, d::rgba(scheme.primaryContainer, 0.55), d::kShowChart},
        {i18n(QStringLiteral("seller.overview.revenue_forecast_30d")), summaryMoneyText(forecast.next30Days),
         QColor(0x2E, 0x7D, 0x32), QStringLiteral("#E8F5E9"), d::kBarChart},
    };
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    for (const auto &item : items) {
        QLabel *value = nullptr;
        // Equal stretch gives both tiles the same width, however long their amounts are.
        row->addWidget(d::forecastItem(item, &value, card), 1);
        values_ << value;
    }
    body->addLayout(row);
    // With no days behind the forecast the line is left out and basis_ stays null, which
    // basisText() turns into an empty string.
    if (forecast.basedOnDays > 0) {
        body->addSpacing(10);
        auto *basisRow = new QHBoxLayout();
        basisRow->setSpacing(5);
        basisRow->addWidget(d::glyph(d::kInfo, QColor(0x98, 0xA2, 0xB3), 12, card));
        basis_ = d::text(i18n(QStringLiteral("seller.overview.forecast_basis"),
                              {{QStringLiteral("days"), QString::number(forecast.basedOnDays)},
                               {QStringLiteral("sales"), QString::number(forecast.daysWithSales)}}),
                         QStringLiteral("color: #98A2B3; font-size: 10px;"), card);
        basis_->setObjectName(QStringLiteral("forecastBasis"));
        basisRow->addWidget(basis_, 1);
        body->addLayout(basisRow);
    }
    return card;
}

// With no points it returns early with a placeholder card, leaving chart_ null; previous points
// are then not used at all.
QWidget *RevenuePanel::chartCard(const StoreRevenueLoaded &state, const std::optional<QList<RevenuePoint>> &previous) {
    namespace d = revenue_panel_detail;
    auto *card = new CardContainer(this);
    if (state.points.isEmpty()) {
        noData_ = card;
        card->setObjectName(QStringLiteral("revenueNoData"));
        auto *content = new QWidget(card);
        content->setFixedHeight(180);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addStretch();
        column->addWidget(d::glyph(d::kBarChart, QColor(0xBB, 0xBB, 0xBB), 40, content), 0, Qt::AlignHCenter);
        auto *message = new QLabel(i18n(QStringLiteral("seller.overview.no_revenue_data")), content);
        message->setStyleSheet(QStringLiteral("color: #667085;"));
        column->addWidget(message, 0, Qt::AlignHCenter);
        column->addStretch();
        card->body()->addWidget(content);
        return card;
    }
    card->setObjectName(QStringLiteral("revenueChart"));
    card->setFixedHeight(220);
    card->body()->setContentsMargins(8, 16, 16, 8);
    // Each point supplies the short day for the axis, the full label with its amount for the
    // tooltip, and the raw revenue for the height of the line.
    const auto chartPoints = [](const QList<RevenuePoint> &points) {
        QList<LineChartPoint> out;
        for (const auto &point : points) out << LineChartPoint{revenueDayLabel(point.label), revenueTooltipText(point), point.revenue};
        return out;
    };
    chart_ = new LineChart(card);
    chart_->setObjectName(QStringLiteral("revenueLineChart"));
    chart_->setLineColor(AppColorScheme::light().primary);
    // Small figures would repeat "$1" on several lines: the labels follow the chart's own step.
    chart_->setYLabelFormat([chart = QPointer<LineChart>(chart_)](double value) {
        // The step is read at each call, so the precision follows the scale the chart has at that
        // moment. The guarded pointer becomes null once the chart is gone, and the 0 passed then
        // selects the compact label.
        return revenueAxisLabel(value, chart ? chart->yScale().gridStep : 0.0);
    });
    // The line moves from the points shown before, as one chart would.
    if (previous && !previous->isEmpty()) chart_->setPoints(chartPoints(*previous), false);
    // This has to come after the previous points are set, since the movement starts from what the
    // chart already holds. Without previous points it is the first data the chart gets.
    chart_->setPoints(chartPoints(state.points));
    card->body()->addWidget(chart_);
    return card;
}

QStringList RevenuePanel::forecastValueTexts() const {
    QStringList texts;
    for (const auto *value : values_) texts << value->text();
    return texts;
}

QString RevenuePanel::basisText() const { return basis_ ? basis_->text() : QString(); }

} // namespace overview_detail
} // namespace store_analytics

#include "moc_revenue_panel.cpp"
