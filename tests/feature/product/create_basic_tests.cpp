// Step 0 of the creation wizard: its colour rule, analysis checklist and details card, the images
// card with its upload veils, the analysis photo card through the analysis states, the field
// marks, and — against the stand-in — the category, brand and barcode pickers, a failed analysis
// retried on its own photo, and the screenshots.

#include "support/showing_camera.h"
#include "core/platform/camera_scanner.h"
#include "core/services/device_id_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/barcode_scanner_page.h"
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"
#include "feature/category/data/category_json.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/analysis_display.h"
#include "feature/product/presentation/create/analysis_photo_card.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/product_screens_fixture.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "shared/media_picker.h"
#include "support/in_memory_preferences.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
namespace pce = product::product_create_event;
namespace seed = standin::seed;
using testing_support::waitUntil;

namespace {

// An event with only a stage keeps its progress and message absent, which is not the same as a
// progress of 0 or an empty message. The tables below pass a number or text only where a case
// needs one.
AnalysisProgress basicEvent(AnalysisStage stage, std::optional<int> progress = std::nullopt,
                            std::optional<QString> message = std::nullopt) {
    AnalysisProgress event;
    event.stage = stage;
    event.progress = progress;
    event.message = std::move(message);
    return event;
}

// Writes a real image file, since the cards under test load from disk. The format follows from the
// suffix of the name, so the name must end in a known one. The file lives only as long as the
// directory passed in, and a second call with the same name overwrites the first.
QString basicPng(QTemporaryDir &dir, const QString &name, QColor color, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Gives the JSON form that the product data holds for a picked file. If the file can't be read as
// one, the entry still carries the path. Tests take "local_path" from it, because the upload maps
// are keyed by that path.
Json basicPicked(const QString &path) { return toJson(PickedFile::fromPath(path).value_or(PickedFile{path, {}, 0})); }

// Holds more than the details card shows, so that its limits can be tested: eight tags where six
// appear, and seven colours where five appear.
ProductAnalysisResult basicFullResult() {
    ProductAnalysisResult r;
    r.confidence = 82;
    r.autoFill.name = QStringLiteral("Iced coffee");
    r.autoFill.brandName = QStringLiteral("Mekong Roasters");
    r.autoFill.categoryName = QStringLiteral("Coffee");
    r.autoFill.description = QStringLiteral("Cold brew over ice with condensed milk.");
    r.autoFill.tags = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
    r.extracted.ocrText = QStringLiteral("MEKONG COLD BREW 250 ml");
    // The loop number replaces the last hex digit and lowers the share, so the first colour is
    // #1E88E0 at 41.6 and the last #1E88E6 at 35.6. The fraction .6 makes rounding differ from
    // cutting off.
    for (int i = 0; i < 7; ++i) r.extracted.colors << DetectedColor{QStringLiteral("#1E88E%1").arg(i), 41.6 - i, QStringLiteral("Blue %1").arg(i)};
    r.processingTimeMs = 1234;
    return r;
}

// ---- the colour rule and the confidence bands -----------------------------------------------------

TEST(CreateBasicDisplay, HexColorsReadSixDigitsOpaqueAndEightWithTheirAlpha) {
    // The expected values are written as alpha, red, green, blue. Six digits get alpha FF, and
    // with eight digits the first two are the alpha, so 801E88E5 is half transparent. Text that
    // isn't hex, even by one letter as in #12G456, gives an opaque grey, while a lone # gives
    // alpha 0 instead of that grey.
    const struct {
        const char *text;
        QRgb rgba;
    } cases[] = {
        {"1E88E5", 0xFF1E88E5},  {"#1E88E5", 0xFF1E88E5}, {"801E88E5", 0x801E88E5},
        {"#801e88e5", 0x801E88E5}, {"blue", 0xFF9E9E9E},  {"#12G456", 0xFF9E9E9E},
        {"", 0x000000FF},         {"#", 0x000000FF},
    };
    for (const auto &c : cases) {
        const QColor color = hexToColor(QString::fromLatin1(c.text));
        // Comparing rgba() keeps the alpha in the check; rgb() would ignore it, and the six-digit
        // and eight-digit cases would look the same.
        EXPECT_EQ(color.rgba(), c.rgba) << c.text << " gave " << color.name(QColor::HexArgb).toStdString();
    }
    // This is a null string, whereas the table's empty entry is an empty string that is not null.
    // Both have to take the same way.
    EXPECT_EQ(hexToColor(QString()).alpha(), 0) << "an empty text is fully transparent";
}

// Both limits belong to the upper band: 70 is still green and 69 is orange, 40 is still orange and
// 39 takes the error colour. The pairs on either side of a limit catch a comparison that is off by
// one.
TEST(CreateBasicDisplay, ConfidenceBandsTurnAtSeventyAndForty) {
    const QColor green(0x43, 0xA0, 0x47), orange(0xF5, 0x7C, 0x00), error = AppColorScheme::light().error;
    const std::pair<int, QColor> cases[] = {{100, green}, {70, green}, {69, orange}, {40, orange}, {39, error}, {0, error}};
    for (const auto &[confidence, band] : cases) EXPECT_EQ(confidenceBandColor(confidence), band) << confidence;
}

// ---- the checklist ------------------------------------------------------------------------------

TEST(CreateBasicDisplay, ChecklistRowsPercentAndBarFollowTheEvent) {
    using S = StepState;
    // Each case gives the event and the running flag, then the four rows, the percent text and the
    // bar. Progress is held within 0 to 100, so 140 shows as 100% with a full bar. The flag
    // matters for a negative value: -5 reads as 0% while running but shows no percent once the run
    // has ended. An unknown stage counts as the first row.
    const struct {
        const char *label;
        std::optional<AnalysisProgress> event;
        bool running;
        std::array<StepState, 4> rows;
        QString percent;  // empty: not shown
        double bar;
        bool errorBar;
    } cases[] = {
        {"no event yet while running", std::nullopt, true, {S::active, S::pending, S::pending, S::pending}, "0%", 0.0, false},
        {"queued", basicEvent(AnalysisStage::queued, 5), true, {S::active, S::pending, S::pending, S::pending}, "5%", 0.05, false},
        {"vision from cache", basicEvent(AnalysisStage::visionCached, 35), true, {S::done, S::active, S::pending, S::pending}, "35%", 0.35, false},
        {"text enhance", basicEvent(AnalysisStage::textEnhance, 60), true, {S::done, S::done, S::active, S::pending}, "60%", 0.6, false},
        {"persist", basicEvent(AnalysisStage::persist, 90), true, {S::done, S::done, S::done, S::active}, "90%", 0.9, false},
        {"beyond 100", basicEvent(AnalysisStage::dbMatch, 140), true, {S::done, S::done, S::done, S::active}, "100%", 1.0, false},
        {"negative, running", basicEvent(AnalysisStage::rag, -5), true, {S::done, S::active, S::pending, S::pending}, "0%", 0.0, false},
        {"negative, ended", basicEvent(AnalysisStage::rag, -5), false, {S::done, S::active, S::pending, S::pending}, "", 0.0, false},
        {"unknown stage", basicEvent(AnalysisStage::unknown, 20), true, {S::active, S::pending, S::pending, S::pending}, "20%", 0.2, false},
        {"failed after row 2", basicEvent(AnalysisStage::failed, 100), false, {S::failed, S::pending, S::pending, S::pending}, "100%", 1.0, true},
        {"completed", basicEvent(AnalysisStage::completed, 100), false, {S::done, S::done, S::done, S::done}, "100%", 1.0, false},
    };
    // One checklist serves all cases in turn, so each render must replace everything the last one
    // left. The completed case follows the failed one for that reason: the bar has to lose the
    // error colour again.
    AnalysisProgressChecklist checklist;
    for (const auto &c : cases) {
        checklist.render(c.event, c.running);
        std::array<StepState, 4> shown{};
        for (int i = 0; i < 4; ++i) shown[std::size_t(i)] = checklist.rows().at(i)->state();
        EXPECT_EQ(shown, c.rows) << c.label;
        EXPECT_EQ(checklist.percentText(), c.percent) << c.label;
        EXPECT_DOUBLE_EQ(checklist.barValue(), c.bar) << c.label;
        // Compares the test for the error colour with the expected flag, so a bar that turns red
        // in another case fails just as a failed run without a red bar does.
        EXPECT_EQ(checklist.barColor() == AppColorScheme::light().error, c.errorBar) << c.label;
    }
    checklist.render(basicEvent(AnalysisStage::vision, 40, QStringLiteral("Reading the label")), true);
    EXPECT_EQ(checklist.messageText(), QStringLiteral("Reading the label"));
    // The message here is present but holds an empty string, with the stage and progress
    // unchanged. The text of the render before must still go away.
    checklist.render(basicEvent(AnalysisStage::vision, 40, QString()), true);
    EXPECT_TRUE(checklist.messageText().isEmpty()) << "an empty message shows nothing";
}

// ---- the details card -----------------------------------------------------------------------------

TEST(CreateBasicDisplay, DetailsCardShowsWhatWasDetectedAndKeepsItsFlag) {
    // The same card takes a full result and then a nearly empty one, so the second half also
    // proves that rows, text and swatches of the earlier result are taken away.
    AnalysisDetailsCard card;
    card.setResult(basicFullResult());
    EXPECT_TRUE(card.isExpanded()) << "created expanded";
    EXPECT_EQ(card.confidenceText(), QStringLiteral("82%"));
    EXPECT_EQ(card.bandColor(), QColor(0x43, 0xA0, 0x47));
    QStringList values;
    // The values are collected in the order the card lists them, so the comparison below checks
    // order and count as well as text. With a confidence of 82 each dot must have the green of the
    // band from 70 up.
    for (const DetectedField *field : card.fields()) {
        values << field->value();
        EXPECT_EQ(field->dotColor(), card.bandColor());
    }
    EXPECT_EQ(values, (QStringList{"Iced coffee", "Mekong Roasters", "Coffee", "Cold brew over ice with condensed milk.",
                                   "t1, t2, t3, t4, t5, t6"}))
        << "the first six of eight tags";
    EXPECT_EQ(card.fields().at(3)->maxLines(), 2) << "the description takes two lines";
    EXPECT_EQ(card.ocrText(), QStringLiteral("MEKONG COLD BREW 250 ml"));
    // The shares are rounded to the nearest whole number: 41.6 gives 42%, 40.6 gives 41%, and so
    // on down to 37.6, which gives 38%.
    EXPECT_EQ(card.swatchTips(), (QStringList{"Blue 0 · 42%", "Blue 1 · 41%", "Blue 2 · 40%", "Blue 3 · 39%", "Blue 4 · 38%"}))
        << "five of seven colours";
    EXPECT_EQ(card.swatchColors().first(), QColor(0x1E, 0x88, 0xE0));
    EXPECT_EQ(card.processedText(), QStringLiteral("Processed in 1234ms"));

    QTest::mouseClick(card.header(), Qt::LeftButton);
    EXPECT_FALSE(card.isExpanded());
    // Only the confidence and the time are set. The empty fields must leave no rows behind, and 39
    // is the highest confidence that still gets the error colour.
    ProductAnalysisResult bare;
    bare.confidence = 39;
    bare.processingTimeMs = 7;
    card.setResult(bare);
    EXPECT_FALSE(card.isExpanded()) << "a new result keeps the flag";
    EXPECT_EQ(card.bandColor(), AppColorScheme::light().error);
    EXPECT_TRUE(card.fields().isEmpty());
    EXPECT_TRUE(card.ocrText().isEmpty());
    EXPECT_TRUE(card.swatchTips().isEmpty());
    EXPECT_EQ(card.processedText(), QStringLiteral("Processed in 7ms")) << "only the header and the time";
    // A second click opens the card again, which shows that the header toggles the flag and that
    // the new result did not disable it.
    QTest::mouseClick(card.header(), Qt::LeftButton);
    EXPECT_TRUE(card.isExpanded());
}

// ---- the images card ------------------------------------------------------------------------------

struct CreateBasicImages : ::testing::Test {
    // The directory and the counters stand before the card because members are destroyed in
    // reverse order. The card, whose callbacks write to the counters and whose tiles read the
    // files, is therefore gone before them.
    QTemporaryDir dir;
    QList<int> removed, retried;
    int added = 0;
    std::unique_ptr<BasicInfoImagesCard> card;

    void SetUp() override {
        // The callbacks are given by position: add, then remove, then retry. The last two receive
        // the index of the tile in the image list, and the tests compare the recorded indexes.
        card = std::make_unique<BasicInfoImagesCard>(BasicInfoImagesCallbacks{
            [this] { ++added; }, [this](int i) { removed << i; }, [this](int i) { retried << i; }});
        card->resize(600, 600);
        // The card has to be shown, because Qt does not paint a hidden widget and the decoding
        // test counts what painting causes.
        card->show();
    }
    // The names depend only on the index, so a later call writes the same paths again. Lists of
    // different lengths thus share their first images.
    Json files(int count) {
        Json images = Json::array();
        for (int i = 0; i < count; ++i) images.push_back(basicPicked(basicPng(dir, QStringLiteral("img%1.png").arg(i), Qt::darkCyan)));
        return images;
    }
};

TEST_F(CreateBasicImages, TilesAddTileAndCountLineFollowTheList) {
    // The limit is five images. With four there is still an add tile, making five cells, and with
    // five images it is gone, so the count stays at five cells. An empty list shows the tap area
    // instead of a grid and has no count line. One image takes the singular.
    const struct {
        int images;
        int tiles;  // grid cells, "Add" included
        bool add;
        const char *count;
    } cases[] = {{0, 0, false, ""}, {1, 2, true, "1 image added"}, {3, 4, true, "3 images added"},
                 {4, 5, true, "4 images added"}, {5, 5, false, "5 images added"}};
    for (const auto &c : cases) {
        // The arguments are the images, the error flag, and then three maps keyed by local path:
        // upload progress, uploading and failed.
        card->render(files(c.images), false, {}, {}, {});
        EXPECT_EQ(card->emptyArea() != nullptr, c.images == 0) << c.images;
        // The add tile is not part of tiles(), so it is added here to get the number of cells in
        // the grid.
        EXPECT_EQ(int(card->tiles().size()) + (card->addTile() ? 1 : 0), c.tiles) << c.images;
        EXPECT_EQ(card->addTile() != nullptr, c.add) << c.images;
        EXPECT_EQ(card->countText(), QString::fromLatin1(c.count)) << c.images;
    }
    // Goes back from five images to none, so the tap area has to return after the grid. The tap
    // area and the add tile call the same callback, which is why two clicks on different widgets
    // give a count of 2.
    card->render(files(0), false, {}, {}, {});
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    card->render(files(2), false, {}, {}, {});
    QTest::mouseClick(card->addTile(), Qt::LeftButton);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Product Images *"));
}

TEST_F(CreateBasicImages, UploadVeilShowsProgressAndFailureWithRetryAndRemoveStaysUsable) {
    // The images are written once and rendered several times, so the paths used as keys in the
    // maps stay the same throughout.
    const Json images = files(3);
    const QString p0 = QString::fromStdString(images[0]["local_path"].get<std::string>());
    const QString p1 = QString::fromStdString(images[1]["local_path"].get<std::string>());
    const QString p2 = QString::fromStdString(images[2]["local_path"].get<std::string>());
    // A fraction is rounded to the nearest percent, so 0.456 gives 46%, and is kept within 0 and
    // 100, so 1.37 gives 100% and -0.2 gives 0%. A file that uploads without a reported progress
    // also starts at 0%.
    const struct {
        std::optional<double> progress;
        const char *text;
    } percents[] = {{0.456, "46%"}, {std::nullopt, "0%"}, {1.37, "100%"}, {-0.2, "0%"}};
    for (const auto &c : percents) {
        QMap<QString, double> progress;
        // Without a value the map stays empty while the file is still marked as uploading. The
        // veil depends on that mark, not on an entry in the progress map.
        if (c.progress) progress[p0] = *c.progress;
        card->render(images, false, progress, {{p0, true}}, {});
        ASSERT_TRUE(card->tiles().at(0)->overlay());
        EXPECT_EQ(card->tiles().at(0)->overlay()->percentText(), QString::fromLatin1(c.text));
        // isVisibleTo asks whether the button would show if the card did, so the answer does not
        // depend on the window. Retry belongs to a failed upload and stays hidden during a running
        // one.
        EXPECT_FALSE(card->tiles().at(0)->overlay()->retryButton()->isVisibleTo(card.get()));
    }
    // Together with 0.456 above this pins the rounding: 42.4 goes down to 42 while 45.6 goes up to
    // 46, so neither cutting off nor rounding up would pass.
    EXPECT_EQ(MediaTileOverlay::percentOf(0.424), 42);

    // One render with all three situations: the first file has reached 1.0 and is no longer
    // uploading, the second uploads without a reported progress, and the third has failed.
    card->render(images, false, {{p0, 1.0}}, {{p0, false}, {p1, true}}, {{p2, true}});
    EXPECT_FALSE(card->tiles().at(0)->overlay()) << "finished: no veil";
    ASSERT_TRUE(card->tiles().at(1)->overlay());
    ASSERT_TRUE(card->tiles().at(2)->overlay());
    EXPECT_TRUE(card->tiles().at(2)->overlay()->isFailed());
    // The retry click is on the third tile and the remove click on the second, so the recorded
    // indexes 2 and 1 also show that each button reports its own tile.
    QTest::mouseClick(card->tiles().at(2)->overlay()->retryButton(), Qt::LeftButton);
    QTest::mouseClick(card->tiles().at(1)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(retried, QList<int>{2});
    EXPECT_EQ(removed, QList<int>{1}) << "remove works while the tile uploads";
}

TEST_F(CreateBasicImages, StoredImagesCarryTheUploadedPillAndTheFirstTheCover) {
    // Json::array is spelled out because nested braces round two strings would be read as a key
    // and its value. A string item counts as a stored image, and an object with a local path as a
    // picked file.
    Json images = Json::array({"http://127.0.0.1:9/a.jpg", "http://127.0.0.1:9/b.jpg"});
    images.push_back(Json{{"not", "an image"}});
    card->render(images, true, {}, {}, {});
    // The third item is neither a string nor a picked file, yet it gets a tile. Dropping it would
    // shift the indexes that remove and retry report for the items after it.
    ASSERT_EQ(card->tiles().size(), 3);
    EXPECT_TRUE(card->tiles().at(0)->findChild<QWidget *>(QStringLiteral("uploaded_pill")));
    EXPECT_TRUE(card->tiles().at(0)->findChild<QLabel *>(QStringLiteral("cover_bar")));
    EXPECT_FALSE(card->tiles().at(1)->findChild<QLabel *>(QStringLiteral("cover_bar")));
    EXPECT_FALSE(card->tiles().at(2)->findChild<QWidget *>(QStringLiteral("uploaded_pill"))) << "another item draws nothing";
    // The uploading map is given the stored image's own address as its key, so the veil stays away
    // because of the kind of item and not because the key doesn't match.
    card->render(images, true, {}, {{QStringLiteral("http://127.0.0.1:9/a.jpg"), true}}, {});
    EXPECT_FALSE(card->tiles().at(0)->overlay()) << "only picked files carry the veil";
    EXPECT_TRUE(card->hasError());
}

TEST_F(CreateBasicImages, TilesDecodeEachFileOnceAtTileSize) {
    // The file is far larger than a tile, as a photo would be, so decoding it again on each render
    // would be costly.
    const Json images = Json::array({basicPicked(basicPng(dir, QStringLiteral("big.png"), Qt::red, {1600, 1200}))});
    clearLocalTileImages();
    // The count is read after the cache is emptied, and only the difference is compared. Decodes
    // made by earlier tests in the same process therefore don't matter.
    const int before = localTileDecodeCount();
    for (int i = 0; i < 10; ++i) {
        // The progress changes on each of the ten rounds, from 0.0 to 0.9, as it does during an
        // upload. Only the veil differs, so the picture must come from the cache after the first
        // round.
        card->render(images, false, {{QString::fromStdString(images[0]["local_path"].get<std::string>()), i / 10.0}},
                     {{QString::fromStdString(images[0]["local_path"].get<std::string>()), true}}, {});
        QCoreApplication::processEvents();
        // Forces a paint in each round. Without it several renders could be merged into one paint,
        // and a single decode would prove nothing.
        card->repaint();
    }
    EXPECT_EQ(localTileDecodeCount() - before, 1);
    // Asked only after the count has been compared, since this call may decode too. To fill the
    // square, 1600 by 1200 is scaled to 256 by 192 and 64 columns are cut away.
    const QImage tile = localTileImage(QString::fromStdString(images[0]["local_path"].get<std::string>()), {192, 192});
    EXPECT_EQ(tile.size(), QSize(192, 192)) << "cropped to fill the square";
}

// ---- the analysis photo card through the analysis states -------------------------------------------

struct CreateBasicPhotoCard : ::testing::Test {
    // This fixture has no state holder behind the card. Events are kept in a list and callbacks
    // only counted, so a test sees exactly what the card asks for, and nothing changes until the
    // test renders again.
    QTemporaryDir dir;
    int picks = 0, analyses = 0;
    QList<int> uploads;
    std::vector<ProductCreateEvent> sent;
    std::unique_ptr<AnalysisPhotoCard> card;

    void SetUp() override {
        CreateStepCallbacks callbacks;
        callbacks.send = [this](ProductCreateEvent e) { sent.push_back(std::move(e)); };
        callbacks.pickAnalysisPhoto = [this] { ++picks; };
        callbacks.analyse = [this] { ++analyses; };
        callbacks.retryUpload = [this](int i) { uploads << i; };
        card = std::make_unique<AnalysisPhotoCard>(callbacks);
        card->resize(700, 900);
        card->show();
    }
    // Builds a state whose data holds an analysis photo, then lets the caller change it. The
    // change runs last, so it may override anything set here. The default is an empty function,
    // which would throw if called, hence the check.
    ProductCreateState withPhoto(std::function<void(ProductCreateState &)> change = {}) {
        ProductCreateState s;
        s.productData = Json{{"analysis_image_file", basicPicked(basicPng(dir, QStringLiteral("photo.png"), Qt::darkYellow))}};
        if (change) change(s);
        return s;
    }
    // Accepts null because the card has no details card before there is a result; such a part
    // counts as not shown.
    bool shown(QWidget *w) const { return w && w->isVisibleTo(card.get()); }
};

TEST_F(CreateBasicPhotoCard, EachAnalysisStateShowsItsParts) {
    // The checklist shows during a run and also after one that left progress but no result,
    // whether or not it failed. The details card needs a result and then takes the checklist's
    // place. Replace, remove and retry are locked only while the analysis runs.
    const struct {
        const char *label;
        std::function<void(ProductCreateState &)> state;
        bool checklist, details, error, controlsEnabled;
    } cases[] = {
        {"running", [](auto &s) { s.isAnalyzing = true; s.analysisProgress = basicEvent(AnalysisStage::vision, 40); }, true, false, false, false},
        {"completed", [](auto &s) { s.analysisResult = basicFullResult(); s.analysisProgress = basicEvent(AnalysisStage::completed, 100); },
         false, true, false, true},
        {"ended without a result", [](auto &s) { s.analysisProgress = basicEvent(AnalysisStage::preflight, 10); }, true, false, false, true},
        {"failed", [](auto &s) { s.analysisError = QStringLiteral("Vision service unavailable"); s.analysisProgress = basicEvent(AnalysisStage::failed, 100); },
         true, false, true, true},
        {"idle", [](auto &) {}, false, false, false, true},
    };
    // All cases use one card, so each must clear what the one before left. Idle comes last,
    // straight after the failed case, to prove that the error text disappears.
    for (const auto &c : cases) {
        card->render(withPhoto(c.state), {});
        EXPECT_TRUE(shown(card->preview())) << c.label;
        EXPECT_FALSE(shown(card->emptyArea())) << c.label;
        EXPECT_EQ(shown(card->checklist()), c.checklist) << c.label;
        EXPECT_EQ(shown(card->detailsCard()), c.details) << c.label;
        EXPECT_EQ(!card->errorText().isEmpty(), c.error) << c.label;
        EXPECT_EQ(card->replaceButton()->isEnabled(), c.controlsEnabled) << c.label;
        EXPECT_EQ(card->removeButton()->isEnabled(), c.controlsEnabled) << c.label;
        EXPECT_EQ(card->retryButton()->isEnabled(), c.controlsEnabled) << c.label;
    }
    EXPECT_EQ(card->errorText(), QString()) << "idle again";
}

TEST_F(CreateBasicPhotoCard, RetryAsksAgainForTheAnalysisPhotoItself) {
    card->render(withPhoto([](auto &s) { s.analysisError = QStringLiteral("Vision service unavailable"); }), {});
    EXPECT_EQ(card->errorText(), QStringLiteral("Vision service unavailable"));
    QTest::mouseClick(card->retryButton(), Qt::LeftButton);
    // The size is asserted before front() is read, as front() on an empty vector is undefined. The
    // number 1 also rules out that one click sends two events.
    ASSERT_EQ(sent.size(), 1u);
    const auto *again = std::get_if<pce::AnalyzeImageRequested>(&sent.front());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->file.name, QStringLiteral("photo.png"));
    // With an analysis photo of its own, the card sends the request for that file directly. The
    // page's analyse callback works on the product images and must stay untouched.
    EXPECT_EQ(analyses, 0);

    // Without an analysis photo the first image is analysed, as the page decides.
    ProductCreateState fromImages;
    fromImages.productData = Json{{"images", Json::array({basicPicked(basicPng(dir, QStringLiteral("first.png"), Qt::blue))})}};
    fromImages.analysisError = QStringLiteral("Analysis failed");
    // The same card now gets a state without an analysis photo. Retry must follow the new state
    // and go through the callback, so the list of sent events stays at one.
    card->render(fromImages, {});
    QTest::mouseClick(card->retryButton(), Qt::LeftButton);
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CreateBasicPhotoCard, WithoutAPhotoTheTapAreaPicksUnlessAnalysing) {
    ProductCreateState empty;
    card->render(empty, {});
    ASSERT_TRUE(shown(card->emptyArea()));
    EXPECT_EQ(card->emptyTitle()->text(), i18n(QStringLiteral("product.create.ai_photo.add_photo")));
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    EXPECT_EQ(picks, 1);
    // The tap area stays in place during the analysis with another title, and a tap on it is
    // ignored. Otherwise a second photo could be picked while the first is still being analysed.
    empty.isAnalyzing = true;
    card->render(empty, {});
    EXPECT_EQ(card->emptyTitle()->text(), i18n(QStringLiteral("product.create.ai_photo.analyzing")));
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    EXPECT_EQ(picks, 1) << "a tap while analysing does nothing";
    // The running flag alone brings up the checklist, although there is neither a photo nor a
    // progress event yet.
    EXPECT_TRUE(shown(card->checklist()));
}

TEST_F(CreateBasicPhotoCard, StoredFirstImageShowsUploadedAndRemoveDismissesTheAnalysis) {
    ProductCreateState s;
    // There is no analysis photo here, so the preview falls back to the first product image.
    // Because that one is stored, it carries the uploaded pill.
    s.productData = Json{{"images", Json::array({"http://127.0.0.1:9/a.jpg", "http://127.0.0.1:9/b.jpg"})}};
    card->render(s, {});
    ASSERT_TRUE(shown(card->preview()));
    EXPECT_TRUE(card->preview()->uploadedPill());
    QTest::mouseClick(card->removeButton(), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u);
    // Remove on this card gives up the analysis and does not ask for the product image to be taken
    // out of the list, even when the preview shows that image.
    EXPECT_TRUE(std::holds_alternative<pce::AnalysisDismissed>(sent.front()));

    // A picked first image that failed to upload carries the veil; its retry asks for index 0.
    ProductCreateState failed;
    const Json file = basicPicked(basicPng(dir, QStringLiteral("cover.png"), Qt::green));
    failed.productData = Json{{"images", Json::array({file})}};
    // The failed map is keyed by the local path, just as for the images card. With the first
    // product image in the preview, its retry must pass index 0 of the image list.
    failed.mediaUploadFailedByPath[QString::fromStdString(file["local_path"].get<std::string>())] = true;
    card->render(failed, {});
    ASSERT_TRUE(card->preview()->overlay());
    QTest::mouseClick(card->preview()->overlay()->retryButton(), Qt::LeftButton);
    EXPECT_EQ(uploads, QList<int>{0});
}

// ---- the chosen records as the data holds them -----------------------------------------------------

TEST(CreateBasicRecords, ChosenCategoryAndBrandReadTheirRecordOrAtLeastItsIdAndName) {
    // A full record with a date and an icon, so the comparison further down covers more than the
    // id and name that the table checks.
    category::CategoryModel tea;
    tea.id = QStringLiteral("c1");
    tea.name = QStringLiteral("Tea");
    tea.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    tea.iconUrl = QStringLiteral("http://127.0.0.1:9/tea.png");
    // The data may hold a whole record, a small object with just an id and a name, null after a
    // clear, or a value of the wrong type. Only the first two give a choice, and the id is
    // accepted as "id" as well as "_id". An empty object counts as no choice.
    const struct {
        const char *label;
        Json data;
        QString id, name;
    } cases[] = {
        {"the record", Json{{"selected_primary_category", category::toJson(tea)}, {"selected_brand", Json{{"_id", "b1"}, {"name", "Kampot"}}}},
         "c1", "Tea"},
        {"id and name only", Json{{"selected_primary_category", Json{{"id", "c2"}, {"name", "Coffee"}}}}, "c2", "Coffee"},
        {"cleared", Json{{"selected_primary_category", nullptr}, {"selected_brand", nullptr}}, "", ""},
        {"not a record", Json{{"selected_primary_category", "c3"}, {"selected_brand", 7}}, "", ""},
        {"an empty record", Json{{"selected_primary_category", Json::object()}}, "", ""},
    };
    for (const auto &c : cases) {
        // The lookup works on the data alone and needs no step widget. No choice is turned into
        // empty strings, so one comparison serves both kinds of case.
        const auto chosen = BasicInfoStep::selectedCategory(c.data);
        EXPECT_EQ(chosen ? chosen->id : QString(), c.id) << c.label;
        EXPECT_EQ(chosen ? chosen->name : QString(), c.name) << c.label;
    }
    EXPECT_EQ(BasicInfoStep::selectedCategory(cases[0].data), tea) << "a whole record reads back whole";
    const auto brand = BasicInfoStep::selectedBrand(cases[0].data);
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->id, QStringLiteral("b1"));
    EXPECT_EQ(brand->name, QStringLiteral("Kampot"));
    // Null and a plain number both mean no brand, and neither may throw while the data is read.
    EXPECT_FALSE(BasicInfoStep::selectedBrand(cases[2].data));
    EXPECT_FALSE(BasicInfoStep::selectedBrand(cases[3].data));
}

// ---- the step against the stand-in ----------------------------------------------------------------------

using BasicStepCamera = testing_support::ShowingCamera;

// Step 0 on a page of the window over a real state holder, wired as the wizard page wires it;
// every update it reports is kept.
struct CreateBasicScreen : product_testing::ProductScreens {
    // The state holder belongs to the fixture and not to the step, so its data outlives a step
    // that is closed and opened again. The page and the step are owned by the navigator; the
    // QPointers turn null when it deletes them.
    std::shared_ptr<ProductCreateBloc> bloc;
    std::shared_ptr<BasicStepCamera> camera = std::make_shared<BasicStepCamera>();
    QPointer<QScrollArea> scroll;
    QPointer<BasicInfoStep> step;
    CreateFieldErrors fieldErrors;
    std::vector<std::pair<QString, Json>> updates;
    QTemporaryDir files;

