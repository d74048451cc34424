/*
 * Checks MediaEditModel, which manages a product's images and video during an edit, against a
 * local test server with fake file dialogs and video playback. A picked file is checked against
 * the limits, added to the model and uploaded in the steps init, chunk and complete. The model
 * publishes its state as keys and values, from which productUpdatePayload builds the save; the
 * fixture gathers them in `edit` and `published`. To look at a moment in mid-upload, a test holds
 * the server's answers before it picks, inspects the model and then releases them.
 */
#include "backend.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "feature/product/data/product_payload_json.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/edit/media_edit_model.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/product_edit_data.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "shared/media_picker.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/picking_file_dialogs.h"
#include "support/recorded_form.h"
#include "support/recorded_requests.h"
#include "support/shipped_texts.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

namespace {

const char kEditMediaProductId[] = "edit-media-product";

// Durations by file name (30 s when not given); names whose duration cannot be read.
struct EditMediaDurations {
    // Keyed by the bare file name without its folder, so a test can set a duration for a file that
    // does not exist.
    QMap<QString, qint64> milliseconds;
    QStringList unreadable;
};

// Playback that decodes nothing: initialize succeeds at once or throws, and the duration is looked
// up by name. The table is shared with the player, so a value counts if it is set before the
// duration is asked for.
class EditMediaPlayback final : public VideoPlayback {
public:
    EditMediaPlayback(QString name, std::shared_ptr<EditMediaDurations> durations)
        : name_(std::move(name)), durations_(std::move(durations)) {}
    QCoro::Task<> initialize() override {
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task.
        if (durations_->unreadable.contains(name_)) throw std::runtime_error("codec missing");
        co_return;
    }
    QWidget *view() override { return nullptr; }
    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    QSize videoSize() const override { return {1280, 720}; }
    std::optional<std::chrono::milliseconds> duration() const override {
        // A name without an entry gets 30,000 ms, which passes the length check, so tests that are
        // not about length need no setup.
        return std::chrono::milliseconds(durations_->milliseconds.value(name_, 30'000));
    }

private:
    QString name_;
    std::shared_ptr<EditMediaDurations> durations_;
};

// Each playback it opens shares `durations`, so a test can change them through the fixture's
// `player` after the model has been made.
class EditMediaPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl source, QList<QPair<QByteArray, QByteArray>>) override {
        // Section -1 is the last part of the path: "/tmp/x/long.mp4" gives "long.mp4", the name
        // the table is keyed by.
        return std::make_unique<EditMediaPlayback>(source.toLocalFile().section(QLatin1Char('/'), -1), durations);
    }
    std::shared_ptr<EditMediaDurations> durations = std::make_shared<EditMediaDurations>();
};

// A product of PP01 with the given gallery, the model over the stand-in, the system picker over
// a file dialog fake. Every published key lands in `edit` (as the wizard's edit data would hold
// it) and in `published` (in order).
struct EditMediaModelStandin : product_testing::SignedInStandin {
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    std::shared_ptr<EditMediaPlayer> player = std::make_shared<EditMediaPlayer>();
    std::shared_ptr<ProductRepositoryImpl> repository;
    // Uploads read their files from here, also after the model is gone, so the directory belongs
    // to the fixture.
    QTemporaryDir files;
    // Holds the latest value of each key, which is the form productUpdatePayload takes.
    Json edit = Json::object();
    std::vector<std::pair<QString, Json>> published;
    std::unique_ptr<MediaEditModel> model;

    void SetUp() override {
        SignedInStandin::SetUp();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        repository = std::make_shared<ProductRepositoryImpl>(api);
        // The default is an empty gallery. A test that needs stored images calls putProduct again
        // before it makes the model.
        putProduct(Json::array());
    }

