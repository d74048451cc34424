#pragma once

#include "core/utils/figure_change.h"

#include "feature/store_analytics/presentation/store_summary_state.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace store_analytics::overview_detail {

// One compared figure of the comparison strip, for tests and assistive technology.
struct ComparisonItemView {
    QString percentText;  // "12.3%", "new" against a period of nothing, "—" for nothing against nothing
    QString differenceText;
    bool rises = true;
    FigureChange change = FigureChange::percent;
};

// The four key figures and the comparison with the previous period, for a loaded summary state.
class SummaryPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryPanel(const StoreSummaryLoaded &state, QWidget *parent = nullptr);

    QStringList valueTexts() const;
    QString headingText() const;
    QList<ComparisonItemView> comparisonItems() const { return items_; }
    int gridColumns() const { return columns_; }

    // 4 columns on a desktop-wide window, else 2.
    static int columnsForWindow(int windowWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCards();

    QList<QWidget *> cards_;
    QList<QLabel *> values_;
    QLabel *heading_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QList<ComparisonItemView> items_;
    int columns_ = 0;
};

} // namespace store_analytics::overview_detail
