/*
 * Runs the wizard that creates a product: a fixed frame of app bar, step bar, error banner and
 * navigation bar around one step widget at a time. The steps report edits and actions through
 * callbacks, which turn into events for the shared bloc. Each new state comes back through
 * onState, which redraws the frame and the current step and then shows messages or leaves. The
 * refused step's message and field marks live in the content widget, not in the bloc, and are
 * narrowed again on each render. The outer page supplies the bloc, turns back keys and mouse
 * buttons into a step back, and reports one result when it closes.
 */
#include "feature/product/presentation/create/product_create_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/number_input.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/create/additional_info_step.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/create_wizard_bars.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/create/review_step.h"
#include "feature/product/presentation/create/shipping_step.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/presentation/product_edit_data.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

namespace create_page_detail {

constexpr const char *kPageLog = "[ProductCreatePage]";
// The distance in pixels, to the right of its resting place, from which a new step slides in.
constexpr int kSlideFrom = 24;

// Where the step lies: it tells the frame when its size changed, so the step is placed again.
class CreateStepArea final : public QWidget {
public:
    explicit CreateStepArea(std::function<void()> onResize, QWidget *parent)
        : QWidget(parent), onResize_(std::move(onResize)) {}

protected:
    void resizeEvent(QResizeEvent *) override {
        if (onResize_) onResize_();
    }

private:
    std::function<void()> onResize_;
};

// Goes to the progress bar together with stepTitleKeys(), so both lists need the same length and
// order.
const QList<QChar> &stepIcons() {
    static const QList<QChar> icons{QChar(0xEA67), QChar(0xE1A1), QChar(0xE558), QChar(0xE892), QChar(0xE86C)};
    return icons;  // badge, inventory boxes, delivery truck, label, check in a circle
}

// A value that scalarText gives no text for becomes an empty string, so callers need to test only
// isEmpty().
QString trimmedText(const Json &value) { return json::scalarText(value).value_or(QString()).trimmed(); }

// The type is tested first, since get<double>() throws on text. A price held as the text "12"
// therefore counts as not positive.
bool positiveNumber(const Json &value) { return value.is_number() && value.get<double>() > 0; }

// Hands out a reference into data, valid only while data lives and is not changed. A missing key
// or data that is no object yields the shared static null, so callers can inspect the result
// without a check and no reference to a temporary escapes.
const Json &entryOf(const Json &data, const char *key) {
    static const Json none;
    if (!data.is_object()) return none;
    const auto it = data.find(key);
    return it == data.end() ? none : *it;
}

// Only the JSON boolean true turns variants on; a missing key, null, the number 1 or the text
// "true" all count as off.
bool variantsOn(const Json &data) { return entryOf(data, "hasVariants") == Json(true); }

bool nonEmptyList(const Json &value) { return value.is_array() && !value.empty(); }

// A name of nothing but spaces counts as missing. The file list goes unused; it is there so that
// the function fits Step0Rule::fails.
bool nameMissing(const Json &data, const QList<PickedFile> &) { return trimmedText(entryOf(data, "name")).isEmpty(); }

// A chosen analysis photo counts as an image too.
bool imagesMissing(const Json &data, const QList<PickedFile> &images) {
    // Fails only when all three places are empty: the picked files, the "images" list in the data
    // and the analysis photo.
    return images.isEmpty() && !nonEmptyList(entryOf(data, "images")) &&
           !isPickedFile(entryOf(data, "analysis_image_file"));
}

bool priceMissing(const Json &data, const QList<PickedFile> &) {
    const Json &price = entryOf(data, "selling_price");
    return !variantsOn(data) && (price.is_null() || (price.is_number() && price.get<double>() <= 0));
}

bool categoryMissing(const Json &data, const QList<PickedFile> &) { return !hasPrimaryCategory(data); }

// Step 0's checks, in the order their messages win.
struct Step0Rule {
    // The name under which a field's mark is kept in the error set. dropFieldError is called with
    // the same words, so a renamed tag has to change there as well.
    const char *tag;
    const char *messageKey;
    // Returns true when the rule is broken, not when it holds.
    bool (*fails)(const Json &, const QList<PickedFile> &);
};
// The order matters to validateStep, which reports the first failure, and not to step0FieldErrors,
// which collects them all. With no name and no category, the banner speaks of the name while both
// fields are marked.
constexpr Step0Rule kStep0Rules[] = {
    {"name", "product.create.validation.name_required", nameMissing},
    {"images", "product.create.validation.images_required", imagesMissing},
    {"price", "product.create.validation.selling_price_gt0", priceMissing},
    {"category", "product.create.validation.primary_category_required", categoryMissing},
};

// A ready task, for source choices that only send an event.
QCoro::Task<> sentAlready() { co_return; }

// Holds the card at the top of the view in place when a card above it changes height (the
// analysis card grows to show the first picked image while the seller looks further down).
class StepScrollAnchor final : public QObject {
public:
    // The step is the parent, so the anchor goes away with it. The cards are read from the step's
    // layout once, here, so the step must be built before this runs, and a card added later is not
    // watched.
    StepScrollAnchor(QScrollArea *scroll, QWidget *step) : QObject(step), scroll_(scroll), step_(step) {
        for (int i = 0; step->layout() && i < step->layout()->count(); ++i)
            if (QWidget *card = step->layout()->itemAt(i)->widget()) {
                cards_ << card;
                card->installEventFilter(this);
            }
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { choose(); });
        // At this point the step is not on screen yet, so no card is visible and no anchor is
        // found. The first scroll picks one, and until then the view is at 0, where nothing is
        // corrected.
        choose();
    }

protected:
    // Watches the anchor card move inside the step and scrolls by the same amount. If a card above
    // grows and pushes the anchor from y 300 to y 420, the shift is 120 and a scroll value of 500
    // becomes 620, so the anchor stays where the seller sees it.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Move && watched == anchor_ && scroll_) {
            const auto *move = static_cast<QMoveEvent *>(event);
            const int shift = move->pos().y() - move->oldPos().y();
            QScrollBar *bar = scroll_->verticalScrollBar();
            // At the very top the view is left alone, so growth there simply pushes the lower
            // cards down.
            if (shift != 0 && bar->value() > 0) {
                // The same card stays the anchor: the others may not have moved yet.
                adjusting_ = true;
                bar->setValue(bar->value() + shift);
                adjusting_ = false;
            }
        }
        // The event is only observed: it goes on to the card as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // The first card that reaches into the view.
    void choose() {
        if (!scroll_ || adjusting_) return;
        // The upper edge of the view in the step's own coordinates, the same system as
        // card->geometry(). If that edge is 400, a card at y 100 with height 300 has its bottom at
        // 399 and is passed over, and the next card below becomes the anchor.
        const int top = step_->mapFromGlobal(scroll_->viewport()->mapToGlobal(QPoint(0, 0))).y();
        // Cleared first, so when no card qualifies there is no anchor and later moves are ignored.
        anchor_ = nullptr;
        for (QWidget *card : cards_)
            if (card && card->isVisible() && card->geometry().bottom() >= top) {
                anchor_ = card;
                return;
            }
    }

    QPointer<QScrollArea> scroll_;
    // A plain pointer is enough here, because this object is the step's child and cannot outlive
    // it.
    QWidget *step_;
    // Guarded pointers, as a card may be deleted while the step lives on; choose() skips those
    // that are gone.
    QList<QPointer<QWidget>> cards_;
    QPointer<QWidget> anchor_;
    // True only during our own setValue call, whose valueChanged signal runs choose() at once and
    // would otherwise pick another card.
    bool adjusting_ = false;
};

} // namespace create_page_detail

