/*
 * Draws and runs the product image picker card: a grid of square previews with an add tile, or one
 * large tap area when there are no images. Data comes in through the card's render, which rebuilds
 * the widgets only when the image list or the error state changes, and otherwise just passes
 * upload state to the tiles by file path. A tile with a local file paints a picture that goes
 * through a shared cache of decoded images, while an uploaded one hosts a network image. Taps go
 * out through the callbacks the card was given, and the change they cause is expected back as
 * another render.
 */
#include "feature/product/presentation/create/product_images_card.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/product/presentation/widgets/upload_failure_words.h"
#include "shared/picked_file.h"

#include <QCache>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product {

namespace images_card_detail {

constexpr int kTileGap = 8;
constexpr int kTileColumns = 3;
constexpr int kTileRadius = 10;

// Counts decode attempts, failed ones included; cache hits are not counted, and clearing the cache
// leaves the count as it is.
int tileDecodes = 0;

// Built on first use and shared by every local preview. Nothing locks it, so callers have to stay
// on one thread.
QCache<QString, QImage> &tileCache() {
    // About 48 MB of decoded tiles: five tiles and the analysis preview many times over.
    static QCache<QString, QImage> cache(48 * 1024 * 1024);
    return cache;
}

// The picture at `pixels`, cropped to fill; the stored orientation is turned as the file says.
QImage decodeCovering(const QString &path, QSize pixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // This is the size as stored, before any turning. A photo stored on its side has width and
    // height swapped against what is shown, hence the transposing below.
    QSize stored = reader.size();
    // Without a known size or a usable target there is nothing to scale by, so the whole picture
    // is returned uncropped.
    if (!stored.isValid() || pixels.isEmpty()) return reader.read();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    // The larger of the two ratios makes the picture cover the target on both sides. For a
    // 4096x2048 photo and a 512x512 target that is max(0.125, 0.25) = 0.25, so it is read at
    // 1024x512 and the sides are cropped afterwards.
    const double scale = std::max(double(pixels.width()) / shown.width(), double(pixels.height()) / shown.height());
    // Never larger than the file: a small picture is drawn scaled up instead.
    if (scale < 1.0) {
        const QSize scaled(std::max(1, int(std::ceil(shown.width() * scale))),
                           std::max(1, int(std::ceil(shown.height() * scale))));
        // The reader scales before it turns the picture, so the size has to be given in stored
        // orientation. Scaling while reading also avoids holding the full-size photo in memory.
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // Finds the largest area with the target's proportions that fits the picture. 1024x512 for a
    // square target gives 512x512, cut from x = 256; a small 100x80 picture, which was not scaled,
    // gives 80x80 from x = 10.
    const QSize target = image.size().boundedTo(pixels.scaled(image.size(), Qt::KeepAspectRatio));
    const QRect crop(QPoint((image.width() - target.width()) / 2, (image.height() - target.height()) / 2), target);
    // Skips the pixel copy when nothing has to be cut off.
    return crop.size() == image.size() ? image : image.copy(crop);
}

// A cover-fitted picture in a rounded box; the image already has the box's proportions.
void drawRoundedImage(QPainter &p, const QRectF &box, const QImage &image, double radius) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    // The clip stays set on the painter, so whatever is drawn with it afterwards is rounded too.
    p.setClipPath(clip);
    p.drawImage(box, image);
}

// A tap area whose contents are plain labels.
QPushButton *imagesTapArea(const QString &name, QWidget *parent) {
    auto *area = new QPushButton(parent);
    area->setObjectName(name);
    area->setCursor(Qt::PointingHandCursor);
    area->setFocusPolicy(Qt::StrongFocus);
    return area;
}

// The device size rounded up to a width step, the height from the box's proportions, so a
// slightly resized box reuses its decoded picture.
QSize decodeBucket(QSizeF logical, double ratio) {
    // Returns an invalid size for an empty box, which decodeCovering takes as "read it unscaled".
    if (logical.isEmpty()) return {};
    // Steps of 32 device pixels: a square box 110 wide at ratio 2 needs 220 and gets 224, and so
    // does each square box wider than 96 and up to 112. Rounding goes up so that the decoded
    // picture is not smaller than the box.
    const int width = std::max(32, int(std::ceil(logical.width() * ratio / 32.0)) * 32);
    return {width, std::max(1, int(std::lround(width * logical.height() / logical.width())))};
}

} // namespace images_card_detail

using namespace images_card_detail;

