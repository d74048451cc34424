#pragma once

// Layout rules, the card frame, the two-field row and the colour helpers of the spin screens.

#include "core/widgets/custom_text_field.h"
#include "shared/coin_responsive.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class ModalSheet;

namespace spin {

class SpinResponsive {
public:
    // 1120 on desktop, 720 on tablet, unbounded on mobile.
    static std::optional<int> maxContentWidth(int windowWidth);
    static bool useTwoColumnEditor(int windowWidth);
    static int gamesGridColumns(int windowWidth);  // 2, 2, 1
    // Not mobile; a window under 300 wide counts as wide.
    static bool isWide(int windowWidth);
    static QMargins listPadding(int windowWidth, int bottom = 100);
    // `content` kept at most maxContentWidth wide at the top centre, following the window.
    static QWidget *pageBody(QWidget *content, QWidget *parent = nullptr);
};

// Children side by side with equal shares, or stacked full width on mobile; relaid on resize.
class SpinResponsiveRow final : public QWidget {
    Q_OBJECT
public:
    SpinResponsiveRow(QList<QWidget *> children, int gap, QWidget *parent = nullptr);
    bool isStacked() const { return stacked_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();

    QList<QPointer<QWidget>> children_;
    int gap_;
    bool stacked_ = false;
    QBoxLayout *layout_ = nullptr;
};

// Every block of the spin screens: surface colour, faint outline, 16 corners, 14 inner margin.
class SpinCard final : public QFrame {
    Q_OBJECT
public:
    explicit SpinCard(QWidget *child, QWidget *parent = nullptr);
};

// The failure of a first load, with a retry button.
class SpinRetry final : public QWidget {
    Q_OBJECT
public:
    SpinRetry(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QPushButton *retryButton() const { return retry_; }

private:
    QPushButton *retry_ = nullptr;
};

// A figure of the overview: icon, value and label in a tinted rounded box.
class SpinStatTile final : public QFrame {
    Q_OBJECT
public:
    SpinStatTile(const QString &label, const QString &value, QChar icon, std::optional<QColor> accent,
                 QWidget *parent = nullptr);
    QLabel *valueLabel() const { return value_; }

private:
    QLabel *value_ = nullptr;
};

// A delete confirmation: `title`, `message`, "common.cancel" (false) and a red "common.delete"
// (true); dismissing it answers nothing. `name` names the dialog and, with "Cancel" and
// "Confirm" appended, its buttons.
ModalSheet *spinConfirmDelete(QWidget *context, const QString &name, const QString &title, const QString &message);

// "#RRGGBB", "RRGGBB" or "AARRGGBB"; anything unreadable is opaque amber.
QColor spinHex(const QString &code);
// Whether white text reads better than dark on the colour.
bool spinIsDark(const QColor &color);
// The options of every spin text field: the label, compact, outlined.
CustomTextFieldOptions spinDec(const QString &label);

QColor spinPrimary(const QWidget *widget);
QColor spinOnPrimary(const QWidget *widget);
QColor spinMutedText(const QWidget *widget);
QColor spinPrimaryContainer(const QWidget *widget);

} // namespace spin
