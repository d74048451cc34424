/*
 * Frames the edit wizard, showing one step at a time between an app bar, a step indicator and a
 * navigation bar. State comes in through setState(); button presses, field edits and media changes
 * go out through Actions. Going forward therefore moves nothing by itself: it reports the wanted
 * index, and showStep() swaps the step when a state with that index arrives. The steps lie in no
 * layout; placeSteps() sets their geometry, also while the switch animation runs.
 */
#include "feature/product/presentation/edit/edit_product_wizard.h"

#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "core/widgets/number_input.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/edit/media_edit_model.h"
#include "feature/product/presentation/product_detail_state.h"
#include "shared/media_picker.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product {

namespace edit_wizard_detail {

// Where the steps lie: it tells the wizard when its size changed, so they are placed again.
class EditStepArea final : public QWidget {
public:
    EditStepArea(std::function<void()> onResize, QWidget *parent) : QWidget(parent), onResize_(std::move(onResize)) {
        setObjectName(QStringLiteral("edit_step_area"));
    }

protected:
    // Steps are placed by hand in this widget, so without this call a resize would leave them at
    // their old size.
    void resizeEvent(QResizeEvent *) override {
        if (onResize_) onResize_();
    }

private:
    std::function<void()> onResize_;
};

// Index 6 and anything outside the six editing steps is the review.
EditStep *buildEditStep(int index, EditStepContext context, const Json &editData, QWidget *parent) {
    switch (index) {
    case 0: return createBasicInfoEditStep(std::move(context), editData, parent);
    case 1: return createMediaEditStep(std::move(context), editData, parent);
    case 2: return createPricingEditStep(std::move(context), editData, parent);
    case 3: return createInventoryEditStep(std::move(context), editData, parent);
    case 4: return createShippingEditStep(std::move(context), editData, parent);
    case 5: return createAdditionalEditStep(std::move(context), editData, parent);
    default: return createReviewEditStep(std::move(context), editData, parent);
    }
}

// Either a running video upload or a non-empty list of uploading paths is enough. Only a real true
// counts for the video flag; a missing or differently typed entry means not uploading.
bool isUploading(const Json &editData) {
    if (!editData.is_object()) return false;
    if (const auto video = editData.find("edit_video_uploading"); video != editData.end() && *video == Json(true))
        return true;
    const auto paths = editData.find("edit_uploading_paths");
    return paths != editData.end() && paths->is_array() && !paths->empty();
}

// Gives a player in both cases, so the media model does not get null when no plugin is registered.
std::shared_ptr<VideoPlayer> editVideoPlayer() {
    auto player = PluginRegistry::instance().find<VideoPlayer>();
    return player ? player : std::make_shared<UnavailableVideoPlayer>();
}

// Reuses the effect already on the widget, since this runs for each animation value. Null is
// accepted because there may be no leaving step.
void fade(QWidget *widget, double opacity) {
    if (!widget) return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace edit_wizard_detail

namespace edit_wizard = edit_wizard_detail;

EditProductWizard::EditProductWizard(const ProductDetailState &state, Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("EditProductWizard"));
    // By palette: the page gives the wizard an object name of its own.
    QPalette background = palette();
    background.setColor(QPalette::Window, create_look::colors().surfaceContainerLow);
    setPalette(background);
    setAutoFillBackground(true);

    // One media list and upload queue for the whole edit, so uploads outlive a visit of the step.
    QPointer<EditProductWizard> self(this);
    MediaEditModel::Services services{sl.maybeGet<ProductRepository>(), MediaPicker::system(),
                                      edit_wizard::editVideoPlayer()};
    // Made before the first setState(), because stepContext() hands media_ to each step it builds.
    media_ = new MediaEditModel(
        state.product.value_or(Product{}), *state.editData, std::move(services),
        [self](const QString &key, const Json &value) {
            if (self) self->publish(key, value);
        },
        this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The leading control closes on the first step and goes back on the later ones, as Back does.
    appBar_ = new EditWizardAppBar([self] { if (self) self->goBack(); }, [self] { if (self) self->save(); }, this);
    column->addWidget(appBar_);

    progress_ = new StepProgressBar([self](int index) { if (self) self->tapStep(index); }, this);
    column->addWidget(progress_);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    railColumn_ = new QWidget(this);
    railColumn_->setObjectName(QStringLiteral("edit_rail_column"));
    auto *railBox = new QVBoxLayout(railColumn_);
    railBox->setContentsMargins(16, 16, 16, 16);
    rail_ = new DesktopStepRail([self](int index) { if (self) self->tapStep(index); }, railColumn_);
    railBox->addWidget(rail_);
    railBox->addStretch(1);
    body->addWidget(railColumn_);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("edit_rail_divider_line"));
    divider_->setFixedWidth(1);
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(create_look::css(create_look::colors().outlineVariant)));
    body->addWidget(divider_);
    stepArea_ = new edit_wizard::EditStepArea([self] {
        if (self) self->placeSteps();
    }, this);
    body->addWidget(stepArea_, 1);
    column->addLayout(body, 1);

