#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"

#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class RingChart;

namespace store_analytics::overview_detail {

// One legend row as shown, for tests and assistive technology.
struct BreakdownLegendRow {
    QColor color;
    QString label;
    QString amount;
    QString orders;
};

// The revenue of the period split by payment method, source or order type: three chips, a ring
// of the chosen dimension's slices and a legend of its first five.
class BreakdownPanel final : public CardContainer {
    Q_OBJECT
public:
    enum class Dimension { payment, source, type };
    static constexpr int kLegendRows = 5;

    explicit BreakdownPanel(const RevenueBreakdown &breakdown, QWidget *parent = nullptr);

    // What the card on screen chose lives on in the card that takes its place for new figures.
    void adoptViewState(const BreakdownPanel &shown);

    Dimension dimension() const { return dimension_; }
    // A chip's tap: selects the dimension and clears the touched section.
    void selectDimension(Dimension dimension);
    int touchedSection() const { return touched_; }
    void setTouchedSection(int index);

    QPushButton *chip(Dimension dimension) const;
    // The ring of the chosen dimension, or null while its empty text shows.
    RingChart *chart() const;
    QList<BreakdownLegendRow> legendRows() const { return legend_; }
    QString moreText() const;  // empty when five slices or fewer
    bool showsEmptyText() const;

    // The slice's legend label: a known key's translation, else the key with blanks for "_".
    static QString keyLabel(const QString &key);
    static QColor sliceColor(int index);

private:
    QList<BreakdownSlice> slices() const;
    void showSlices();
    void paintChips(bool animate);
    void updateChart();

    RevenueBreakdown breakdown_;
    Dimension dimension_ = Dimension::payment;
    int touched_ = -1;
    QList<QPushButton *> chips_;
    QWidget *area_ = nullptr;
    QVBoxLayout *areaLayout_ = nullptr;
    RingChart *chart_ = nullptr;
    QLabel *empty_ = nullptr;
    QLabel *more_ = nullptr;
    QList<BreakdownLegendRow> legend_;
};

} // namespace store_analytics::overview_detail
