#include "core/i18n/i18n.h"
#include "core/platform/video_player.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/create/basic_info_video_card.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/detail/product_media_section.h"
#include "product_create_fixture.h"
#include "support/recorded_requests.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

using product::BasicInfoVideoCard;
using testing_support::await;
using testing_support::waitUntil;
using VideoView = BasicInfoVideoCard::View;

// The video player: durations by file name (30 s when not given), names whose loading fails,
// and a hold on every initialisation until released.
struct VideoCardPlayerLog {
    // In milliseconds, keyed by the last segment of the path or URL, letter case included.
    QMap<QString, qint64> durations;
    QStringList failing;
    // Polled by waiting players, so setting it back to false from a test is enough to let them go
    // on.
    bool hold = false;
    // Counts constructions; when it equals `released`, no player is still alive.
    int opened = 0;
    int released = 0;
};

// Draws something like a frame, so pictures of the card show where the video goes.
class VideoCardFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, QColor(0x1E, 0x3A, 0x5F));
        fill.setColorAt(1, QColor(0x6A, 0x8E, 0xAE));
        p.fillRect(rect(), fill);
    }
};

// A playback that decodes nothing and answers from the shared log. It creates its view without a
// parent and tracks it with a QPointer, because whoever embeds the view may take it as a child and
// delete it first.
class VideoCardPlayback final : public VideoPlayback {
public:
    VideoCardPlayback(QString name, std::shared_ptr<VideoCardPlayerLog> log)
        : name_(std::move(name)), log_(std::move(log)), view_(new VideoCardFrame) {
        ++log_->opened;
    }
    // If a parent widget has already deleted the view, the QPointer is null and the delete does
    // nothing.
    ~VideoCardPlayback() override {
        ++log_->released;
        delete view_.data();
    }
    // The card may destroy this playback while the coroutine is suspended. The log and the name
    // are therefore copied into locals first, and nothing after the first co_await touches `this`.
    QCoro::Task<> initialize() override {
        const auto log = log_;
        const QString name = name_;
        while (log->hold) {
            // A short timer per round keeps the event loop running while held, so the test can go
            // on clicking and deleting widgets. A release is noticed after about 5 ms.
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            co_await tick;
        }
        // Checked after the hold, so a held file that is also listed as failing throws once it is
        // released. The text matters: the preview test expects it at the end of the card's
        // message.
        if (log->failing.contains(name)) throw std::runtime_error("codec missing");
    }
    QWidget *view() override { return view_; }
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    QSize videoSize() const override { return {1280, 720}; }
    // Known even before initialize() has run; a name without an entry gives 30'000 ms, well under
    // the five minute limit.
    std::optional<std::chrono::milliseconds> duration() const override {
        return std::chrono::milliseconds(log_->durations.value(name_, 30'000));
    }

private:
    QString name_;
    std::shared_ptr<VideoCardPlayerLog> log_;
    QPointer<QWidget> view_;
    bool playing_ = false;
};

class VideoCardPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl source, QList<QPair<QByteArray, QByteArray>>) override {
        const QString name = (source.isLocalFile() ? source.toLocalFile() : source.path()).section(QLatin1Char('/'), -1);
        return std::make_unique<VideoCardPlayback>(name, log);
    }
    // Shared ownership lets a playback or a suspended initialize() outlive this player and still
    // reach the log.
    std::shared_ptr<VideoCardPlayerLog> log = std::make_shared<VideoCardPlayerLog>();
};

// The literal is split because "f" is a hex digit: "\x18f" would be read as one escape. The length
// is given explicitly since the data contains zero bytes, and fromRawData does not copy, which is
// fine for a literal with static storage.
const QByteArray kMp4Head = QByteArray::fromRawData("\0\0\0\x18" "ftypmp42\0\0\0\0", 16);

