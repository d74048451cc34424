#pragma once

// The product detail page's editing mode: seven steps over the detail state's edit data. The
// wizard holds no product data; it draws itself from every state the page hands it and sends
// each change, step request, save and close to the page.

#include "core/utils/json_value.h"
#include "feature/product/presentation/edit/edit_step.h"
#include "feature/product/presentation/edit/edit_wizard_bars.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace product {

class MediaEditModel;
struct ProductDetailState;

class EditProductWizard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;
    static constexpr int kMaxStepWidth = 920;
    static constexpr int kSwitchMs = 250;
    static constexpr double kSlideFrom = 0.08;  // of the step's width

    struct Actions {
        std::function<void(QString key, JsonValue value)> fieldChanged;
        // The variant rows, shared; without it they reach fieldChanged as one "variants" list.
        std::function<void(QList<JsonValue> rows)> variantRowsChanged;
        std::function<void(int step)> stepChanged;
        std::function<void()> save;
        std::function<void()> close;
    };

    EditProductWizard(const ProductDetailState &state, Actions actions, QWidget *parent = nullptr);
    ~EditProductWizard() override;

    // Draws the bars and the current step from `state`; a different step is built afresh.
    void setState(const ProductDetailState &state);

    // What the frame shows for `state`: saving, last step, uploading and the rest.
    static EditFrameFlags flagsFor(const ProductDetailState &state);
    const EditFrameFlags &flags() const { return flags_; }

    // At least 900 logical pixels of window width: the rail, else the progress bar.
    bool isWide() const { return wide_; }
    // The step shown now, named "step_<index>".
    EditStep *currentStep() const { return step_; }
    MediaEditModel *mediaModel() const { return media_; }
    EditWizardAppBar *appBar() const { return appBar_; }
    DesktopStepRail *rail() const { return rail_; }
    StepProgressBar *progressBar() const { return progress_; }
    EditNavBar *navBar() const { return nav_; }
    // What a step is built with for `state`: the product, the repository, the wizard's media
    // model, and changes going to the page.
    EditStepContext stepContext(const ProductDetailState &state) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showStep(int index, const ProductDetailState &state);
    void finishSwitch();
    void placeSteps();
    void applyWidth();
    void renderBars();
    void publish(const QString &key, JsonValue value) const;
    void goBack() const;
    void goForward() const;
    void save() const;
    void close() const;
    void tapStep(int index) const;
    bool typedNumbersReadable() const;

    Actions actions_;
    EditFrameFlags flags_;
    bool wide_ = false;
    bool widthKnown_ = false;
    int shownIndex_ = -1;
    MediaEditModel *media_ = nullptr;
    EditWizardAppBar *appBar_ = nullptr;
    StepProgressBar *progress_ = nullptr;
    DesktopStepRail *rail_ = nullptr;
    QWidget *railColumn_ = nullptr;
    QWidget *divider_ = nullptr;
    QWidget *stepArea_ = nullptr;
    EditNavBar *nav_ = nullptr;
    QPointer<EditStep> step_;
    QPointer<EditStep> leaving_;
    QVariantAnimation *switch_ = nullptr;
    double switchShown_ = 1.0;
};

} // namespace product
