#include "backend.h"
#include "core/services/device_id_service.h"
#include "core/widgets/app_video_tile.h"
#include "feature/product/presentation/detail/product_media_section.h"
#include "feature/product/product_create_fixture.h"
#include "marketplace_server.h"
#include "routes/product_records.h"
#include "store/upload_store.h"
#include "support/log_capture.h"
#include "support/recorded_requests.h"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using namespace product;
using testing_support::await;
namespace pce = product::product_create_event;

namespace {

// The creation wizard over the stand-in, with the device's stored draft at hand.
struct ProductCreateSaveFixture : product_testing::ProductCreateFixture {
    // The device's draft on the stand-in, with `fields` stored on it first. Pictures and a video
    // kept elsewhere go into the stored draft directly: the stand-in's routes take only files
    // uploaded to the store.
    Product storedDraft(const Json &fields) {
        // The same device id serves both reads of the draft, so the second one finds the document
        // that was patched and planted in between.
        const auto device = DeviceIdService::instance()->deviceId();
        const Product draft = await(repo->getOrCreateDraft(device));
        Json sent = fields;
        Json planted = Json::object();
        // Moves the two media keys out of what the route receives; the remaining fields still pass
        // through the real patch, with its own checks and conversions.
        for (const char *key : {"images", "video_url"})
            if (sent.contains(key)) {
                planted[key] = sent[key];
                sent.erase(key);
            }
        Product patched = await(repo->patchDraft(draft.id, JsonValue(sent)));
        if (!planted.empty()) {
            // A direct write skips what the routes would derive from the pictures, so the cover
            // fields are worked out here and stored along with the list.
            if (planted.contains("images")) planted.update(standin::product_records::coverFields(planted["images"]));
            // The product returned by the patch does not know about this write, which is why the
            // draft is fetched again on the next line.
            standin.server().backend().documents().update(QStringLiteral("pos_products"), draft.id, planted);
            patched = await(repo->getOrCreateDraft(device));
        }
        // Forgets the setup traffic, so a test that looks at the requests afterwards sees its own.
        standin.clearRequests();
        return patched;
    }

    QList<standin::RecordedRequest> creates(const QString &draftId) const {
        return testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("products/") + draftId);
    }

    // Matches by the start of the line, so the draft id and key list that follow stay in the
    // result for the test to compare.
    QStringList createFailureLines(const testing_support::LogCapture &log) const {
        QStringList found;
        for (const auto &line : log.lines())
            if (line.startsWith(QLatin1String("[ProductCreateBloc] ProductCreate submit failed"))) found << line;
        return found;
    }

    // The JSON bodies of the POSTs to paths ending with `suffix`, in order.
    QList<Json> bodiesTo(const QString &suffix) const {
        QList<Json> bodies;
        for (const auto &request : testing_support::requestsTo(standin, QStringLiteral("POST"), suffix))
            bodies << json::parse(request.body);
        return bodies;
    }

    // Both halves matter: full progress alone could be seen while the upload is still marked as
    // running, and a path with no entry counts as not uploading. For an unknown path the progress
    // reads 0, so the answer is false.
    bool uploadDone(const QString &path) const {
        return state().mediaUploadProgressByPath.value(path) == 1.0 && !state().mediaUploadingByPath.value(path, false);
    }

    // Tests read the state right after this call without waiting, so they rely on the bloc
    // handling the first part of a save before add() returns.
    void submit() { bloc->add(pce::Submitted{}); }

    // The bytes the stand-in keeps at a stored image address ("http://…/media/files/<name>").
    QByteArray storedBytes(const Json &address) {
        // An image not uploaded yet is an object rather than a text. It gives empty bytes, as does
        // a name the store does not have, so a comparison with real content fails instead of
        // throwing.
        if (!address.is_string()) return {};
        const QString name = json::qstr(address.get<std::string>()).section(QLatin1Char('/'), -1);
        return standin::uploads::read(standin.server().backend(), name).value_or(QByteArray());
    }
};

// Takes the object by value, so the caller's data keeps the key.
Json without(Json object, const char *key) {
    object.erase(key);
    return object;
}

// --- field edits and steps ---