// The card on the wizard's state holder over the stand-in, in a window with an overlay host.
struct VideoCardTest : product_testing::ProductCreateFixture {
    std::shared_ptr<VideoCardPlayer> player = std::make_shared<VideoCardPlayer>();
    // An alias for the player's own log. It must stay declared after `player`, since members are
    // initialised in declaration order.
    std::shared_ptr<VideoCardPlayerLog> &log = player->log;
    std::unique_ptr<OverlayHost> host;
    QWidget *page = nullptr;
    QLineEdit *elsewhere = nullptr;
    // Tests delete the card in mid-flow; the QPointer then turns null, which the listener and
    // part() check before using it.
    QPointer<BasicInfoVideoCard> card;
    QObject cardListener;

    // The base fixture comes first because the card needs its state holder. The player is
    // registered and the language loaded before buildCard(), so the card starts with both in
    // place.
    void SetUp() override {
        ProductCreateFixture::SetUp();
        PluginRegistry::instance().set<VideoPlayer>(player);
        useLanguage(QStringLiteral("en"));
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        elsewhere = new QLineEdit(page);
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        column->addWidget(elsewhere);
        column->addStretch(1);  // the card keeps its own height, as in the step's scrolling column
        host = std::make_unique<OverlayHost>(page);
        host->resize(1280, 800);
        host->show();
        // The tests check visibility, focus and mouse clicks, which need a window that is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        buildCard();
        // Reads the `card` member at call time instead of capturing a pointer, so a card rebuilt
        // later is served by the same listener and a deleted one is skipped.
        bloc->listen(&cardListener, [this](const auto &, const auto &now) {
            if (card) card->render(now, {});
        });
    }

    // The window goes while the base fixture's state holder still exists. Localization is a
    // process-wide singleton, so its texts and language are put back to keep them from leaking
    // into the next test.
    void TearDown() override {
        host.reset();
        QCoreApplication::processEvents();
        ProductCreateFixture::TearDown();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        Localization::instance().setLanguage(QStringLiteral("en"));
    }

    // English is loaded whatever the code, then the requested language, and the switch comes last
    // so that the new language already has its texts. For "en" the same texts are simply set
    // twice.
    void useLanguage(const QString &code) {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(code, testing_support::readShippedTexts(code));
        Localization::instance().setLanguage(code);
    }

    // Can be called again to replace the card: the old one is deleted first, and on the first call
    // the pointer is null, so that delete does nothing.
    void buildCard() {
        delete card.data();
        product::CreateStepCallbacks callbacks;
        // The card reports one key at a time, and the fixture wraps it into a one-key object for
        // update(). Typing "h" in the link field arrives as {"video_url": "h"}.
        callbacks.onUpdate = [this](const QString &key, const Json &value) {
            Json one = Json::object();
            one[json::str(key)] = value;
            update(std::move(one));
        };
        callbacks.send = [this](product::ProductCreateEvent event) { bloc->add(std::move(event)); };
        card = new BasicInfoVideoCard(std::move(callbacks), page);
        card->setMaximumWidth(560);
        // Index 1 lies between the `elsewhere` field and the stretch, on a rebuild too, because
        // deleting the old card also removes it from the layout.
        static_cast<QVBoxLayout *>(page->layout())->insertWidget(1, card);
        card->show();
        // The listener reports later changes, so the current state has to be rendered once by
        // hand.
        card->render(state(), {});
    }

    // A file that starts with `head` and is `size` bytes long (sparse beyond the head).
    QString videoFile(const QString &name, const QByteArray &head = kMp4Head, qint64 size = 4096) {
        const QString path = writeFile(name, head);
        QFile grow(path);
        // The maximum keeps a small `size` from cutting the head off. Growing a file this way lets
        // the 100 MB cases run without writing that much data.
        EXPECT_TRUE(grow.resize(std::max<qint64>(size, head.size())));
        return path;
    }