    void SetUp() override {
        ProductScreens::SetUp();
        // The session, the camera and the device id are registered before the state holder and the
        // step are built, so that both find them from the start.
        sl.registerSingleton<AuthService>(session);
        PluginRegistry::instance().set<CameraScanner>(camera);
        // The device id is static and would carry over between tests. It is reset here and again
        // in TearDown, and loaded from preferences in memory so that nothing stored on the machine
        // is read or changed.
        DeviceIdService::resetForTests();
        testing_support::await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));
        bloc = std::make_shared<ProductCreateBloc>(std::make_shared<ProductRepositoryImpl>(api), MediaPicker::system());
        openStep();
    }
    // A new step on a page of its own, scrolled, at most 920 wide and centred as the wizard lays
    // it out.
    void openStep() {
        navigator->push(PageRoute{{QStringLiteral("/products/create"), {}}, [this](QWidget *parent) {
                                      scroll = new QScrollArea(parent);
                                      // Lets the holder follow the width of the viewport. Without
                                      // it the holder would stay at its own preferred size,
                                      // whatever the window is resized to.
                                      scroll->setWidgetResizable(true);
                                      auto *holder = new QWidget;
                                      auto *row = new QHBoxLayout(holder);
                                      row->setContentsMargins(0, 0, 0, 0);
                                      step = new BasicInfoStep(callbacks(), holder);
                                      step->setMaximumWidth(920);
                                      row->addWidget(step);
                                      scroll->setWidget(holder);
                                      return scroll.data();
                                  }});
        // The page builder sets scroll and step as a side effect. This stops the test if the push
        // did not build the page, before the step is used below.
        ASSERT_TRUE(step);
        bloc->listen(step, [this](const auto &, const auto &now) { redraw(now); });
        // Listening reports later changes, so the state already held is drawn once by hand. This
        // also applies the current fieldErrors, which have to be set before openStep is called.
        redraw(bloc->state());
        settle();
    }
    // The nested layouts of the step take a few passes of the event loop.
    static void settle() { QTest::qWait(30); }
    // Waits until the step is really deleted and not only off the screen. Qt delays such deletions
    // and a nested event loop may not run them, so the pending ones are sent by hand on each pass.
    // Call it through ASSERT_NO_FATAL_FAILURE, since an ASSERT in a helper leaves only the helper.
    void leaveStep() {
        QPointer<BasicInfoStep> gone = step;
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        }));
    }
    void TearDown() override {
        bloc->close();
        DeviceIdService::resetForTests();
        ProductScreens::TearDown();
    }

    // A change in the state can still arrive after the step was closed, so a step that is gone is
    // skipped. New fieldErrors appear only with the next redraw.
    void redraw(const ProductCreateState &state) {
        if (step) step->render(state, fieldErrors);
    }
    CreateStepCallbacks callbacks() {
        CreateStepCallbacks c;
        // The update is recorded before it goes to the state holder, so updates holds exactly what
        // the step wrote and in which order. Each key is sent as an object with a single entry,
        // which leaves the rest of the data alone.
        c.onUpdate = [this](const QString &key, const Json &value) {
            updates.emplace_back(key, value);
            bloc->add(pce::DataUpdated{JsonValue(Json{{key.toStdString(), value}})});
        };
        c.send = [this](ProductCreateEvent e) { bloc->add(std::move(e)); };
        c.pickAnalysisPhoto = [this] { bloc->add(pce::ImagePicked{}); };
        c.addProductImages = [this] { bloc->add(pce::MediaImagesPicked{}); };
        c.removeImage = [this](int i) { bloc->add(pce::ImageRemoved{i}); };
        // Analyses the first product image, and only if it is a picked file. With no images, or a
        // stored one in first place, nothing is sent.
        c.analyse = [this] {
            const Json images = bloc->state().imagesRaw();
            if (!images.empty())
                if (auto file = pickedFileFromJson(images.front())) bloc->add(pce::AnalyzeImageRequested{*file});
        };
        c.retryUpload = [](int) {};
        return c;
    }
    // Keeps the order and any repeats, so a comparison with a list also finds a value written
    // twice or in the wrong order.
    QStringList updatedKeys() const {
        QStringList keys;
        for (const auto &[key, value] : updates) keys << key;
        return keys;
    }
    void mode(const char *name) {
        RequestArgs args;
        args.data = JsonValue(Json{{"mode", name}});
        ASSERT_TRUE(testing_support::await(api->post(QStringLiteral("test/analysis/mode"), std::move(args))).success);
    }
    // The file is closed when out goes out of scope on return, so the caller gets a path whose
    // content is completely written.
    QString photoFile() {
        const QString path = files.filePath(QStringLiteral("iced_coffee.jpg"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(seed::seededProductImage(seed::posSeedId(1, seed::kPosProductKind, 1)));
        return path;
    }
    template <class Content>
    Content *sheetContent(const QString &name) {
        // Returns null if no such sheet is open or its content has another type, so callers must
        // check the result. The opening animation is finished first, so that clicks meet the rows
        // in their final place.
        ModalSheet *sheet = openSheetNamed(name);
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return qobject_cast<Content *>(sheet->content());
    }
};

TEST_F(CreateBasicScreen, FieldMarksFollowTheFieldErrorsAndTheAnalysisRecord) {
    struct Case {
        const char *label;
        CreateFieldErrors errors;
        QStringList ai;
        QString nameMark;
        bool imagesError, categoryError, shortAi, descriptionAi;
    };
    // The name field can show one mark at a time, and an error wins over the analysis mark. The
    // descriptions take only the analysis mark. In the second case all four errors are set, yet
    // the SKU and HS code fields stay unmarked.
    const Case cases[] = {
        {"nothing", {}, {}, "", false, false, false, false},
        {"all four failing", {"name", "images", "price", "category"}, {}, "error", true, true, false, false},
        {"filled by analysis", {}, {"name", "description", "short_description"}, "ai", false, false, true, true},
        {"error wins over the sparkle", {"name"}, {"name"}, "error", false, false, false, false},
        {"images only", {"images"}, {"description"}, "", true, false, false, true},
    };
    for (const auto &c : cases) {
        fieldErrors = c.errors;
        // The state is built here and drawn directly, without going through the state holder, so
        // each case depends only on its own row of the table.
        ProductCreateState s;
        Json data{{"name", "Tea"}, {"_ai_filled", Json::array()}};
        for (const QString &key : c.ai) data["_ai_filled"].push_back(key.toStdString());
        s.productData = data;
        redraw(s);
        EXPECT_EQ(step->nameField()->endMark(), c.nameMark) << c.label;
        EXPECT_EQ(step->imagesCard()->hasError(), c.imagesError) << c.label;
        EXPECT_EQ(step->categorySelector()->errorText().value_or(QString()),
                  c.categoryError ? i18n(QStringLiteral("product.create.validation.primary_category_required")) : QString())
            << c.label;
        EXPECT_EQ(step->shortDescriptionField()->aiSuggested(), c.shortAi) << c.label;
        EXPECT_EQ(step->descriptionField()->aiSuggested(), c.descriptionAi) << c.label;
        EXPECT_EQ(step->skuField()->endMark(), QString()) << c.label << ": the SKU is never marked";
        EXPECT_EQ(step->hsCodeField()->endMark(), QString()) << c.label;
    }
}

TEST_F(CreateBasicScreen, TypedFieldsReachTheDataAndABlankSkuOnlyInforms) {
    QTest::keyClicks(step->nameField()->lineEdit(), QStringLiteral("Green tea"));
    // A space typed and deleted again leaves the field blank after an edit. The message for a
    // required field then appears, but the blank value is stored all the same.
    QTest::keyClicks(step->skuField()->lineEdit(), QStringLiteral(" "));
    QTest::keyClick(step->skuField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(step->hsCodeField()->lineEdit(), QStringLiteral("0902"));
    QTest::keyClicks(step->unitField()->lineEdit(), QStringLiteral("box"));
    QTest::keyClicks(step->descriptionField()->editor(), QStringLiteral("Loose leaf"));
    // The state holder works through its events later than the typing. The description is typed
    // last, so once its whole text has arrived the fields typed before it are there too.
    ASSERT_TRUE(waitUntil([&] { return json::string(bloc->state().data(), "description") == QStringLiteral("Loose leaf"); }));
    const Json &data = bloc->state().data();
    EXPECT_EQ(json::string(data, "name"), QStringLiteral("Green tea"));
    EXPECT_EQ(json::string(data, "sku"), QString());
    EXPECT_EQ(json::string(data, "hs_code"), QStringLiteral("0902"));
    EXPECT_EQ(json::string(data, "unit_id"), QStringLiteral("box"));
    EXPECT_EQ(step->skuField()->validationText(), i18n(QStringLiteral("common.required")));
    EXPECT_EQ(step->nameField()->validationText(), QString());
}

TEST_F(CreateBasicScreen, ACategoryPickWritesTheRecordThenItsIdAndClearWritesNone) {
    step->categorySelector()->box()->click();
    auto *sheet = sheetContent<category::CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bodyMode() == QLatin1String("list") && !sheet->rows().isEmpty(); }));
    // Checks each categories request that was made: only active categories without children may be
    // offered for a product.
    for (const auto &request : standin.requests())
        if (request.path.endsWith(QLatin1String("categories"))) {
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("is_leaf")), QStringLiteral("true"));
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("status")), QStringLiteral("active"));
        }
    // The category is copied because the sheet closes after the tap. The first one offered belongs
    // to the first row, which is clicked next.
    const category::CategoryModel picked = sheet->offered().first();
    QWidget *row = sheet->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // The id is written after the record, so waiting for the id means both updates have been made
    // when their order is compared.
    ASSERT_TRUE(waitUntil([&] { return json::string(bloc->state().data(), "primary_category_id") == picked.id; }));
    EXPECT_EQ(updatedKeys(), (QStringList{"selected_primary_category", "primary_category_id"}));
    EXPECT_EQ(updates[0].second.at("_id"), picked.id.toStdString());
    EXPECT_EQ(step->categorySelector()->boxText(), picked.name);
    ASSERT_TRUE(step->categorySelector()->clearButton()->isVisibleTo(step));
    EXPECT_EQ(step->categorySelector()->labelText(), i18n(QStringLiteral("product.edit.basic.primary_category_field_label")) + " *");

    // Empties the record of updates so that index 0 below is the first write of the clear and not
    // of the pick.
    updates.clear();
    step->categorySelector()->clearButton()->click();
    // The key stays in the data with the value null. at() would throw if clearing removed it.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().data().at("primary_category_id").is_null(); }));
    EXPECT_EQ(updatedKeys(), (QStringList{"selected_primary_category", "primary_category_id"}));
    EXPECT_TRUE(updates[0].second.is_null());
    EXPECT_FALSE(step->categorySelector()->clearButton()->isVisibleTo(step));
    EXPECT_EQ(step->categorySelector()->boxText(), i18n(QStringLiteral("product.edit.basic.primary_category_tap_hint")));
}