    void TearDown() override {
        // The model's callback writes into this fixture, so the model goes before anything else is
        // reset. The plugin registry is shared by the process and is cleared so that the fake
        // dialogs do not reach other tests.
        model.reset();
        PluginRegistry::instance().clear();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // Removes the document first, because SetUp has already stored one under the same id.
    void putProduct(Json images) {
        documents().remove(QStringLiteral("pos_products"), QLatin1String(kEditMediaProductId));
        documents().insertWithId(QStringLiteral("pos_products"),
                                 {{"_id", kEditMediaProductId},
                                  {"store_id", standin::seed::kStorePhnomPenhId},
                                  {"name", "Clay Teapot"},
                                  {"slug", "clay-teapot"},
                                  {"sku", "CT-1"},
                                  {"status", "active"},
                                  {"selling_price", 9.5},
                                  {"primary_category_id", "cat-1"},
                                  {"has_variants", false},
                                  {"images", std::move(images)},
                                  {"variants", Json::array()},
                                  {"inventories", Json::array()}});
    }

    // Reads the server's document store directly, not through the client, so it shows what was
    // really stored. A missing product gives a null Json.
    Json storedProduct() { return documents().get(QStringLiteral("pos_products"), QLatin1String(kEditMediaProductId)).value_or(Json()); }

    Product loaded() {
        auto loading = repository->getProductById({QLatin1String(kEditMediaProductId), std::nullopt});
        return await(std::move(loading));
    }

    MediaEditModel::Services services() { return {repository, MediaPicker::system(), player}; }

    // Loads the product anew, so changes to the stored one must come before this call. With empty
    // edit data the model starts from the product's gallery; with data published earlier it starts
    // from that. The record of requests is cleared at the end, so the counts begin with what the
    // model sends.
    void makeModel(const Json &editData = Json::object()) {
        model = std::make_unique<MediaEditModel>(loaded(), editData, services(), [this](const QString &key, const Json &value) {
            edit[json::str(key)] = value;
            published.emplace_back(key, value);
        });
        standin.clearRequests();
    }

    // A file of `size` bytes that no other file of the test shares.
    QString writeFile(const QString &name, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        const uint seed = qHash(name);
        // Each byte mixes its position with a hash of the file's name. Multiplying by 131 alone
        // would repeat every 256 bytes; adding i / 4096 moves the pattern on by one every 4096
        // bytes.
        for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 131 + seed + i / 4096) & 0xFF);
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == size) << name.toStdString();
        return path;
    }

    static QByteArray contents(const QString &path) {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        return in.readAll();
    }

    // Uses a network manager of its own, so the address has to be complete and must work without
    // the client's session.
    QByteArray fetch(const QString &url) const {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << url.toStdString();
        return reply->readAll();
    }

    // Queues the dialog's answer before the model asks for it. The await ends with the pick, not
    // with the uploads it starts, so a test calls imagesSettle before it counts finished requests.
    void pickImages(const QStringList &paths) {
        dialogs->batches << paths;
        auto picking = model->pickImages();
        await(std::move(picking));
    }

    // A single file is answered from `answers`, a multiple choice from `batches`.
    void pickVideo(const QString &path) {
        dialogs->answers << path;
        auto picking = model->pickVideo(PickerSource::gallery);
        await(std::move(picking));
    }

    // Both counts are needed, because waiting images start only as running ones end. Settled does
    // not mean stored: a failed upload has ended too, so tests that care ask hasFailed.
    bool imagesSettle() {
        return waitUntil([this] { return model->activeUploads() == 0 && model->queuedUploads() == 0; });
    }

    // Asks the server to fail one coming upload step, chosen by `step` and, for chunks, by
    // `chunk_index`. The failure is used up when it happens, so a retry gets through. Clearing the
    // record leaves only the model's own requests to count.
    void failNext(Json what) {
        RequestArgs args;
        args.data = JsonValue(std::move(what));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
        standin.clearRequests();
    }

    // `step` is the last part of the path: init, chunk or complete.
    int sent(const char *step) const {
        return int(testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/") + QLatin1String(step)).size());
    }

    // The chunk requests as (upload id, index, size).
    QList<std::tuple<QString, int, qint64>> sentChunks() const {
        QList<std::tuple<QString, int, qint64>> chunks;
        for (const auto &request : testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/chunk"))) {
            const auto parts = testing_support::formPartsOf(request);
            // A chunk form has three parts in fixed order: upload id, index and file. A request
            // with another number of parts is left out, so it shows as a missing entry where a
            // test checks the size of the list.
            if (parts.size() != 3) continue;
            chunks << std::tuple{QString::fromUtf8(parts.at(0).bytes), QString::fromUtf8(parts.at(1).bytes).toInt(),
                                 testing_support::fileOf(request, parts.at(2).name).size};
        }
        return chunks;
    }

    QStringList listed(const char *key) const {
        QStringList out;
        // The key must be looked for first, as operator[] on a const Json requires it to exist. A
        // key that was not published reads as an empty list.
        if (edit.contains(key))
            for (const auto &path : edit[key]) out << json::qstr(path.get<std::string>());
        return out;
    }

    static QString text(const char *key, const QVariantMap &args = {}) { return i18n(QLatin1String(key), args); }
};

