// A variant row's photo: picked from files written here, sent in chunks to the stand-in, kept on
// the row or handed to the host, and staying on its own row while other rows go.

#include "variant_section_fixture.h"

#include "core/widgets/modal_sheet.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "shared/media_picker.h"
#include "store/upload_store.h"
#include "support/recorded_form.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace product;
using testing_support::waitUntil;

namespace variant_images_testing {

using variant_section_testing::VariantSectionHarness;

// Hands out the next file set here (nothing: cancelled), or fails like a broken platform picker.
class VariantImagesPicker final : public MediaPicker {
public:
    std::optional<PickedFile> next;
    bool broken = false;
    int picks = 0;
    // Starts at -1 so that a picker never asked cannot be taken for one asked with a real quality.
    int quality = -1;

    // Counts the call before anything can go wrong, so `pickFor` sees the tap arrive for a broken
    // or cancelled pick too. As this is a coroutine, the exception is kept in the task and comes
    // out where the caller awaits it, not at the call itself.
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int imageQuality) override {
        ++picks;
        quality = imageQuality;
        if (broken) throw std::runtime_error("the gallery is not available");
        co_return next;
    }
    QCoro::Task<QList<PickedFile>> pickMultiImage(int, int) override { co_return {}; }
    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override { co_return std::nullopt; }
};

// Runs on the base harness and adds a picker under the test's control, real files to pick and a
// record of what the host is given. The folder lives as long as the fixture, so a picked path can
// still be read while its upload is running.
struct VariantImagesTest : VariantSectionHarness {
    QTemporaryDir folder;
    std::shared_ptr<VariantImagesPicker> picker = std::make_shared<VariantImagesPicker>();
    QList<QPair<QString, PickedFile>> handed;  // what onPhoto received

    // A file of `size` bytes whose content tells its bytes apart.
    PickedFile photo(const QString &name, qint64 size) {
        QByteArray bytes(size, '\0');
        // The step of 7 modulo the prime 251 repeats only after 251 bytes, and 251 does not divide
        // a mebibyte. The second chunk therefore starts 39 further on than the first (1048576 %
        // 251 = 149, 149 * 7 % 251 = 39), and chunks joined in the wrong order or sent twice give
        // different content.
        for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 7 + size) % 251);
        QFile out(folder.filePath(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == size) << name.toStdString();
        // Closing flushes the buffered bytes to disk before the path is read again.
        out.close();
        return PickedFile::fromPath(out.fileName()).value();
    }

    // Replaces the section and then clears the requests and changes, so a test counts from here.
    // The messages on the host, `handed` and the picker's count are not cleared: a test that opens
    // twice must compare them with an earlier count or expect the sum.
    VariantManagementSection *openWith(QList<VariantEditModel> rows, bool api) {
        auto inputs = inputsFor(std::move(rows), api);
        inputs.onPhoto = [this](QString localId, PickedFile file) { handed.append({localId, file}); };
        open(std::move(inputs));
        // The section exists only once `open` has run, so its picker is set here and before the
        // first tap.
        section->setServices({picker, {}});
        standin.clearRequests();
        changes.clear();
        return section;
    }

    QPushButton *thumb(int index) const { return card(index)->findChild<QPushButton *>(QStringLiteral("variantThumbnail")); }

    // Polls until the last sheet on the host holds a source picker, since the chooser need not be
    // up when the tap returns.
    ModalSheet *openChooser() const {
        ModalSheet *sheet = nullptr;
        waitUntil([&] {
            const auto open = host->overlays(OverlayHost::Layer::sheet);
            sheet = open.isEmpty() ? nullptr : qobject_cast<ModalSheet *>(open.last());
            // A chooser from an earlier pick may still be on its way out; without the closing
            // check the next tap could go to that one.
            return sheet && !sheet->isClosing() && qobject_cast<SourcePickerSheet *>(sheet->content());
        });
        return sheet;
    }

    // Taps the row's thumbnail and the chooser's first source; the picker answers with `file`.
    void pickFor(int index, std::optional<PickedFile> file) {
        picker->next = std::move(file);
        // The picker's count runs on through the whole test, so the wait below looks for a rise
        // above this value and not for a fixed number.
        const int before = picker->picks;
        QTest::mouseClick(thumb(index), Qt::LeftButton);
        ModalSheet *sheet = openChooser();
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // to its own checks.
        ASSERT_TRUE(sheet);
        sheet->finishAnimationForTesting();
        QTest::mouseClick(qobject_cast<SourcePickerSheet *>(sheet->content())->tileWidgets().at(0), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return picker->picks > before; }));
        // The count rises before the section has dealt with the answer. These 20 ms of event loop
        // let it do so, which matters to tests that check at once that nothing happened.
        QTest::qWait(20);
    }

    // Counts one step's requests for whichever variant they were sent, since the last
    // `clearRequests`.
    int uploadCalls(const char *step) const {
        return int(testing_support::requestsTo(standin, QStringLiteral("POST"),
                                               QStringLiteral("/uploads/") + QLatin1String(step))
                       .size());
    }

    // Compares whole texts among the message cards on the host now, so a message that merely
    // contains the words is not counted.
    int countOf(AppMessageType type, const QString &text) const { return int(messages(type).count(text)); }

    bool stored(int index) const {
        // An index past the end gives a default row here, not a crash, and the reference keeps
        // that temporary row alive for the next line.
        const auto &row = section->rows().value(index);
        return row.imageIds && !row.imageIds->isEmpty();
    }
    // Tests whether the veil widget exists and not whether it is visible, so it relies on the
    // thumbnail holding just the veil of its present state.
    bool veiled(int index, const char *veil) const { return card(index)->findChild<QWidget *>(QLatin1String(veil)) != nullptr; }
};