TEST_F(CreateBasicScreen, ABrandPickWritesTheRecordThenItsIdAndOnlyAPickWrites) {
    EXPECT_FALSE(step->brandClear()->isVisibleTo(step)) << "no clear without a brand";
    EXPECT_EQ(step->brandField()->shownText(), i18n(QStringLiteral("product.create.basic.brand_tap_hint")));
    // Closed without a brand: nothing written.
    step->brandField()->click();
    // Held by a QPointer so the test can see when the sheet is deleted; a plain pointer would be
    // left dangling.
    QPointer<brand::BrandSelectionSheet> skipped = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
    ASSERT_TRUE(skipped);
    skipped->skipButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return skipped.isNull();
    }));
    // Gives a late write time to arrive. Checking at once could pass only because the write had
    // not happened yet.
    QTest::qWait(20);
    EXPECT_TRUE(updates.empty());

    step->brandField()->click();
    auto *sheet = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bodyMode() == QLatin1String("list") && sheet->rows().size() >= 2; }));
    // The id is read before the click, since the rows go away with the sheet. The wait above asks
    // for two rows because the second one is used.
    const QString id = sheet->rows().at(1)->property("brandId").toString();
    QTest::mouseClick(sheet->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return json::string(bloc->state().data(), "brand_id") == id; }));
    EXPECT_EQ(updatedKeys(), (QStringList{"selected_brand", "brand_id"}));
    EXPECT_EQ(updates[0].second.at("_id"), id.toStdString());
    const QString name = QString::fromStdString(updates[0].second.at("name").get<std::string>());
    EXPECT_EQ(step->brandField()->shownText(), name);
    ASSERT_TRUE(step->brandClear()->isVisibleTo(step));

    updates.clear();
    step->brandClear()->click();
    // As with the category, clearing keeps both keys and sets them to null, the record first and
    // then the id.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().data().at("brand_id").is_null(); }));
    EXPECT_EQ(updatedKeys(), (QStringList{"selected_brand", "brand_id"}));
    EXPECT_TRUE(bloc->state().data().at("selected_brand").is_null());
    EXPECT_FALSE(step->brandClear()->isVisibleTo(step));
}