namespace create_page = create_page_detail;

// --- the rules ---

QStringList ProductCreateContent::stepTitleKeys() {
    // The position in this list is the step number used by buildStep, validateStep and the bloc's
    // currentStep, so a reordering has to be made in all of them.
    return {QStringLiteral("product.edit.steps.basic_info"), QStringLiteral("product.edit.steps.inventory"),
            QStringLiteral("product.edit.steps.shipping"), QStringLiteral("product.edit.steps.additional"),
            QStringLiteral("product.edit.steps.review")};
}

// Returns the translation key of the first broken rule, or nothing when the step may be left. The
// key is translated only when the banner is filled, so the message can follow a change of
// language. Steps after the first have no rules here.
std::optional<QString> ProductCreateContent::validateStep(int step, const Json &data, const QList<PickedFile> &images) {
    if (step != 0) return std::nullopt;
    for (const auto &rule : create_page::kStep0Rules)
        if (rule.fails(data, images)) return QString::fromLatin1(rule.messageKey);
    return std::nullopt;
}

// Unlike validateStep, this does not stop at the first failure: each broken rule adds its tag, so
// the step can mark several fields at once.
CreateFieldErrors ProductCreateContent::step0FieldErrors(const ProductCreateState &state) {
    const QList<PickedFile> images = state.images();
    CreateFieldErrors tags;
    for (const auto &rule : create_page::kStep0Rules)
        if (rule.fails(state.data(), images)) tags.insert(QString::fromLatin1(rule.tag));
    return tags;
}

// Stricter than the price rule of Next: only a number above 0 offers the save.
bool ProductCreateContent::canCreateNow(const ProductCreateState &state) {
    // Decides whether the app bar offers Save. A price held as the text "5" passes the rule of
    // Next but not positiveNumber, so Save stays hidden.
    const Json &data = state.data();
    const QList<PickedFile> images = state.images();
    if (create_page::nameMissing(data, images) || create_page::imagesMissing(data, images)) return false;
    if (!create_page::variantsOn(data) && !create_page::positiveNumber(create_page::entryOf(data, "selling_price")))
        return false;
    return hasPrimaryCategory(data);
}

