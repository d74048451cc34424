/*
 * Lets the user attach one video to a product being created, as a typed link or as a file from the
 * device, and shows it as an empty form, a stored-link tile or a local preview. The form data
 * lives outside the widget: edits and picks go out through the callbacks, render() takes in the
 * resulting state, and redraw() derives what to show from that state plus a few local flags. A
 * picked file must pass validateVideo() before the form is updated and the upload requested.
 * Coroutines that touch the card after a wait first check a QPointer, since it can be destroyed
 * meanwhile.
 */
#include "feature/product/presentation/create/basic_info_video_card.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_media_section.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/presentation/widgets/upload_failure_words.h"
#include "shared/media_picker.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product {

namespace pce = product_create_event;

namespace video_card_detail {

// Material Icons
constexpr QChar kVideoCamera{0xE04B};
constexpr QChar kLink{0xE157};
constexpr QChar kUpload{0xE2C6};
constexpr QChar kSwap{0xE8D4};
constexpr QChar kDelete{0xE872};
constexpr QChar kMovie{0xE02C};
constexpr QChar kPlay{0xE037};
constexpr QChar kPause{0xE034};
constexpr QChar kRefresh{0xE5D5};

// Only the figure handed to the source sheet. validateVideo() tests against kMaxVideoBytes and its
// message spells out 100MB, so a new limit has to be changed in all three places.
constexpr int kSourceSheetMaxMb = 100;
constexpr int kCorner = 12;
// Width over height assumed until the player reports a real size: a 400 wide preview is then 400 /
// 1.6 = 250 high.
constexpr double kPendingAspect = 1.6;

const AppColorScheme &colours() { return create_look::colors(); }

// The alpha runs from 0 to 1 and is set on a copy. QColor::name() gives #RRGGBB without alpha, so
// translucent fills come through here while solid colours use name() directly.
QString cssRgba(const QColor &colour, double alpha) {
    QColor tinted = colour;
    tinted.setAlphaF(alpha);
    return create_look::css(tinted);
}

// Shared look of the Replace and Remove buttons. The disabled rule is needed because the first
// rule fixes the text colour, which would otherwise stay the same while redraw() has the button
// switched off.
QPushButton *actionButton(const QString &objectName, QChar glyph, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(materialGlyphIcon(glyph, colour, 18));
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;} QPushButton:disabled{color:%2;}")
                              .arg(colour.name(), colours().outline.name()));
    return button;
}

// A failure as the card shows it: the wizard's text of a failed call.
QString failureText(const std::exception_ptr &failure) { return ProductCreateBloc::toUserMessage(failure); }

// Does not return null: with no player registered the caller gets an UnavailableVideoPlayer, so
// openLocalPlayback() can call open() without a check of its own.
std::shared_ptr<VideoPlayer> videoPlayer() {
    auto player = PluginRegistry::instance().find<VideoPlayer>();
    return player ? player : std::make_shared<UnavailableVideoPlayer>();
}

// Opens and initialises a player on a local file; throws with the failure's text.
QCoro::Task<std::unique_ptr<VideoPlayback>> openLocalPlayback(QString path) {
    // The path is taken by value so that it lives in the coroutine's frame across the wait. A null
    // playback is turned into an exception, which gives callers a single failure route, and they
    // receive a playback only after initialize() has finished.
    std::unique_ptr<VideoPlayback> playback = videoPlayer()->open(QUrl::fromLocalFile(path), {});
    if (!playback) throw std::runtime_error("No video player");
    co_await playback->initialize();
    co_return playback;
}

// A missing key, a null and a value of another type all read as empty text. The null case is
// routine, because this card itself writes null to video_file_name.
QString trimmedText(const Json &data, const char *key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? json::qstr(it->get<std::string>()).trimmed() : QString();
}

// Empty when the key is absent or when pickedFileFromJson() yields nothing, which includes the
// time after the card has set video_file to null if that conversion rejects it. Callers treat an
// empty result as "no file chosen".
std::optional<PickedFile> videoFileOf(const Json &data) {
    const auto it = data.find("video_file");
    return it != data.end() ? pickedFileFromJson(*it) : std::nullopt;
}

// Empty when no auth service is registered, so the card can still build its tile and viewer
// without a token.
std::optional<QString> currentAccessToken() {
    if (!sl.isRegistered<AuthService>()) return std::nullopt;
    return sl.get<AuthService>()->getAccessToken();
}

