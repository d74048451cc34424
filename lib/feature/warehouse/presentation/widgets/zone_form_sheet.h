#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"
#include "feature/warehouse/domain/entities/warehouse_requests.h"

#include <QWidget>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QComboBox;
class QLabel;
class ModalSheet;

namespace warehouse {

class WarehouseDetailBloc;

// The temperature range the sheet sends: both limits read by the shared number reader, else none;
// the edited node's unit is kept, a new range is in celsius.
std::optional<TemperatureZonePayload> zoneTemperature(const QString &minText, const QString &maxText,
                                                       const std::optional<TemperatureZone> &current);
// A limit as the field starts with it: 4 as "4.0", 2.5 as "2.5".
QString zoneTemperatureText(double value);

// Adds a node (top-level, or under `parent`) or changes `edited`; sends the change to the page's
// holder and closes at once.
class ZoneFormSheet final : public QWidget {
    Q_OBJECT
public:
    ZoneFormSheet(QString warehouseId, std::optional<WarehouseLocation> parent, std::optional<WarehouseLocation> edited,
                  std::shared_ptr<WarehouseDetailBloc> bloc, QWidget *parentWidget = nullptr);

    static ModalSheet *open(QWidget *context, QString warehouseId, std::optional<WarehouseLocation> parent,
                            std::optional<WarehouseLocation> edited, std::shared_ptr<WarehouseDetailBloc> bloc);

    QLabel *titleLabel() const { return title_; }
    CustomTextField *nameField() const { return name_; }
    CustomTextField *codeField() const { return code_; }
    QComboBox *levelBox() const { return level_; }
    CustomTextField *minField() const { return min_; }
    CustomTextField *maxField() const { return max_; }
    PrimaryElevatedButton *submitButton() const { return submit_; }
    void submit();

private:
    QString warehouseId_;
    std::optional<WarehouseLocation> parent_;
    std::optional<WarehouseLocation> edited_;
    std::shared_ptr<WarehouseDetailBloc> bloc_;
    bool submitting_ = false;
    QLabel *title_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *code_ = nullptr;
    QComboBox *level_ = nullptr;
    CustomTextField *min_ = nullptr;
    CustomTextField *max_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
};

} // namespace warehouse
