#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_media_step.h"
#include "feature/product/presentation/edit/media_edit_model.h"
#include "feature/product/signed_in_standin.h"
#include "seed/pos_seed.h"
#include "shared/media_picker.h"
#include "support/async.h"
#include "support/picking_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using product::EditableImage;
using product::EditMediaStep;
using product::EditMediaTile;
using product::MediaEditModel;
using testing_support::await;
using testing_support::waitUntil;

// Plays nothing; a local video lasts 30 s.
class EditMediaScreenPlayback final : public VideoPlayback {
public:
    EditMediaScreenPlayback() : view_(new QWidget) {}
    // The view starts without a parent, so it has to be deleted here. If a parent widget has
    // destroyed it already, the QPointer is null and the delete does nothing.
    ~EditMediaScreenPlayback() override { delete view_.data(); }
    QCoro::Task<> initialize() override { co_return; }
    QWidget *view() override { return view_; }
    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    QSize videoSize() const override { return {1280, 720}; }
    std::optional<std::chrono::milliseconds> duration() const override { return std::chrono::milliseconds(30'000); }

private:
    QPointer<QWidget> view_;
};

class EditMediaScreenPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl, QList<QPair<QByteArray, QByteArray>>) override {
        // The address and the headers are ignored, so a tile gets its 30 s of video without a file
        // or a network.
        return std::make_unique<EditMediaScreenPlayback>();
    }
};

// The media step over the real model on the stand-in (the seller's product of PP01), in a
// window with an overlay host; the model publishes into `editData` as the wizard's holder would.
struct EditMediaScreenTest : product_testing::SignedInStandin {
    // Shared with the plugin registry, so a test can queue `answers` or `batches` here after the
    // step is built and read `opened` afterwards.
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    std::shared_ptr<EditMediaScreenPlayer> player = std::make_shared<EditMediaScreenPlayer>();
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    const QString productId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    product::Product product;
    // Written by the callbacks of both model and step, and kept across `leaveStep`, which is how a
    // second visit finds the state of the first.
    Json editData = Json::object();
    std::unique_ptr<MediaEditModel> model;
    std::unique_ptr<OverlayHost> host;
    QWidget *page = nullptr;
    // Turns null by itself when the step is deleted, so `tiles()` and a repeated delete cope with
    // a step that is gone.
    QPointer<EditMediaStep> step;
    QTemporaryDir files;

    void SetUp() override {
        SignedInStandin::SetUp();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<VideoPlayer>(player);
        // The reset comes before the registration; the other way round it would throw the session
        // away again.
        sl.reset();
        sl.registerSingleton<AuthService>(session);
        // The tests compare finished English sentences such as "2 images", so the shipped texts
        // have to be loaded before a step is built.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        repo = std::make_shared<product::ProductRepositoryImpl>(api);
        product::ProductDetailQuery query;
        query.id = productId;
        product = await(repo->getProductById(query));
        page = new QWidget;
        page->setLayout(new QVBoxLayout);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        host = std::make_unique<OverlayHost>(page);
        host->resize(800, 1000);
        host->show();
        // A fatal failure here keeps the test body from running, so no click is sent to a window
        // that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override {
        // The step goes before the model, since it was given the model as a raw pointer. Deleting
        // a null pointer is harmless when a test built no step.
        delete step.data();
        model.reset();
        host.reset();
        // Delivers events still queued after the widgets are gone, while the service locator and
        // the plugins remain registered.
        QCoreApplication::processEvents();
        sl.reset();
        PluginRegistry::instance().clear();
        // Localization is a singleton, so its texts are emptied here rather than carried into the
        // next test.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Stored images as the product holds them: `count` of them, the first the cover.
    void useStoredImages(int count) {
        // Read before the list is cleared: the stored images all share this one address. With a
        // count of 4 they become stored-0 to stored-3, and stored-0 is the cover.
        const QString picture = product.images.isEmpty() ? QString() : product.images.first().url;
        product.images.clear();
        for (int i = 0; i < count; ++i)
            product.images << product::ImageEmbed{QStringLiteral("stored-%1").arg(i), picture, double(i), i == 0, {}, {}};
    }

    // The product without images, here and on the server.
    void useNoImages() {
        // Both copies have to be empty: the model starts from the local product, while the upload
        // answers come from the server's one.
        product.images.clear();
        RequestArgs none;
        ASSERT_TRUE(await(api->patch(QStringLiteral("products/") + productId, JsonValue(Json{{"images", Json::array()}}),
                                     std::move(none)))
                        .success);
        // Drops the patch above from the recorded requests, so the record starts with what the
        // test itself causes.
        standin.clearRequests();
    }

    void makeModel() {
        // Call this after the product has its final shape for the test and before `buildStep`. The
        // callback writes through `this`, so changes that arrive while no step exists still reach
        // `editData`.
        model = std::make_unique<MediaEditModel>(product, editData,
                                                 MediaEditModel::Services{repo, MediaPicker::system(), player},
                                                 [this](const QString &key, const Json &value) {
                                                     editData[json::str(key)] = value;
                                                 });
    }

    // Builds the step as the wizard does on a visit: from the edit data of the moment.
    void buildStep() {
        product::EditStepContext context;
        context.product = product;
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            // The value arrives behind a shared handle; the assignment copies it, so `editData`
            // does not depend on the handle afterwards.
            const Json &value = *shared;
            editData[json::str(key)] = value;
        };
        context.repository = repo;
        // Not owned by the step. The model outlives it, so uploads can go on between two visits.
        context.media = model.get();
        // The factory returns a more general pointer, and the static cast relies on it having made
        // an EditMediaStep. `editData` is passed as it stands now, including what an earlier visit
        // left.
        step = static_cast<EditMediaStep *>(product::createMediaEditStep(std::move(context), editData, page));
        page->layout()->addWidget(step);
        step->show();
        // Lets the layout and show events run, so the widgets have their sizes and places before a
        // test clicks them.
        QCoreApplication::processEvents();
    }

