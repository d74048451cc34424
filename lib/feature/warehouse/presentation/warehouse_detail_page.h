#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class CustomAppBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace warehouse {

class WarehouseDetailBloc;
class ZoneTree;
struct WarehouseDetailState;

// One warehouse: header, overview, quick actions into stock, and its zone tree, where nodes are
// added, changed and deleted by those who may manage warehouses.
class WarehouseDetailPage final : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseDetailPage(QString warehouseId, QWidget *parent = nullptr);
    ~WarehouseDetailPage() override;

    const QString &warehouseId() const { return warehouseId_; }
    const std::shared_ptr<WarehouseDetailBloc> &bloc() const { return bloc_; }
    // "loading", "error", "empty" or "detail".
    QString bodyMode() const { return bodyMode_; }
    CustomAppBar *appBar() const { return bar_; }
    QToolButton *editAction() const { return edit_; }
    // Null unless the detail is shown.
    ZoneTree *zoneTree() const;

    void openEdit();
    void openInventory(int tab);
    void openTransfer();
    void openZoneForm(std::optional<WarehouseLocation> parent, std::optional<WarehouseLocation> edited);
    void confirmZoneDelete(const WarehouseLocation &node);

private:
    void render(const WarehouseDetailState &previous, const WarehouseDetailState &state);
    QWidget *buildDetail(const WarehouseDetailState &state);

    QString warehouseId_;
    std::shared_ptr<WarehouseDetailBloc> bloc_;
    QString bodyMode_;
    CustomAppBar *bar_ = nullptr;
    QToolButton *edit_ = nullptr;
    QWidget *editGuard_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *empty_ = nullptr;
    QScrollArea *detail_ = nullptr;
};

} // namespace warehouse
