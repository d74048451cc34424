/*
 * Opens the pages around signing in, inside a window built like the application's, at several
 * window sizes, and examines what is really painted and where the widgets end up. A fixture sets
 * the theme, texts, language and route table, all shared by the whole process, and puts theme and
 * texts back afterwards. The layout test compares grabbed pixels with a separately painted
 * background, then counts cards and looks for overlapping widgets. A second test switches the
 * language under an open sign-in page. Layouts must settle before anything is measured.
 */
#include "support/shipped_texts.h"
#include "core/i18n/i18n.h"
#include "core/routing/app_router.h"
#include "support/app_routes.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/presentation/login_page.h"
#include "feature/auth/presentation/new_password_page.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace auth;

namespace {

// One pass is not always enough, since laying out a parent can post new layout requests for its
// children. Five rounds give nested layouts time to come to rest, and the fixed count keeps the
// loop from running on while an animation posts events.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Saves a picture for people to look at; no test compares it with anything. The folder sits beside
// the one holding the test program and is created when it does not exist.
QString screenshot(QWidget &window, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
    window.grab().toImage().save(path);
    return path;
}

// The window as the application builds it (theme, shipped texts in Khmer, navigator with the
// route table) at a given size.
class RoadWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Style sheet and palette belong to the whole application, so they are saved before the
        // theme replaces them; saved any later, TearDown would restore the theme itself.
        previousSheet_ = qApp->styleSheet();
        previousPalette_ = QApplication::palette();
        AppTheme::light().apply(*qApp);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("km"));
        navigator = new Navigator;
        testing_support::defineAppRoutes();
        navigator->setRouteGenerator(&AppRouter::onGenerateRoute);
        host.setContent(navigator);
        // Calling the virtual windowSize() works here because SetUp runs on the finished object;
        // in a constructor the base version with 400 by 800 would be used.
        host.resize(windowSize());
        host.show();
    }
    // Undoes the process-wide settings so that later tests in the same program start with English,
    // empty text tables and the earlier look.
    void TearDown() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        qApp->setStyleSheet(previousSheet_);
        QApplication::setPalette(previousPalette_);
    }
    virtual QSize windowSize() const { return {400, 800}; }
    // Goes into the picture names, as in "road_login_400x800.png", so runs at different sizes do
    // not overwrite each other.
    QString sizeName() const { return QStringLiteral("%1x%2").arg(windowSize().width()).arg(windowSize().height()); }

    OverlayHost host;
    Navigator *navigator = nullptr;

private:
    QString previousSheet_;
    QPalette previousPalette_;
};

// Takes the parameter through WithParamInterface because RoadWindow already derives from Test;
// TestWithParam would bring in a second Test base.
class RoadPageLayout : public RoadWindow, public ::testing::WithParamInterface<QSize> {
protected:
    QSize windowSize() const override { return GetParam(); }
};

// What the page's background alone paints at `point`.
QColor backgroundAt(const AuthBackground *background, const QPoint &point) {
    // The image is as large as the widget, so a point means the same place in both. It is cleared
    // first because a new QImage starts with undefined pixels.
    QImage image(background->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintAuthBackground(painter, QRectF(image.rect()), background->variant(), authColorScheme(background));
    painter.end();
    return image.pixelColor(point);
}

// Allows a difference of up to 3 in each colour channel: 100 and 103 count as equal, 100 and 104
// do not. Alpha is not compared.
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// The visible widgets that `layout` places directly, nested layouts included.
void placedWidgets(QLayout *layout, QList<QWidget *> &out) {
    // Spacers are neither widget nor layout and fall through both branches. A widget's own
    // children are not entered, so a composite field counts as one rectangle and its inner parts
    // cannot be reported as overlapping it.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            if (widget->isVisible()) out.append(widget);
        } else if (QLayout *inner = item->layout()) {
            placedWidgets(inner, out);
        }
    }
}

