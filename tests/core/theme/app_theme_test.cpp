#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QRegularExpression>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyleOptionButton>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct RoleCase {
    bool dark;
    QColor AppColorScheme::*role;
    const char *name;
    QRgb expected;
};

void PrintTo(const RoleCase &c, std::ostream *os) { *os << (c.dark ? "dark " : "light ") << c.name; }

class ColorSchemeTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(ColorSchemeTest, KeyRoles) {
    const auto &c = GetParam();
    const AppTheme theme = c.dark ? AppTheme::dark() : AppTheme::light();
    EXPECT_EQ((theme.colors().*c.role).rgba(), c.expected);
}

#define ROLE(dark, role, argb) RoleCase{dark, &AppColorScheme::role, #role, argb}
INSTANTIATE_TEST_SUITE_P(
    Table, ColorSchemeTest,
    ::testing::Values(ROLE(false, primary, 0xFFFBA205), ROLE(false, onPrimary, 0xFFFFFFFF),
                      ROLE(false, primaryContainer, 0xFFFFE0A0), ROLE(false, surface, 0xFFFFF8EE),
                      ROLE(false, onSurface, 0xFF1E1400), ROLE(false, onSurfaceVariant, 0xFF4E3F2C),
                      ROLE(false, surfaceContainerLowest, 0xFFFFFFFF), ROLE(false, outlineVariant, 0xFFD8C4A0),
                      ROLE(false, error, 0xFFBA1A1A), ROLE(false, inverseSurface, 0xFF352C1B),
                      ROLE(true, primary, 0xFFFFB930), ROLE(true, onPrimary, 0xFF1C0900),
                      ROLE(true, primaryContainer, 0xFF3D2800), ROLE(true, surface, 0xFF131109),
                      ROLE(true, onSurface, 0xFFEDE0CB), ROLE(true, surfaceContainerLow, 0xFF1C1A12),
                      ROLE(true, surfaceContainerHighest, 0xFF383429), ROLE(true, error, 0xFFFFB4AB),
                      ROLE(true, shadow, 0xFF000000), ROLE(true, inversePrimary, 0xFF7A5000)));
#undef ROLE

const QStringList kFallbackOrder{"KantumruyPro",    "Noto Sans Khmer", "NotoSansKhmer",   "Khmer OS System",
                                 "Khmer OS",        "Khmer Sangam MN", "Noto Serif Khmer", "Arial Unicode MS"};

// The families of the list this machine has, in the list's order.
QStringList installedOfList() {
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &family : kFallbackOrder)
        if (installed.contains(family, Qt::CaseInsensitive)) families.append(family);
    return families.isEmpty() ? kFallbackOrder : families;
}

// The theme sizes its fonts in pixels: a scaled font keeps its unit and is never sized below zero.
TEST(AppTheme, ScaledFontsKeepTheirUnit) {
    struct Case {
        int pixels;
        double points;
        double factor;
        int pixelsAfter;
        double pointsAfter;
    };
    for (const Case &c : {Case{14, -1, 1.5, 21, -1}, Case{20, -1, 0.95, 19, -1}, Case{1, -1, 0.1, 1, -1},
                          Case{-1, 10.0, 1.2, -1, 12.0}}) {
        QFont font;
        if (c.pixels > 0) font.setPixelSize(c.pixels);
        else font.setPointSizeF(c.points);
        const QFont scaled = scaledFont(font, c.factor);
        EXPECT_EQ(scaled.pixelSize(), c.pixelsAfter) << c.pixels << " x " << c.factor;
        if (c.pointsAfter > 0) EXPECT_DOUBLE_EQ(scaled.pointSizeF(), c.pointsAfter) << c.points << " x " << c.factor;
        else EXPECT_LT(scaled.pointSizeF(), 0.0) << "still sized in pixels";
    }
}

TEST(AppTheme, FontFamiliesInFallbackOrder) {
    EXPECT_EQ(AppTheme::fontFamilies(), kFallbackOrder);
    // The theme's fonts skip what the machine lacks and keep the order of the rest.
    const AppTheme theme = AppTheme::light();
    EXPECT_EQ(theme.font().families(), installedOfList());
    EXPECT_EQ(theme.textStyle(TextRole::labelSmall).font.families(), installedOfList());
    for (const QString &family : theme.font().families())
        EXPECT_TRUE(QFontDatabase::families().contains(family, Qt::CaseInsensitive)) << family.toStdString();
}

// Leaving out the families the machine lacks changes no glyph: Latin and Khmer text, regular and
// bold, take the same fonts and the same room as with the whole list.
TEST(AppTheme, ThemeFontsDrawTextAsTheWholeListDoes) {
    const AppTheme theme = AppTheme::light();
    const QStringList texts{QStringLiteral("Orvane Inventory 0123"), QString::fromUtf8("\u179f\u17d2\u179c\u17b6\u1782\u1798\u1793\u17cd"),
                            QString::fromUtf8("Stock \u179f\u17d2\u178f\u17bb\u1780 12")};
    for (const TextRole role : {TextRole::bodyMedium, TextRole::titleLarge, TextRole::labelSmall}) {
        const QFont themed = theme.textStyle(role).font;
        QFont whole = themed;
        whole.setFamilies(kFallbackOrder);
        for (const QString &text : texts) {
            const QString what = AppTheme::textRoleName(role) + QStringLiteral(": ") + text;
            EXPECT_EQ(QFontMetricsF(themed).horizontalAdvance(text), QFontMetricsF(whole).horizontalAdvance(text))
                << what.toStdString();
            EXPECT_EQ(QFontMetricsF(themed).height(), QFontMetricsF(whole).height()) << what.toStdString();
        }
        EXPECT_EQ(QFontInfo(themed).family(), QFontInfo(whole).family());
    }
}

