#pragma once

// The product images of step 0: a grid of up to five tiles that show each picked file's upload
// and each stored image, and the veil the media tiles of the wizard draw over an upload.

#include "core/utils/json_value.h"

#include <QChar>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace product {

class UploadFailureWords;

// The Material Icons glyphs of step 0's cards.
namespace create_glyph {
inline constexpr QChar add{0xE145};
inline constexpr QChar addPhoto{0xE439};
inline constexpr QChar badge{0xEA67};
inline constexpr QChar camera{0xE412};
inline constexpr QChar category{0xE574};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar cloudUpload{0xE2C3};
inline constexpr QChar deleteBin{0xE872};
inline constexpr QChar description{0xE873};
inline constexpr QChar dropDown{0xE5C5};
inline constexpr QChar error{0xE000};
inline constexpr QChar errorOutline{0xE001};
inline constexpr QChar expandLess{0xE5CE};
inline constexpr QChar expandMore{0xE5CF};
inline constexpr QChar imageSearch{0xE43F};
inline constexpr QChar label{0xE892};
inline constexpr QChar numbers{0xEAC7};
inline constexpr QChar palette{0xE40A};
inline constexpr QChar photoLibrary{0xE413};
inline constexpr QChar priorityHigh{0xE645};
inline constexpr QChar qrCode{0xEF6B};
inline constexpr QChar readerFrame{0xE3C2};  // crop_free: a barcode reader's frame
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar scale{0xEB5F};
inline constexpr QChar scan{0xF206};  // qr_code_scanner
inline constexpr QChar sparkle{0xE65F};
inline constexpr QChar swap{0xE8D4};
inline constexpr QChar tags{0xE54E};  // local_offer
inline constexpr QChar taskDone{0xE2E6};
inline constexpr QChar textFields{0xE262};
inline constexpr QChar verified{0xEF76};
} // namespace create_glyph

// A glyph `size` px square on a label that lets clicks through to what lies under it.
QLabel *createGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent);

// A picked local picture decoded once at `pixels` (cropped to fill) and kept by path, size and
// modification time, so redrawing a tile never reads the file again. A null image when the file
// does not decode.
QImage localTileImage(const QString &path, QSize pixels);
// How often localTileImage() decoded a file, and forgetting every kept picture (tests and the
// benchmark).
int localTileDecodeCount();
void clearLocalTileImages();

// Covers its parent (a media tile) with a dark veil: a refresh button with the words of the
// failure under it when the upload failed, else a ring with the percentage.
class MediaTileOverlay final : public QWidget {
    Q_OBJECT
public:
    MediaTileOverlay(std::optional<double> progress, bool failed, std::function<void()> onRetry, int cornerRadius,
                     QWidget *parent);

    void setProgress(std::optional<double> progress);
    void setFailed(bool failed, const QString &reason = {});
    void setOnRetry(std::function<void()> onRetry) { onRetry_ = std::move(onRetry); }

    bool isFailed() const { return failed_; }
    // The ring's value, 0 … 1 (no progress counts as 0).
    double ringValue() const;
    // "46%"; empty while failed.
    QString percentText() const;
    QToolButton *retryButton() const { return retry_; }
    // "Upload failed: <why>" while failed; empty otherwise.
    QString failureText() const;

    // The percentage a progress fraction reads as: × 100, clamped to 0 … 100, no decimals.
    static int percentOf(std::optional<double> progress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF ringRect() const;

    std::optional<double> progress_;
    bool failed_ = false;
    QString reason_;
    std::function<void()> onRetry_;
    int radius_;
    QToolButton *retry_ = nullptr;
    UploadFailureWords *words_ = nullptr;
};

struct BasicInfoImagesCallbacks {
    std::function<void()> onAdd;
    std::function<void(int index)> onRemove;
    std::function<void(int index)> onRetry;
};

struct MediaPreviewOptions {
    int cornerRadius = 10;
    QString pillText;             // on a stored image
    bool pillTranslated = false;  // pillText is a translation key
    int pillFontPx = 9;
    std::function<void()> onRetry;  // the veil's retry
};

// A media item drawn to fill its box with rounded corners: a picked file from disk, decoded once
// at the box's size, or a stored URL with the "uploaded" pill; over a picked file that uploads or
// failed, the upload veil.
class MediaPreview : public QWidget {
    Q_OBJECT
public:
    MediaPreview(JsonValue item, MediaPreviewOptions options, QWidget *parent = nullptr);

    const Json &item() const { return item_.get(); }
    // The local path of a picked file; empty for a stored URL.
    const QString &localPath() const { return path_; }
    // Shows the veil while the path uploads or failed (with `reason` under the retry).
    void setUpload(std::optional<double> progress, bool uploading, bool failed, const QString &reason = {});
    MediaTileOverlay *overlay() const { return overlay_; }
    // The "uploaded" pill of a stored image; null for a picked file.
    QWidget *uploadedPill() const { return pill_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Controls of the subclass that stay above the veil.
    virtual void raiseControls() {}

private:
    JsonValue item_;
    QString path_;
    MediaPreviewOptions options_;
    QPixmap drawn_;  // the picture at the box's size with its corners, kept between repaints
    QWidget *network_ = nullptr;
    QWidget *pill_ = nullptr;
    MediaTileOverlay *overlay_ = nullptr;
};

// One image of the grid, with its remove button (usable also while it uploads) and, on the first,
// the cover bar.
class ProductImageTile final : public MediaPreview {
    Q_OBJECT
public:
    ProductImageTile(int index, JsonValue item, BasicInfoImagesCallbacks callbacks, QWidget *parent = nullptr);

    int index() const { return index_; }
    QToolButton *removeButton() const { return remove_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void raiseControls() override;

private:
    int index_;
    BasicInfoImagesCallbacks callbacks_;
    QToolButton *remove_ = nullptr;
    QLabel *cover_ = nullptr;
};

// The images card: its header, an empty tap area, or the grid of tiles with the "Add" tile while
// there are fewer than five, and the count line.
class BasicInfoImagesCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxTiles = 5;

    explicit BasicInfoImagesCard(BasicInfoImagesCallbacks callbacks, QWidget *parent = nullptr);

    // `images` is the wizard's "images" list (picked files and URL texts).
    void render(const Json &images, bool error, const QMap<QString, double> &progressByPath,
                const QMap<QString, bool> &uploadingByPath, const QMap<QString, bool> &failedByPath,
                const QMap<QString, QString> &failureByPath = {});

    bool hasError() const { return error_; }
    QList<ProductImageTile *> tiles() const;
    // The "Add" tile; null when hidden.
    QWidget *addTile() const { return addTile_; }
    // The empty tap area; null while there are images.
    QWidget *emptyArea() const { return empty_; }
    // "3 images added"; empty while there are none.
    QString countText() const;
    QLabel *titleLabel() const { return title_; }

private:
    void rebuild(const Json &images);
    void restyle();

    BasicInfoImagesCallbacks callbacks_;
    std::optional<JsonValue> shown_;
    bool error_ = false;
    QLabel *titleIcon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *errorIcon_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QVBoxLayout *body_ = nullptr;
    QWidget *content_ = nullptr;
    QPointer<QWidget> empty_;
    QPointer<QWidget> addTile_;
    QList<QPointer<ProductImageTile>> tiles_;
    QLabel *count_ = nullptr;
};

} // namespace product