// The veil over a video that uploads: the progress ring with its percentage, or a retry with the
// words of why once the upload failed.
class VideoUploadVeil final : public QWidget {
public:
    VideoUploadVeil(std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("product_create_video_upload_veil"));
        retry_ = new QToolButton(this);
        retry_->setObjectName(QStringLiteral("product_create_video_upload_retry"));
        retry_->setIcon(materialGlyphIcon(kRefresh, Qt::white, 28));
        retry_->setIconSize(QSize(28, 28));
        retry_->setFixedSize(44, 44);
        retry_->setCursor(Qt::PointingHandCursor);
        retry_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
        connect(retry_, &QToolButton::clicked, this, [onRetry = std::move(onRetry)] {
            if (onRetry) onRetry();
        });
        words_ = new UploadFailureWords(QStringLiteral("product_create_video_upload_failure"), this);
    }

    // Unknown progress counts as 0 and the rest is clamped to 0..1, which keeps the arc within one
    // full turn and the text between 0 and 100 percent. The mouse attribute also covers child
    // widgets, so it has to be off for the retry button to receive its click.
    void set(std::optional<double> progress, bool failed, const QString &reason) {
        progress_ = std::clamp(progress.value_or(0.0), 0.0, 1.0);
        failed_ = failed;
        retry_->setVisible(failed);
        words_->setFailure(failed, reason, retry_);
        // Taps reach the picture beneath unless there is a retry to press.
        setAttribute(Qt::WA_TransparentForMouseEvents, !failed);
        update();
    }
    QString percentText() const { return MoneyFormatter::formatNumber(progress_ * 100.0, 0) + QLatin1Char('%'); }
    QString failureText() const { return words_->failureText(); }