TEST_F(ProductCreateSaveFixture, FieldEditsMergeAndTakeBackTheirAnalysisMarks) {
    // One row of the table: the marks present before an edit, the edit, and the marks that must be
    // left after it.
    struct Case {
        const char *what;
        Json marks;  // "_ai_filled" before the edit; null: none
        Json edit;
        Json expected;  // "_ai_filled" after; null: absent
    };
    // An edited key loses its mark even if its value stays the same: "name" set to "Tea" again
    // leaves just "description". When the last mark goes, the key itself goes. A list arriving
    // with an edit is reduced by that same edit, so name and sku with a new sku leave name. In the
    // last row both copies of "name" go and the number 7 stays as the text "7".
    const Case cases[] = {
        {"another key", Json{"name", "description"}, Json{{"sku", "S-1"}}, Json{"name", "description"}},
        {"the same value still counts", Json{"name", "description"}, Json{{"name", "Tea"}}, Json::array({"description"})},
        {"the last marked keys", Json{"name", "description"}, Json{{"name", "A"}, {"description", "B"}}, Json()},
        {"no marks stay none", Json(), Json{{"name", "A"}}, Json()},
        {"an edit that brings the list", Json(), Json{{"_ai_filled", {"name", "sku"}}, {"sku", "S-1"}},
         Json::array({"name"})},
        {"repeats and non-texts", Json{"name", 7, "name"}, Json{{"name", "A"}}, Json::array({"7"})},
    };
    // Each row gets a new bloc, so marks and values from the row before cannot reach it.
    for (const auto &c : cases) {
        if (bloc) bloc->close();
        makeBloc();
        update(Json{{"name", "Tea"}, {"description", "Green"}});
        // The marks go in by an update of their own, after the fields. Sent together with name and
        // description they would be taken back at once, as the row that brings its own list shows.
        if (!c.marks.is_null()) update(Json{{"_ai_filled", c.marks}});
        update(c.edit);
        // The mark list is left out here because the edit itself may shorten it; the next check
        // covers it.
        for (const auto &[key, value] : c.edit.items())
            if (key != "_ai_filled") EXPECT_EQ(data().at(key), value) << c.what;
        // An absent key is turned into null, which lets one comparison serve both the rows with
        // marks and the rows without.
        EXPECT_EQ(data().contains("_ai_filled") ? data().at("_ai_filled") : Json(), c.expected) << c.what;
        // The description must still be "Green" exactly when the edit did not name it, which shows
        // that an edit merges and does not replace the data.
        EXPECT_EQ(data().at("description") == "Green", !c.edit.contains("description")) << c.what;
    }
}

TEST_F(ProductCreateSaveFixture, RepeatedEditPublishesOnceAndStepsAreKeptAsGiven) {
    update(Json{{"name", "Tea"}});
    // The fixture's list of published states is used as a counter: an edit that changes nothing
    // must not add to it.
    const auto published = states.size();
    update(Json{{"name", "Tea"}});
    EXPECT_EQ(states.size(), published);
    // The bloc does not limit the step: 7 and -1 come back unchanged, so keeping it in range is
    // left to whoever sends the event.
    for (int step : {7, -1, 3}) {
        bloc->add(pce::StepChanged{step});
        EXPECT_EQ(state().currentStep, step);
    }
    // The step is part of the state and not of the product data, so the data still holds the name
    // alone.
    EXPECT_EQ(data(), (Json{{"name", "Tea"}}));
}

// --- the device draft ---

