#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QVariantAnimation;
class QHBoxLayout;

namespace onboarding {

class IllustrationPanel;
class StepPager;
class SkipPill;
class ProgressDots;
class ActionButton;

// The first-run tour: four swipeable steps (store, products, analytics, team), each with its
// illustration, title, subtitle and three bullets. Skip, or the last step's button, marks the tour
// as seen and replaces it by the sign-in page. From a width of 600 the illustration stands beside
// the steps; below it, above each step with a parallax while swiping.
class OnboardingPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int stepCount = 4;

    explicit OnboardingPage(QWidget *parent = nullptr);
    ~OnboardingPage() override;

    int currentStep() const { return current_; }
    double pagePosition() const { return position_; }
    bool isTwoPane() const { return twoPane_; }
    double loopValue() const { return loopT_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onPosition(double position);
    void onStepChanged(int step);
    void moveOn();
    void finish();
    void retranslate();
    void applyLayout();
    void onLoop(double t);

    QPointer<IllustrationPanel> sidePanel_;
    StepPager *pager_ = nullptr;
    SkipPill *skip_ = nullptr;
    ProgressDots *dots_ = nullptr;
    ActionButton *action_ = nullptr;
    QLabel *progress_ = nullptr;
    QHBoxLayout *body_ = nullptr;
    QVariantAnimation *loop_ = nullptr;
    QVariantAnimation *background_ = nullptr;

    int current_ = 0;
    double position_ = 0;
    int stepChanges_ = 0;
    double loopT_ = 0;
    bool twoPane_ = false;
    bool finished_ = false;
    std::array<QColor, 2> previousColors_, colors_;
};

} // namespace onboarding
