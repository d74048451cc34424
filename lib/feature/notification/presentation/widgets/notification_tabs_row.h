/*
 * Gives the notification screen a row of selectable tabs: a painted button for a single tab, and a
 * band that keeps a list of such chips with a scroll area and a layout. The band holds the current
 * tab, the inset, and a callback that takes a tab.
 */
#pragma once

#include "feature/notification/domain/notification_enums.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

// Only pointers to these two classes are declared here, so forward declarations are enough.
class QHBoxLayout;
class QScrollArea;

namespace notification {

// One tab chip: its icon and label, filled and outlined in the primary colour when selected.
class NotificationTabChip final : public QAbstractButton {
    Q_OBJECT
public:
    NotificationTabChip(NotificationTab tab, QWidget *parent = nullptr);

    NotificationTab tab() const { return tab_; }
    bool isSelectedTab() const { return selected_; }
    void setSelectedTab(bool selected);

    QSize sizeHint() const override;
    // Using the hint as the minimum too asks a layout not to squeeze a chip below its preferred
    // size.
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QString labelOf(NotificationTab tab);
    static QChar iconOf(NotificationTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NotificationTab tab_;
    bool selected_ = false;
};

// The band of the four tab chips, 44 high, scrolling sideways when narrow.
class NotificationTabsRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    NotificationTabsRow(NotificationTab current, int inset, std::function<void(NotificationTab)> onChanged,
                        QWidget *parent = nullptr);

    NotificationTab current() const { return current_; }
    void setCurrent(NotificationTab tab);
    void setInset(int inset);
    int inset() const { return inset_; }
    // The reference is to the row's own list, so it must not be kept longer than the row lives.
    const QList<NotificationTabChip *> &chips() const { return chips_; }
    NotificationTabChip *chip(NotificationTab tab) const;

private:
    NotificationTab current_;
    int inset_;
    std::function<void(NotificationTab)> onChanged_;
    QScrollArea *scroll_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    QList<NotificationTabChip *> chips_;
};

} // namespace notification
