/*
 * Draws the page for editing a product's pictures and video, and turns clicks and typing into
 * calls on the media model. Most widgets are built once in the constructor; after that the model's
 * changed signal runs redraw, which reads the model afresh for errors, gallery and video. Only the
 * grid or its empty panel, the video tile and the veil are replaced, when the image list or the
 * kind of video changes. The choice of a video source is a coroutine that must survive the page
 * being closed meanwhile. Without a model the page still draws, empty and with its add and upload
 * buttons disabled.
 */
#include "feature/product/presentation/edit/edit_media_step.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/edit/edit_media_internal.h"
#include "feature/product/presentation/widgets/upload_failure_words.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product {

namespace look = create_look;

namespace edit_media_detail {

// Material Icons
constexpr QChar kEmCamera{0xE412};
constexpr QChar kEmVideo{0xE04B};
constexpr QChar kEmAddPhoto{0xE439};
constexpr QChar kEmLink{0xE157};
constexpr QChar kEmClear{0xE14C};
constexpr QChar kEmSwap{0xE8D4};
constexpr QChar kEmDelete{0xE872};
constexpr QChar kEmUpload{0xE2C6};
constexpr QChar kEmInfo{0xE88F};
constexpr QChar kEmError{0xE001};

// Given to both the video tile and the veil over it, so that their corners coincide.
constexpr int kEmVideoRadius = 12;
constexpr int kEmEmptyPanelHeight = 160;

QString emText(const char *key, const QVariantMap &args) { return i18n(QString::fromLatin1(key), args); }

// Wraps by default, which suits the rules texts; the short word between the two dividers turns
// wrapping off again. The colour is read once, when the label is made.
QLabel *emMutedLine(const QString &content, QWidget *parent) {
    auto *label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;")
                             .arg(look::css(look::colors().onSurfaceVariant)));
    return label;
}

// The button's own text stays empty; spinner, icon and label sit in a centred row inside it. Both
// spinner and icon are in the row and the label has no text yet, so emSetBusy has to run before
// the button looks right. The returned pointers are plain views: the button owns the other three
// as its children.
EditMediaBusyButton emBusyButton(const QString &name, const char *variant, QChar glyph, const QColor &colour, QWidget *parent) {
    EditMediaBusyButton out;
    out.button = new QPushButton(parent);
    out.button->setObjectName(name);
    out.button->setProperty("variant", QLatin1String(variant));
    out.button->setMinimumHeight(44);
    out.button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(out.button);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    out.spinner = new BusySpinner(16, colour, out.button);
    // Spinner and label let mouse events through, otherwise a click on them would not reach the
    // button underneath.
    out.spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    out.icon = look::glyphLabel(glyph, 20, colour, out.button);
    out.label = new QLabel(out.button);
    out.label->setObjectName(name + QStringLiteral("_label"));
    out.label->setAttribute(Qt::WA_TransparentForMouseEvents);
    out.label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: 600;").arg(look::css(colour)));
    row->addStretch(1);
    row->addWidget(out.spinner);
    row->addWidget(out.icon);
    row->addWidget(out.label);
    row->addStretch(1);
    return out;
}

// Switches between spinner with loading text and icon with idle text. It also sets the enabled
// state outright, so a caller with a further reason to disable the button must do that after this
// call. The fit comes last because the text and the visible parts decide how wide the content is.
void emSetBusy(const EditMediaBusyButton &b, bool busy, const QString &idleText) {
    b.button->setEnabled(!busy);
    b.spinner->setVisible(busy);
    b.icon->setVisible(!busy);
    b.label->setText(busy ? emText("product.edit.media.loading") : idleText);
    look::fitToContent(b.button);
}

// Sets no text; drawVideo supplies it for the replace and remove buttons. The given colour serves
// text, border and icon alike, and a disabled button takes the outline colour for its text.
QPushButton *emOutlinedButton(const QString &name, QChar glyph, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(materialGlyphIcon(glyph, colour, 18));
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; } QPushButton:disabled { color: %2; }")
                              .arg(colour.name(), look::colors().outline.name()));
    return button;
}

// Without a registered AuthService there is no token rather than a failed lookup.
std::optional<QString> emSignedInToken() {
    if (!sl.isRegistered<AuthService>()) return std::nullopt;
    return sl.get<AuthService>()->getAccessToken();
}

} // namespace edit_media_detail

using namespace edit_media_detail;

