/*
 * Shows stock levels as a ring and three bars, both derived from one StockLevel when the panel is
 * constructed. Pure functions first turn the counts into sections, spans and bar views; small
 * widgets then paint them, and the panel keeps its own copies of the sections, bars and centre
 * text. The ring divides the sum of the three counts, while the bars measure each count against
 * the product total, so the two agree only when those figures match. After construction only the
 * arrangement changes: each resize decides whether the ring stands above or beside the bars.
 */
#include "feature/store_analytics/presentation/pages/stock_level_panel.h"

#include "core/i18n/i18n.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stock_level_panel_detail {

// The ring's band runs from radius 46 to 66, so it is 132 pixels across and fits both sides of the
// area below.
constexpr double kHoleRadius = 46, kThickness = 20, kGapPixels = 2;
constexpr int kRingAreaHeight = 150, kRingAreaWidth = 170;

// Ring and bars take their colours from here, so a level looks the same in both.
const QColor kHigh(0x2E, 0x7D, 0x32), kLow(0xEF, 0x6C, 0x00), kOut(0xC6, 0x28, 0x28);

// The ring with the product count and its caption in the centre.
class StockRing final : public QWidget {
public:
    StockRing(QList<store_analytics::overview_detail::StockRingSection> sections, double gapPixels, QString centre,
              QWidget *parent)
        : QWidget(parent), sections_(std::move(sections)), gapPixels_(gapPixels), centre_(std::move(centre)) {
        setFixedHeight(kRingAreaHeight);
        // The outer diameter of 132 plus 4 spare pixels gives 136, below which the ring would be
        // cut off at the sides.
        setMinimumWidth(int(2 * (kHoleRadius + kThickness)) + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen paints half its width on either side of the arc, so the arc is laid at 46 + 10 =
        // 56 to keep the hole at radius 46.
        const double middle = kHoleRadius + kThickness / 2;
        const QPointF c = QRectF(rect()).center();
        const QRectF arc(c.x() - middle, c.y() - middle, 2 * middle, 2 * middle);
        // The gap is a length on the ring; as an angle it is measured at the ring's middle.
        const double gapDegrees = gapPixels_ / middle * 180.0 / std::numbers::pi;
        // At radius 56 a gap of 2 pixels is about 2.05 degrees. The result is either empty or has
        // one span per section in the same order, which lets the loop take its colour from
        // sections_ by index.
        const auto spans = store_analytics::overview_detail::stockRingSpans(sections_, gapDegrees);
        for (int i = 0; i < spans.size(); ++i) {
            QPen pen(sections_[i].color, kThickness);
            // Any other cap would run 10 pixels past each end of the arc and cover the gap.
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            // Qt counts angles anticlockwise in sixteenths of a degree.
            p.drawArc(arc, int(std::lround(-spans[i].startDegrees * 16)), int(std::lround(-spans[i].sweepDegrees * 16)));
        }
        QFont big = font();
        big.setPixelSize(22);
        big.setWeight(QFont::Black);
        QFont small = font();
        small.setPixelSize(10);
        const QString caption = i18n(QStringLiteral("seller.overview.total_products"));
        const int bigHeight = QFontMetrics(big).height(), smallHeight = QFontMetrics(small).height();
        // Count and caption are centred as one block, so the count alone sits a little above the
        // middle of the ring.
        const double top = c.y() - (bigHeight + smallHeight) / 2.0;
        p.setFont(big);
        p.setPen(QColor(0x10, 0x18, 0x28));
        p.drawText(QRectF(c.x() - kHoleRadius, top, 2 * kHoleRadius, bigHeight), Qt::AlignCenter, centre_);
        p.setFont(small);
        p.setPen(QColor(0x66, 0x70, 0x85));
        // The caption is shortened to the 92 pixels of the hole, so a long translation does not
        // run over the ring.
        p.drawText(QRectF(c.x() - kHoleRadius, top + bigHeight, 2 * kHoleRadius, smallHeight), Qt::AlignCenter,
                   QFontMetrics(small).elidedText(caption, Qt::ElideRight, int(2 * kHoleRadius)));
    }

private:
    QList<store_analytics::overview_detail::StockRingSection> sections_;
    double gapPixels_;
    QString centre_;
};

// A track in the level colour at 12 %, filled from the start over the share.
class ShareTrack final : public QWidget {
public:
    // The share is a fraction from 0 to 1 and is not limited here; stockBarShare() does that
    // beforehand.
    ShareTrack(double share, QColor colour, QWidget *parent) : QWidget(parent), share_(share), colour_(colour) {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = colour_;
        track.setAlphaF(0.12);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(rect()), 4, 3);
        // An empty level shows the pale track alone.
        if (share_ <= 0) return;
        p.setBrush(colour_);
        // The length is worked out at each paint and so follows the width: a share of 0.25 on a
        // 200 pixel track fills 50.
        p.drawRoundedRect(QRectF(0, 0, width() * share_, height()), 4, 3);
    }

private:
    double share_;
    QColor colour_;
};