    template <class W = QWidget>
    W *part(const char *name) const {
        // Null when the card is gone or has no child of that name and type. Callers that
        // dereference the result at once rely on the part being there.
        return card ? card->findChild<W *>(QLatin1String(name)) : nullptr;
    }
    QLineEdit *linkEdit() const { return part<product::CField>("product_create_video_url_field")->lineEdit(); }
    // A missing key, a value that is not a string and a stored "" all compare equal to QString().
    // A test that must tell them apart reads data() directly.
    QString dataText(const char *key) const {
        const auto it = data().find(key);
        return it != data().end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
    }
    std::optional<PickedFile> dataFile() const {
        const auto it = data().find("video_file");
        return it != data().end() ? pickedFileFromJson(*it) : std::nullopt;
    }
    // A sheet that is still animating shut does not count as open.
    bool openSheet() const {
        for (auto *overlay : host->overlays(OverlayHost::Layer::sheet))
            if (auto *sheet = qobject_cast<ModalSheet *>(overlay); sheet && !sheet->isClosing()) return true;
        return false;
    }

    // Taps the first source of the open video source panel.
    void chooseSource() {
        ModalSheet *sheet = nullptr;
        // The panel may open after the click has returned, so it is awaited; one that is closing
        // from an earlier pick is not accepted.
        ASSERT_TRUE(waitUntil([&] {
            const auto open = host->overlays(OverlayHost::Layer::sheet);
            sheet = open.isEmpty() ? nullptr : qobject_cast<ModalSheet *>(open.last());
            return sheet && !sheet->isClosing();
        }));
        // Ends the slide-in at once, so the click is not aimed at a tile that is still moving.
        sheet->finishAnimationForTesting();
        sheetTexts.clear();
        // Collected before the tile is clicked, since choosing a source closes the panel and its
        // labels go with it.
        for (auto *label : sheet->content()->findChildren<QLabel *>()) sheetTexts << label->text();
        QTest::mouseClick(qobject_cast<SourcePickerSheet *>(sheet->content())->tileWidgets().at(0), Qt::LeftButton);
    }
    QStringList sheetTexts;  // of the last source panel opened

    // Presses `button`, chooses a source and lets the picker answer with `path` (none: cancel).
    void pickWith(QAbstractButton *button, std::optional<QString> path) {
        // Queued before the click, so the answer is ready whenever the dialog is asked for.
        // Without a path nothing is queued, which counts as a cancelled dialog.
        if (path) dialogs->answers << *path;
        QTest::mouseClick(button, Qt::LeftButton);
        chooseSource();
    }

    // Arms the stand-in to refuse the next upload completion, or the chunk named in `what`.
    void failNextUpload(Json what = Json{{"step", "complete"}}) {
        RequestArgs args;
        args.data = JsonValue(std::move(what));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
        // Drops the arming request itself from the record, so later counts cover just what the
        // card sends.
        standin.clearRequests();
    }

    void screenshot(const QString &name) {
        QCoreApplication::processEvents();
        testing_support::saveScreenshot(card, name);
    }
};

