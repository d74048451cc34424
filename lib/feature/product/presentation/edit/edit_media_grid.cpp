// The media step's photo grid: its tiles, their upload veils, and dragging a tile to a new place.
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

constexpr QChar kEmGrip{0xE945};  // drag_indicator
constexpr QChar kEmRefresh{0xE5D5};
constexpr int kEmTileRadius = 12;
constexpr double kEmDraggedOpacity = 0.35;

// A round dark mark with a white glyph, as the tiles carry them.
QToolButton *emRoundMark(const QString &name, QChar glyph, QWidget *parent) {
    // The radius of 13 in the style is half of the 26 pixel side, which makes the square button a
    // circle; change both together.
    auto *mark = new QToolButton(parent);
    mark->setObjectName(name);
    mark->setFixedSize(26, 26);
    mark->setIconSize(QSize(16, 16));
    mark->setIcon(materialGlyphIcon(glyph, Qt::white, 16));
    mark->setCursor(Qt::PointingHandCursor);
    mark->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,0.6); border: none; border-radius: 13px; }"));
    return mark;
}


// The gradient, the outline (thick for the cover, primary while a drop hovers) over the picture;
// below the badges and marks.
class EmTileFrame final : public QWidget {
public:
    explicit EmTileFrame(EditMediaTile *tile) : QWidget(tile), tile_(tile) {
        // The frame covers the whole tile, so without this it would take the presses meant for the
        // tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        // The shade is clear down to 55% of the height and darkens from there to the bottom edge:
        // on a tile 100 high it starts at 55.
        QLinearGradient shade(box.topLeft() + QPointF(0, box.height() * 0.55), box.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 140));
        QPainterPath rounded;
        rounded.addRoundedRect(box, kEmTileRadius, kEmTileRadius);
        p.fillPath(rounded, shade);
        const bool strong = tile_->isCover() || tile_->isDropTarget();
        const double width = strong ? 2.5 : 1.0;
        const QColor colour = strong ? look::colors().primary : look::colors().outlineVariant;
        p.setPen(QPen(colour, width));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width is taken off each side to keep the line
        // inside the tile. For the strong outline that is 1.25, and the corner radius drops from
        // 12 to 10.75 to stay parallel with the edge.
        const double inset = width / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kEmTileRadius - inset, kEmTileRadius - inset);
    }

private:
    EditMediaTile *tile_;
};

// The grip at a tile's corner: held for half a second it starts the tile's drag, which then
// follows the pointer until the button is let go.
class EmDragHandle final : public QWidget {
public:
    // A press starts the timer, and only its timeout begins a drag; moves and the release then go
    // to the grid. Tile and grid are held as guarded pointers because either may be gone when an
    // event arrives.
    EmDragHandle(EditMediaTile *tile, EditMediaGrid *grid) : QWidget(tile), tile_(tile), grid_(grid) {
        setObjectName(QStringLiteral("edit_media_drag_handle"));
        setFixedSize(26, 26);
        setCursor(Qt::OpenHandCursor);
        hold_.setSingleShot(true);
        hold_.setInterval(EditMediaGrid::kLongPressMs);
        QObject::connect(&hold_, &QTimer::timeout, this, [this] {
            if (!grid_ || !tile_) return;
            dragging_ = true;
            // The drag starts where the pointer is now, which may be a few pixels from the press.
            // Should the grid refuse the tile, its moveDrag() and endDrag() return early.
            grid_->beginDrag(tile_, last_);
        });
    }
    bool isDragging() const { return dragging_; }
    void setFaded(bool on) {
        faded_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(faded_ ? kEmDraggedOpacity : 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 153));
        p.drawEllipse(rect());
        p.drawPixmap(5, 5, materialGlyphIcon(kEmGrip, Qt::white, 16).pixmap(16, 16));
    }
    // The event stays accepted, so a press on the grip does not reach the tile and cannot count as
    // a tap there.
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        last_ = event->globalPosition().toPoint();
        start_ = last_;
        hold_.start();
    }
    // Qt sends the moves to the pressed widget until the button is let go, so the drag goes on
    // outside this small handle.
    void mouseMoveEvent(QMouseEvent *event) override {
        last_ = event->globalPosition().toPoint();
        if (dragging_) {
            if (grid_) grid_->moveDrag(last_);
        } else if (hold_.isActive() && (last_ - start_).manhattanLength() > 12) {
            hold_.stop();  // moved away before the press became long: no drag
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A release before the timeout ends the hold, so no drag starts after the button is up.
        hold_.stop();
        if (!dragging_) return;
        dragging_ = false;
        // The drop may rebuild the grid this handle lies in.
        const QPointer<EditMediaGrid> grid = grid_;
        if (grid) grid->endDrag(event->globalPosition().toPoint());
    }

private:
    QPointer<EditMediaTile> tile_;
    QPointer<EditMediaGrid> grid_;
    QTimer hold_;
    QPoint start_;
    QPoint last_;
    bool dragging_ = false;
    bool faded_ = false;
};

