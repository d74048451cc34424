/*
 * Shows a review summary as a card: the average with stars beside one bar per star value, and
 * three reply figures below. Everything is built once in the constructor from summary_, so new
 * figures need a new card. The local builder functions take their texts, star count and bar
 * lengths from the static functions of ReviewSummaryCard, which hold the rounding rules. The
 * compact flag changes only sizes and spacing. Object names and properties set while building are
 * what statValue() later searches by.
 */
#include "feature/product_review/presentation/widgets/review_summary_card.h"

#include "core/theme/app_theme.h"
#include "feature/product_review/presentation/widgets/review_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product_review {

namespace {

// A thin rounded bar filled to `fraction`.
class BreakdownBar final : public QWidget {
public:
    BreakdownBar(double fraction, QWidget *parent) : QWidget(parent), fraction_(fraction) {
        setFixedHeight(8);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The property only exposes the value to the outside. Painting reads fraction_, so
        // changing the property later does not move the bar.
        setProperty("fraction", fraction);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme c = AppColorScheme::light();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceContainerHighest);
        // The radius of 4 is half the fixed height of 8, which makes the ends half circles.
        p.drawRoundedRect(rect(), 4, 4);
        // An empty bar shows just the track painted above.
        if (fraction_ <= 0) return;
        p.setBrush(kStarAmber);
        // The cap keeps the fill inside the track. A bar 200 pixels wide with a fraction of 0.25
        // is filled for 50 pixels.
        p.drawRoundedRect(QRectF(0, 0, width() * std::min(1.0, fraction_), height()), 4, 4);
    }

private:
    double fraction_;
};

QWidget *averageBlock(double average, int total, bool compact, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 2 : 6);
    // This stretch and the one at the end centre the block vertically in the height it is given.
    column->addStretch(1);
    auto *value = reviewText(ReviewSummaryCard::averageText(average), compact ? 26 : 34, 800, c.onSurface, block);
    value->setObjectName(QStringLiteral("summary_average"));
    column->addWidget(value, 0, Qt::AlignHCenter);
    // Stars are whole while the text keeps a decimal, so an average of 4.5 reads "4.5/5" next to
    // five full stars.
    column->addWidget(reviewStarRow(ReviewSummaryCard::fullStars(average), compact ? 14 : 18, kStarAmber,
                                    c.outlineVariant, block),
                      0, Qt::AlignHCenter);
    auto *count = reviewText(ReviewSummaryCard::reviewCountText(total), 12, 500, c.onSurfaceVariant, block);
    count->setObjectName(QStringLiteral("summary_count"));
    column->addWidget(count, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return block;
}

QWidget *breakdownBars(const QMap<int, int> &breakdown, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    const QList<double> fractions = ReviewSummaryCard::barFractions(breakdown);
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (int star = 5; star >= 1; --star) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(reviewText(QString::number(star), 12, 600, c.onSurface, block));
        row->addWidget(reviewGlyphLabel(glyph::star, kStarAmber, 12, block));
        // barFractions() lists the stars from 5 down to 1, so star 5 is at index 0 and star 1 at
        // index 4. Both orders have to change together.
        auto *bar = new BreakdownBar(fractions.at(5 - star), block);
        bar->setObjectName(QStringLiteral("summary_bar_%1").arg(star));
        row->addWidget(bar, 1);
        // A star value missing from the map counts as 0.
        auto *count = reviewText(QString::number(breakdown.value(star, 0)), 12, 500, c.onSurfaceVariant, block);
        count->setObjectName(QStringLiteral("summary_bar_count_%1").arg(star));
        // Each row has its own layout, so this common minimum width keeps the bars' ends in line
        // as long as the counts fit in it.
        count->setMinimumWidth(24);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        column->addLayout(row);
    }
    return block;
}

QWidget *miniStat(const QString &label, const QString &value, QChar icon, bool highlight, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *stat = new QFrame(parent);
    stat->setObjectName(QStringLiteral("summary_stat"));
    // statValue() finds the figure by this property, so the label text doubles as a lookup key.
    stat->setProperty("label", label);
    stat->setProperty("highlight", highlight);
    // The selector limits the background to this frame. The labels inside are QFrames too, but
    // carry other object names.
    stat->setStyleSheet(QStringLiteral("QFrame#summary_stat { background: %1; border-radius: 10px; }")
                            .arg((highlight ? c.errorContainer : c.surfaceContainerLow).name()));
    auto *column = new QVBoxLayout(stat);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(reviewGlyphLabel(icon, c.onSurfaceVariant, 14, stat));
    auto *name = reviewText(label, 12, 500, c.onSurfaceVariant, stat);
    // The label's own width is ignored, so a long name does not widen its tile and the three tiles
    // can share the row evenly.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    column->addLayout(top);
    auto *number = reviewText(value, 17, 800, c.onSurface, stat);
    number->setObjectName(QStringLiteral("summary_stat_value"));
    column->addWidget(number);
    return stat;
}

} // namespace