// ---- EditMediaStep ------------------------------------------------------------------------------

EditMediaStep::EditMediaStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    // The context has been moved into the base class by now, so from here on the model is reached
    // through model() and not through the parameter.
    setObjectName(QStringLiteral("editMediaStep"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new EditStepScroll(this);
    outer->addWidget(scroll);
    const AppColorScheme &c = look::colors();
    // For callbacks that are handed over as plain functions. Unlike a connection with this as its
    // receiver, they are not cut when the step is destroyed, so they test the guard first.
    const QPointer<EditMediaStep> guard(this);

    // The banner of refused files and failed picks.
    errorBanner_ = new QFrame;
    errorBanner_->setObjectName(QStringLiteral("edit_media_error_banner"));
    errorBanner_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the icon and the text inside the banner.
    errorBanner_->setStyleSheet(QStringLiteral("QFrame#edit_media_error_banner { background: %1; border-radius: 12px; }")
                                    .arg(look::css(c.errorContainer)));
    auto *errorRow = new QHBoxLayout(errorBanner_);
    errorRow->setContentsMargins(12, 10, 8, 10);
    errorRow->setSpacing(10);
    errorRow->addWidget(look::glyphLabel(kEmError, 20, c.onErrorContainer, errorBanner_), 0, Qt::AlignTop);
    errorLabel_ = new QLabel(errorBanner_);
    errorLabel_->setObjectName(QStringLiteral("edit_media_error_text"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look::css(c.onErrorContainer)));
    errorRow->addWidget(errorLabel_, 1);
    auto *closeError = new QToolButton(errorBanner_);
    closeError->setObjectName(QStringLiteral("edit_media_error_close"));
    closeError->setAutoRaise(true);
    closeError->setIcon(materialGlyphIcon(kEmClose, c.onErrorContainer, 18));
    closeError->setCursor(Qt::PointingHandCursor);
    // Only the model is told; hiding the banner is left to redraw, so the banner cannot disagree
    // with the model.
    connect(closeError, &QToolButton::clicked, this, [this] {
        if (MediaEditModel *m = model()) m->clearError();
    });
    errorRow->addWidget(closeError, 0, Qt::AlignTop);
    scroll->add(errorBanner_);

    // The gallery.
    auto *images = new CreateCard(emText("product.edit.media.images_title"), kEmCamera, QString());
    auto *statsRow = new QWidget;
    auto *statsLine = new QHBoxLayout(statsRow);
    statsLine->setContentsMargins(0, 0, 0, 0);
    statsLine->setSpacing(6);
    statsLine->addWidget(look::glyphLabel(kEmInfo, 16, c.primary, statsRow), 0, Qt::AlignVCenter);
    stats_ = new QLabel(statsRow);
    stats_->setObjectName(QStringLiteral("edit_media_images_stats"));
    stats_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(look::css(c.onSurface)));
    statsLine->addWidget(stats_, 1);
    images->addControl(statsRow);
    images->addControl(emMutedLine(emText("product.edit.media.images_rules"), images));
    // A lasting holder with its own layout: rebuildGrid swaps the grid or the empty panel inside
    // it, and the card around it keeps its order of controls.
    imagesArea_ = new QWidget;
    imagesArea_->setObjectName(QStringLiteral("edit_media_images_area"));
    auto *areaColumn = new QVBoxLayout(imagesArea_);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    images->addControl(imagesArea_);
    addImages_ = emBusyButton(QStringLiteral("edit_media_add_images"), "outlined", kEmAddPhoto, c.primary, images);
    connect(addImages_.button, &QPushButton::clicked, this, &EditMediaStep::pickImages);
    images->addControl(addImages_.button);
    scroll->add(images);

    // The video.
    auto *video = new CreateCard(emText("product.edit.media.video_title"), kEmVideo, QString());
    video->addControl(emMutedLine(emText("product.edit.media.video_rules"), video));
    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("edit_media_video_url_clear"));
    clear->setAutoRaise(true);
    clear->setToolTip(emText("product.edit.media.clear_tooltip"));
    clear->setIcon(materialGlyphIcon(kEmClear, c.onSurfaceVariant, 18));
    clear->setCursor(Qt::PointingHandCursor);
    CFieldOptions link;
    link.label = emText("product.edit.media.video_url_label");
    link.hint = emText("product.edit.media.video_url_hint");
    link.prefixIcon = kEmLink;
    link.suffix = clear;
    link.suffixMaximum = QSize(32, 32);
    const auto it = editData.find("video_url");
    // A missing video_url, or one that is not a string, such as null, starts the field empty
    // instead of throwing.
    const QString startLink = it != editData.end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
    linkField_ = new CField(std::move(link), startLink, [guard](const QString &typed) {
        if (guard) guard->linkEdited(typed);
    });
    linkField_->setObjectName(QStringLiteral("edit_media_video_url"));
    // The model is told directly, so the result does not depend on whether the field reports a
    // clear done by code.
    connect(clear, &QToolButton::clicked, this, [this] {
        linkField_->lineEdit()->clear();
        if (MediaEditModel *m = model()) m->setVideoLink(QString());
    });
    video->addControl(linkField_);

    auto *orRow = new QWidget;
    auto *orLine = new QHBoxLayout(orRow);
    orLine->setContentsMargins(0, 4, 0, 4);
    const auto divider = [orRow, &c] {
        auto *line = new QFrame(orRow);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(c.outlineVariant.name()));
        return line;
    };
    auto *orLabel = emMutedLine(emText("product.edit.media.or"), orRow);
    orLabel->setWordWrap(false);
    orLine->addWidget(divider(), 1);
    orLine->addWidget(orLabel);
    orLine->addWidget(divider(), 1);
    video->addControl(orRow);

    // Holds the player and its two actions. It shows only while there is a video; otherwise the
    // upload button below takes its place.
    videoBox_ = new QWidget;
    videoBox_->setObjectName(QStringLiteral("edit_media_video_box"));
    auto *videoColumn = new QVBoxLayout(videoBox_);
    videoColumn->setContentsMargins(0, 0, 0, 0);
    videoColumn->setSpacing(10);
    videoFrame_ = new QWidget(videoBox_);
    auto *frameColumn = new QVBoxLayout(videoFrame_);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    videoColumn->addWidget(videoFrame_);
    auto *actions = new QHBoxLayout;
    replaceVideo_ = emOutlinedButton(QStringLiteral("edit_media_replace_video"), kEmSwap, c.primary, videoBox_);
    removeVideo_ = emOutlinedButton(QStringLiteral("edit_media_remove_video"), kEmDelete, c.error, videoBox_);
    actions->addWidget(replaceVideo_, 1);
    actions->addWidget(removeVideo_, 1);
    videoColumn->addLayout(actions);
    connect(replaceVideo_, &QPushButton::clicked, this, &EditMediaStep::startVideoPick);
    connect(removeVideo_, &QPushButton::clicked, this, [this] {
        MediaEditModel *m = model();
        if (!m) return;
        // Removing a linked video empties the link the field shows as well.
        if (!m->localVideo()) linkField_->lineEdit()->clear();
        // Must follow the test for a local video above, which has to see the state before the
        // removal to know whether the link was in use.
        m->removeVideo();
    });
    video->addControl(videoBox_);

    uploadVideo_ = emBusyButton(QStringLiteral("edit_media_upload_video"), "filled", kEmUpload, c.onPrimaryContainer, video);
    connect(uploadVideo_.button, &QPushButton::clicked, this, &EditMediaStep::startVideoPick);
    video->addControl(uploadVideo_.button);
    // Last in the card: showing it moves none of the card's controls.
    videoError_ = new QLabel;
    videoError_->setObjectName(QStringLiteral("edit_media_video_error"));
    videoError_->setWordWrap(true);
    videoError_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look::css(c.error)));
    videoError_->hide();
    video->addControl(videoError_);
    scroll->add(video);

    if (MediaEditModel *m = model()) {
        // Recorded before the first redraw. Otherwise drawVideo would take a video picked on an
        // earlier visit for a new pick and empty the link field.
        if (m->localVideo()) lastVideoPath_ = m->localVideo()->path;
        connect(m, &MediaEditModel::changed, this, &EditMediaStep::redraw);
    }
    // Called outside the model test, so the page gets its texts, empty panel and button states
    // even without a model.
    redraw();
}