// The cover-fitted local picture with rounded corners, drawn once per size.
QPixmap emRoundedLocalPicture(const QString &path, QSize logical, double ratio) {
    // Everything is drawn in device pixels: a 100 by 100 tile at ratio 2 gives a 200 by 200 pixmap
    // with a corner radius of 24.
    const QSize pixels = (QSizeF(logical) * ratio).toSize();
    QPixmap out(pixels);
    out.fill(Qt::transparent);
    QPainter canvas(&out);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), QSizeF(pixels)), kEmTileRadius * ratio, kEmTileRadius * ratio);
    canvas.setClipPath(clip);
    const QImage image = localTileImage(path, pixels);
    // A picture that cannot be loaded becomes a plain rounded area, so the tile keeps its shape.
    if (image.isNull()) canvas.fillRect(QRect(QPoint(), pixels), look::colors().surfaceContainerHigh);
    else canvas.drawImage(QRectF(QPointF(), QSizeF(pixels)), image);
    // Set after the drawing: earlier, the painter would start in logical units and the sizes above
    // would be scaled twice.
    out.setDevicePixelRatio(ratio);
    return out;
}

} // namespace edit_media_detail

using namespace edit_media_detail;

// ---- EditMediaVeil ------------------------------------------------------------------------------

EditMediaVeil::EditMediaVeil(std::function<void()> onRetry, int cornerRadius, QWidget *parent)
    : QWidget(parent), radius_(cornerRadius) {
    // Lies over its parent and shows either a running upload or a failure with a retry button. The
    // parent's resizes arrive through an event filter, as the veil is in no layout.
    setObjectName(QStringLiteral("edit_media_veil"));
    retry_ = new QToolButton(this);
    retry_->setObjectName(QStringLiteral("edit_media_retry"));
    retry_->setIcon(materialGlyphIcon(kEmRefresh, Qt::white, 28));
    retry_->setIconSize(QSize(28, 28));
    retry_->setFixedSize(44, 44);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(retry_, &QToolButton::clicked, this, [onRetry = std::move(onRetry)] {
        // A copy: the retry may redraw the tile this veil lies on.
        const auto retry = onRetry;
        if (retry) retry();
    });
    failure_ = new UploadFailureWords(QStringLiteral("edit_media_failure"), this);
    // One turn takes a second and repeats without end; set() starts it only while isSpinning()
    // holds and stops it otherwise, so a hidden ring of known progress causes no steady repaints.
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    set(std::nullopt, false);
}

// The event is only watched, not consumed: the parent still handles its own resize.
bool EditMediaVeil::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void EditMediaVeil::set(std::optional<double> progress, bool failed, const QString &reason) {
    // A progress that is not finite counts as unknown, because the rounding to whole numbers
    // further down has no defined result for it.
    if (progress && !std::isfinite(*progress)) progress.reset();
    progress_ = progress;
    failed_ = failed;
    retry_->setVisible(failed_);
    failure_->setFailure(failed_, reason, retry_);
    // Taps reach the tile beneath unless there is a retry to press.
    setAttribute(Qt::WA_TransparentForMouseEvents, !failed_);
    // Asked only after progress_ and failed_ hold the new values, so the animation follows the
    // state just set.
    if (isSpinning()) {
        if (turn_->state() != QAbstractAnimation::Running) turn_->start();
    } else {
        turn_->stop();
    }
    update();
}

// Empty after a failure or while the progress is unknown. Otherwise rounded and held to 0 to 100:
// 0.456 gives "46%" and 1.3 gives "100%".
QString EditMediaVeil::percentText() const {
    if (failed_ || !progress_) return {};
    return QString::number(int(std::lround(std::clamp(*progress_ * 100.0, 0.0, 100.0)))) + QLatin1Char('%');
}