    // Removes just the step; model, edit data and running uploads stay. Until the next
    // `buildStep`, `tiles()` returns an empty list.
    void leaveStep() {
        delete step.data();
        QCoreApplication::processEvents();
    }

    QString picture(const QString &name) {
        const QString path = files.filePath(name);
        // A genuine PNG small enough to travel in a single chunk, which the 50 % expectations
        // depend on.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(0x3A, 0x6E, 0xA5));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QString video(const QString &name) {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The literal is split because `\x18f` would be read as one longer hex escape. The length
        // 16 (4 + 8 + 4 bytes) is given explicitly, since the zero bytes would otherwise end the
        // string at once.
        out.write(QByteArray::fromRawData("\0\0\0\x18" "ftypmp42\0\0\0\0", 16));
        out.write(QByteArray(4096, 'v'));
        return path;
    }

    void arm(Json failure) {
        RequestArgs args;
        args.data = JsonValue(std::move(failure));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
    }

    QList<EditMediaTile *> tiles() const { return step ? step->tiles() : QList<EditMediaTile *>(); }

    std::string tileIds() const {
        QStringList ids;
        // An image without an id yet is listed by its local path, so a pending upload can still be
        // told from a stored image.
        for (EditMediaTile *tile : tiles()) ids << tile->image().id.value_or(tile->image().path());
        return ids.join(QStringLiteral(", ")).toStdString();
    }

    QList<bool> tileCovers() const {
        QList<bool> covers;
        for (EditMediaTile *tile : tiles()) covers << tile->isCover();
        return covers;
    }

    bool coverBandOn(EditMediaTile *tile) const {
        auto *band = tile->findChild<QLabel *>(QStringLiteral("edit_media_cover_badge"));
        // `isHidden` asks whether the band itself was hidden, whatever the state of its parents,
        // so the result does not depend on the window being visible.
        return band && !band->isHidden();
    }

    // "edit_media_items" as the save reads it: id, is_cover and is_deleted of each entry in order.
    std::string mediaItems() const {
        // Gives a line such as "stored-0 cover deleted; stored-1 cover; stored-2", so one
        // comparison checks order and both flags. An entry whose id is missing or null shows as
        // "-".
        std::string out;
        for (const Json &item : editData.value("edit_media_items", Json::array())) {
            if (!out.empty()) out += "; ";
            out += item.value("id", Json()).is_string() ? item["id"].get<std::string>() : std::string("-");
            if (item.value("is_cover", false)) out += " cover";
            if (item.value("is_deleted", false)) out += " deleted";
        }
        return out;
    }

