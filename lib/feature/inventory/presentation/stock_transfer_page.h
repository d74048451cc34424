#pragma once

#include "core/state/request_generation.h"
#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/stock_requests.h"
#include "feature/warehouse/domain/repositories/warehouse_repository.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace inventory {

class InventoryCubit;
struct InventoryState;
namespace stock_form {
class SubmitButton;
}
namespace transfer_parts {
class Dropdown;
}

// The locations a transfer may leave from: the active ones, by code.
QList<warehouse::WarehouseLocation> transferLocationsOf(QList<warehouse::WarehouseLocation> locations);
// "Qty: 3 • SKU: A-1 • Variant: v1", the SKU and variant only when not blank.
QString transferLineSubtitle(const StockTransferItem &line, const QString &sku);

// Moves goods from one warehouse to another in one request. Opened with a stock record (its
// warehouse is the source, its product the first line, and a bin it names the location) or with a
// source warehouse id; the source is then fixed. A recorded transfer leaves with true.
class StockTransferPage final : public QWidget {
    Q_OBJECT
public:
    // With a stock record the source warehouse id is ignored.
    explicit StockTransferPage(std::optional<InventoryItem> stockRecord, std::optional<QString> sourceWarehouseId = std::nullopt,
                               QWidget *parent = nullptr);
    ~StockTransferPage() override;

    const std::optional<InventoryItem> &stockRecord() const { return record_; }
    const std::optional<QString> &sourceWarehouseId() const { return sourceId_; }
    const std::optional<QString> &destinationWarehouseId() const { return destinationId_; }
    const std::optional<QString> &sourceLocationId() const { return locationId_; }
    const QList<StockTransferItem> &lines() const { return lines_; }
    bool isLoadingWarehouses() const { return loadingWarehouses_; }
    bool isLoadingLocations() const { return loadingLocations_; }
    const QList<warehouse::WarehouseLocation> &locations() const { return locations_; }

    transfer_parts::Dropdown *sourceField() const { return source_; }
    transfer_parts::Dropdown *destinationField() const { return destination_; }
    transfer_parts::Dropdown *locationField() const { return location_; }
    QWidget *warehouseFields() const { return fields_; }
    bool warehouseFieldsSideBySide() const;
    QPushButton *addItemButton() const { return addItem_; }
    CustomTextField *remarksField() const { return remarks_; }
    stock_form::SubmitButton *submitButton() const { return submit_; }
    // The line cards, in order.
    QList<QWidget *> lineCards() const;

    QCoro::Task<void> addLine();
    QCoro::Task<void> editLine(int index);
    void removeLine(int index);
    void createTransfer();

private:
    QCoro::Task<void> loadWarehouses();
    QCoro::Task<void> loadLocations(std::optional<QString> warehouseId);
    void chooseSource(const QString &id);
    void onState(const InventoryState &previous, const InventoryState &state);
    // Apart, so a warehouse or location change does not rebuild every line card.
    void renderWarehouses();
    void renderLines();
    QString displayNameOf(const QString &productId) const;
    bool locationFieldShown() const;

    std::optional<InventoryItem> record_;
    bool recordHasBin_ = false;
    bool sourceFixed_ = false;
    std::optional<QString> sourceId_;
    std::optional<QString> destinationId_;
    std::optional<QString> locationId_;
    QList<StockTransferItem> lines_;
    QHash<QString, QString> displayNames_;
    QHash<QString, QString> displaySkus_;
    std::shared_ptr<warehouse::WarehouseRepository> warehouseRepository_;
    bool loadingWarehouses_ = false;
    std::optional<QString> warehouseError_;
    QList<warehouse::Warehouse> warehouses_;
    bool loadingLocations_ = false;
    QList<warehouse::WarehouseLocation> locations_;
    // A newer source warehouse makes the locations of an older one stale.
    RequestGeneration locationGeneration_;
    std::shared_ptr<InventoryCubit> cubit_;
    bool finished_ = false;

    QWidget *warehouseLoading_ = nullptr;
    QWidget *warehouseErrorBox_ = nullptr;
    QLabel *warehouseErrorText_ = nullptr;
    QWidget *warehouseSection_ = nullptr;
    QWidget *fields_ = nullptr;
    transfer_parts::Dropdown *source_ = nullptr;
    transfer_parts::Dropdown *destination_ = nullptr;
    transfer_parts::Dropdown *location_ = nullptr;
    QPushButton *addItem_ = nullptr;
    QVBoxLayout *linesLayout_ = nullptr;
    CustomTextField *remarks_ = nullptr;
    stock_form::SubmitButton *submit_ = nullptr;
};

} // namespace inventory