// Seven images against a limit of three: with the init answers held, three uploads run and four
// wait. Once released, each of the seven must end up with the stored image made from its own
// bytes.
TEST_F(EditMediaModelStandin, SevenImagesUploadThreeAtATimeAndEachTakesItsOwnStoredImage) {
    makeModel();
    QStringList paths;
    for (int i = 0; i < 7; ++i) paths << writeFile(QStringLiteral("shelf-%1.png").arg(i), 20'000 + i);
    // Set before the pick; otherwise the first answers could arrive before the counts are read.
    standin.holdAnswers(QStringLiteral("uploads/init"));
    pickImages(paths);

    ASSERT_EQ(model->images().size(), 7);
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 3; }));
    EXPECT_EQ(model->activeUploads(), 3);
    EXPECT_EQ(model->queuedUploads(), 4);
    // Lists the uploads that have started. The four waiting ones are not in it, although their
    // images are already in the gallery.
    EXPECT_EQ(listed("edit_uploading_paths"), paths.mid(0, 3));
    EXPECT_TRUE(model->isUploading(paths.at(0)));
    EXPECT_FALSE(model->isUploading(paths.at(3)));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(imagesSettle());
    EXPECT_EQ(sent("init"), 7);
    EXPECT_EQ(sent("complete"), 7);
    const auto images = model->images();
    ASSERT_EQ(images.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(images.at(i).id.has_value());
        EXPECT_FALSE(images.at(i).localFile.has_value());
        ASSERT_TRUE(images.at(i).url.has_value());
        // Comparing contents ties entry i to the file it sent, which ids alone could not show if
        // two answers were mixed up.
        EXPECT_EQ(fetch(*images.at(i).url), contents(paths.at(i)));
        // The empty gallery's first image goes as the cover and the server's answer marks it.
        EXPECT_EQ(images.at(i).isCover, i == 0);
        EXPECT_EQ(model->progressOf(paths.at(i)), 1.0);
    }
    EXPECT_TRUE(listed("edit_uploading_paths").isEmpty());
    // With no upload running or failed, the payload can be built; other tests here see it throw in
    // those two states.
    EXPECT_NO_THROW(productUpdatePayload(edit));
}

TEST_F(EditMediaModelStandin, AnImageGoesInMebibyteChunksWithProgressAfterEachAndItsOrderAndCover) {
    // The stored image has position 0 and is the cover, so the new one must go as position 1 and
    // not as the cover.
    putProduct(Json::array({{{"image_id", "img-old"}, {"url", "/files/old.png"}, {"sort_order", 0}, {"is_cover", true}}}));
    makeModel();
    const QString path = writeFile(QStringLiteral("label.png"), 2'621'440);  // 2.5 MiB
    pickImages({path});
    ASSERT_TRUE(imagesSettle());

    std::vector<double> progress;
    // The map may be published again without a change for this path, so equal values in a row are
    // joined. Three chunks and the complete step make four equal steps, which gives 0.25 for each.
    for (const auto &[key, value] : published)
        if (key == QLatin1String("edit_upload_progress_by_path") && value.contains(json::str(path))) {
            const double now = value[json::str(path)].get<double>();
            if (progress.empty() || progress.back() != now) progress.push_back(now);
        }
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));

    const auto chunks = sentChunks();
    // 2,621,440 bytes are two chunks of 1,048,576 and a rest of 524,288.
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(std::get<1>(chunks.at(2)), 2);
    EXPECT_EQ(std::get<2>(chunks.at(0)), 1'048'576);
    EXPECT_EQ(std::get<2>(chunks.at(1)), 1'048'576);
    EXPECT_EQ(std::get<2>(chunks.at(2)), 524'288);
    const auto init = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/init"));
    ASSERT_EQ(init.size(), 1);
    // Compared as printed text, so the kind of number counts too: 3 and 3.0 are equal as Json
    // values but print differently.
    EXPECT_EQ(Json::parse(init.first().body.toStdString()).dump(),
              Json({{"filename", "label.png"}, {"contentType", "image/png"}, {"totalSize", 2'621'440}, {"totalChunks", 3},
                    {"purpose", "gallery"}})
                  .dump());
    const auto complete = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/complete"));
    ASSERT_EQ(complete.size(), 1);
    const Json body = Json::parse(complete.first().body.toStdString());
    EXPECT_EQ(body["purpose"], "gallery");
    EXPECT_EQ(body["is_cover"], false);  // the stored image stays the cover
    EXPECT_EQ(body["sort_order"], 1);
    EXPECT_EQ(body["imageQuality"], 85);

    ASSERT_EQ(model->images().size(), 2);
    EXPECT_TRUE(model->images().at(0).isCover);
    EXPECT_FALSE(model->images().at(1).isCover);
    EXPECT_EQ(fetch(model->images().at(1).url.value_or(QString())), contents(path));
}