struct RoadPage {
    const char *name;
    // Opens the page from the sign-in page and returns it. The second argument is needed only
    // where a button on the sign-in page is the way in.
    std::function<QWidget *(Navigator *, QWidget *login)> open;
};

const RoadPage roadPages[] = {
    {"forgot",
     [](Navigator *navigator, QWidget *login) {
         // The click opens the page at once, so the current page can be read on the next line
         // without waiting.
         login->findChild<QPushButton *>(QStringLiteral("forgotPassword"))->click();
         return navigator->currentPage();
     }},
    {"resetCode",
     [](Navigator *navigator, QWidget *) {
         return navigator->pushNamed(QStringLiteral("/reset-otp"), QStringLiteral("shop@orvane.test"));
     }},
    {"emailCode",
     [](Navigator *navigator, QWidget *) {
         return navigator->pushNamed(QStringLiteral("/otp"), QStringLiteral("shop@orvane.test"));
     }},
    {"newPassword",
     [](Navigator *navigator, QWidget *) {
         return navigator->push(PageRoute{{QStringLiteral("NewPasswordPage"), {}}, [](QWidget *parent) {
                                              return new NewPasswordPage(QStringLiteral("shop@orvane.test"),
                                                                         QStringLiteral("123456"), parent);
                                          }});
     }},
    {"register", [](Navigator *navigator, QWidget *) { return navigator->pushNamed(QStringLiteral("/register")); }},
};

// Each page of the road, opened over the sign-in page, paints its own background over the whole
// window (nothing of the page beneath shows through), shows a framed card only on wide windows,
// and lays its form out without overlaps.
TEST_P(RoadPageLayout, RoadPagesCoverTheWindowWithTheirBackgroundAndOneCardAtMost) {
    QWidget *login = navigator->pushNamed(QStringLiteral("/login"));
    // Animations that run a single time are moved to their end so that the picture shows the page
    // at rest. Looping ones have no final state and are left running.
    for (QVariantAnimation *animation : login->findChildren<QVariantAnimation *>())
        if (animation->loopCount() == 1) animation->setCurrentTime(animation->duration());
    settle();
    screenshot(host, QStringLiteral("road_login_") + sizeName());

    for (const RoadPage &road : roadPages) {
        SCOPED_TRACE(road.name);
        QWidget *page = road.open(navigator, login);
        ASSERT_NE(page, nullptr);
        settle();
        // Everything below measures `page`, so the test stops here if another page ended up on
        // top.
        ASSERT_EQ(navigator->currentPage(), page);
        EXPECT_FALSE(login->isVisible());
        EXPECT_EQ(page->size(), navigator->size());
        screenshot(host, QStringLiteral("road_%1_").arg(QLatin1String(road.name)) + sizeName());

        const auto *background = page->findChild<AuthBackground *>();
        ASSERT_NE(background, nullptr);
        // Equal sizes let one point be used both in the page's picture and in the background
        // painted on its own.
        ASSERT_EQ(background->size(), page->size());
        // The margins left and right of the panel and the bands above and below it show only
        // the background.
        const QImage shot = page->grab().toImage();
        const int w = page->width(), h = page->height();
        QList<QPoint> points;
        // Samples two columns and two rows, each 3 pixels in from an edge. For a page of 400 by
        // 800 that gives 22 heights on two sides and 14 widths on two sides, 72 points in all.
        for (int y = 4; y < h - 4; y += 37) points << QPoint(3, y) << QPoint(w - 4, y);
        for (int x = 4; x < w - 4; x += 29) points << QPoint(x, 3) << QPoint(x, h - 4);
        // Counted and checked once, so a wrong background gives one message with the number of
        // points and not a failure for each of them.
        int wrong = 0;
        for (const QPoint &point : points)
            if (!near(shot.pixelColor(point), backgroundAt(background, point))) ++wrong;
        EXPECT_EQ(wrong, 0) << "of " << points.size() << " background points";

        int cards = 0;
        // The property is compared as text, so it matches whether it was set as a boolean or as a
        // string; a frame without it reads as empty and is not counted.
        for (const QFrame *frame : page->findChildren<QFrame *>())
            if (frame->isVisible() && frame->property("card").toString() == QLatin1String("true")) ++cards;
        EXPECT_EQ(cards, authWindowClassFor(w) == AuthWindowClass::phone ? 0 : 1);

        const auto *panel = page->findChild<AuthResponsivePanel *>();
        ASSERT_NE(panel, nullptr);
        QList<QWidget *> widgets;
        // Starts from the layout inside the panel, so the panel and the background, which lie
        // beneath the whole form, are not compared with the fields.
        placedWidgets(panel->child()->layout(), widgets);
        for (qsizetype i = 0; i < widgets.size(); ++i)
            for (qsizetype j = i + 1; j < widgets.size(); ++j) {
                // The widgets may have different parents, so both rectangles are mapped to the
                // page before they are compared. Widgets that only touch pass: heights 0 to 9 and
                // 10 to 19 share no pixel.
                const QRect a(widgets[i]->mapTo(page, QPoint()), widgets[i]->size());
                const QRect b(widgets[j]->mapTo(page, QPoint()), widgets[j]->size());
                EXPECT_FALSE(a.intersects(b)) << widgets[i]->metaObject()->className() << " and "
                                              << widgets[j]->metaObject()->className();
            }
        // Back to the sign-in page, the first route, so each page opens from the same place and
        // `login` stays valid for the next round.
        navigator->popToFirst();
        settle();
    }
}

