#pragma once

#include "feature/promotion/domain/entities/coupon_analytics.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class LineChart;

namespace promotion {

class CouponMetricsGrid;

// A coupon's key figures, usage over time and customer segments; a pure view of `analytics`.
// `isDialog`: shown in a dialog (all corners round) rather than a bottom sheet.
class CouponAnalyticsSheet final : public QWidget {
    Q_OBJECT
public:
    CouponAnalyticsSheet(CouponAnalytics analytics, bool isDialog, QWidget *parent = nullptr);
    ~CouponAnalyticsSheet() override;

    // "40.0", "12.5", "33.333333": the shortest form that reads back the same, always with a
    // fractional part.
    static QString percentageText(double percentage);

    bool isDialog() const { return isDialog_; }
    // The grid as the window's class lays it out now: 4 columns and 2.6 from 600 wide, else 2 and 2.0.
    int metricColumns() const;
    double metricAspectRatio() const;
    // The content's upper width: 780 on desktop windows, 720 on tablet ones, none below.
    int contentMaxWidth() const;
    QList<QWidget *> metricCards() const { return cards_; }
    LineChart *chart() const { return chart_; }
    QLabel *noUsageLabel() const { return noUsage_; }
    QWidget *chartBox() const { return chartBox_; }
    QList<QWidget *> segmentRows() const { return segments_; }
    QWidget *content() const { return content_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildMetricsGrid();
    QWidget *metricCard(const QString &labelKey, const QString &value);
    QWidget *buildChart();
    QWidget *buildSegmentsList();
    int windowWidth() const;
    void relayout();

    CouponAnalytics analytics_;
    bool isDialog_ = false;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    CouponMetricsGrid *grid_ = nullptr;
    QList<QWidget *> cards_;
    QWidget *chartBox_ = nullptr;
    LineChart *chart_ = nullptr;
    QLabel *noUsage_ = nullptr;
    QList<QWidget *> segments_;
};

} // namespace promotion