EditMediaStep::~EditMediaStep() {
    // Ends a running drag while the step is still whole; the grid, as a child widget, is destroyed
    // only later by the base destructor.
    if (grid_) grid_->cancelDrag();
}

// The edit data is ignored, because what is drawn comes from the model alone.
void EditMediaStep::render(const Json &) { redraw(); }

QList<EditMediaTile *> EditMediaStep::tiles() const { return grid_ ? grid_->tiles() : QList<EditMediaTile *>(); }

QString EditMediaStep::statsText() const { return stats_->text(); }

// Asks isHidden and not isVisible: a banner that was not hidden itself still counts when the step
// around it is not on screen. videoErrorText does the same.
QString EditMediaStep::errorText() const { return errorBanner_->isHidden() ? QString() : errorLabel_->text(); }

QString EditMediaStep::videoErrorText() const { return videoError_->isHidden() ? QString() : videoError_->text(); }

// The model has one error text and a flag that says where it belongs. With the flag set, the text
// goes to the video card and the banner is hidden and emptied; without it, the other way round.
// Both labels are written each time, so no old message stays behind.
void EditMediaStep::redraw() {
    MediaEditModel *m = model();
    const std::optional<QString> error = m ? m->errorText() : std::nullopt;
    const bool atVideo = m && m->isVideoError();
    errorBanner_->setVisible(error.has_value() && !atVideo);
    errorLabel_->setText(atVideo ? QString() : error.value_or(QString()));
    videoError_->setVisible(atVideo);
    videoError_->setText(atVideo ? error.value_or(QString()) : QString());
    drawImages();
    drawVideo();
}

