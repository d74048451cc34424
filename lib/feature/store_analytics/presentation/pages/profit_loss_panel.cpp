/*
 * Builds the profit and loss card from one report and keeps its ring and arrangement in step with
 * touch and width. The constructor works from top to bottom: header, percentage chips, ring or
 * no-data block with the legend, statement, missing-cost note. Beside the widgets it records what
 * they show in chips_, legend_ and statement_. shownSegments_ links ring positions to report
 * segments and serves both the legend and updateChart(). Later on, setTouchedSection() and
 * adoptViewState() renew the ring's sections, and resizeEvent() has placeArea() arrange ring and
 * legend again.
 */
#include "feature/store_analytics/presentation/pages/profit_loss_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "shared/ring_chart.h"

#include <QBoxLayout>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <cmath>

namespace store_analytics::overview_detail {

namespace profit_loss_panel_detail {

constexpr int kChartHeight = 170, kNoDataHeight = 160, kChartBlockWidth = 220;
// kTouchedRadius is also given to the ring as its fit radius, as it is the largest radius
// updateChart() hands out. If a larger one is added, the fit radius has to follow.
constexpr double kHole = 44, kRadius = 52, kTouchedRadius = 58, kGap = 2, kTitledShare = 0.07;
const QColor kGain(0x2E, 0x7D, 0x32), kLoss(0xC6, 0x28, 0x28), kDeduction(0x66, 0x70, 0x85), kInk(0x11, 0x18, 0x27);
// The typographic minus sign with its space. amountText() drops the sign, so callers put this in
// front where a minus is wanted.
const QString kMinus = QStringLiteral("\u2212 ");

// Colours go by the segment's key, not by its translated label or position, so ring and legend
// agree. An unknown key turns grey and is still drawn.
QColor segmentColor(const QString &key) {
    if (key == QLatin1String("cogs")) return {0xE6, 0x51, 0x00};
    if (key == QLatin1String("operating_expenses")) return {0x15, 0x65, 0xC0};
    if (key == QLatin1String("net_profit")) return {0x2E, 0x7D, 0x32};
    return {0x6B, 0x72, 0x80};
}

// The sign is dropped on purpose: -12 and 12 give the same text, and the caller decides about the
// minus.
QString amountText(double amount) { return QStringLiteral("$") + MoneyFormatter::formatNumber(std::abs(amount), 2); }

QString percentText(double value) { return MoneyFormatter::formatNumber(value, 1) + u'%'; }

// The share in percent, 30 of 120 giving 25. A whole of zero or less gives 0, which avoids a
// division by zero and percentages of a negative base.
double ratio(double part, double whole) { return whole > 0 ? part / whole * 100.0 : 0.0; }

// A calendar day as written, or the local day of an instant.
std::optional<QDate> localDay(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // A text of exactly ten characters, such as 2024-06-07, names a day and is taken as it stands,
    // since a time zone conversion could move it to a neighbouring day. Longer texts carry a time
    // and go on to the instant parser.
    if (text.size() == 10 && day.isValid()) return day;
    const auto instant = parseApiDateTime(Json(text.toStdString()));
    if (!instant) return std::nullopt;
    // The day depends on the local zone: an instant at 23:00 UTC falls on the next day two hours
    // further east.
    return instant->toLocalTime().date();
}

// The chart block: the ring (or the no-data block) with the basis name and amount over its centre.
class ChartBlock final : public QWidget {
public:
    explicit ChartBlock(QWidget *parent) : QWidget(parent) {}
    QWidget *centre = nullptr;

protected:
    // The centre is not part of the block's layout, so it is placed by hand at each resize: full
    // width, its preferred height, halfway down. In a block 170 high, a centre 30 high starts at
    // 70. Before the centre is set there is nothing to place.
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (!centre) return;
        // The whole width, so that a label styled after this layout still has room to centre in.
        const int tall = centre->sizeHint().height();
        centre->setGeometry(0, (height() - tall) / 2, width(), tall);
        // Keeps the texts above the ring or the no-data block, which fill the same space.
        centre->raise();
    }
};

QLabel *styled(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

} // namespace profit_loss_panel_detail

// Gives a text such as "Jun 1 - Jun 7", without the year. If either end is empty or unreadable
// there is no label at all, rather than half a range.
std::optional<QString> ProfitLossPanel::rangeLabel(const ProfitAndLossPeriod &period) {
    const auto from = profit_loss_panel_detail::localDay(period.from);
    const auto to = profit_loss_panel_detail::localDay(period.to);
    if (!from || !to) return std::nullopt;
    // Month names in English like every other figure of the dashboard.
    const QLocale english(QLocale::English);
    return english.toString(*from, QStringLiteral("MMM d")) + QStringLiteral(" - ") +
           english.toString(*to, QStringLiteral("MMM d"));
}

// Some steps depend on their order. shownSegments_ must be filled before updateChart() reads it,
// and the chart block must be the first item of areaLayout_, where placeArea() looks for it.
// spinner_, range_, chart_ and warning_ are assigned only when their part is shown, so code using
// them has to test them first.
ProfitLossPanel::ProfitLossPanel(const ProfitAndLoss &profitAndLoss, bool refreshing, QWidget *parent)
    : CardContainer(parent), data_(profitAndLoss) {
    using namespace profit_loss_panel_detail;
    setObjectName(QStringLiteral("profitLossPanel"));
    const ProfitAndLossSummary &s = data_.summary;
    const ProfitAndLossPie &pie = data_.pie;

    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(styled(i18n(QStringLiteral("seller.overview.pnl_title")),
                             QStringLiteral("color: #101828; font-size: 14px; font-weight: bold;"), this));
    if (refreshing) {
        spinner_ = new BusySpinner(12, AppColorScheme::light().primary, this);
        header->addWidget(spinner_, 0, Qt::AlignVCenter);
    }
    header->addStretch();
    if (const auto range = rangeLabel(data_.period)) {
        range_ = styled(*range, QStringLiteral("color: #667085; font-size: 12px;"), this);
        range_->setObjectName(QStringLiteral("pnlRange"));
        header->addWidget(range_);
    }
    body()->addLayout(header);
    body()->addSpacing(12);

    // Decides on both the chips and the statement. Discounts or operating expenses alone do not
    // count as figures; the chart area is built either way.
    const bool hasFigures = s.grossSales != 0 || s.refunds != 0 || s.cogs != 0;
    if (hasFigures) {
        // Both margins are measured against net revenue, the discount rate against gross sales.
        // With a net revenue of 150 and a gross profit of 60 the gross margin is 40; with gross
        // sales of 200 and discounts of 30 the rate is 15.
        const double values[] = {s.netRevenue > 0 ? ratio(s.grossProfit, s.netRevenue) : 0.0,
                                 s.netRevenue > 0 ? ratio(s.netProfit, s.netRevenue) : 0.0,
                                 s.grossSales > 0 ? ratio(s.discounts, s.grossSales) : 0.0};
        const char *labels[] = {"seller.overview.pnl_gross_margin", "seller.overview.pnl_net_margin",
                                "seller.overview.pnl_discount_rate"};
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        for (int i = 0; i < 3; ++i) {
            // Zero counts as a gain, so a chip without a usable base is green.
            const PnlChipView chip{i18n(QLatin1String(labels[i])), percentText(values[i]), values[i] >= 0 ? kGain : kLoss};
            chips_.append(chip);
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("pnlChip"));
            box->setAttribute(Qt::WA_StyledBackground);
            // The selector limits the tint to the box. Without it the labels inside would inherit
            // the translucent background and look darker.
            box->setStyleSheet(QStringLiteral("#pnlChip { background: rgba(%1,%2,%3,20); border-radius: 10px; }")
                                   .arg(chip.color.red())
                                   .arg(chip.color.green())
                                   .arg(chip.color.blue()));
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(10, 8, 10, 8);
            column->setSpacing(2);
            auto *label = new OneLineLabel(chip.label, box);
            label->setStyleSheet(QStringLiteral("color: #667085; font-size: 11px;"));
            column->addWidget(label);
            column->addWidget(styled(chip.value, QStringLiteral("color: %1; font-size: 14px; font-weight: 800;").arg(chip.color.name()), box));
            row->addWidget(box, 1);
        }
        body()->addLayout(row);
        body()->addSpacing(12);
    }