// --- ProductCreateContent ---

ProductCreateContent::ProductCreateContent(std::shared_ptr<ProductCreateBloc> bloc, std::function<void(QVariant)> leave,
                                           QWidget *parent)
    : QWidget(parent), bloc_(std::move(bloc)), leave_(std::move(leave)), baseline_(bloc_->state().data()) {
    setObjectName(QStringLiteral("ProductCreateContent"));
    const AppColorScheme &colors = create_look::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("create_save"));
    save_->setCursor(Qt::PointingHandCursor);
    save_->setStyleSheet(
        QStringLiteral("QPushButton#create_save { background: transparent; border: 1px solid %1; border-radius: 8px;"
                       " padding: 0px; min-height: 0px; }"
                       "QPushButton#create_save:hover { background: %2; }")
            .arg(create_look::css(create_look::tint(colors.onPrimary, 0.7)),
                 create_look::css(create_look::tint(colors.onPrimary, 0.12))));
    auto *saveRow = new QHBoxLayout(save_);
    saveRow->setContentsMargins(18, 8, 18, 8);
    saveLabel_ = new QLabel(save_);
    saveLabel_->setObjectName(QStringLiteral("create_save_label"));
    saveLabel_->setAlignment(Qt::AlignCenter);
    // The label covers the button, so without this it would take the clicks meant for the button.
    saveLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Over the label, which keeps the button's width while the spinner shows.
    saveSpinner_ = new BusySpinner(18, colors.onPrimary, save_);
    saveSpinner_->setObjectName(QStringLiteral("create_save_spinner"));
    saveSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveSpinner_->hide();
    saveRow->addWidget(saveLabel_, 1);
    auto *saveBox = new QWidget;
    auto *saveBoxRow = new QHBoxLayout(saveBox);
    saveBoxRow->setContentsMargins(0, 0, 12, 0);
    saveBoxRow->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, [this] { submit(); });

    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("create_step_counter"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setContentsMargins(0, 0, 0, 8);
    counter_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px;")
                                .arg(create_look::css(create_look::tint(colors.onPrimary, 0.85))));
    appBar_ = new CustomAppBar(i18n(QStringLiteral("product.create.title")), {saveBox}, counter_, this);
    appBar_->setObjectName(QStringLiteral("create_app_bar"));
    // The leading button is the wizard's own Back: it leaves only from the first step.
    QToolButton *leading = appBar_->backButton();
    // Drops the bar's own click handler; otherwise one click would run both that and goBack().
    disconnect(leading, &QToolButton::clicked, appBar_, nullptr);
    connect(leading, &QToolButton::clicked, this, [this] { goBack(); });
    column->addWidget(appBar_);

    progress_ = new CreateStepProgressBar(
        stepTitleKeys(), create_page::stepIcons(), [this](int index) { goToEarlierStep(index); }, this);
    column->addWidget(progress_);

    draftLine_ = new QProgressBar(this);
    draftLine_->setObjectName(QStringLiteral("create_draft_loading"));
    // An equal minimum and maximum make the bar a moving busy line without a percentage.
    draftLine_->setRange(0, 0);
    draftLine_->setTextVisible(false);
    draftLine_->setFixedHeight(3);
    // Like the banner: the draft's loading line comes and goes without moving the form.
    QSizePolicy linePolicy = draftLine_->sizePolicy();
    linePolicy.setRetainSizeWhenHidden(true);
    draftLine_->setSizePolicy(linePolicy);
    draftLine_->hide();
    column->addWidget(draftLine_);

    // Its place is kept while it is hidden: a message never moves the form under the pointer.
    banner_ = new StepErrorBanner(this);
    QSizePolicy bannerPolicy = banner_->sizePolicy();
    bannerPolicy.setRetainSizeWhenHidden(true);
    banner_->setSizePolicy(bannerPolicy);
    banner_->setFixedHeight(StepErrorBanner::kHeight);
    banner_->hide();
    column->addWidget(banner_);

    stepArea_ = new create_page::CreateStepArea([this] { placeStep(); }, this);
    stepArea_->setObjectName(QStringLiteral("create_step_area"));
    // Given a parent but no layout on purpose: placeStep sets its geometry by hand, and a layout
    // would undo the sideways offset of the slide.
    scroll_ = new QScrollArea(stepArea_);
    scroll_->setObjectName(QStringLiteral("create_step_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(stepArea_, 1);

    // One animation from 0 to 1 drives both the slide and the fade of a new step; showStep starts
    // it.
    switch_ = new QVariantAnimation(this);
    switch_->setDuration(kSwitchMs);
    switch_->setStartValue(0.0);
    switch_->setEndValue(1.0);
    switch_->setEasingCurve(QEasingCurve::OutCubic);
    connect(switch_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double shown = value.toDouble();
        // The offset shrinks as the step appears: at 0 it is 24 pixels, at 0.5 it is 12, and at 1
        // the step is in place.
        slide_ = int(std::lround((1.0 - shown) * create_page::kSlideFrom));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(scroll_->graphicsEffect())) fade->setOpacity(shown);
        placeStep();
    });
    connect(switch_, &QVariantAnimation::finished, this, [this] {
        slide_ = 0;
        // The scroll area owns the effect, so this also deletes it. From here on the step is
        // painted directly again.
        scroll_->setGraphicsEffect(nullptr);
        placeStep();
    });

    nav_ = new CreateNavBar(
        stepTitleKeys(), [this] { goBack(); }, [this] { next(); }, this);
    column->addWidget(nav_);

    bloc_->listen(this, [this](const ProductCreateState &previous, const ProductCreateState &current) {
        onState(previous, current);
    });
    // The first render is called by hand, so that the step for the state the bloc already holds is
    // built without waiting for a change.
    render(bloc_->state());
}