// The size limits include their edge: 5,242,880 bytes (5 × 1024 × 1024) pass as an image and one
// byte more is refused; for a video the edge is 52,428,800. Upper-case extensions pass, and a name
// without an extension is refused like one of the wrong kind.
TEST_F(EditMediaModelStandin, PickedFilesAreCheckedAgainstTheLimits) {
    struct FileCase {
        const char *name;
        qint64 size;
        bool video;
        std::optional<QString> message;
    };
    const FileCase cases[] = {
        {"PHOTO.JPG", 10, false, std::nullopt},
        {"shelf.webp", 5'242'880, false, std::nullopt},
        {"shelf.png", 5'242'881, false, text("product.edit.media.image_too_large", {{"mb", "5.0"}})},
        {"photo", 10, false, text("product.edit.media.image_ext_not_allowed")},
        {"photo.gif", 10, false, text("product.edit.media.image_ext_not_allowed")},
        {"clip.MOV", 52'428'800, true, std::nullopt},
        {"clip.mp4", 52'428'801, true, text("product.edit.media.video_too_large", {{"mb", "50.0"}})},
        {"clip.mkv", 10, true, text("product.edit.media.video_ext_not_allowed")},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(QString::number(c.size) + QLatin1Char('-') + QLatin1String(c.name));
        QFile file(path);
        // Gives the file its length without the test having to write that many bytes; only name
        // and size matter to these checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.size));
        file.close();
        const PickedFile picked{path, QLatin1String(c.name), c.size};
        EXPECT_EQ(c.video ? MediaValidator::validateVideo(picked) : MediaValidator::validateImage(picked), c.message);
    }

    // 300.9 seconds pass and 301 do not, so the limit of five minutes is judged in whole seconds.
    player->durations->milliseconds = {{"edge.mp4", 300'900}, {"long.mp4", 301'000}};
    player->durations->unreadable = {QStringLiteral("broken.mp4")};
    const std::pair<const char *, std::optional<QString>> durations[] = {
        {"edge.mp4", std::nullopt},
        {"long.mp4", text("product.edit.media.video_too_long", {{"mins", "5.0"}})},
        // Refused as the creation wizard refuses it: an unknown length is not a short one.
        {"broken.mp4", text("product.edit.media.video_duration_unreadable")},
    };
    for (const auto &[name, message] : durations) {
        SCOPED_TRACE(name);
        // No file is written for these names, because the fake player needs nothing but the name.
        auto checking = MediaValidator::validateVideoDuration({files.filePath(QLatin1String(name)), QLatin1String(name), 10}, player);
        EXPECT_EQ(await(std::move(checking)), message);
    }

    // Through a pick: the refused files are listed by name, the others are added and uploaded.
    makeModel();
    const QString good = writeFile(QStringLiteral("good.png"), 100);
    const QString wrong = writeFile(QStringLiteral("wrong.bmp"), 100);
    const QString big = writeFile(QStringLiteral("big.png"), 5'242'881);
    // The good file stands between two refused ones, so a refusal must not stop the files after
    // it, and the messages must keep the order of the pick.
    pickImages({wrong, good, big});
    EXPECT_EQ(model->errorText(), QStringLiteral("wrong.bmp: ") + text("product.edit.media.image_ext_not_allowed") +
                                      QStringLiteral("\nbig.png: ") +
                                      text("product.edit.media.image_too_large", {{"mb", "5.0"}}));
    ASSERT_EQ(model->images().size(), 1);
    EXPECT_EQ(model->images().at(0).path(), good);
    ASSERT_TRUE(imagesSettle());
    EXPECT_EQ(sent("complete"), 1);

    player->durations->milliseconds = {{"long.mp4", 301'000}};
    // Extension and size are fine here, so the length alone refuses it.
    pickVideo(writeFile(QStringLiteral("long.mp4"), 100));
    EXPECT_EQ(model->errorText(), text("product.edit.media.video_too_long", {{"mins", "5.0"}}));
    EXPECT_FALSE(model->localVideo().has_value());
    // Still the one init of good.png: a refused video sends nothing.
    EXPECT_EQ(sent("init"), 1);
}

// Chunk index 1 is the second of three. Its failure ends the upload, so there are two chunk
// requests, no third and no complete. The retry sends init and all three chunks again, not just
// the part that was missing.
TEST_F(EditMediaModelStandin, AFailedSecondChunkFailsTheImageAndRetryStartsOverFromInit) {
    makeModel();
    const QString path = writeFile(QStringLiteral("tray.png"), 2'621'440);
    failNext({{"step", "chunk"}, {"chunk_index", 1}});
    pickImages({path});
    ASSERT_TRUE(imagesSettle());
    EXPECT_TRUE(model->hasFailed(path));
    EXPECT_FALSE(model->isUploading(path));
    EXPECT_EQ(listed("edit_upload_failed_paths"), QStringList{path});
    EXPECT_TRUE(listed("edit_uploading_paths").isEmpty());
    EXPECT_EQ(sent("init"), 1);
    EXPECT_EQ(sent("chunk"), 2);
    EXPECT_EQ(sent("complete"), 0);
    // A failed image blocks the save, so it cannot be dropped from the product unnoticed.
    EXPECT_THROW(productUpdatePayload(edit), ValidationException);

    // Cleared so that the counts below belong to the retry alone.
    standin.clearRequests();
    model->retryImage(path);
    ASSERT_TRUE(imagesSettle());
    EXPECT_EQ(sent("init"), 1);
    const auto chunks = sentChunks();
    ASSERT_EQ(chunks.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::get<1>(chunks.at(i)), i);
    EXPECT_FALSE(model->hasFailed(path));
    EXPECT_TRUE(listed("edit_upload_failed_paths").isEmpty());
    ASSERT_EQ(model->images().size(), 1);
    EXPECT_EQ(fetch(model->images().at(0).url.value_or(QString())), contents(path));
}

// Holding the complete answers creates a gap: the server has stored all three images while the
// model still counts them as uploading. One is removed in that gap, and the late answers then have
// to find the right entries.
TEST_F(EditMediaModelStandin, OverlappingCompletionsEachTakeTheirOwnImageAndARemovedOneStaysGone) {
    makeModel();
    // b.png needs three chunks and the others one each, so the uploads need not complete in the
    // order of the pick.
    const QStringList paths{writeFile(QStringLiteral("a.png"), 3000), writeFile(QStringLiteral("b.png"), 2'200'000),
                            writeFile(QStringLiteral("c.png"), 1000)};
    standin.holdAnswers(QStringLiteral("uploads/complete"));
    pickImages(paths);
    // All three are stored on the server before any answer comes back.
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 3; }));
    EXPECT_THROW(productUpdatePayload(edit), ValidationException);

    // a.png was not yet known as stored, so it leaves the list altogether, where a stored image
    // would be kept and marked as deleted. Its answer is still to come and must not bring it back.
    model->removeImage(0);
    ASSERT_EQ(model->images().size(), 2);
    EXPECT_FALSE(model->isUploading(paths.at(0)));
    EXPECT_EQ(listed("edit_uploading_paths"), paths.mid(1));
    EXPECT_TRUE(model->images().at(0).isCover);  // the first visible image took over the cover

    standin.releaseHeldAnswers();
    ASSERT_TRUE(imagesSettle());
    const auto images = model->images();
    ASSERT_EQ(images.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(images.at(i).url && images.at(i).id);
        // Shifted by one, because a.png was the first path and is gone.
        EXPECT_EQ(fetch(*images.at(i).url), contents(paths.at(i + 1)));
    }
    EXPECT_NE(images.at(0).id, images.at(1).id);
    EXPECT_TRUE(listed("edit_uploading_paths").isEmpty());
    EXPECT_EQ(edit["edit_media_items"].size(), 2u);
    const ProductWizardPayload payload = productUpdatePayload(edit);
    const Json body = toJson(payload);
    // Only what the gallery shows is sent, in its order. The removed file's image lies on the
    // server but is not named here.
    EXPECT_EQ(body["images"], Json::array({json::str(*images.at(0).id), json::str(*images.at(1).id)}));
}

