/*
 * Shows one video inline as three stacked panels (pending, error, picture), of which one is
 * visible at a time. A new source or a retry goes through startLoading, which drops the old
 * player, takes a new generation ticket and starts the init coroutine. init resolves the address,
 * opens and initialises a playback, and leaves either player_ or error_ set. render derives what
 * is visible from loading_, error_ and player_, then has place set the geometry and emits
 * stateChanged. init can be suspended while the tile is deleted or given another source, so it
 * checks both before it touches the tile again.
 */
#include "core/widgets/app_video_tile.h"

#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/video_address_resolver.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kErrorColour(0xD3, 0x2F, 0x2F);
const QColor kMuted(0xEE, 0xEE, 0xEE);
const QColor kMutedMark(0x9E, 0x9E, 0x9E);

// Material Icons
constexpr QChar kPlay{0xE037};
constexpr QChar kPause{0xE034};
constexpr QChar kErrorMark{0xE001};
constexpr QChar kMovie{0xE02C};
constexpr QChar kFullscreen{0xE5D0};

// In pixels. It is both the label's maximum width and the width its text is elided to, so that a
// long name ends in an ellipsis instead of being clipped.
constexpr int kLabelMaxWidth = 180;
constexpr int kPlayButtonSize = 54;

// The key's translation when the localisation layer has it; else the English fallback with
// each {name} replaced by its argument.
QString tileText(const char *key, const char *fallback, const QVariantMap &args = {}) {
    const QString k = QString::fromLatin1(key);
    if (hasTranslation(k)) return i18n(k, args);
    QString text = QString::fromUtf8(fallback);
    // With the argument error = "timeout", "Failed to load video: {error}" becomes "Failed to load
    // video: timeout".
    for (auto it = args.begin(); it != args.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

// The glyphs are private-use code points that mean nothing in an ordinary font, so the plain text
// is used when the icon font has no family name. A widget showing the result also needs
// useIconFont.
QString glyphOr(QChar glyph, const QString &plain) {
    return materialIconFontFamily().isEmpty() ? plain : QString(glyph);
}

// Without an icon font the widget keeps its normal font, which then draws the plain text chosen by
// glyphOr.
void useIconFont(QWidget *widget, int pixelSize) {
    const QString family = materialIconFontFamily();
    if (family.isEmpty()) return;
    QFont font(family);
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

// `text` laid out at `width`, cut after `maxLines` lines with an ellipsis.
QString elideLines(const QString &text, const QFont &font, int width, int maxLines) {
    // A tile that has no size yet can pass 0 here. The text is returned whole, and place elides it
    // again once there is a width.
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lines = 0;
    int cutAt = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++lines == maxLines) {
            // Remember where the last allowed line starts, then ask for one more line to learn
            // whether the text goes on. If it does not, cutAt returns to -1 and the text stays
            // whole. With maxLines 4 and text for six lines, the first three lines are kept and
            // everything from the fourth on is elided into a single line.
            cutAt = line.textStart();
            QTextLine next = layout.createLine();
            if (!next.isValid()) cutAt = -1;
            break;
        }
    }
    layout.endLayout();
    if (cutAt < 0) return text;
    const QFontMetrics metrics(font);
    return text.left(cutAt) + metrics.elidedText(text.mid(cutAt), Qt::ElideRight, width);
}

// The timer runs only between show and hide, so a hidden spinner asks for no repaints. Steps of 6
// degrees every 16 ms make a full turn in 60 ticks, a little under a second.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this)) {
        setFixedSize(22, 22);
        timer_->setInterval(16);
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = std::fmod(angle_ + 6.0, 360.0);
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { timer_->start(); }
    void hideEvent(QHideEvent *) override { timer_->stop(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSpinnerArc(p, QRectF(2, 2, width() - 4, height() - 4), palette().color(QPalette::Highlight), 2.5,
                        angle_);
    }

private:
    QTimer *timer_;
    double angle_ = 0.0;
};

} // namespace