protected:
    void resizeEvent(QResizeEvent *) override { words_->placeWith(retry_); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kCorner, kCorner);
        p.fillPath(clip, QColor(0, 0, 0, 89));
        // After a failure only the dark fill is painted here. The retry button and the failure
        // words are child widgets and draw themselves above it.
        if (failed_) return;
        const QRectF ring(width() / 2.0 - 15.5, height() / 2.0 - 15.5, 31, 31);  // 34 across with the stroke
        p.setPen(QPen(QColor(255, 255, 255, 51), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(colours().primary, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, from three o'clock and counterclockwise.
        // Starting at 90 * 16 puts the beginning at the top and the negative span runs clockwise:
        // progress 0.25 gives 0.25 * 360 * 16 = 1440, so a span of -1440, a quarter turn to the
        // right.
        p.drawArc(ring, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(ring, Qt::AlignCenter, percentText());
    }

private:
    QToolButton *retry_ = nullptr;
    UploadFailureWords *words_ = nullptr;
    // Kept within 0..1 by set(); both the arc and the percentage are computed from it.
    double progress_ = 0.0;
    bool failed_ = false;
};

// The picked file's preview: its picture once the player is ready (a tap plays or pauses), a
// tinted placeholder before, the name in a pill, and the upload veil.
class VideoFilePreview final : public QWidget {
public:
    VideoFilePreview(std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("product_create_video_preview"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);

        placeholder_ = new QFrame(this);
        placeholder_->setObjectName(QStringLiteral("product_create_video_preview_placeholder"));
        placeholder_->setStyleSheet(QStringLiteral("#product_create_video_preview_placeholder{background:%1;}")
                                        .arg(cssRgba(colours().primary, 0.08)));
        auto *pending = new QVBoxLayout(placeholder_);
        spinner_ = new BusySpinner(22, colours().primary, placeholder_);
        spinner_->setObjectName(QStringLiteral("product_create_video_preview_spinner"));
        fileMark_ = create_look::glyphLabel(kMovie, 40, colours().onSurfaceVariant, placeholder_);
        fileMark_->setObjectName(QStringLiteral("product_create_video_preview_mark"));
        pending->addWidget(spinner_, 0, Qt::AlignCenter);
        pending->addWidget(fileMark_, 0, Qt::AlignCenter);

        pill_ = new QFrame(this);
        pill_->setObjectName(QStringLiteral("product_create_video_preview_pill"));
        // The pill lies over the picture, so it lets taps through to mouseReleaseEvent() below it.
        pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
        pill_->setStyleSheet(QStringLiteral("#product_create_video_preview_pill{background:rgba(0,0,0,150);"
                                            "border-radius:12px;} QLabel{color:white;background:transparent;}"));
        auto *pillRow = new QHBoxLayout(pill_);
        pillRow->setContentsMargins(8, 4, 10, 4);
        pillRow->setSpacing(6);
        pillIcon_ = create_look::glyphLabel(kPlay, 16, Qt::white, pill_);
        pillName_ = new QLabel(pill_);
        pillName_->setObjectName(QStringLiteral("product_create_video_preview_name"));
        pillRow->addWidget(pillIcon_);
        pillRow->addWidget(pillName_);

        veil_ = new VideoUploadVeil(std::move(onRetry), this);
    }

    // Takes the whole display state in one call and can be repeated freely. The player is
    // borrowed: the caller keeps it alive and must pass nullptr here before destroying it. Exactly
    // one of picture, spinner and file mark applies: the picture with a player, the spinner while
    // loading without one, the mark otherwise.
    void set(VideoPlayback *player, bool loading, const QString &name, bool veiled, std::optional<double> progress,
             bool failed, const QString &reason) {
        // The view is adopted only when the player changes, so repeated redraws during an upload
        // do not reparent it each time.
        if (player_ != player) {
            player_ = player;
            if (QWidget *view = player_ ? player_->view() : nullptr) {
                // setParent() hides a widget, hence the show() afterwards. The view ignores the
                // mouse so that a tap on the picture arrives at this widget, which does the play
                // and pause.
                view->setParent(this);
                view->setAttribute(Qt::WA_TransparentForMouseEvents);
                view->show();
            }
            // A different player can mean a different aspect ratio, so the layout has to ask
            // heightForWidth() again; without this the old height would stay.
            updateGeometry();
        }
        placeholder_->setVisible(!player_);
        spinner_->setVisible(!player_ && loading);
        fileMark_->setVisible(!player_ && !loading);
        pill_->setVisible(player_ != nullptr);
        name_ = name;
        veil_->setVisible(veiled);
        veil_->set(progress, failed, reason);
        if (player_) {
            const bool playing = player_->isPlaying();
            pillIcon_->setText(create_look::glyphText(playing ? kPause : kPlay));
        }
        // Called even when the size is unchanged, because the name is elided there and a newly
        // adopted view still needs its geometry and its place in the stack.
        place();
    }
    VideoUploadVeil *veil() const { return veil_; }

    bool hasHeightForWidth() const override { return true; }
    // Follows the video's shape with no upper limit: at width 400 a 1920x1080 video gives 225, and
    // an upright 1080x1920 one gives 711.
    int heightForWidth(int width) const override { return int(std::lround(width / aspectRatio())); }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Only a left release inside the widget counts, so dragging off before letting go cancels
        // the tap. Without a player there is nothing to toggle.
        if (event->button() != Qt::LeftButton || !player_ || !rect().contains(event->position().toPoint())) return;
        if (player_->isPlaying()) player_->pause();
        else player_->play();
        // The player is asked again after the call, so the icon shows the state it reports and not
        // the one that was requested.
        const bool playing = player_->isPlaying();
        pillIcon_->setText(create_look::glyphText(playing ? kPause : kPlay));
    }

private:
    double aspectRatio() const {
        // Both sides must be positive before dividing. A player that does not know its size yet
        // falls back to the pending ratio, which also keeps heightForWidth() from dividing by
        // zero.
        if (player_) {
            const QSize size = player_->videoSize();
            if (size.width() > 0 && size.height() > 0) return double(size.width()) / size.height();
        }
        return kPendingAspect;
    }

    void place() {
        const QRect area = rect();
        placeholder_->setGeometry(area);
        if (player_ && player_->view()) player_->view()->setGeometry(area);
        veil_->setGeometry(area);
        // Leaves 80 pixels for the pill's icon, margins and the gap to the edges, but at least 40
        // for the name: width 400 allows 320, width 100 allows 40. The full text stays in name_,
        // so the label can grow again when the widget widens.
        const int nameWidth = std::max(40, width() - 80);
        pillName_->setText(pillName_->fontMetrics().elidedText(name_, Qt::ElideRight, nameWidth));
        pill_->adjustSize();
        pill_->move(10, std::max(0, height() - pill_->height() - 10));
        // The order matters: a view adopted later would otherwise lie over the pill, and the veil
        // has to end up above both so that its ring and retry are not covered.
        pill_->raise();
        veil_->raise();
        if (!area.isEmpty()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(area), kCorner, kCorner);
            // The player's view is a separate widget that paints its own square corners. A mask on
            // the parent clips the children too, which a rounded background could not do. The edge
            // of a mask is not antialiased.
            setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }

    // Not owned. The card holds the playback in preview_ and clears this pointer through set()
    // before releasing it.
    VideoPlayback *player_ = nullptr;
    QString name_;
    QFrame *placeholder_ = nullptr;
    QWidget *spinner_ = nullptr;
    QLabel *fileMark_ = nullptr;
    QFrame *pill_ = nullptr;
    QLabel *pillIcon_ = nullptr;
    QLabel *pillName_ = nullptr;
    VideoUploadVeil *veil_ = nullptr;
};

} // namespace video_card_detail

namespace vcd = video_card_detail;