TEST_F(ProductCreateSaveFixture, EmptyWizardTakesTheStoredDraft) {
    // The values are picked to show the conversion. The pictures are stored as b (order 2), a (no
    // order), c (cover, order 3) and a video; the wizard must list c, a, b, with the cover first,
    // the missing order before 2, and the video left out. The zero cost price must not appear at
    // all.
    const Product stored = storedDraft(Json{
        {"name", "Jasmine tea"},
        {"sku", "JT-1"},
        {"selling_price", 4.5},
        {"cost_price", 0},
        {"compare_at_price", 6},
        {"barcode", "885000111"},
        {"description", "Loose leaf"},
        {"brand_id", "brand-1"},
        {"primary_category_id", "cat-1"},
        {"unit_id", "unit-1"},
        {"video_url", "https://cdn.test/v.mp4"},
        {"images",
         {{{"url", "https://cdn.test/b.jpg"}, {"type", "image"}, {"sort_order", 2}},
          {{"url", "https://cdn.test/a.jpg"}, {"type", "image"}},
          {{"url", "https://cdn.test/c.jpg"}, {"type", "image"}, {"is_cover", true}, {"sort_order", 3}},
          {{"url", "https://cdn.test/v.mp4"}, {"type", "video"}, {"sort_order", 0}}}},
        {"variants", Json::array({Json{{"sku", "JT-1-R"}, {"price", 5}, {"stock", 3},
                                       {"attributes", {{"Color", "Red"}, {"Size", "M"}}}}})},
    });
    // Guards the first() below, and shows that the patch route gave the variant a record of its
    // own.
    ASSERT_TRUE(stored.variants && stored.variants->size() == 1);
    const QString variantId = stored.variants->first().id;

    EXPECT_EQ(openDraft(), stored.id);
    EXPECT_FALSE(state().isDraftLoading);
    // The whole map is compared, so an extra key fails the test too. The copy of the stored
    // product is taken out first because it holds values made by the server; parts of it are
    // checked afterwards.
    EXPECT_EQ(without(data(), "_draft_product"),
              (Json{{"name", "Jasmine tea"},
                    {"sku", "JT-1"},
                    {"selling_price", 4.5},
                    {"barcode", "885000111"},
                    {"hasVariants", true},
                    {"compare_at_price", 6.0},
                    {"description", "Loose leaf"},
                    {"brand_id", "brand-1"},
                    {"primary_category_id", "cat-1"},
                    {"trackStock", true},
                    {"unit_id", "unit-1"},
                    {"video_url", "https://cdn.test/v.mp4"},
                    {"images", {"https://cdn.test/c.jpg", "https://cdn.test/a.jpg", "https://cdn.test/b.jpg"}},
                    // The stored variant keeps its id and options, so the save updates it.
                    {"variants", Json::array({Json{{"_localId", json::str(variantId)},
                                                   {"id", json::str(variantId)},
                                                   {"sku", "JT-1-R"},
                                                   {"price", 5.0},
                                                   {"stock", 3.0},
                                                   {"attributes", {{"Color", "Red"}, {"Size", "M"}}}}})}}));
    // The stored product is kept in its server form beside the wizard's own fields, so its
    // variants are keyed by "_id" here, where the wizard's list uses "id".
    const Json &kept = data().at("_draft_product");
    EXPECT_EQ(kept.at("_id"), json::str(stored.id));
    EXPECT_EQ(kept.at("name"), "Jasmine tea");
    EXPECT_EQ(kept.at("variants").at(0).at("_id"), json::str(variantId));
}

// Keeps the draft's answer back while the user types and picks images. A field touched in that
// time must win over the stored one, while an untouched field such as sku is still filled in.
TEST_F(ProductCreateSaveFixture, EditsMadeWhileTheDraftLoadsWin) {
    storedDraft(Json{{"name", "Stored name"}, {"sku", "ST-1"},
                     {"images", Json::array({Json{{"url", "https://cdn.test/a.jpg"}, {"type", "image"}}})}});
    // Must come before the check is started, or the answer could arrive before the edits.
    standin.holdAnswers(QStringLiteral("products/draft"));
    bloc->add(pce::CheckDrafts{});
    EXPECT_TRUE(state().isCheckingDrafts && state().isDraftLoading);
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const PickedFile first = picked(QStringLiteral("first.jpg"), patterned(3000));
    const PickedFile second = picked(QStringLiteral("second.png"), patterned(5000));
    update(Json{{"name", "Typed name"}, {"trackStock", false}});
    update(Json{{"images", {toJson(first), toJson(second)}}});
    EXPECT_TRUE(state().mediaUploadingByPath.isEmpty());  // no draft yet: nothing goes up
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.draftId.has_value(); }));
    EXPECT_FALSE(state().isCheckingDrafts || state().isDraftLoading);
    EXPECT_EQ(data().at("name"), "Typed name");
    EXPECT_EQ(data().at("trackStock"), false);
    EXPECT_EQ(data().at("sku"), "ST-1");
    // The picked images, not the stored one; they may already be going up, which is checked below.
    ASSERT_EQ(data().at("images").size(), 2u) << data().at("images").dump();
    for (const auto &image : data().at("images")) EXPECT_NE(image, "https://cdn.test/a.jpg");

    // The images picked during the wait go up right after it, the first as the cover.
    ASSERT_TRUE(waitFor([&](const auto &) { return uploadDone(first.path) && uploadDone(second.path); }));
    // The two uploads run side by side: their requests may arrive in either order.
    QList<Json> inits = bodiesTo(QStringLiteral("/uploads/init"));
    ASSERT_EQ(inits.size(), 2);
    // Puts the two requests in a known order by file name, so the checks on purpose can go by
    // index.
    if (inits[0].at("filename") != "first.jpg") std::swap(inits[0], inits[1]);
    EXPECT_EQ(inits[0].at("filename"), "first.jpg");
    EXPECT_EQ(inits[0].at("purpose"), "cover");
    EXPECT_EQ(inits[1].at("filename"), "second.png");
    EXPECT_EQ(inits[1].at("purpose"), "gallery");
    QList<Json> completions = bodiesTo(QStringLiteral("/uploads/complete"));
    ASSERT_EQ(completions.size(), 2);
    // Sorted again on its own, since the upload that began first need not be the one that
    // completes first.
    if (completions[0].at("purpose") != "cover") std::swap(completions[0], completions[1]);
    EXPECT_EQ(completions[0].at("is_cover"), true);
    EXPECT_EQ(completions[0].at("sort_order"), 0);
    EXPECT_EQ(completions[1].at("purpose"), "gallery");
    // A gallery image leaves the cover mark out altogether instead of sending false.
    EXPECT_FALSE(completions[1].contains("is_cover"));
    EXPECT_EQ(completions[1].at("sort_order"), 1);
    EXPECT_TRUE(state().images().isEmpty());  // both are stored addresses now
    // Each picked file's place holds its own stored file, in the order picked; the draft's old
    // picture, unknown to the wizard, takes none.
    const Json images = data().at("images");
    ASSERT_EQ(images.size(), 2u) << images.dump();
    // The two files have different sizes, 3000 and 5000 bytes, so swapped places would show. On
    // failure the list of addresses is printed and not the bytes.
    EXPECT_TRUE(storedBytes(images[0]) == patterned(3000)) << images.dump();
    EXPECT_TRUE(storedBytes(images[1]) == patterned(5000)) << images.dump();
    submit();
    // Waiting for the status to leave loading works because submit() has already set it to loading
    // by the time it returns.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
    ASSERT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
    // The order has to survive the save as well: the first picked file is the cover of the saved
    // product, and the draft's old picture is not among its images.
    const QList<ImageEmbed> saved = state().createdProduct->images;
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(json::str(saved[0].url), images[0]);
    EXPECT_EQ(saved[0].isCover, true);
    EXPECT_EQ(json::str(saved[1].url), images[1]);
}

