#include "backend.h"
#include "core/errors/app_exception.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/product_create_fixture.h"
#include "support/recorded_form.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "support/recorded_requests.h"

#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

using namespace product;
namespace pce = product::product_create_event;
using testing_support::await;

namespace {

// Adds media helpers to the shared fixture. Some add events and wait for the state to follow, some
// read the recorded requests, and some read the server's documents directly, so a test can compare
// what was shown, sent and kept.
struct CreateMediaFixture : product_testing::ProductCreateFixture {
    void upload(const PickedFile &file, const QString &purpose, std::optional<bool> isCover = std::nullopt,
                std::optional<int> sortOrder = std::nullopt) {
        // Arguments left out stay empty optionals. The video test relies on this, as its
        // completion body must have neither a cover flag nor a sort order.
        bloc->add(pce::MediaChunkedUploadRequested{file, purpose, isCover, sortOrder});
    }

    // Adds the request and waits until the file is no longer uploading.
    void uploadAndWait(const PickedFile &file, const QString &purpose, std::optional<bool> isCover = std::nullopt,
                       std::optional<int> sortOrder = std::nullopt) {
        upload(file, purpose, isCover, sortOrder);
        // Being settled covers success and failure alike, so the caller has to check which it was.
        // A timeout is recorded as a failure, but the test goes on.
        EXPECT_TRUE(settled(file.path));
    }

    bool settled(const QString &path) {
        // The path must have an entry, because a missing one would read as false and look finished
        // before the upload began. An entry left false by an earlier upload of the same path also
        // matches, so a repeated upload must have marked the path as uploading before this looks.
        return waitFor([&](const auto &s) { return s.mediaUploadingByPath.contains(path) && !s.mediaUploadingByPath.value(path); });
    }

    // Tells the server which upload step to fail next. A chunk failure also names its zero-based
    // chunk_index.
    void failNext(Json what) {
        RequestArgs args;
        args.data = JsonValue(std::move(what));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
        // Drops the control request from the log, so that later counts see the bloc's own traffic
        // and nothing else. A test therefore has to call this before the upload it wants to
        // inspect.
        standin.clearRequests();
    }

    // Picks the POST requests of one upload step, which is the last part of the path: init, chunk
    // or complete.
    QList<standin::RecordedRequest> sent(const char *step) const {
        return testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/uploads/") + QLatin1String(step));
    }

    // The chunk requests as (upload id, index, what the chunk held).
    struct SentChunk {
        QString uploadId;
        int index = -1;
        standin::RecordedFile file;
    };
    QList<SentChunk> sentChunks() const {
        QList<SentChunk> chunks;
        for (const auto &request : sent("chunk")) {
            const auto parts = testing_support::formPartsOf(request);
            // The parts are read by position below, so a request of another shape is reported and
            // skipped instead of being indexed out of range. The returned list is then shorter
            // than the number of chunk requests.
            if (parts.size() != 3) {
                ADD_FAILURE() << "a chunk request of " << parts.size() << " parts";
                continue;
            }
            // The order is upload id, index, file. An index that is not a number would come out as
            // 0, because toInt returns 0 when it cannot convert.
            chunks << SentChunk{QString::fromUtf8(parts.at(0).bytes), QString::fromUtf8(parts.at(1).bytes).toInt(),
                                testing_support::fileOf(request, parts.at(2).name)};
        }
        return chunks;
    }

    // Parsing throws on a body that is not JSON, which ends the calling test as failed.
    static Json bodyOf(const standin::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }

    QByteArray fetch(const QString &url) const {
        QNetworkAccessManager nam;
        // The reply is declared after the manager and so destroyed before it. The manager is its
        // parent, and the reverse order would delete the reply twice.
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << url.toStdString();
        return reply->readAll();
    }

    static QByteArray contents(const QString &path) {
        QFile in(path);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so a file that does not open is noted here and gives empty bytes.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        return in.readAll();
    }

    // A real image file; noise when `noisy`, so a PNG stays about as large as its pixels.
    QString writeImage(const QString &name, int width, int height, bool noisy = false) {
        // Three bytes per pixel make the raw size easy to reckon: 900 x 900 noisy pixels are
        // 2430000 bytes, which lies between two and three mebibytes and so fills three chunks.
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(200, 80, 40));
        if (noisy) {
            // The fixed seed gives the same noise on each run, which keeps file sizes and chunk
            // counts stable. Two noisy images of equal width and height would also be identical.
            QRandomGenerator random(43);
            for (int y = 0; y < height; ++y) {
                // Rows are fetched one by one because QImage may pad each row to a four-byte
                // boundary, so the pixels are not one continuous run. The padding is left alone.
                uchar *line = image.scanLine(y);
                for (int x = 0; x < width * 3; ++x) line[x] = uchar(random.bounded(256));
            }
        }
        const QString path = files.filePath(name);
        // QImage chooses the format from the suffix of the name, so the name given by the test
        // decides between PNG and JPEG.
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }

