#pragma once

// Step 1 of the creation wizard: how stock is tracked. Also the small pieces the later steps lay
// their pages out with (the scrolling column, a switch row, lenient number reading).

#include "feature/product/presentation/create/create_step.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace product {

class CField;

// The text form of the stored value under `key` ("12.5", "5.0", a text as it is); empty when the
// key is absent or null.
QString storedValueText(const Json &data, const char *key);
// The boolean under `key`; `fallback` when it is absent or not a boolean.
bool storedFlag(const Json &data, const char *key, bool fallback);

// The scrolling page every step fills: 16 at the sides, 20 on top and 24 below, sections 16 apart.
QVBoxLayout *createStepColumn(QWidget *step);

// A title with a line under it and a switch at the end. A press of the switch reports the new
// value; setChecked shows a value without reporting it.
class CreateSwitchRow final : public QWidget {
    Q_OBJECT
public:
    CreateSwitchRow(const QString &title, const QString &subtitle, std::function<void(bool)> onToggled,
                    QWidget *parent = nullptr);

    void setChecked(bool on);
    bool isChecked() const;
    QCheckBox *toggle() const { return toggle_; }

private:
    QCheckBox *toggle_ = nullptr;
};

class InventoryStep final : public CreateStep {
    Q_OBJECT
public:
    explicit InventoryStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;

    CreateSwitchRow *trackStockRow() const { return trackStock_; }
    CreateSwitchRow *backorderRow() const { return backorder_; }
    CField *thresholdField() const { return threshold_; }

private:
    CreateSwitchRow *trackStock_ = nullptr;
    QWidget *trackedPart_ = nullptr;  // shown while stock is tracked
    CreateSwitchRow *backorder_ = nullptr;
    CField *threshold_ = nullptr;
    bool filled_ = false;  // the threshold's text is taken once, from the first state drawn
};

} // namespace product