QString EditMediaVeil::failureText() const { return failure_->failureText(); }

void EditMediaVeil::resizeEvent(QResizeEvent *) { failure_->placeWith(retry_); }

void EditMediaVeil::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(clip, QColor(0, 0, 0, 115));
    // After a failure only the dark sheet is painted; the retry button and the words are child
    // widgets above it.
    if (failed_) return;
    const QRectF ring(width() / 2.0 - 15.5, height() / 2.0 - 15.5, 31, 31);
    p.setPen(QPen(QColor(255, 255, 255, 51), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    if (!progress_) {
        // Arc angles count in sixteenths of a degree, counterclockwise from three o'clock. Taking
        // the animated value from 90 starts at the top and turns clockwise: at 90 the quarter arc
        // begins at three o'clock.
        const int start = int(std::lround(90.0 - turn_->currentValue().toDouble())) * 16;
        p.drawArc(ring, start, -90 * 16);
        return;
    }
    // Starts at the top, with a negative span to run clockwise. A progress of 0.25 spans -1440
    // sixteenths, a quarter turn.
    p.drawArc(ring, 90 * 16, -int(std::lround(std::clamp(*progress_, 0.0, 1.0) * 360 * 16)));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(ring, Qt::AlignCenter, percentText());
}

// ---- EditMediaTile ------------------------------------------------------------------------------

EditMediaTile::EditMediaTile(int position, EditableImage image, EditMediaTileActions actions, EditMediaGrid *grid)
    : QWidget(grid), position_(position), image_(std::move(image)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("edit_media_tile_%1").arg(position));
    setCursor(Qt::PointingHandCursor);
    // A local file takes precedence over the address: such a tile has no network widget and paints
    // its own picture. With neither, paintEvent() fills a plain area.
    if (!image_.localFile && image_.url && !image_.url->isEmpty()) {
        AppNetworkImage::Options cover;
        cover.fit = ImageFit::cover;
        network_ = new AppNetworkImage(*image_.url, cover, this);
        network_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Sibling widgets stack in the order they are made, so the frame must come after the network
    // picture and before the badges, the remove mark and the handle.
    frame_ = new EmTileFrame(this);

    if (image_.isCover) {
        cover_ = new QLabel(emText("product.edit.media.cover_badge"), this);
        cover_->setObjectName(QStringLiteral("edit_media_cover_badge"));
        cover_->setAlignment(Qt::AlignCenter);
        cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; font-size: 11px; font-weight: 700; }")
                                  .arg(look::css(look::colors().onPrimary), look::css(look::colors().primary)));
    }
    if (image_.localFile) {
        newBadge_ = new QLabel(emText("product.edit.media.new_badge"), this);
        newBadge_->setObjectName(QStringLiteral("edit_media_new_badge"));
        newBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        newBadge_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #2E7D32; border-radius: 8px;"
                                                " padding: 1px 7px; font-size: 10px; font-weight: 700; }"));
        // The badge is in no layout; place() needs its final height to set it above the lower
        // edge.
        newBadge_->adjustSize();
    }
    remove_ = emRoundMark(QStringLiteral("edit_media_remove"), kEmClose, this);
    connect(remove_, &QToolButton::clicked, this, [this] {
        // The removal redraws the grid this tile lies in.
        const auto remove = actions_.onRemove;
        const int at = position_;
        if (remove) remove(at);
    });
    handle_ = new EmDragHandle(this, grid);
    // Only now do the frame, the remove mark and the handle all exist, which place() uses without
    // a check.
    place();
}

bool EditMediaTile::hasNewBadge() const { return newBadge_ != nullptr; }

// Asks isHidden() and not isVisible(), so a shown veil counts even while the window around it is
// not on screen.
EditMediaVeil *EditMediaTile::veil() const { return veil_ && !veil_->isHidden() ? veil_.data() : nullptr; }