BasicInfoVideoCard::BasicInfoVideoCard(CreateStepCallbacks callbacks, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), picker_(MediaPicker::system()) {
    setObjectName(QStringLiteral("BasicInfoVideoCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new CreateCard(i18n(QStringLiteral("product.edit.media.video_title")), vcd::kVideoCamera,
                                i18n(QStringLiteral("product.create.media.video_subtitle")), this);
    outer->addWidget(card);
    // For the plain std::function callbacks below. Unlike connections made with this as context,
    // they are not dropped when the card is destroyed, so they have to test the pointer
    // themselves.
    const QPointer<BasicInfoVideoCard> guard(this);

    CFieldOptions linkOptions;
    linkOptions.label = i18n(QStringLiteral("product.edit.media.video_url_label")) + QStringLiteral(" (") +
                        i18n(QStringLiteral("common.optional")) + QLatin1Char(')');
    linkOptions.hint = i18n(QStringLiteral("product.edit.media.video_url_hint"));
    linkOptions.prefixIcon = vcd::kLink;
    linkField_ = new CField(std::move(linkOptions), QString(), [guard](const QString &text) {
        if (guard) guard->linkEdited(text);
    });
    linkField_->setObjectName(QStringLiteral("product_create_video_url_field"));
    // While typing, linkEdited() holds the field in place; editingFinished, sent on Enter or on
    // losing focus, is what allows the switch to the stored-link tile.
    connect(linkField_->lineEdit(), &QLineEdit::editingFinished, this, &BasicInfoVideoCard::linkLeft);
    card->addControl(linkField_);

    orRow_ = new QWidget;
    auto *orLine = new QHBoxLayout(orRow_);
    orLine->setContentsMargins(0, 4, 0, 4);
    const auto divider = [this] {
        auto *line = new QFrame(orRow_);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color:%1;").arg(vcd::colours().outlineVariant.name()));
        return line;
    };
    orLabel_ = new QLabel(orRow_);
    orLabel_->setObjectName(QStringLiteral("product_create_video_or"));
    orLabel_->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(vcd::colours().onSurfaceVariant.name()));
    orLine->addWidget(divider(), 1);
    orLine->addWidget(orLabel_);
    orLine->addWidget(divider(), 1);
    card->addControl(orRow_);

    errorStrip_ = new QFrame;
    errorStrip_->setObjectName(QStringLiteral("product_create_video_error"));
    errorStrip_->setStyleSheet(QStringLiteral("#product_create_video_error{background:%1;border-radius:8px;}")
                                   .arg(vcd::cssRgba(vcd::colours().error, 0.08)));
    auto *errorRow = new QHBoxLayout(errorStrip_);
    errorRow->setContentsMargins(10, 8, 10, 8);
    errorRow->addWidget(create_look::glyphLabel(icon_glyph::errorOutline, 18, vcd::colours().error, errorStrip_), 0, Qt::AlignTop);
    errorText_ = new QLabel(errorStrip_);
    errorText_->setObjectName(QStringLiteral("product_create_video_error_text"));
    errorText_->setWordWrap(true);
    errorText_->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(vcd::colours().error.name()));
    errorRow->addWidget(errorText_, 1);
    card->addControl(errorStrip_);

    // Empty: one wide button; while a pick runs a spinner and the loading text.
    uploadButton_ = new QPushButton;
    uploadButton_->setObjectName(QStringLiteral("product_create_video_upload"));
    // Styled here: its labels draw the text and icon, in the colour on the primary fill.
    uploadButton_->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:12px;}"
                                                "QPushButton:disabled{background:%2;}")
                                     .arg(vcd::colours().primary.name(), vcd::cssRgba(vcd::colours().primary, 0.6)));
    // The button has no text of its own, and its size hint does not take the labels placed inside
    // it into account, so the height is fixed here.
    uploadButton_->setFixedHeight(48);
    uploadButton_->setCursor(Qt::PointingHandCursor);
    auto *uploadRow = new QHBoxLayout(uploadButton_);
    uploadRow->setContentsMargins(12, 0, 12, 0);
    uploadRow->setSpacing(8);
    uploadSpinner_ = new BusySpinner(16, vcd::colours().onPrimary, uploadButton_);
    uploadSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    uploadIcon_ = create_look::glyphLabel(vcd::kUpload, 20, vcd::colours().onPrimary, uploadButton_);
    uploadLabel_ = new QLabel(uploadButton_);
    uploadLabel_->setObjectName(QStringLiteral("product_create_video_upload_label"));
    uploadLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    uploadLabel_->setStyleSheet(QStringLiteral("color:%1;background:transparent;font-weight:600;")
                                    .arg(vcd::colours().onPrimary.name()));
    uploadRow->addStretch(1);
    uploadRow->addWidget(uploadSpinner_);
    uploadRow->addWidget(uploadIcon_);
    uploadRow->addWidget(uploadLabel_);
    uploadRow->addStretch(1);
    connect(uploadButton_, &QPushButton::clicked, this, &BasicInfoVideoCard::startPick);
    card->addControl(uploadButton_);

    // Stored link: the tile (made when shown), Replace and Remove.
    storedBox_ = new QWidget;
    storedBox_->setObjectName(QStringLiteral("product_create_video_stored"));
    auto *storedColumn = new QVBoxLayout(storedBox_);
    storedColumn->setContentsMargins(0, 0, 0, 0);
    storedColumn->setSpacing(10);
    auto *storedActions = new QHBoxLayout;
    storedReplace_ = vcd::actionButton(QStringLiteral("product_create_video_replace"), vcd::kSwap, vcd::colours().primary, storedBox_);
    storedRemove_ = vcd::actionButton(QStringLiteral("product_create_video_remove"), vcd::kDelete, vcd::colours().error, storedBox_);
    storedActions->addWidget(storedReplace_, 1);
    storedActions->addWidget(storedRemove_, 1);
    storedColumn->addLayout(storedActions);
    connect(storedReplace_, &QPushButton::clicked, this, &BasicInfoVideoCard::startPick);
    connect(storedRemove_, &QPushButton::clicked, this, &BasicInfoVideoCard::removeVideo);
    card->addControl(storedBox_);

    // File: the preview with its upload veil, Replace and Remove. The veil's retry is a new pick.
    fileBox_ = new QWidget;
    fileBox_->setObjectName(QStringLiteral("product_create_video_file"));
    auto *fileColumn = new QVBoxLayout(fileBox_);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(10);
    filePreview_ = new vcd::VideoFilePreview(
        [guard] {
            if (guard) guard->startPick();
        },
        fileBox_);
    fileColumn->addWidget(filePreview_);
    auto *fileActions = new QHBoxLayout;
    fileReplace_ = vcd::actionButton(QStringLiteral("product_create_video_file_replace"), vcd::kSwap, vcd::colours().primary, fileBox_);
    fileRemove_ = vcd::actionButton(QStringLiteral("product_create_video_file_remove"), vcd::kDelete, vcd::colours().error, fileBox_);
    fileActions->addWidget(fileReplace_, 1);
    fileActions->addWidget(fileRemove_, 1);
    fileColumn->addLayout(fileActions);
    connect(fileReplace_, &QPushButton::clicked, this, &BasicInfoVideoCard::startPick);
    connect(fileRemove_, &QPushButton::clicked, this, &BasicInfoVideoCard::removeVideo);
    card->addControl(fileBox_);

    // Runs only once every control exists, since it and the redraw() it calls touch all of them
    // without null checks.
    retranslate();
    onLanguageChange(this, [this] { retranslate(); });
    redraw();
}