    // The draft, or the product made from it, as the stand-in keeps it.
    Json stored(const QString &id) {
        // Reads the store directly, without a request that would show up in the log. An unknown id
        // gives a null value, and the helpers below need an object, since value() throws on null.
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), id).value_or(Json());
    }

    // The stored images' paths in their order, and the cover's.
    static QStringList storedImagePaths(const Json &product) {
        QStringList paths;
        // An image without an address still adds an empty string, so the list has one entry per
        // stored image and a gap shows up in a comparison.
        for (const auto &image : product.value("images", Json::array())) paths << json::qstr(image.value("url", std::string()));
        return paths;
    }
    // Returns a list instead of one path, so that a product with no cover or with two fails the
    // comparison as well.
    static QStringList coverPaths(const Json &product) {
        QStringList paths;
        for (const auto &image : product.value("images", Json::array()))
            if (image.value("is_cover", false)) paths << json::qstr(image.value("url", std::string()));
        return paths;
    }

    // The wizard's addresses as paths of the stand-in's media.
    QStringList listedPaths() const {
        QStringList paths;
        // The cut goes by length alone. It yields paths comparable with the stored ones because
        // the listed addresses start with the server's base address.
        for (const QString &url : imageUrls()) paths << url.mid(standin.baseUrl().toString().size());
        return paths;
    }

    void pickImages(const QStringList &paths) {
        // The batch is queued before the event is added, so that it is there when the bloc asks
        // the dialog for images.
        dialogs->batches << paths;
        bloc->add(pce::MediaImagesPicked{});
    }

    bool noUploadRunning() const {
        const auto &uploading = state().mediaUploadingByPath;
        // Also true while no upload has been entered yet, so callers combine it with the number of
        // addresses they expect.
        return std::none_of(uploading.begin(), uploading.end(), [](bool running) { return running; });
    }

    void saveAs(const char *name) {
        update({{"name", name}});
        bloc->add(pce::Submitted{});
        // Waiting for either outcome lets a failed save end at once with its error message instead
        // of running into the timeout. The assertions leave this helper only, so the calling test
        // continues after a failure.
        ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::success || s.status == ProductCreateStatus::failure; }));
        ASSERT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
    }

    // A path that cannot be turned into a picked file gives an empty one, which then fails in the
    // test's own checks.
    PickedFile pickedAt(const QString &path) { return PickedFile::fromPath(path).value_or(PickedFile{}); }

    QStringList imageUrls() const {
        QStringList urls;
        // Strings are addresses of stored images and objects are local files not yet stored. The
        // number of strings therefore grows as uploads finish, which many waits below rely on.
        for (const auto &entry : state().imagesRaw())
            if (entry.is_string()) urls << json::qstr(entry.get<std::string>());
        return urls;
    }
};

// Checks the extension and the size limit. The extension has to come from the name and not from
// the path: the file for the bare name jpg lies at a path ending in 10-jpg, yet it is accepted.
TEST(CreateMediaChecks, ImageFilesByNameAndSize) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        qint64 size;
        std::optional<QString> message;
    };
    const QString wrongType = QStringLiteral("Only JPEG, PNG, and WebP images are allowed.");
    // The limit is inclusive: 5 x 1048576 = 5242880 bytes pass and one byte more is refused. That
    // file is reported as 5.0MB because the message rounds to one decimal.
    const Case cases[] = {
        {"PHOTO.JPEG", 5242880, std::nullopt},
        {"PHOTO.JPEG", 5242881, QStringLiteral("Image is 5.0MB — maximum allowed is 5MB.")},
        {"big.png", 6291456, QStringLiteral("Image is 6.0MB — maximum allowed is 5MB.")},
        {"shelf.WebP", 10, std::nullopt},
        {"photo.heic", 10, wrongType},
        {"photo", 10, wrongType},
        {"jpg", 10, std::nullopt},  // no dot: the whole name is the extension
    };
    for (const Case &c : cases) {
        // The size in front of the name keeps the two PHOTO.JPEG cases in separate files.
        const QString path = dir.filePath(QString::number(c.size) + QLatin1Char('-') + QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file gets its length without any image data, so the accepted cases also show that
        // the check does not look into the contents.
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        // The length handed over is 0 in each case, so the expected size messages can only come
        // from measuring the file on disk.
        EXPECT_EQ(ProductCreateBloc::validateImageFile({path, QLatin1String(c.name), 0}), c.message) << c.name << " " << c.size;
    }
}