// Without a device id there is no draft to ask for. The check must end with its loading flags off,
// no error shown, and no request made.
TEST_F(ProductCreateSaveFixture, NoInstallationIdEndsTheCheckQuietly) {
    DeviceIdService::resetForTests();
    update(Json{{"name", "Tea"}});
    const ProductCreateState before = state();
    const auto published = states.size();
    bloc->add(pce::CheckDrafts{});
    ASSERT_TRUE(waitFor([](const auto &s) { return !s.isCheckingDrafts; }));
    // Exactly two states: one with both flags raised, found at the old size of the list, and one
    // that equals the state before the check.
    ASSERT_EQ(states.size(), published + 2);
    EXPECT_TRUE(states[published].isCheckingDrafts && states[published].isDraftLoading);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(standin.requestCount(QStringLiteral("products/draft")), 0);
}

// --- the save ---

TEST_F(ProductCreateSaveFixture, WithoutDraftNothingIsSent) {
    // The same photo is given both as an image and as the analysis photo, so either upload path
    // would show up if the save went on without a draft.
    const PickedFile photo = picked(QStringLiteral("photo.jpg"), patterned(2048));
    update(Json{{"name", "Tea"}, {"images", Json::array({toJson(photo)})}, {"analysis_image_file", toJson(photo)}});
    const Json before = data();
    submit();
    // No wait is needed, as the missing draft is found before the save does anything that takes
    // time.
    EXPECT_EQ(state().status, ProductCreateStatus::failure);
    EXPECT_EQ(state().errorMessage, QStringLiteral("No active draft found. Please navigate back and try again."));
    // The analysis photo must stay where it was: moving it into the images belongs to a save that
    // has a draft.
    EXPECT_EQ(data(), before);
    // Gives a request that was queued the chance to go out; without this the empty list below
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(standin.requests().isEmpty());
}