BasicInfoVideoCard::~BasicInfoVideoCard() {
    // The players go before the widgets that show their pictures.
    previewGeneration_.invalidate();
    releasePreview();
}

// Takes a copy of the state, which later redraws read until the next call. The preview follows the
// file's path alone: progress updates for the same path only redraw, while a new path drops the
// old player and opens another. The redraw comes last, so it shows the result of that change.
void BasicInfoVideoCard::render(const ProductCreateState &state, const CreateFieldErrors &) {
    state_ = state;
    const std::optional<PickedFile> file = vcd::videoFileOf(state.data());
    const std::optional<QString> path = file ? std::optional<QString>(file->path) : std::nullopt;
    if (path != previewPath_) {
        // Picking, replacing, a link typed over the file, removing and a finished upload all
        // land here.
        previewPath_ = path;
        releasePreview();
        // The task runs at once up to its first wait, so isPreviewLoading_ is already set when the
        // redraw below runs and the spinner shows immediately. The file is passed by value because
        // the local copy here ends before the task does.
        if (file) detached(initVideoController(*file, previewGeneration_.next()), "[BasicInfoVideoCard]");
    }
    redraw();
}

void BasicInfoVideoCard::retranslate() {
    orLabel_->setText(i18n(QStringLiteral("product.edit.media.or")));
    storedReplace_->setText(i18n(QStringLiteral("product.edit.media.replace_video")));
    fileReplace_->setText(i18n(QStringLiteral("product.edit.media.replace_video")));
    storedRemove_->setText(i18n(QStringLiteral("product.edit.media.remove")));
    fileRemove_->setText(i18n(QStringLiteral("product.edit.media.remove")));
    // The upload button's text depends on whether a pick is running, so it is left to redraw()
    // instead of being set here.
    redraw();
}