// Only a local picture that is uploading or has failed carries a veil. In other states an existing
// veil is hidden and kept for the next upload.
void EditMediaTile::setUpload(std::optional<double> progress, bool uploading, bool failed, const QString &reason) {
    if (!image_.localFile || (!uploading && !failed)) {
        if (veil_) veil_->hide();
        return;
    }
    if (!veil_) {
        // The retry names the picture by its path, not its position, so it still means the same
        // file after the tiles change places.
        const QString path = image_.path();
        const auto retry = actions_.onRetry;
        veil_ = new EditMediaVeil(
            [retry, path] {
                if (retry) retry(path);
            },
            kEmTileRadius, this);
    }
    // A running upload outranks an earlier failure, so a retry shows progress at once even if the
    // failed flag is still set.
    veil_->set(progress, failed && !uploading, reason);
    veil_->show();
    // The order matters: the veil goes over the picture and badges, then the remove mark and
    // handle go over the veil and can still be pressed during an upload.
    veil_->raise();
    remove_->raise();
    handle_->raise();
}

void EditMediaTile::setDropTarget(bool on) {
    if (dropTarget_ == on) return;
    dropTarget_ = on;
    // The frame draws the outline that marks a drop target, so it is the widget to repaint.
    frame_->update();
}

void EditMediaTile::setDragged(bool on) {
    if (dragged_ == on) return;
    dragged_ = on;
    if (on) {
        // The tile owns the effect, and setting a null effect below deletes it, so no pointer to
        // it is kept.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kEmDraggedOpacity);
        setGraphicsEffect(fade);
    } else {
        setGraphicsEffect(nullptr);
    }
    // The cast relies on the constructor, which gives handle_ an EmDragHandle; a different widget
    // there would break it.
    static_cast<EmDragHandle *>(handle_)->setFaded(on);
}

void EditMediaTile::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void EditMediaTile::place() {
    const QRect area = rect();
    if (network_) network_->setGeometry(area);
    frame_->setGeometry(area);
    if (cover_) cover_->setGeometry(0, height() - 22, width(), 22);
    // With a cover strip the badge sits 28 above the lower edge, 22 for the strip and 6 for the
    // gap; without one it keeps just the 6.
    if (newBadge_) newBadge_->move(6, height() - newBadge_->height() - (cover_ ? 28 : 6));
    remove_->move(width() - remove_->width() - 6, 6);
    handle_->move(6, 6);
    // The mask cuts the child widgets too, so the network picture and the cover strip get the
    // rounded corners. A tile without area gets no mask.
    if (!area.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(area), kEmTileRadius, kEmTileRadius);
        setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
}

void EditMediaTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (network_) return;
    if (!image_.localFile) {
        p.fillRect(rect(), look::colors().surfaceContainerHigh);
        return;
    }
    p.drawPixmap(0, 0, emRoundedLocalPicture(image_.path(), size(), devicePixelRatioF()));
}

// Each press sets the flag anew, so a press of another button clears an earlier left press.
void EditMediaTile::mousePressEvent(QMouseEvent *event) { pressed_ = event->button() == Qt::LeftButton; }

void EditMediaTile::mouseReleaseEvent(QMouseEvent *event) {
    // A tap needs press and release of the left button, with the release still inside the tile;
    // sliding off before letting go cancels it.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (!tap) return;
    // The callback and position are copied first, so the call does not depend on the tile
    // outliving it.
    const auto choose = actions_.onTap;
    const int at = position_;
    if (choose) choose(at);
}

// ---- EditMediaGrid ------------------------------------------------------------------------------

