#pragma once

// Step 2 of the creation wizard: weight, dimensions and handling flags.

#include "feature/product/presentation/create/create_step.h"

#include <QStringList>

class QComboBox;
class QLineEdit;

namespace product {

class CreateSwitchRow;

class ShippingStep final : public CreateStep {
    Q_OBJECT
public:
    static const QStringList &weightUnits();     // "kg", "g", "lb", "oz"
    static const QStringList &dimensionUnits();  // "cm", "m", "in"
    // The weight sits beside its unit from this width of the row on, the four dimension inputs in
    // one row from the second.
    static constexpr int kWeightRowWideFrom = 420;
    static constexpr int kDimensionRowWideFrom = 480;

    explicit ShippingStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;

    QLineEdit *weightField() const { return weight_; }
    QComboBox *weightUnitList() const { return weightUnit_; }
    QLineEdit *lengthField() const { return length_; }
    QLineEdit *widthField() const { return width_; }
    QLineEdit *heightField() const { return height_; }
    QComboBox *dimensionUnitList() const { return dimensionUnit_; }
    CreateSwitchRow *fragileRow() const { return fragile_; }
    CreateSwitchRow *signatureRow() const { return signature_; }

private:
    QLineEdit *weight_ = nullptr;
    QComboBox *weightUnit_ = nullptr;
    QLineEdit *length_ = nullptr;
    QLineEdit *width_ = nullptr;
    QLineEdit *height_ = nullptr;
    QComboBox *dimensionUnit_ = nullptr;
    CreateSwitchRow *fragile_ = nullptr;
    CreateSwitchRow *signature_ = nullptr;
    bool filled_ = false;  // the text fields take their text once, from the first state drawn
};

} // namespace product
