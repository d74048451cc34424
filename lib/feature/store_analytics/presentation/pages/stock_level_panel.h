#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"

#include <QColor>
#include <QList>

class QBoxLayout;

namespace store_analytics::overview_detail {

// One section of the stock ring: its size and colour.
struct StockRingSection {
    double value = 0;
    QColor color;
    bool operator==(const StockRingSection &) const = default;
};

// One labelled bar: high, low and out of stock, always all three, in that order.
struct StockBarView {
    QString label;
    QString countText;
    double share = 0;  // 0 … 1
    QColor color;
};

// The ring's sections: one per level with a count above 0, or one grey section of 1 when the
// counts add up to 0.
QList<StockRingSection> stockRingSections(const StockLevel &level);
// The gap between ring sections: 2, or none when the counts add up to less than 1.
double stockRingGap(const StockLevel &level);
// count ÷ total, 0 when the total is below 1, at most 1.
double stockBarShare(int count, int total);
QList<StockBarView> stockBars(const StockLevel &level);

// Where each section lies on the ring, in degrees clockwise from 3 o'clock, the first starting at
// the top (270) and the gaps taken from the sections' sweep.
struct StockRingSpan {
    double startDegrees = 0;
    double sweepDegrees = 0;
};
QList<StockRingSpan> stockRingSpans(const QList<StockRingSection> &sections, double gapDegrees);

// The stock card: its title, a ring with the number of products in its centre and three bars;
// ring and bars side by side from a content width of 420, else the ring above the bars.
class StockLevelPanel final : public CardContainer {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 420;

    explicit StockLevelPanel(const StockLevel &level, QWidget *parent = nullptr);

    bool isSideBySide() const { return sideBySide_; }
    QString centreText() const;
    QList<StockBarView> bars() const { return bars_; }
    QList<StockRingSection> sections() const { return sections_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QList<StockRingSection> sections_;
    QList<StockBarView> bars_;
    QBoxLayout *content_ = nullptr;
    QWidget *ringArea_ = nullptr;
    QString centre_;
    bool sideBySide_ = false;
};

} // namespace store_analytics::overview_detail