void ProductCreateContent::onState(const ProductCreateState &previous, const ProductCreateState &current) {
    // A resumed draft is what was kept, not what was typed here.
    if (previous.isDraftLoading && !current.isDraftLoading) baseline_ = current.data();
    render(current);
    // Compared before anything is sent: a message sent from here publishes a newer state first.
    const ProductCreateStatus status = current.status;
    const bool newStatus = status != previous.status;
    // Empty when the message did not change, so an unrelated state does not show the same message
    // twice. A change to no message is empty as well.
    const std::optional<QString> media =
        current.mediaMessage != previous.mediaMessage ? current.mediaMessage : std::nullopt;
    const std::optional<QString> analysis =
        current.analysisMessage != previous.analysisMessage ? current.analysisMessage : std::nullopt;
    const std::optional<QString> failure = current.errorMessage;
    if (media) {
        // The kind of message is told from its text: the word "failed" in any casing makes it an
        // error, and anything else is shown as information.
        if (media->toLower().contains(QLatin1String("failed")))
            AppMessage::error(this, *media);
        else
            AppMessage::info(this, *media);
    }
    if (analysis) {
        AppMessage::success(this, *analysis);
        bloc_->add(pce::AnalysisMessageCleared{});
    }
    if (current.discard != previous.discard && current.discard == DraftDiscard::failed)
        AppMessage::error(this, i18n(QStringLiteral("product.create.discard_failed"),
                                     {{QStringLiteral("reason"), current.discardFailure.value_or(QString())}}));
    // Waits for the draft to be discarded before leaving. left_ is set before the call, so that
    // nothing reached from leave_ can leave a second time, and the return keeps the rest from
    // running once the wizard is on its way out.
    if (current.discard != previous.discard && current.discard == DraftDiscard::done && !left_ && leave_) {
        left_ = true;
        leave_(QVariant());
        return;
    }
    // Success and failure are acted on only when the status has just changed, so a later state
    // with the same status does not repeat the message.
    if (!newStatus) return;
    if (status == ProductCreateStatus::success) {
        AppMessage::success(this, i18n(QStringLiteral("product.create.success")));
        if (!left_) {
            left_ = true;
            // The list shows what was made first, as the server answered it.
            if (leave_) leave_(current.createdProduct ? QVariant::fromValue(*current.createdProduct) : QVariant());
        }
    } else if (status == ProductCreateStatus::failure) {
        AppMessage::error(this, failure.value_or(i18n(QStringLiteral("product.create.failure"))));
    }
}

// May be called any number of times with the same state: the step is rebuilt, and the costly
// styles set, only when something they depend on has changed.
void ProductCreateContent::render(const ProductCreateState &state) {
    renderAppBar(state);
    progress_->setCurrentStep(state.currentStep);
    draftLine_->setVisible(state.isDraftLoading);
    if (state.currentStep == 0 && (stepError_ || !fieldErrors_.isEmpty())) {
        // A refused Next's words follow what the step holds now: pictures uploaded since take
        // the picture's message away, and a field that now passes loses its mark.
        if (stepError_) stepError_ = validateStep(0, state.data(), state.images());
        const CreateFieldErrors failing = step0FieldErrors(state);
        // Keeps the marks that are both shown and still failing, and adds none. With name and
        // price marked and price and category failing now, only price stays marked; category waits
        // for the next refused Next.
        CreateFieldErrors kept;
        for (const QString &tag : fieldErrors_)
            if (failing.contains(tag)) kept.insert(tag);
        fieldErrors_ = std::move(kept);
    }
    banner_->setVisible(stepError_.has_value());
    if (stepError_) banner_->setMessage(i18n(*stepError_));
    // Must come before step_->render: it may replace step_, and the new widget needs this state
    // too.
    showStep(state.currentStep);
    if (step_) step_->render(state, fieldErrors_);
    nav_->render(state.currentStep, state.status == ProductCreateStatus::loading, state.uploadProgress);
}