EditMediaGrid::EditMediaGrid(std::function<void(int, int)> onDrop, QWidget *parent)
    : QWidget(parent), onDrop_(std::move(onDrop)) {
    setObjectName(QStringLiteral("edit_media_grid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height follows from the width through heightForWidth(), which a layout asks only when
    // the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The drag picture is a child of the window, not of the grid, so a grid that goes away during a
// drag must delete it itself. If the window went first, the pointer is null and nothing happens.
EditMediaGrid::~EditMediaGrid() { delete picture_.data(); }

// Tiles are laid out by their index in the list, while a drop reports position(). Add them in
// position order, or the two disagree.
void EditMediaGrid::add(EditMediaTile *tile) {
    tiles_ << tile;
    place();
    updateGeometry();
}

// The gaps between the columns come off the width before it is divided. Pixels left over by the
// division stay free at the right, and the side is at least 1 even in a very narrow grid.
int EditMediaGrid::side(int width) { return std::max(1, (width - (kColumns - 1) * kGap) / kColumns); }

int EditMediaGrid::heightForWidth(int width) const {
    // Rounds up, so a partly filled last row counts: were there three columns, seven tiles would
    // give (7 + 2) / 3 = 3 rows.
    const int rows = int((tiles_.size() + kColumns - 1) / kColumns);
    return rows == 0 ? 0 : rows * side(width) + (rows - 1) * kGap;
}

QSize EditMediaGrid::sizeHint() const { return {420, heightForWidth(420)}; }

QSize EditMediaGrid::minimumSizeHint() const { return {150, heightForWidth(150)}; }

void EditMediaGrid::resizeEvent(QResizeEvent *) { place(); }

void EditMediaGrid::place() {
    const int s = side(width());
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setGeometry((i % kColumns) * (s + kGap), (i / kColumns) * (s + kGap), s, s);
}

// A point in a gap or outside the grid belongs to no tile and gives null.
EditMediaTile *EditMediaGrid::tileAt(QPoint globalPos) const {
    for (EditMediaTile *tile : tiles_)
        if (tile->rect().contains(tile->mapFromGlobal(globalPos))) return tile;
    return nullptr;
}

void EditMediaGrid::beginDrag(EditMediaTile *tile, QPoint globalPos) {
    // Ends a drag that is still open, so there is never more than one picture or faded tile.
    cancelDrag();
    if (!tiles_.contains(tile)) return;
    from_ = tile->position();
    QWidget *top = window();
    // Made a child of the window so the picture can follow the pointer beyond the grid without
    // being cut off at its edge.
    auto *picture = new QLabel(top);
    picture->setObjectName(QStringLiteral("edit_media_drag_picture"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setFixedSize(kDragPictureSide, kDragPictureSide);
    // The tile is grabbed before setDragged() fades it, so the picture under the pointer has full
    // strength.
    picture->setPixmap(tile->grab().scaled(kDragPictureSide, kDragPictureSide, Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation));
    auto *shadow = new QGraphicsDropShadowEffect(picture);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    picture->setGraphicsEffect(shadow);
    picture_ = picture;
    tile->setDragged(true);
    picture->show();
    picture->raise();
    // Puts the picture under the pointer at once, without waiting for the first move.
    moveDrag(globalPos);
}

void EditMediaGrid::moveDrag(QPoint globalPos) {
    if (!from_) return;
    if (picture_) {
        // The position is mapped into the window, the picture's parent, and half the side is taken
        // off so its centre lies under the pointer.
        const QPoint at = picture_->parentWidget()->mapFromGlobal(globalPos);
        picture_->move(at - QPoint(kDragPictureSide / 2, kDragPictureSide / 2));
    }
    EditMediaTile *over = tileAt(globalPos);
    if (over && over->position() == *from_) over = nullptr;  // a tile is no drop target for itself
    // Most moves stay over the same tile; only a change touches the old and new outlines.
    if (over == hovered_) return;
    if (hovered_) hovered_->setDropTarget(false);
    hovered_ = over;
    if (hovered_) hovered_->setDropTarget(true);
}

void EditMediaGrid::endDrag(QPoint globalPos) {
    if (!from_) return;
    const int from = *from_;
    EditMediaTile *target = tileAt(globalPos);
    const std::optional<int> to = target ? std::optional<int>(target->position()) : std::nullopt;
    // Comes after the start and target have been read, because it clears from_, and before the
    // drop, so marks and picture are gone when the tiles change.
    cancelDrag();
    // Letting go over a gap, outside the grid or over the tile's own place drops nothing. The
    // callback is copied because it may rebuild this grid.
    if (to && *to != from && onDrop_) {
        const auto drop = onDrop_;
        drop(from, *to);
    }
}

// Brings the grid back to its state before the drag and leaves it unchanged when there is none.
// beginDrag() and endDrag() both rely on it.
void EditMediaGrid::cancelDrag() {
    if (hovered_) hovered_->setDropTarget(false);
    hovered_ = nullptr;
    if (from_)
        for (EditMediaTile *tile : tiles_) tile->setDragged(false);
    from_.reset();
    if (picture_) {
        // Hidden first so it vanishes immediately, as deleteLater() waits for the event loop.
        // Clearing picture_ afterwards lets the next drag make its own.
        picture_->hide();
        picture_->deleteLater();
    }
    picture_ = nullptr;
}

} // namespace product
