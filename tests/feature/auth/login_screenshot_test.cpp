/*
 * Draws the sign-in page once in English and once in Khmer and saves each picture as a PNG for a
 * person to look at. No picture is compared with a stored one; the checks cover the page's size,
 * untranslated keys and whether the file could be written. Theme and texts are global to the
 * process, so SetUp puts the shipped ones in place and TearDown restores the look and empties the
 * texts.
 */
#include "support/shipped_texts.h"
#include "core/i18n/i18n.h"
#include "core/routing/app_router.h"
#include "support/app_routes.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/presentation/login_page.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// Renders the sign-in page at 1280 x 800 with the real texts and theme into the build folder,
// for a look at the layout in both languages.
class LoginScreenshot : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        // Style sheet and palette belong to the whole application. They have to be read before the
        // theme is applied, or TearDown would restore the theme itself.
        previousSheet_ = qApp->styleSheet();
        previousPalette_ = QApplication::palette();
        AppTheme::light().apply(*qApp);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    }
    void TearDown() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        qApp->setStyleSheet(previousSheet_);
        QApplication::setPalette(previousPalette_);
    }

private:
    QString previousSheet_;
    QPalette previousPalette_;
};

TEST_P(LoginScreenshot, RendersTheSignInPage) {
    const QString code = QString::fromLatin1(GetParam());
    // Set before the page is built, so its texts are in this language from the start.
    Localization::instance().setLanguage(code);
    OverlayHost host;
    auto *navigator = new Navigator;
    testing_support::defineAppRoutes();
    navigator->setRouteGenerator(&AppRouter::onGenerateRoute);
    host.setContent(navigator);
    host.resize(1280, 800);
    host.show();
    auto *page = qobject_cast<auth::LoginPage *>(navigator->pushNamed(QStringLiteral("/login")));
    ASSERT_NE(page, nullptr);
    // The logo's entrance, jumped to its end.
    for (QVariantAnimation *animation : page->findChildren<QVariantAnimation *>())
        if (animation->loopCount() == 1) animation->setCurrentTime(animation->duration());
    // Runs the pending layout and paint work, so that the size check and the picture see the
    // finished page.
    QCoreApplication::processEvents();
    ASSERT_EQ(page->size(), QSize(1280, 800));

    // Every text shown is a translation, not a bare key.
    for (const QLabel *label : page->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("auth.login."))) << label->text().toStdString();
    EXPECT_FALSE(page->identifierField()->placeholderText().startsWith(QStringLiteral("auth.")));

    // The folder lies beside the one that holds the test program, wherever the test is started
    // from. A later run overwrites the pictures, as the name depends on the language code alone.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("login_%1.png").arg(code));
    const QImage image = host.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The last argument names each case after its language, so the tests end in /en and /km instead of
// /0 and /1.
INSTANTIATE_TEST_SUITE_P(Languages, LoginScreenshot, ::testing::Values("en", "km"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
