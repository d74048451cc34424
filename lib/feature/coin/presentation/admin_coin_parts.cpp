/*
 * Supplies the pieces the coin console is drawn from: words and colours for status, band and
 * action codes, chips and pills, metric tiles, a retry panel, flow bars and two containers that
 * place their children by hand. A code passes through a label and a colour function before it
 * becomes a chip. RatioGrid measures and places its rows with the same rowHeight, and CoinWrapRow
 * keeps measuring and placing in one walk, so the height asked for and the height used agree.
 * Colours come from the light scheme and coin_colors.
 */
#include "feature/coin/presentation/admin_coin_parts.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <cmath>

namespace coin {

namespace admin_coin_parts_detail {

// Alpha runs from 0 to 255, as QColor and Qt style sheets take it: pure red with 45 gives
// "rgba(255,0,0,45)".
QString rgba(QColor color, int alpha) {
    color.setAlpha(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A bar of height 8 filled to `fraction` in `color` on the same colour at 15%.
class FlowTrack final : public QWidget {
public:
    FlowTrack(double fraction, QColor color, QWidget *parent) : QWidget(parent), fraction_(fraction), color_(color) {
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor faint = color_;
        faint.setAlphaF(0.15);
        p.setBrush(faint);
        p.drawRoundedRect(rect(), 6, 6);
        // The fraction is clamped here, so callers may pass values outside 0 to 1. A track 200
        // wide at 0.25 is filled for 50 pixels.
        const int filled = int(width() * std::clamp(fraction_, 0.0, 1.0));
        if (filled <= 0) return;
        p.setBrush(color_);
        p.drawRoundedRect(QRect(0, 0, filled, height()), 4, 4);
    }

private:
    double fraction_;
    QColor color_;
};

} // namespace admin_coin_parts_detail

using admin_coin_parts_detail::rgba;

// Both limits belong to the higher band: 71 and up is block, 31 to 70 review, and everything below
// normal, negative scores included.
QString bandOfScore(qint64 score) {
    if (score >= 71) return QStringLiteral("block");
    if (score >= 31) return QStringLiteral("review");
    return QStringLiteral("normal");
}

// An unknown band gets the normal colour.
QColor bandColor(const QString &band) {
    if (band == QLatin1String("block")) return coin_colors::block;
    if (band == QLatin1String("review")) return coin_colors::review;
    return coin_colors::normal;
}

// Serves cash-out statuses and risk decisions alike. "pending", "open" and any unknown status
// share the orange.
QColor statusColor(const QString &status) {
    if (status == QLatin1String("paid") || status == QLatin1String("cleared")) return coin_colors::normal;
    if (status == QLatin1String("approved")) return coin_colors::blue;
    if (status == QLatin1String("rejected") || status == QLatin1String("confirmed_fraud")) return coin_colors::block;
    return coin_colors::orange;
}

namespace admin_coin_parts_detail {

// The words of a code the server sends, or the code itself when it is one we have no words for:
// an unknown code is shown as it came, never as another value.
QString wordsOf(const char *prefix, const QString &code, std::initializer_list<const char *> known) {
    // The key is the prefix plus the code, so a code added to a known list needs a translation
    // under that key as well.
    for (const char *name : known)
        if (code == QLatin1String(name)) return i18n(QString::fromLatin1(prefix) + code);
    return code;
}

} // namespace admin_coin_parts_detail

QString statusLabel(const QString &status) {
    return admin_coin_parts_detail::wordsOf("coin.admin.status.", status,
                                            {"pending", "approved", "paid", "rejected", "open", "cleared", "confirmed_fraud"});
}

QString riskActionLabel(const QString &action) {
    return admin_coin_parts_detail::wordsOf("coin.admin.fraud.actions.", action,
                                            {"earn", "redeem", "referral_bonus", "first_purchase_bonus", "issue", "burn"});
}

QString riskSignalLabel(const QString &code) {
    return admin_coin_parts_detail::wordsOf("coin.admin.fraud.signals.", code,
                                            {"velocity", "new_device"});
}

// Spelled out instead of using wordsOf because action and key differ: "paid" is worded by
// "mark_paid", the thing to do, while statusLabel words the same code as a state.
QString cashoutActionLabel(const QString &action) {
    if (action == QLatin1String("reject")) return i18n(QStringLiteral("coin.admin.cashouts.reject"));
    if (action == QLatin1String("approve")) return i18n(QStringLiteral("coin.admin.cashouts.approve"));
    if (action == QLatin1String("paid")) return i18n(QStringLiteral("coin.admin.cashouts.mark_paid"));
    return action;
}

QString coinCount(qint64 coins) {
    // A double holds whole numbers exactly up to 2^53, far more than the grouping of ordinary coin
    // amounts needs.
    return MoneyFormatter::formatNumber(double(coins), 0);
}

CoinMetric::CoinMetric(const QString &label, const QString &value, QChar glyph, QColor color, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("coinMetric"));
    const AppColorScheme c = AppColorScheme::light();
    // An invalid colour, such as a default-constructed QColor, stands for the primary colour.
    if (!color.isValid()) color = c.primary;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(4);
    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(glyph, color, 20).pixmap(20, 20));
    layout->addWidget(icon);
    // Takes up spare height, so in a stretched tile the icon stays at the top and the texts at the
    // bottom.
    layout->addStretch();
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("coinMetricValue"));
    value_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    layout->addWidget(value_);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("coinMetricLabel"));
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(c.onSurfaceVariant.name()));
    layout->addWidget(caption);
}