// Calls the check directly, without the card's buttons. Each case breaks at most one rule, or sits
// right at a limit.
TEST_F(VideoCardTest, ChecksAnswerTheFirstFailingRuleAndReleaseEveryPlayer) {
    // The limit is judged in whole seconds: 300'900 ms counts as 300 s, exactly five minutes, and
    // passes, while 301'000 ms is 301 s and is refused as "5m 1s".
    log->durations = {{QStringLiteral("five.mp4"), 300'900}, {QStringLiteral("longer.mp4"), 301'000}};
    log->failing = {QStringLiteral("broken.mp4")};
    const QString type = QStringLiteral("Only MP4, MOV, and AVI videos are allowed.");
    const QString header = QStringLiteral("File type verification failed. Please choose a valid video file.");
    const QByteArray mov = QByteArray::fromRawData("\0\0\0\x14" "ftypqt  \0\0\0\0", 16);
    // A well-formed start for a MOV file, but bytes 4 to 7 read "wide" instead of "ftyp", so it is
    // refused.
    const QByteArray movWithoutFtyp = QByteArray::fromRawData("\0\0\0\x08" "wide\0\0\0\x10" "mdat", 16);
    const QByteArray avi("RIFF\x10\0\0\0AVI LIST", 16);
    // Shares "RIFF" with the AVI head and differs at bytes 8 to 11, so a check of the first four
    // bytes alone would let it through.
    const QByteArray wave("RIFF\x10\0\0\0WAVEfmt ", 16);
    // 104'857'600 is 100 * 1024 * 1024 and is still allowed. One byte more is refused, though
    // rounding to one decimal shows it as 100.0MB. The upper-case "exact.MP4" passes, so the
    // extension is compared without regard to case, and "eleven.mp4" has a head that stops before
    // the brand is complete.
    const struct {
        QString name;
        QByteArray head;
        qint64 size;
        std::optional<QString> expected;
    } cases[] = {
        {"exact.MP4", kMp4Head, 104'857'600, std::nullopt},
        {"over.mp4", kMp4Head, 104'857'601, QStringLiteral("Video is 100.0MB — maximum allowed is 100MB.")},
        {"huge.mov", mov, 150LL * 1024 * 1024, QStringLiteral("Video is 150.0MB — maximum allowed is 100MB.")},
        {"clip.mkv", kMp4Head, 4096, type},
        {"videofile", kMp4Head, 4096, type},
        {"eleven.mp4", kMp4Head.left(11), 11, header},
        {"wide.mov", movWithoutFtyp, 4096, header},
        {"wave.avi", wave, 4096, header},
        {"clip.avi", avi, 4096, std::nullopt},
        {"five.mp4", kMp4Head, 4096, std::nullopt},
        {"longer.mp4", kMp4Head, 4096, QStringLiteral("Video is 5m 1s — maximum allowed is 5 minutes.")},
        {"broken.mp4", kMp4Head, 4096, QStringLiteral("Unable to read video duration. Please select another video.")},
    };
    for (const auto &c : cases) {
        const auto file = PickedFile::fromPath(videoFile(c.name, c.head, c.size));
        ASSERT_TRUE(file) << c.name.toStdString();
        EXPECT_EQ(await(BasicInfoVideoCard::validateVideo(*file)), c.expected) << c.name.toStdString();
    }
    // The five are exact.MP4, clip.avi, five.mp4, longer.mp4 and broken.mp4; the other seven are
    // refused by size, extension or header.
    EXPECT_EQ(log->opened, 5);  // only files that pass the cheap checks reach a player
    // Holds for broken.mp4 as well, so a player whose initialisation throws is let go too.
    EXPECT_EQ(log->released, log->opened);
}