// Video uploads go one at a time, and the user's latest choice wins. A first video is overtaken by
// a typed link and then by a second video, and its late answer must change neither.
TEST_F(EditMediaModelStandin, AnOlderVideoUploadNeverReplacesANewerLinkOrVideo) {
    makeModel();
    const QString first = writeFile(QStringLiteral("first.mp4"), 1'500'000);
    const QString second = writeFile(QStringLiteral("second.mp4"), 600'000);
    standin.holdAnswers(QStringLiteral("uploads/complete"));
    pickVideo(first);
    ASSERT_TRUE(model->localVideo());
    // Picking a file empties the link at once; the file's path and the uploading flag stand in for
    // it until the upload ends.
    EXPECT_EQ(edit["video_url"], "");
    EXPECT_EQ(edit["edit_video_file"], json::str(first));
    EXPECT_EQ(edit["edit_video_uploading"], true);
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // The server has stored the first video although its answer is held, so its address is known
    // here and can be looked for among the published values.
    const QString firstStored = json::qstr(storedProduct().value("video_url", std::string()));
    ASSERT_FALSE(firstStored.isEmpty());

    model->setVideoLink(QStringLiteral("https://cdn.example.com/typed.mp4"));
    EXPECT_FALSE(model->localVideo());
    EXPECT_EQ(edit["video_url"], "https://cdn.example.com/typed.mp4");
    EXPECT_TRUE(edit["edit_video_file"].is_null());
    // The flag follows the video the user has chosen, not the request of the first one, which is
    // still open.
    EXPECT_EQ(edit["edit_video_uploading"], false);

    // Picked while the first still uploads: it waits for it, then goes.
    pickVideo(second);
    EXPECT_TRUE(model->isVideoUploading());
    EXPECT_EQ(edit["edit_video_file"], json::str(second));
    // The second video already counts as uploading but has sent nothing yet; its init goes out
    // when the first upload ends.
    EXPECT_EQ(sent("init"), 1);

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([this] { return !model->isVideoUploading(); }));
    EXPECT_FALSE(model->videoUploadFailed());
    EXPECT_EQ(sent("init"), 2);
    EXPECT_FALSE(model->localVideo());
    EXPECT_TRUE(edit["edit_video_file"].is_null());
    EXPECT_EQ(fetch(json::qstr(edit["video_url"].get<std::string>())), contents(second));
    // Goes through everything published, because showing the first video's address even for a
    // moment would be wrong. The published address can be longer than the stored one, so only the
    // end is compared.
    for (const auto &[key, value] : published) {
        if (key != QLatin1String("video_url")) continue;
        EXPECT_FALSE(json::qstr(value.get<std::string>()).endsWith(firstStored)) << value.dump();
    }
}

