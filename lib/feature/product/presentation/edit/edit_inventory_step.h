#pragma once

// Step 3 of the edit wizard: how stock is tracked (tracking, back-orders, the low-stock alert) and
// whether the product has variants, with the variant editor while it does.

#include "core/utils/json_value.h"
#include "feature/product/data/variant_edit_model.h"
#include "feature/product/presentation/edit/edit_step.h"

#include <QList>

namespace product {

class CField;
class CreateCard;
class CreateSwitchRow;
class EditInfoBanner;
class VariantManagementSection;

// The rows kept under "variants": each a written row or the map the detail holder starts with;
// an entry that cannot be read is left out (and logged). None when the key holds no list.
QList<VariantEditModel> editVariantRows(const Json &editData);

class InventoryEditStep final : public EditStep {
    Q_OBJECT
public:
    InventoryEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;

    CreateSwitchRow *trackingRow() const { return tracking_; }
    CreateSwitchRow *backorderRow() const { return backorder_; }
    CField *thresholdField() const { return threshold_; }
    CreateSwitchRow *variantsRow() const { return hasVariants_; }
    // Made the first time variants are on; kept, hidden, while they are off.
    VariantManagementSection *variantSection() const { return section_; }
    EditInfoBanner *stockBanner() const { return banner_; }

private:
    void showVariants(const Json &editData);

    CreateSwitchRow *tracking_ = nullptr;
    QWidget *trackedPart_ = nullptr;  // shown while stock is tracked
    CreateSwitchRow *backorder_ = nullptr;
    CField *threshold_ = nullptr;
    CreateSwitchRow *hasVariants_ = nullptr;
    CreateCard *variantCard_ = nullptr;
    VariantManagementSection *section_ = nullptr;
    EditInfoBanner *banner_ = nullptr;
    // The "variants" list last read or written, and its rows.
    JsonValue variantList_;
    QList<VariantEditModel> variantRows_;
};

} // namespace product
