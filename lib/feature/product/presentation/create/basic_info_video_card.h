#pragma once

// The product video card of the wizard's first step: a video file or a link, checked before it is
// kept, uploaded with progress and shown as a tile once stored.

#include "core/state/request_generation.h"
#include "feature/product/presentation/create/create_step.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppVideoTile;
class MediaPicker;
class QFrame;
class QLabel;
class QPushButton;
class VideoPlayback;

namespace product {

class CField;
namespace video_card_detail {
class VideoFilePreview;
}

// Writes "video_url" (a link, trimmed) or "video_file" (a picked file) and asks the wizard to
// upload a picked file as "video"; the upload itself and what its completion writes belong to
// the wizard's state holder.
class BasicInfoVideoCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxVideoBytes = 104'857'600;
    static constexpr qint64 kMaxVideoSeconds = 300;

    enum class View { empty, storedLink, file };

    explicit BasicInfoVideoCard(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    ~BasicInfoVideoCard() override;

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors);

    // The fixed English text of why a video cannot be used; nullopt when it can. Opens a player
    // to read the duration and releases it before it returns.
    static QCoro::Task<std::optional<QString>> validateVideo(PickedFile file);
    // The file's first 16 bytes look like an AVI ("RIFF" ... "AVI") or an ISO media file ("ftyp").
    static bool verifyVideoHeader(const PickedFile &file);

    View view() const { return view_; }
    bool isPicking() const { return isPicking_; }
    bool isPreviewLoading() const { return isPreviewLoading_; }
    const std::optional<QString> &error() const { return error_; }
    VideoPlayback *previewPlayer() const { return preview_.get(); }

private:
    QCoro::Task<> pickVideo();
    QCoro::Task<> initVideoController(PickedFile file, RequestGeneration::Ticket ticket);
    void linkEdited(const QString &text);
    void linkLeft();
    void removeVideo();
    void openFullScreenUrl(const QString &link);
    void releasePreview();
    void redraw();
    void retranslate();
    void startPick();

    CreateStepCallbacks callbacks_;
    std::shared_ptr<MediaPicker> picker_;
    std::shared_ptr<VideoPlayback> preview_;
    RequestGeneration previewGeneration_;
    std::optional<QString> previewPath_;  // the "video_file" path the preview was last based on
    bool isPreviewLoading_ = false;
    bool isPicking_ = false;
    // The seller is typing a link: the field stays until it is left.
    bool editingLink_ = false;
    std::optional<QString> error_;
    std::optional<ProductCreateState> state_;
    View view_ = View::empty;

    CField *linkField_ = nullptr;
    QWidget *orRow_ = nullptr;
    QLabel *orLabel_ = nullptr;
    QFrame *errorStrip_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *uploadButton_ = nullptr;
    QWidget *uploadSpinner_ = nullptr;
    QLabel *uploadIcon_ = nullptr;
    QLabel *uploadLabel_ = nullptr;
    QWidget *storedBox_ = nullptr;
    QPointer<AppVideoTile> storedTile_;
    QPushButton *storedReplace_ = nullptr;
    QPushButton *storedRemove_ = nullptr;
    QWidget *fileBox_ = nullptr;
    video_card_detail::VideoFilePreview *filePreview_ = nullptr;
    QPushButton *fileReplace_ = nullptr;
    QPushButton *fileRemove_ = nullptr;
};

} // namespace product