QString imagesSavedLocally() { return QStringLiteral("Image saved locally. Save the product to upload it."); }

TEST_F(VariantImagesTest, APhotoGoesUpInMebibyteChunksAndTheRowTakesTheStoredFile) {
    constexpr qint64 mib = 1024 * 1024;
    struct Case {
        qint64 size;
        int chunks;  // 0: refused before anything is sent
    };
    // The expected chunks are the size divided by a mebibyte, rounded up: 1048577 bytes make 2
    // chunks, and exactly 5 MiB makes 5. One byte more is past the limit, which shows that the
    // limit itself is still allowed.
    for (const Case c : {Case{1, 1}, Case{mib + 1, 2}, Case{5 * mib, 5}, Case{5 * mib + 1, 0}}) {
        SCOPED_TRACE(c.size);
        // Each size gets a new section, but the rounds share one server product and one host.
        openWith(VariantSectionHarness::teeRows(), true);
        const PickedFile file = photo(QStringLiteral("shot-%1.jpg").arg(c.size), c.size);
        const int tooLarge = countOf(AppMessageType::error, i18n(QStringLiteral("product.edit.variants.image_too_large")));
        pickFor(1, file);  // vs-v2
        EXPECT_EQ(picker->quality, 90);

        if (c.chunks == 0) {
            EXPECT_EQ(countOf(AppMessageType::error, i18n(QStringLiteral("product.edit.variants.image_too_large"))),
                      tooLarge + 1);
            EXPECT_EQ(uploadCalls("init"), 0);
            EXPECT_EQ(pickedFileFromJson(section->rows()[1].imageFile->get()), file) << "kept from the pick";
            EXPECT_TRUE(veiled(1, "variantThumbCamera")) << "no upload flags";
            continue;
        }
        // The ids reach the row at the end of the upload, so once they are there the requests
        // checked below have been sent.
        ASSERT_TRUE(waitUntil([&] { return stored(1); }));
        // `openWith` cleared the requests, so the first init found belongs to this round.
        const Json init = Json::parse(testing_support::requestsTo(standin, QStringLiteral("POST"),
                                                                  QStringLiteral("vs-v2/uploads/init"))[0]
                                          .body.toStdString());
        EXPECT_EQ(init.value("totalChunks", 0), c.chunks);
        EXPECT_EQ(init.value("totalSize", qint64(0)), c.size);
        EXPECT_EQ(init.value("filename", ""), file.name.toStdString());
        const auto chunks = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("vs-v2/uploads/chunk"));
        // Must be an ASSERT: the lines below index into the list.
        ASSERT_EQ(chunks.size(), c.chunks);
        if (c.chunks == 2) {
            EXPECT_EQ(testing_support::fileOf(chunks[0], QStringLiteral("chunk")).size, mib);
            EXPECT_EQ(testing_support::fileOf(chunks[1], QStringLiteral("chunk")).size, 1) << "the second holds 1 byte";
        }

        // The stand-in joined exactly the file's bytes, and the row, the host and the server
        // variant all name that stored file.
        const VariantEditModel &row = section->rows()[1];
        const QString fileId = row.imageIds->value(0);
        const auto record = standin.server().backend().documents().get(QStringLiteral("media_files"), fileId);
        ASSERT_TRUE(record);
        QFile original(file.path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const auto joined = standin::uploads::read(standin.server().backend(), json::string(*record, "name"));
        // A file missing on the server reads as empty bytes, which no size in this table could
        // match.
        EXPECT_EQ(joined.value_or(QByteArray()), original.readAll());
        EXPECT_EQ(row.imageIds, QStringList{fileId});
        EXPECT_EQ(row.image->get(), json::str(fileId));
        EXPECT_EQ(pickedFileFromJson(row.imageFile->get()), file);
        EXPECT_EQ(row.uploadProgress, 1.0);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back()[1], row);
        // The server's list may still hold files from earlier rounds, so its last entry is the one
        // compared. The row's own list must hold this single id.
        EXPECT_EQ(storedVariants()[1].value("image_ids", Json::array()).back(), json::str(fileId));
        EXPECT_TRUE(veiled(1, "variantThumbCamera"));
        EXPECT_FALSE(stored(0));
        EXPECT_FALSE(section->rows()[0].imageFile);
    }
}

