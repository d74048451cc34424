#pragma once

#include "feature/pos/domain/pos_shift_entity.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace pos {

// The selling screen's application bar: store, shift state, clock, cashier and the entry points.
// It only runs the callbacks it is given.
class PosTopBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kWideFrom = 700;

    struct Fields {
        QString storeName;
        std::optional<PosShiftEntity> shift;
        QString cashierName;
        std::function<void()> onReports;
        std::function<void()> onCloseShift;  // empty: no close-shift entry
        std::function<void()> onSettings;
        std::function<void()> onCustomerDisplay;
        std::function<void()> onExchangeRate;
        std::function<void()> onBack;  // empty: no back arrow (nothing to go back to)
    };

    explicit PosTopBar(Fields fields, QWidget *parent = nullptr);

    void setFields(Fields fields);
    // The layout for a window of this width: the wide bar from 700 on.
    void setWindowWidth(int width);
    bool isWide() const { return wide_; }
    // The overflow menu's entries, as labels, in order (compact bar).
    QStringList menuEntries() const;
    void runMenuEntry(int index);
    QString clockText() const;

    // "HH:mm:ss", 24 hours in every language.
    static QString timeText(const QDateTime &at);

private:
    void render();
    void tick();

    Fields fields_;
    bool wide_ = true;
    QDateTime now_;
    QTimer *clock_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *badge_ = nullptr;
    QLabel *time_ = nullptr;
    QLabel *date_ = nullptr;
    QLabel *cashier_ = nullptr;
    QToolButton *back_ = nullptr;
    QToolButton *display_ = nullptr;
    QToolButton *reports_ = nullptr;
    QToolButton *closeShift_ = nullptr;
    QToolButton *exchange_ = nullptr;
    QToolButton *settings_ = nullptr;
    QToolButton *menu_ = nullptr;
};

} // namespace pos
