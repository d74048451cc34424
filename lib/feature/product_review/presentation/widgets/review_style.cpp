/*
 * Builds the fonts, glyph labels, star rows and text labels the review widgets are made of, with
 * colours and sizes given by the caller.
 */
#include "feature/product_review/presentation/widgets/review_style.h"

#include "core/widgets/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace product_review {

QFont reviewFont(double pixelSize, int weight) {
    QFont font;
    // Pixel sizes are whole numbers, so adding a half before the cut rounds: 12.5 becomes 13 and
    // 12.4 becomes 12.
    font.setPixelSize(int(pixelSize + 0.5));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return font;
}

QLabel *reviewGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    const QIcon icon = materialGlyphIcon(glyph, color, size);
    // The size is fixed beforehand, so a label without an icon still takes up its place.
    if (!icon.isNull()) label->setPixmap(icon.pixmap(size, size));
    return label;
}

QWidget *reviewStarRow(int filled, int size, const QColor &on, const QColor &off, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("review_stars"));
    // The property holds the clamped count. The loop needs no clamp: 7 lights all five stars and
    // -1 none.
    row->setProperty("filled", std::clamp(filled, 0, 5));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < 5; ++i) layout->addWidget(reviewGlyphLabel(glyph::star, i < filled ? on : off, size, row));
    return row;
}

QLabel *reviewText(const QString &text, double pixelSize, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Text that contains markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(reviewFont(pixelSize, weight));
    // HexArgb keeps the colour's alpha.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace product_review