TEST_F(VideoCardTest, APickedVideoPreviewsUploadsWithProgressAndEndsAsTheStoredTile) {
    openDraft();
    // Holding the completion freezes the upload at its last step: the chunks are sent and progress
    // is 1.0, but the upload still counts as running. The checks below need that moment to last.
    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    const QString path = videoFile(QStringLiteral("demo.mp4"), kMp4Head, 3 * 1024 * 1024);
    pickWith(part<QPushButton>("product_create_video_upload"), path);
    EXPECT_TRUE(sheetTexts.contains(QStringLiteral("Add Video"))) << sheetTexts.join(u'|').toStdString();
    EXPECT_FALSE(sheetTexts.contains(QStringLiteral("Replace Video")));

    ASSERT_TRUE(waitFor([&](const auto &s) { return s.mediaUploadProgressByPath.value(path) >= 1.0; }));
    ASSERT_TRUE(waitUntil([&] { return card->previewPlayer() != nullptr; }));
    EXPECT_EQ(dataFile()->path, path);
    // The link stays empty until the upload is complete; until then the file is what the state
    // holds.
    EXPECT_EQ(dataText("video_url"), QString());
    EXPECT_EQ(card->view(), VideoView::file);
    EXPECT_FALSE(card->isPreviewLoading());
    EXPECT_TRUE(state().mediaUploadingByPath.value(path));
    // The check's own player is gone before the preview opens its own.
    EXPECT_EQ(log->opened, 2);
    EXPECT_EQ(log->released, 1);
    EXPECT_TRUE(part("product_create_video_upload_veil")->isVisible());
    EXPECT_FALSE(part("product_create_video_upload_retry")->isVisible());
    // While the upload runs, the file can be replaced but not removed.
    EXPECT_FALSE(part<QPushButton>("product_create_video_file_remove")->isEnabled());
    EXPECT_TRUE(part<QPushButton>("product_create_video_file_replace")->isEnabled());
    EXPECT_TRUE(linkEdit()->isVisible());
    EXPECT_EQ(part<QLabel>("product_create_video_preview_name")->text(), QStringLiteral("demo.mp4"));
    screenshot(QStringLiteral("create_video_card_file.png"));

    const auto inits = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/init"));
    ASSERT_EQ(inits.size(), 1);
    const Json init = Json::parse(inits.first().body.toStdString());
    EXPECT_EQ(init.at("purpose"), "video");
    EXPECT_EQ(init.at("contentType"), "video/mp4");
    // The file is 3 MiB long and is expected to be announced as three chunks.
    EXPECT_EQ(init.at("totalChunks"), 3);

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::storedLink; }));
    // Completion swaps the two keys: the file leaves the state and the stored address takes its
    // place, so the card shows a tile instead of the preview and the link field.
    EXPECT_FALSE(dataFile());
    const QString stored = dataText("video_url");
    EXPECT_FALSE(stored.isEmpty());
    auto *tile = part<AppVideoTile>("product_create_video_tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->property("videoUrl").toString(), stored);
    EXPECT_EQ(tile->labelText(), QStringLiteral("demo.mp4")) << "the file's name, not the upload's";
    EXPECT_EQ(card->previewPlayer(), nullptr);
    EXPECT_FALSE(linkEdit()->isVisible());

    // A typed link is named by its own last segment; the next pick replaces a video.
    pickWith(part<QPushButton>("product_create_video_replace"), std::nullopt);
    // The panel's title depends on whether the card already holds a video; the first pick above
    // showed "Add Video".
    EXPECT_TRUE(sheetTexts.contains(QStringLiteral("Replace Video"))) << sheetTexts.join(u'|').toStdString();
}

TEST_F(VideoCardTest, AFailedUploadOffersARetryThatIsANewPick) {
    openDraft();
    failNextUpload();
    const QString first = videoFile(QStringLiteral("first.mp4"));
    pickWith(part<QPushButton>("product_create_video_upload"), first);
    // Failure is recorded per path in the state, so it is looked up under the file that was
    // picked.
    ASSERT_TRUE(waitFor([&](const auto &s) { return s.mediaUploadFailedByPath.value(first); }));
    auto *retry = part<QToolButton>("product_create_video_upload_retry");
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }));
    // Unlike during a running upload, a failed file can be removed.
    EXPECT_TRUE(part<QPushButton>("product_create_video_file_remove")->isEnabled());

    const QString second = videoFile(QStringLiteral("second.mp4"));
    // Retry does not resend the first file: it opens the source panel again and takes whatever is
    // chosen there.
    pickWith(retry, second);
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::storedLink; }));
    EXPECT_TRUE(dataText("video_url").endsWith(QStringLiteral(".mp4")));
    // One init for the failed pick and one for the retry, so the first file was not sent a second
    // time.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/init")).size(), 2);
}