// A save that finds a local file starts its upload and then stops. The user has to save again, so
// the status is failure and not loading even though nothing went wrong.
TEST_F(ProductCreateSaveFixture, ThePickedImageIsSentBeforeTheSave) {
    openDraft();
    const PickedFile photo = picked(QStringLiteral("photo.jpg"), patterned(2048));
    update(Json{{"name", "Tea"}, {"images", Json::array({"https://cdn.test/a.jpg", toJson(photo)})}});
    submit();
    EXPECT_EQ(state().status, ProductCreateStatus::failure);
    EXPECT_EQ(state().errorMessage,
              QStringLiteral("Uploading media\u2026 please wait until uploads finish, then tap Save again."));
    EXPECT_FALSE(state().uploadProgress.has_value());
    // The product must not be posted while one of its images is still a local file.
    EXPECT_TRUE(creates(state().draftId.value_or(QString())).isEmpty());
    // The first local file is the cover even behind a stored image.
    ASSERT_TRUE(waitFor([&](const auto &) { return uploadDone(photo.path); }));
    const auto completions = bodiesTo(QStringLiteral("/uploads/complete"));
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions[0].at("purpose"), "cover");
    EXPECT_EQ(completions[0].at("is_cover"), true);
    // The photo is second in the list but is sent with order 0, because the cover is counted among
    // the local files.
    EXPECT_EQ(completions[0].at("sort_order"), 0);
}