void ProductCreateContent::renderAppBar(const ProductCreateState &state) {
    const int step = state.currentStep;
    const bool busy = state.status == ProductCreateStatus::loading;
    saveLabel_->setText(i18n(QStringLiteral("common.save")));
    // The property remembers the last look. It is unset on the first call, which forces the first
    // style; after that the style sheet is set only when busy changes.
    if (saveLabel_->property("busy").isNull() || saveLabel_->property("busy").toBool() != busy) {
        // The label keeps its place under the spinner, so the button keeps its width.
        saveLabel_->setProperty("busy", busy);
        const QColor ink = busy ? QColor(Qt::transparent) : create_look::colors().onPrimary;
        saveLabel_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; font-weight: 700;").arg(create_look::css(ink)));
    }
    create_look::fitToContent(save_);
    save_->setEnabled(!busy);
    saveSpinner_->setVisible(busy);

    const QString title = step == 0 ? i18n(QStringLiteral("product.create.title"))
                                    : i18n(QStringLiteral("product.create.header"),
                                           {{QStringLiteral("step"), i18n(stepTitleKeys().value(step))}});
    const bool offered = canCreateNow(state);
    // Has to be worked out before setVisible. A hidden button that is now offered, or a shown one
    // that no longer is, means the bar must place its actions again even if the title stays the
    // same.
    const bool relayout = appBar_->titleLabel()->text() != title || save_->isHidden() == offered;
    save_->setVisible(offered);
    // The bar places its title and actions only when its title is set.
    if (relayout) appBar_->setTitle(title);
    // The spinner is in no layout, so it is centred by hand once the bar has settled the button's
    // size. With a button 100 wide and a spinner 18 wide, x is 41.
    saveSpinner_->move((save_->width() - saveSpinner_->width()) / 2, (save_->height() - saveSpinner_->height()) / 2);
    // Steps count from 0 inside and from 1 on screen, so step 0 reads as 1. The total is written
    // out here, apart from kStepCount, and has to change along with it.
    counter_->setText(i18n(QStringLiteral("product.create.step_counter"),
                           {{QStringLiteral("current"), step + 1}, {QStringLiteral("total"), QStringLiteral("5")}}));

    QToolButton *leading = appBar_->backButton();
    const bool first = step == 0;
    // Works like the busy property above: unset means the first call, and later calls touch the
    // button only when the wizard enters or leaves the first step.
    if (leading->property("wizardFirst").isNull() || leading->property("wizardFirst").toBool() != first) {
        // The usual chevron at the first step, an arrow that goes one step back later.
        leading->setProperty("wizardFirst", first);
        leading->setProperty("iconFamily", first ? iconFontFamily() : materialIconFontFamily());
        const QString chevron = iconFontFamily().isEmpty() ? QStringLiteral("‹") : QString(icon_glyph::chevronLeft);
        leading->setText(first ? chevron : create_look::glyphText(create_look::glyph::back));
        leading->setToolTip(i18n(first ? QStringLiteral("common.close") : QStringLiteral("common.back")));
        leading->update();
    }
}

// Each callback holds a guarded pointer and does nothing once the wizard is gone. Only step 0 gets
// updateStep0, because only its fields carry marks that an edit can clear.
CreateStepCallbacks ProductCreateContent::stepCallbacks(int step) {
    QPointer<ProductCreateContent> self(this);
    CreateStepCallbacks callbacks;
    if (step == 0)
        callbacks.onUpdate = [self](const QString &key, const Json &value) {
            if (self) self->updateStep0(key, value);
        };
    else
        callbacks.onUpdate = [self](const QString &key, const Json &value) {
            if (self) self->update(key, value);
        };
    callbacks.send = [self](ProductCreateEvent event) {
        if (self) self->bloc_->add(std::move(event));
    };
    callbacks.pickAnalysisPhoto = [self] {
        if (self) self->pickAnalysisPhoto();
    };
    callbacks.addProductImages = [self] {
        if (self) self->addProductImages();
    };
    callbacks.removeImage = [self](int index) {
        if (self) self->bloc_->add(pce::ImageRemoved{index});
    };
    callbacks.analyse = [self] {
        if (self) self->analyse();
    };
    callbacks.retryUpload = [self](int index) {
        if (self) self->retryUpload(index);
    };
    return callbacks;
}

