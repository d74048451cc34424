#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/overlay_host.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/onboarding/presentation/onboarding_illustrations.h"
#include "feature/onboarding/presentation/onboarding_page.h"
#include "feature/pos/printing/printer_profile_repository.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using onboarding::IllustrationPanel;
using onboarding::OnboardingPage;
using onboarding::OnboardingService;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// A tour opened by "/onboarding" in a window with the real locator (so finishing reaches the
// onboarding hook), English texts, and the desktop's no-animations setting on unless a test
// turns it off.
struct OnboardingFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    OverlayHost host;
    Navigator *navigator = nullptr;
    OnboardingPage *page = nullptr;
    bool effects = QApplication::isEffectEnabled(Qt::UI_General);

    void SetUp() override {
        sl.reset();
        await(injection_container::init({.config = AppConfig::defaults(),
                                         .boxHomeFolder = dir.path() + QStringLiteral("/boxes"),
                                         .secureStore = std::make_shared<testing_support::InMemorySecureStore>(),
                                         .preferences = preferences}));
        Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"), QStringLiteral("en"));
        QApplication::setEffectEnabled(Qt::UI_General, false);
    }
    void TearDown() override {
        delete navigator;
        QApplication::setEffectEnabled(Qt::UI_General, effects);
        sl.reset();
        Localization::instance().init(nullptr, QStringLiteral("/nonexistent"), QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }

    void open(QSize size) {
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [name = settings.name](QWidget *parent) -> QWidget * {
                                 if (name == QLatin1String("/onboarding")) return new OnboardingPage(parent);
                                 auto *label = new QLabel(name, parent);
                                 label->setObjectName(name);
                                 return label;
                             }};
        });
        host.setContent(navigator);
        host.resize(size);
        host.show();
        page = static_cast<OnboardingPage *>(navigator->pushNamed(QStringLiteral("/onboarding")));
        QApplication::processEvents();
    }

    QAbstractButton *skip() const { return page->findChild<QAbstractButton *>(QStringLiteral("skip")); }
    QAbstractButton *action() const { return page->findChild<QAbstractButton *>(QStringLiteral("action")); }
    QString progress() const { return page->findChild<QLabel *>(QStringLiteral("progress"))->text(); }
    QWidget *pager() const { return page->findChild<QWidget *>(QStringLiteral("pager")); }
    QWidget *dot(int i) const { return page->findChild<QWidget *>(QStringLiteral("dot%1").arg(i)); }
    QWidget *stepPage(int i) const { return pager()->findChild<QWidget *>(QStringLiteral("step%1").arg(i)); }

    // Everything the bars show, to compare two ways of reaching a step.
    struct Bars {
        QString progress, action, actionName, dotName;
        bool skipEnabled;
        int currentDotWidth;
        bool operator==(const Bars &) const = default;
    };
    Bars bars() const {
        const int step = page->currentStep();
        return {progress(), action()->text(), action()->accessibleName(), dot(step)->accessibleName(),
                skip()->isEnabled(), dot(step)->width()};
    }
    // Waits until the step's page sits in the view and every short animation has run.
    void settleOn(int step) {
        ASSERT_TRUE(waitUntil([&] {
            return page->currentStep() == step && page->pagePosition() == step && action()->width() == (step == 3 ? 172 : 56) &&
                   dot(step)->width() == 26;
        })) << "step " << step << " position " << page->pagePosition();
    }
    void swipe(int dx) {
        QWidget *p = pager();
        const QPoint from(p->width() / 2, p->height() / 2);
        QTest::mousePress(p, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(p, from + QPoint(dx * i / 4, 0));
        QTest::mouseRelease(p, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
    void expectFinished() {
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage()->objectName() == QLatin1String("/login"); }));
        EXPECT_EQ(navigator->depth(), 1);  // the tour was replaced
        EXPECT_EQ(preferences->values.value(QStringLiteral("onboarding_seen")), QStringLiteral("true"));
        // The default printer profiles come with it.
        auto profiles = sl.get<pos::PrinterProfileRepository>();
        ASSERT_TRUE(waitUntil([&] { return await(profiles->getAllProfiles()).size() == 2; }));
        const auto receipt = await(profiles->getDefaultProfile(pos::PrinterProfile::receipt));
        const auto label = await(profiles->getDefaultProfile(pos::PrinterProfile::label));
        ASSERT_TRUE(receipt && label);
        EXPECT_EQ(receipt->name, QStringLiteral("Default Printer"));
        EXPECT_EQ(label->name, QStringLiteral("Default Label Printer"));
        EXPECT_FALSE(await(sl.get<OnboardingService>()->shouldShow()));
    }
};