// The words sit under the retry inside the veil, follow the language, and go with the veil once a
// new pick is stored.
TEST_F(VideoCardTest, AFailedUploadSaysWhyUnderItsRetry) {
    openDraft();
    const struct {
        const char *label;
        // The chunk index counts from zero, so 1 is the second chunk. That case needs the 3 MiB
        // size, as a 4096 byte file would have no second chunk to fail.
        Json failure;
        qint64 size;
    } cases[] = {
        {"a refused completion", {{"step", "complete"}}, 4096},
        {"stopped at the second of three chunks", {{"step", "chunk"}, {"chunk_index", 1}}, 3 * 1024 * 1024},
    };
    auto *veil = part("product_create_video_upload_veil");
    auto *retry = part<QToolButton>("product_create_video_upload_retry");
    auto *words = part<QLabel>("product_create_video_upload_failure");
    ASSERT_TRUE(veil && retry && words);
    int picked = 0;
    for (const auto &c : cases) {
        // An ASSERT inside a helper leaves just that helper; this wrapper stops the test as well
        // if the failure could not be armed.
        ASSERT_NO_FATAL_FAILURE(failNextUpload(c.failure));
        // The increment gives each round its own file name, clip0.mp4 and then clip1.mp4, so a
        // failure recorded for the first path cannot satisfy the wait for the second.
        const QString path = videoFile(QStringLiteral("clip%1.mp4").arg(picked++), kMp4Head, c.size);
        // `picked` has already been incremented here, so it is 1 in the first round. That round
        // starts from the empty card's upload button, the second from the retry left by the first
        // failure.
        QAbstractButton *pick = picked == 1 ? static_cast<QAbstractButton *>(part<QPushButton>("product_create_video_upload")) : retry;
        pickWith(pick, path);
        ASSERT_TRUE(waitUntil([&] { return retry->isVisible() && state().mediaUploadFailedByPath.value(path); })) << c.label;
        ASSERT_TRUE(waitUntil([&] { return words->isVisible(); })) << c.label;
        EXPECT_EQ(words->text(), QStringLiteral("Upload failed: Internal server error")) << c.label;
        EXPECT_EQ(retry->toolTip(), words->text()) << c.label;
        EXPECT_GE(words->geometry().top(), retry->geometry().bottom()) << c.label << ": under the retry";
        // geometry() is in the parent's coordinates, so this comparison needs the label to sit
        // directly in the veil.
        EXPECT_TRUE(veil->rect().contains(words->geometry())) << c.label << ": inside the veil";
        EXPECT_GT(words->height(), 0) << c.label;
    }
    screenshot(QStringLiteral("create_video_card_failed.png"));

    // Switching while the failure is on show must reword it in place. The prefix is translated,
    // while the server's own message stays as it was sent.
    useLanguage(QStringLiteral("km"));
    ASSERT_TRUE(waitUntil([&] { return words->text() == QStringLiteral("ការផ្ទុកឡើងបានបរាជ័យ៖ Internal server error"); }))
        << words->text().toStdString();
    useLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return words->text() == QStringLiteral("Upload failed: Internal server error"); }));

    pickWith(retry, videoFile(QStringLiteral("stored.mp4")));
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::storedLink; }));
    // isVisibleTo(card) asks whether the widget is hidden within the card, whatever happens to the
    // window around it.
    EXPECT_FALSE(words->isVisibleTo(card));
    EXPECT_FALSE(veil->isVisibleTo(card));
}