// The step is made without a parent; the holder's layout in showStep adopts it. A number outside 0
// to 4 gives null, which showStep replaces with an empty widget.
CreateStep *ProductCreateContent::buildStep(int step) {
    CreateStepCallbacks callbacks = stepCallbacks(step);
    switch (step) {
    case 0: return new BasicInfoStep(std::move(callbacks));
    case 1: return new InventoryStep(std::move(callbacks));
    case 2: return new ShippingStep(std::move(callbacks));
    case 3: return new AdditionalInfoStep(std::move(callbacks));
    case 4: return new ReviewStep(std::move(callbacks));
    default: return nullptr;
    }
}

void ProductCreateContent::showStep(int step) {
    // Lets render() call this for each state: the widget, with its focus and scroll position,
    // survives as long as the step number stays the same.
    if (step == shownStep_) return;
    // A negative shownStep_ means that nothing was shown yet, and the first step appears without
    // the animation.
    const bool first = shownStep_ < 0;
    shownStep_ = step;
    // The old step may be the one whose action moved the wizard: it goes once that has returned.
    if (QWidget *old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("create_step_holder"));
    // The row holds exactly three items: margin, step, margin. placeStep and stepContentWidth rely
    // on that count and on the step being at index 1.
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(0);
    step_ = buildStep(step);
    if (step_) {
        step_->setObjectName(QStringLiteral("create_step_%1").arg(step));
        row->addWidget(step_, 1);
        new create_page::StepScrollAnchor(scroll_, step_);
    } else {
        row->addWidget(new QWidget(holder), 1);
    }
    row->addStretch(0);
    scroll_->setWidget(holder);
    if (first) {
        placeStep();
        return;
    }
    // A quick second change cuts the running animation short. Its fade effect is deleted when
    // setGraphicsEffect installs the new one.
    switch_->stop();
    auto *fade = new QGraphicsOpacityEffect(scroll_);
    fade->setOpacity(0.0);
    scroll_->setGraphicsEffect(fade);
    // The start position is set before the animation starts, so the new step does not flash at its
    // final place first.
    slide_ = create_page::kSlideFrom;
    placeStep();
    switch_->start();
}

void ProductCreateContent::placeStep() {
    // Measured on the whole window, not on the step area, so the layout switches at one window
    // width wherever the wizard is placed.
    const bool wide = window()->width() >= kWideFrom;
    if (auto *row = scroll_->widget() ? qobject_cast<QHBoxLayout *>(scroll_->widget()->layout()) : nullptr;
        row && row->count() == 3) {
        // Wide: the step keeps at most its width, centred between two equal margins.
        row->setStretch(0, wide ? 1 : 0);
        // The large share gives the step nearly all the width until it meets its maximum; what is
        // left is then split evenly. If the maximum were 1000 in an area 1500 wide, each margin
        // would get 250.
        row->setStretch(1, wide ? 1000 : 1);
        row->setStretch(2, wide ? 1 : 0);
        if (QWidget *content = row->itemAt(1)->widget())
            content->setMaximumWidth(wide ? kMaxContentWidth : QWIDGETSIZE_MAX);
    }
    // The width stays that of the area while the slide moves the left edge, so the step does not
    // reflow during the animation; the part beyond the right edge is clipped.
    scroll_->setGeometry(slide_, 0, stepArea_->width(), stepArea_->height());
}

// The width of the step itself without the side margins, or 0 while no step is laid out.
int ProductCreateContent::stepContentWidth() const {
    if (!scroll_->widget()) return 0;
    auto *row = qobject_cast<QHBoxLayout *>(scroll_->widget()->layout());
    QWidget *content = row && row->count() == 3 ? row->itemAt(1)->widget() : nullptr;
    return content ? content->width() : 0;
}

void ProductCreateContent::redraw() { render(bloc_->state()); }

void ProductCreateContent::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeStep();
}

void ProductCreateContent::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && bloc_) redraw();
}

void ProductCreateContent::setStepError(std::optional<QString> message) {
    // The same message again changes nothing. Callers that also changed the field marks must
    // therefore redraw on their own, as next() does.
    if (stepError_ == message) return;
    stepError_ = std::move(message);
    banner_->setVisible(stepError_.has_value());
    if (stepError_) banner_->setMessage(i18n(*stepError_));
}

// The step learns of the cleared mark through redraw(), which passes the smaller set to its
// render.
void ProductCreateContent::dropFieldError(const QString &tag) {
    if (!fieldErrors_.contains(tag)) return;
    CreateFieldErrors fewer = fieldErrors_;
    fewer.remove(tag);
    fieldErrors_ = std::move(fewer);
    redraw();
}

// Any edit withdraws the banner's message first, then sends a patch that holds just the one
// changed key.
void ProductCreateContent::update(const QString &key, const Json &value) {
    setStepError(std::nullopt);
    Json patch = Json::object();
    patch[json::str(key)] = value;
    bloc_->add(pce::DataUpdated{JsonValue(std::move(patch))});
}

