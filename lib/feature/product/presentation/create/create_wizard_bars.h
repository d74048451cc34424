#pragma once

// The bars around the creation wizard's step: the step progress bar at the top, the banner with
// the step's error, and the Back / Next bar at the bottom.

#include <QChar>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class BusySpinner;

namespace product {

// A horizontally scrollable row of step badges over a line filled to (step + 1) / count. Only
// the steps up to the current one react to a tap.
class CreateStepProgressBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFillMs = 400;

    CreateStepProgressBar(QStringList titleKeys, QList<QChar> icons, std::function<void(int)> onTap,
                          QWidget *parent = nullptr);

    void setCurrentStep(int step);
    int currentStep() const { return current_; }
    // The step item `index` (object name "create_step_item_<index>").
    QWidget *item(int index) const { return items_.value(index); }
    // Where the line's fill is heading.
    double targetFraction() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void tapped(int index);

    QStringList titleKeys_;
    std::function<void(int)> onTap_;
    QList<QWidget *> items_;
    QWidget *line_ = nullptr;
    int current_ = -1;
};

// A full-width strip in the error colours with an error mark and the message.
class StepErrorBanner final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    explicit StepErrorBanner(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;

private:
    QLabel *text_ = nullptr;
};

// Back at the start, Next at the end. Back always works; Next shows a spinner and cannot be
// pressed while the wizard is busy.
class CreateNavBar final : public QWidget {
    Q_OBJECT
public:
    CreateNavBar(QStringList titleKeys, std::function<void()> onBack, std::function<void()> onNext,
                 QWidget *parent = nullptr);

    void render(int step, bool busy, std::optional<double> uploadProgress);

    // What Next reads: while busy the creating or uploading text, at the last step the wizard's
    // title, else the next step's name.
    static QString nextLabel(const QStringList &titleKeys, int step, bool busy, std::optional<double> uploadProgress);
    // An upload fraction as a whole percentage, 0 to 100: "42" for 0.424.
    static QString uploadPercent(double progress);

    QPushButton *backButton() const { return back_; }
    QPushButton *nextButton() const { return next_; }
    QString backText() const;
    QString nextText() const;
    bool nextShowsSpinner() const;

private:
    QStringList titleKeys_;
    QPushButton *back_ = nullptr;
    QLabel *backIcon_ = nullptr;
    QLabel *backLabel_ = nullptr;
    QPushButton *next_ = nullptr;
    QLabel *nextIcon_ = nullptr;
    QLabel *nextLabel_ = nullptr;
    BusySpinner *spinner_ = nullptr;
};

} // namespace product
