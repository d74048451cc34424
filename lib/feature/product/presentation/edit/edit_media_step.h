#pragma once

// The media step of the edit wizard: the gallery grid and the video card, drawn from the wizard's
// media model, which holds the list and the uploads and publishes them into the edit data.

#include "feature/product/presentation/edit/edit_step.h"
#include "feature/product/presentation/edit/media_edit_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppVideoTile;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace product {

class CField;
class EditMediaGrid;
class UploadFailureWords;

// A button whose content lies in its own row, so a pick in progress can show a spinner.
struct EditMediaBusyButton {
    QPushButton *button = nullptr;
    QWidget *spinner = nullptr;
    QLabel *icon = nullptr;
    QLabel *label = nullptr;
};

// The dark veil over a tile that uploads: a progress ring with its percentage (a turning arc
// while no progress is known), or, once the upload failed, a retry button with the words of the
// failure beside it.
class EditMediaVeil final : public QWidget {
    Q_OBJECT
public:
    EditMediaVeil(std::function<void()> onRetry, int cornerRadius, QWidget *parent);

    void set(std::optional<double> progress, bool failed, const QString &reason = {});
    bool isFailed() const { return failed_; }
    // "Upload failed: <why>" while failed; empty otherwise.
    QString failureText() const;
    bool isSpinning() const { return !failed_ && !progress_; }
    // "46%"; empty while failed or while no progress is known.
    QString percentText() const;
    QToolButton *retryButton() const { return retry_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<double> progress_;
    bool failed_ = false;
    int radius_;
    QToolButton *retry_ = nullptr;
    UploadFailureWords *failure_ = nullptr;
    QVariantAnimation *turn_ = nullptr;
};

struct EditMediaTileActions {
    std::function<void(int position)> onTap;
    std::function<void(int position)> onRemove;
    std::function<void(const QString &path)> onRetry;
};

// One visible image of the grid; `position` counts the visible images.
class EditMediaTile final : public QWidget {
    Q_OBJECT
public:
    EditMediaTile(int position, EditableImage image, EditMediaTileActions actions, EditMediaGrid *grid);

    int position() const { return position_; }
    const EditableImage &image() const { return image_; }
    bool isCover() const { return image_.isCover; }
    bool hasNewBadge() const;
    // The veil while the file uploads or failed; null otherwise.
    EditMediaVeil *veil() const;
    QToolButton *removeButton() const { return remove_; }
    QWidget *dragHandle() const { return handle_; }
    bool isDropTarget() const { return dropTarget_; }
    bool isDragged() const { return dragged_; }

    void setUpload(std::optional<double> progress, bool uploading, bool failed, const QString &reason = {});
    void setDropTarget(bool on);
    void setDragged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    int position_;
    EditableImage image_;
    EditMediaTileActions actions_;
    QWidget *network_ = nullptr;
    QWidget *frame_ = nullptr;
    QLabel *cover_ = nullptr;
    QLabel *newBadge_ = nullptr;
    QToolButton *remove_ = nullptr;
    QWidget *handle_ = nullptr;
    QPointer<EditMediaVeil> veil_;
    bool pressed_ = false;
    bool dropTarget_ = false;
    bool dragged_ = false;
};

// Square tiles three a row, 10 apart, its height following its width; it runs the drag of a tile
// from its handle onto another tile.
class EditMediaGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kGap = 10;
    static constexpr int kLongPressMs = 500;
    static constexpr int kDragPictureSide = 104;

    EditMediaGrid(std::function<void(int from, int to)> onDrop, QWidget *parent);
    ~EditMediaGrid() override;

    void add(EditMediaTile *tile);
    const QList<EditMediaTile *> &tiles() const { return tiles_; }
    // The position being dragged, or none.
    std::optional<int> dragging() const { return from_; }
    // The floating picture of the dragged tile; null while nothing is dragged.
    QWidget *dragPicture() const { return picture_; }

    // From a tile's handle: the long press ended, a move, the release (a drop where it lies).
    void beginDrag(EditMediaTile *tile, QPoint globalPos);
    void moveDrag(QPoint globalPos);
    void endDrag(QPoint globalPos);
    void cancelDrag();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static int side(int width);
    void place();
    EditMediaTile *tileAt(QPoint globalPos) const;

    std::function<void(int, int)> onDrop_;
    QList<EditMediaTile *> tiles_;
    std::optional<int> from_;
    QPointer<QWidget> picture_;
    QPointer<EditMediaTile> hovered_;
};

class EditMediaStep final : public EditStep {
    Q_OBJECT
public:
    EditMediaStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);
    ~EditMediaStep() override;

    void render(const Json &editData) override;

    // What tests look at.
    QList<EditMediaTile *> tiles() const;
    EditMediaGrid *grid() const { return grid_; }
    QWidget *emptyPanel() const { return empty_; }
    QPushButton *addImagesButton() const { return addImages_.button; }
    QString statsText() const;
    QWidget *errorBanner() const { return errorBanner_; }
    QString errorText() const;
    // The video pick's or check's message, shown in the video card; empty when none.
    QString videoErrorText() const;
    CField *linkField() const { return linkField_; }
    // The video tile now shown (local file or link); null without one.
    AppVideoTile *videoTile() const { return videoTile_; }
    bool showsLocalVideo() const { return videoMode_ == VideoMode::file; }
    bool showsLinkedVideo() const { return videoMode_ == VideoMode::link; }
    EditMediaVeil *videoVeil() const { return videoVeil_; }
    QPushButton *uploadVideoButton() const { return uploadVideo_.button; }
    QPushButton *replaceVideoButton() const { return replaceVideo_; }
    QPushButton *removeVideoButton() const { return removeVideo_; }

private:
    enum class VideoMode { none, file, link };

    MediaEditModel *model() const { return context().media.data(); }
    void redraw();
    void drawImages();
    void drawVideo();
    void rebuildGrid(const QList<EditableImage> &visible);
    void pickImages();
    void startVideoPick();
    QCoro::Task<> chooseVideo();
    void linkEdited(const QString &text);

    QFrame *errorBanner_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QLabel *videoError_ = nullptr;
    QLabel *stats_ = nullptr;
    QWidget *imagesArea_ = nullptr;
    QPointer<EditMediaGrid> grid_;
    QPointer<QWidget> empty_;
    std::optional<QList<EditableImage>> shownImages_;
    EditMediaBusyButton addImages_;

    CField *linkField_ = nullptr;
    QWidget *videoBox_ = nullptr;
    QWidget *videoFrame_ = nullptr;
    QPointer<AppVideoTile> videoTile_;
    QPointer<EditMediaVeil> videoVeil_;
    VideoMode videoMode_ = VideoMode::none;
    QString shownVideoSource_;
    QPushButton *replaceVideo_ = nullptr;
    QPushButton *removeVideo_ = nullptr;
    EditMediaBusyButton uploadVideo_;
    // The local video last drawn: a newly picked one empties the link field.
    QString lastVideoPath_;
    bool choosingSource_ = false;
};

} // namespace product