// The sizes sit at the edges of the chunking: an empty file still sends one chunk, exactly one
// mebibyte sends one, and a single byte more sends two.
TEST_F(CreateMediaFixture, AVideoGoesInMebibyteChunksOneStateEachAndIsStoredWhole) {
    openDraft();
    for (const qint64 size : {qint64(0), qint64(1048576), qint64(1048577)}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = patterned(size);
        const PickedFile clip = picked(QStringLiteral("clip-%1.avi").arg(size), bytes);
        // Lists the local file first, so that its replacement by an address can be seen once the
        // upload is done.
        update({{"video_file", toJson(clip)}});
        ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("video_file"); }));
        standin.clearRequests();
        // States are counted from here, after the setup has emitted its own. The 1048577-byte file
        // has two chunks and must add six states.
        const std::size_t before = states.size();
        uploadAndWait(clip, QStringLiteral("video"));

        const int chunks = uploadChunkCount(size);
        ASSERT_EQ(sent("init").size(), 1);
        // Comparing the whole text makes an additional field fail as well, not just a wrong value.
        EXPECT_EQ(bodyOf(sent("init").first()).dump(),
                  Json({{"filename", json::str(clip.name)}, {"contentType", "video/x-msvideo"}, {"totalSize", size},
                        {"totalChunks", chunks}, {"purpose", "video"}})
                      .dump());
        const auto received = sentChunks();
        // Must stop the test on a mismatch, because the loop indexes this list and first() needs
        // at least one entry.
        ASSERT_EQ(received.size(), chunks);
        qint64 offset = 0;
        for (int i = 0; i < chunks; ++i) {
            EXPECT_EQ(received.at(i).index, i);
            const auto &file = received.at(i).file;
            // Each chunk is compared with the slice that starts where the previous one ended, so a
            // gap, an overlap or a swapped chunk changes the hash. For 1048577 bytes the second
            // slice is the one byte at offset 1048576.
            EXPECT_EQ(file.sha256, testing_support::sha256Of(bytes.mid(offset, file.size))) << "chunk " << i;
            // The clamp keeps the offset from moving backwards should the recorder report a
            // negative size.
            offset += std::max<qint64>(file.size, 0);
        }
        EXPECT_EQ(offset, bytes.size());
        const QString uploadId = received.first().uploadId;
        ASSERT_EQ(sent("complete").size(), 1);
        EXPECT_EQ(bodyOf(sent("complete").first()).dump(),
                  Json({{"uploadId", json::str(uploadId)}, {"purpose", "video"}, {"generateThumbnail", true},
                        {"imageQuality", 85}})
                      .dump());

        // Start, init, first progress, one per chunk, completion.
        EXPECT_EQ(states.size() - before, std::size_t(chunks + 4));
        const auto &s = state();
        EXPECT_FALSE(s.data().contains("video_file"));
        ASSERT_TRUE(s.data().contains("video_url"));
        EXPECT_EQ(fetch(json::qstr(s.data()["video_url"].get<std::string>())), bytes);
        EXPECT_EQ(s.mediaUploadProgressByPath.value(clip.path), 1.0);
        // The default of true makes a missing entry fail, so the upload must have set the flag to
        // false itself.
        EXPECT_FALSE(s.mediaUploadFailedByPath.value(clip.path, true));
        // The upload id and the remembered file are what a resume starts from. Leaving them after
        // a success would let a later upload continue one that is already complete.
        EXPECT_FALSE(s.mediaUploadIdByPath.contains(clip.path));
        EXPECT_FALSE(s.mediaUploadFileByPath.contains(clip.path));
        EXPECT_TRUE(s.mediaUploadProgresses.isEmpty());
        EXPECT_FALSE(s.mediaMessage);
    }
}

// Fails the second of three chunks, then repeats the same request. The bloc must continue from the
// state it kept and not start over.
TEST_F(CreateMediaFixture, AFailedChunkIsResumedUnderTheSameUploadIdWithOnlyTheRest) {
    openDraft();
    const PickedFile shelf = pickedAt(writeImage(QStringLiteral("shelf.png"), 900, 900, true));
    // Guards the premise: the noise keeps the PNG above two mebibytes, and with another chunk
    // count the indexes and fractions below would not hold.
    ASSERT_EQ(uploadChunkCount(shelf.length), 3);
    update({{"images", Json::array({toJson(shelf)})}});
    failNext({{"step", "chunk"}, {"chunk_index", 1}});
    uploadAndWait(shelf, QStringLiteral("cover"), true, 0);

    const auto &failed = state();
    // The message counts from one, so chunk index 1 is reported as 2/3.
    EXPECT_EQ(failed.mediaMessage, QStringLiteral("Upload failed at chunk 2/3: Internal server error"));
    EXPECT_TRUE(failed.mediaUploadFailedByPath.value(shelf.path));
    // The next chunk is the failed one itself, as only chunk 0 was accepted. The progress of 1/3
    // below follows from the same count.
    EXPECT_EQ(failed.mediaUploadNextChunkByPath.value(shelf.path), 1);
    EXPECT_EQ(failed.mediaUploadTotalChunksByPath.value(shelf.path), 3);
    EXPECT_TRUE(failed.mediaUploadProgresses.isEmpty());
    EXPECT_DOUBLE_EQ(failed.mediaUploadProgressByPath.value(shelf.path), 1.0 / 3);
    EXPECT_TRUE(state().images().size() == 1);  // still the local file
    const QString uploadId = failed.mediaUploadIdByPath.value(shelf.path);
    ASSERT_FALSE(uploadId.isEmpty());
    // A completion must not follow a missing chunk, since the server would then put together an
    // incomplete file.
    EXPECT_EQ(sent("complete").size(), 0);

    standin.clearRequests();
    const std::size_t before = states.size();
    uploadAndWait(shelf, QStringLiteral("cover"), true, 0);
    // No init, because a new one would open another upload and the chunk already sent would be
    // lost.
    EXPECT_EQ(sent("init").size(), 0);
    const auto again = sentChunks();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again.at(0).index, 1);
    EXPECT_EQ(again.at(1).index, 2);
    for (const auto &chunk : again) EXPECT_EQ(chunk.uploadId, uploadId);
    ASSERT_EQ(sent("complete").size(), 1);
    EXPECT_EQ(bodyOf(sent("complete").first())["uploadId"], json::str(uploadId));

    QList<double> progress;
    for (std::size_t i = before; i < states.size(); ++i) {
        const double p = states[i].mediaUploadProgressByPath.value(shelf.path, -1);
        // Repeated values are folded, as several states can carry the same progress. A state
        // without an entry for the path would show up as -1 and break the expected list.
        if (progress.isEmpty() || progress.last() != p) progress << p;
    }
    // The retry starts by showing 0. Its first chunk is the second of three and leads to 2/3, and
    // the last one to 1.
    EXPECT_EQ(progress, (QList<double>{0.0, 2.0 / 3, 1.0}));
    ASSERT_EQ(imageUrls().size(), 1);
    EXPECT_EQ(fetch(imageUrls().first()), contents(shelf.path));
    // Only local files are counted here, so an empty list means the address has taken the place of
    // the file.
    EXPECT_TRUE(state().images().isEmpty());
    // The message of the failure stays until another one replaces it.
    EXPECT_EQ(state().mediaMessage, failed.mediaMessage);
}