void EditMediaStep::drawImages() {
    MediaEditModel *m = model();
    const QList<EditableImage> visible = m ? m->visibleImages() : QList<EditableImage>();
    const qsizetype count = visible.size();
    // The suffix makes the English plural: a count of 1 gives none, while 0 and 2 give "s".
    stats_->setText(emText("product.edit.media.images_stats",
                         {{QStringLiteral("count"), qlonglong(count)},
                          {QStringLiteral("suffix"), count == 1 ? QString() : QStringLiteral("s")}}));
    // An unchanged list keeps its tiles, so a redraw for upload progress alone does not break off
    // a drag. shownImages_ starts unset rather than empty, which makes the first draw build the
    // empty panel even for a list of no images.
    if (!shownImages_ || *shownImages_ != visible) rebuildGrid(visible);
    for (EditMediaTile *tile : tiles()) {
        const QString path = tile->image().path();
        // The path is the key to the upload state, so an image without one has nothing to look up.
        if (path.isEmpty() || !m) continue;
        tile->setUpload(m->progressOf(path), m->isUploading(path), m->hasFailed(path), m->failureReason(path));
    }
    emSetBusy(addImages_, m && m->isPickingImages(), emText("product.edit.media.add_more_images"));
    // Has to follow emSetBusy, which enables the button whenever no pick is running.
    if (!m) addImages_.button->setEnabled(false);
}

