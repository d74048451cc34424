#pragma once

// Step 4 of the edit wizard: the shipping weight, the package size with their units, and the
// fragile and signature flags.

#include "feature/product/presentation/edit/edit_step.h"

#include <QStringList>

class QComboBox;

namespace product {

class CField;
class CreateSwitchRow;

// A stored number as the edit steps show it: the shortest text that reads back exactly, whole
// numbers with ".0" (2 gives "2.0"); a text as it is; empty for null.
QString editNumberText(const Json &value);

class ShippingEditStep final : public EditStep {
    Q_OBJECT
public:
    static const QStringList &weightUnits();     // "kg", "g", "lb", "oz"
    static const QStringList &dimensionUnits();  // "cm", "mm", "in", "ft"
    // Widths of the card's rows: the weight sits beside its unit from the first, the dimensions
    // and their unit in one row from the second.
    static constexpr int kWeightBesideUnitFrom = 420;
    static constexpr int kDimensionsInOneRowFrom = 480;

    ShippingEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;

    CField *weightField() const { return weight_; }
    CField *lengthField() const { return length_; }
    CField *widthField() const { return width_; }
    CField *heightField() const { return height_; }
    QComboBox *weightUnitList() const { return weightUnit_; }
    QComboBox *dimensionUnitList() const { return dimensionUnit_; }
    CreateSwitchRow *fragileRow() const { return fragile_; }
    CreateSwitchRow *signatureRow() const { return signature_; }
    QWidget *weightRow() const { return weightRow_; }
    QWidget *dimensionRow() const { return dimensionRow_; }

private:
    CField *weight_ = nullptr;
    CField *length_ = nullptr;
    CField *width_ = nullptr;
    CField *height_ = nullptr;
    QComboBox *weightUnit_ = nullptr;
    QComboBox *dimensionUnit_ = nullptr;
    CreateSwitchRow *fragile_ = nullptr;
    CreateSwitchRow *signature_ = nullptr;
    QWidget *weightRow_ = nullptr;
    QWidget *dimensionRow_ = nullptr;
};

} // namespace product
