#pragma once

#include "feature/seller/presentation/home/seller_home_content.h"
#include "feature/store_analytics/domain/store_analytics_entities.h"
#include "feature/store_analytics/presentation/store_revenue_state.h"
#include "feature/store_analytics/presentation/store_summary_state.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QVariantAnimation;

namespace store_analytics {
class StoreSummaryCubit;
class StoreRevenueCubit;
} // namespace store_analytics

namespace seller {

// What the card shows, derived from the two analytics holders' states.
struct OverviewInputs {
    QString incomeText;
    QString ordersText;
    QList<store_analytics::RevenuePoint> points;
    bool loading = false;
    bool operator==(const OverviewInputs &) const = default;
};
OverviewInputs overviewInputs(const store_analytics::StoreSummaryState &summary,
                              const store_analytics::StoreRevenueState &revenue);

// The period sent with each chip index: "today", "yesterday", "7d", "30d".
QString periodWireValue(int index);

// The bar values of the sparkline: the last 14 points scaled by the largest revenue (all 0 when
// none is above 0), or the fixed skeleton values while loading.
QList<qreal> sparklineValues(const QList<store_analytics::RevenuePoint> &points, bool loading);

class RevenueBars final : public QWidget {
    Q_OBJECT
public:
    RevenueBars(QList<qreal> values, QColor barColor, QColor background, QWidget *parent = nullptr);
    const QList<qreal> &values() const { return values_; }
    // Each bar's resting height: 24 × value + 4.
    QList<qreal> barHeights() const;
    // Each bar's rectangle once the height animation has ended, in this widget's coordinates.
    QList<QRectF> barRects() const;
    void setValues(QList<qreal> values, QColor barColor, QColor background);
    QSize sizeHint() const override { return {200, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<qreal> values_;
    QList<qreal> from_;
    qreal progress_ = 1.0;
    QColor bar_;
    QColor background_;
    QVariantAnimation *grow_ = nullptr;
};

class RevenueSparkline final : public QWidget {
    Q_OBJECT
public:
    explicit RevenueSparkline(QWidget *parent = nullptr);
    void setPoints(QList<store_analytics::RevenuePoint> points, bool loading);
    RevenueBars *bars() const { return bars_; }
    QLabel *noDataLabel() const { return noData_; }

private:
    RevenueBars *bars_ = nullptr;
    QWidget *noDataBox_ = nullptr;
    QLabel *noData_ = nullptr;
};

class StatItem final : public QWidget {
    Q_OBJECT
public:
    // The caption shows the translation of `labelKey` in the language in use.
    StatItem(const QString &labelKey, const QString &value, bool light, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

private:
    QLabel *value_ = nullptr;
};

class PeriodChip final : public QAbstractButton {
    Q_OBJECT
public:
    // Shows the translation of `key` in the language in use.
    explicit PeriodChip(QString key, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString key_;
    bool selected_ = false;
    qreal progress_ = 0;
    QVariantAnimation *fade_ = nullptr;
};

// The coloured summary card at the top of the home list: income and valid orders of the chosen
// period above the latest revenue bars. A chip changes the period; a tap anywhere else opens
// the store overview.
class OperationsOverviewCard final : public QWidget {
    Q_OBJECT
public:
    static const QStringList &periodLabelKeys();

    OperationsOverviewCard(QWidget *context, SellerHomeHooks hooks);

    const OverviewInputs &inputs() const { return inputs_; }
    int selectedPeriod() const;
    PeriodChip *chip(int index) const { return chips_.value(index); }
    RevenueSparkline *sparkline() const { return sparkline_; }
    QString incomeText() const;
    QString ordersText() const;
    void selectPeriod(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void attach();
    void render();
    void openOverview();

    QPointer<QWidget> context_;
    SellerHomeHooks hooks_;
    std::weak_ptr<store_analytics::StoreSummaryCubit> summary_;
    std::weak_ptr<store_analytics::StoreRevenueCubit> revenue_;
    bool attached_ = false;
    bool pressed_ = false;
    int localPeriod_ = 0;
    OverviewInputs inputs_;
    QList<PeriodChip *> chips_;
    RevenueSparkline *sparkline_ = nullptr;
    StatItem *income_ = nullptr;
    StatItem *orders_ = nullptr;
};

} // namespace seller