    nav_ = new EditNavBar([self] { if (self) self->goBack(); }, [self] { if (self) self->goForward(); }, this);
    column->addWidget(nav_);

    switch_ = new QVariantAnimation(this);
    switch_->setDuration(kSwitchMs);
    switch_->setStartValue(0.0);
    switch_->setEndValue(1.0);
    switch_->setEasingCurve(QEasingCurve::OutCubic);
    // At 0.25 the new step is drawn with opacity 0.25 and the leaving one with 0.75.
    connect(switch_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        switchShown_ = value.toDouble();
        edit_wizard::fade(step_, switchShown_);
        edit_wizard::fade(leaving_, 1.0 - switchShown_);
        placeSteps();
    });
    connect(switch_, &QVariantAnimation::finished, this, [this] { finishSwitch(); });

    // The width comes first, so the first step is placed with wide_ already decided.
    applyWidth();
    setState(state);
}

EditProductWizard::~EditProductWizard() {
    // The steps hold the media model; they go first.
    delete leaving_.data();
    delete step_.data();
    delete media_;
}

EditFrameFlags EditProductWizard::flagsFor(const ProductDetailState &state) {
    EditFrameFlags flags;
    flags.step = state.currentEditStep;
    flags.total = state.totalEditSteps;
    flags.saving = state.status == ProductDetailStatus::saving;
    flags.lastStep = state.currentEditStep == kEditStepCount - 1;
    flags.uploading = edit_wizard::isUploading(state.editData.fields());
    flags.hasUnsavedChanges = state.hasUnsavedChanges;
    flags.uploadProgress = state.uploadProgress;
    return flags;
}

// The step is chosen before the data is handed out, so the entries reach the step that is now
// current; a leaving step gets no more updates.
void EditProductWizard::setState(const ProductDetailState &state) {
    flags_ = flagsFor(state);
    renderBars();
    showStep(state.currentEditStep, state);
    if (step_) step_->renderEntries(state.editData);
}

// The callbacks hold a guarded pointer, so a step that reports late finds null instead of a
// destroyed wizard. onVariantRowsUpdated is left unset when no handler was given.
EditStepContext EditProductWizard::stepContext(const ProductDetailState &state) const {
    QPointer<const EditProductWizard> self(this);
    EditStepContext context;
    context.product = state.product;
    context.onFieldUpdated = [self](const QString &key, JsonValue value) {
        if (self) self->publish(key, std::move(value));
    };
    if (actions_.variantRowsChanged)
        context.onVariantRowsUpdated = [self](QList<JsonValue> rows) {
            if (self && self->actions_.variantRowsChanged) self->actions_.variantRowsChanged(std::move(rows));
        };
    context.repository = sl.maybeGet<ProductRepository>();
    context.media = media_;
    return context;
}

// Called for every state but acts only when the index changed, so field edits keep the current
// step. A switch involves two steps at most: if 2 is still replacing 1 when 3 is asked for, 1 is
// dropped, 2 starts leaving and 3 comes in.
void EditProductWizard::showStep(int index, const ProductDetailState &state) {
    if (index == shownIndex_ && step_) return;
    const bool first = !step_;
    shownIndex_ = index;
    // A switch still running ends at once; the step it was bringing in leaves now.
    if (switch_->state() == QAbstractAnimation::Running) {
        // stop() before the end does not send finished, so the clean-up is called by hand.
        switch_->stop();
        finishSwitch();
    }
    leaving_ = step_;
    // Clicks during the fade do not reach the old step, which could otherwise still change data.
    if (leaving_) leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
    EditStep *step = edit_wizard::buildEditStep(index, stepContext(state), *state.editData, stepArea_);
    step->setObjectName(QStringLiteral("step_%1").arg(index));
    step_ = step;
    if (first) {
        switchShown_ = 1.0;
        placeSteps();
        step->show();
        return;
    }
    switchShown_ = 0.0;
    // Made transparent before show(), so it does not flash at full strength ahead of the first
    // animation value.
    edit_wizard::fade(step, 0.0);
    placeSteps();
    step->show();
    step->raise();
    switch_->start();
}