QLabel *createGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    // Lets a press pass through the glyph to the button or tile beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Serves a decoded picture from the cache or reads it now, on the calling thread. A null image
// means the file could not be read.
QImage localTileImage(const QString &path, QSize pixels) {
    const QFileInfo info(path);
    // File size and modification time are part of the key, so a file overwritten under the same
    // path is decoded again. The old entry is not removed here; it goes when the cache needs the
    // room.
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(path)
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(pixels.width())
                            .arg(pixels.height());
    // Returning a copy is cheap because QImage shares its pixels, and it stays valid after the
    // cache drops the entry.
    if (const QImage *hit = tileCache().object(key)) return *hit;
    ++tileDecodes;
    QImage image = decodeCovering(path, pixels);
    // Failures are not cached, so the next call tries the file again. The cache owns the inserted
    // copy and may delete it at once if it is over the limit, which is why the local image is what
    // gets returned.
    if (!image.isNull()) tileCache().insert(key, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
    return image;
}

int localTileDecodeCount() { return tileDecodes; }

void clearLocalTileImages() { tileCache().clear(); }

// ---- MediaTileOverlay ---------------------------------------------------------------------------

MediaTileOverlay::MediaTileOverlay(std::optional<double> progress, bool failed, std::function<void()> onRetry,
                                   int cornerRadius, QWidget *parent)
    : QWidget(parent), progress_(progress), failed_(failed), onRetry_(std::move(onRetry)), radius_(cornerRadius) {
    setObjectName(QStringLiteral("MediaTileOverlay"));
    retry_ = new QToolButton(this);
    retry_->setObjectName(QStringLiteral("media_tile_retry"));
    retry_->setAutoRaise(true);
    retry_->setIconSize(QSize(28, 28));
    retry_->setIcon(materialGlyphIcon(create_glyph::refresh, Qt::white, 28));
    retry_->setFixedSize(44, 44);
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QToolButton::clicked, this, [this] {
        // The callback may rebuild the tile this veil lies on.
        auto retry = onRetry_;
        if (retry) retry();
    });
    retry_->setVisible(failed_);
    words_ = new UploadFailureWords(QStringLiteral("media_tile_failure"), this);
    words_->setFailure(failed_, reason_, retry_);
    if (parent) {
        // A child widget does not follow its parent's size by itself. The filter sees the parent's
        // resize events and eventFilter copies the new size.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // Puts the veil above the siblings that exist by now, including the tile's own buttons;
    // MediaPreview::setUpload lifts those again through raiseControls.
    raise();
}

// Stores the new value but repaints only if the rounded percentage or the arc would look
// different. Going from no progress to 0.0 therefore draws nothing, and neither does any change
// while the failed state hides the ring.
void MediaTileOverlay::setProgress(std::optional<double> progress) {
    if (progress == progress_) return;
    const int percentBefore = percentOf(progress_);
    const double ringBefore = ringValue();
    progress_ = progress;
    // Only the ring changes: the veil around it stays as drawn.
    if (!failed_ && (percentOf(progress_) != percentBefore || ringValue() != ringBefore))
        update(ringRect().toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRectF MediaTileOverlay::ringRect() const { return {width() / 2.0 - 15.5, height() / 2.0 - 15.5, 31, 31}; }

// Switches between ring and retry button. The reason takes part in the comparison, so a second
// failure with other words still updates the text.
void MediaTileOverlay::setFailed(bool failed, const QString &reason) {
    if (failed == failed_ && reason == reason_) return;
    failed_ = failed;
    reason_ = reason;
    retry_->setVisible(failed_);
    words_->setFailure(failed_, reason_, retry_);
    // The ring appears or disappears as a whole here, so the entire veil is repainted, unlike in
    // setProgress.
    update();
}

QString MediaTileOverlay::failureText() const { return words_->failureText(); }

void MediaTileOverlay::resizeEvent(QResizeEvent *) { words_->placeWith(retry_); }

// Missing progress counts as 0 and values outside 0 to 1 are clamped: 0.456 gives 46, 1.7 gives
// 100.
int MediaTileOverlay::percentOf(std::optional<double> progress) {
    const double value = progress.value_or(0.0) * 100.0;
    // Has to come before the clamp and the rounding, which give no dependable result for NaN. NaN
    // and minus infinity end up as 0, plus infinity as 100.
    if (!std::isfinite(value)) return value > 0 ? 100 : 0;
    return int(std::lround(std::clamp(value, 0.0, 100.0)));
}

double MediaTileOverlay::ringValue() const {
    const double value = progress_.value_or(0.0);
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

QString MediaTileOverlay::percentText() const {
    return failed_ ? QString() : QString::number(percentOf(progress_)) + QLatin1Char('%');
}

bool MediaTileOverlay::eventFilter(QObject *watched, QEvent *event) {
    // The parent already has its new size when the event arrives, so its rect can be read
    // directly.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The event is only observed: the base class result lets the parent go on to handle its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void MediaTileOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor veil(0, 0, 0, int(0.35 * 255));
    // MediaPreview sets such a mask in its resizeEvent. Under a parent without a mask the veil has
    // to round its own corners.
    if (parentWidget() && !parentWidget()->mask().isEmpty()) {
        p.fillRect(rect(), veil);  // the tile's own mask rounds the corners
    } else {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(rounded, veil);
    }
    if (failed_) return;
    const QRectF ring = ringRect();
    p.setPen(QPen(QColor(255, 255, 255, int(0.2 * 255)), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(AppColorScheme::light().primary, 3, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 90 * 16 puts the start at the top and the minus sign makes it run clockwise; a value of 0.25
    // spans -1440, a quarter turn.
    p.drawArc(ring, 90 * 16, -int(std::lround(ringValue() * 360 * 16)));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(ring, Qt::AlignCenter, percentText());
}

// ---- MediaPreview -------------------------------------------------------------------------------

MediaPreview::MediaPreview(JsonValue item, MediaPreviewOptions options, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), options_(std::move(options)) {
    // Decides what the preview is for the rest of its life. A picked file sets the path and is
    // painted in paintEvent, a string is loaded as a network image, and anything else leaves both
    // unset and shows a plain fill.
    if (const auto file = pickedFileFromJson(item_.get())) path_ = file->path;
    if (!path_.isEmpty() || !item_->is_string()) return;
    AppNetworkImage::Options cover;
    cover.fit = ImageFit::cover;
    network_ = new AppNetworkImage(json::qstr(item_->get<std::string>()), cover, this);
    network_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *pill = new QFrame(this);
    pill->setObjectName(QStringLiteral("uploaded_pill"));
    pill->setStyleSheet(QStringLiteral("QFrame#uploaded_pill { background: rgba(46,125,50,0.92); border-radius: %1px; }"
                                       "QLabel { color: white; font-size: %2px; font-weight: 600; }")
                            .arg(options_.pillFontPx)
                            .arg(options_.pillFontPx));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(5, 2, 7, 2);
    row->setSpacing(3);
    row->addWidget(createGlyphLabel(create_glyph::check, Qt::white, options_.pillFontPx + 1, pill));
    auto *text = new QLabel(pill);
    if (options_.pillTranslated) setTranslatedText(text, options_.pillText);
    else text->setText(options_.pillText);
    row->addWidget(text);
    // The pill is in no layout, so its place is set by hand. It is anchored to the top left corner
    // and needs no update on resize.
    pill->move(6, 6);
    pill_ = pill;
}

// Keeps the veil in step with the upload: it exists only for a local file that is uploading or has
// failed. In all other cases it is taken away, and a later upload gets a new one.
void MediaPreview::setUpload(std::optional<double> progress, bool uploading, bool failed, const QString &reason) {
    if (path_.isEmpty() || (!uploading && !failed)) {
        // Later: the redraw may come from the veil's own retry.
        if (overlay_) {
            overlay_->hide();
            overlay_->deleteLater();
            // Cleared at once although the deletion is deferred, so a call that comes before the
            // deletion creates a fresh veil instead of reusing the dying one.
            overlay_ = nullptr;
        }
        return;
    }
    if (!overlay_) {
        overlay_ = new MediaTileOverlay(progress, failed, options_.onRetry, options_.cornerRadius, this);
        // A child added to a widget that is already on screen stays hidden until it is shown
        // explicitly.
        overlay_->show();
        // The new veil has just raised itself over everything, so the subclass gets to bring its
        // buttons back on top.
        raiseControls();
    }
    overlay_->setProgress(progress);
    // Needed even for a veil made just now, because its constructor takes the failed flag but not
    // the reason.
    overlay_->setFailed(failed, reason);
}

void MediaPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (network_) network_->setGeometry(rect());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), options_.cornerRadius, options_.cornerRadius);
    // The mask also cuts the child widgets, so the network image and the veil get round corners
    // without drawing them themselves.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void MediaPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF box = rect();
    if (path_.isEmpty()) {
        if (!network_) p.fillRect(box, AppColorScheme::light().surfaceContainerHigh);
        return;
    }
    const double ratio = devicePixelRatioF();
    // Device pixels, the unit in which a QPixmap reports its size. A box 110 wide at ratio 1.5
    // gives 165, for which decodeBucket asks for a 192 pixel picture that is then drawn down to
    // 165.
    const QSize pixels = (box.size() * ratio).toSize();
    if (drawn_.size() != pixels) {
        // Scaled and rounded once per size: an upload's progress only repaints the veil above.
        const QImage image = localTileImage(path_, decodeBucket(box.size(), ratio));
        drawn_ = QPixmap(pixels);
        drawn_.fill(Qt::transparent);
        QPainter canvas(&drawn_);
        // The fill for an unreadable file becomes part of the stored pixmap, so the file is not
        // tried again until the size changes.
        if (image.isNull()) canvas.fillRect(QRect(QPoint(), pixels), AppColorScheme::light().surfaceContainerHigh);
        else drawRoundedImage(canvas, QRectF(QPointF(), QSizeF(pixels)), image, options_.cornerRadius * ratio);
        // Set after drawing, so that the canvas above works in plain device pixels, which is why
        // the radius there is multiplied by the ratio. From here on the pixmap counts as its
        // logical size and fits the box.
        drawn_.setDevicePixelRatio(ratio);
    }
    p.drawPixmap(QPointF(), drawn_);
}

// ---- ProductImageTile ---------------------------------------------------------------------------

namespace images_card_detail {

MediaPreviewOptions tileOptions(int index, const std::function<void(int)> &onRetry) {
    // The lambda holds its own copies of callback and index because it is stored in the options
    // and outlives this call.
    return {kTileRadius, QStringLiteral("Uploaded"), false, 9, [onRetry, index] {
                if (onRetry) onRetry(index);
            }};
}

} // namespace images_card_detail

// The base class is initialised before the members, so tileOptions still reads onRetry from the
// parameter before the callbacks are moved into the member.
ProductImageTile::ProductImageTile(int index, JsonValue item, BasicInfoImagesCallbacks callbacks, QWidget *parent)
    : MediaPreview(std::move(item), tileOptions(index, callbacks.onRetry), parent), index_(index),
      callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("product_image_tile_%1").arg(index));
    // Only the first image is the cover. The index is fixed at construction, so a new order of
    // images needs new tiles, which BasicInfoImagesCard::rebuild makes.
    if (index_ == 0) {
        cover_ = new QLabel(QStringLiteral("COVER"), this);
        cover_->setObjectName(QStringLiteral("cover_bar"));
        cover_->setAlignment(Qt::AlignCenter);
        QFont font = cover_->font();
        font.setPixelSize(9);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        cover_->setFont(font);
        cover_->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,0.55); padding: 2px; }"));
    }
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("remove_image_%1").arg(index));
    remove_->setFixedSize(24, 24);
    remove_->setIconSize(QSize(14, 14));
    remove_->setIcon(materialGlyphIcon(create_glyph::close, Qt::white, 14));
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,0.6); border: none; border-radius: 12px; }"));
    connect(remove_, &QToolButton::clicked, this, [this] {
        // The callback may rebuild the grid this tile lies in.
        auto remove = callbacks_.onRemove;
        const int at = index_;
        if (remove) remove(at);
    });
}

