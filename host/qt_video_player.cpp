/*
 * Plays one video through QMediaPlayer into a plain widget. open() only builds the playback;
 * initialize() does the loading and must come before play(), as the player has no source until
 * then. It first fetches the video to a temporary file if headers are needed, then sets the source
 * and waits for a LoadOutcome, which the player's signals complete. Failures and the time-out
 * leave initialize() as std::runtime_error. From then on frames go from the player to the view's
 * sink, and the view repaints on each.
 */
#include "qt_video_player.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QTemporaryFile>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

// Paints the player's latest frame, letterboxed.
class VideoFrameView final : public QWidget {
public:
    // The sink is a child of the view and is deleted with it, so the player must let go of it
    // first.
    explicit VideoFrameView(QWidget *parent = nullptr) : QWidget(parent), sink_(new QVideoSink(this)) {
        setObjectName(QStringLiteral("QtVideoFrameView"));
        // paintEvent() fills the whole rectangle itself, so Qt need not clear the background
        // before it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Kept so that a repaint without a new frame, such as after a resize while paused,
            // still has a picture to draw.
            frame_ = frame;
            update();
        });
    }
    QVideoSink *sink() const { return sink_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!frame_.isValid()) return;
        const QImage image = frame_.toImage();
        if (image.isNull()) return;
        // A 1920x1080 frame in an 800x600 widget is drawn at 800x450, with (600 - 450) / 2 = 75
        // pixels of black above and below.
        const QSizeF drawn = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height()),
                    image);
    }

private:
    QVideoSink *sink_;
    QVideoFrame frame_;
};

// Carries the outcome of a load from the player's signals to the waiting coroutine.
class LoadOutcome final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QString failure;
    // The first report wins and later ones are ignored. An empty text means success, so a failure
    // must bring a text of its own.
    void finish(QString text = {}) {
        if (done) return;
        done = true;
        // done and failure are set before the signal, because the waiting coroutine reads them
        // once it resumes.
        failure = std::move(text);
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

bool isNetwork(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

class QtVideoPlayback final : public VideoPlayback {
public:
    QtVideoPlayback(QUrl source, QList<QPair<QByteArray, QByteArray>> headers)
        : source_(std::move(source)), headers_(std::move(headers)), view_(new VideoFrameView) {
        player_.setAudioOutput(&audio_);
        player_.setVideoOutput(view_->sink());
    }

    ~QtVideoPlayback() override {
        // The player gives up the sink before the view that owns it is deleted. The cast chooses
        // among the overloads of setVideoOutput(), which a bare nullptr would leave ambiguous.
        // view_ is null here if a parent widget has already deleted it.
        player_.stop();
        player_.setVideoOutput(static_cast<QObject *>(nullptr));
        delete view_.data();
    }

    QCoro::Task<> initialize() override {
        QUrl playable = source_;
        // Only a network source with headers is fetched first; any other source goes to the player
        // as it is, and headers given for a local file are not used.
        if (isNetwork(source_) && !headers_.isEmpty()) {
            auto fetching = fetchToFile();
            playable = co_await std::move(fetching);
        } else if (source_.isLocalFile() && !QFile::exists(source_.toLocalFile())) {
            throw std::runtime_error("The video file does not exist");
        }

        // The outcome is also the context of both connections, so they end when this coroutine
        // does: an error later in playback does not reach it. For the same reason the lambdas can
        // hold it by raw pointer.
        auto outcome = std::make_shared<LoadOutcome>();
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, outcome.get(),
                         [o = outcome.get()](QMediaPlayer::Error, const QString &text) {
                             // The player may report an error without a text, which finish() would
                             // take for success.
                             o->finish(text.isEmpty() ? QStringLiteral("The video could not be played") : text);
                         });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, outcome.get(),
                         [o = outcome.get()](QMediaPlayer::MediaStatus status) {
                             switch (status) {
                             // Any of these three means the media can play; states such as
                             // LoadingMedia fall to the default and keep the wait going.
                             case QMediaPlayer::LoadedMedia:
                             case QMediaPlayer::BufferingMedia:
                             case QMediaPlayer::BufferedMedia: o->finish(); break;
                             case QMediaPlayer::InvalidMedia: o->finish(QStringLiteral("The video could not be played")); break;
                             default: break;
                             }
                         });
        player_.setSource(playable);
        // The outcome can already be known when setSource() returns. Waiting then for a signal
        // that has been sent would last until the time-out.
        if (!outcome->done) {
            auto waiting = qCoro(outcome.get(), &LoadOutcome::finished, std::chrono::milliseconds(QtVideoPlayer::kLoadTimeoutMs));
            co_await std::move(waiting);
        }
        // Still not done after the wait means that the time ran out, not that the player reported
        // anything.
        if (!outcome->done) throw std::runtime_error("Loading the video timed out");
        if (!outcome->failure.isEmpty()) throw std::runtime_error(outcome->failure.toStdString());
    }

    QWidget *view() override { return view_; }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
    QSize videoSize() const override {
        // The sink knows the size only once it has a frame; until then, or when the view is gone,
        // the size comes from the metadata.
        const QSize fromSink = view_ ? view_->sink()->videoSize() : QSize();
        if (fromSink.isValid() && !fromSink.isEmpty()) return fromSink;
        return player_.metaData().value(QMediaMetaData::Resolution).toSize();
    }
    std::optional<std::chrono::milliseconds> duration() const override {
        // The player reports 0 while the length is unknown, so that is passed on as no duration.
        if (player_.duration() <= 0) return std::nullopt;
        return std::chrono::milliseconds(player_.duration());
    }

private:
    // The player cannot send headers: fetch the video with them, then play the copy.
    QCoro::Task<QUrl> fetchToFile() {
        // Held as a member because the player reads the copy during playback; QTemporaryFile
        // removes it from disk when the playback is destroyed.
        file_ = std::make_unique<QTemporaryFile>();
        if (!file_->open()) throw std::runtime_error("No room for the video");
        QNetworkAccessManager manager;
        QNetworkRequest request(source_);
        for (const auto &[name, value] : headers_) request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // This counts time without any transfer, so a long download that keeps moving may take
        // more than 30 seconds in all.
        request.setTransferTimeout(QtVideoPlayer::kLoadTimeoutMs);
        // Declared after the manager, which is the reply's parent: the reply is destroyed first
        // and so is not deleted twice.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QTemporaryFile *file = file_.get();
        QNetworkReply *raw = reply.get();
        // Written as it arrives, so the whole video is not held in memory.
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, file] { file->write(raw->readAll()); });
        if (!reply->isFinished()) co_await raw;
        // Takes whatever arrived after the last readyRead.
        file->write(reply->readAll());
        // The player opens the file by its name, so buffered bytes must be written out first.
        file->flush();
        // Stays 0 when no HTTP answer came. A 404 thus gives "The server answered 404", a refused
        // connection "The video could not be downloaded".
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
            throw std::runtime_error(status > 0 ? "The server answered " + std::to_string(status)
                                                : std::string("The video could not be downloaded"));
        co_return QUrl::fromLocalFile(file->fileName());
    }

    QUrl source_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QMediaPlayer player_;
    QAudioOutput audio_;
    QPointer<VideoFrameView> view_;
    std::unique_ptr<QTemporaryFile> file_;
};

} // namespace

std::unique_ptr<VideoPlayback> QtVideoPlayer::open(QUrl source, QList<QPair<QByteArray, QByteArray>> headers) {
    return std::make_unique<QtVideoPlayback>(std::move(source), std::move(headers));
}


#include "qt_video_player.moc"