// Creates all child widgets once; later state changes only show, hide, refill and move them.
AppVideoTile::AppVideoTile(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("AppVideoTile"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth, which is what keeps the tile at the video's aspect ratio.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    pending_ = new QWidget(this);
    pending_->setObjectName(QStringLiteral("video_tile_pending"));
    pending_->setAutoFillBackground(true);
    QPalette mutedPalette = pending_->palette();
    mutedPalette.setColor(QPalette::Window, kMuted);
    pending_->setPalette(mutedPalette);
    auto *pendingLayout = new QVBoxLayout(pending_);
    spinner_ = new Spinner(pending_);
    spinner_->setObjectName(QStringLiteral("video_tile_progress"));
    fileMark_ = new QLabel(glyphOr(kMovie, QStringLiteral("▶")), pending_);
    fileMark_->setObjectName(QStringLiteral("video_tile_file_mark"));
    useIconFont(fileMark_, 36);
    fileMark_->setStyleSheet(QStringLiteral("color: %1;").arg(kMutedMark.name()));
    pendingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    pendingLayout->addWidget(fileMark_, 0, Qt::AlignCenter);

    errorPanel_ = new QWidget(this);
    errorPanel_->setObjectName(QStringLiteral("video_tile_error"));
    errorPanel_->setAutoFillBackground(true);
    QPalette errorPalette = errorPanel_->palette();
    QColor tint = kErrorColour;
    tint.setAlphaF(0.08);
    errorPalette.setColor(QPalette::Window, tint);
    errorPanel_->setPalette(errorPalette);
    auto *errorLayout = new QVBoxLayout(errorPanel_);
    errorLayout->setContentsMargins(12, 12, 12, 12);
    errorLayout->setSpacing(8);
    auto *errorMark = new QLabel(glyphOr(kErrorMark, QStringLiteral("!")), errorPanel_);
    useIconFont(errorMark, 28);
    errorMark->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorColour.name()));
    errorLabel_ = new QLabel(errorPanel_);
    errorLabel_->setObjectName(QStringLiteral("video_tile_error_text"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    retry_ = new QPushButton(errorPanel_);
    retry_->setObjectName(QStringLiteral("video_tile_retry"));
    connect(retry_, &QPushButton::clicked, this, &AppVideoTile::retry);
    errorLayout->addStretch(1);
    errorLayout->addWidget(errorMark, 0, Qt::AlignCenter);
    errorLayout->addWidget(errorLabel_);
    errorLayout->addWidget(retry_, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);

    picture_ = new QWidget(this);
    picture_->setObjectName(QStringLiteral("video_tile_picture"));
    picture_->setAutoFillBackground(true);
    QPalette black = picture_->palette();
    black.setColor(QPalette::Window, Qt::black);
    picture_->setPalette(black);

    tapArea_ = new QWidget(picture_);
    tapArea_->setObjectName(QStringLiteral("video_tile_tap_area"));
    tapArea_->setCursor(Qt::PointingHandCursor);
    // The tap area is a plain widget without a clicked signal, so its mouse releases are picked up
    // in eventFilter.
    tapArea_->installEventFilter(this);

    pill_ = new QWidget(picture_);
    pill_->setObjectName(QStringLiteral("video_tile_label"));
    // Clicks on the pill fall through to the tap area, so they play or pause as well.
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill_->setStyleSheet(QStringLiteral("#video_tile_label { background: rgba(0,0,0,150); border-radius: 12px; }"
                                        "QLabel { color: white; }"));
    auto *pillLayout = new QHBoxLayout(pill_);
    pillLayout->setContentsMargins(10, 4, 10, 4);
    pillLayout->setSpacing(6);
    pillIcon_ = new QLabel(pill_);
    useIconFont(pillIcon_, 16);
    pillDuration_ = new QLabel(pill_);
    pillDuration_->setObjectName(QStringLiteral("video_tile_duration"));
    pillText_ = new QLabel(pill_);
    pillText_->setObjectName(QStringLiteral("video_tile_label_text"));
    pillText_->setMaximumWidth(kLabelMaxWidth);
    pillLayout->addWidget(pillIcon_);
    pillLayout->addWidget(pillDuration_);
    pillLayout->addWidget(pillText_);

    centrePlay_ = new QPushButton(glyphOr(kPlay, QStringLiteral("▶")), picture_);
    centrePlay_->setObjectName(QStringLiteral("video_tile_play"));
    centrePlay_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the tap area beneath takes it
    centrePlay_->setFixedSize(kPlayButtonSize, kPlayButtonSize);
    useIconFont(centrePlay_, 30);
    centrePlay_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,140); color: white; border: none;"
                                              " border-radius: %1px; }")
                                   .arg(kPlayButtonSize / 2));

    // A child of the tile and not of picture_, so it can be shown while the video is still
    // loading.
    fullscreen_ = new QPushButton(glyphOr(kFullscreen, QStringLiteral("⛶")), this);
    fullscreen_->setObjectName(QStringLiteral("video_tile_fullscreen"));
    fullscreen_->setFixedSize(36, 36);
    useIconFont(fullscreen_, 22);
    fullscreen_->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(0,0,0,110); color: white; border: none; border-radius: 18px; }"));
    connect(fullscreen_, &QPushButton::clicked, this, [this] {
        if (options_.onFullscreen) options_.onFullscreen();
    });

    // Must come last: init runs up to its first suspension inside this call, and its render
    // touches every widget created above.
    startLoading();
}