QString CoinMetric::valueText() const {
    return value_->text();
}

void CoinMetric::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = AppColorScheme::light().surfaceContainerHighest;
    fill.setAlphaF(0.4);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), 14, 14);
}

QLabel *coinSectionLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("coinSectionLabel"));
    label->setStyleSheet(QStringLiteral("font-size:14px;font-weight:800;"));
    return label;
}

QLabel *coinCentredText(const QString &text, const QString &name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

CoinRetry::CoinRetry(const QString &error, std::function<void()> retry, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coinRetry"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(materialGlyphIcon(icon_glyph::errorOutline, coin_colors::block, 40).pixmap(40, 40));
    layout->addWidget(icon);
    auto *text = new QLabel(error, this);
    text->setObjectName(QStringLiteral("coinRetryText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    button_ = new QPushButton(i18n(QStringLiteral("common.retry")), this);
    button_->setObjectName(QStringLiteral("coinRetryButton"));
    button_->setProperty("variant", QStringLiteral("filled"));
    // `retry` must hold a callable, since calling an empty std::function throws. The connection
    // belongs to the panel and ends with it.
    connect(button_, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

// `alpha` (0 to 255) tints the background alone; the text keeps the full colour.
QLabel *coinPill(const QString &text, const QColor &color, int pixelSize, QWidget *parent, int alpha) {
    auto *pill = new QLabel(text, parent);
    pill->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:2px 8px;font-size:%3px;"
                                       "font-weight:700;")
                            .arg(rgba(color, alpha), color.name())
                            .arg(pixelSize));
    // Maximum keeps a layout from stretching the pill beyond its text.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QLabel *statusChip(const QString &status, QWidget *parent) {
    auto *chip = coinPill(statusLabel(status), statusColor(status), 12, parent);
    chip->setObjectName(QStringLiteral("coinStatusChip"));
    return chip;
}

// The look is fixed from `selected` when the chip is built. A later click toggles the checked
// state but not the style, so a new choice is shown by building the chips again.
QPushButton *coinFilterChip(const QString &label, const QColor &color, bool selected, const QString &name, QWidget *parent) {
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    const AppColorScheme c = AppColorScheme::light();
    // The status colour marks the chosen chip by its tint and border; its text stays dark, as a light
    // status colour on its own tint cannot be read.
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton{background:%1;color:%3;font-weight:700;border:1px solid %2;"
                                                  "border-radius:16px;padding:6px 14px;}")
                                       .arg(rgba(color, 45), color.name(), c.onSurface.name())
                                 : QStringLiteral("QPushButton{background:transparent;color:%1;font-weight:500;border:1px solid %2;"
                                                  "border-radius:16px;padding:6px 14px;}")
                                       .arg(c.onSurface.name(), c.outlineVariant.name()));
    return chip;
}

CoinWrapRow::CoinWrapRow(int spacing, QWidget *parent) : QWidget(parent), spacing_(spacing) {}

void CoinWrapRow::add(QWidget *w) {
    w->setParent(this);
    items_ << w;
    // Tells the surrounding layout that the size hint has changed; the children get their
    // positions in resizeEvent.
    updateGeometry();
}

QSize CoinWrapRow::sizeHint() const {
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void CoinWrapRow::resizeEvent(QResizeEvent *) {
    place(width(), true);
}

// Walks the children left to right, wraps when one does not fit, and returns the height used; with
// `apply` false nothing is moved. Three children of 90 by 30 in a width of 200 with spacing 8 go
// to x 0, x 98 and, as 196 + 90 exceeds 200, to a second line at y 38, giving a height of 68.
int CoinWrapRow::place(int width, bool apply) const {
    int x = 0, y = 0, line = 0;
    for (auto *w : items_) {
        const QSize hint = w->sizeHint();
        // The test x > 0 keeps a child wider than the row on its empty line, where it is narrowed
        // to the row's width, instead of leaving a blank line above it.
        if (x > 0 && x + hint.width() > width) {
            x = 0;
            y += line + spacing_;
            line = 0;
        }
        if (apply) w->setGeometry(x, y, std::min(hint.width(), width), hint.height());
        x += hint.width() + spacing_;
        line = std::max(line, hint.height());
    }
    return y + line;
}

// The band goes straight into the translation key, unlike the codes in wordsOf, so it should be
// one of the names bandOfScore gives.
QLabel *bandChip(const QString &band, QWidget *parent) {
    auto *chip = coinPill(i18n(QStringLiteral("coin.admin.fraud.band_") + band), bandColor(band), 11, parent);
    chip->setObjectName(QStringLiteral("coinBandChip"));
    return chip;
}

ScoreBadge::ScoreBadge(qint64 score, QWidget *parent) : QWidget(parent), score_(score) {
    setObjectName(QStringLiteral("coinScoreBadge"));
    setFixedSize(38, 38);
}

void ScoreBadge::paintEvent(QPaintEvent *) {
    const QColor color = bandColor(bandOfScore(score_));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.15);
    QColor border = color;
    border.setAlphaF(0.5);
    p.setBrush(fill);
    p.setPen(QPen(border, 1.5));
    // Inset by 1 pixel because half of the 1.5 pen falls outside the ellipse and would be cut off
    // at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    QFont font = p.font();
    font.setPixelSize(13);
    font.setWeight(QFont::ExtraBold);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, QString::number(score_));
}

// The lower bound makes the total usable as a divisor when nothing has moved: 0 and 0 give 1,
// while 300 and 100 give 400.
double FlowBar::total(qint64 credited, qint64 debited) {
    return double(std::clamp<qint64>(credited + debited, 1, qint64(2147483648)));
}

FlowBar::FlowBar(qint64 credited, qint64 debited, QWidget *parent)
    : QWidget(parent), credited_(credited), debited_(debited) {
    setObjectName(QStringLiteral("coinFlowBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    struct Line {
        const char *key;
        qint64 amount;
        double fraction;
        QColor color;
        const char *name;
    };
    // One entry per direction, so both lines are built by the same loop. The last field ends the
    // number's object name, as in "coinFlow_credited".
    const Line lines[] = {{"coin.admin.economy.credited", credited, creditedFraction(), coin_colors::normal, "credited"},
                          {"coin.admin.economy.debited", debited, debitedFraction(), coin_colors::block, "debited"}};
    for (const auto &line : lines) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(i18n(QString::fromLatin1(line.key)), this));
        row->addStretch();
        auto *number = new QLabel(coinCount(line.amount), this);
        number->setObjectName(QStringLiteral("coinFlow_") + QString::fromLatin1(line.name));
        number->setStyleSheet(QStringLiteral("font-weight:700;color:%1;").arg(line.color.name()));
        row->addWidget(number);
        block->addLayout(row);
        block->addWidget(new admin_coin_parts_detail::FlowTrack(line.fraction, line.color, this));
        layout->addLayout(block);
    }
}

