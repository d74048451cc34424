#include "feature/store_analytics/presentation/pages/breakdown_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/one_line_label.h"
#include "feature/store_analytics/presentation/pages/summary_texts.h"
#include "shared/ring_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <array>

namespace store_analytics::overview_detail {

namespace breakdown_panel_detail {

constexpr int kChartSide = 132, kEmptyHeight = 120;
constexpr double kHole = 34, kRadius = 46, kTouchedRadius = 52, kGap = 2, kTitledShare = 0.08;
constexpr char kSelectedness[] = "breakdownSelectedness";

struct DimensionChoice {
    BreakdownPanel::Dimension dimension;
    const char *label;
};
constexpr DimensionChoice kDimensions[] = {
    {BreakdownPanel::Dimension::payment, "seller.overview.breakdown_dim_payment"},
    {BreakdownPanel::Dimension::source, "seller.overview.breakdown_dim_source"},
    {BreakdownPanel::Dimension::type, "seller.overview.breakdown_dim_type"},
};

const char *const kKnownKeys[] = {"cash", "card", "qr", "coin", "split", "pos", "web", "app", "standard", "unknown"};

QColor mixed(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// 0 plain grey, 1 selected: primary bold text and border over a 14 % primary fill.
void paintChip(QPushButton *chip, double t) {
    const QColor primary = AppColorScheme::light().primary;
    QColor fill = primary;
    fill.setAlphaF(0.14 * t);
    QColor border = primary;
    border.setAlphaF(t);
    const QColor text = mixed(QColor(0x66, 0x70, 0x85), primary, t);
    const QColor plain(0xF2, 0xF4, 0xF7);
    const QColor background = mixed(plain, QColor::fromRgbF(float(1 - 0.14 + 0.14 * primary.redF()),
                                                             float(1 - 0.14 + 0.14 * primary.greenF()),
                                                             float(1 - 0.14 + 0.14 * primary.blueF())),
                                    t);
    chip->setProperty(kSelectedness, t);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                                       "padding: 4px 12px; font-size: 12px; font-weight: %4; }")
                            .arg(background.name(), text.name(), border.name(QColor::HexArgb), QLatin1String(t >= 0.5 ? "bold" : "normal")));
}

QWidget *legendRow(const BreakdownLegendRow &row, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("breakdownLegendRow"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto *marker = new QWidget(line);
    marker->setFixedSize(10, 10);
    marker->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(row.color.name()));
    auto *label = new OneLineLabel(row.label, line);
    label->setStyleSheet(QStringLiteral("color: #344054; font-size: 12px;"));
    auto *figures = new QVBoxLayout();
    figures->setSpacing(0);
    auto *amount = new QLabel(row.amount, line);
    amount->setAlignment(Qt::AlignRight);
    amount->setStyleSheet(QStringLiteral("color: #101828; font-size: 12px; font-weight: 600;"));
    auto *orders = new QLabel(row.orders, line);
    orders->setAlignment(Qt::AlignRight);
    orders->setStyleSheet(QStringLiteral("color: #98A2B3; font-size: 10px;"));
    figures->addWidget(amount);
    figures->addWidget(orders);
    layout->addWidget(marker, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1);
    layout->addLayout(figures);
    return line;
}

} // namespace breakdown_panel_detail

QColor BreakdownPanel::sliceColor(int index) {
    static const std::array<QColor, 6> palette{QColor(0xFF, 0xB3, 0x00), QColor(0x5C, 0x6B, 0xC0), QColor(0x26, 0xA6, 0x9A),
                                               QColor(0xEF, 0x53, 0x50), QColor(0x8D, 0x6E, 0x63), QColor(0x7E, 0x57, 0xC2)};
    return palette[std::size_t(index < 0 ? 0 : index) % palette.size()];
}

QString BreakdownPanel::keyLabel(const QString &key) {
    const QString lower = key.toLower();
    for (const char *known : breakdown_panel_detail::kKnownKeys)
        if (lower == QLatin1String(known)) return i18n(QStringLiteral("seller.overview.breakdown_key_") + lower);
    QString shown = key;
    return shown.replace(u'_', u' ');
}

BreakdownPanel::BreakdownPanel(const RevenueBreakdown &breakdown, QWidget *parent)
    : CardContainer(parent), breakdown_(breakdown) {
    using namespace breakdown_panel_detail;
    setObjectName(QStringLiteral("breakdownPanel"));
    auto *chipBox = new QWidget(this);
    auto *chipRow = new QHBoxLayout(chipBox);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (const auto &choice : kDimensions) {
        auto *chip = new QPushButton(i18n(QLatin1String(choice.label)), chipBox);
        chip->setCursor(Qt::PointingHandCursor);
        const Dimension dimension = choice.dimension;
        connect(chip, &QPushButton::clicked, this, [this, dimension] { selectDimension(dimension); });
        auto *animation = new QVariantAnimation(chip);
        animation->setDuration(150);
        connect(animation, &QVariantAnimation::valueChanged, chip,
                [chip](const QVariant &value) { paintChip(chip, value.toDouble()); });
        chipRow->addWidget(chip);
        chips_.append(chip);
    }
    chipRow->addStretch();
    // A narrow card scrolls its chips sideways instead of squeezing them.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidget(chipBox);
    chipScroll->setFixedHeight(chipBox->sizeHint().height() + 4);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    body()->addWidget(chipScroll);
    body()->addSpacing(12);
    area_ = new QWidget(this);
    areaLayout_ = new QVBoxLayout(area_);
    areaLayout_->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(area_);
    paintChips(false);
    showSlices();
}

