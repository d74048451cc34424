/*
 * Turns the product creation state into one card: a pick button while there is no photo, otherwise
 * a preview with replace and remove buttons, and below them the progress, error and details of the
 * analysis. Visibility is settled in render, so the card needs a first render after construction.
 * The click handlers change no widget; they go out through the callbacks, and the card changes
 * when a new state is rendered. The last rendered state is kept to skip needless redraws of the
 * analysis part, to redraw after a language change and to repeat a failed analysis.
 */
#include "feature/product/presentation/create/analysis_photo_card.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/retranslate.h"
#include "feature/product/presentation/create/analysis_display.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "shared/picked_file.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace photo_card_detail {

namespace pce = product_create_event;

// Width over height, used by heightForWidth.
constexpr double kPhotoAspect = 1.6;
constexpr int kPhotoRadius = 12;

// A flat button whose contents are laid out labels.
QPushButton *photoCardButton(const QString &name, const QColor &color, QWidget *parent) {
    // The button has no text of its own; callers lay out labels on it. Its style sheet also
    // reaches those labels, and they turn grey with it because disabling a button disables its
    // children. The name doubles as the selector, so it has to be a valid style sheet id.
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // A button's size hint ignores a layout placed on it, so the height is set explicitly.
    button->setMinimumHeight(36);
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: transparent; border: 1px solid %2; border-radius: 10px; }"
                                         "QPushButton#%1:disabled { border-color: %3; }"
                                         "QLabel { color: %2; background: transparent; font-weight: 600; }"
                                         "QLabel:disabled { color: %3; }")
                              .arg(name, color.name(), AppColorScheme::light().outlineVariant.name()));
    return button;
}

// Compares just the fields from which render draws the checklist, the error strip and the details
// card. A further field shown in those sections must be added here, or its changes would not be
// drawn.
bool sameAnalysisView(const ProductCreateState &a, const ProductCreateState &b) {
    return a.isAnalyzing == b.isAnalyzing && a.analysisResult == b.analysisResult && a.analysisError == b.analysisError &&
           a.analysisProgress == b.analysisProgress;
}

} // namespace photo_card_detail

using namespace photo_card_detail;

// ---- AnalysisPhotoPreview -----------------------------------------------------------------------