void EditMediaStep::rebuildGrid(const QList<EditableImage> &visible) {
    shownImages_ = visible;
    // Later, not at once: the rebuild may come from a tap or a drop inside the old grid.
    if (grid_) {
        // The old grid lives on until the event loop deletes it, so its drag is ended and it is
        // hidden now; otherwise it would stand beside its successor for a moment.
        grid_->cancelDrag();
        grid_->hide();
        grid_->deleteLater();
        // A QPointer clears itself only on the actual deletion. Clearing it here keeps tiles()
        // from returning the old tiles in the meantime.
        grid_ = nullptr;
    }
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    // The cast relies on the constructor having given imagesArea_ a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(imagesArea_->layout());
    const AppColorScheme &c = look::colors();
    const QPointer<EditMediaStep> guard(this);

    if (visible.isEmpty()) {
        auto *panel = new QPushButton(imagesArea_);
        panel->setObjectName(QStringLiteral("edit_media_empty_panel"));
        panel->setFixedHeight(kEmEmptyPanelHeight);
        panel->setCursor(Qt::PointingHandCursor);
        panel->setStyleSheet(QStringLiteral("QPushButton#edit_media_empty_panel { background: %1; border: 1px dashed %2;"
                                            " border-radius: 14px; } QLabel { background: transparent; border: none; }")
                                 .arg(look::css(c.surfaceContainerLow), look::css(c.outline)));
        auto *inner = new QVBoxLayout(panel);
        inner->setAlignment(Qt::AlignCenter);
        inner->setSpacing(6);
        auto *circle = new QLabel(panel);
        circle->setFixedSize(56, 56);
        circle->setAlignment(Qt::AlignCenter);
        circle->setPixmap(materialGlyphIcon(kEmAddPhoto, c.primary, 28).pixmap(28, 28));
        // A radius of 28 is half the fixed side of 56, which turns the square label into a circle.
        circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 28px; }")
                                  .arg(look::css(look::tint(c.primary, 0.12))));
        inner->addWidget(circle, 0, Qt::AlignHCenter);
        auto *title = new QLabel(emText("product.edit.media.empty_title"), panel);
        title->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; color: %1; }").arg(look::css(c.onSurface)));
        inner->addWidget(title, 0, Qt::AlignHCenter);
        inner->addWidget(emMutedLine(emText("product.edit.media.empty_subtitle"), panel), 0, Qt::AlignHCenter);
        // The whole panel is one button, so its labels must not catch the click. This runs after
        // the last label is made, since findChildren sees only those that exist.
        for (QLabel *label : panel->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(panel, &QPushButton::clicked, this, &EditMediaStep::pickImages);
        column->addWidget(panel);
        // The area may already be on screen, and a child added to a visible parent does not appear
        // at once by itself.
        panel->show();
        empty_ = panel;
        return;
    }

    // Positions index the list of visible images, as the loop below hands them out: three images
    // get 0, 1 and 2. A retry goes by path instead, the same key that drawImages uses for the
    // upload state.
    EditMediaTileActions actions;
    actions.onTap = [guard](int position) {
        if (guard && guard->model()) guard->model()->setCover(position);
    };
    actions.onRemove = [guard](int position) {
        if (guard && guard->model()) guard->model()->removeImage(position);
    };
    actions.onRetry = [guard](const QString &path) {
        if (guard && guard->model()) guard->model()->retryImage(path);
    };
    auto *grid = new EditMediaGrid(
        [guard](int from, int to) {
            if (guard && guard->model()) guard->model()->reorder(from, to);
        },
        imagesArea_);
    for (int i = 0; i < visible.size(); ++i) grid->add(new EditMediaTile(i, visible[i], actions, grid));
    column->addWidget(grid);
    grid->show();
    grid_ = grid;
}

// Works out which video to show, then changes as little as possible: a new kind of video replaces
// the tile, a new source of the same kind is set on the existing tile, and the veil and buttons
// are brought up to date each time.
void EditMediaStep::drawVideo() {
    MediaEditModel *m = model();
    const std::optional<PickedFile> local = m ? m->localVideo() : std::nullopt;
    // Trimmed, so a link of blanks counts as no video.
    const QString link = m ? m->videoUrl().trimmed() : QString();
    if (local && local->path != lastVideoPath_) {
        // A new pick empties the link it replaces.
        linkField_->setValue(QString());
    }
    // Becomes empty when the local video goes. If clip.mp4 is picked, removed and picked again,
    // the second pick differs from the empty path and so counts as new.
    lastVideoPath_ = local ? local->path : QString();

    // A local file wins over a link; the link matters only when there is no file.
    const VideoMode mode = local ? VideoMode::file : (!link.isEmpty() ? VideoMode::link : VideoMode::none);
    const QString source = local ? local->path : link;
    if (mode != videoMode_) {
        // Not deleted at once: a redraw may come from inside the tile's own signal.
        if (videoTile_) {
            videoTile_->hide();
            videoTile_->deleteLater();
        }
        if (videoVeil_) {
            videoVeil_->hide();
            videoVeil_->deleteLater();
        }
        // Cleared by hand because deletion is deferred and, for mode none, nothing new is
        // assigned; the tests further down would otherwise still find the old tile and veil.
        videoTile_ = nullptr;
        videoVeil_ = nullptr;
        videoMode_ = mode;
        if (mode != VideoMode::none) {
            AppVideoTile::Options options;
            options.borderRadius = kEmVideoRadius;
            if (mode == VideoMode::file) options.file = source;
            else {
                options.url = source;
                options.label = m->videoName();
                // Read when the link tile is built, and only for links; a local file needs no
                // token.
                options.accessToken = emSignedInToken();
            }
            videoTile_ = new AppVideoTile(std::move(options), videoFrame_);
            videoTile_->setObjectName(QStringLiteral("edit_media_video_tile"));
            videoFrame_->layout()->addWidget(videoTile_);
            if (mode == VideoMode::file) {
                const QPointer<EditMediaStep> guard(this);
                // Only a local file gets a veil, as only it is uploaded from here. It stays
                // outside the frame's layout so that it can lie over the tile instead of below it.
                videoVeil_ = new EditMediaVeil(
                    [guard] {
                        if (guard && guard->model()) guard->model()->retryVideo();
                    },
                    kEmVideoRadius, videoFrame_);
            }
        }
        shownVideoSource_ = source;
    } else if (source != shownVideoSource_ && videoTile_) {
        // The kind is the same but the source is not, for instance after the link was edited: the
        // tile is pointed at the new source rather than built again.
        shownVideoSource_ = source;
        if (mode == VideoMode::file) videoTile_->setFile(source);
        else videoTile_->setUrl(source);
    }
    // The model is not tested here: without one the link is empty and there is no local file, so
    // the mode would be none.
    if (mode == VideoMode::link && videoTile_) videoTile_->setLabel(m->videoName());

    const bool uploading = m && m->isVideoUploading();
    const bool failed = m && m->videoUploadFailed();
    if (videoVeil_) {
        videoVeil_->setVisible(uploading || failed);
        // A running upload outranks an earlier failure, so during a retry the veil shows progress
        // and not the retry button. No known progress is passed on as such and gives the turning
        // arc.
        videoVeil_->set(m ? m->videoUploadProgress() : std::nullopt, failed && !uploading,
                        m ? m->videoFailureReason() : QString());
        videoVeil_->raise();
    }

    const bool picking = m && m->isPickingVideo();
    videoBox_->setVisible(mode != VideoMode::none);
    replaceVideo_->setText(emText("product.edit.media.replace_video"));
    removeVideo_->setText(emText("product.edit.media.remove"));
    // Disabled from the moment the source sheet opens, before the model knows of any pick.
    replaceVideo_->setEnabled(m && !picking && !choosingSource_);
    // A local file cannot be removed while it uploads; after a failure it can, and a linked video
    // can at any time.
    removeVideo_->setEnabled(m && !(mode == VideoMode::file && uploading));
    uploadVideo_.button->setVisible(mode == VideoMode::none);
    emSetBusy(uploadVideo_, picking, emText("product.edit.media.upload_video_file"));
    // Comes after emSetBusy, which would enable the button again while the source sheet is open.
    if (!m || choosingSource_) uploadVideo_.button->setEnabled(false);
}