// Keeps the remove button usable during an upload or after a failure. The cover bar is not raised
// and stays under the veil.
void ProductImageTile::raiseControls() { remove_->raise(); }

void ProductImageTile::resizeEvent(QResizeEvent *event) {
    MediaPreview::resizeEvent(event);
    if (cover_) cover_->setGeometry(0, height() - 18, width(), 18);
    // Pinned 4 pixels from the top right corner: in a tile 110 wide the 24 pixel button starts at
    // x = 82.
    remove_->move(width() - remove_->width() - 4, 4);
}

// ---- the grid -----------------------------------------------------------------------------------

namespace images_card_detail {

// Square tiles, three a row, 8 apart; its height follows its width.
class SquareTileGrid final : public QWidget {
public:
    explicit SquareTileGrid(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("product_images_grid"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget *tile) {
        tile->setParent(this);
        tiles_ << tile;
        place();
        // Another tile can start a new row, so the layout has to ask for the height again.
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Rounds up to whole rows: 4 tiles give (4 + 2) / 3 = 2. At width 360 a side is (360 - 16)
        // / 3 = 114, so the height is 2 * 114 + 8 = 236.
        const int rows = int((tiles_.size() + kTileColumns - 1) / kTileColumns);
        return rows == 0 ? 0 : rows * side(width) + (rows - 1) * kTileGap;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // Whole division can leave up to two pixels free at the right edge. The lower limit of 1 keeps
    // the geometry valid when the width is below the gaps.
    static int side(int width) { return std::max(1, (width - (kTileColumns - 1) * kTileGap) / kTileColumns); }
    void place() {
        const int s = side(width());
        // Fills row by row: at side 114, tile 4 lands in column 1 of row 1, at (122, 122).
        for (int i = 0; i < tiles_.size(); ++i)
            tiles_[i]->setGeometry((i % kTileColumns) * (s + kTileGap), (i / kTileColumns) * (s + kTileGap), s, s);
    }
    QList<QWidget *> tiles_;
};

} // namespace images_card_detail

// ---- BasicInfoImagesCard ------------------------------------------------------------------------

BasicInfoImagesCard::BasicInfoImagesCard(BasicInfoImagesCallbacks callbacks, QWidget *parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("BasicInfoImagesCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    titleIcon_ = new QLabel(this);
    titleIcon_->setFixedSize(20, 20);
    header->addWidget(titleIcon_);
    title_ = new QLabel(QStringLiteral("Product Images *"), this);
    title_->setObjectName(QStringLiteral("images_card_title"));
    header->addWidget(title_);
    errorIcon_ = new QLabel(this);
    errorIcon_->setObjectName(QStringLiteral("images_card_error_icon"));
    errorIcon_->setPixmap(materialGlyphIcon(create_glyph::error, AppColorScheme::light().error, 18).pixmap(18, 18));
    header->addWidget(errorIcon_);
    header->addStretch(1);
    column->addLayout(header);
    subtitle_ = new QLabel(QStringLiteral("At least one image required. First image is the cover."), this);
    subtitle_->setObjectName(QStringLiteral("images_card_subtitle"));
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);

    content_ = new QWidget(this);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);
    column->addWidget(content_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("images_count"));
    column->addWidget(count_);
    restyle();
    // Puts the empty area in place, so the card is complete before the first render.
    rebuild(Json::array());
}

// Can be called for every progress step: as long as list and error state stay the same, the tiles
// are kept and only their veils are updated. Upload state is looked up by path, so two tiles with
// the same file show the same state.
void BasicInfoImagesCard::render(const Json &images, bool error, const QMap<QString, double> &progressByPath,
                                 const QMap<QString, bool> &uploadingByPath, const QMap<QString, bool> &failedByPath,
                                 const QMap<QString, QString> &failureByPath) {
    // Anything that is not an array, null included, is treated as no images.
    const Json list = images.is_array() ? images : Json::array();
    if (error != error_) {
        error_ = error;
        restyle();
        shown_.reset();  // the empty area and the "Add" tile take the error tints
    }
    if (!shown_ || shown_->get() != list) rebuild(list);
    for (const auto &tile : std::as_const(tiles_)) {
        // Tiles without a local path show uploaded images and have no upload to report.
        if (!tile || tile->localPath().isEmpty()) continue;
        const QString &path = tile->localPath();
        const std::optional<double> progress =
            progressByPath.contains(path) ? std::optional<double>(progressByPath.value(path)) : std::nullopt;
        // A path missing from the maps counts as neither uploading nor failed, which removes its
        // veil.
        tile->setUpload(progress, uploadingByPath.value(path, false), failedByPath.value(path, false), failureByPath.value(path));
    }
}

QList<ProductImageTile *> BasicInfoImagesCard::tiles() const {
    QList<ProductImageTile *> out;
    for (const auto &tile : tiles_)
        if (tile) out << tile.data();
    return out;
}

// isHidden reflects the hide or show call made in rebuild, so the answer is right even while the
// card itself is not on screen.
QString BasicInfoImagesCard::countText() const { return count_->isHidden() ? QString() : count_->text(); }

// Colours only the frame and the header. The tap areas get their tints when rebuild creates them.
void BasicInfoImagesCard::restyle() {
    const AppColorScheme c = AppColorScheme::light();
    const QColor accent = error_ ? c.error : c.onSurface;
    setStyleSheet(QStringLiteral("QFrame#BasicInfoImagesCard { background: %1; border: %2px solid %3; border-radius: 16px; }")
                      .arg(c.surface.name(), error_ ? QStringLiteral("1.5") : QStringLiteral("1"),
                           (error_ ? c.error : c.outlineVariant).name()));
    titleIcon_->setPixmap(materialGlyphIcon(create_glyph::photoLibrary, error_ ? c.error : c.primary, 20).pixmap(20, 20));
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 600; }").arg(accent.name()));
    errorIcon_->setVisible(error_);
    subtitle_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg((error_ ? c.error : c.onSurfaceVariant).name()));
}