TEST_F(CreateMediaFixture, AFailedCompletionIsRetriedWithoutChunks) {
    openDraft();
    // A plain 320 x 200 picture is 192000 bytes even uncompressed, so it fits in one chunk.
    const PickedFile shelf = pickedAt(writeImage(QStringLiteral("shelf.jpg"), 320, 200));
    update({{"images", Json::array({toJson(shelf)})}});
    failNext({{"step", "complete"}});
    uploadAndWait(shelf, QStringLiteral("gallery"), std::nullopt, 0);
    EXPECT_EQ(state().mediaMessage, QStringLiteral("Upload complete failed: Internal server error"));
    EXPECT_TRUE(state().mediaUploadFailedByPath.value(shelf.path));
    // With a single chunk, a next index of 1 means nothing is left to send. That is how the retry
    // can go straight to the completion.
    EXPECT_EQ(state().mediaUploadNextChunkByPath.value(shelf.path), 1);
    EXPECT_EQ(sentChunks().size(), 1);
    const QString uploadId = state().mediaUploadIdByPath.value(shelf.path);

    standin.clearRequests();
    uploadAndWait(shelf, QStringLiteral("gallery"), std::nullopt, 0);
    EXPECT_EQ(sent("init").size(), 0);
    EXPECT_EQ(sent("chunk").size(), 0);
    ASSERT_EQ(sent("complete").size(), 1);
    // The chunk is stored under the first upload id, so the completion has to name that id again.
    EXPECT_EQ(bodyOf(sent("complete").first())["uploadId"], json::str(uploadId));
    EXPECT_FALSE(state().mediaUploadFailedByPath.value(shelf.path));
    ASSERT_EQ(imageUrls().size(), 1);
    EXPECT_EQ(fetch(imageUrls().first()), contents(shelf.path));
}

TEST_F(CreateMediaFixture, AChangedFileIsNotResumedButUploadedAnew) {
    openDraft();
    // Gives three chunks: two of 1048576 bytes and a last one of 10. The failure at index 2 leaves
    // two accepted chunks that a wrong resume would reuse.
    const QByteArray bytes = patterned(2 * 1048576 + 10);
    const PickedFile clip = picked(QStringLiteral("clip.avi"), bytes);
    failNext({{"step", "chunk"}, {"chunk_index", 2}});
    uploadAndWait(clip, QStringLiteral("video"));
    const QString firstId = state().mediaUploadIdByPath.value(clip.path);
    ASSERT_FALSE(firstId.isEmpty());

    // Same size, same chunk count, another modification time: other contents.
    const QByteArray other = patterned(bytes.size()).replace(0, 4, "edit");
    // Writes to the same name, so the path that keys the upload state stays the same while the
    // contents differ.
    writeFile(QStringLiteral("clip.avi"), other);
    {
        QFile file(clip.path);
        // Setting a file time needs an open file. ReadWrite keeps the contents, whereas WriteOnly
        // alone would empty the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is moved by an hour because a rewrite this soon might otherwise carry a time
        // too close to the first to tell apart.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    standin.clearRequests();
    uploadAndWait(clip, QStringLiteral("video"));
    ASSERT_EQ(sent("init").size(), 1);
    const auto chunks = sentChunks();
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks.first().index, 0);
    // Chunks sent under the old id would join the start of the new file to parts of the old one.
    EXPECT_NE(chunks.first().uploadId, firstId);
    EXPECT_EQ(fetch(json::qstr(data()["video_url"].get<std::string>())), other);
}