void EditMediaStep::pickImages() {
    MediaEditModel *m = model();
    // The empty panel leads here too and, unlike the add button, is not disabled during a pick, so
    // a second click is stopped here.
    if (!m || m->isPickingImages()) return;
    detached(m->pickImages(), "[EditMediaStep]");
}

// Gives the click signals a plain method to call; the coroutine then runs on without being
// awaited.
void EditMediaStep::startVideoPick() { detached(chooseVideo(), "[EditMediaStep]"); }

// Asks where the video should come from and starts the pick. A call is ignored while the sheet is
// open or a pick is running, so there is one sheet at most.
QCoro::Task<> EditMediaStep::chooseVideo() {
    if (!model() || model()->isPickingVideo() || choosingSource_) co_return;
    // Lives in the coroutine's own frame, so it can still be read after the step itself is gone.
    const QPointer<EditMediaStep> self(this);
    choosingSource_ = true;
    // Redrawn right after the flag is set, so the video buttons are disabled before the sheet
    // appears.
    drawVideo();
    const bool replacing = model()->localVideo().has_value() || !model()->videoUrl().trimmed().isEmpty();
    auto asking = showVideoSourceSheet(this, 50, replacing);
    const std::optional<PickerSource> source = co_await std::move(asking);
    // The step may have been left while the sheet was open.
    if (!self) co_return;
    choosingSource_ = false;
    // Read again rather than kept from before the wait, since the model may have gone while the
    // sheet was open.
    const QPointer<MediaEditModel> m = model();
    // No source means nothing was chosen; then no pick starts and the step only returns to its
    // earlier state.
    if (source && m) detached(m->pickVideo(*source), "[EditMediaStep]");
    // choosingSource_ belongs to the step, not the model, so no changed signal can be counted on
    // to enable the buttons again.
    drawVideo();
}

void EditMediaStep::linkEdited(const QString &typed) {
    // The text is passed on as typed; drawVideo trims it when reading it back, so the field is not
    // altered under the cursor.
    if (MediaEditModel *m = model()) m->setVideoLink(typed);
}

// ---- the factory --------------------------------------------------------------------------------

EditStep *createMediaEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    // With a parent, the parent owns the step; without one, the caller must delete it.
    return new EditMediaStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_media_step.cpp"
