#include "core/utils/khmer_picture.h"

#include "core/utils/khmer_normalizer.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace khmer_picture {

namespace khmer_picture_detail {
constexpr int kMaxPixels = 2000;
} // namespace khmer_picture_detail

QString fontFamily() {
    static QString resolved;
    if (!resolved.isEmpty()) return resolved;
    const QStringList installed = QFontDatabase::families(QFontDatabase::Khmer);
    static const QStringList preferred{QStringLiteral("Noto Sans Khmer"), QStringLiteral("NotoSansKhmer"),
                                       QStringLiteral("Kantumruy Pro"),   QStringLiteral("KantumruyPro"),
                                       QStringLiteral("Khmer OS System"), QStringLiteral("Khmer OS")};
    for (const QString &family : preferred)
        if (installed.contains(family, Qt::CaseInsensitive)) return resolved = family;
    if (!installed.isEmpty()) return resolved = installed.first();
    throw std::runtime_error("no Khmer font is installed (Noto Sans Khmer or Khmer OS)");
}

QImage rasterize(const QString &text, double pointSize, bool bold, Qt::Alignment align, double widthLimitPoints) {
    QFont font(fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(kPixelsPerPoint * pointSize))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);

    QString paragraph = normalizeKhmer(text);
    paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);

    const auto layOut = [&](QTextLayout &layout, double lineWidth) {
        layout.setTextOption(option);
        double height = 0;
        double longest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
            longest = std::max(longest, line.naturalTextWidth());
        }
        layout.endLayout();
        return QSizeF(longest, height);
    };

    const bool limited = widthLimitPoints > 0;
    const double layoutWidth = limited ? kPixelsPerPoint * widthLimitPoints : double(khmer_picture_detail::kMaxPixels);
    QTextLayout measured(paragraph, font);
    const QSizeF natural = layOut(measured, layoutWidth);
    const int width = limited ? std::max(1, int(std::ceil(layoutWidth)))
                              : std::clamp(int(std::ceil(natural.width())), 1, khmer_picture_detail::kMaxPixels);
    const int height = std::clamp(int(std::ceil(natural.height())), 1, khmer_picture_detail::kMaxPixels);

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::runtime_error("cannot allocate the Khmer text picture");
    image.fill(Qt::transparent);
    QTextLayout layout(paragraph, font);
    layOut(layout, width);
    QPainter painter(&image);
    if (!painter.isActive()) throw std::runtime_error("cannot paint the Khmer text picture");
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    return image;
}

} // namespace khmer_picture