TEST(AppTheme, TextStylesReweightedAndRecoloured) {
    const AppTheme theme = AppTheme::dark();
    const auto &c = theme.colors();
    const auto display = theme.textStyle(TextRole::displayLarge);
    EXPECT_EQ(display.font.pixelSize(), 57);
    EXPECT_EQ(display.font.weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(display.font.letterSpacing(), -1.0);
    EXPECT_EQ(display.color, c.onSurface);

    const auto title = theme.textStyle(TextRole::titleMedium);
    EXPECT_EQ(title.font.weight(), QFont::DemiBold);
    EXPECT_EQ(title.color, c.onSurface);

    const auto body = theme.textStyle(TextRole::bodyMedium);
    EXPECT_EQ(body.font.pixelSize(), 14);
    EXPECT_EQ(body.font.weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(body.lineHeight, 1.5);
    EXPECT_EQ(body.color, c.onSurfaceVariant);

    const auto label = theme.textStyle(TextRole::labelSmall);
    EXPECT_EQ(label.font.weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(label.font.letterSpacing(), 0.5);
    EXPECT_EQ(label.color, c.onSurfaceVariant);
}

// apply() changes the whole application; put it back for the other tests.
class AppliedThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = qApp;
        styleName = QApplication::style()->name();
        palette = QApplication::palette();
        font = QApplication::font();
        sheet = app->styleSheet();
    }
    void TearDown() override {
        app->setStyleSheet(sheet);
        QApplication::setStyle(styleName);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
    static QColor pixelAt(QWidget &widget, QPoint point) { return widget.grab().toImage().pixelColor(point); }

    QApplication *app = nullptr;
    QString styleName;
    QPalette palette;
    QFont font;
    QString sheet;
};

TEST_F(AppliedThemeTest, ApplySetsStylePaletteFontAndSheet) {
    const AppTheme theme = AppTheme::light();
    theme.apply(*app);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.colors().surface);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), theme.colors().primary);
    EXPECT_EQ(QApplication::palette().color(QPalette::HighlightedText), theme.colors().onPrimary);
    EXPECT_EQ(QApplication::font().families(), installedOfList());
    EXPECT_EQ(app->styleSheet(), theme.styleSheet());
}

// Qt drops a whole style sheet it cannot parse, so look at painted pixels.
TEST_F(AppliedThemeTest, StyleSheetPaintsButtonKindsCardsAndCheckBoxes) {
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply(*app);
        const auto &c = theme.colors();
        QWidget page;
        auto *layout = new QHBoxLayout(&page);
        auto *elevated = new QPushButton(QStringLiteral("Go"));
        auto *filled = new QPushButton(QStringLiteral("Go"));
        filled->setProperty("variant", QStringLiteral("filled"));
        auto *card = new QFrame;
        card->setProperty("card", true);
        card->setFixedSize(80, 60);
        auto *check = new QCheckBox;
        check->setChecked(true);
        for (QWidget *w : std::initializer_list<QWidget *>{elevated, filled, card, check}) layout->addWidget(w);
        page.resize(400, 100);
        page.show();
        QCoreApplication::processEvents();

        EXPECT_EQ(pixelAt(*elevated, {6, elevated->height() / 2}), c.primary);
        EXPECT_EQ(pixelAt(*filled, {6, filled->height() / 2}), c.primaryContainer);
        const QColor cardFill = c.brightness == Brightness::dark ? c.surfaceContainerLow : c.surfaceContainerLowest;
        EXPECT_EQ(pixelAt(*card, {40, 30}), cardFill);
        // A checked indicator is filled with primary (sampled above the check mark).
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        EXPECT_EQ(pixelAt(*check, {indicator.center().x(), indicator.top() + 4}), c.primary);
    }
}

// The sheet's chevrons are shipped files: each one the sheet names (and its @2x twin) is found
// through the theme's search path and reads as an image, and a drop-down paints its arrow.
TEST_F(AppliedThemeTest, EveryImageTheSheetNamesIsShippedAndADropDownShowsItsArrow) {
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply(*app);
        const QRegularExpression url(QStringLiteral(R"(url\((\w+):([^)]+)\))"));
        int named = 0;
        for (auto it = url.globalMatch(theme.styleSheet()); it.hasNext(); ++named) {
            const auto match = it.next();
            QString file = match.captured(1) + QLatin1Char(':') + match.captured(2);
            for (QString name : {file, QString(file).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"))}) {
                SCOPED_TRACE(name.toStdString());
                const QImage image = QImageReader(name).read();
                ASSERT_FALSE(image.isNull()) << QDir::searchPaths(match.captured(1)).join(' ').toStdString();
                EXPECT_EQ(image.width(), name.contains(QStringLiteral("@2x")) ? 24 : 12);
            }
        }
        EXPECT_GE(named, 3);

        QComboBox combo;
        combo.addItem(QStringLiteral("Phnom Penh"));
        combo.resize(200, 40);
        combo.show();
        QCoreApplication::processEvents();
        const QImage shot = combo.grab().toImage();
        const QColor arrow = theme.colors().onSurfaceVariant;
        int arrowPixels = 0;
        for (int x = shot.width() - 40; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y) {
                const QColor p = shot.pixelColor(x, y);
                if (std::abs(p.red() - arrow.red()) + std::abs(p.green() - arrow.green()) +
                        std::abs(p.blue() - arrow.blue()) < 40)
                    ++arrowPixels;
            }
        EXPECT_GE(arrowPixels, 4) << (theme.brightness() == Brightness::dark ? "dark" : "light");
    }
}

} // namespace