AnalysisPhotoPreview::AnalysisPhotoPreview(JsonValue photo, std::function<void()> onRetry, QWidget *parent)
    : MediaPreview(std::move(photo), {kPhotoRadius, QStringLiteral("common.uploaded"), true, 11, std::move(onRetry)}, parent) {
    setObjectName(QStringLiteral("analysis_photo_preview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth, so the preview keeps its shape as the card is resized.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A width of 480 gives 480 / 1.6 = 300; other results are rounded to the nearest pixel.
int AnalysisPhotoPreview::heightForWidth(int width) const { return int(std::lround(width / kPhotoAspect)); }

QSize AnalysisPhotoPreview::sizeHint() const { return {480, heightForWidth(480)}; }

// ---- AnalysisPhotoCard --------------------------------------------------------------------------

AnalysisPhotoCard::AnalysisPhotoCard(CreateStepCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("AnalysisPhotoCard"));
    const AppColorScheme c = AppColorScheme::light();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new CreateCard(i18n(QStringLiteral("product.create.ai_photo.title")), create_glyph::camera,
                           i18n(QStringLiteral("product.create.ai_photo.subtitle")), this);
    outer->addWidget(card_);

    empty_ = new QPushButton(card_);
    empty_->setObjectName(QStringLiteral("analysis_photo_empty"));
    empty_->setCursor(Qt::PointingHandCursor);
    empty_->setFixedHeight(160);
    empty_->setStyleSheet(QStringLiteral("QPushButton#analysis_photo_empty { background: %1; border: 1px dashed %2; border-radius: 12px; }"
                                         "QLabel { background: transparent; border: none; }")
                              .arg(c.surfaceContainerLow.name(), c.primary.name()));
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setAlignment(Qt::AlignCenter);
    emptyColumn->setSpacing(6);
    auto *badge = createGlyphLabel(create_glyph::addPhoto, c.primary, 30, empty_);
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 28px; }").arg(c.primaryContainer.name()));
    emptyColumn->addWidget(badge, 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setObjectName(QStringLiteral("analysis_photo_empty_title"));
    emptyTitle_->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; font-size: 14px; color: %1; }").arg(c.onSurface.name()));
    // The labels let the mouse through, so that a click on the text still presses the button.
    emptyTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(empty_);
    hint->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(c.onSurfaceVariant.name()));
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTranslatedText(hint, QStringLiteral("product.create.ai_photo.tap_hint"));
    emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
    connect(empty_, &QPushButton::clicked, this, [this] {
        if (analyzing_) return;
        // The local copy keeps the callable alive for the whole call, even if that call leads to
        // this card being deleted. An unset callback is skipped, since calling an empty
        // std::function throws.
        auto pick = callbacks_.pickAnalysisPhoto;
        if (pick) pick();
    });
    card_->addControl(empty_);

    previewBox_ = new QWidget(card_);
    // Holds only the buttons for now; render inserts the preview above them once there is a photo.
    auto *previewColumn = new QVBoxLayout(previewBox_);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    replace_ = photoCardButton(QStringLiteral("analysis_photo_replace"), c.primary, previewBox_);
    {
        auto *row = new QHBoxLayout(replace_);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        row->addStretch(1);
        auto *icon = createGlyphLabel(create_glyph::swap, c.primary, 18, replace_);
        // render finds this label and the text by object name and uses them without a null check,
        // so a rename has to be made in both places.
        icon->setObjectName(QStringLiteral("replace_icon"));
        row->addWidget(icon);
        // Sits beside the swap icon; render shows one of the two, depending on whether an analysis
        // runs.
        replaceSpinner_ = new BusySpinner(14, c.primary, replace_);
        row->addWidget(replaceSpinner_);
        auto *text = new QLabel(replace_);
        text->setObjectName(QStringLiteral("replace_text"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text);
        row->addStretch(1);
    }
    // Same request as the empty button. No check for a running analysis is needed, because render
    // disables this button meanwhile.
    connect(replace_, &QPushButton::clicked, this, [this] {
        auto pick = callbacks_.pickAnalysisPhoto;
        if (pick) pick();
    });
    buttons->addWidget(replace_, 1);
    remove_ = photoCardButton(QStringLiteral("analysis_photo_remove"), c.error, previewBox_);
    {
        auto *row = new QHBoxLayout(remove_);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(createGlyphLabel(create_glyph::deleteBin, c.error, 18, remove_));
        auto *text = new QLabel(remove_);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTranslatedText(text, QStringLiteral("common.remove"));
        row->addWidget(text);
        row->addStretch(1);
    }
    connect(remove_, &QPushButton::clicked, this, [this] {
        auto send = callbacks_.send;
        // Only reports the wish to remove; the preview goes when a state without a photo is
        // rendered.
        if (send) send(pce::AnalysisDismissed{});
    });
    buttons->addWidget(remove_, 1);
    previewColumn->addLayout(buttons);
    card_->addControl(previewBox_);

    checklist_ = new AnalysisProgressChecklist(card_);
    card_->addControl(checklist_);

    errorStrip_ = new QFrame(card_);
    errorStrip_->setObjectName(QStringLiteral("analysis_error_strip"));
    errorStrip_->setStyleSheet(QStringLiteral("QFrame#analysis_error_strip { background: %1; border-radius: 10px; }"
                                              "QLabel { color: %2; background: transparent; }")
                                   .arg(c.errorContainer.name(), c.onErrorContainer.name()));
    auto *strip = new QHBoxLayout(errorStrip_);
    strip->setContentsMargins(12, 6, 6, 6);
    strip->setSpacing(8);
    strip->addWidget(createGlyphLabel(create_glyph::errorOutline, c.error, 18, errorStrip_));
    errorLabel_ = new QLabel(errorStrip_);
    errorLabel_->setObjectName(QStringLiteral("analysis_error_text"));
    errorLabel_->setWordWrap(true);
    strip->addWidget(errorLabel_, 1);
    retry_ = new QPushButton(errorStrip_);
    retry_->setObjectName(QStringLiteral("analysis_retry"));
    retry_->setProperty("variant", QStringLiteral("text"));
    retry_->setCursor(Qt::PointingHandCursor);
    setTranslatedText(retry_, QStringLiteral("common.retry"));
    connect(retry_, &QPushButton::clicked, this, [this] { retryAnalysis(); });
    strip->addWidget(retry_);
    card_->addControl(errorStrip_);

    onLanguageChange(this, [this] {
        if (shown_) {
            // Copied out because render needs a state that survives the reset. Clearing shown_
            // makes render treat this as a first draw, so the analysis part is redrawn although
            // nothing in the state changed. Before the first render there is nothing to redo.
            const ProductCreateState state = *shown_;
            shown_.reset();
            render(state, {});
        }
    });
}

// Picks the photo to preview: the file chosen for the analysis if it is a valid picked file, else
// the first product image. No value means neither exists, which brings up the empty button.
std::optional<Json> AnalysisPhotoCard::analysisPhoto(const ProductCreateState &state) {
    const Json &data = state.data();
    if (const auto it = data.find("analysis_image_file"); it != data.end() && isPickedFile(*it)) return *it;
    const Json images = state.imagesRaw();
    if (!images.empty()) return images.front();
    return std::nullopt;
}

// Brings all widgets in line with the state. The photo part is updated on every call, the analysis
// part only when its own fields changed. The field errors are not used.
void AnalysisPhotoCard::render(const ProductCreateState &state, const CreateFieldErrors &) {
    const std::optional<Json> photo = analysisPhoto(state);
    // Remembered for the click handlers, which run between renders.
    analyzing_ = state.isAnalyzing;

    empty_->setVisible(!photo);
    empty_->setEnabled(!analyzing_);
    emptyTitle_->setText(i18n(analyzing_ ? QStringLiteral("product.create.ai_photo.analyzing")
                                         : QStringLiteral("product.create.ai_photo.add_photo")));
    previewBox_->setVisible(photo.has_value());
    if (photo) {
        // The preview is rebuilt only for a different photo, so upload ticks reuse the widget and
        // just update it below.
        if (!preview_ || preview_->photo() != *photo) {
            // Later: the redraw may come from a click inside the old preview.
            if (preview_) {
                // Hidden right away, because deleteLater waits for the event loop and the old
                // preview would otherwise stand beside the new one until then.
                preview_->hide();
                preview_->deleteLater();
            }
            // The lambda holds its own copy of the callback and not this card, so it does not
            // depend on the card's lifetime.
            auto retryUpload = callbacks_.retryUpload;
            preview_ = new AnalysisPhotoPreview(*photo, [retryUpload] { if (retryUpload) retryUpload(0); }, previewBox_);
            // The cast holds because the constructor gave previewBox_ a QVBoxLayout. Index 0
            // places the preview above the buttons.
            static_cast<QVBoxLayout *>(previewBox_->layout())->insertWidget(0, preview_);
            preview_->show();  // at once, not when the layout gets to it
        }
        const QString &path = preview_->localPath();
        // A path without an entry gives no value at all, which stays distinct from an upload that
        // stands at 0.
        const std::optional<double> progress = state.mediaUploadProgressByPath.contains(path)
                                                   ? std::optional<double>(state.mediaUploadProgressByPath.value(path))
                                                   : std::nullopt;
        preview_->setUpload(progress, state.mediaUploadingByPath.value(path, false), state.mediaUploadFailedByPath.value(path, false),
                            state.mediaUploadFailureByPath.value(path));
    } else if (preview_) {
        preview_->hide();
        preview_->deleteLater();
        // Cleared so that the next photo creates a new preview instead of touching one that is
        // waiting to be deleted.
        preview_ = nullptr;
    }
    replace_->setEnabled(!analyzing_);
    remove_->setEnabled(!analyzing_);
    replace_->findChild<QLabel *>(QStringLiteral("replace_icon"))->setVisible(!analyzing_);
    replaceSpinner_->setVisible(analyzing_);
    replace_->findChild<QLabel *>(QStringLiteral("replace_text"))
        ->setText(i18n(analyzing_ ? QStringLiteral("product.create.ai_photo.analyzing") : QStringLiteral("common.replace")));

    // State changes that touch only uploads or other fields stop here. The first render has no
    // earlier state and always passes.
    if (!shown_ || !sameAnalysisView(*shown_, state)) {
        // Stays up after a run that left progress but no result, so a failure remains readable;
        // once a result is there and nothing runs, the details card takes its place.
        checklist_->setVisible(state.isAnalyzing || (state.analysisProgress && !state.analysisResult));
        checklist_->render(state.analysisProgress, state.isAnalyzing);
        errorStrip_->setVisible(state.analysisError.has_value());
        errorLabel_->setText(state.analysisError.value_or(QString()));
        if (state.analysisResult) {
            // Created with the first result and reused for the following ones, so a collapsed card
            // stays collapsed.
            if (!details_) {
                details_ = new AnalysisDetailsCard(card_);
                card_->addControl(details_);
                // Added while the card may already be on screen, where new children stay hidden
                // until shown.
                details_->show();
            }
            details_->setResult(*state.analysisResult);
        } else if (details_) {
            delete details_;
        }
    }
    retry_->setEnabled(!analyzing_);
    // Stored last, since the comparison above needs the previous state.
    shown_ = state;
}

AnalysisDetailsCard *AnalysisPhotoCard::detailsCard() const { return details_; }

// isHidden reflects the strip's own setting, so the text is available even while the surrounding
// window is not shown.
QString AnalysisPhotoCard::errorText() const { return errorStrip_->isHidden() ? QString() : errorLabel_->text(); }

// Repeats the analysis from the last rendered state; before a first render, or while one is
// running, it does nothing. A picked analysis file is sent again as an event, anything else goes
// through the analyse callback.
void AnalysisPhotoCard::retryAnalysis() {
    if (analyzing_ || !shown_) return;
    // Again on the photo that failed: the analysis photo itself when one was picked for it.
    const Json &data = shown_->data();
    if (const auto it = data.find("analysis_image_file"); it != data.end())
        if (const auto file = pickedFileFromJson(*it)) {
            auto send = callbacks_.send;
            if (send) send(pce::AnalyzeImageRequested{*file});
            return;
        }
    auto analyse = callbacks_.analyse;
    if (analyse) analyse();
}

} // namespace product

#include "moc_analysis_photo_card.cpp"