// At least one column is kept, because cell widths and row counts divide by columns_. `ratio` maps
// a cell's width to width over height and must give a positive number, as rowHeight divides by it.
RatioGrid::RatioGrid(int columns, int spacing, std::function<double(double)> ratio, QWidget *parent)
    : QWidget(parent), columns_(std::max(1, columns)), spacing_(spacing), ratio_(std::move(ratio)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void RatioGrid::addCell(QWidget *cell) {
    cell->setParent(this);
    cells_ << cell;
    updateGeometry();
}

// Shares out what the gaps leave: 620 wide with 3 columns and spacing 10 gives (620 - 20) / 3 =
// 200. A width smaller than the gaps gives 0, not a negative size.
double RatioGrid::cellWidth(int width) const {
    return std::max(0.0, double(width - (columns_ - 1) * spacing_) / columns_);
}

double RatioGrid::cellRatio() const {
    return ratio_(cellWidth(width()));
}

// The ratio sets the least height and the tallest cell may raise it for its whole row. A cell 200
// wide at ratio 1.85 gives 108.1, rounded up to 109, unless a cell's content needs more.
int RatioGrid::rowHeight(int width, int row) const {
    const double cell = cellWidth(width);
    int height = int(std::ceil(cell / ratio_(cell)));
    // The bound stops at the last cell, since the last row may be partly filled.
    for (int i = row * columns_; i < std::min<int>(cells_.size(), (row + 1) * columns_); ++i) {
        auto *w = cells_[i];
        // Cells with wrapped text are asked for their height at this width, as narrower cells need
        // more lines; the others give their minimum hint.
        height = std::max(height, w->hasHeightForWidth() ? w->heightForWidth(int(cell)) : w->minimumSizeHint().height());
    }
    return height;
}

int RatioGrid::heightForWidth(int width) const {
    // Division rounded up: 7 cells in 3 columns give 9 / 3 = 3 rows, and no cells give 0 rows and
    // a height of 0.
    const int rows = int((cells_.size() + columns_ - 1) / columns_);
    int height = 0;
    // Spacing is added before every row but the first, so none trails below the last.
    for (int row = 0; row < rows; ++row) height += rowHeight(width, row) + (row ? spacing_ : 0);
    return height;
}

QSize RatioGrid::sizeHint() const {
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void RatioGrid::resizeEvent(QResizeEvent *) {
    const double cell = cellWidth(width());
    int y = 0;
    const int rows = int((cells_.size() + columns_ - 1) / columns_);
    for (int row = 0; row < rows; ++row) {
        const int h = rowHeight(width(), row);
        for (int col = 0; col < columns_; ++col) {
            const int i = row * columns_ + col;
            if (i >= cells_.size()) break;
            // Rounded from the exact position so that lost fractions do not add up. At width 400
            // with 3 columns and spacing 10 a cell is 126.67 wide, and the third starts at 273;
            // adding up cut widths of 126 would put it at 272.
            const int x = int(std::lround(col * (cell + spacing_)));
            cells_[i]->setGeometry(x, y, int(cell), h);
        }
        y += h + spacing_;
    }
}

// Narrow tiles are relatively taller, which leaves room for wrapped captions: a cell of 140 is 97
// high by this ratio, one of 150 is 89. The limits 150 and 200 belong to the wider step.
double economyTileRatio(double cellWidth) {
    if (cellWidth < 150) return 1.45;
    if (cellWidth < 200) return 1.7;
    return 1.85;
}

} // namespace coin

#include "moc_admin_coin_parts.cpp"
