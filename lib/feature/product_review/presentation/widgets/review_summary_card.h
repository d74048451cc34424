#pragma once

#include "feature/product_review/domain/product_review.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

namespace product_review {

// The inbox's headline: the average with its stars, one bar per star value and the reply figures.
class ReviewSummaryCard final : public QFrame {
    Q_OBJECT
public:
    ReviewSummaryCard(ProductReviewSummary summary, bool compact, QWidget *parent = nullptr);

    // "4.2/5": one decimal.
    static QString averageText(double average);
    // Stars drawn full: the average rounded, halves away from zero.
    static int fullStars(double average);
    static QString reviewCountText(int total);
    // Replied of total in whole percent, halves up; "0%" for no reviews.
    static QString replyRateText(int replied, int total);
    // The bar of each star from 5 down to 1: its count over the largest count (0 when all are 0).
    static QList<double> barFractions(const QMap<int, int> &breakdown);

    const ProductReviewSummary &summary() const { return summary_; }
    bool isCompact() const { return compact_; }
    // The statistic values and whether "Unreplied" is highlighted.
    QString statValue(const QString &label) const;
    bool isUnrepliedHighlighted() const { return unrepliedHighlighted_; }

private:
    ProductReviewSummary summary_;
    bool compact_ = false;
    bool unrepliedHighlighted_ = false;
};

} // namespace product_review
