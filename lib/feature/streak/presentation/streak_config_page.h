#pragma once

#include "feature/streak/presentation/streak_config_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AppMessageCard;
class PrimaryElevatedButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace streak {

class StreakConfigCubit;

// The bar heights of the reward curve: each day's coins plus bonus over the largest total (at
// least 1), clamped to 0.05..1, times 70 logical pixels.
QList<double> streakCurveHeights(const QList<StreakDayAdmin> &days);
// The fixed name of the row at `index` (0 is "Monday"); rows beyond the seventh read "Day n".
QString streakRowName(int index);

// The reward curve: a bar per day on a common base line, its total above and its number below;
// day 7 in a stronger orange.
class StreakCurvePreview final : public QWidget {
    Q_OBJECT
public:
    explicit StreakCurvePreview(QWidget *parent = nullptr);
    void setDays(QList<StreakDayAdmin> days);
    QList<double> barHeights() const { return streakCurveHeights(days_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StreakDayAdmin> days_;
};

// Platform administrators' page of the seven-day streak under "/coin-streak": the switch, the
// reward curve, the seven days' coins and the day-7 bonus, and the participation figures.
class StreakConfigPage final : public QWidget {
    Q_OBJECT
public:
    explicit StreakConfigPage(QWidget *parent = nullptr);
    ~StreakConfigPage() override;

    std::shared_ptr<StreakConfigCubit> cubit() const { return cubit_; }
    // 0 progress, 1 error with retry, 2 the cards.
    int shownBody() const;
    QWidget *errorView() const { return errorView_; }
    QCheckBox *enableSwitch() const { return switch_; }
    QWidget *switchSpinner() const { return switchSpinner_; }
    QLabel *enableHint() const { return enableHint_; }
    StreakCurvePreview *curve() const { return curve_; }
    QList<QLineEdit *> coinFields() const { return coinFields_; }
    QList<QLineEdit *> bonusFields() const { return bonusFields_; }
    QStringList rowNames() const;
    QWidget *statsCard() const { return statsCard_; }
    QStringList statTexts() const;
    PrimaryElevatedButton *saveButton() const { return saveButton_; }
    QScrollArea *scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void render(const StreakConfigState &state);
    void rebuildDays(const QList<StreakDayAdmin> &days);
    void renderStats(const StreakStats &stats);
    void placeSaveBar();
    void retranslate();
    QCoro::Task<> runSave();
    QCoro::Task<> runToggle();

    std::shared_ptr<StreakConfigCubit> cubit_;
    QStackedWidget *body_ = nullptr;
    QWidget *errorHolder_ = nullptr;
    QWidget *errorView_ = nullptr;
    QWidget *content_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QCheckBox *switch_ = nullptr;
    QWidget *switchSpinner_ = nullptr;
    QLabel *enableTitle_ = nullptr;
    QLabel *enableHint_ = nullptr;
    QLabel *previewTitle_ = nullptr;
    StreakCurvePreview *curve_ = nullptr;
    QLabel *daysTitle_ = nullptr;
    QLabel *daysHint_ = nullptr;
    QWidget *daysRows_ = nullptr;
    QVBoxLayout *daysLayout_ = nullptr;
    QList<StreakDayAdmin> shownDays_;  // what the fields hold
    QList<QLineEdit *> coinFields_;
    QList<QLineEdit *> bonusFields_;
    QList<QLabel *> rowNames_;
    QWidget *statsCard_ = nullptr;
    QLabel *statsTitle_ = nullptr;
    QGridLayout *statsGrid_ = nullptr;
    QList<QWidget *> statTiles_;
    QList<QLabel *> statValues_;
    QList<QLabel *> statLabels_;
    QWidget *saveBar_ = nullptr;
    PrimaryElevatedButton *saveButton_ = nullptr;
    QPointer<AppMessageCard> snack_;
    int statColumns_ = 0;
};

} // namespace streak