// Replaces the whole content with widgets for the given list. It may run from inside a click on
// one of the old widgets, so those are hidden now and deleted later, once control is back in the
// event loop.
void BasicInfoImagesCard::rebuild(const Json &images) {
    shown_ = images;
    while (QLayoutItem *item = body_->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        // takeAt hands over the layout item, which is separate from the widget it held.
        delete item;
    }
    for (const auto &tile : std::as_const(tiles_))
        if (tile) tile->hide();
    tiles_.clear();
    if (empty_) empty_->hide();
    if (addTile_) addTile_->hide();
    empty_ = nullptr;
    addTile_ = nullptr;

    const AppColorScheme c = AppColorScheme::light();
    const QColor tint = error_ ? c.error : c.primary;
    const QColor fill = error_ ? c.errorContainer : c.surfaceContainerLow;
    const auto add = callbacks_.onAdd;
    // The style rule selects by object name, so the area must already have its name, which
    // imagesTapArea sets.
    const auto styleTap = [&](QPushButton *area, int radius) {
        area->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px dashed %3; border-radius: %4px; }"
                                           "QLabel { color: %5; background: transparent; border: none; }")
                                .arg(area->objectName(), fill.name(), tint.name())
                                .arg(radius)
                                .arg((error_ ? c.error : c.onSurfaceVariant).name()));
    };

    const int count = int(images.size());
    if (count == 0) {
        QPushButton *area = imagesTapArea(QStringLiteral("images_empty_area"), content_);
        area->setFixedHeight(110);
        styleTap(area, 12);
        auto *inner = new QVBoxLayout(area);
        inner->setAlignment(Qt::AlignCenter);
        inner->setSpacing(4);
        QLabel *badge = createGlyphLabel(create_glyph::addPhoto, tint, 28, area);
        inner->addWidget(badge, 0, Qt::AlignHCenter);
        auto *line = new QLabel(QStringLiteral("Add Photo"), area);
        line->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; color: %1; }").arg((error_ ? c.error : c.onSurface).name()));
        inner->addWidget(line, 0, Qt::AlignHCenter);
        inner->addWidget(new QLabel(QStringLiteral("Tap to upload from gallery or camera"), area), 0, Qt::AlignHCenter);
        for (QLabel *label : area->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(area, &QPushButton::clicked, this, [add] { if (add) add(); });
        body_->addWidget(area);
        area->show();  // at once, not when the layout gets to it
        empty_ = area;
        count_->hide();
        return;
    }

    auto *grid = new SquareTileGrid(content_);
    for (int i = 0; i < count; ++i) {
        // The index a tile reports to the callbacks is its position in this list. It stays correct
        // because any change to the list comes through here and replaces all tiles.
        auto *tile = new ProductImageTile(i, images[std::size_t(i)], callbacks_, grid);
        grid->add(tile);
        tiles_ << tile;
    }
    // The limit only takes away the add tile; a list that is already longer is still shown in
    // full.
    if (count < kMaxTiles) {
        QPushButton *area = imagesTapArea(QStringLiteral("images_add_tile"), grid);
        styleTap(area, kTileRadius);
        auto *inner = new QVBoxLayout(area);
        inner->setAlignment(Qt::AlignCenter);
        inner->addWidget(createGlyphLabel(create_glyph::add, tint, 26, area), 0, Qt::AlignHCenter);
        auto *label = new QLabel(QStringLiteral("Add"), area);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(label, 0, Qt::AlignHCenter);
        connect(area, &QPushButton::clicked, this, [add] { if (add) add(); });
        grid->add(area);
        addTile_ = area;
    }
    body_->addWidget(grid);
    // Called once the grid is filled, so the tiles become visible with it and need no show of
    // their own.
    grid->show();
    // Gives "1 image added" or "3 images added".
    count_->setText(QString::number(count) + QStringLiteral(" image") + (count == 1 ? QString() : QStringLiteral("s")) +
                    QStringLiteral(" added"));
    count_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(c.onSurfaceVariant.name()));
    count_->show();
}

} // namespace product

#include "moc_product_images_card.cpp"