// Brings every control in line with the state and the local flags, and is safe to repeat in any
// order with them. Before the first render() there is no state, and an empty object stands in for
// the form data.
void BasicInfoVideoCard::redraw() {
    const Json empty = Json::object();
    const Json &data = state_ ? state_->data() : empty;
    const std::optional<PickedFile> file = vcd::videoFileOf(data);
    const QString url = vcd::trimmedText(data, "video_url");
    // A file wins over a link. A link becomes a tile only when it is no longer being typed:
    // otherwise the first character, say "h", would already count as a stored link and the field
    // would vanish under the cursor.
    if (file) view_ = View::file;
    else if (!url.isEmpty() && !editingLink_) view_ = View::storedLink;
    else view_ = View::empty;

    linkField_->setVisible(view_ != View::storedLink);
    orRow_->setVisible(view_ != View::storedLink);
    linkField_->setValue(url);

    errorStrip_->setVisible(error_.has_value());
    errorText_->setText(error_.value_or(QString()));

    uploadButton_->setVisible(view_ == View::empty);
    uploadButton_->setEnabled(!isPicking_);
    uploadSpinner_->setVisible(isPicking_);
    uploadIcon_->setVisible(!isPicking_);
    uploadLabel_->setText(i18n(isPicking_ ? QStringLiteral("product.edit.media.loading")
                                          : QStringLiteral("product.edit.media.upload_video_file")));

    storedBox_->setVisible(view_ == View::storedLink);
    // An uploaded file keeps its own name; a typed link shows its last segment.
    const QString storedName = vcd::trimmedText(data, "video_file_name");
    if (view_ == View::storedLink) {
        // The tile is built once and then updated in place, so redraws with the same link do not
        // create a new player widget each time. The access token is read only at this point.
        if (!storedTile_) {
            AppVideoTile::Options options;
            options.url = url;
            options.label = storedName;
            options.borderRadius = vcd::kCorner;
            options.accessToken = vcd::currentAccessToken();
            const QPointer<BasicInfoVideoCard> guard(this);
            // The link is read from the tile's property at the moment of the click. The tile
            // outlives a change of link, so a captured url would open the old video.
            options.onFullscreen = [guard] {
                if (guard && guard->storedTile_) guard->openFullScreenUrl(guard->storedTile_->property("videoUrl").toString());
            };
            storedTile_ = new AppVideoTile(std::move(options), storedBox_);
            storedTile_->setObjectName(QStringLiteral("product_create_video_tile"));
            static_cast<QVBoxLayout *>(storedBox_->layout())->insertWidget(0, storedTile_);
        } else {
            storedTile_->setUrl(url);
            storedTile_->setLabel(storedName);
        }
        storedTile_->setProperty("videoUrl", url);
    } else if (storedTile_) {
        // Not deleted at once: a redraw may come from inside the tile's own signal.
        storedTile_->hide();
        storedTile_->deleteLater();
        // Cleared right away although the deletion is deferred: the next redraw must build a new
        // tile and not touch the one that is waiting to be deleted.
        storedTile_ = nullptr;
    }
    storedReplace_->setEnabled(!isPicking_);

    fileBox_->setVisible(view_ == View::file);
    if (file && state_) {
        // Upload status is kept per local path, and a path with no entry counts as neither
        // uploading nor failed. The veil shows in both of those cases, with the ring for a running
        // upload and the retry for a failed one.
        const bool uploading = state_->mediaUploadingByPath.value(file->path, false);
        const bool failed = state_->mediaUploadFailedByPath.value(file->path, false);
        const auto progress = state_->mediaUploadProgressByPath.find(file->path);
        filePreview_->set(preview_.get(), isPreviewLoading_, file->name, uploading || failed,
                          progress != state_->mediaUploadProgressByPath.end() ? std::optional<double>(*progress)
                                                                              : std::nullopt,
                          failed, state_->mediaUploadFailureByPath.value(file->path));
        // Remove is locked while the file uploads and opens again once the upload has failed.
        // Replace depends only on whether a pick is running.
        fileRemove_->setEnabled(!uploading);
    } else {
        // Also drops the preview's borrowed player pointer, so the hidden widget does not hold on
        // to a playback that may be released.
        filePreview_->set(nullptr, false, QString(), false, std::nullopt, false, QString());
    }
    fileReplace_->setEnabled(!isPicking_);
}

// Shared by the upload button, both Replace buttons and the veil's retry. The task is detached
// because a click handler cannot wait for it.
void BasicInfoVideoCard::startPick() { detached(pickVideo(), "[BasicInfoVideoCard]"); }

