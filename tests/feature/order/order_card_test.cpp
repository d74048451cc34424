#include "core/widgets/icon_font.h"
#include "feature/order/presentation/order_card.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace order;

namespace {

// Opaque pixels whose neighbours two device pixels away are opaque too: the inside of a filled
// shape, which a thin outline has almost none of.
int insidePixels(const QIcon &icon, int size) {
    const QImage image = icon.pixmap(QSize(size, size), 2.0).toImage();
    const auto solid = [&image](int x, int y) {
        return image.rect().contains(x, y) && qAlpha(image.pixel(x, y)) > 200;
    };
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (solid(x, y) && solid(x - 2, y) && solid(x + 2, y) && solid(x, y - 2) && solid(x, y + 2)) ++inside;
    return inside;
}

TEST(OrderCardPrintButton, OutlinedUntilPrintedThenFilled) {
    if (materialIconFontFamily().isEmpty()) GTEST_SKIP() << "the Material Icons font is not installed";
    const QChar print(0xE8AD);
    SaleOrderEntity unprinted;
    unprinted.id = QStringLiteral("o-1");
    unprinted.orderNumber = QStringLiteral("SO-1");
    SaleOrderEntity printed = unprinted;
    printed.printedAt = QDateTime::currentDateTime();
    OrderCard outlined(unprinted, {});
    OrderCard filled(printed, {});

    EXPECT_EQ(filled.printButton()->text(), QString(print));
    EXPECT_TRUE(filled.printButton()->icon().isNull());
    EXPECT_TRUE(outlined.printButton()->text().isEmpty());
    ASSERT_FALSE(outlined.printButton()->icon().isNull());
    // Drawn alike, the outline is hollow where the filled glyph is solid.
    const int outline = insidePixels(materialGlyphOutlineIcon(print, Qt::black, 20), 20);
    const int fill = insidePixels(materialGlyphIcon(print, Qt::black, 20), 20);
    EXPECT_GT(fill, 100);
    EXPECT_LT(outline, fill / 4) << outline << " of " << fill;
}

} // namespace