// Walks one draft through each message a save can give about uploads, ending with a save that
// succeeds. The order of the steps matters, as each message depends on what the earlier ones left
// running or failed.
TEST_F(ProductCreateSaveFixture, RunningUploadsAreNamedBeforeFailedOnes) {
    openDraft();
    const PickedFile running = picked(QStringLiteral("running.jpg"), patterned(2048));
    const PickedFile broken = picked(QStringLiteral("broken.jpg"), patterned(2048));
    // The picked entry keeps its path after the file is gone, so the wizard still lists the image
    // and fails on reading it.
    QFile::remove(broken.path);  // cannot be read: its upload fails at once
    update(Json{{"name", "Tea"}, {"images", {toJson(running), toJson(broken)}}});
    // Keeps the good upload from finishing, so there is one running and one failed at the same
    // moment.
    standin.holdAnswers(QStringLiteral("/uploads/complete"));
    submit();
    EXPECT_EQ(state().errorMessage,
              QStringLiteral("Uploading media\u2026 please wait until uploads finish, then tap Save again."));
    // The held answer belongs to running.jpg, since the other file never gets as far as a request.
    ASSERT_TRUE(waitFor([&](const auto &) { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(state().mediaUploadFailedByPath.value(broken.path));

    // One upload runs and one has failed: the running one decides the message, because a retry is
    // asked for once the rest is done.
    submit();
    EXPECT_EQ(state().status, ProductCreateStatus::failure);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Uploads in progress. Please wait until all uploads finish."));
    const auto published = states.size();
    submit();  // the same answer again is not published again
    // The new state equals the current one, so the count of published states stays as it was.
    EXPECT_EQ(states.size(), published);

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitFor([&](const auto &) { return uploadDone(running.path); }));
    // Nothing is running now, so the same save reports the failed upload. It does not retry it by
    // itself.
    submit();
    EXPECT_EQ(state().errorMessage, QStringLiteral("Some uploads failed. Tap the retry icon on each failed item."));
    EXPECT_FALSE(state().uploadProgress.has_value());

    // A new pending image sends the failed one again too.
    writeFile(QStringLiteral("broken.jpg"), patterned(1024));
    const PickedFile added = picked(QStringLiteral("added.jpg"), patterned(1024));
    // An update replaces the whole list, so the first entry, by now the stored address of
    // running.jpg, is copied back in to keep it.
    update(Json{{"images", {data().at("images").at(0), toJson(broken), toJson(added)}}});
    submit();
    EXPECT_EQ(state().errorMessage,
              QStringLiteral("Uploading media\u2026 please wait until uploads finish, then tap Save again."));
    ASSERT_TRUE(waitFor([&](const auto &) { return uploadDone(broken.path) && uploadDone(added.path); }));
    QStringList names;
    // Counts the uploads of the entire test. running.jpg appears once, so it was not sent again,
    // and broken.jpg once, because its first try ended before any request.
    for (const auto &init : bodiesTo(QStringLiteral("/uploads/init"))) names << json::qstr(init.at("filename"));
    // Uploads that run side by side may start in either order, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QStringList{QStringLiteral("added.jpg"), QStringLiteral("broken.jpg"), QStringLiteral("running.jpg")}));

    submit();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
    EXPECT_EQ(state().status, ProductCreateStatus::success);
}

// Follows a video from the picked file to the product page: upload, save, and the name shown on
// the tile.
TEST_F(ProductCreateSaveFixture, APickedVideoGoesUpBeforeTheSave) {
    const QString draftId = openDraft();
    const PickedFile video = picked(QStringLiteral("clip.mp4"), patterned(1024 * 1024 + 1));
    update(Json{{"name", "Tea"}, {"video_file", toJson(video)}});
    submit();
    EXPECT_EQ(state().errorMessage,
              QStringLiteral("Uploading media\u2026 please wait until uploads finish, then tap Save again."));
    ASSERT_TRUE(waitFor([&](const auto &) { return uploadDone(video.path); }));
    const auto inits = bodiesTo(QStringLiteral("/uploads/init"));
    ASSERT_EQ(inits.size(), 1);
    EXPECT_EQ(inits[0].at("purpose"), "video");
    const auto completions = bodiesTo(QStringLiteral("/uploads/complete"));
    ASSERT_EQ(completions.size(), 1);
    // Cover mark and order belong to images; a video is completed without either.
    EXPECT_FALSE(completions[0].contains("is_cover") || completions[0].contains("sort_order"));
    ASSERT_TRUE(data().contains("video_url"));

    submit();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
    EXPECT_EQ(state().status, ProductCreateStatus::success);
    // The count is still one, so the second save used the stored video and did not upload it
    // again.
    EXPECT_EQ(bodiesTo(QStringLiteral("/uploads/init")).size(), 1);
    const auto sent = creates(draftId);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(json::parse(sent.first().body).at("video_url"), data().at("video_url"));

    // The product's page names the video by the same file name as the wizard did.
    EXPECT_EQ(data().at("video_file_name"), "clip.mp4");
    // Reads the product afresh from the server, so the name has to come from what was stored and
    // not from the wizard's state.
    const Product made = await(repo->getProductById(ProductDetailQuery{draftId, std::nullopt}));
    EXPECT_EQ(made.videoFileName, QStringLiteral("clip.mp4"));
    // The section is built directly from the product, without the page around it, and the tile is
    // then found by its object name.
    ProductMediaSection media(made, std::nullopt);
    auto *tile = media.findChild<AppVideoTile *>(QStringLiteral("mediaVideoTile"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->labelText().toStdString(), "clip.mp4");
}

// With no images picked, the save makes the analysis photo the cover, uploads it and continues by
// itself. That is why the status here is loading, where a picked image would stop the save and ask
// for another tap.
TEST_F(ProductCreateSaveFixture, TheAnalysisPhotoAloneBecomesTheCover) {
    submit();  // leaves a message the cover step clears
    ASSERT_TRUE(state().errorMessage.has_value());
    openDraft();
    // The list of steps below has to begin with the upload, so the requests made while opening the
    // draft are dropped.
    standin.clearRequests();
    const PickedFile photo = picked(QStringLiteral("analysis.jpg"), patterned(4096));
    update(Json{{"name", "Tea"}, {"analysis_image_file", toJson(photo)}, {"analysis_image_path", json::str(photo.path)}});
    submit();
    EXPECT_EQ(state().status, ProductCreateStatus::loading);
    EXPECT_FALSE(state().errorMessage.has_value());
    EXPECT_FALSE(state().uploadProgress.has_value());
    // The photo has moved: it is now the single entry in the images, and both analysis keys are
    // gone, so it cannot be taken a second time.
    EXPECT_EQ(data().at("images"), Json::array({toJson(photo)}));
    EXPECT_FALSE(data().contains("analysis_image_file") || data().contains("analysis_image_path"));
    // This mark tells the bloc to run the save again after the upload. It must be gone once the
    // save has succeeded, which is checked below.
    EXPECT_EQ(data().at("_auto_submit_after_cover_upload"), true);

    // When the cover is stored the save runs again by itself.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
    ASSERT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
    EXPECT_FALSE(data().contains("_auto_submit_after_cover_upload"));
    QStringList steps;
    // Keeps the last part of each POST path. The upload calls end in init, chunk and complete and
    // the save ends in the draft id, so the list shows that the save came last.
    for (const auto &request : standin.requests())
        if (request.method == QLatin1String("POST")) steps << request.path.section(QLatin1Char('/'), -1);
    const QString draftId = state().draftId.value_or(QString());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("init"), QStringLiteral("chunk"), QStringLiteral("complete"), draftId}));
    const auto completions = bodiesTo(QStringLiteral("/uploads/complete"));
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions[0].at("purpose"), "cover");
    EXPECT_EQ(completions[0].at("is_cover"), true);
    EXPECT_EQ(completions[0].at("sort_order"), 0);
    const Json body = json::parse(creates(draftId).first().body);
    EXPECT_EQ(body.at("name"), "Tea");
    // The body names the stored cover the seller kept.
    ASSERT_EQ(data().at("images").size(), 1u);
    EXPECT_TRUE(data().at("images")[0].is_string());
    EXPECT_EQ(body.value("images", Json()), data().at("images"));
    EXPECT_EQ(body.value("image", Json()), data().at("images")[0]);
}