// Ends a switch that ran out or was cut short. The opacity effect is taken off the step that
// stays, so it is drawn directly again.
void EditProductWizard::finishSwitch() {
    switchShown_ = 1.0;
    if (step_) step_->setGraphicsEffect(nullptr);
    // The old step may be the one whose change moved the wizard: it goes once that has returned.
    if (EditStep *old = leaving_.data()) {
        // Cleared first, so placeSteps() and fade() no longer reach the old step. hide() takes it
        // off the screen now, as the deletion waits for the event loop.
        leaving_ = nullptr;
        old->hide();
        old->deleteLater();
    }
    placeSteps();
}

// Centres the steps when wide: a 1200 pixel area with a 900 pixel step gives left = 150. Only the
// incoming step slides; its offset shrinks from kSlideFrom of the width to 0 as switchShown_ goes
// from 0 to 1, and the leaving one fades in place.
void EditProductWizard::placeSteps() {
    const int areaWidth = stepArea_->width();
    const int width = wide_ ? std::min(areaWidth, kMaxStepWidth) : areaWidth;
    const int left = (areaWidth - width) / 2;
    const int slide = int(std::lround((1.0 - switchShown_) * kSlideFrom * width));
    if (leaving_) leaving_->setGeometry(left, 0, width, stepArea_->height());
    if (step_) step_->setGeometry(left + slide, 0, width, stepArea_->height());
}

// Goes by the window's width, not the wizard's own, and acts only when the kWideFrom limit is
// crossed. widthKnown_ lets the first call through, when wide_ holds no measured value yet.
void EditProductWizard::applyWidth() {
    const bool wide = window()->width() >= kWideFrom;
    if (widthKnown_ && wide == wide_) return;
    widthKnown_ = true;
    wide_ = wide;
    progress_->setVisible(!wide);
    railColumn_->setVisible(wide);
    divider_->setVisible(wide);
    nav_->setWide(wide);
    placeSteps();
}

void EditProductWizard::renderBars() {
    appBar_->render(flags_);
    // An index past the end still marks the last entry in the rail and the progress bar.
    const int shown = std::clamp(flags_.step, 0, kEditStepCount - 1);
    rail_->setCurrentStep(shown);
    progress_->setCurrentStep(shown);
    nav_->render(flags_);
}

void EditProductWizard::publish(const QString &key, JsonValue value) const {
    if (actions_.fieldChanged) actions_.fieldChanged(key, std::move(value));
}

// A number the seller typed that its field cannot take keeps its message and holds the step:
// leaving it or saving would go on with the last value that field held.
bool EditProductWizard::typedNumbersReadable() const {
    // Goes on after a bad field, so each one gets its check. Fields without a number() are
    // skipped.
    bool readable = true;
    for (CField *field : findChildren<CField *>())
        if (field->number() && !field->checkNumber()) readable = false;
    for (NumberInput *input : findChildren<NumberInput *>())
        if (!input->check()) readable = false;
    return readable;
}

// Closing from the first step skips the number check, so an unreadable entry does not keep the
// seller in the wizard.
void EditProductWizard::goBack() const {
    if (flags_.step <= 0) {
        close();
        return;
    }
    if (!typedNumbersReadable()) return;
    if (actions_.stepChanged) actions_.stepChanged(flags_.step - 1);
}

// An upload does not hold back a move between steps; only save(), which the last step leads to,
// refuses while one runs.
void EditProductWizard::goForward() const {
    if (flags_.saving) return;
    if (flags_.lastStep) {
        save();
        return;
    }
    if (!typedNumbersReadable()) return;
    if (actions_.stepChanged) actions_.stepChanged(flags_.step + 1);
}

void EditProductWizard::save() const {
    // Both save controls are unavailable while media upload or a save runs.
    if (flags_.saving || flags_.uploading) return;
    if (!typedNumbersReadable()) return;
    if (actions_.save) actions_.save();
}

void EditProductWizard::close() const {
    if (actions_.close) actions_.close();
}

// Pressing the current step leaves nothing, so the check is skipped; showStep() ignores an
// unchanged index.
void EditProductWizard::tapStep(int index) const {
    if (index != flags_.step && !typedNumbersReadable()) return;
    if (actions_.stepChanged) actions_.stepChanged(index);
}

void EditProductWizard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// The window may be a different one than at construction, when the wizard might not yet have been
// placed in its page, so the width is read again.
void EditProductWizard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth();
}

void EditProductWizard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) renderBars();
}

} // namespace product

#include "moc_edit_product_wizard.cpp"