// The player is released while picture_ still exists. Its view is a child of picture_ but is
// deleted by the playback, so it has to be gone before the tile deletes its own children.
AppVideoTile::~AppVideoTile() {
    generation_.invalidate();
    releasePlayer();
}

void AppVideoTile::setUrl(std::optional<QString> url) {
    // Setting the same value again does not interrupt playback, nor does it reload after an error;
    // retry does that.
    if (url == options_.url) return;
    options_.url = std::move(url);
    startLoading();
}

void AppVideoTile::setFile(std::optional<QString> file) {
    if (file == options_.file) return;
    options_.file = std::move(file);
    startLoading();
}

void AppVideoTile::setLabel(std::optional<QString> label) {
    if (label == options_.label) return;
    options_.label = std::move(label);
    // The label does not affect the source, so redrawing is enough and playback goes on.
    render();
}

void AppVideoTile::retry() {
    // A load already under way is left to finish instead of being started over.
    if (loading_) return;
    startLoading();
}

// The new ticket makes the one held by an earlier load outdated, so a slow old source cannot
// replace a newer one when it finally answers.
void AppVideoTile::startLoading() {
    releasePlayer();
    detached(init(generation_.next()), "[AppVideoTile]");
}

void AppVideoTile::releasePlayer() {
    if (!player_) return;
    if (QWidget *view = player_->view()) view->hide();
    player_.reset();  // the playback deletes its view
}