TEST_F(VideoCardTest, ARefusedVideoKeepsTheStoredOneUntilRemoveClearsBothKeysAndTheStrip) {
    // Puts a link straight into the state, so no upload is involved and the request record stays
    // empty.
    update(Json{{"video_url", "https://cdn.example.com/old.mp4"}});
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::storedLink; }));
    log->durations = {{QStringLiteral("long.mp4"), 301'000}};
    pickWith(part<QPushButton>("product_create_video_replace"), videoFile(QStringLiteral("long.mp4")));
    auto *strip = part("product_create_video_error");
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
    EXPECT_EQ(part<QLabel>("product_create_video_error_text")->text(),
              QStringLiteral("Video is 5m 1s — maximum allowed is 5 minutes."));
    EXPECT_FALSE(card->isPicking());
    // A refused pick writes neither key, so the earlier video survives it.
    EXPECT_EQ(dataText("video_url"), QStringLiteral("https://cdn.example.com/old.mp4"));
    EXPECT_FALSE(dataFile());

    // Choosing a source for the next pick clears the strip, even when the picker is closed.
    pickWith(part<QPushButton>("product_create_video_replace"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !strip->isVisible() && !card->isPicking(); }));

    // This time the extension is refused, which brings the strip back so that Remove can be seen
    // to clear it.
    pickWith(part<QPushButton>("product_create_video_replace"), videoFile(QStringLiteral("clip.mkv")));
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
    QTest::mouseClick(part<QPushButton>("product_create_video_remove"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::empty; }));
    // Read raw, because dataText() could not tell an empty string from a missing key. Remove
    // writes both keys: "" for the link and null for the file.
    EXPECT_EQ(data().at("video_url"), "");
    EXPECT_TRUE(data().at("video_file").is_null());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(VideoCardTest, TheLinkFieldStaysWhileALinkIsTypedAndTheTileComesWhenItIsLeft) {
    QLineEdit *edit = linkEdit();
    edit->setFocus();
    // The first letter already reaches the state, yet the view must stay `empty`: switching to the
    // tile now would take the field away from under the typist.
    QTest::keyClicks(edit, QStringLiteral("h"));
    ASSERT_TRUE(waitUntil([&] { return dataText("video_url") == QStringLiteral("h"); }));
    EXPECT_EQ(card->view(), VideoView::empty);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(part("product_create_video_tile"), nullptr);

    // The two trailing spaces separate the two values: the state gets the trimmed link, while the
    // field keeps exactly what was typed.
    QTest::keyClicks(edit, QStringLiteral("ttps://cdn.example.com/demo.mp4  "));
    const QString link = QStringLiteral("https://cdn.example.com/demo.mp4");
    ASSERT_TRUE(waitUntil([&] { return dataText("video_url") == link; }));
    EXPECT_EQ(edit->text(), link + QStringLiteral("  "));  // the seller's text is not rewritten
    EXPECT_TRUE(edit->hasFocus());

    // Losing focus is what turns the typed link into a tile.
    elsewhere->setFocus();
    ASSERT_TRUE(waitUntil([&] { return card->view() == VideoView::storedLink; }));
    EXPECT_FALSE(edit->isVisible());
    auto *tile = part<AppVideoTile>("product_create_video_tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->property("videoUrl").toString(), link);
    ASSERT_TRUE(waitUntil([&] { return tile->player() != nullptr; }));
    screenshot(QStringLiteral("create_video_card_link.png"));

    QTest::mouseClick(tile->findChild<QPushButton *>(QStringLiteral("video_tile_fullscreen")), Qt::LeftButton);
    // The viewer is looked up under the host, not the card, because it opens above the whole page.
    auto *viewer = host->findChild<product::ProductVideoViewer *>(QStringLiteral("product_create_video_fullscreen"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->url(), link);
    bool titled = false;
    for (auto *label : viewer->findChildren<QLabel *>()) titled = titled || label->text() == QStringLiteral("Product video");
    EXPECT_TRUE(titled);
}

TEST_F(VideoCardTest, TypingALinkOverAPickedFileDropsTheFileAndItsPreviewAtOnce) {
    const auto file = PickedFile::fromPath(videoFile(QStringLiteral("local.mov"), QByteArray::fromRawData("\0\0\0\x14" "ftypqt  \0\0\0\0", 16)));
    // Puts the file straight into the state, so no check runs and the preview's player is the one
    // being opened.
    update(Json{{"video_file", toJson(*file)}});
    ASSERT_TRUE(waitUntil([&] { return card->previewPlayer() != nullptr; }));
    EXPECT_EQ(card->view(), VideoView::file);
    QLineEdit *edit = linkEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("w"));
    // A single typed letter must do both: write the link and clear the file.
    ASSERT_TRUE(waitUntil([&] { return !dataFile() && dataText("video_url") == QStringLiteral("w"); }));
    EXPECT_TRUE(data().at("video_file").is_null());
    EXPECT_EQ(card->previewPlayer(), nullptr);
    // The preview's player is destroyed with the file and does not linger behind the hidden
    // preview.
    EXPECT_EQ(log->released, log->opened);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(card->view(), VideoView::empty);
}

TEST_F(VideoCardTest, APickInProgressBlocksAnotherAndACardGoneMeanwhileWritesNothing) {
    // Set before the pick, so the duration check stalls inside initialize() and the card stays in
    // its picking state.
    log->hold = true;
    auto *upload = part<QPushButton>("product_create_video_upload");
    pickWith(upload, videoFile(QStringLiteral("held.mp4")));
    ASSERT_TRUE(waitUntil([&] { return card->isPicking() && log->opened == 1; }));
    // The first panel has to be gone before the second click; otherwise the check after that click
    // could see the old one.
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }));
    EXPECT_FALSE(upload->isEnabled());
    EXPECT_EQ(part<QLabel>("product_create_video_upload_label")->text(), QStringLiteral("Loading…"));
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_FALSE(openSheet());

    // The card goes while its check is still suspended, and the hold is lifted afterwards so that
    // the check resumes without a card.
    delete card.data();
    log->hold = false;
    ASSERT_TRUE(waitUntil([&] { return log->released == 1; }));
    // Gives a late write time to show up before the state is checked.
    QTest::qWait(20);
    // The key must be absent altogether, not merely null.
    EXPECT_FALSE(data().contains("video_file"));
    EXPECT_EQ(log->opened, 1);
}