TEST_F(CreateBasicScreen, AScannedBarcodeReplacesTheTypedOneAndIsStoredAtOnce) {
    // Something is typed first, so the test tells replacing from appending: a scan that appended
    // would leave 123 in front of the scanned number.
    QTest::keyClicks(step->barcodeField()->lineEdit(), QStringLiteral("123"));
    ASSERT_TRUE(waitUntil([&] { return json::string(bloc->state().data(), "barcode") == QStringLiteral("123"); }));
    settle();
    QTest::mouseClick(step->barcodeField()->scanButton(), Qt::LeftButton);
    // The page being open is not enough. The camera takes a callback once the scanner listens, and
    // calling it before that would throw.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
    // A copy is called because the report closes the scanner page, which may change the camera's
    // own callback while it is still running.
    auto report = camera->onBarcodes;
    report({QStringLiteral("8851234567890")});
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == scroll; }));
    ASSERT_TRUE(waitUntil([&] { return json::string(bloc->state().data(), "barcode") == QStringLiteral("8851234567890"); }));
    EXPECT_EQ(step->barcodeField()->text(), QStringLiteral("8851234567890"));
    EXPECT_EQ(updates.back().first, QStringLiteral("barcode"));
}

TEST_F(CreateBasicScreen, AFailedAnalysisIsRetriedOnItsOwnPhotoAndShowsTheResult) {
    mode("failed");
    picker->answers << photoFile();
    step->photoCard()->emptyArea()->click();
    // Both conditions are needed, so that the checks below see the run after it has ended and not
    // halfway.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().analysisError.has_value() && !bloc->state().isAnalyzing; }));
    EXPECT_EQ(step->photoCard()->errorText(), QStringLiteral("Vision service unavailable"));
    EXPECT_TRUE(step->photoCard()->checklist()->isVisibleTo(step));
    EXPECT_EQ(step->photoCard()->checklist()->rows().first()->state(), StepState::failed);
    EXPECT_TRUE(bloc->state().imagesRaw().empty()) << "no product image: the page's analyse would do nothing";

    mode("normal");
    // Forgets the request of the failed run, so the count below covers the retry alone.
    standin.clearRequests();
    step->photoCard()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().analysisResult.has_value() && !bloc->state().isAnalyzing; }));
    int analyses = 0;
    for (const auto &request : standin.requests())
        if (request.method == QLatin1String("POST") && request.path.endsWith(QLatin1String("products/analyze"))) ++analyses;
    // Exactly one request: none would mean the retry took the page's way, which has no image to
    // send, and two would mean it was sent twice.
    EXPECT_EQ(analyses, 1);
    ASSERT_TRUE(waitUntil([&] { return step->photoCard()->detailsCard() != nullptr; }));
    EXPECT_FALSE(step->photoCard()->checklist()->isVisibleTo(step));
    EXPECT_TRUE(step->photoCard()->errorText().isEmpty());
    EXPECT_EQ(step->nameField()->endMark(), QStringLiteral("ai")) << "the filled name carries the sparkle";
    // The field must show what the analysis wrote to the data, not merely carry the mark for it.
    EXPECT_EQ(step->nameField()->text(), json::string(bloc->state().data(), "name"));
}