TEST_F(VariantImagesTest, OnlyJpegPngAndWebpNamesArePickedAndEachGoesWithItsContentType) {
    struct Case {
        const char *name;
        const char *contentType;  // nullptr: refused at picking
    };
    // Letter case does not matter, and the last suffix decides: `photo.JPEG` is taken, while
    // `photo.png.gif` counts as a GIF and is refused. A name without a suffix is refused too.
    for (const Case c : {Case{"photo.JPEG", "image/jpeg"}, Case{"photo.jpg", "image/jpeg"}, Case{"photo.png", "image/png"},
                         Case{"photo.webp", "image/webp"}, Case{"photo.gif", nullptr}, Case{"photo", nullptr},
                         Case{"photo.png.gif", nullptr}}) {
        SCOPED_TRACE(c.name);
        openWith(VariantSectionHarness::teeRows(), true);
        const QString refusal = QStringLiteral("Only JPEG, PNG and WebP images are allowed.");
        // Refusals from earlier rounds may still be on the host, so each round checks for one more
        // than this count, or for no more.
        const int refused = countOf(AppMessageType::info, refusal);
        pickFor(0, photo(QString::fromLatin1(c.name), 64));
        if (!c.contentType) {
            EXPECT_EQ(countOf(AppMessageType::info, refusal), refused + 1);
            EXPECT_TRUE(changes.empty());
            EXPECT_FALSE(section->rows()[0].imageFile);
            EXPECT_TRUE(standin.requests().isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return stored(0); }));
        const auto init = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("vs-v1/uploads/init"));
        ASSERT_EQ(init.size(), 1);
        EXPECT_EQ(Json::parse(init[0].body.toStdString()).value("contentType", ""), c.contentType);
        EXPECT_EQ(countOf(AppMessageType::info, refusal), refused);
    }
}