QCoro::Task<> BasicInfoVideoCard::pickVideo() {
    // redraw() disables the upload and Replace buttons during a pick but not the veil's retry, so
    // the flag is checked here as well.
    if (isPicking_) co_return;
    QPointer<BasicInfoVideoCard> self(this);
    auto choosing = showVideoSourceSheet(this, vcd::kSourceSheetMaxMb, view_ != View::empty);
    const std::optional<PickerSource> source = co_await std::move(choosing);
    // Another pick may have begun while the panel was open.
    if (!self || !source || isPicking_) co_return;
    // Set only after a source was chosen, so closing the sheet leaves the card and any earlier
    // error message as they were. The redraw below shows the spinner and locks the buttons before
    // the wait begins.
    isPicking_ = true;
    error_.reset();
    redraw();

    // A local share keeps the picker alive until its task has finished, even if the card and its
    // picker_ are destroyed during the wait.
    const std::shared_ptr<MediaPicker> picker = picker_;
    std::optional<PickedFile> file;
    std::optional<QString> refusal;
    std::optional<QString> failure;
    try {
        auto picking = picker->pickVideo(*source);
        file = co_await std::move(picking);
        if (file) {
            auto checking = validateVideo(*file);
            refusal = co_await std::move(checking);
        }
    } catch (...) {
        // The failure is kept as text so that a failed pick, and a failed update further down, end
        // in the same reporting code.
        failure = vcd::failureText(std::current_exception());
    }
    if (!self) co_return;
    // Reached after success, refusal, cancellation and failure alike, so the buttons do not stay
    // locked. It must come after the check above, since it writes to the card.
    isPicking_ = false;
    if (file && !refusal && !failure) {
        try {
            // A copy: the card may go while the wizard takes an update.
            const CreateStepCallbacks callbacks = callbacks_;
            const PickedFile chosen = *file;
            // The old link and its name are cleared before the file is stored, so the form does
            // not describe two videos, and the upload is requested last, when the file is already
            // in the form. Each step may destroy the card, and then the remaining ones are
            // skipped.
            callbacks.onUpdate(QStringLiteral("video_url"), Json(std::string()));
            if (self) callbacks.onUpdate(QStringLiteral("video_file_name"), Json(nullptr));
            if (self) callbacks.onUpdate(QStringLiteral("video_file"), toJson(chosen));
            if (self) callbacks.send(pce::MediaChunkedUploadRequested{chosen, QStringLiteral("video"), std::nullopt, std::nullopt});
        } catch (...) {
            failure = vcd::failureText(std::current_exception());
        }
        if (!self) co_return;
    }
    // A failure takes precedence over a refusal. A cancelled pick has neither and leaves the card
    // as it was, without a message.
    if (failure) {
        qWarning().noquote() << "[BasicInfoVideoCard] the video pick failed:" << *failure;
        error_ = i18n(QStringLiteral("product.edit.media.pick_video_failed"), {{QStringLiteral("error"), *failure}});
    } else if (refusal) {
        error_ = refusal;
    }
    redraw();
}

// Gives back nothing when the video is acceptable, otherwise the text to show. The checks run from
// cheap to costly: name, size, first bytes, and only then a player opened to learn the duration.
QCoro::Task<std::optional<QString>> BasicInfoVideoCard::validateVideo(PickedFile file) {
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Takes what follows the last dot, in lower case: "trip.day1.MOV" gives "mov". A name without
    // a dot is compared as a whole, so "clip" is refused.
    const QString extension = (dot >= 0 ? name.mid(dot + 1) : name).toLower();
    if (extension != QLatin1String("mp4") && extension != QLatin1String("mov") && extension != QLatin1String("avi"))
        co_return QStringLiteral("Only MP4, MOV, and AVI videos are allowed.");

    // The file as it is now: that is what the upload will read.
    const QFileInfo info(file.path);
    // The length recorded by the picker is used only when the path is not a regular file on disk.
    const qint64 size = info.isFile() ? info.size() : file.length;
    if (size > kMaxVideoBytes) {
        // For the message only; the comparison uses bytes. A file of 110,000,000 bytes divides to
        // 104.904 and is reported as 104.9MB.
        const double megabytes = MoneyFormatter::roundTo(double(size) / 1024.0 / 1024.0, 1);
        co_return QStringLiteral("Video is %1MB \u2014 maximum allowed is 100MB.").arg(QString::number(megabytes, 'f', 1));
    }
    if (!verifyVideoHeader(file))
        co_return QStringLiteral("File type verification failed. Please choose a valid video file.");

    std::optional<qint64> milliseconds;
    try {
        auto opening = vcd::openLocalPlayback(file.path);
        // This playback serves only to read the duration and is destroyed at the end of the try
        // block; the preview opens its own later. A failure is logged and leaves the duration
        // unset, which the check below turns into a refusal.
        std::unique_ptr<VideoPlayback> playback = co_await std::move(opening);
        if (const auto duration = playback->duration()) milliseconds = duration->count();
    } catch (...) {
        qInfo().noquote() << "[BasicInfoVideoCard] cannot read the video's duration:"
                          << vcd::failureText(std::current_exception());
    }
    // A length the player cannot tell is not taken for a short one.
    if (!milliseconds)
        co_return QStringLiteral("Unable to read video duration. Please select another video.");
    // The division drops the fraction, so a video up to 999 ms over the limit still passes. For
    // 372500 ms the result is 372 seconds, shown as 6m 12s.
    const qint64 seconds = *milliseconds / 1000;
    if (seconds > kMaxVideoSeconds)
        co_return QStringLiteral("Video is %1m %2s \u2014 maximum allowed is 5 minutes.").arg(seconds / 60).arg(seconds % 60);
    co_return std::nullopt;
}