// Fills in nearly every field the wizard knows and compares the complete body, so a field that is
// added, dropped or renamed by the mapping fails the test.
TEST_F(ProductCreateSaveFixture, CreateBodyFollowsTheMapping) {
    const QString draftId = openDraft();
    // The picture kept was picked and uploaded to the draft: the wizard holds its stored address.
    QImage shelf(40, 30, QImage::Format_RGB32);
    shelf.fill(Qt::darkGreen);
    ASSERT_TRUE(shelf.save(files.filePath(QStringLiteral("shelf.jpg")), "JPG"));
    // Queues the answer for the next file dialog, which the picking event below opens.
    dialogs->batches << QStringList{files.filePath(QStringLiteral("shelf.jpg"))};
    bloc->add(pce::MediaImagesPicked{});
    // The entry is an object while the file is local and becomes a text when its stored address is
    // known, so this waits for the upload to finish.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.imagesRaw().size() == 1 && s.imagesRaw().front().is_string(); }));
    const Json kept = data().at("images");
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(kept[0].is_string());
    standin.clearRequests();
    const PickedFile photo = picked(QStringLiteral("analysis.jpg"), patterned(1024));
    // Traced through the mapping: the price "4.50" becomes 4.5 while "n/a" is left out; blank
    // texts are dropped and others trimmed; the chosen category wins over cat-other; length 10
    // turns into dimensions in cm; the keywords "tea,  ,jasmine" give two entries. Among the
    // variants the 42 is skipped, the local id is not sent, and hsCode is sent as hs_code.
    update(Json{
        {"name", "Jasmine tea"},
        {"sku", "JT-1"},
        {"barcode", "885000111"},
        {"unit_id", "unit-1"},
        {"description", "Loose leaf"},
        {"short_description", "   "},
        {"selected_primary_category", {{"_id", "cat-chosen"}, {"name", "Tea"}}},
        {"primary_category_id", "cat-other"},
        {"brand_id", "brand-1"},
        {"selling_price", "4.50"},
        {"cost_price", 2},
        {"compare_at_price", "n/a"},
        {"coin_config", {{"coin_enabled", true}, {"coin_price", 30}}},
        {"trackStock", false},
        {"allow_backorder", true},
        {"low_stock_threshold", 3},
        {"weight", 0.5},
        {"weight_unit", "kg"},
        {"length", 10},
        {"is_fragile", true},
        {"hs_code", "  0902.10  "},
        {"features", Json::array({"Organic"})},
        {"tags", {"tea", "green"}},
        {"specifications", Json::object({{"Origin", "Kep"}})},
        {"seo_title", " Jasmine "},
        {"seo_keywords", "tea,  ,jasmine"},
        {"seo_alt_text", "not sent"},
        {"category_ids", Json::array({"not-sent"})},
        {"hasVariants", true},
        {"variants",
         {{{"_localId", "local-1"}, {"sku", "JT-1-S"}, {"barcode", "111"}, {"price", 5}, {"stock", 2},
           {"attributes", Json::object({{"Size", "S"}})}, {"hsCode", "0902"}},
          {{"sku", "JT-1-L"}, {"barcode", "  222 "}, {"hs_code", " "}, {"price", "6.5"}, {"stock", 4},
           {"attributes", Json::object({{"Size", "L"}})}},
          42}},
        // The stored images travel as the list the seller kept, the first as the cover; the
        // video never does; with images present the analysis photo plays no part.
        {"images", kept},
        {"video", Json::object({{"id", "video-1"}})},
        {"video_url", ""},
        {"analysis_image_file", toJson(photo)},
    });
    submit();
    EXPECT_EQ(state().status, ProductCreateStatus::loading);
    // Progress exists from the start of a real save, at 0, and is cleared when it ends. The saves
    // that are refused earlier never show one.
    EXPECT_EQ(state().uploadProgress, 0.0);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status != ProductCreateStatus::loading; }));
    ASSERT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
    EXPECT_FALSE(state().uploadProgress.has_value());
    ASSERT_TRUE(state().createdProduct.has_value());
    EXPECT_EQ(state().createdProduct->name, QStringLiteral("Jasmine tea"));

    const auto sent = creates(draftId);
    ASSERT_EQ(sent.size(), 1);
    // The wizard gave two coin settings and the body carries seven, as the rest are filled with
    // defaults. The empty video address is sent as it is, while the video object is not sent.
    EXPECT_EQ(json::parse(sent.first().body),
              (Json{{"name", "Jasmine tea"},
                    {"sku", "JT-1"},
                    {"status", "active"},
                    {"primary_category_id", "cat-chosen"},
                    {"brand_id", "brand-1"},
                    {"unit_id", "unit-1"},
                    {"description", "Loose leaf"},
                    {"cost_price", 2.0},
                    {"selling_price", 4.5},
                    {"coin_config",
                     {{"cash_enabled", true},
                      {"coin_enabled", true},
                      {"cash_price", 0.0},
                      {"coin_price", 30.0},
                      {"earn_coins_on_cash", true},
                      {"earn_rate", 10.0},
                      {"earn_coins_on_coin", false}}},
                    {"barcode", "885000111"},
                    {"weight", 0.5},
                    {"weight_unit", "kg"},
                    {"dimensions", {{"length", 10.0}, {"unit", "cm"}}},
                    {"is_fragile", true},
                    {"image", kept[0]},
                    {"images", kept},
                    {"video_url", ""},
                    {"track_inventory", false},
                    {"allow_backorder", true},
                    {"low_stock_threshold", 3.0},
                    {"hs_code", "0902.10"},
                    {"variants",
                     {{{"sku", "JT-1-S"}, {"barcode", "111"}, {"price", 5.0}, {"stock", 2.0}, {"attributes", Json::object({{"Size", "S"}})},
                       {"hs_code", "0902"}},
                      {{"sku", "JT-1-L"}, {"barcode", "222"}, {"price", 6.5}, {"stock", 4.0}, {"attributes", Json::object({{"Size", "L"}})}}}},
                    {"key_features", Json::array({"Organic"})},
                    {"specifications", Json::object({{"Origin", "Kep"}})},
                    {"tags", {"tea", "green"}},
                    {"seo", {{"title", "Jasmine"}, {"keywords", {"tea", "jasmine"}}}}}));
}