TEST_F(CreateMediaFixture, AFileThatCannotBeSentWholeEndsFailedWithoutARequest) {
    openDraft();
    const PickedFile gone = picked(QStringLiteral("gone.png"), patterned(100));
    // The file disappears after it was picked, so the picked data still looks valid and only
    // reading it reveals the loss.
    ASSERT_TRUE(QFile::remove(gone.path));
    const PickedFile huge = picked(QStringLiteral("huge.avi"), QByteArray());
    // One byte more than the permitted number of full chunks can hold, which makes it the smallest
    // size to be refused.
    ASSERT_TRUE(QFile::resize(huge.path, kUploadChunkCap * kUploadChunkSize + 1));  // sparse
    standin.clearRequests();
    for (const auto &[file, message] : {std::pair{gone, "Upload failed: could not read gone.png"},
                                        std::pair{huge, "Upload failed: huge.avi is larger than 2000MB"}}) {
        uploadAndWait(file, QStringLiteral("video"));
        EXPECT_EQ(state().mediaMessage, QString::fromUtf8(message));
        EXPECT_TRUE(state().mediaUploadFailedByPath.value(file.path));
    }
    // The log was cleared once before the loop, so this covers both files: each is refused before
    // an init is sent.
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(CreateMediaFixture, CompletionsGoOneAtATimeAndEachKeepsItsOwnImage) {
    openDraft();
    dialogs->batches << QStringList{writeImage(QStringLiteral("front.png"), 400, 300, true),
                                    writeImage(QStringLiteral("back.png"), 300, 400, true)};
    // Set before the images are picked, so that not even the first completion can be answered
    // early.
    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    bloc->add(pce::MediaImagesPicked{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.images().size() == 2; }));
    // A copy taken while both entries are still local. They turn into addresses later, and the
    // paths are needed to compare each result with its source.
    const auto local = state().images();
    ASSERT_TRUE(waitFor([&](const auto &s) {
        // Each picture is at most 360000 bytes uncompressed and fits in one chunk, so a next index
        // of 1 means the file is fully sent.
        return s.mediaUploadNextChunkByPath.value(local.at(0).path) == 1 && s.mediaUploadNextChunkByPath.value(local.at(1).path) == 1;
    }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() > 0; }));
    // Both files are sent; the second completion waits for the first answer.
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    // The pause above runs its full 200 ms because its condition never holds. A second completion
    // sent in parallel would have had that time to arrive.
    EXPECT_EQ(sent("complete").size(), 1);
    EXPECT_TRUE(state().mediaUploadingByPath.value(local.at(1).path));
    // One answer was held and is released. The second completion must then get through without
    // being held, as nothing releases it later.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(settled(local.at(0).path) && settled(local.at(1).path));

    const auto completions = sent("complete");
    ASSERT_EQ(completions.size(), 2);
    // A set, because the test does not fix which of the two files completes first.
    std::set<int> orders;
    for (const auto &request : completions) orders.insert(bodyOf(request)["sort_order"].get<int>());
    EXPECT_EQ(orders, (std::set<int>{0, 1}));
    const QStringList urls = imageUrls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_NE(urls.at(0), urls.at(1));
    EXPECT_EQ(fetch(urls.at(0)), contents(local.at(0).path));
    EXPECT_EQ(fetch(urls.at(1)), contents(local.at(1).path));
}

// The list holds five images. With three present and four more picked, the first two are taken at
// places 3 and 4, and the other two are dropped.
TEST_F(CreateMediaFixture, PickedImagesFillTheListToFiveAndUploadAtTheirPlaces) {
    openDraft();
    dialogs->batches << QStringList{writeImage(QStringLiteral("a.png"), 40, 40), writeImage(QStringLiteral("b.jpg"), 40, 40),
                                    writeImage(QStringLiteral("c.png"), 30, 30)};
    bloc->add(pce::MediaImagesPicked{PickerSource::camera});  // the library all the same
    ASSERT_TRUE(waitFor([&](const auto &s) { return s.imagesRaw().size() == 3 && imageUrls().size() == 3; }));

    standin.clearRequests();
    dialogs->batches << QStringList{writeImage(QStringLiteral("d.png"), 50, 50), writeImage(QStringLiteral("e.jpg"), 60, 60),
                                    writeImage(QStringLiteral("f.png"), 70, 70), writeImage(QStringLiteral("g.png"), 80, 80)};
    bloc->add(pce::MediaImagesPicked{});
    // Catches the moment when both new files are listed but neither is stored yet. The copy of the
    // local entries below depends on that.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.images().size() == 2; }));
    EXPECT_EQ(state().imagesRaw().size(), 5u);
    const auto added = state().images();
    EXPECT_EQ(added.at(0).name, "d.png");
    EXPECT_EQ(added.at(1).name, "e.jpg");
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 5; }));

    EXPECT_EQ(sent("init").size(), 2);
    std::set<int> orders;
    for (const auto &request : sent("complete")) orders.insert(bodyOf(request)["sort_order"].get<int>());
    EXPECT_EQ(orders, (std::set<int>{3, 4}));
    const QStringList urls = imageUrls();
    EXPECT_EQ(fetch(urls.at(3)), contents(added.at(0).path));
    EXPECT_EQ(fetch(urls.at(4)), contents(added.at(1).path));
    // Turning the addresses into a set would shrink it if two images shared one.
    EXPECT_EQ(QSet<QString>(urls.begin(), urls.end()).size(), 5);

    // A full list takes no more.
    standin.clearRequests();
    dialogs->batches << QStringList{writeImage(QStringLiteral("h.png"), 20, 20)};
    const Json full = data()["images"];
    bloc->add(pce::MediaImagesPicked{});
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    // By now the 100 ms pause has passed. It gives an unwanted change or upload time to show,
    // since there is no event to wait for when nothing should happen.
    EXPECT_EQ(data()["images"], full);
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(CreateMediaFixture, WithoutADraftPickedImagesWaitAndNothingIsSent) {
    const QString a = writeImage(QStringLiteral("a.jpg"), 40, 40);
    const QString heic = writeFile(QStringLiteral("photo.heic"), "not an image we take");
    // Two batches are queued, one for each pick event below. The first starts with a file of a
    // refused type, to show that it does not keep the two after it from being listed.
    dialogs->batches << QStringList{heic, a, writeImage(QStringLiteral("b.png"), 40, 40)} << QStringList{a};
    bloc->add(pce::MediaImagesPicked{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.images().size() == 2; }));
    EXPECT_EQ(state().mediaMessage, QStringLiteral("Only JPEG, PNG, and WebP images are allowed."));
    const Json listed = data()["images"];

    // The same photo again, though the picker hands over a copy at the asked quality.
    bloc->add(pce::MediaImagesPicked{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.mediaMessage == QStringLiteral("Image already added."); }));
    EXPECT_EQ(data()["images"], listed);

    const std::size_t before = states.size();
    // Asks for the upload directly. Without a draft it must be ignored, so not even a state
    // marking the file as uploading may appear.
    upload(state().images().first(), QStringLiteral("gallery"), std::nullopt, 0);
    EXPECT_EQ(states.size(), before);
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(CreateMediaFixture, TheAnalysisPhotoIsCheckedThenTakenWithItsAnalysisReset) {
    // The filled-in marker is set beforehand so that its removal can be observed, while the name
    // itself has to survive.
    update({{"name", "Kettle"}, {"_ai_filled", Json::array({"name"})}});
    dialogs->answers << writeFile(QStringLiteral("photo.heic"), "heic");
    bloc->add(pce::ImagePicked{PickerSource::camera});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.mediaMessage.has_value(); }));
    EXPECT_EQ(state().mediaMessage, QStringLiteral("Only JPEG, PNG, and WebP images are allowed."));
    // A refused photo must leave no trace in the data, only the message.
    EXPECT_FALSE(data().contains("analysis_image_path"));

    dialogs->answers << writeImage(QStringLiteral("kettle.jpg"), 64, 48);
    bloc->add(pce::ImagePicked{PickerSource::gallery});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("analysis_image_path"); }));
    // Searches the recorded states for the first one with the photo, because the current state may
    // already have moved on with the analysis.
    const auto picked = std::find_if(states.begin(), states.end(),
                                     [](const auto &s) { return s.data().contains("analysis_image_path"); });
    EXPECT_TRUE(picked->isAnalyzing);
    // Accepting a photo also clears the message left by the refused one.
    EXPECT_FALSE(picked->mediaMessage);
    EXPECT_FALSE(picked->data().contains("_ai_filled"));
    const auto photo = pickedFileFromJson(picked->data()["analysis_image_file"]);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->name, "kettle.jpg");
    EXPECT_EQ(json::qstr(picked->data()["analysis_image_path"].get<std::string>()), photo->path);
    EXPECT_EQ(picked->data()["name"], "Kettle");
}