    // The chart area: the ring or the no-data block, with the basis over its centre, and the legend.
    area_ = new QWidget(this);
    areaLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, area_);
    areaLayout_->setContentsMargins(0, 0, 0, 0);
    areaLayout_->setSpacing(16);
    auto *block = new ChartBlock(area_);
    block->setObjectName(QStringLiteral("pnlChartBlock"));
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    // Stores positions in pie.segments, not the segments. Amounts of 40, 0 and 25 give 0 and 2, so
    // the ring's section 1 is segment 2 of the report. Zero and negative amounts have no slice to
    // draw and are left out of the legend too.
    for (int i = 0; i < pie.segments.size(); ++i)
        if (pie.segments[i].amount > 0) shownSegments_.append(i);
    // The shares are taken of the basis amount, so a basis of zero or less cannot be drawn as a
    // ring, even with positive segments.
    if (pie.basisAmount > 0 && !shownSegments_.isEmpty()) {
        chart_ = new RingChart(block);
        chart_->setObjectName(QStringLiteral("pnlChart"));
        chart_->setFixedHeight(kChartHeight);
        chart_->setHoleRadius(kHole);
        chart_->setSectionGap(kGap);
        chart_->setFitRadius(kTouchedRadius);
        const QPointer<ProfitLossPanel> self(this);
        // The index is a position in the ring, hence in shownSegments_, and not a position in
        // pie.segments.
        connect(chart_, &RingChart::touched, this, [self](int index) {
            if (self) self->setTouchedSection(index);
        });
        blockLayout->addWidget(chart_);
        updateChart();
    } else {
        auto *noData = new QWidget(block);
        noData->setObjectName(QStringLiteral("pnlNoData"));
        noData->setFixedHeight(kNoDataHeight);
        auto *column = new QVBoxLayout(noData);
        column->setContentsMargins(0, 4, 0, 4);
        auto *icon = new QLabel(noData);
        icon->setAlignment(Qt::AlignCenter);
        const QString family = materialIconFontFamily();
        // Without the icon font a plain character stands in for the glyph.
        if (family.isEmpty()) {
            icon->setText(QStringLiteral("\u2587"));
            icon->setStyleSheet(QStringLiteral("color: #BBBBBB; font-size: 28px;"));
        } else {
            icon->setPixmap(materialGlyphIcon(QChar(0xE26B), QColor(0xBB, 0xBB, 0xBB), 36).pixmap(36, 36));
        }
        column->addWidget(icon);
        column->addStretch();
        auto *text = styled(i18n(QStringLiteral("seller.overview.pnl_no_data")), QStringLiteral("color: #98A2B3; font-size: 12px;"), noData);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        blockLayout->addWidget(noData);
    }
    auto *centre = new QWidget(block);
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(0);
    // Only net_revenue has a translation here; any other basis is shown by its raw name.
    const QString basisName = pie.basis == QLatin1String("net_revenue") ? i18n(QStringLiteral("seller.overview.pnl_net_revenue")) : pie.basis;
    centreLabel_ = styled(basisName, QStringLiteral("color: #667085; font-size: 10px;"), centre);
    centreAmount_ = styled(amountText(pie.basisAmount), QStringLiteral("color: #101828; font-size: 13px; font-weight: 800;"), centre);
    // The text set above has lost its sign, so a negative basis gets its minus here.
    if (pie.basisAmount < 0) centreAmount_->setText(kMinus + amountText(pie.basisAmount));
    centreLabel_->setAlignment(Qt::AlignCenter);
    centreAmount_->setAlignment(Qt::AlignCenter);
    // The centre covers the block's full width. Without this it would catch the mouse before the
    // ring beneath it.
    centre->setAttribute(Qt::WA_TransparentForMouseEvents);
    centreColumn->addWidget(centreLabel_);
    centreColumn->addWidget(centreAmount_);
    // From now on the block's resize handler places the centre; until this line it does nothing.
    block->centre = centre;
    areaLayout_->addWidget(block);

    auto *legend = new QVBoxLayout();
    legend->setSpacing(6);
    for (const int index : std::as_const(shownSegments_)) {
        const ProfitAndLossSegment &segment = pie.segments[index];
        // The share is worked out from the basis amount, as in updateChart(), so legend and ring
        // tell the same figures. A segment without a label shows its key.
        const PnlLegendRow entry{segmentColor(segment.key), segment.label.isEmpty() ? segment.key : segment.label,
                                 ring_geometry::sharePercent(ring_geometry::shareOf(segment.amount, pie.basisAmount)),
                                 amountText(segment.amount)};
        legend_.append(entry);
        auto *line = new QHBoxLayout();
        line->setSpacing(8);
        auto *dot = new QWidget(area_);
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(entry.color.name()));
        line->addWidget(dot, 0, Qt::AlignVCenter);
        line->addWidget(new OneLineLabel(entry.label, area_), 1);
        line->addWidget(styled(entry.share, QStringLiteral("color: #667085; font-size: 12px;"), area_));
        line->addWidget(styled(entry.amount, QStringLiteral("color: #101828; font-size: 12px; font-weight: 600;"), area_));
        legend->addLayout(line);
    }
    legend->addStretch();
    areaLayout_->addLayout(legend, 1);
    body()->addWidget(area_);

    if (hasFigures) {
        auto *divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
        body()->addSpacing(12);
        body()->addWidget(divider);
        body()->addSpacing(4);
        // The kind alone decides a line's sign, colour, weight, indent and rule, so a new line
        // needs only an entry in the table below.
        enum class Kind { plain, deduction, subtotal, signedSubtotal, total };
        struct Line {
            const char *label;
            double amount;
            Kind kind;
        };
        const Line lines[] = {
            {"seller.overview.pnl_gross_sales", s.grossSales, Kind::plain},
            {"seller.overview.pnl_discounts", s.discounts, Kind::deduction},
            {"seller.overview.pnl_net_sales", s.netSales, Kind::subtotal},
            {"seller.overview.pnl_refunds", s.refunds, Kind::deduction},
            {"seller.overview.pnl_net_revenue", s.netRevenue, Kind::subtotal},
            {"seller.overview.pnl_cogs", s.cogs, Kind::deduction},
            {"seller.overview.pnl_gross_profit", s.grossProfit, Kind::signedSubtotal},
            {"seller.overview.pnl_operating_expenses", s.operatingExpenses, Kind::deduction},
            {"seller.overview.pnl_net_profit", s.netProfit, Kind::total},
        };
        for (const Line &line : lines) {
            // Only gross and net profit tell their sign by colour; net profit is the total line.
            const bool bySign = line.kind == Kind::signedSubtotal || line.kind == Kind::total;
            const bool emphasised = line.kind != Kind::plain && line.kind != Kind::deduction;
            // An amount that rounds to zero cents is not a loss: -0.004 appears without a minus
            // and in the gain colour, while -0.01 is a loss.
            const bool negative = line.amount < 0 && MoneyFormatter::roundToCents(line.amount) != 0;
            // Deductions carry the minus whatever their amount, even zero, because the statement
            // subtracts them.
            const bool prefixed = line.kind == Kind::deduction || (bySign && negative);
            const QColor colour = bySign ? (negative ? kLoss : kGain) : line.kind == Kind::deduction ? kDeduction : kInk;
            const PnlStatementRow row{i18n(QLatin1String(line.label)), (prefixed ? kMinus : QString()) + amountText(line.amount),
                                      colour, emphasised};
            statement_.append(row);
            if (emphasised) {
                auto *rule = new QWidget(this);
                rule->setFixedHeight(1);
                rule->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
                body()->addWidget(rule);
            }
            const bool isTotal = line.kind == Kind::total;
            const int size = isTotal ? 13 : 12, room = isTotal ? 9 : 6;
            auto *rowLayout = new QHBoxLayout();
            rowLayout->setContentsMargins(line.kind == Kind::deduction ? 12 : 0, room, 0, room);
            rowLayout->addWidget(new OneLineLabel(row.label, this), 1);
            // Relies on the name label being the first widget added to this row. Anything inserted
            // before it would make the cast point at the wrong widget.
            auto *label = static_cast<QLabel *>(rowLayout->itemAt(0)->widget());
            label->setStyleSheet(emphasised ? QStringLiteral("color: #101828; font-size: %1px; font-weight: bold;").arg(size)
                                            : QStringLiteral("color: #667085; font-size: %1px;").arg(size));
            rowLayout->addWidget(styled(row.amount,
                                        QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                                            .arg(colour.name())
                                            .arg(size)
                                            .arg(emphasised ? 800 : 500),
                                        this));
            body()->addLayout(rowLayout);
        }
    }

    // Does not depend on hasFigures, so the note can also appear under an otherwise empty report.
    if (s.missingCostLines > 0) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("pnlMissingCost"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#pnlMissingCost { background: #FFF8E1; border: 1px solid #FFE082; border-radius: 10px; }"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        auto *icon = new QLabel(box);
        const QString family = materialIconFontFamily();
        if (family.isEmpty()) {
            icon->setText(QStringLiteral("\u26A0"));
            icon->setStyleSheet(QStringLiteral("color: #E65100; font-size: 16px;"));
        } else {
            icon->setPixmap(materialGlyphIcon(QChar(0xE002), QColor(0xE6, 0x51, 0x00), 18).pixmap(18, 18));
        }
        warning_ = styled(i18n(QStringLiteral("seller.overview.pnl_missing_cost_warning"),
                               {{QStringLiteral("count"), s.missingCostLines}}),
                          QStringLiteral("color: #8D6E63; font-size: 12px;"), box);
        warning_->setWordWrap(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(warning_, 1);
        body()->addSpacing(12);
        body()->addWidget(box);
    }
    // Room beyond the content stays below it rather than stretching the chart area.
    body()->addStretch();
    // Sets the direction and the block's width limits once before the first resize event. It has
    // to come after areaLayout_ has received the block.
    placeArea();
}