    // A sheet that is animating out still sits in the layer, so closing sheets are passed over.
    bool openSheet() const {
        for (auto *overlay : host->overlays(OverlayHost::Layer::sheet))
            if (auto *sheet = qobject_cast<ModalSheet *>(overlay); sheet && !sheet->isClosing()) return true;
        return false;
    }

    void chooseSource() {
        ModalSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const auto open = host->overlays(OverlayHost::Layer::sheet);
            // The last overlay is taken as the newest. A sheet already closing does not count, and
            // the wait goes on until an open one appears.
            sheet = open.isEmpty() ? nullptr : qobject_cast<ModalSheet *>(open.last());
            return sheet && !sheet->isClosing();
        }));
        // Ends the opening animation first, so the tile rests at its final place when the click is
        // sent. The first source in the sheet is the one chosen.
        sheet->finishAnimationForTesting();
        QTest::mouseClick(qobject_cast<SourcePickerSheet *>(sheet->content())->tileWidgets().at(0), Qt::LeftButton);
    }
};

TEST_F(EditMediaScreenTest, EmptyGalleryThenTwoPickedImagesUploadWithNewBadgesAndTheFirstBecomesTheCover) {
    useNoImages();
    makeModel();
    buildStep();
    ASSERT_TRUE(step->emptyPanel());
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_EQ(step->statsText(), QStringLiteral("0 images"));
    EXPECT_EQ(step->emptyPanel()->height(), 160);

    // Has to precede the pick: if the completions could answer right away, the 50 % state might
    // pass before it is seen.
    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    // One batch answers one opening of the dialog, so both files arrive from a single pick.
    dialogs->batches << QStringList{picture(QStringLiteral("front.png")), picture(QStringLiteral("back.png"))};
    QTest::mouseClick(step->emptyPanel(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 2; }));
    EXPECT_EQ(step->emptyPanel(), nullptr);
    EXPECT_EQ(step->statsText(), QStringLiteral("2 images"));
    for (EditMediaTile *tile : tiles()) EXPECT_TRUE(tile->hasNewBadge());

    // One chunk each: 50 % until the completion answers.
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = tiles();
        return shown.size() == 2 && std::all_of(shown.begin(), shown.end(), [](EditMediaTile *tile) {
                   return tile->veil() && tile->veil()->percentText() == QStringLiteral("50%");
               });
    }));
    EXPECT_TRUE(editData.value("edit_uploading_paths", Json::array()).size() == 2);
    testing_support::saveScreenshot(host.get(), QStringLiteral("edit_media_uploading_800x1000.png"));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = tiles();
        return shown.size() == 2 && std::none_of(shown.begin(), shown.end(), [](EditMediaTile *tile) {
                   return tile->hasNewBadge() || tile->veil();
               });
    }));
    // The first was sent as the cover; the server's answer marks it.
    EXPECT_TRUE(tiles().at(0)->isCover());
    EXPECT_TRUE(coverBandOn(tiles().at(0)));
    EXPECT_TRUE(editData.value("edit_uploading_paths", Json::array()).empty());
    // A string id on each entry means the save can refer to images the server knows, with no local
    // file left among them.
    for (const Json &item : editData["edit_media_items"]) EXPECT_TRUE(item.value("id", Json()).is_string()) << item.dump();
}

TEST_F(EditMediaScreenTest, RemovingTheStoredCoverAndTappingTheThirdVisibleTileChooseExactlyThoseCovers) {
    useStoredImages(4);
    makeModel();
    buildStep();
    ASSERT_EQ(tiles().size(), 4);
    EXPECT_TRUE(coverBandOn(tiles().at(0)));
    EXPECT_FALSE(tiles().at(0)->hasNewBadge());

    // Removing the cover passes the role to the next visible image, while the entry itself stays
    // in the list, marked as deleted.
    QTest::mouseClick(tiles().at(0)->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 3; }));
    EXPECT_EQ(tileIds(), "stored-1, stored-2, stored-3");
    EXPECT_EQ(tileCovers(), (QList<bool>{true, false, false}));
    EXPECT_EQ(step->statsText(), QStringLiteral("3 images"));
    // The save still learns of the removed one, which was the cover.
    EXPECT_EQ(mediaItems(), "stored-0 cover deleted; stored-1 cover; stored-2; stored-3");

    // The removed image at the front does not count: the third visible tile is stored-3.
    QTest::mouseClick(tiles().at(2), Qt::LeftButton, {}, QPoint(tiles().at(2)->width() / 2, tiles().at(2)->height() / 2));
    // Visible index 2 is entry index 3, because stored-0 still holds entry 0. Counting it by
    // mistake would make stored-2 the cover.
    ASSERT_TRUE(waitUntil([&] { return tileCovers() == QList<bool>{false, false, true}; }));
    EXPECT_EQ(tileIds(), "stored-1, stored-2, stored-3");
    EXPECT_TRUE(coverBandOn(tiles().at(2)));
    // Choosing a cover by hand also takes the flag from the deleted entry, which had kept it until
    // now.
    EXPECT_EQ(mediaItems(), "stored-0 deleted; stored-1; stored-2; stored-3 cover");
}