// Looks at the content, independent of the extension: AVI files begin with RIFF and carry "AVI" a
// few bytes on, while MP4 and MOV files are recognised by "ftyp" near the start. A file that
// cannot be opened, is shorter than 12 bytes or has neither mark is refused.
bool BasicInfoVideoCard::verifyVideoHeader(const PickedFile &file) {
    QFile input(file.path);
    if (!input.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = input.read(16);
    if (head.size() < 12) return false;
    // Latin-1 maps each byte to one character, so the binary length bytes in front of "ftyp"
    // cannot disturb the search as they might in a UTF-8 decode.
    const QString text = QString::fromLatin1(head);
    return (text.startsWith(QLatin1String("RIFF")) && text.contains(QLatin1String("AVI"))) ||
           text.contains(QLatin1String("ftyp"));
}

// Opens the player for the preview and hands it to the card only if its ticket is still current. A
// stale run returns without touching isPreviewLoading_, because that flag may by then belong to a
// newer load. A failed load leaves the file chosen and shows the message beside the placeholder.
QCoro::Task<> BasicInfoVideoCard::initVideoController(PickedFile file, RequestGeneration::Ticket ticket) {
    QPointer<BasicInfoVideoCard> self(this);
    isPreviewLoading_ = true;
    std::unique_ptr<VideoPlayback> playback;
    std::optional<QString> failure;
    try {
        auto opening = vcd::openLocalPlayback(file.path);
        playback = co_await std::move(opening);
    } catch (...) {
        failure = vcd::failureText(std::current_exception());
    }
    // Gone or re-based meanwhile: the player is released with this frame.
    if (!self || !previewGeneration_.isCurrent(ticket)) co_return;
    isPreviewLoading_ = false;
    if (failure) error_ = QStringLiteral("Failed to load video preview: ") + *failure;
    else preview_ = std::move(playback);
    redraw();
}

// Can be called with nothing loaded, in which case it only clears the loading flag. The preview
// widget has to let go of its raw pointer before reset() destroys the player, or its next layout
// or tap would use a dead object. It does not stop a load still under way; callers invalidate the
// generation for that.
void BasicInfoVideoCard::releasePreview() {
    isPreviewLoading_ = false;
    if (!preview_) return;
    if (QWidget *view = preview_->view()) view->hide();
    filePreview_->set(nullptr, false, QString(), false, std::nullopt, false, QString());
    preview_.reset();
}

void BasicInfoVideoCard::linkEdited(const QString &text) {
    editingLink_ = true;
    const QString link = text.trimmed();
    // Read before the updates below, since they can come back through render() and redraw() and
    // change view_.
    const bool showingFile = view_ == View::file;
    callbacks_.onUpdate(QStringLiteral("video_url"), json::str(link));
    callbacks_.onUpdate(QStringLiteral("video_file_name"), Json(nullptr));
    // Clearing the field, or typing only spaces, does not remove a chosen file; only a real link
    // replaces it.
    if (!link.isEmpty() && showingFile) {
        // The link replaces the file; an upload already running is the state holder's to finish.
        previewGeneration_.invalidate();
        releasePreview();
        callbacks_.onUpdate(QStringLiteral("video_file"), Json(nullptr));
    }
}

void BasicInfoVideoCard::linkLeft() {
    // Leaving the field without having typed changes nothing, so no redraw is needed.
    if (!editingLink_) return;
    editingLink_ = false;
    // Not from inside the focus change: it may be the window going away.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

void BasicInfoVideoCard::removeVideo() {
    // Done first, so that a player still opening finds its ticket stale and is not stored after
    // the removal. The rest resets both forms of video, which lets the stored-link and the file
    // Remove buttons share this method.
    previewGeneration_.invalidate();
    releasePreview();
    editingLink_ = false;
    error_.reset();
    callbacks_.onUpdate(QStringLiteral("video_file"), Json(nullptr));
    callbacks_.onUpdate(QStringLiteral("video_file_name"), Json(nullptr));
    callbacks_.onUpdate(QStringLiteral("video_url"), Json(std::string()));
    redraw();
}

// The viewer is laid over the whole top-level window, not just the card. It is raised above its
// siblings and given the focus so that key presses go to it. The card keeps no pointer to it, and
// the access token is read afresh for each opening.
void BasicInfoVideoCard::openFullScreenUrl(const QString &link) {
    QWidget *top = window();
    auto *viewer = new ProductVideoViewer(link, vcd::currentAccessToken(), top, i18n(QStringLiteral("product.edit.media.video_title")));
    viewer->setObjectName(QStringLiteral("product_create_video_fullscreen"));
    viewer->setGeometry(top->rect());
    viewer->show();
    viewer->raise();
    viewer->setFocus();
}

} // namespace product

#include "moc_basic_info_video_card.cpp"