// A refused save may log which keys it had but none of their values. The values here are easily
// recognised texts, so one that leaked into the log would be found.
TEST_F(ProductCreateSaveFixture, FailedCreateLogsKeysOnly) {
    const QString draftId = openDraft();
    // The stand-in refuses a negative price.
    update(Json{{"name", "Secret tea"},
                {"sku", "SKU-SECRET"},
                {"selling_price", -1},
                {"seo_title", "Hidden title"},
                {"images", Json::array({"https://cdn.test/secret.jpg"})},
                {"video", "secret-video"}});
    {
        // The block ends this capture before the second one below is opened, so each sees the
        // lines of its own save.
        testing_support::LogCapture log;
        submit();
        ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::failure; }));
        // The keys are sorted, which makes the line predictable. They are those of the mapped
        // body, with seo in place of seo_title, and video is named although the request leaves it
        // out, as checked below.
        EXPECT_EQ(createFailureLines(log),
                  QStringList{QStringLiteral("[ProductCreateBloc] ProductCreate submit failed draftId=") + draftId +
                              QStringLiteral(" keys=[images, name, selling_price, seo, sku, status, track_inventory, video]")});
        // Searches all the captured text and not just the failure line, since another message
        // could print a value as well.
        for (const char *value : {"Secret", "SKU-SECRET", "Hidden", "secret.jpg", "secret-video"})
            EXPECT_FALSE(log.text().contains(QLatin1String(value))) << value;
    }
    EXPECT_EQ(state().errorMessage, QStringLiteral("selling_price must not be negative"));
    EXPECT_FALSE(state().uploadProgress.has_value());
    const auto sent = creates(draftId);
    ASSERT_EQ(sent.size(), 1);
    const Json body = json::parse(sent.first().body);
    EXPECT_EQ(body.value("images", Json()), Json::array({"https://cdn.test/secret.jpg"}));
    EXPECT_FALSE(body.contains("video"));

    // A value of the wrong kind fails before anything is sent, and names no keys.
    update(Json{{"name", 5}, {"selling_price", 1}});
    testing_support::LogCapture log;
    submit();
    // The status was already failure from the first save, so the changed message is what shows
    // that the second one has been answered.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.errorMessage != QStringLiteral("selling_price must not be negative"); }));
    EXPECT_EQ(state().status, ProductCreateStatus::failure);
    EXPECT_EQ(state().errorMessage, QStringLiteral("field \"name\" must be a text, found number"));
    EXPECT_TRUE(createFailureLines(log).isEmpty());
    // Still the one request from the first save: the wrong type was found while the body was being
    // built.
    EXPECT_EQ(creates(draftId).size(), 1);
}

} // namespace