TEST_F(CreateBasicScreen, LeavingWhileTheBrandListIsHeldWritesNothing) {
    // The brand list is kept waiting, so the step is certain to be closed before the answer
    // arrives. It is released only after leaveStep has seen the step deleted.
    standin.holdAnswers(QStringLiteral("brands"));
    step->brandField()->click();
    QPointer<brand::BrandSelectionSheet> sheet = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_NO_FATAL_FAILURE(leaveStep());
    standin.releaseHeldAnswers();
    // The sheet lives in the window's overlay; a brand tapped now answers a step that is gone.
    if (sheet && waitUntil([&] { return !sheet || !sheet->rows().isEmpty(); }) && sheet)
        QTest::mouseClick(sheet->rows().first(), Qt::LeftButton);
    // Leaves time for a write from the tapped row to arrive before the list is checked to be
    // empty.
    QTest::qWait(50);
    EXPECT_TRUE(updates.empty());
}

TEST_F(CreateBasicScreen, ScreenshotsInEnglishAndKhmerAndWithAnAnalysisResult) {
    host->resize(1280, 800);
    QCoreApplication::processEvents();
    screenshot(QStringLiteral("create_step0_1280x800.png"));
    {
        // The lower part of the column with three images: one uploading, one failed, one stored.
        ProductCreateState s = bloc->state();
        // One picture is wide and the other tall, so the screenshot shows how both are cropped to
        // square tiles.
        const QString a = basicPng(files, QStringLiteral("a.png"), QColor(0x4D, 0x8F, 0xAC), {640, 480});
        const QString b = basicPng(files, QStringLiteral("b.png"), QColor(0xC0, 0x6C, 0x3A), {480, 640});
        // The third item is a plain string and so counts as stored. The maps below mark the first
        // file as uploading at 46% and the second as failed.
        s.productData = Json{{"name", "Desk lamp"}, {"images", Json::array({basicPicked(a), basicPicked(b), standin.baseUrl().toString().toStdString() + "/none.jpg"})}};
        s.mediaUploadingByPath = {{a, true}};
        s.mediaUploadProgressByPath = {{a, 0.46}};
        s.mediaUploadFailedByPath = {{b, true}};
        redraw(s);
        settle();
        // Begins 16 pixels above the images card to keep a margin, and takes everything from there
        // to the bottom of the step, including what is scrolled out of view.
        const int top = step->imagesCard()->mapTo(step, QPoint()).y() - 16;
        const QImage lower = step->grab(QRect(0, top, step->width(), step->height() - top)).toImage();
        EXPECT_TRUE(lower.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/create_step0_images_1280.png")));
        // Puts the real state back, since the three images were only drawn and never reached the
        // state holder.
        redraw(bloc->state());
    }

    // Khmer, as the wizard builds the step on a visit, with every field mark of a failed check.
    useLanguage(QStringLiteral("km"));
    ASSERT_NO_FATAL_FAILURE(leaveStep());
    // Set between leaving and opening, because openStep draws the new step with these errors.
    fieldErrors = {QStringLiteral("name"), QStringLiteral("images"), QStringLiteral("price"), QStringLiteral("category")};
    ASSERT_NO_FATAL_FAILURE(openStep());
    // Scrolls so that the name field sits 120 pixels below the top, which brings the marked fields
    // into the screenshot.
    scroll->verticalScrollBar()->setValue(step->nameField()->mapTo(scroll->widget(), QPoint()).y() - 120);
    EXPECT_EQ(step->categorySelector()->boxText(), QStringLiteral("ចុចដើម្បីជ្រើសរើសប្រភេទ"));
    EXPECT_EQ(step->brandField()->shownText(), QStringLiteral("ជ្រើសរើសម៉ាក"));
    EXPECT_EQ(step->photoCard()->emptyTitle()->text(), QStringLiteral("បន្ថែមរូបថតផលិតផល"));
    // A text without a translation would appear as its own key. These keys begin with "product.",
    // so such a beginning, or an empty text, means the Khmer wording was not found.
    for (const QString &shown : {step->categorySelector()->errorText().value_or(QString()), step->categorySelector()->labelText(),
                                 step->nameField()->lineEdit()->placeholderText()})
        EXPECT_FALSE(shown.isEmpty() || shown.startsWith(QLatin1String("product."))) << shown.toStdString() << ": a key on screen";
    QCoreApplication::processEvents();
    screenshot(QStringLiteral("create_step0_km_1280x800.png"));

    useLanguage(QStringLiteral("en"));
    ASSERT_NO_FATAL_FAILURE(leaveStep());
    // Clears the errors before the step opens again, so the last screenshot shows only the marks
    // that come from the analysis.
    fieldErrors.clear();
    ASSERT_NO_FATAL_FAILURE(openStep());
    host->resize(800, 1000);
    picker->answers << photoFile();
    step->photoCard()->emptyArea()->click();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().analysisResult.has_value() && !bloc->state().isAnalyzing; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(step->photoCard()->replaceButton()->findChild<QLabel *>(QStringLiteral("replace_text"))->text(), QStringLiteral("Replace"));
    screenshot(QStringLiteral("create_step0_analysis_800x1000.png"));
}

} // namespace
