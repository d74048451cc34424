#pragma once

// What the wizard page hands its steps. A step is built fresh on every visit and drawn again
// from each new state; it keeps no wizard data of its own and reports every edit as one key and
// value.

#include "core/utils/json.h"
#include "feature/product/presentation/product_create_state.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace product {

// The field tags step 0 marks as failing: "name", "images", "price", "category".
using CreateFieldErrors = QSet<QString>;

struct CreateStepCallbacks {
    // Clears the page's step error and merges {key: value} into the wizard's data (step 0's also
    // clears the matching field error).
    std::function<void(const QString &key, const Json &value)> onUpdate;
    // Any other event for the wizard's state holder (the video upload, a variant photo).
    std::function<void(ProductCreateEvent event)> send;
    // Step 0's media actions; the page opens the source choice where one is needed.
    std::function<void()> pickAnalysisPhoto;
    std::function<void()> addProductImages;
    std::function<void(int index)> removeImage;
    std::function<void()> analyse;
    std::function<void(int index)> retryUpload;
};

class CreateStep : public QWidget {
    Q_OBJECT
public:
    explicit CreateStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr)
        : QWidget(parent), callbacks_(std::move(callbacks)) {}

    // Draws the step from the wizard's state; `fieldErrors` only matters to step 0.
    virtual void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) = 0;

protected:
    const CreateStepCallbacks &callbacks() const { return callbacks_; }

private:
    CreateStepCallbacks callbacks_;
};

} // namespace product