// Uploads that have been picked finish on the server even if the user leaves the step, but nobody
// is told of them any more. Each file is a little over 1 MiB and so takes two chunks, which makes
// ten for the five files.
TEST_F(EditMediaModelStandin, UploadsOutliveTheModelAndPublishNothingAfterIt) {
    makeModel();
    QStringList paths;
    for (int i = 0; i < 4; ++i) paths << writeFile(QStringLiteral("jar-%1.png").arg(i), 1'200'000);
    standin.holdAnswers(QStringLiteral("uploads/chunk"));
    pickImages(paths);
    pickVideo(writeFile(QStringLiteral("jar.mov"), 1'100'000));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 4; }));  // three images and the video
    // The fourth image waits for one of the three places; the video does not take up any of them.
    EXPECT_EQ(model->queuedUploads(), 1);

    const std::size_t before = published.size();
    QPointer<QObject> gone = model.get();
    model.reset();
    ASSERT_TRUE(gone.isNull());
    standin.releaseHeldAnswers();
    // The waiting image starts too; each file reaches the server whole.
    ASSERT_TRUE(waitUntil([this] { return sent("complete") == 5; }));
    EXPECT_EQ(sent("chunk"), 10);
    EXPECT_EQ(published.size(), before);
    // The uploads themselves add the files to the product: four images and a video address are
    // stored without any save.
    const Json stored = storedProduct();
    EXPECT_EQ(stored.value("images", Json::array()).size(), 4u);
    EXPECT_TRUE(stored.value("video_url", Json()).is_string());
}

