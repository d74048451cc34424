/*
 * Lays out a loaded summary state as four figure cards above a strip that compares income, orders
 * and average order value with the previous period. The constructor builds every label once from
 * the state and nothing rewrites the texts later, so other figures need another panel. After that
 * only geometry changes: a resize of the panel runs placeCards(), which sets the card heights and
 * regrids the cards when the column count differs, and a resize of a card makes it choose its
 * value's font size again. The comparison items are kept after the strip is drawn from them, so
 * callers read the same data the labels show.
 */
#include "feature/store_analytics/presentation/pages/summary_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/breakpoints.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/summary_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace store_analytics::overview_detail {

namespace {

// What differs from card to card; accent colours the icon and tile is the background behind it.
struct MetricData {
    QString icon;
    QColor accent;
    QColor tile;
    QString value;
    QString label;
};

// A white card with the figure's icon tile, its value shrunk to fit and its label.
class MetricCard final : public CardContainer {
public:
    MetricCard(const MetricData &data, QWidget *parent) : CardContainer(parent) {
        // These margins, the 40 pixel tile and the row spacing of 10 appear again as numbers in
        // fit(); change them together or the value is measured against the wrong room.
        body()->setContentsMargins(14, 14, 14, 14);
        auto *row = new QHBoxLayout();
        row->setSpacing(10);
        auto *tile = new QLabel(data.icon, this);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 18px;")
                                .arg(data.tile.name(), data.accent.name()));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        value_ = new QLabel(data.value, this);
        value_->setObjectName(QStringLiteral("metricValue"));
        // Only the colour belongs here: a font size in the style sheet would override the one
        // fit() sets with setFont().
        value_->setStyleSheet(QStringLiteral("color: #101828;"));
        auto *label = new QLabel(data.label, this);
        label->setStyleSheet(QStringLiteral("color: #667085; font-size: 11px;"));
        label->setMinimumWidth(0);
        texts->addStretch();
        texts->addWidget(value_);
        texts->addWidget(label);
        texts->addStretch();
        row->addWidget(tile, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        body()->addLayout(row);
        // Gives the value a font before the first layout; the resize that follows repeats it with
        // the real width.
        fit();
    }
    QLabel *value() const { return value_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        CardContainer::resizeEvent(event);
        fit();
    }

private:
    // 16 points extra bold, smaller when the value does not fit; never larger.
    void fit() {
        // Each run starts again from 16 points, so a value that shrank grows back when the card
        // widens. A card 170 wide leaves 170 - 28 - 40 - 10 = 92 pixels for the text; the floor of
        // 20 keeps the room positive on a very narrow card. If no size fits, the loop ends with 7
        // points set.
        QFont font = value_->font();
        font.setWeight(QFont::ExtraBold);
        const int room = std::max(20, width() - 14 * 2 - 40 - 10);
        for (int size = 16; size >= 7; --size) {
            font.setPointSize(size);
            if (QFontMetrics(font).horizontalAdvance(value_->text()) <= room) break;
        }
        value_->setFont(font);
    }

    QLabel *value_;
};

QWidget *comparisonItem(const QString &label, const ComparisonItemView &view, QWidget *parent) {
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(label, item);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #667085; font-size: 11px;"));
    // The unchanged case is tested first because its item carries rises = true and would otherwise
    // come out green.
    const QColor colour = view.change == FigureChange::none ? QColor(0x98, 0xA2, 0xB3)
                          : view.rises                      ? QColor(0x2E, 0x7D, 0x32)
                                                            : QColor(0xC6, 0x28, 0x28);
    // Only a per-cent carries an arrow: "new" and "—" are no rise or fall.
    const QString arrow = view.change != FigureChange::percent ? QString()
                          : QString(view.rises ? QChar(0x25B2) : QChar(0x25BC)) + u' ';
    auto *badge = new QLabel(arrow + view.percentText, item);
    badge->setObjectName(QStringLiteral("comparisonBadge"));
    badge->setAlignment(Qt::AlignCenter);
    // The background is the text's own colour at an alpha of 26 out of 255, about a tenth, so one
    // colour choice drives both.
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,26); color: %4; border-radius: 10px; "
                                        "font-size: 12px; font-weight: 800; padding: 2px 8px;")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.name()));
    auto *difference = new QLabel(view.differenceText, item);
    difference->setAlignment(Qt::AlignCenter);
    difference->setStyleSheet(QStringLiteral("color: #98A2B3; font-size: 10px;"));
    column->addWidget(title);
    column->addSpacing(6);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(3);
    column->addWidget(difference);
    return item;
}

QWidget *verticalDivider(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 44);
    line->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
    return line;
}

} // namespace

int SummaryPanel::columnsForWindow(int windowWidth) { return windowWidth >= breakpoints::desktop ? 4 : 2; }