// Loads whatever options_ names at the time of the call. After each co_await the members may be
// used only once self and the ticket have been checked.
QCoro::Task<> AppVideoTile::init(RequestGeneration::Ticket ticket) {
    QPointer<AppVideoTile> self(this);
    loading_ = true;
    error_.reset();
    // Shows the spinner and clears an old error before anything can suspend.
    render();

    // An empty file path counts as no file, and a url of blanks only counts as no url. When both
    // are given the file wins and the url is never resolved.
    const bool hasFile = options_.file && !options_.file->isEmpty();
    const QString url = options_.url.value_or(QString()).trimmed();
    if (!hasFile && url.isEmpty()) {
        loading_ = false;
        error_ = VideoTileError{VideoTileErrorType::missingSource, std::nullopt};
        render();
        co_return;
    }

    QUrl source;
    HttpHeaders headers;
    if (hasFile) {
        source = QUrl::fromLocalFile(*options_.file);
    } else {
        // Kept as a local in the coroutine, so it is still there after the wait to supply the
        // headers for the resolved address.
        const VideoAddressResolver resolver(options_.apiBaseUrl ? *options_.apiBaseUrl : AppConfig::load().apiBaseUrl,
                                            options_.accessToken);
        auto resolving = resolver.resolvePlayableUriFromUrl(url);
        const auto address = co_await std::move(resolving);
        // The test of self comes first, because generation_ is a member of the tile and may not be
        // read once the tile is gone.
        if (!self || !generation_.isCurrent(ticket)) co_return;
        if (!address) {
            loading_ = false;
            error_ = VideoTileError{VideoTileErrorType::invalidUrl, std::nullopt};
            render();
            co_return;
        }
        source = *address;
        headers = resolver.httpHeaders(source);
    }

    std::shared_ptr<VideoPlayback> playback;
    std::optional<QString> failure;
    try {
        auto player = PluginRegistry::instance().find<VideoPlayer>();
        // With no player registered, a substitute object takes the call to open, so the code below
        // needs no separate branch for that case.
        if (!player) player = std::make_shared<UnavailableVideoPlayer>();
        playback = player->open(source, headers);
        // Turns a null playback into the same failure path as an exception, shown as loadFailed
        // with the text "no player".
        if (!playback) throw std::runtime_error("no player");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Errors are only noted as text here. They reach error_ after the check below, so an outdated
    // load cannot put its error over a newer one.
    if (!failure) {
        try {
            auto initializing = playback->initialize();
            co_await std::move(initializing);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
    }
    // Gone or replaced meanwhile: `playback` is released here.
    if (!self || !generation_.isCurrent(ticket)) co_return;

    loading_ = false;
    if (failure) {
        QString text = *failure;
        // The prefix is 11 characters long: "Exception: timeout" is shown as "timeout".
        if (text.startsWith(QLatin1String("Exception: "))) text.remove(0, 11);
        error_ = VideoTileError{VideoTileErrorType::loadFailed, text};
    } else {
        // Only a playback whose initialize succeeded gets here, so a non-null player_ means that
        // the picture can be shown.
        player_ = std::move(playback);
        if (QWidget *view = player_->view()) {
            // setParent hides a widget, hence the explicit show. Lowering the view puts it beneath
            // the tap area, the pill and the play button.
            view->setParent(picture_);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->show();
            view->lower();
        }
    }
    render();
    // The video's real size may differ from the 16:9 assumed until now, so the layout has to ask
    // for the height again.
    updateGeometry();
}

// Built from the error kind on every call and not stored, so the text follows a change of
// language.
QString AppVideoTile::errorText() const {
    if (!error_) return {};
    switch (error_->kind) {
    case VideoTileErrorType::missingSource:
        return tileText("shared_widgets.video_tile.missing_source", "Missing video source");
    case VideoTileErrorType::invalidUrl:
        return tileText("shared_widgets.video_tile.invalid_url", "Invalid video URL");
    case VideoTileErrorType::loadFailed:
        return tileText("shared_widgets.video_tile.load_failed", "Failed to load video: {error}",
                        {{QStringLiteral("error"), error_->text.value_or(QString())}});
    }
    return {};
}

// A label of blanks only is treated as absent. Without a label, a source "media/a/clip.mp4" gives
// "clip.mp4"; as in init, a non-empty file goes before the url.
QString AppVideoTile::labelText() const {
    if (options_.label && !options_.label->trimmed().isEmpty()) return *options_.label;
    const bool hasFile = options_.file && !options_.file->isEmpty();
    const QString source = hasFile ? *options_.file : options_.url.value_or(QString());
    return source.section(QLatin1Char('/'), -1);
}

QString AppVideoTile::formatDuration(qint64 milliseconds) {
    // Part seconds are dropped and negative values become 0: 59999 ms gives "00:59", and 3725000
    // ms is 3725 s, which gives "62:05".
    const qint64 seconds = std::max<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void AppVideoTile::togglePlayback() {
    if (!player_) return;
    if (player_->isPlaying()) player_->pause();
    else player_->play();
    // render asks isPlaying again, which updates the pill's icon and hides or shows the centre
    // button.
    render();
}

// Falls back to 16:9 while there is no player or no usable size. A height of 0 would divide by
// zero here, and a width of 0 would give a ratio of 0 that heightForWidth then divides by.
double AppVideoTile::aspectRatio() const {
    if (player_) {
        const QSize size = player_->videoSize();
        if (size.height() > 0) {
            const double ratio = double(size.width()) / size.height();
            if (std::isfinite(ratio) && ratio > 0) return ratio;
        }
    }
    return 16.0 / 9.0;
}

int AppVideoTile::heightForWidth(int width) const { return int(std::lround(width / aspectRatio())); }

// Without a known video size this is 320 by 180.
QSize AppVideoTile::sizeHint() const { return {320, heightForWidth(320)}; }

// Works from the current state alone, so it can be called at any time and repeatedly. Code that
// changes loading_, error_ or player_ has to end here for the change to be seen and announced;
// label and language changes also emit stateChanged.
void AppVideoTile::render() {
    const bool failed = error_.has_value();
    const bool ready = !failed && player_;
    errorPanel_->setVisible(failed);
    pending_->setVisible(!failed && !ready);
    picture_->setVisible(ready);
    spinner_->setVisible(loading_);
    fileMark_->setVisible(!loading_);
    fullscreen_->setVisible(!failed && bool(options_.onFullscreen));

    if (failed) {
        // The 24 pixels are the error panel's left and right margins of 12 each. A tile 320 wide
        // leaves 296 for the text.
        errorLabel_->setText(elideLines(errorText(), errorLabel_->font(), std::max(0, width() - 24), 4));
        retry_->setText(tileText("common.retry", "Retry"));
    }
    retry_->setEnabled(!loading_);

    if (ready) {
        const bool playing = player_->isPlaying();
        pillIcon_->setText(glyphOr(playing ? kPause : kPlay, playing ? QStringLiteral("❚❚") : QStringLiteral("▶")));
        const auto duration = player_->duration();
        // A playback that reports no duration shows none, instead of a misleading 00:00.
        pillDuration_->setVisible(duration.has_value());
        if (duration) pillDuration_->setText(formatDuration(duration->count()));
        pillText_->setText(pillText_->fontMetrics().elidedText(labelText(), Qt::ElideRight, kLabelMaxWidth));
        centrePlay_->setVisible(!playing);
    }
    place();
    Q_EMIT stateChanged();
}

// Positions are set by hand because the children overlap. Runs after each render and each resize.
void AppVideoTile::place() {
    const QRect area = rect();
    // Where the text is cut depends on the width, so it is elided again from the full message and
    // not from the shortened one.
    if (error_) errorLabel_->setText(elideLines(errorText(), errorLabel_->font(), std::max(0, width() - 24), 4));
    for (QWidget *w : {pending_, errorPanel_, picture_}) w->setGeometry(area);
    tapArea_->setGeometry(picture_->rect());
    if (player_ && player_->view()) player_->view()->setGeometry(picture_->rect());
    // The pill needs its final height before it can be placed 10 pixels above the bottom edge: in
    // a picture 180 high, a pill of 28 goes to y = 142.
    pill_->adjustSize();
    pill_->move(10, std::max(0, picture_->height() - pill_->height() - 10));
    centrePlay_->move((picture_->width() - kPlayButtonSize) / 2, (picture_->height() - kPlayButtonSize) / 2);
    // The order of the raise calls sets the stacking: tap area over the player's view, then pill
    // and play button, and at the end the fullscreen button over the whole tile, so that its
    // clicks are not taken as taps.
    tapArea_->raise();
    pill_->raise();
    centrePlay_->raise();
    fullscreen_->move(std::max(0, width() - fullscreen_->width() - 8), 8);
    fullscreen_->raise();

    // The corners clip everything, the player's picture included.
    if (options_.borderRadius > 0 && !area.isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(area), options_.borderRadius, options_.borderRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void AppVideoTile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void AppVideoTile::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The error message and the Retry text are read from the translations again.
    if (event->type() == QEvent::LanguageChange) render();
}

// Acts on the release, and only if it is still inside the area, so a press can be cancelled by
// dragging away. Returning true ends the event here; other buttons and events go on as usual.
bool AppVideoTile::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tapArea_ && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && tapArea_->rect().contains(mouse->position().toPoint())) {
            togglePlayback();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_app_video_tile.cpp"