// A mark goes only when the new value would pass: a price of 1.5 clears it, while 0 or a name of
// spaces leaves it. Data keys and tags differ, as in selling_price and price. The images mark is
// cleared in chooseImageSource instead.
void ProductCreateContent::updateStep0(const QString &key, const Json &value) {
    update(key, value);
    if (key == QLatin1String("name") && !create_page::trimmedText(value).isEmpty())
        dropFieldError(QStringLiteral("name"));
    else if (key == QLatin1String("selling_price") && create_page::positiveNumber(value))
        dropFieldError(QStringLiteral("price"));
    else if (key == QLatin1String("primary_category_id") && !create_page::trimmedText(value).isEmpty())
        dropFieldError(QStringLiteral("category"));
}

void ProductCreateContent::goBack() {
    const int step = bloc_->state().currentStep;
    if (step <= 0) {
        if (left_ || !leave_) return;
        // baseline_ is the data the wizard opened with, or the resumed draft once it has loaded.
        // With nothing changed since then, the wizard closes without a question.
        if (bloc_->state().data() != baseline_) {
            askBeforeLeaving();
            return;
        }
        left_ = true;
        leave_(QVariant());
        return;
    }
    setStepError(std::nullopt);
    bloc_->add(pce::StepChanged{step - 1});
}

void ProductCreateContent::askBeforeLeaving() {
    // Repeated presses of Back while the question is open must not open a second one.
    if (asking_) return;
    asking_ = true;
    // The lambda captures nothing on purpose. It is gone when this function returns, while the
    // coroutine goes on; a parameter is copied into the coroutine's frame and stays valid, and a
    // capture would not.
    auto run = [](QPointer<ProductCreateContent> self) -> QCoro::Task<> {
        QPointer<ModalSheet> question = askBeforeAction(self, {.title = i18n(QStringLiteral("product.detail.discard.title")),
                                                               .message = i18n(QStringLiteral("product.detail.discard.message")),
                                                               .confirmText = i18n(QStringLiteral("product.edit.discard")),
                                                               .destructive = true,
                                                               .cancelText = i18n(QStringLiteral("product.detail.discard.keep_editing"))});
        // Without a dialog the answer counts as keep editing, so nothing is discarded unasked.
        bool discard = false;
        if (question) {
            auto answering = question->result();
            discard = (co_await std::move(answering)).toBool();
        }
        // The wizard may have been destroyed while the question was open, so the pointer is tested
        // before any member is touched.
        if (!self) co_return;
        self->asking_ = false;
        // left_ is read again because the wizard may have left during the wait, for example when a
        // running save succeeded.
        if (!discard || self->left_ || !self->leave_) co_return;
        // The wizard leaves once the draft let go of what it was given (onState).
        self->bloc_->add(pce::Discarded{});
    };
    detached(run(QPointer<ProductCreateContent>(this)), create_page::kPageLog);
}

bool ProductCreateContent::typedNumbersReadable() {
    // A price typed that is no number is stored as none: it must stop the wizard, not vanish.
    bool readable = true;
    // Goes through every input instead of stopping at the first bad one, so check() runs on each.
    // A replaced step is no longer a child at this point, so its inputs are not asked.
    for (NumberInput *input : findChildren<NumberInput *>())
        if (!input->check()) readable = false;
    return readable;
}

void ProductCreateContent::next() {
    const ProductCreateState &state = bloc_->state();
    // While a save is running, Next does nothing; otherwise a second press on the last step would
    // submit again.
    if (state.status == ProductCreateStatus::loading) return;
    if (!typedNumbersReadable()) return;
    const int step = state.currentStep;
    // Steps count from 0, so kStepCount - 1 is the last one, and there Next submits instead of
    // moving on.
    if (step >= kStepCount - 1) {
        bloc_->add(pce::Submitted{});
        return;
    }
    const std::optional<QString> failure = validateStep(step, state.data(), state.images());
    if (!failure) {
        setStepError(std::nullopt);
        bloc_->add(pce::StepChanged{step + 1});
        return;
    }
    setStepError(failure);
    if (step == 0) fieldErrors_ = step0FieldErrors(state);
    // Needed even after setStepError, which returns early when the message is the same and does
    // not hand the field marks to the step.
    redraw();
}

// Save can be pressed from any step and sends the product as it stands. The rules of step 0 are
// not run here: the button is offered only while canCreateNow holds.
void ProductCreateContent::submit() {
    if (!typedNumbersReadable()) return;
    if (bloc_->state().status != ProductCreateStatus::loading) bloc_->add(pce::Submitted{});
}