SummaryPanel::SummaryPanel(const StoreSummaryLoaded &state, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("summaryPanel"));
    const AppColorScheme scheme = AppColorScheme::light();
    const SummaryCard &card = state.card;
    // The order here is the order of the grid cells and of valueTexts(). The refund rate has a
    // card but no entry in the comparison strip.
    const QList<MetricData> metrics{
        {QStringLiteral("$"), scheme.primary, scheme.primaryContainer, summaryMoneyText(card.income),
         i18n(QStringLiteral("seller.overview.summary_income"))},
        {QStringLiteral("\U0001F6CD"), QColor(0x15, 0x65, 0xC0), QColor(0xE3, 0xF2, 0xFD), summaryCountText(card.orders),
         i18n(QStringLiteral("seller.overview.summary_orders"))},
        {QStringLiteral("\U0001F4C8"), QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9),
         summaryMoneyText(card.avgOrderValue), i18n(QStringLiteral("seller.overview.summary_aov"))},
        {QStringLiteral("\u21BB"), QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE), summaryRateText(card.refundRate),
         i18n(QStringLiteral("seller.overview.summary_refund"))},
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    grid_ = new QGridLayout();
    grid_->setSpacing(12);
    // The cards get this panel as parent, which owns them, but no grid cell yet: placeCards()
    // assigns those once the column count is known.
    for (const auto &metric : metrics) {
        auto *metricCard = new MetricCard(metric, this);
        cards_.append(metricCard);
        values_.append(metricCard->value());
    }
    column->addLayout(grid_);

    const PeriodComparison &c = state.comparison;
    // The previous figure is the current one less its difference.
    const auto view = [](double current, double pct, double difference, const QString &prefix) {
        // An income of 1250 with a difference of -250 gives a previous figure of 1500. With a
        // per-cent of -16.67 the item then reads "16.7%" and "−$250" and does not rise, so its
        // badge is red with a down arrow.
        const FigureChange change = changeOf(current - difference, current);
        if (change == FigureChange::none) return ComparisonItemView{QStringLiteral("—"), QString(), true, change};
        const QString shown = change == FigureChange::fresh ? i18n(QStringLiteral("seller.overview.comparison_new"))
                                                            : comparisonPercentText(pct);
        // Against a period of nothing the direction comes from the sign of the difference, as the
        // per-cent is not shown either.
        return ComparisonItemView{shown, comparisonDifferenceText(difference, prefix),
                                  change == FigureChange::fresh ? difference >= 0 : comparisonRises(pct), change};
    };
    // Same order as the labels below, which are looked up by the same index; an item added here
    // needs its label there. Orders are a count, so they take no currency prefix.
    items_ = {view(card.income, c.incomePct, c.incomeDelta, QStringLiteral("$")),
              view(double(card.orders), c.ordersPct, double(c.ordersDelta), {}),
              view(card.avgOrderValue, c.avgOrderValuePct, c.avgOrderValueDelta, QStringLiteral("$"))};
    auto *strip = new CardContainer(this);
    // Without a usable previous range the heading falls back to the general wording, and the
    // figures are still shown.
    const auto range = previousRangeLabel(c);
    heading_ = new QLabel(range ? i18n(QStringLiteral("seller.overview.comparison_vs_range"), {{QStringLiteral("range"), *range}})
                                : i18n(QStringLiteral("seller.overview.comparison_vs_previous")),
                          strip);
    heading_->setStyleSheet(QStringLiteral("color: #344054; font-weight: 600;"));
    auto *headingRow = new QHBoxLayout();
    auto *icon = new QLabel(QStringLiteral("\U0001F4C8"), strip);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.primary.name()));
    headingRow->addWidget(icon);
    headingRow->addWidget(heading_, 1);
    strip->body()->addLayout(headingRow);
    strip->body()->addSpacing(10);
    auto *itemsRow = new QHBoxLayout();
    itemsRow->setSpacing(8);
    const QStringList labels{i18n(QStringLiteral("seller.overview.summary_income")),
                             i18n(QStringLiteral("seller.overview.summary_orders")),
                             i18n(QStringLiteral("seller.overview.summary_aov"))};
    // A divider goes before each item but the first. The items share the stretch equally while the
    // dividers keep their fixed width.
    for (int i = 0; i < items_.size(); ++i) {
        if (i) itemsRow->addWidget(verticalDivider(strip));
        itemsRow->addWidget(comparisonItem(labels[i], items_[i], strip), 1);
    }
    strip->body()->addLayout(itemsRow);
    column->addWidget(strip);
    // Has to come last, since it works on the filled card list and the grid. columns_ is still 0,
    // so this call places the cards whatever the window's width.
    placeCards();
}

QStringList SummaryPanel::valueTexts() const {
    QStringList texts;
    for (const auto *value : values_) texts << value->text();
    return texts;
}

QString SummaryPanel::headingText() const { return heading_->text(); }

void SummaryPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCards();
}

void SummaryPanel::placeCards() {
    // The count follows the window, not the panel, so a panel that fills only part of a wide
    // window still gets four columns.
    const int columns = columnsForWindow(window() ? window()->width() : width());
    // The tile's width-to-height ratio follows its width.
    const int tileWidth = (width() - (columns - 1) * 12) / columns;
    // The 12 above is the grid's spacing. A panel 812 wide with four columns has tiles of (812 -
    // 36) / 4 = 194, ratio 1.85 and height 104. Crossing a threshold makes tiles lower, not
    // higher: 159 wide gives 109, 160 gives 86. Tiles under 87 wide stop at the minimum of 60.
    const double ratio = tileWidth < 160 ? 1.45 : tileWidth < 220 ? 1.85 : 2.35;
    const int tileHeight = std::max(60, int(tileWidth / ratio));
    // Heights are set before the early return because they change with the width even while the
    // column count stays the same.
    for (auto *card : cards_) card->setFixedHeight(tileHeight);
    if (columns == columns_) return;
    columns_ = columns;
    for (auto *card : cards_) grid_->removeWidget(card);
    // Fills row by row: the third card (i = 2) sits at row 1, column 0 with two columns and at row
    // 0, column 2 with four.
    for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
}

} // namespace store_analytics::overview_detail

#include "moc_summary_panel.cpp"
