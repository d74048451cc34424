#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QBoxLayout;
class QLabel;
class RingChart;

namespace store_analytics::overview_detail {

// What the card shows, for tests and assistive technology.
struct PnlChipView {
    QString label;
    QString value;  // "12.5%"
    QColor color;
};

struct PnlLegendRow {
    QColor color;
    QString label;
    QString share;  // "7%"
    QString amount;
};

struct PnlStatementRow {
    QString label;
    QString amount;  // "− $50.00" for a deduction or a loss
    QColor color;
    bool emphasised = false;
};

// The period's profit and loss as the server computed it: header with the local days of the
// period, margin chips, a ring of where the revenue went with its legend and centre total, the
// income statement and a warning when sold lines miss their cost.
class ProfitLossPanel final : public CardContainer {
    Q_OBJECT
public:
    // From this width the chart block stands left of the legend, narrower above it.
    static constexpr int kSideBySideWidth = 520;

    ProfitLossPanel(const ProfitAndLoss &profitAndLoss, bool refreshing, QWidget *parent = nullptr);

    // The touched section of the card on screen lives on in the card that replaces it.
    void adoptViewState(const ProfitLossPanel &shown);
    int touchedSection() const { return touched_; }
    void setTouchedSection(int index);

    bool showsProgress() const;
    QString rangeText() const;  // empty when not shown
    // Null while the no-data block stands in its place.
    RingChart *chart() const { return chart_; }
    QString centreLabel() const;
    QString centreAmount() const;
    QList<PnlChipView> marginChips() const { return chips_; }
    QList<PnlLegendRow> legendRows() const { return legend_; }
    QList<PnlStatementRow> statementRows() const { return statement_; }
    QString warningText() const;  // empty when no line misses its cost
    bool legendBesideChart() const;

    // "MMM d - MMM d" of the period's local days, or none when either end is empty or unreadable.
    static std::optional<QString> rangeLabel(const ProfitAndLossPeriod &period);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateChart();
    void placeArea();

    ProfitAndLoss data_;
    QList<int> shownSegments_;  // indices of the segments above 0
    int touched_ = -1;
    QWidget *spinner_ = nullptr;
    QLabel *range_ = nullptr;
    QWidget *area_ = nullptr;
    QBoxLayout *areaLayout_ = nullptr;
    RingChart *chart_ = nullptr;
    QLabel *centreLabel_ = nullptr;
    QLabel *centreAmount_ = nullptr;
    QLabel *warning_ = nullptr;
    QList<PnlChipView> chips_;
    QList<PnlLegendRow> legend_;
    QList<PnlStatementRow> statement_;
};

} // namespace store_analytics::overview_detail
