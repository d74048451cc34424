/*
 * Shows stock and reservations as one small line of text. The constructor lets lookOf settle
 * labels, colours and weight once, and sizeHint, text and paintEvent read that result, so new
 * numbers need a new badge. The main label comes first; a separator and the reserved label follow
 * only when some stock is still free and some is reserved.
 */
#include "feature/product/presentation/widgets/stock_badge.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"

#include <QPainter>

#include <algorithm>

namespace product {

namespace {

constexpr int kStockBadgeFontPx = 10;
const QString kSeparator = QStringLiteral(" · ");

QFont badgeFont(const QFont &base, bool bold) {
    QFont font = base;
    font.setPixelSize(kStockBadgeFontPx);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QVariantMap qtyArg(qint64 qty) { return {{QStringLiteral("qty"), MoneyFormatter::formatNumber(double(qty), 0)}}; }

} // namespace

// Stock 10 with 3 reserved leaves 7; 12 reserved leaves 0, and a negative reservation counts as 0.
// The early return also keeps the clamp's upper bound from falling below its lower one.
qint64 StockBadge::available(qint64 stock, qint64 reserved) {
    if (stock < 1) return 0;
    return stock - std::clamp<qint64>(reserved, 0, stock);
}

StockBadge::Look StockBadge::lookOf(qint64 stock, qint64 reserved, const QColor &muted) {
    const qint64 free = available(stock, reserved);
    // Low means 1 to 5 free. Stock 10 with 6 reserved leaves 4: the main label is orange and bold,
    // and the reserved label is added. Stock 4 with 4 reserved leaves 0: one bold blue label.
    // Stock 0 gives a plain red one.
    const bool low = free >= 1 && free <= 5;
    Look look;
    if (stock < 1)
        look.mainLabel = i18n(QStringLiteral("product.stock_badge.out_of_stock"));
    else if (free == 0)
        look.mainLabel = i18n(QStringLiteral("product.stock_badge.all_reserved"), qtyArg(reserved));
    else
        look.mainLabel = i18n(QStringLiteral("product.stock_badge.in_stock"), qtyArg(free));

    if (free == 0)
        look.color = QColor::fromRgba(stock > 0 && reserved > 0 ? kBlue : kRed);
    else
        look.color = low ? QColor::fromRgba(kOrange) : muted;

    if (reserved > 0 && free > 0) {
        look.bold = low;
        look.reservedLabel = i18n(QStringLiteral("product.stock_badge.reserved"), qtyArg(reserved));
    } else {
        look.bold = low || (free == 0 && stock > 0);
    }
    return look;
}

StockBadge::StockBadge(qint64 stock, qint64 reserved, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stock_badge"));
    const AppColorScheme c = AppColorScheme::light();
    look_ = lookOf(stock, reserved, c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface);
    separatorColor_ = c.outline;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // text() reads look_, so this has to come after lookOf. The tooltip keeps the full line when
    // painting cuts it.
    setToolTip(text());
}

QString StockBadge::text() const {
    return look_.reservedLabel ? look_.mainLabel + kSeparator + *look_.reservedLabel : look_.mainLabel;
}

QSize StockBadge::sizeHint() const {
    // Each part is measured in the weight it is painted with, since bold text runs wider.
    int width = QFontMetrics(badgeFont(font(), look_.bold)).horizontalAdvance(look_.mainLabel);
    if (look_.reservedLabel)
        width += QFontMetrics(badgeFont(font(), false)).horizontalAdvance(kSeparator) +
                 QFontMetrics(badgeFont(font(), true)).horizontalAdvance(*look_.reservedLabel);
    return {width + 2, QFontMetrics(badgeFont(font(), true)).height()};
}

// Lets a layout squeeze the badge down to 24 pixels; paintEvent then shortens the text.
QSize StockBadge::minimumSizeHint() const { return {24, sizeHint().height()}; }

void StockBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    struct Span {
        QString text;
        QColor color;
        bool bold;
    };
    QList<Span> spans{{look_.mainLabel, look_.color, look_.bold}};
    if (look_.reservedLabel) {
        spans.append({kSeparator, separatorColor_, false});
        spans.append({*look_.reservedLabel, QColor::fromRgba(kBlue), true});
    }
    int x = 0;
    for (const Span &span : spans) {
        const QFont font = badgeFont(this->font(), span.bold);
        const QFontMetrics metrics(font);
        // Each span gets what the earlier ones left. At 100 pixels wide, a main label of 80 and a
        // separator of 8 leave 12 for the reserved label, which is elided to fit.
        const int room = width() - x;
        if (room <= 0) break;
        const int advance = metrics.horizontalAdvance(span.text);
        // The line is cut where it stops fitting; nothing is drawn after the cut.
        const QString shown = advance <= room ? span.text : metrics.elidedText(span.text, Qt::ElideRight, room);
        painter.setFont(font);
        painter.setPen(span.color);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (advance > room) break;
        x += advance;
    }
}

} // namespace product

#include "moc_stock_badge.cpp"
