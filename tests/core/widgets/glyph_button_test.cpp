#include "core/theme/app_theme.h"
#include "core/widgets/glyph_button.h"
#include "support/readable_controls.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The theme's amber on its cream stands apart by about 2 to 1, a glyph on a fill of its own
// colour by 1.
constexpr double kApart = 1.5;

// Under the window's own style sheet, which fills every push button with the primary colour, a
// glyph button shows its glyph on its own face: a clear face or a faint tint, enabled or not.
TEST(GlyphButton, ShowsItsGlyphOnItsOwnFaceNotOnTheThemesFill) {
    const testing_support::AppLookScope look;
    const QColor primary = AppColorScheme::light().primary;
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(120, 60);
    const struct {
        const char *name;
        QChar glyph;
        int diameter;
        GlyphButtonLook look;
    } cases[] = {
        {"clear face", QChar(0xE5CD), 32, {.hover = primary}},
        {"tinted face", QChar(0xE863), 34,
         {.face = QColor(primary.red(), primary.green(), primary.blue(), 20),
          .border = QColor(primary.red(), primary.green(), primary.blue(), 90),
          .hover = QColor(primary.red(), primary.green(), primary.blue(), 40)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton *button = roundGlyphButton(c.glyph, primary, c.diameter, c.look, &window);
        button->move(10, 10);
        window.show();
        button->show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->size(), QSize(c.diameter, c.diameter));
        EXPECT_GE(testing_support::inkPixels(&window, button, kApart), 20) << "at rest";
        button->setEnabled(false);
        EXPECT_GE(testing_support::inkPixels(&window, button, kApart), 20) << "disabled";
        delete button;
    }
}

} // namespace
