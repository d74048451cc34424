#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace warehouse {
class WarehouseListBloc;
}

namespace inventory {

// The warehouse the field picks by itself from a loaded list: the one with the given id, else,
// when asked to, the first; none from an empty list.
std::optional<warehouse::Warehouse> automaticWarehouse(const QList<warehouse::Warehouse> &warehouses,
                                                       const std::optional<QString> &initialWarehouseId,
                                                       bool autoSelectFirst);

// The warehouse field of the stock forms: shows the chosen warehouse and opens a sheet of the
// store's first 20 warehouses. It loads that list once, through a list holder of its own.
class WarehousePickerWidget final : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const warehouse::Warehouse &)>;

    WarehousePickerWidget(Callback onPicked, Callback onAutoPicked, std::optional<QString> initialWarehouseId,
                          QString label, bool autoSelectFirst, QWidget *parent = nullptr);
    ~WarehousePickerWidget() override;

    const std::optional<warehouse::Warehouse> &selected() const { return selected_; }
    warehouse::WarehouseListBloc &listHolder() const { return *list_; }
    QPushButton *field() const { return field_; }
    // The sheet while it is open.
    QWidget *sheetContent() const { return sheet_; }

    void openSheet();

private:
    void onListChanged();
    void select(const warehouse::Warehouse &warehouse);
    void showSelection();

    Callback onPicked_;
    Callback onAutoPicked_;
    std::optional<QString> initialWarehouseId_;
    bool autoSelectFirst_;
    std::shared_ptr<warehouse::WarehouseListBloc> list_;
    std::optional<warehouse::Warehouse> selected_;
    QPushButton *field_ = nullptr;
    QLabel *value_ = nullptr;
    QPointer<QWidget> sheet_;
};

} // namespace inventory