void BreakdownPanel::adoptViewState(const BreakdownPanel &shown) {
    const bool sameDimension = shown.dimension_ == dimension_;
    dimension_ = shown.dimension_;
    touched_ = shown.touched_;
    paintChips(false);
    if (!sameDimension) showSlices();
    else updateChart();
    // The ring moves on from what the card on screen drew.
    if (chart_ && shown.chart_) {
        const auto target = chart_->sections();
        chart_->setAnimationDuration(0);
        chart_->setSections(shown.chart_->sections());
        chart_->setAnimationDuration(150);
        chart_->setSections(target);
    }
}

QList<BreakdownSlice> BreakdownPanel::slices() const {
    switch (dimension_) {
    case Dimension::payment: return breakdown_.byPaymentMethod;
    case Dimension::source: return breakdown_.bySource;
    case Dimension::type: return breakdown_.byOrderType;
    }
    return {};
}

void BreakdownPanel::selectDimension(Dimension dimension) {
    touched_ = -1;
    if (dimension == dimension_) {
        updateChart();
        return;
    }
    dimension_ = dimension;
    paintChips(true);
    showSlices();
}

void BreakdownPanel::setTouchedSection(int index) {
    if (index == touched_) return;
    touched_ = index;
    updateChart();
}

QPushButton *BreakdownPanel::chip(Dimension dimension) const { return chips_.value(int(dimension)); }

RingChart *BreakdownPanel::chart() const { return chart_; }

QString BreakdownPanel::moreText() const { return more_ ? more_->text() : QString(); }

bool BreakdownPanel::showsEmptyText() const { return empty_ != nullptr; }

void BreakdownPanel::paintChips(bool animate) {
    for (int i = 0; i < chips_.size(); ++i) {
        QPushButton *chip = chips_[i];
        const double target = i == int(dimension_) ? 1 : 0;
        auto *animation = chip->findChild<QVariantAnimation *>();
        const double shown = chip->property(breakdown_panel_detail::kSelectedness).isValid()
                                 ? chip->property(breakdown_panel_detail::kSelectedness).toDouble()
                                 : -1;
        if (!animate || shown < 0) {
            animation->stop();
            breakdown_panel_detail::paintChip(chip, target);
            continue;
        }
        if (shown == target && animation->state() != QAbstractAnimation::Running) continue;
        animation->stop();
        animation->setStartValue(shown);
        animation->setEndValue(target);
        animation->start();
    }
}

void BreakdownPanel::showSlices() {
    using namespace breakdown_panel_detail;
    while (QLayoutItem *item = areaLayout_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    chart_ = nullptr;
    empty_ = nullptr;
    more_ = nullptr;
    legend_.clear();
    const QList<BreakdownSlice> shown = slices();
    double total = 0;
    for (const auto &slice : shown) total += slice.revenue;
    if (shown.isEmpty() || total <= 0) {
        empty_ = new QLabel(i18n(QStringLiteral("seller.overview.breakdown_empty")), area_);
        empty_->setObjectName(QStringLiteral("breakdownEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setFixedHeight(kEmptyHeight);
        empty_->setStyleSheet(QStringLiteral("color: #98A2B3; font-size: 12px;"));
        areaLayout_->addWidget(empty_);
        return;
    }
    auto *row = new QWidget(area_);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    chart_ = new RingChart(row);
    chart_->setObjectName(QStringLiteral("breakdownChart"));
    chart_->setFixedSize(kChartSide, kChartSide);
    chart_->setHoleRadius(kHole);
    chart_->setSectionGap(kGap);
    chart_->setFitRadius(kTouchedRadius);
    const QPointer<BreakdownPanel> self(this);
    connect(chart_, &RingChart::touched, this, [self](int index) {
        if (self) self->setTouchedSection(index);
    });
    updateChart();
    layout->addWidget(chart_, 0, Qt::AlignTop);
    auto *legend = new QVBoxLayout();
    legend->setSpacing(4);
    for (int i = 0; i < shown.size() && i < kLegendRows; ++i) {
        const BreakdownLegendRow entry{sliceColor(i), keyLabel(shown[i].key), summaryMoneyText(shown[i].revenue),
                                       i18n(QStringLiteral("seller.overview.breakdown_orders"),
                                            {{QStringLiteral("count"), shown[i].orders}})};
        legend_.append(entry);
        legend->addWidget(legendRow(entry, row));
    }
    if (shown.size() > kLegendRows) {
        more_ = new QLabel(i18n(QStringLiteral("seller.overview.breakdown_more"),
                                {{QStringLiteral("count"), int(shown.size()) - kLegendRows}}),
                           row);
        more_->setObjectName(QStringLiteral("breakdownMore"));
        more_->setStyleSheet(QStringLiteral("color: #667085; font-size: 11px;"));
        legend->addWidget(more_);
    }
    legend->addStretch();
    layout->addLayout(legend, 1);
    areaLayout_->addWidget(row);
}

void BreakdownPanel::updateChart() {
    using namespace breakdown_panel_detail;
    if (!chart_) return;
    const QList<BreakdownSlice> shown = slices();
    double total = 0;
    for (const auto &slice : shown) total += slice.revenue;
    QList<RingSection> sections;
    for (int i = 0; i < shown.size(); ++i) {
        const double revenue = shown[i].revenue;
        sections.append({sliceColor(i), ring_geometry::drawnValue(revenue),
                         ring_geometry::shareTitle(ring_geometry::shareOf(revenue, total), kTitledShare),
                         i == touched_ ? kTouchedRadius : kRadius});
    }
    chart_->setSections(sections);
}

} // namespace store_analytics::overview_detail

#include "moc_breakdown_panel.cpp"
