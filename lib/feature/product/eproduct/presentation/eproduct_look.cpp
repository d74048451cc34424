#include "feature/product/eproduct/presentation/eproduct_look.h"

#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"

#include <QGridLayout>
#include <QLabel>

namespace product::eproduct_look {

QLabel *glyphLabel(QChar glyph, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *pill(const QString &text, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("eproduct_pill"));
    // The background is the text colour at 12 percent opacity, so one colour argument sets both.
    QColor tint = color;
    tint.setAlphaF(0.12);
    // QSS reads #AARRGGBB.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px;"
                                        " font-size: 11px; font-weight: 600; }")
                             .arg(color.name(), tint.name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget *pictureStandIn(QChar glyph, int markSize, int radius, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("eproduct_picture_stand_in"));
    // A plain QWidget does not paint a style sheet background without this attribute. The id
    // selector keeps the rule off the glyph inside.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#eproduct_picture_stand_in { background: %1; border-radius: %2px; }")
                           .arg(kPlaceholderGrey.name())
                           .arg(radius));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(glyphLabel(glyph, markSize, kGrey, box), 0, 0, Qt::AlignCenter);
    return box;
}

QWidget *storeAvatar(const QString &url, int size, bool circle, QWidget *parent) {
    // Half the size makes a full circle, so 22 gives a radius of 11; the square form has a fixed
    // radius of 6.
    const int radius = circle ? size / 2 : 6;
    if (url.isEmpty()) {
        // The mark takes two thirds of the box but at least 10 pixels: size 22 gives 14, while
        // size 12 would give 8 and is raised to 10.
        QWidget *mark = pictureStandIn(storefront, std::max(10, size * 2 / 3), radius, parent);
        mark->setFixedSize(size, size);
        return mark;
    }
    AppNetworkImage::Options options;
    options.width = size;
    options.height = size;
    options.fit = ImageFit::cover;
    // While loading, the box has a null glyph and so no storefront mark; the mark appears only on
    // failure.
    options.placeholder = pictureStandIn(QChar(), 1, radius);
    options.errorWidget = pictureStandIn(storefront, std::max(10, size * 2 / 3), radius);
    auto *image = new AppNetworkImage(url, options, parent);
    image->setFixedSize(size, size);
    image->setObjectName(QStringLiteral("eproduct_store_logo"));
    return image;
}

} // namespace product::eproduct_look
