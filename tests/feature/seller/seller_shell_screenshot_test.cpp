#include "core/theme/app_theme.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/seller/presentation/home/feature_cards.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "seller_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// Renders the shell of the demo store owner with the real theme and texts into the build folder,
// on a desktop window (rail and content area) and on a tablet one (app bar and home page).
class SellerShellScreenshot : public seller_testing::SellerShellFixture,
                              public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override {
        previousSheet_ = qApp->styleSheet();
        previousPalette_ = QApplication::palette();
        AppTheme::light().apply(*qApp);
        SellerShellFixture::SetUp();
    }
    void TearDown() override {
        SellerShellFixture::TearDown();
        qApp->setStyleSheet(previousSheet_);
        QApplication::setPalette(previousPalette_);
    }

private:
    QString previousSheet_;
    QPalette previousPalette_;
};

void finishAnimations(QWidget &host) {
    for (QVariantAnimation *animation : host.findChildren<QVariantAnimation *>())
        if (animation->loopCount() == 1) animation->setCurrentTime(animation->duration());
    QCoreApplication::processEvents();
}

void save(QWidget &host, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(name);
    const QImage image = host.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

TEST_P(SellerShellScreenshot, RendersTheShell) {
    const auto [width, height] = GetParam();
    signInOwner();
    ASSERT_NE(openShell(QSize(width, height)), nullptr);
    finishAnimations(host);

    // Every shell text is a translation, not a bare key.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("seller."))) << label->text().toStdString();
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("common."))) << label->text().toStdString();
    }

    save(host, QStringLiteral("seller_shell_%1x%2.png").arg(width).arg(height));
}

// A section opened from the home page at tablet and phone widths: a full page whose bar offers the way back.
class SellerSectionScreenshot : public SellerShellScreenshot {};

TEST_P(SellerSectionScreenshot, ShowsTheSectionWithItsBackButton) {
    const auto [width, height] = GetParam();
    signInOwner();
    ASSERT_NE(openShell(QSize(width, height)), nullptr);
    seller::MainFeatureCard *products = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        auto *grid = page->findChild<seller::MainFeatureGrid *>();
        const auto cards = grid && grid->shownGrid() ? grid->shownGrid()->findChildren<seller::MainFeatureCard *>()
                                                     : QList<seller::MainFeatureCard *>();
        products = cards.isEmpty() ? nullptr : cards.first();
        return products != nullptr;
    }));
    products->tap();
    QCoreApplication::processEvents();
    ASSERT_EQ(navigator->depth(), 2);
    finishAnimations(host);

    auto *bar = navigator->currentPage()->findChild<CustomAppBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->backButton()->isVisible());
    EXPECT_FALSE(bar->backButton()->geometry().isEmpty());
    save(host, QStringLiteral("seller_section_%1x%2.png").arg(width).arg(height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SellerSectionScreenshot,
                         ::testing::Values(std::make_tuple(800, 1000), std::make_tuple(500, 900)),
                         [](const auto &info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, SellerShellScreenshot,
                         ::testing::Values(std::make_tuple(1440, 900), std::make_tuple(800, 1000)),
                         [](const auto &info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
