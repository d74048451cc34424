/*
 * Builds the icon labels and barcode type names that the label screens share, and copes with a
 * missing icon font.
 */
#include "feature/product/presentation/label/label_controls.h"

#include "core/widgets/icon_font.h"

#include <QLabel>

namespace product {

namespace {

// Falls back to the default font when the icon font has no family name.
QFont glyphFont(int size) {
    const QString family = materialIconFontFamily();
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(size);
    return font;
}

} // namespace

QLabel *labelGlyph(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Without the icon font the label stays empty but keeps its size, so rows do not shift and no
    // stray character shows.
    if (!materialIconFontFamily().isEmpty()) {
        label->setFont(glyphFont(size));
        label->setText(QString(glyph));
    }
    // The name includes alpha, so translucent colours work.
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name(QColor::HexArgb)));
    label->setFixedSize(size + 2, size + 2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString barcodeTypeDisplayName(pos::BarcodeLabelType type) {
    switch (type) {
    case pos::BarcodeLabelType::code128: return QStringLiteral("Code 128");
    case pos::BarcodeLabelType::code39: return QStringLiteral("Code 39");
    case pos::BarcodeLabelType::ean13: return QStringLiteral("EAN-13");
    case pos::BarcodeLabelType::upcA: return QStringLiteral("UPC-A");
    case pos::BarcodeLabelType::qrCode: return QStringLiteral("QR Code");
    }
    // Reached just for a value outside the enum.
    return {};
}

} // namespace product
