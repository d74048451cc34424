#pragma once

// The bars around the edit wizard's step: the application bar with its save action, the step
// rail of wide windows, the progress bar of narrow ones and the navigation bar. They keep no
// state of their own beyond what they draw: the wizard hands them its flags on every redraw.

#include <QChar>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class CustomAppBar;
class QLabel;
class QPushButton;
class QToolButton;

namespace product {

inline constexpr int kEditStepCount = 7;

// The steps' title keys and icons, in step order: rail, progress bar, bar title and Next share them.
const QStringList &editStepTitleKeys();
const QList<QChar> &editStepIcons();
// The translated title of step `index`, empty outside the steps.
QString editStepTitle(int index);

// What the bars show, derived from the detail state on every redraw.
struct EditFrameFlags {
    int step = 0;
    int total = kEditStepCount;
    bool saving = false;
    bool lastStep = false;
    bool uploading = false;
    bool hasUnsavedChanges = false;
    std::optional<double> uploadProgress;
    bool operator==(const EditFrameFlags &) const = default;
};

// A small white spinner, a ring filled to the progress when there is one, and the saving text.
class SavingIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit SavingIndicator(QWidget *parent = nullptr);

    void setProgress(std::optional<double> progress);
    // "Saving…", or "Saving… 42%" with a progress of 0.42.
    static QString textFor(std::optional<double> progress);
    QString text() const;
    bool isDeterminate() const;

private:
    BusySpinner *spinner_ = nullptr;
    QWidget *ring_ = nullptr;
    QLabel *label_ = nullptr;
};

// The primary bar: close on step 0 and back later, the step's title over the step counter, and
// the save action once something changed (its place taken by the saving indicator while saving).
class EditWizardAppBar final : public QWidget {
    Q_OBJECT
public:
    EditWizardAppBar(std::function<void()> onLeading, std::function<void()> onSave, QWidget *parent = nullptr);

    void render(const EditFrameFlags &flags);

    QToolButton *leadingButton() const;
    // True while the leading control closes the wizard (step 0), false while it goes back.
    bool leadingCloses() const { return leadingCloses_; }
    QPushButton *saveAction() const { return save_; }
    SavingIndicator *savingIndicator() const { return indicator_; }
    QString title() const;
    QString counter() const;

private:
    CustomAppBar *bar_ = nullptr;
    QLabel *counter_ = nullptr;
    QPushButton *save_ = nullptr;
    SavingIndicator *indicator_ = nullptr;
    bool leadingCloses_ = true;
};

// The wide layout's card of the seven steps, one row each: badge, title, "n/7".
class DesktopStepRail final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kBadge = 34;
    static constexpr int kHighlightMs = 200;

    explicit DesktopStepRail(std::function<void(int)> onTap, QWidget *parent = nullptr);

    void setCurrentStep(int step);
    int currentStep() const { return current_; }
    // Row `index` (object name "edit_rail_row_<index>").
    QWidget *row(int index) const { return rows_.value(index); }

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QWidget *> rows_;
    int current_ = -1;
};

// The narrow layout's row of seven badges over their titles, above a line filled to (step + 1) / 7.
class StepProgressBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadge = 32;
    static constexpr int kBadgeMs = 250;
    static constexpr int kFillMs = 400;
    static constexpr int kLineHeight = 5;

    explicit StepProgressBar(std::function<void(int)> onTap, QWidget *parent = nullptr);

    void setCurrentStep(int step);
    int currentStep() const { return current_; }
    // Step `index` (object name "edit_progress_step_<index>").
    QWidget *item(int index) const { return items_.value(index); }
    // Where the line's fill is heading.
    double targetFraction() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QWidget *> items_;
    QWidget *line_ = nullptr;
    int current_ = -1;
};

// Discard or Back on the left, always enabled; Next, Save all or the saving state on the right.
class EditNavBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 920;
    static constexpr int kSideMargin = 16;
    static constexpr int kTopMargin = 14;  // below the shadow
    static constexpr int kBottomMargin = 12;

    EditNavBar(std::function<void()> onLeft, std::function<void()> onRight, QWidget *parent = nullptr);

    void render(const EditFrameFlags &flags);
    // Wide windows keep the content at most 920 wide, centred.
    void setWide(bool wide);

    // What the right button reads for `flags`.
    static QString rightLabel(const EditFrameFlags &flags);

    QPushButton *leftButton() const { return left_; }
    QPushButton *rightButton() const { return right_; }
    QString leftText() const;
    QString rightText() const;
    bool rightShowsSpinner() const;
    QWidget *content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeContent();

    bool wide_ = false;
    QWidget *content_ = nullptr;
    QPushButton *left_ = nullptr;
    QLabel *leftIcon_ = nullptr;
    QLabel *leftLabel_ = nullptr;
    QPushButton *right_ = nullptr;
    QLabel *rightIcon_ = nullptr;
    QLabel *rightLabel_ = nullptr;
    BusySpinner *spinner_ = nullptr;
};

} // namespace product