TEST_F(EditMediaScreenTest, HoldingTheLastTilesGripAndDroppingItOnTheFirstMovesItToTheFront) {
    useStoredImages(4);
    makeModel();
    buildStep();
    // Leaves a deleted entry in the middle, so visible positions and entry positions differ during
    // the move: visible 2 is entry 3.
    QTest::mouseClick(tiles().at(1)->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 3; }));
    ASSERT_EQ(tileIds(), "stored-0, stored-2, stored-3");

    // A short press is no drag.
    QWidget *grip = tiles().at(2)->dragHandle();
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::qWait(150);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(13, 13));
    // Waits on after the release, so a hold timer that survived it would have time to start a drag
    // and fail the check.
    QTest::qWait(450);
    EXPECT_FALSE(step->grid()->dragging());

    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(13, 13));
    // The pointer does not move here; holding the grip is enough to begin the drag.
    ASSERT_TRUE(waitUntil([&] { return step->grid()->dragging().has_value(); }, std::chrono::seconds(3)));
    EXPECT_EQ(*step->grid()->dragging(), 2);
    ASSERT_TRUE(step->grid()->dragPicture());
    EXPECT_EQ(step->grid()->dragPicture()->size(), QSize(104, 104));
    EXPECT_TRUE(tiles().at(2)->isDragged());
    testing_support::saveScreenshot(host.get(), QStringLiteral("edit_media_dragging_800x1000.png"));

    EditMediaTile *first = tiles().at(0);
    // The grip took the press and goes on receiving the mouse events, so the centre of the first
    // tile is converted into the grip's own coordinates.
    const QPoint over = grip->mapFromGlobal(first->mapToGlobal(first->rect().center()));
    QTest::mouseMove(grip, over);
    EXPECT_TRUE(first->isDropTarget());
    EXPECT_FALSE(tiles().at(1)->isDropTarget());
    QTest::mouseRelease(grip, Qt::LeftButton, {}, over);

    ASSERT_TRUE(waitUntil([&] { return tileIds() == "stored-3, stored-0, stored-2"; }));
    EXPECT_FALSE(step->grid()->dragging());
    // The removed image stays behind the visible ones.
    EXPECT_EQ(mediaItems(), "stored-3; stored-0 cover; stored-2; stored-1 deleted");
}

TEST_F(EditMediaScreenTest, TypingALinkAfterAFailedVideoUploadDropsTheLocalVideoAndItsRetry) {
    makeModel();
    buildStep();
    ASSERT_FALSE(step->uploadVideoButton()->isHidden());
    // The chunks get through and the completion fails, so the upload breaks at its last step.
    arm(Json{{"step", "complete"}});
    dialogs->answers << video(QStringLiteral("clip.mp4"));
    QTest::mouseClick(step->uploadVideoButton(), Qt::LeftButton);
    chooseSource();
    ASSERT_TRUE(waitUntil([&] { return step->videoVeil() && step->videoVeil()->isFailed(); }));
    EXPECT_TRUE(step->showsLocalVideo());
    EXPECT_TRUE(step->uploadVideoButton()->isHidden());
    EXPECT_FALSE(step->videoVeil()->retryButton()->isHidden());
    EXPECT_EQ(step->videoVeil()->failureText(), QStringLiteral("Upload failed: The server had a problem. Please try again later."))
        << "the retry says what failed and why";
    // The fallback is the opposite of the expected value, so a missing key fails the check as
    // well.
    EXPECT_EQ(editData.value("edit_video_upload_failed", false), true);

    step->linkField()->lineEdit()->setFocus();
    QTest::keyClicks(step->linkField()->lineEdit(), QStringLiteral("https://videos.example/demo.mp4"));
    ASSERT_TRUE(waitUntil([&] { return step->showsLinkedVideo(); }));
    EXPECT_EQ(step->videoVeil(), nullptr);
    EXPECT_EQ(editData.value("video_url", Json()), "https://videos.example/demo.mp4");
    // The fallback 1 is not null, so this passes only if the key is present and was set to null.
    EXPECT_TRUE(editData.value("edit_video_file", Json(1)).is_null());
    EXPECT_EQ(editData.value("edit_video_upload_failed", true), false);

    // Removing the linked video empties the link and brings the upload button back.
    QTest::mouseClick(step->removeVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !step->uploadVideoButton()->isHidden(); }));
    EXPECT_EQ(step->linkField()->text(), QString());
    // The link is published as an empty string, which differs from the null that a missing key
    // would give here.
    EXPECT_EQ(editData.value("video_url", Json()), "");
}

