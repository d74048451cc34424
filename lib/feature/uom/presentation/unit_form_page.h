#pragma once

#include "core/utils/json_value.h"
#include "feature/uom/domain/unit.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QLabel;
class QVBoxLayout;

namespace uom {

class UnitChip;
class UnitManagementCubit;

// Creates a custom unit or edits one, with a live preview; saves through the units page's holder,
// which it does not close. Closes itself after a save the server took.
class UnitFormPage final : public QWidget {
    Q_OBJECT
public:
    enum class Field { name, nameKm, code, symbol, conversionRate, description };

    UnitFormPage(std::optional<Unit> unit, std::shared_ptr<UnitManagementCubit> cubit, QWidget *parent = nullptr);
    ~UnitFormPage() override;

    bool isEditing() const { return unit_.has_value(); }
    bool isWide() const { return wide_; }
    bool isSaving() const { return saving_; }
    UnitType chosenType() const { return type_; }
    CustomTextField *field(Field field) const { return fields_.value(field); }
    UnitChip *typeChip(UnitType type) const { return typeChips_.value(type); }
    PrimaryElevatedButton *saveButton() const { return save_; }
    QWidget *column() const { return column_; }
    QLabel *previewBadge() const { return previewBadge_; }
    QLabel *previewName() const { return previewName_; }
    QLabel *previewNameKm() const { return previewNameKm_; }
    QLabel *previewType() const { return previewType_; }

    // The unit payload of what is entered (no validation).
    Json payload() const;
    // The conversion rate as the field shows it: shortest round-trip text, "1000.0" for 1000.
    static QString rateText(double rate);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QWidget *buildFields(bool wide);
    QWidget *buildPreview();
    QWidget *buildTypeSelector();
    void choose(UnitType type);
    void refreshPreview();
    void press();
    QCoro::Task<> save(JsonValue payload);
    QString textOf(Field field) const;

    std::optional<Unit> unit_;
    std::shared_ptr<UnitManagementCubit> cubit_;
    UnitType type_ = UnitType::quantity;
    bool saving_ = false;
    bool wide_ = false;
    bool arranged_ = false;
    QMap<Field, QString> texts_;  // carried across arrangements
    QMap<Field, CustomTextField *> fields_;
    QMap<UnitType, UnitChip *> typeChips_;
    PrimaryElevatedButton *save_ = nullptr;
    QWidget *column_ = nullptr;
    QVBoxLayout *columnLayout_ = nullptr;
    QWidget *body_ = nullptr;
    QLabel *previewBadge_ = nullptr;
    QLabel *previewName_ = nullptr;
    QLabel *previewNameKm_ = nullptr;
    QLabel *previewType_ = nullptr;
    QWidget *previewDot_ = nullptr;
};

} // namespace uom