TEST_F(VideoCardTest, APreviewThatCannotOpenKeepsTheFileAndSaysWhy) {
    log->failing = {QStringLiteral("broken.mp4")};
    const auto file = PickedFile::fromPath(videoFile(QStringLiteral("broken.mp4")));
    // Going through the state skips the pick's own check, which would have refused this file, so
    // the failure happens in the preview.
    update(Json{{"video_file", toJson(*file)}});
    auto *strip = part("product_create_video_error");
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
    EXPECT_EQ(part<QLabel>("product_create_video_error_text")->text(), QStringLiteral("Failed to load video preview: codec missing"));
    EXPECT_EQ(card->view(), VideoView::file);
    EXPECT_EQ(card->previewPlayer(), nullptr);
    EXPECT_FALSE(card->isPreviewLoading());
    EXPECT_TRUE(part("product_create_video_preview_mark")->isVisible());
    // A failed preview says nothing about the upload or the file, so the picked file stays in the
    // state unchanged.
    EXPECT_EQ(dataFile(), file);
    EXPECT_EQ(log->released, 1);
}

TEST_F(VideoCardTest, TheCardReadsInKhmer) {
    useLanguage(QStringLiteral("km"));
    // Builds the card anew with Khmer already active, since SetUp made the first one in English.
    buildCard();
    EXPECT_EQ(part<QLabel>("product_create_video_upload_label")->text(), QStringLiteral("ផ្ទុកឯកសារវីដេអូឡើង"));
    EXPECT_EQ(part<QLabel>("product_create_video_or")->text(), QStringLiteral("ឬ"));
    // Gathers the text of every label, as the title and the field's caption are looked for by
    // wording and not by object name.
    QStringList texts;
    for (auto *label : card->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("វីដេអូផលិតផល"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("តំណវីដេអូ (ស្រេចចិត្ត)"))) << texts.join(QLatin1Char('|')).toStdString();
    screenshot(QStringLiteral("create_video_card_empty_km.png"));
}

} // namespace