void ProductCreateContent::goToEarlierStep(int index) {
    // The step bar leads only backwards. At step 3, index 1 moves there, while 3 and 4 do nothing,
    // so the checks in next() cannot be skipped.
    if (index >= bloc_->state().currentStep || index < 0) return;
    setStepError(std::nullopt);
    bloc_->add(pce::StepChanged{index});
}

void ProductCreateContent::pickAnalysisPhoto() {
    chooseImageSource([](PickerSource source) -> ProductCreateEvent { return pce::ImagePicked{source}; });
}

void ProductCreateContent::addProductImages() {
    chooseImageSource([](PickerSource source) -> ProductCreateEvent { return pce::MediaImagesPicked{source}; });
}

// Shared by both ways of picking pictures, which differ only in the event that eventFor makes from
// the chosen source. The choice arrives later, so the wizard is held by a guarded pointer.
void ProductCreateContent::chooseImageSource(std::function<ProductCreateEvent(PickerSource)> eventFor) {
    QPointer<ProductCreateContent> self(this);
    detached(showImageSourceModal(this,
                                  [self, eventFor](PickerSource source) {
                                      if (self) {
                                          self->bloc_->add(eventFor(source));
                                          self->dropFieldError(QStringLiteral("images"));
                                      }
                                      return create_page::sentAlready();
                                  }),
             create_page::kPageLog);
}

void ProductCreateContent::analyse() {
    const Json raw = bloc_->state().imagesRaw();
    if (!raw.is_array() || raw.empty()) return;
    // Only the first image is analysed. If that entry cannot be read as a picked file, nothing is
    // sent.
    if (const auto file = pickedFileFromJson(raw.front())) bloc_->add(pce::AnalyzeImageRequested{*file});
}

void ProductCreateContent::retryUpload(int index) {
    const Json raw = bloc_->state().imagesRaw();
    // The index counts positions in the raw list, so it is checked against that list's size before
    // at(), which throws when out of range.
    if (!raw.is_array() || index < 0 || index >= int(raw.size())) return;
    const auto file = pickedFileFromJson(raw.at(size_t(index)));
    if (!file) return;
    // The first image is the cover and is sent with the flag set; the others go as gallery images
    // without a flag. The index travels along so that the upload refers to the same place in the
    // list.
    const bool cover = index == 0;
    bloc_->add(pce::MediaChunkedUploadRequested{*file, cover ? QStringLiteral("cover") : QStringLiteral("gallery"),
                                                cover ? std::optional<bool>(true) : std::nullopt, index});
}

// --- ProductCreatePage ---

ProductCreatePage::ProductCreatePage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductCreatePage"));
    bloc_ = sl.maybeGet<ProductCreateBloc>();
    // Without the bloc the page shows only the missing-service notice, and content_ is not
    // created. The key and mouse handlers and the destructor test for this.
    if (!bloc_) {
        showMissingService(this, i18n(QStringLiteral("product.create.title")), create_page::kPageLog);
        return;
    }
    HolderScope::provide<ProductCreateBloc>(this, bloc_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<ProductCreatePage> self(this);
    content_ = new ProductCreateContent(
        bloc_,
        [self](QVariant result) {
            if (self) self->leave(std::move(result));
        },
        this);
    layout->addWidget(content_);
    // Only a seller of a store has a draft to resume.
    const auto auth = sl.maybeGet<AuthService>();
    const auto user = auth ? auth->currentUser() : std::nullopt;
    // Sent after the content was built, since its listener must be in place to see the draft's
    // loading begin and end.
    if (user && user->storeId) bloc_->add(pce::CheckDrafts{});
}

ProductCreatePage::~ProductCreatePage() {
    if (bloc_) bloc_->close();
    // Covers a page destroyed without leave(), for instance by its parent: the listener still
    // hears one closedWith, here with an empty result.
    if (!told_) {
        told_ = true;
        Q_EMIT closedWith(result_);
    }
}

void ProductCreatePage::leave(QVariant result) {
    result_ = std::move(result);
    if (!told_) {
        // Set before the signal, so that a slot which closes or deletes the page does not make it
        // report twice.
        told_ = true;
        Q_EMIT closedWith(result_);
    }
    // Comes last because the page may be on its way out after this; nothing may follow that
    // touches its members.
    if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
}

void ProductCreatePage::keyPressEvent(QKeyEvent *event) {
    const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                      event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back && content_) {
        event->accept();
        // A held key is swallowed but acts once. Otherwise keeping Escape down would run back
        // through several steps and on to leaving.
        if (!event->isAutoRepeat()) content_->goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProductCreatePage::mousePressEvent(QMouseEvent *event) {
    // The mouse's back button follows the same path as the keys; without content the event goes to
    // the base class.
    if (event->button() == Qt::BackButton && content_) {
        event->accept();
        content_->goBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace product

#include "moc_product_create_page.cpp"