// An uploaded video goes by the name of the file it came from, as on the product's page: the one
// stored with the product and one uploaded in this edit alike; a typed link by its address.
TEST_F(EditMediaScreenTest, AnUploadedVideoGoesByItsFilesName) {
    product.videoUrl = QStringLiteral("/uploads/videos/5f2c9e0a41.mp4");
    // The blanks around the name are deliberate: the label is expected without them.
    product.videoFileName = QStringLiteral(" Shop tour.mp4 ");
    makeModel();
    buildStep();
    ASSERT_TRUE(step->showsLinkedVideo());
    EXPECT_EQ(step->videoTile()->labelText().toStdString(), "Shop tour.mp4");

    QLineEdit *link = step->linkField()->lineEdit();
    link->setFocus();
    link->selectAll();
    QTest::keyClicks(link, QStringLiteral("https://videos.example/demo.mp4"));
    // Once a link is typed, the stored file name no longer applies and the label comes from the
    // end of the address.
    ASSERT_TRUE(waitUntil([&] { return step->videoTile() && step->videoTile()->labelText() == QStringLiteral("demo.mp4"); }))
        << step->videoTile()->labelText().toStdString();

    QTest::mouseClick(step->removeVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !step->uploadVideoButton()->isHidden(); }));
    dialogs->answers << video(QStringLiteral("clip.mp4"));
    QTest::mouseClick(step->uploadVideoButton(), Qt::LeftButton);
    chooseSource();
    // A complete upload has to finish first, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return step->showsLinkedVideo(); }, std::chrono::seconds(20)));
    const QString stored = QString::fromStdString(editData.value("video_url", std::string()));
    // Makes sure the address does not end in the file's name; otherwise the label check below
    // could pass by reading the address.
    ASSERT_FALSE(stored.endsWith(QStringLiteral("/clip.mp4"))) << "the stored address names the upload: " << stored.toStdString();
    EXPECT_EQ(step->videoTile()->labelText().toStdString(), "clip.mp4");

    // The step built again on a later visit names it the same.
    leaveStep();
    buildStep();
    ASSERT_TRUE(step->showsLinkedVideo());
    EXPECT_EQ(step->videoTile()->labelText().toStdString(), "clip.mp4");
}

TEST_F(EditMediaScreenTest, AVideoRefusalIsShownAtTheVideoCardAndAnImageRefusalAboveTheGallery) {
    makeModel();
    buildStep();
    const QString big = files.filePath(QStringLiteral("big.mp4"));
    {
        // The inner scope closes the file, so its content is written out before the dialog hands
        // over the path.
        QFile out(big);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromRawData("\0\0\0\x18" "ftypmp42\0\0\0\0", 16));
        // One byte above 50 MB, as 50 × 1024 × 1024 is 52,428,800. Resizing reaches that length
        // without writing the data.
        ASSERT_TRUE(out.resize(52'428'801));
    }
    dialogs->answers << big;
    QPushButton *upload = step->uploadVideoButton();
    // Measured before the refusal, so that it can be compared with the place of the button once
    // the message is shown.
    const QPoint uploadAt = upload->mapTo(step, QPoint(0, 0));
    QTest::mouseClick(upload, Qt::LeftButton);
    chooseSource();
    ASSERT_TRUE(waitUntil([&] { return !step->videoErrorText().isEmpty(); }));
    EXPECT_EQ(step->videoErrorText(), i18n("product.edit.media.video_too_large", {{"mb", "50.0"}}));
    EXPECT_EQ(step->errorText(), QString()) << "not at the top of the step, out of sight";
    EXPECT_EQ(upload->mapTo(step, QPoint(0, 0)), uploadAt) << "the message moves no control";

    // A refused image is the gallery's: the banner above it takes the message.
    const QString wrong = files.filePath(QStringLiteral("wrong.bmp"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(wrong).open(QIODevice::WriteOnly);
    dialogs->batches << QStringList{wrong};
    // The seeded product may or may not have images, so the click goes to whichever control is
    // there.
    QTest::mouseClick(step->emptyPanel() ? step->emptyPanel() : step->addImagesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !step->errorText().isEmpty(); }));
    EXPECT_TRUE(step->errorText().startsWith(QStringLiteral("wrong.bmp: "))) << step->errorText().toStdString();
    // The refused image also clears the earlier message at the video card.
    EXPECT_EQ(step->videoErrorText(), QString());
}