// The analysis belongs to the list entry whose path equals analysis_image_path. The entries go
// from the last to the first, so the indexes of the remaining ones do not shift.
TEST_F(CreateMediaFixture, RemovingTheAnalysisPhotosEntryClearsTheAnalysis) {
    const PickedFile photo = pickedAt(writeImage(QStringLiteral("kettle.jpg"), 64, 48));
    const PickedFile other = pickedAt(writeImage(QStringLiteral("other.png"), 10, 10));
    update({{"images", Json::array({"http://127.0.0.1/stored.jpg", toJson(photo), toJson(other)})},
            {"analysis_image_path", json::str(photo.path)},
            {"_ai_filled", Json::array({"name", "description"})}});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.imagesRaw().size() == 3; }));

    std::size_t before = states.size();
    // With three entries the valid indexes are 0 to 2. Both 3 and -1 must be ignored without
    // emitting a state.
    bloc->add(pce::ImageRemoved{3});
    bloc->add(pce::ImageRemoved{-1});
    EXPECT_EQ(states.size(), before);

    bloc->add(pce::ImageRemoved{2});
    EXPECT_EQ(state().imagesRaw().size(), 2u);
    // The entry just removed was another picture, so the analysis and its filled-in keys stay.
    EXPECT_EQ(state().aiFilledKeys(), (QSet<QString>{"name", "description"}));
    EXPECT_TRUE(data().contains("analysis_image_path"));

    // This entry is the analysed photo. Its path, the filled-in keys and the analysis result go
    // with it, while the stored image at index 0 is untouched.
    bloc->add(pce::ImageRemoved{1});
    EXPECT_EQ(state().imagesRaw(), Json::array({"http://127.0.0.1/stored.jpg"}));
    EXPECT_FALSE(data().contains("analysis_image_path"));
    EXPECT_FALSE(data().contains("_ai_filled"));
    EXPECT_FALSE(state().isAnalysisApplied);
    EXPECT_FALSE(state().analysisResult);
    EXPECT_FALSE(state().analysisProgress);

    bloc->add(pce::ImageRemoved{0});
    EXPECT_EQ(state().imagesRaw(), Json::array());
    // The key stays with an empty array instead of vanishing, which keeps a list emptied by the
    // user distinct from one never set.
    EXPECT_TRUE(data().contains("images"));
}