// The sign-in page's texts behind translation keys follow the language, the field hints
// included, both when the page opens and when the language changes under it.
TEST_F(RoadWindow, SignInTextsFollowTheLanguage) {
    auto *login = qobject_cast<LoginPage *>(navigator->pushNamed(QStringLiteral("/login")));
    ASSERT_NE(login, nullptr);
    settle();
    // A label that is not found reads as an empty text, so it shows up as a failed comparison and
    // not as a null pointer access.
    const auto shown = [&](const char *objectName) {
        const auto *label = login->findChild<QLabel *>(QLatin1String(objectName));
        return label ? label->text() : QString();
    };
    // The fixture already starts in Khmer, so the first round checks the texts the page opened
    // with; the next two change the language under it, there and back.
    for (const char *language : {"km", "en", "km"}) {
        SCOPED_TRACE(language);
        Localization::instance().setLanguage(QLatin1String(language));
        settle();
        EXPECT_EQ(shown("loginHello"), i18n(QStringLiteral("auth.login.hello")));
        EXPECT_EQ(shown("loginPrompt"), i18n(QStringLiteral("auth.login.prompt")));
        EXPECT_EQ(login->identifierField()->placeholderText(), i18n(QStringLiteral("auth.login.identifier_hint")));
        EXPECT_EQ(login->passwordField()->placeholderText(), i18n(QStringLiteral("auth.login.password_hint")));
        EXPECT_EQ(login->findChild<QPushButton *>(QStringLiteral("forgotPassword"))->text(),
                  i18n(QStringLiteral("auth.login.forgot_password")));
    }
    // The comparisons above look up both sides by key and would agree even if the lookup itself
    // went wrong. This one fixes the actual Khmer text.
    EXPECT_EQ(login->passwordField()->placeholderText(), QString::fromUtf8("បញ្ចូលពាក្យសម្ងាត់របស់អ្នក"));
}

// The test name uses only the width, so two sizes of the same width would clash.
INSTANTIATE_TEST_SUITE_P(Sizes, RoadPageLayout, ::testing::Values(QSize(400, 800), QSize(500, 900), QSize(800, 800)),
                         [](const auto &info) { return std::to_string(info.param.width()); });

} // namespace