TEST_F(EditMediaScreenTest, LeavingDuringUploadsAndComingBackShowsTheirProgressAndFailures) {
    useNoImages();
    makeModel();
    buildStep();
    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    // Whichever file sends its chunk 0 first uses up the failure, so the test has to find out
    // which one it was.
    arm(Json{{"step", "chunk"}, {"chunk_index", 0}});
    const QString front = picture(QStringLiteral("front.png"));
    const QString back = picture(QStringLiteral("back.png"));
    dialogs->batches << QStringList{front, back};
    QTest::mouseClick(step->addImagesButton(), Qt::LeftButton);
    // The first chunk sent fails once: one file fails, the other waits for its completion.
    ASSERT_TRUE(waitUntil([&] { return model->activeUploads() == 1 && (model->hasFailed(front) || model->hasFailed(back)); }));
    const QString failed = model->hasFailed(front) ? front : back;
    const QString running = failed == front ? back : front;
    ASSERT_TRUE(waitUntil([&] { return model->progressOf(running) == 0.5; }));

    leaveStep();
    buildStep();
    ASSERT_EQ(tiles().size(), 2);
    // The tiles follow the order of the pick, front then back: if back failed, the failed tile is
    // index 1 and the running one index 0.
    EditMediaTile *failedTile = tiles().at(failed == front ? 0 : 1);
    EditMediaTile *runningTile = tiles().at(failed == front ? 1 : 0);
    ASSERT_TRUE(failedTile->veil());
    EXPECT_TRUE(failedTile->veil()->isFailed());
    ASSERT_TRUE(runningTile->veil());
    EXPECT_EQ(runningTile->veil()->percentText(), QStringLiteral("50%"));

    // The upload of the earlier visit lands in the tiles of this one; the retry starts anew.
    standin.releaseHeldAnswers();
    // The tiles are fetched again instead of using the pointers from above, so the check holds
    // even if the finished upload rebuilt them.
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 2 && !tiles().at(failed == front ? 1 : 0)->hasNewBadge(); }));
    QTest::mouseClick(tiles().at(failed == front ? 0 : 1)->veil()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = tiles();
        return shown.size() == 2 && std::none_of(shown.begin(), shown.end(), [](EditMediaTile *t) { return t->hasNewBadge(); });
    }));
    // A retry that succeeds also takes the path off the published failure list.
    EXPECT_EQ(editData.value("edit_upload_failed_paths", Json::array()).size(), 0u);
}

TEST_F(EditMediaScreenTest, LeavingTheStepWhileTheVideoSourceSheetIsOpenPicksNothing) {
    makeModel();
    buildStep();
    QTest::mouseClick(step->uploadVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !host->overlays(OverlayHost::Layer::sheet).isEmpty(); }));
    // Queued so that a pick which wrongly went ahead would receive a real file and show up in the
    // checks below.
    dialogs->answers << video(QStringLiteral("late.mp4"));
    leaveStep();
    // The sheet may go with the step; a source tapped on one still open picks nothing either.
    if (openSheet()) chooseSource();
    // Gives a continuation that is still pending time to run before the absence of a pick is
    // checked.
    QTest::qWait(100);
    EXPECT_EQ(dialogs->opened, 0);
    // The model outlives the step, so a picking flag left set would carry over into the next
    // visit.
    EXPECT_FALSE(model->isPickingVideo());
    EXPECT_FALSE(model->localVideo().has_value());
}

} // namespace