// A picker that answers only when released.
class EditMediaHeldPicker final : public MediaPicker {
public:
    QList<PickedFile> images;
    std::optional<PickedFile> video;
    // While this is true, a pick stays open. It is looked at every 5 ms, so a release takes effect
    // with the next tick.
    bool held = true;
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int) override { co_return std::nullopt; }
    QCoro::Task<QList<PickedFile>> pickMultiImage(int, int) override {
        co_await waitForRelease();
        // Read after the wait, so the answer holds the files as they are at the release.
        QList<PickedFile> answer = images;
        co_return answer;
    }
    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override {
        co_await waitForRelease();
        std::optional<PickedFile> answer = video;
        co_return answer;
    }

private:
    QCoro::Task<> waitForRelease() {
        // Waits on a short timer, so the event loop keeps running and the test can destroy the
        // model in the meantime.
        while (held) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            co_await tick;
        }
    }
};

// Both dialogs are open when the model is destroyed and answer afterwards. The waiting coroutines
// must notice that the model is gone and drop the files without publishing or uploading.
TEST_F(EditMediaModelStandin, PicksStillOpenWhenTheModelGoesAddAndSendNothing) {
    auto picker = std::make_shared<EditMediaHeldPicker>();
    picker->images = {PickedFile::fromPath(writeFile(QStringLiteral("late.png"), 100)).value()};
    picker->video = PickedFile::fromPath(writeFile(QStringLiteral("late.mp4"), 100)).value();
    // Built by hand, since makeModel would use the system picker. The start requests are cleared
    // below for the same reason as there.
    model = std::make_unique<MediaEditModel>(loaded(), Json::object(), MediaEditModel::Services{repository, picker, player},
                                             [this](const QString &key, const Json &value) { published.emplace_back(key, value); });
    standin.clearRequests();
    auto images = model->pickImages();
    auto video = model->pickVideo(PickerSource::camera);
    EXPECT_TRUE(model->isPickingImages() && model->isPickingVideo());
    model.reset();
    picker->held = false;
    // Both picks run to their end before the checks; checking earlier would say nothing about what
    // they do after the release.
    await(std::move(images));
    await(std::move(video));
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(EditMediaModelStandin, TheListOperationsAndARestartFromTheEditData) {
    putProduct(Json::array({{{"image_id", "img-a"}, {"url", "/files/a.png"}, {"sort_order", 0}, {"is_cover", false}},
                            {{"image_id", "img-b"}, {"url", "/files/b.png"}, {"sort_order", 1}, {"is_cover", true}},
                            {{"image_id", "img-c"}, {"url", "/files/c.png"}, {"sort_order", 2}},
                            {{"image_id", "img-d"}, {"url", "/files/d.png"}, {"sort_order", 3}}}));
    makeModel();
    // Writes a list as short names: the id, or the path for an image without one, and a star for
    // the cover.
    const auto ids = [](const QList<EditableImage> &list) {
        QStringList out;
        for (const auto &image : list) out << image.id.value_or(image.path()) + (image.isCover ? QStringLiteral("*") : QString());
        return out;
    };
    EXPECT_EQ(ids(model->images()), (QStringList{"img-a", "img-b*", "img-c", "img-d"}));

    // The stored cover removed: kept for the save, hidden, and the first visible image takes over.
    model->removeImage(1);
    EXPECT_EQ(ids(model->visibleImages()), (QStringList{"img-a*", "img-c", "img-d"}));
    ASSERT_EQ(edit["edit_media_items"].size(), 4u);
    // The removed image keeps is_cover beside is_deleted, so the flag must not be read alone: at
    // this point img-a is the visible cover.
    EXPECT_EQ(edit["edit_media_items"][1].dump(),
              Json({{"id", "img-b"}, {"url", json::str(model->images().at(1).url.value_or(QString()))},
                    {"local_path", nullptr}, {"is_cover", true}, {"is_deleted", true}})
                  .dump());
    model->removeImage(0);  // img-a: the removed entries stay in their order
    model->setCover(1);     // the second visible image: img-d
    EXPECT_EQ(ids(model->visibleImages()), (QStringList{"img-c", "img-d*"}));
    // Positions count the visible images, here img-c and img-d. Afterwards the visible ones stand
    // first and the removed ones follow in their old order; img-b has lost its cover mark by now.
    model->reorder(1, 0);
    EXPECT_EQ(ids(model->images()), (QStringList{"img-d*", "img-c", "img-a", "img-b"}));
    model->reorder(0, 5);  // out of range: nothing
    EXPECT_EQ(ids(model->images()), (QStringList{"img-d*", "img-c", "img-a", "img-b"}));
    const Json body = toJson(productUpdatePayload(edit));
    // Removed images are simply left out of the list, and the cover's id is sent once more under
    // "image".
    EXPECT_EQ(body["images"], Json::array({"img-d", "img-c"}));
    EXPECT_EQ(body["image"], "img-d");

    // A new image whose upload fails, then a model made again from what was published: the list
    // comes back, and the local image offers its retry.
    failNext({{"step", "complete"}});
    const QString path = writeFile(QStringLiteral("new.png"), 500);
    pickImages({path});
    ASSERT_TRUE(imagesSettle());
    ASSERT_TRUE(model->hasFailed(path));
    const QList<EditableImage> before = model->images();
    model.reset();
    // Cleared so that the check below covers only the new model, which must not publish merely
    // because it was made. `edit` is kept, as the new model is built from it.
    published.clear();
    makeModel(edit);
    // images() includes the removed entries, so those have to survive the restart as well.
    EXPECT_EQ(model->images(), before);
    EXPECT_TRUE(model->hasFailed(path));
    EXPECT_TRUE(published.empty());
    model->retryImage(path);
    ASSERT_TRUE(imagesSettle());
    // The new image was added at the end, behind the removed entries.
    EXPECT_FALSE(model->images().last().localFile.has_value());
    EXPECT_EQ(fetch(model->images().last().url.value_or(QString())), contents(path));
}

// The published keys through the detail page's state holder and its save.
TEST_F(EditMediaModelStandin, TheSaveSendsThePublishedGalleryCoverAndVideo) {
    putProduct(Json::array({{{"image_id", "img-a"}, {"url", "/files/a.png"}, {"sort_order", 0}, {"is_cover", true}},
                            {{"image_id", "img-b"}, {"url", "/files/b.png"}, {"sort_order", 1}, {"is_cover", false}}}));
    auto bloc = std::make_shared<ProductDetailBloc>(repository);
    bloc->add(product_detail_event::Load{{QLatin1String(kEditMediaProductId), std::nullopt}});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == ProductDetailStatus::loaded; }));
    bloc->add(product_detail_event::EditToggled{});
    ASSERT_TRUE(bloc->state().isEditing && bloc->state().product);
    // The model starts from the holder's edit data and sends each key back as an event, so the
    // fixture's `edit` and `published` stay empty in this test.
    model = std::make_unique<MediaEditModel>(*bloc->state().product, *bloc->state().editData, services(),
                                             [bloc](const QString &key, const Json &value) {
                                                 bloc->add(product_detail_event::FieldUpdated{key, JsonValue(value)});
                                             });
    // Takes away the stored cover, which leaves img-b as the only visible image before the new one
    // is added.
    model->removeImage(0);
    const QString path = writeFile(QStringLiteral("fresh.png"), 4000);
    pickImages({path});
    pickVideo(writeFile(QStringLiteral("fresh.avi"), 1'300'000));
    ASSERT_TRUE(imagesSettle());
    // Images and video are tracked separately, so both have to be waited for before the save.
    ASSERT_TRUE(waitUntil([this] { return !model->isVideoUploading(); }));
    // The visible images are img-b and the new one, so position 1 is the new image.
    model->setCover(1);

    bloc->add(product_detail_event::Saved{});
    // Ends on success or on an error, so a refused save is reported with its text at once instead
    // of by a timeout.
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().isEditing || bloc->state().errorMessage; }));
    EXPECT_FALSE(bloc->state().isEditing) << bloc->state().errorMessage.value_or(QString()).toStdString();
    const Json stored = storedProduct();
    QStringList storedIds;
    for (const auto &image : stored.value("images", Json::array())) storedIds << json::qstr(image.value("image_id", std::string()));
    ASSERT_EQ(storedIds.size(), 2);
    EXPECT_EQ(storedIds.at(0), QStringLiteral("img-b"));
    // The model still holds the removed img-a at 0, so the new image is at 2 there and at 1 in the
    // stored list.
    EXPECT_EQ(storedIds.at(1), model->images().at(2).id.value_or(QString()));
    EXPECT_EQ(stored["images"][1].value("is_cover", false), true);
    EXPECT_EQ(stored["images"][0].value("is_cover", true), false);
    EXPECT_EQ(fetch(bloc->state().product->videoUrl.value_or(QString())), contents(files.filePath(QStringLiteral("fresh.avi"))));
    // The model's callback sends events to the holder, so the model goes before the holder closes.
    model.reset();
    bloc->close();
}

} // namespace
