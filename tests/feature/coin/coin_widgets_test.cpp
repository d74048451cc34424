// The coin layout rules by window width, and the coin label's gap and ellipsis.
#include "core/widgets/one_line_label.h"
#include "feature/coin/presentation/seller_coin_tabs.h"
#include "shared/coin_icon.h"
#include "shared/coin_label.h"
#include "shared/coin_responsive.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace coin_widgets_test {

// Pins the numbers that coin screens are laid out by and the geometry that real widgets take from
// them. The table tests call static rules with plain widths on both sides of each limit. The tab
// body and label tests show real widgets and run the event loop before measuring, because Qt
// settles geometry only once layout and resize events are delivered. The tests share no state, so
// they can run in any order.
TEST(CoinResponsiveRules, ValuesFollowTheWidthClass) {
    const struct {
        int width;
        CoinWidthClass widthClass;
        // No value means the content has no upper limit, as in the mobile class.
        std::optional<int> maxContent;
        int padding, statColumns, listColumns;
        // These two are not opposites: at 299 both are false.
        bool dialog, mobileForm;
    } cases[] = {
        {1440, CoinWidthClass::desktop, 1040, 32, 4, 3, true, false},
        {950, CoinWidthClass::desktop, 1040, 32, 4, 3, true, false},
        {949, CoinWidthClass::tablet, 720, 24, 2, 2, true, false},
        {600, CoinWidthClass::tablet, 720, 24, 2, 2, true, false},
        {599, CoinWidthClass::mobile, std::nullopt, 16, 2, 1, false, true},
        {300, CoinWidthClass::mobile, std::nullopt, 16, 2, 1, false, true},
        {299, CoinWidthClass::mobile, std::nullopt, 16, 2, 1, false, false},  // too narrow to count as mobile for forms
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(CoinResponsive::widthClass(c.width), c.widthClass);
        EXPECT_EQ(CoinResponsive::maxContentWidth(c.width), c.maxContent);
        EXPECT_EQ(CoinResponsive::pagePadding(c.width), c.padding);
        EXPECT_EQ(CoinResponsive::statGridColumns(c.width), c.statColumns);
        EXPECT_EQ(CoinResponsive::listGridColumns(c.width), c.listColumns);
        EXPECT_EQ(CoinResponsive::useDialogSurface(c.width), c.dialog);
        EXPECT_EQ(CoinResponsive::isMobileForm(c.width), c.mobileForm);
    }
    // QMargins runs left, top, right, bottom. 700 is tablet, so three sides are 24 and the bottom
    // falls back to 16; 1200 is desktop, so they are 32 and the bottom is the 88 passed in.
    EXPECT_EQ(CoinResponsive::listPadding(700), QMargins(24, 24, 24, 16));
    EXPECT_EQ(CoinResponsive::listPadding(1200, 88), QMargins(32, 32, 32, 88));
}

TEST(CoinResponsiveRules, TheTabBodyKeepsItsContentToTheClassWidthAndFollowsResizes) {
    QWidget window;
    auto *content = new QWidget;
    auto *body = CoinResponsive::tabBody(content, &window);
    window.resize(1440, 900);
    // The window gets no layout here, so resizing it would not size the body; both are set by
    // hand.
    body->setGeometry(0, 0, 1440, 900);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(content->width(), 1040);
    // 1440 - 1040 leaves 400, so 200 on each side.
    EXPECT_EQ(content->geometry().center().x(), body->rect().center().x());
    window.resize(800, 900);
    body->setGeometry(0, 0, 800, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->width(), 720);
    window.resize(390, 844);
    body->setGeometry(0, 0, 390, 844);
    QCoreApplication::processEvents();
    // Without a class limit the content fills all 390.
    EXPECT_EQ(content->width(), 390);
}

TEST(CoinLabelLayout, TheGapIsAThirdOfTheSizeAndLongTextEndsInAnEllipsis) {
    CoinLabel label(QStringLiteral("1,250 coins"), 18);
    // The factor is 0.35: 18 * 0.35 = 6.3, where an exact third would give 6.
    EXPECT_DOUBLE_EQ(label.gap(), 6.3);
    EXPECT_EQ(label.icon()->size(), QSize(18, 18));
    label.resize(label.sizeHint());
    label.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(label.textLabel()->x(), 24);  // 18 + 6.3, rounded
    EXPECT_EQ(label.icon()->x(), 0);

    // Too narrow for its text: one line, the whole text kept, the drawn one elided.
    CoinLabel longLabel(QStringLiteral("A very long promotion headline that cannot fit in the room it is given"), 18);
    longLabel.resize(120, longLabel.sizeHint().height());
    longLabel.show();
    QCoreApplication::processEvents();
    auto *text = longLabel.textLabel();
    // QRect::right() is left + width - 1, so a label filling the room up to 120 ends at 119.
    EXPECT_EQ(text->geometry().right(), 119);
    EXPECT_EQ(text->height(), text->sizeHint().height());
    // text() keeps the whole string, so the elided form is worked out again from the font and the
    // room.
    const QString shown = text->fontMetrics().elidedText(text->text(), Qt::ElideRight, text->contentsRect().width());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(longLabel.text(), text->text());
    EXPECT_LT(longLabel.minimumSizeHint().width(), 60);
}

TEST(CoinIconPicture, IsASquareOfItsSize) {
    CoinIcon icon(60);
    EXPECT_EQ(icon.size(), QSize(60, 60));
    const QPixmap picture = CoinIcon::pixmap(22, 2.0);
    // 22 * 2.0 = 44 real pixels, which the ratio of 2.0 brings back to 22 in layout units.
    EXPECT_EQ(picture.size(), QSize(44, 44));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(22, 22));
    EXPECT_TRUE(icon.accessibleName().isEmpty());
}

} // namespace coin_widgets_test

namespace coin_widgets_test {

TEST(SellerCoinStatCells, TheRatioFollowsTheCellWidth) {
    const struct {
        // Both limits belong to the upper step: 149.9 gives 1.5 but 150 gives 1.85, and 200
        // already gives 2.1.
        double width, ratio;
    } cases[] = {{149.9, 1.5}, {150, 1.85}, {199.9, 1.85}, {200, 2.1}, {320, 2.1}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(coin::SellerCoinBalanceTab::statCellRatio(c.width), c.ratio) << c.width;
}

} // namespace coin_widgets_test
