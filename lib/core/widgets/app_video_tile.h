#pragma once

#include "core/state/request_generation.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class VideoPlayback;

enum class VideoTileErrorType { missingSource, invalidUrl, loadFailed };

struct VideoTileError {
    VideoTileErrorType kind = VideoTileErrorType::missingSource;
    std::optional<QString> text;  // the failure's text for loadFailed
    bool operator==(const VideoTileError &) const = default;
};

// A product video played inline: a local file, an absolute address or a path stored by the
// server (turned into an address under the API base URL, signed by the server when a session
// token is given). Shows a muted panel while loading, an error panel with Retry, or the picture
// with its label; a tap on the picture plays or pauses.
class AppVideoTile final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> url;
        std::optional<QString> file;  // a local file; played instead of url when present
        int borderRadius = 12;
        std::function<void()> onFullscreen;
        std::optional<QString> accessToken;
        // Where stored paths are resolved (the API base URL); none: the configured one.
        std::optional<QUrl> apiBaseUrl;
        // The name the pill shows instead of the path's last segment (a stored upload's own name).
        std::optional<QString> label;
    };

    explicit AppVideoTile(Options options, QWidget *parent = nullptr);
    ~AppVideoTile() override;

    // Reload when the value changes (the old player is released first).
    void setUrl(std::optional<QString> url);
    void setFile(std::optional<QString> file);
    void setLabel(std::optional<QString> label);

    bool isLoading() const { return loading_; }
    const std::optional<VideoTileError> &error() const { return error_; }
    VideoPlayback *player() const { return player_.get(); }
    // The text shown for the current error; empty without one.
    QString errorText() const;
    // The label of the playback pill: the given label, else the last "/"-separated segment of the file or url.
    QString labelText() const;

    void retry();
    // Only with an initialised player: pause when playing, else play.
    void togglePlayback();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // "m:ss"-style duration with at least two digits each, minutes not wrapped at 60.
    static QString formatDuration(qint64 milliseconds);

Q_SIGNALS:
    // After every change of loading, error or playback.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startLoading();
    QCoro::Task<> init(RequestGeneration::Ticket ticket);
    void releasePlayer();
    void render();
    void place();
    double aspectRatio() const;

    Options options_;
    std::shared_ptr<VideoPlayback> player_;
    bool loading_ = false;
    std::optional<VideoTileError> error_;
    RequestGeneration generation_;

    QWidget *pending_ = nullptr;      // muted panel: spinner or video-file mark
    QWidget *spinner_ = nullptr;
    QLabel *fileMark_ = nullptr;
    QWidget *errorPanel_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *picture_ = nullptr;      // holds the player's view
    QWidget *tapArea_ = nullptr;
    QWidget *pill_ = nullptr;
    QLabel *pillIcon_ = nullptr;
    QLabel *pillDuration_ = nullptr;
    QLabel *pillText_ = nullptr;
    QPushButton *centrePlay_ = nullptr;
    QPushButton *fullscreen_ = nullptr;
};
