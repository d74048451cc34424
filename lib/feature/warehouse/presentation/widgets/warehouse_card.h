#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QTimer;

namespace warehouse {

enum class CapacityTone { green, orange, red };

// What the capacity bar shows for `used` of `capacity` in `unit`.
struct CapacityLook {
    double ratio = 0.0;  // 0..1
    CapacityTone tone = CapacityTone::green;
    QString text;        // "<used> / <capacity> <unit> (<percent>%)"
    bool operator==(const CapacityLook &) const = default;
};
CapacityLook capacityLook(double used, double capacity, const QString &unit);
QColor capacityColor(CapacityTone tone);
// The capacity unit's name, "m³" when the warehouse has none.
QString capacityUnitText(const Warehouse &warehouse);

class CapacityBar final : public QWidget {
    Q_OBJECT
public:
    CapacityBar(QString label, double used, double capacity, QString unit, QWidget *parent = nullptr);
    const CapacityLook &look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    CapacityLook look_;
};

// One warehouse of the list: a click taps it; holding the button half a second or the context
// menu key long-presses it instead.
class WarehouseCard final : public QFrame {
    Q_OBJECT
public:
    WarehouseCard(Warehouse warehouse, std::function<void()> onTap, std::function<void()> onLongPress,
                  QWidget *parent = nullptr);

    const Warehouse &warehouse() const { return warehouse_; }
    CapacityBar *capacityBar() const { return bar_; }
    void tap();
    void longPress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Warehouse warehouse_;
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    QTimer *hold_ = nullptr;
    bool pressed_ = false;
    bool held_ = false;
    QLabel *name_ = nullptr;
    CapacityBar *bar_ = nullptr;
};

} // namespace warehouse