TEST_F(OnboardingFixture, NextWalksTheStepsAndTheLastStepFinishesTheTour) {
    open({1280, 800});
    EXPECT_EQ(progress(), QStringLiteral("1 of 4"));
    EXPECT_TRUE(skip()->isEnabled());
    EXPECT_EQ(skip()->text(), QStringLiteral("Skip"));
    EXPECT_EQ(skip()->accessibleName(), QStringLiteral("Skip the introduction"));
    EXPECT_EQ(action()->accessibleName(), QStringLiteral("Next step"));
    EXPECT_EQ(dot(0)->accessibleName(), QStringLiteral("Step 1, current"));
    EXPECT_EQ(dot(1)->accessibleName(), QStringLiteral("Step 2"));

    for (int step = 1; step <= 3; ++step) {
        QTest::mouseClick(action(), Qt::LeftButton);
        settleOn(step);
        EXPECT_EQ(progress(), QStringLiteral("%1 of 4").arg(step + 1));
        EXPECT_EQ(dot(step - 1)->width(), 8);
    }
    // Last step: Skip is gone and ignores taps; the button reads get-started.
    EXPECT_FALSE(skip()->isEnabled());
    QTest::mouseClick(skip(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_FALSE(preferences->values.contains(QStringLiteral("onboarding_seen")));
    EXPECT_EQ(action()->text(), QStringLiteral("Get started"));
    EXPECT_EQ(action()->accessibleName(), QStringLiteral("Get started and sign in"));

    QTest::mouseClick(action(), Qt::LeftButton);
    expectFinished();
}

TEST_F(OnboardingFixture, SwipingByHandChangesTheBarsAsTheButtonDoes) {
    open({1280, 800});
    std::vector<Bars> byButton;
    for (int step = 1; step <= 3; ++step) {
        QTest::mouseClick(action(), Qt::LeftButton);
        settleOn(step);
        byButton.push_back(bars());
    }
    // Back to the start by swiping right, then forward by swiping left.
    for (int step = 2; step >= 0; --step) {
        swipe(pager()->width() / 2);
        settleOn(step);
    }
    EXPECT_TRUE(skip()->isEnabled());
    for (int step = 1; step <= 3; ++step) {
        swipe(-pager()->width() / 2);
        settleOn(step);
        EXPECT_TRUE(bars() == byButton[size_t(step - 1)]) << "step " << step;
    }
    // A short drag turns no page; past the last step nothing moves.
    swipe(pager()->width() / 10);
    settleOn(3);
    swipe(-pager()->width() / 2);
    settleOn(3);
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(OnboardingFixture, SkipOnTheFirstStepFinishesTheTour) {
    open({1280, 800});
    QTest::mouseClick(skip(), Qt::LeftButton);
    QTest::mouseClick(skip(), Qt::LeftButton);  // a second tap on the way out changes nothing
    expectFinished();
}

TEST_F(OnboardingFixture, TwoPanesFrom600OneColumnWithParallaxBelow) {
    open({600, 800});
    EXPECT_TRUE(page->isTwoPane());
    auto *side = page->findChild<IllustrationPanel *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->kind(), onboarding::IllustrationKind::store);
    EXPECT_EQ(stepPage(0)->findChild<IllustrationPanel *>(), nullptr);
    EXPECT_NEAR(side->width(), pager()->width(), 1);
    QTest::mouseClick(action(), Qt::LeftButton);
    settleOn(1);
    EXPECT_EQ(side->kind(), onboarding::IllustrationKind::products);

    host.resize(599, 800);
    EXPECT_FALSE(page->isTwoPane());
    EXPECT_EQ(page->findChild<IllustrationPanel *>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    auto *illustration = stepPage(1)->findChild<IllustrationPanel *>();
    ASSERT_TRUE(illustration);
    EXPECT_EQ(illustration->kind(), onboarding::IllustrationKind::products);
    // Five parts illustration, six parts card.
    EXPECT_NEAR(double(illustration->height()) / stepPage(1)->height(), 5.0 / 11, 0.02);

    // Halfway through a drag both pages are in view and their pictures move against the swipe.
    QWidget *p = pager();
    const QPoint from(p->width() / 2, p->height() / 2);
    QTest::mousePress(p, Qt::LeftButton, {}, from);
    QTest::mouseMove(p, from + QPoint(-p->width() / 8, 0));
    QTest::mouseMove(p, from + QPoint(-p->width() / 4, 0));
    EXPECT_NEAR(page->pagePosition(), 1.25, 0.01);
    EXPECT_NEAR(illustration->parallax(), 0.25 * -55, 0.6);
    ASSERT_TRUE(stepPage(2));
    EXPECT_NEAR(stepPage(2)->findChild<IllustrationPanel *>()->parallax(), -0.75 * -55, 0.6);
    QTest::mouseRelease(p, Qt::LeftButton, {}, from + QPoint(-p->width() / 4, 0));
    settleOn(2);
    EXPECT_EQ(stepPage(1), nullptr);  // scrolled away: dropped
}

TEST_F(OnboardingFixture, WithAnimationsOnTheEntranceTakesItsTimeAndTheLoopRunsEitherWay) {
    open({599, 800});
    auto *illustration = stepPage(0)->findChild<IllustrationPanel *>();
    ASSERT_TRUE(illustration);
    // The no-animations setting cuts the entrance to nothing but leaves the loop running.
    ASSERT_TRUE(waitUntil([&] { return illustration->entranceOpacity() == 1.0; }, std::chrono::milliseconds(300)));
    const double t0 = page->loopValue();
    ASSERT_TRUE(waitUntil([&] { return page->loopValue() != t0 && illustration->loopValue() == page->loopValue(); }));

    QApplication::setEffectEnabled(Qt::UI_General, true);
    QTest::mouseClick(action(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stepPage(1) != nullptr; }));
    // 420 ms to move on: right after the tap the view is between the pages.
    EXPECT_LT(page->pagePosition(), 1.0);
    settleOn(1);
}

TEST_F(OnboardingFixture, ScreenshotsOfEveryStep) {
    open({1280, 800});
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int step = 0; step < OnboardingPage::stepCount; ++step) {
        if (step > 0) QTest::mouseClick(action(), Qt::LeftButton);
        settleOn(step);
        QApplication::processEvents();
        const QImage shot = host.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1280, 800));
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/onboarding_step%1.png").arg(step + 1)));
    }
    // And the one-column layout on a narrow window.
    host.resize(420, 800);
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return stepPage(3) && stepPage(3)->findChild<IllustrationPanel *>(); }));
    QApplication::processEvents();
    EXPECT_TRUE(host.grab().toImage().save(folder + QStringLiteral("/onboarding_narrow.png")));
}

} // namespace