// Rounds to tenths first, then prints one fixed decimal: 4.25 becomes 42.5, then 43, and reads
// "4.3/5", while 4 reads "4.0/5".
QString ReviewSummaryCard::averageText(double average) {
    return QString::number(std::round(average * 10.0) / 10.0, 'f', 1) + QStringLiteral("/5");
}

// An average of 4.4 gives 4 and 4.5 gives 5. There is no clamp here; reviewStarRow() limits what
// is drawn.
int ReviewSummaryCard::fullStars(double average) { return int(std::round(average)); }

// Only exactly 1 takes the singular, so zero reads "0 reviews".
QString ReviewSummaryCard::reviewCountText(int total) {
    return QString::number(total) + (total == 1 ? QStringLiteral(" review") : QStringLiteral(" reviews"));
}

// Adding total before dividing by twice total does the rounding: 2 of 3 is (400 + 3) / 6 = 67. The
// 64-bit arithmetic keeps replied * 200 from overflowing, and the early return avoids a division
// by zero.
QString ReviewSummaryCard::replyRateText(int replied, int total) {
    if (total <= 0) return QStringLiteral("0%");
    // Whole percent with halves up, in integers so that 1 of 8 (12.5) gives 13.
    const qint64 percent = (qint64(replied) * 200 + total) / (qint64(total) * 2);
    return QString::number(percent) + QLatin1Char('%');
}

// Bars are scaled to the largest count, not to the total, so the fullest star spans the whole
// track. Counts of 8, 4, 0, 0 and 2 for stars 5 to 1 give 1, 0.5, 0, 0 and 0.25. The list has five
// entries even for an empty map, which breakdownBars() relies on when it indexes.
QList<double> ReviewSummaryCard::barFractions(const QMap<int, int> &breakdown) {
    int largest = 0;
    for (int count : breakdown) largest = std::max(largest, count);
    QList<double> out;
    for (int star = 5; star >= 1; --star)
        out.append(largest > 0 ? double(breakdown.value(star, 0)) / largest : 0.0);
    return out;
}

// The summary parameter is moved into summary_ before the body runs, so the body must read the
// member.
ReviewSummaryCard::ReviewSummaryCard(ProductReviewSummary summary, bool compact, QWidget *parent)
    : QFrame(parent), summary_(std::move(summary)), compact_(compact) {
    setObjectName(QStringLiteral("ReviewSummaryCard"));
    setProperty("card", true);
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    const int pad = compact ? 12 : 18;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(compact ? 8 : 14);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(reviewGlyphLabel(glyph::reviews, c.primary, compact ? 18 : 22, this));
    title->addWidget(reviewText(QStringLiteral("Reviews overview"), compact ? 15 : 17, 700, c.onSurface, this), 1);
    column->addLayout(title);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(compact ? 10 : 16);
    middle->addWidget(averageBlock(summary_.average, summary_.total, compact, this), 4);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setFixedHeight(compact ? 64 : 92);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(c.outlineVariant.name()));
    middle->addWidget(divider, 0, Qt::AlignVCenter);
    middle->addWidget(breakdownBars(summary_.breakdown, this), 5);
    column->addLayout(middle);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(8);
    // Set before the tiles are built, because the "Unreplied" tile takes its colour from it.
    unrepliedHighlighted_ = summary_.unreplied > 0;
    stats->addWidget(miniStat(QStringLiteral("Replied"), QString::number(summary_.replied), glyph::check, false, this), 1);
    stats->addWidget(miniStat(QStringLiteral("Unreplied"), QString::number(summary_.unreplied), glyph::reply,
                              unrepliedHighlighted_, this),
                     1);
    stats->addWidget(miniStat(QStringLiteral("Reply rate"), replyRateText(summary_.replied, summary_.total),
                              glyph::reviews, false, this),
                     1);
    column->addLayout(stats);
}

// Searches the built tiles for the label, matched exactly as in "Reply rate", and returns the text
// on display. An unknown label gives an empty string.
QString ReviewSummaryCard::statValue(const QString &label) const {
    for (auto *stat : findChildren<QFrame *>(QStringLiteral("summary_stat")))
        if (stat->property("label").toString() == label)
            if (auto *value = stat->findChild<QLabel *>(QStringLiteral("summary_stat_value"))) return value->text();
    return {};
}

} // namespace product_review

#include "moc_review_summary_card.cpp"