// Lets a new panel take over from the one on screen without a jump. The touched index comes first,
// so that the target sections read below already include the highlight.
void ProfitLossPanel::adoptViewState(const ProfitLossPanel &shown) {
    touched_ = shown.touched_;
    updateChart();
    if (chart_ && shown.chart_) {
        const auto target = chart_->sections();
        // Goes to the old panel's sections without animation, then restores the duration and moves
        // on to the new ones. The visible change thus runs from the old figures to the new. If
        // either panel has no ring, only the touched index is carried over.
        chart_->setAnimationDuration(0);
        chart_->setSections(shown.chart_->sections());
        chart_->setAnimationDuration(150);
        chart_->setSections(target);
    }
}

void ProfitLossPanel::setTouchedSection(int index) {
    // A repeated report of the same section changes nothing, so the ring is not given its sections
    // again while the pointer stays on one.
    if (index == touched_) return;
    touched_ = index;
    updateChart();
}

bool ProfitLossPanel::showsProgress() const { return spinner_ != nullptr; }

QString ProfitLossPanel::rangeText() const { return range_ ? range_->text() : QString(); }

QString ProfitLossPanel::centreLabel() const { return centreLabel_->text(); }

QString ProfitLossPanel::centreAmount() const { return centreAmount_->text(); }