TEST_F(CreateMediaFixture, ASaveWaitingForTheCoverGoesOnOnceItIsStored) {
    const QString draftId = openDraft();
    const PickedFile photo = pickedAt(writeImage(QStringLiteral("analysis.jpg"), 120, 90));
    // The photo is set for the analysis only and is not in the image list, so the save has to
    // upload it first to have a cover.
    update({{"name", "Tea"}, {"analysis_image_file", toJson(photo)}, {"analysis_image_path", json::str(photo.path)}});
    standin.clearRequests();
    bloc->add(pce::Submitted{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::success; }))
        << state().errorMessage.value_or(QString()).toStdString();

    QStringList order;
    // Keeps the method and the last two parts of the path, so that a save reads as POST products/
    // followed by the draft's id.
    for (const auto &request : standin.requests()) order << request.method + QLatin1Char(' ') + request.path.section(QLatin1Char('/'), -2);
    EXPECT_EQ(order.filter(QStringLiteral("uploads/complete")).size(), 1);
    // The save must come last. Sent before the completion, it would store the product without its
    // cover.
    EXPECT_EQ(order.last(), QStringLiteral("POST products/") + draftId);
    // The marker for a waiting save must be gone, or a later cover upload could submit again.
    EXPECT_FALSE(data().contains("_auto_submit_after_cover_upload"));
    ASSERT_EQ(imageUrls().size(), 1);
    EXPECT_EQ(fetch(imageUrls().first()), contents(photo.path));
}

// --- what the product keeps of its pictures ---

TEST_F(CreateMediaFixture, TheImageShownAsCoverIsTheStoredCoverWhicheverUploadEndsFirst) {
    const QString draftId = openDraft();
    // The first picture takes four chunks, the second one: the second is stored first.
    const QString front = writeImage(QStringLiteral("front.png"), 1100, 1100, true);
    const QString back = writeImage(QStringLiteral("back.png"), 40, 40);
    pickImages({front, back});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 2 && noUploadRunning(); }));
    const auto completions = sent("complete");
    ASSERT_EQ(completions.size(), 2);
    // Guards the premise: the test proves nothing about order unless the second picture completes
    // first. The default of -1 makes a missing place fail too.
    ASSERT_EQ(bodyOf(completions.at(0)).value("sort_order", -1), 1) << "the small picture is stored first";

    const QStringList listed = listedPaths();
    EXPECT_EQ(fetch(imageUrls().at(0)), contents(front));
    const Json draft = stored(draftId);
    EXPECT_EQ(storedImagePaths(draft), listed);
    // The cover follows the place in the list and not the order of completion. Otherwise the small
    // picture, stored first, would have become the cover.
    EXPECT_EQ(coverPaths(draft), QStringList{listed.at(0)});
    EXPECT_EQ(draft.value("image", Json()), json::str(listed.at(0)));
    EXPECT_EQ(draft.value("thumbnail_url", Json()), json::str(listed.at(0)));

    saveAs("Two sides");
    const Json product = stored(draftId);
    EXPECT_EQ(storedImagePaths(product), listed);
    EXPECT_EQ(coverPaths(product), QStringList{listed.at(0)});
    EXPECT_EQ(product.value("thumbnail_url", Json()), json::str(listed.at(0)));
    EXPECT_EQ(state().createdProduct->thumbnail, imageUrls().at(0));
}

TEST_F(CreateMediaFixture, RemovedImagesLeaveTheProductAndLendNoAddress) {
    const QString draftId = openDraft();
    const QString a = writeImage(QStringLiteral("a.png"), 30, 30), b = writeImage(QStringLiteral("b.png"), 40, 40),
                  c = writeImage(QStringLiteral("c.png"), 50, 50), d = writeImage(QStringLiteral("d.png"), 60, 60);
    pickImages({a, b, c});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 3 && noUploadRunning(); }));
    const QStringList first = listedPaths();

    // Removes b, which leaves a and c. The next image joins at index 2, the place c had when it
    // was picked, and must not end up with c's address.
    bloc->add(pce::ImageRemoved{1});
    pickImages({d});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 3 && noUploadRunning(); }));
    EXPECT_EQ(fetch(imageUrls().at(2)), contents(d)) << "the later image keeps its own address";
    const QString dPath = listedPaths().at(2);

    // With a gone, c moves to the front and has to become the cover, which is why the expectations
    // below use the third of the first addresses.
    bloc->add(pce::ImageRemoved{0});  // the cover
    saveAs("Kept three");
    const Json product = stored(draftId);
    EXPECT_EQ(storedImagePaths(product), (QStringList{first.at(2), dPath}));
    EXPECT_EQ(coverPaths(product), QStringList{first.at(2)});
    EXPECT_EQ(product.value("image", Json()), json::str(first.at(2)));
    EXPECT_EQ(product.value("thumbnail_url", Json()), json::str(first.at(2)));
}

TEST_F(CreateMediaFixture, AnImageRemovedWhileItUploadsIsNeitherListedNorKept) {
    const QString draftId = openDraft();
    const QString a = writeImage(QStringLiteral("a.png"), 30, 30), b = writeImage(QStringLiteral("b.png"), 40, 40);
    pickImages({a});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 1 && noUploadRunning(); }));
    const QStringList first = listedPaths();

    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    pickImages({b});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // At this point the server has the completion of b but its answer is still held, so the bloc
    // learns of the stored image after the entry is gone.
    bloc->add(pce::ImageRemoved{1});
    standin.releaseHeldAnswers();
    // The upload is not forgotten on removal: its entry must still change to finished when the
    // late answer arrives.
    ASSERT_TRUE(settled(b));
    EXPECT_EQ(state().imagesRaw().size(), 1u);
    EXPECT_EQ(listedPaths(), first);
    // Waits, because the server had stored the image and the draft is corrected some time after
    // the answer.
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedImagePaths(stored(draftId)) == first; }))
        << storedImagePaths(stored(draftId)).join(QLatin1Char(' ')).toStdString();

    saveAs("Only one");
    // The save must not bring the removed image back.
    EXPECT_EQ(storedImagePaths(stored(draftId)), first);
}

