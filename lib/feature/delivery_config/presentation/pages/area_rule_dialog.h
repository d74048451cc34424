#pragma once

// The dialog that makes or changes one area price rule: a province from the built-in table and,
// for district and commune rules, a district and a commune from the address service.

#include "core/state/request_generation.h"
#include "feature/delivery_config/data/cambodia_provinces.h"
#include "feature/delivery_config/data/kh_area.h"
#include "feature/delivery_config/presentation/pages/area_rule.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BusySpinner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace delivery_config {

class DeliveryConfigRepository;

// A captioned drop-down whose choices come from a load: greyed while it cannot be used, a small
// spinner beside the caption while loading.
class CascadeDropdown final : public QWidget {
    Q_OBJECT
public:
    CascadeDropdown(const QString &caption, std::function<void(std::optional<KhArea>)> onChosen, QWidget *parent = nullptr);

    void present(const QList<KhArea> &areas, const std::optional<KhArea> &chosen, const QString &hint, bool usable, bool loading);
    QComboBox *box() const { return box_; }
    BusySpinner *spinner() const { return spinner_; }

private:
    std::function<void(std::optional<KhArea>)> onChosen_;
    QList<KhArea> areas_;
    QComboBox *box_ = nullptr;
    BusySpinner *spinner_ = nullptr;
};

// Three chips: "Inherit" (no override), "Force ON", "Force OFF".
class CodOverridePicker final : public QWidget {
    Q_OBJECT
public:
    CodOverridePicker(std::function<void(std::optional<bool>)> onPicked, QWidget *parent = nullptr);

    void present(std::optional<bool> value);
    QPushButton *chip(std::optional<bool> value) const;

private:
    QPushButton *inherit_ = nullptr;
    QPushButton *on_ = nullptr;
    QPushButton *off_ = nullptr;
};

class AreaRuleDialog final : public QWidget {
    Q_OBJECT
public:
    // `onSave` gets the new rule; it is called only while the dialog is valid.
    AreaRuleDialog(std::shared_ptr<DeliveryConfigRepository> repository, std::optional<AreaRule> existing,
                   std::function<void(AreaRule)> onSave, QWidget *parent = nullptr);

    const QString &areaType() const { return areaType_; }
    const KhProvinceItem *province() const { return province_; }
    const QList<KhArea> &districts() const { return districts_; }
    const QList<KhArea> &communes() const { return communes_; }
    const std::optional<KhArea> &district() const { return district_; }
    const std::optional<KhArea> &commune() const { return commune_; }
    bool districtsLoading() const { return districtsLoading_; }
    bool communesLoading() const { return communesLoading_; }
    std::optional<bool> codOverride() const { return codOverride_; }

    // The id and English name at the chosen area type's level; empty when nothing is chosen there.
    QString resolvedAreaId() const;
    QString resolvedAreaName() const;
    // A fee of at least 0, an area at the chosen level and days that do not end before they start.
    bool isValid() const;

    void setAreaType(const QString &type);
    void chooseProvince(const KhProvinceItem *province);
    void chooseDistrict(std::optional<KhArea> district);
    void chooseCommune(std::optional<KhArea> commune);
    void setCodOverride(std::optional<bool> value);
    void save();

    QPushButton *typeButton(const QString &type) const;
    QComboBox *provinceBox() const { return provinceBox_; }
    CascadeDropdown *districtDropdown() const { return districtDrop_; }
    CascadeDropdown *communeDropdown() const { return communeDrop_; }
    QLabel *distanceLabel() const { return distance_; }
    QLineEdit *feeField() const { return fee_; }
    // The fee's message line, empty while the fee reads.
    QLabel *feeMessage() const { return feeMessage_; }
    QLineEdit *daysField() const { return days_; }
    // The days' message line, empty while they read.
    QLabel *daysMessage() const { return daysMessage_; }
    CodOverridePicker *codPicker() const { return cod_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    QCoro::Task<> loadDistricts(QString provinceId);
    QCoro::Task<> loadCommunes(QString districtId);
    QCoro::Task<> restoreCascade(AreaRule rule);
    void redraw();

    std::shared_ptr<DeliveryConfigRepository> repository_;
    std::function<void(AreaRule)> onSave_;
    QString areaType_ = QStringLiteral("province");
    const KhProvinceItem *province_ = nullptr;
    QList<KhArea> districts_;
    QList<KhArea> communes_;
    std::optional<KhArea> district_;
    std::optional<KhArea> commune_;
    bool districtsLoading_ = false;
    bool communesLoading_ = false;
    std::optional<bool> codOverride_;
    // A newer choice drops the answer of an older load of the same level.
    RequestGeneration districtLoads_;
    RequestGeneration communeLoads_;

    QList<QPushButton *> typeButtons_;
    QComboBox *provinceBox_ = nullptr;
    QLabel *distance_ = nullptr;
    CascadeDropdown *districtDrop_ = nullptr;
    CascadeDropdown *communeDrop_ = nullptr;
    QLineEdit *fee_ = nullptr;
    QLabel *feeMessage_ = nullptr;
    QLineEdit *days_ = nullptr;
    QLabel *daysMessage_ = nullptr;
    CodOverridePicker *cod_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// A message line kept under what it speaks of, blank while there is nothing to say, in the
// theme's field-error role.
QLabel *deliveryMessageLine(const QString &name, QWidget *parent);

} // namespace delivery_config