TEST_F(VariantImagesTest, APhotoForAVariantTheServerDoesNotHaveStaysOnTheRowOrGoesToTheHost) {
    // A product with a row not yet saved: the file stays for the save, nothing is sent.
    openWith(VariantSectionHarness::teeRows(), true);
    const PickedFile file = photo(QStringLiteral("red.png"), 300);
    pickFor(2, file);  // l-new
    ASSERT_TRUE(waitUntil([&] { return countOf(AppMessageType::info, imagesSavedLocally()) == 1; }));
    EXPECT_EQ(pickedFileFromJson(section->rows()[2].imageFile->get()), file);
    // One pick tells the host once, with the file already on the row.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(pickedFileFromJson(changes.back()[2].imageFile->get()), file);
    EXPECT_TRUE(standin.requests().isEmpty());
    EXPECT_TRUE(handed.isEmpty()) << "the host uploads only rows of a section without a product";
    EXPECT_NE(card(2)->findChild<QWidget *>(QStringLiteral("variantThumbFile")), nullptr);

    // Without a product every photo, even a saved variant's, is the host's to upload.
    openWith(VariantSectionHarness::teeRows(), false);
    pickFor(0, file);
    // Two, because the message from the first half still stands on the same host.
    ASSERT_TRUE(waitUntil([&] { return countOf(AppMessageType::info, imagesSavedLocally()) == 2; }));
    ASSERT_EQ(handed.size(), 1);
    // The host is given the row's local id. For this saved row it happens to equal the server id,
    // as `teeRows` sets both alike.
    EXPECT_EQ(handed[0].first, "vs-v1");
    EXPECT_EQ(handed[0].second, file);
    EXPECT_EQ(pickedFileFromJson(changes.back()[0].imageFile->get()), file);
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(VariantImagesTest, ABrokenOrCancelledPickChangesNothing) {
    openWith(VariantSectionHarness::teeRows(), true);
    picker->broken = true;
    pickFor(0, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return countOf(AppMessageType::info, QStringLiteral("Could not pick image.")) == 1; }));

    picker->broken = false;
    pickFor(0, std::nullopt);  // cancelled
    // Opened by hand, because `pickFor` would tap a source and then wait for a pick that must not
    // come.
    QTest::mouseClick(thumb(0), Qt::LeftButton);  // the chooser dismissed
    ModalSheet *chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooser->closeWith();
    QTest::qWait(20);
    // Two picks, the broken one and the cancelled one. Dismissing the chooser did not reach the
    // picker.
    EXPECT_EQ(picker->picks, 2);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(section->rows()[0].imageFile);
    EXPECT_TRUE(standin.requests().isEmpty());
    // The one message is from the broken picker; cancelling and dismissing are silent.
    EXPECT_EQ(messages(AppMessageType::info).size(), 1);
}

TEST_F(VariantImagesTest, AFailedUploadShowsRetryAndAnotherPickUploadsAgain) {
    openWith(VariantSectionHarness::teeRows(), true);
    RequestArgs fail;
    // Sets the fault on the last step, so init and the chunk get through first and the failure
    // comes when the bytes are already sent.
    fail.data = JsonValue(Json{{"step", "complete"}});
    ASSERT_TRUE(testing_support::await(api->post(QStringLiteral("test/uploads/fail"), std::move(fail))).success);
    // Arming the fault went through the same client, so it is dropped from the record before the
    // upload is counted.
    standin.clearRequests();
    const PickedFile file = photo(QStringLiteral("blue.webp"), 2000);
    pickFor(0, file);
    ASSERT_TRUE(waitUntil([&] { return !messages(AppMessageType::error).isEmpty(); }));
    // The client's own words for a server fault follow the fixed prefix.
    EXPECT_EQ(messages(AppMessageType::error)[0],
              QStringLiteral("Upload failed: The server had a problem. Please try again later."));
    EXPECT_TRUE(veiled(0, "variantThumbRetry"));
    EXPECT_FALSE(stored(0));
    EXPECT_EQ(pickedFileFromJson(section->rows()[0].imageFile->get()), file);

    // The retry veil opens the chooser again; the new pick starts a fresh upload that lands.
    pickFor(0, file);
    ASSERT_TRUE(waitUntil([&] { return stored(0); }));
    // One init for the failed upload and one for the retry, as the requests were not cleared in
    // between. The retry starts over and does not resume at the failed step.
    EXPECT_EQ(uploadCalls("init"), 2);
    EXPECT_TRUE(veiled(0, "variantThumbCamera"));
    EXPECT_FALSE(veiled(0, "variantThumbRetry"));

    // A variant id the server does not know fails the same way.
    QList<VariantEditModel> rows = VariantSectionHarness::teeRows();
    // Changes the server id alone. The local id stays `vs-v2`, so the id in the message below
    // shows which of the two was sent.
    rows[1].id = QStringLiteral("vs-unknown");
    openWith(rows, true);
    pickFor(1, file);
    ASSERT_TRUE(waitUntil([&] { return veiled(1, "variantThumbRetry"); }));
    // Looks for the text anywhere in the list, since the first failure's card may still be shown.
    EXPECT_TRUE(messages(AppMessageType::error).contains(QStringLiteral("Upload failed: No variant with id vs-unknown")));
    EXPECT_FALSE(stored(1));
}