QString ProfitLossPanel::warningText() const { return warning_ ? warning_->text() : QString(); }

bool ProfitLossPanel::legendBesideChart() const { return areaLayout_->direction() == QBoxLayout::LeftToRight; }

void ProfitLossPanel::resizeEvent(QResizeEvent *event) {
    CardContainer::resizeEvent(event);
    placeArea();
}

void ProfitLossPanel::placeArea() {
    using namespace profit_loss_panel_detail;
    const QMargins margins = body()->contentsMargins();
    // What counts is the room inside the card's margins. With 16 on each side, a panel 500 wide
    // has 468 to compare with the limit.
    const bool beside = width() - margins.left() - margins.right() >= kSideBySideWidth;
    areaLayout_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget *block = areaLayout_->itemAt(0)->widget();
    if (beside) block->setFixedWidth(kChartBlockWidth);
    else {
        // setFixedWidth() sets both the minimum and the maximum, so both must be released for the
        // block to fill the width when stacked.
        block->setMinimumWidth(0);
        block->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void ProfitLossPanel::updateChart() {
    using namespace profit_loss_panel_detail;
    // The no-data block has no ring, so touch and adoption pass through here without effect.
    if (!chart_) return;
    const ProfitAndLossPie &pie = data_.pie;
    QList<RingSection> sections;
    for (int i = 0; i < shownSegments_.size(); ++i) {
        const ProfitAndLossSegment &segment = pie.segments[shownSegments_[i]];
        sections.append({segmentColor(segment.key), segment.amount,
                         ring_geometry::shareTitle(ring_geometry::shareOf(segment.amount, pie.basisAmount), kTitledShare),
                         i == touched_ ? kTouchedRadius : kRadius});
    }
    chart_->setSections(sections);
}

} // namespace store_analytics::overview_detail

#include "moc_profit_loss_panel.cpp"
