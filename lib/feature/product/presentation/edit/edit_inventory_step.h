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
QList<VariantEditModel> editVariantRows(const QList<JsonValue> &entries);

class InventoryEditStep final : public EditStep {
    Q_OBJECT
public:
    InventoryEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;
    void renderEntries(const EditEntries &entries) override;

    CreateSwitchRow *trackingRow() const { return tracking_; }
    CreateSwitchRow *backorderRow() const { return backorder_; }
    CField *thresholdField() const { return threshold_; }
    CreateSwitchRow *variantsRow() const { return hasVariants_; }
    // Made the first time variants are on; kept, hidden, while they are off.
    VariantManagementSection *variantSection() const { return section_; }
    EditInfoBanner *stockBanner() const { return banner_; }

private:
    // Toggles and the variant editor from entries whose rows are already taken.
    void draw(const Json &editData);
    void showVariants();
    void takeRows(QList<JsonValue> entries);
    // The editor's rows as shared maps: a row as it was last written keeps its map.
    void writeRows(QList<VariantEditModel> rows);

    CreateSwitchRow *tracking_ = nullptr;
    QWidget *trackedPart_ = nullptr;  // shown while stock is tracked
    CreateSwitchRow *backorder_ = nullptr;
    CField *threshold_ = nullptr;
    CreateSwitchRow *hasVariants_ = nullptr;
    CreateCard *variantCard_ = nullptr;
    VariantManagementSection *section_ = nullptr;
    EditInfoBanner *banner_ = nullptr;
    // The "variants" entries last read or written, and their rows.
    QList<JsonValue> variantList_;
    QList<VariantEditModel> variantRows_;
    // The rows last written and their maps, in one order.
    QList<VariantEditModel> writtenRows_;
    QList<JsonValue> writtenMaps_;
};

} // namespace product