TEST_F(VariantImagesTest, AnUploadStaysWithItsRowWhenAnEarlierRowIsDeleted) {
    openWith(VariantSectionHarness::teeRows(), true);
    // Held before the pick, so that the answer cannot slip through. The upload then stands at its
    // last step while the rows change.
    standin.holdAnswers(QStringLiteral("vs-v2/uploads/complete"));
    pickFor(1, photo(QStringLiteral("m.png"), 500));  // vs-v2
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(veiled(1, "variantThumbBusy"));
    deleteRow(0, true);  // vs-v1 goes on the server and here
    ASSERT_TRUE(waitUntil([&] { return section->rows().size() == 2; }));
    // `vs-v2` has moved from index 1 to 0 and `l-new` from 2 to 1. A result written back by the
    // old index would land on `l-new`.
    ASSERT_EQ(section->rows()[0].localId, "vs-v2");
    EXPECT_TRUE(veiled(0, "variantThumbBusy"));
    EXPECT_TRUE(veiled(1, "variantThumbCamera")) << "l-new";
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return stored(0); }));
    EXPECT_TRUE(veiled(0, "variantThumbCamera"));
    EXPECT_FALSE(stored(1));
    EXPECT_FALSE(section->rows()[1].imageFile) << "the photo never moves to the row now in its place";
    EXPECT_FALSE(changes.back()[1].imageFile);
    EXPECT_TRUE(changes.back()[0].imageIds);
}

TEST_F(VariantImagesTest, ARowDeletedDuringItsOwnUploadTakesNothing) {
    openWith(VariantSectionHarness::teeRows(), true);
    standin.holdAnswers(QStringLiteral("vs-v1/uploads/chunk"));
    // One byte over a mebibyte gives a second chunk, which would be sent after the held answer if
    // the upload went on.
    pickFor(0, photo(QStringLiteral("s.jpg"), 1024 * 1024 + 1));  // vs-v1, two chunks
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    deleteRow(0, true);
    ASSERT_TRUE(waitUntil([&] { return section->rows().size() == 2; }));
    // Taken after the deletion, which told the host itself, so that a later call would show.
    const auto told = changes.size();
    standin.releaseHeldAnswers();
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a wrong
    // request or message time to appear.
    QTest::qWait(100);
    EXPECT_EQ(uploadCalls("chunk"), 1) << "nothing more is sent for a variant that went";
    EXPECT_EQ(uploadCalls("complete"), 0);
    EXPECT_EQ(changes.size(), told);
    EXPECT_TRUE(messages(AppMessageType::error).isEmpty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(section->rows()[i].imageFile) << i;
        EXPECT_FALSE(stored(i)) << i;
        EXPECT_TRUE(veiled(i, "variantThumbCamera")) << i;
    }
}

TEST_F(VariantImagesTest, ASectionGoneMidUploadTouchesNothing) {
    // Stops the upload at two points: with the chunk unanswered, where another request would
    // follow, and with the last step unanswered, where the result would be written to the row.
    for (const char *held : {"vs-v1/uploads/chunk", "vs-v1/uploads/complete"}) {
        SCOPED_TRACE(held);
        openWith(VariantSectionHarness::teeRows(), true);
        standin.holdAnswers(QLatin1String(held));
        pickFor(0, photo(QStringLiteral("gone.png"), 700));
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
        // Picking may already have told the host, so the check is for no further change and not
        // for none.
        const auto told = changes.size();
        // Goes while the upload still waits for its answer, so the answer released next finds no
        // section. The pointer clears itself, and the next round's `openWith` can delete it again
        // without harm.
        delete section;
        standin.releaseHeldAnswers();
        QTest::qWait(100);
        QCoreApplication::processEvents();
        EXPECT_EQ(changes.size(), told);
        EXPECT_TRUE(messages(AppMessageType::error).isEmpty());
    }
}

} // namespace variant_images_testing