QWidget *stockBar(const store_analytics::overview_detail::StockBarView &bar, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("stockLevelBar"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    auto *label = new QLabel(bar.label, box);
    label->setStyleSheet(QStringLiteral("color: #1D2939; font-size: 12px; font-weight: 600;"));
    auto *count = new QLabel(bar.countText, box);
    count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(bar.color.name()));
    // The label takes the spare width, which pushes the count to the far edge.
    row->addWidget(label, 1);
    row->addWidget(count);
    column->addLayout(row);
    column->addWidget(new ShareTrack(bar.share, bar.color, box));
    return box;
}

} // namespace stock_level_panel_detail

namespace store_analytics::overview_detail {

QList<StockRingSection> stockRingSections(const StockLevel &level) {
    using namespace stock_level_panel_detail;
    // Added as doubles, since three large int counts could overflow.
    const double sum = double(level.highStock) + level.lowStock + level.outOfStock;
    // With no stock figures a single grey section of value 1 stands in, so a full neutral ring is
    // drawn where there would otherwise be none.
    if (sum == 0) return {{1, QColor(0xE0, 0xE0, 0xE0)}};
    QList<StockRingSection> sections;
    // Levels without products are dropped, because a section of value 0 would still count in
    // stockRingSpans() and cut a gap into a ring that has one real colour.
    const std::pair<int, QColor> levels[] = {{level.highStock, kHigh}, {level.lowStock, kLow}, {level.outOfStock, kOut}};
    for (const auto &[count, colour] : levels)
        if (count > 0) sections.append({double(count), colour});
    return sections;
}

double stockRingGap(const StockLevel &level) {
    return double(level.highStock) + level.lowStock + level.outOfStock < 1 ? 0 : stock_level_panel_detail::kGapPixels;
}

// 5 of 20 gives 0.25. A total below 1 gives 0 and avoids the division, and a count above the total
// stops at a full bar.
double stockBarShare(int count, int total) {
    if (total < 1) return 0;
    return std::clamp(double(count) / total, 0.0, 1.0);
}

QList<StockBarView> stockBars(const StockLevel &level) {
    using namespace stock_level_panel_detail;
    const auto bar = [&level](const char *key, int count, const QColor &colour) {
        return StockBarView{i18n(QLatin1String(key)),
                            i18n(QStringLiteral("seller.overview.products_count"), {{QStringLiteral("count"), count}}),
                            stockBarShare(count, level.totalProducts), colour};
    };
    // Same order as the ring's sections: high, low, out. Levels at zero stay in this list, so
    // there are always three bars.
    return {bar("seller.overview.stock_high", level.highStock, kHigh), bar("seller.overview.stock_low", level.lowStock, kLow),
            bar("seller.overview.stock_out", level.outOfStock, kOut)};
}

// Angles run clockwise from three o'clock, so 270 is the top. Values 6, 3 and 1 with a gap of 2
// sweep 216, 108 and 36 degrees: they start at 270, 126 and 234 and are drawn 214, 106 and 34
// long.
QList<StockRingSpan> stockRingSpans(const QList<StockRingSection> &sections, double gapDegrees) {
    double sum = 0;
    // Negative values count as 0 both here and in the sweep below, so the sweeps still add up to
    // 360.
    for (const auto &section : sections) sum += std::max(0.0, section.value);
    QList<StockRingSpan> spans;
    if (sum <= 0) return spans;
    // A lone section closes the ring: there is nothing to separate.
    const double gap = sections.size() > 1 ? gapDegrees : 0;
    double start = 270;
    for (const auto &section : sections) {
        const double sweep = 360 * std::max(0.0, section.value) / sum;
        // A section narrower than the gap ends at 0; a negative sweep would be drawn backwards
        // over its neighbour.
        spans.append({std::fmod(start, 360.0), std::max(0.0, sweep - gap)});
        // Advances by the full sweep, not the shortened one, which leaves the gap at the end of
        // each section.
        start += sweep;
    }
    return spans;
}

StockLevelPanel::StockLevelPanel(const StockLevel &level, QWidget *parent)
    : CardContainer(parent), sections_(stockRingSections(level)), bars_(stockBars(level)),
      centre_(QString::number(level.totalProducts)) {
    setObjectName(QStringLiteral("stockLevelPanel"));
    auto *title = new QLabel(i18n(QStringLiteral("seller.overview.stock_level_title")), this);
    title->setStyleSheet(QStringLiteral("color: #1D2939; font-size: 13px; font-weight: 600;"));
    body()->setSpacing(0);
    body()->addWidget(title);
    body()->addSpacing(12);
    ringArea_ = new stock_level_panel_detail::StockRing(sections_, stockRingGap(level), centre_, this);
    auto *barsBox = new QWidget(this);
    auto *barsColumn = new QVBoxLayout(barsBox);
    barsColumn->setContentsMargins(0, 0, 0, 0);
    barsColumn->setSpacing(12);
    for (const auto &bar : bars_) barsColumn->addWidget(stock_level_panel_detail::stockBar(bar, barsBox));
    content_ = new QBoxLayout(QBoxLayout::TopToBottom);
    content_->setSpacing(16);
    content_->addWidget(ringArea_);
    // Centred beside the ring by alignment: a stretch inside would make the whole card grow.
    content_->addWidget(barsBox, 1, Qt::AlignVCenter);
    // The inner layout is made without a parent and gets its owner here.
    body()->addLayout(content_);
    // Comes last because it uses both content_ and ringArea_.
    arrange();
}

QString StockLevelPanel::centreText() const { return centre_; }

void StockLevelPanel::resizeEvent(QResizeEvent *event) {
    CardContainer::resizeEvent(event);
    arrange();
}

// Compares the width inside the body's margins with the threshold, so the margins do not count as
// room for the ring and bars.
void StockLevelPanel::arrange() {
    const QMargins margins = body()->contentsMargins();
    const int contentWidth = width() - margins.left() - margins.right();
    const bool side = contentWidth >= kSideBySideWidth;
    // Leaves early when nothing changes, so most resizes do not disturb the layout. The direction
    // is checked along with the flag, so the flag alone cannot hide a layout that still runs the
    // other way.
    if (side == sideBySide_ && content_->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) return;
    sideBySide_ = side;
    content_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (side) ringArea_->setFixedWidth(stock_level_panel_detail::kRingAreaWidth);
    else {
        // A fixed width sets both minimum and maximum to 170, so going back to the stacked form
        // has to reset both: the minimum to the ring's own 136, the maximum to unlimited.
        ringArea_->setMinimumWidth(int(2 * (stock_level_panel_detail::kHoleRadius + stock_level_panel_detail::kThickness)) + 4);
        ringArea_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace store_analytics::overview_detail

#include "moc_stock_level_panel.cpp"