TEST_F(CreateMediaFixture, AResumedDraftShowsThePicturesKeptInOrderWithTheNewCover) {
    const QString draftId = openDraft();
    const QString a = writeImage(QStringLiteral("a.png"), 30, 30), b = writeImage(QStringLiteral("b.png"), 40, 40),
                  c = writeImage(QStringLiteral("c.png"), 50, 50);
    pickImages({a, b, c});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 3 && noUploadRunning(); }));
    const QStringList kept = listedPaths().mid(1);

    bloc->add(pce::ImageRemoved{0});  // the cover
    // The removal reaches the stored draft without a save. It has to, because the bloc is closed
    // below and its state is lost.
    ASSERT_TRUE(testing_support::waitUntil([&] { return storedImagePaths(stored(draftId)) == kept; }))
        << storedImagePaths(stored(draftId)).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(coverPaths(stored(draftId)), QStringList{kept.at(0)});
    EXPECT_EQ(stored(draftId).value("thumbnail_url", Json()), json::str(kept.at(0)));

    // The seller leaves the wizard and comes back to the draft.
    bloc->close();
    makeBloc();
    // Getting the same id shows that the draft was resumed and not created anew, so the list below
    // can only come from the server.
    ASSERT_EQ(openDraft(), draftId);
    EXPECT_EQ(listedPaths(), kept);
    ASSERT_EQ(imageUrls().size(), 2);
    EXPECT_EQ(fetch(imageUrls().at(0)), contents(b));
    EXPECT_EQ(fetch(imageUrls().at(1)), contents(c));
    // The streamed text is evaluated only when the expectation fails, and then there is a message
    // to read.
    EXPECT_FALSE(state().mediaMessage) << state().mediaMessage->toStdString();
}

TEST_F(CreateMediaFixture, ADraftCannotBeGivenAnImageItWasNotSent) {
    const QString draftId = openDraft();
    pickImages({writeImage(QStringLiteral("a.png"), 30, 30)});
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 1 && noUploadRunning(); }));
    const QStringList before = storedImagePaths(stored(draftId));

    // Each foreign value is sent next to an address the draft really owns, so the whole patch must
    // be refused and not just the foreign entry dropped.
    for (const char *foreign : {"media/elsewhere/other.png", "img-of-another-product"}) {
        try {
            await(repo->patchDraft(draftId, JsonValue(Json{{"images", Json::array({imageUrls().at(0).toStdString(), foreign})}})));
            // Reached only if the call did not throw. An exception of another type leaves the test
            // and fails it as well.
            ADD_FAILURE() << foreign << " was taken";
        } catch (const ValidationException &e) {
            EXPECT_TRUE(e.message.contains(QLatin1String(foreign))) << e.message.toStdString();
        }
        EXPECT_EQ(storedImagePaths(stored(draftId)), before) << foreign;
    }
}

TEST_F(CreateMediaFixture, TheVideoAndImagesAreStoredAsPathsOfTheServer) {
    const QString draftId = openDraft();
    pickImages({writeImage(QStringLiteral("a.png"), 30, 30)});
    const PickedFile video = picked(QStringLiteral("clip.mp4"), patterned(3000));
    uploadAndWait(video, QStringLiteral("video"));
    // The picture and the video upload independently, so the picture may still be running after
    // the video has settled.
    ASSERT_TRUE(waitFor([&](const auto &) { return imageUrls().size() == 1 && noUploadRunning(); }));
    ASSERT_TRUE(data().value("video_url", std::string()).starts_with("http://"));

    saveAs("Clip");
    const Json product = stored(draftId);
    const std::string videoPath = product.value("video_url", std::string());
    // The wizard shows full addresses while the store keeps paths, so stored products do not
    // depend on the address the server runs under.
    EXPECT_TRUE(videoPath.starts_with("media/")) << videoPath;
    EXPECT_EQ(fetch(json::qstr(data().value("video_url", std::string()))), contents(video.path));
    ASSERT_EQ(storedImagePaths(product).size(), 1);
    EXPECT_TRUE(storedImagePaths(product).at(0).startsWith(QLatin1String("media/")));

    // A later edit sends the addresses back as it shows them.
    ProductWizardPayload edit;
    edit.videoUrl = json::qstr(data().value("video_url", std::string()));
    edit.images = JsonValue(Json::array({data()["images"][0]}));
    // The edit carries full addresses. The server has to turn them back into the same paths, or
    // each edit would change what is stored.
    await(repo->updateProduct(draftId, edit));
    EXPECT_EQ(stored(draftId).value("video_url", std::string()), videoPath);
    EXPECT_EQ(storedImagePaths(stored(draftId)), storedImagePaths(product));
}

} // namespace
