#include "feature/product/product_create_fixture.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
namespace pce = product::product_create_event;
namespace seed = standin::seed;

namespace {

// --- the merge, on its own ---

struct MergeCase {
    // The label appears only in failure messages. The three JSON texts are parsed in the loop, and
    // the result is compared as dumped text, so the order of keys and of the recorded names
    // counts.
    const char *label;
    const char *current;
    const char *patch;
    const char *merged;
};

TEST(CreateAnalysisMerge, FillsOnlyEmptyFieldsAndRecordsThemOnce) {
    // Null, blank text, an empty list and an empty map may be filled, but 0 and false may not.
    // Names are recorded in the order of the patch: tags before name in the row with absent keys.
    // In the refill row, seo_title is blank again but already recorded, so it gets its new value
    // without a second entry and only name is appended.
    const MergeCase cases[] = {
        {"blank text is empty", R"({"name": "   "})", R"({"name": "Tea"})", R"({"name":"Tea","_ai_filled":["name"]})"},
        {"filled text stays, empty list filled", R"({"name": "Mine", "tags": []})", R"({"name": "Tea", "tags": ["a"]})",
         R"({"name":"Mine","tags":["a"],"_ai_filled":["tags"]})"},
        {"0 and false are values", R"({"name": 0, "brand_id": false})", R"({"name": "Tea", "brand_id": "b1"})",
         R"({"name":0,"brand_id":false})"},
        {"null and empty map are empty", R"({"description": null, "specifications": {}})",
         R"({"description": "D", "specifications": {"volume": "1 l"}})",
         R"({"description":"D","specifications":{"volume":"1 l"},"_ai_filled":["description","specifications"]})"},
        {"non-empty list and map stay", R"({"features": ["Own"], "specifications": {"a": 1}})",
         R"({"features": ["F"], "specifications": {"b": 2}})", R"({"features":["Own"],"specifications":{"a":1}})"},
        {"absent keys are added in patch order", R"({"sku": "S1"})", R"({"tags": ["t"], "name": "N"})",
         R"({"sku":"S1","tags":["t"],"name":"N","_ai_filled":["tags","name"]})"},
        {"an earlier mark keeps its place", R"({"_ai_filled": ["name"], "name": "Tea", "description": ""})",
         R"({"name": "Green tea", "description": "Loose leaf"})",
         R"({"_ai_filled":["name","description"],"name":"Tea","description":"Loose leaf"})"},
        {"a refilled key is not recorded twice", R"({"_ai_filled": ["seo_title"], "seo_title": " "})",
         R"({"name": "N", "seo_title": "T"})", R"({"_ai_filled":["seo_title","name"],"seo_title":"T","name":"N"})"},
        {"nothing filled leaves no record", R"({"name": "Mine"})", R"({"name": "Tea"})", R"({"name":"Mine"})"},
    };
    for (const auto &c : cases) {
        const Json current = Json::parse(c.current);
        const Json merged = ProductCreateBloc::mergeAnalysisPatch(current, Json::parse(c.patch));
        EXPECT_EQ(merged.dump(), Json::parse(c.merged).dump()) << c.label;
        // The merge has to hand back a new object and leave the data it was given as it was.
        EXPECT_EQ(current, Json::parse(c.current)) << c.label;
    }
}

// --- runs over the stand-in ---

bool runEnded(const ProductCreateState &s) { return !s.isAnalyzing; }

// The name suggested for the seeded photo. The tests expect the same text in both the name and the
// SEO title.
const char *const kCoffeeName = "កាហ្វេទឹកកក Iced Coffee";

struct CreateAnalysisFlow : product_testing::ProductCreateFixture {
    PickedFile photo;

    void SetUp() override {
        ProductCreateFixture::SetUp();
        // A picture of a seeded product, so the job also names its category.
        photo = picked(QStringLiteral("photo.jpg"), seed::seededProductImage(seed::posSeedId(1, seed::kPosProductKind, 1)));
    }

    // Has to finish before `analyse()`, so that the server already knows the mode when the job
    // starts. That is why the request is awaited here.
    void mode(const char *name) {
        RequestArgs args;
        args.data = JsonValue(Json{{"mode", name}});
        ASSERT_TRUE(testing_support::await(api->post(QStringLiteral("test/analysis/mode"), std::move(args))).success);
    }

    // The bloc sets `isAnalyzing` while the event is being added. Waiting for `runEnded` straight
    // afterwards depends on this, because the flag is also false before a run and the wait would
    // otherwise end at once.
    void analyse() { bloc->add(pce::AnalyzeImageRequested{photo}); }

    // The stages of the progress states published, once each in order.
    std::vector<AnalysisStage> stagesSeen() const {
        // Several progress states in a row with the same stage count as one, and states without
        // progress are skipped. The list covers everything in `states`, so a second run in the
        // same test would be appended to the first.
        std::vector<AnalysisStage> out;
        for (const auto &s : states)
            if (s.analysisProgress && (out.empty() || out.back() != s.analysisProgress->stage))
                out.push_back(s.analysisProgress->stage);
        return out;
    }

    int requestsEndingWith(const QString &suffix) const {
        int count = 0;
        for (const auto &request : standin.requests())
            if (request.path.endsWith(suffix)) ++count;
        return count;
    }
};

using Stages = std::vector<AnalysisStage>;

TEST_F(CreateAnalysisFlow, AStreamedResultFillsTheEmptyFieldsAndSaysSo) {
    // One field is filled and one is present but empty. The description must survive, while the
    // empty tag list counts as free to fill.
    update({{"description", "Own words"}, {"tags", Json::array()}});
    analyse();
    ASSERT_TRUE(state().isAnalyzing);
    ASSERT_TRUE(waitFor(runEnded));

    EXPECT_EQ(stagesSeen(), (Stages{AnalysisStage::queued, AnalysisStage::preflight, AnalysisStage::vision,
                                    AnalysisStage::completed}));
    // No pause was asked for, so the result came through the stream and polling never had to wait.
    EXPECT_TRUE(clock->waits.isEmpty());
    EXPECT_TRUE(state().isAnalysisApplied);
    EXPECT_EQ(state().analysisMessage, QStringLiteral("Fields auto-filled from image analysis."));
    ASSERT_TRUE(state().analysisResult);
    EXPECT_EQ(state().analysisResult->confidence, 87);
    EXPECT_FALSE(state().analysisError);

    // The id is built the same way as the one in the fixture's set-up, so the expected category
    // belongs to the seeded product whose picture was sent.
    const QString category = seed::posSeedId(1, seed::kPosCategoryKind, 1);
    EXPECT_EQ(data().at("name"), kCoffeeName);
    EXPECT_EQ(data().at("description"), "Own words");
    EXPECT_EQ(data().at("tags"), Json::array({"coffee", "iced"}));
    EXPECT_EQ(data().at("features"), Json::array({"Ready to drink"}));
    EXPECT_EQ(data().at("specifications"), Json({{"volume", "330 ml"}}));
    EXPECT_EQ(data().at("primary_category_id"), json::str(category));
    EXPECT_EQ(data().at("category_ids"), Json::array({json::str(category)}));
    EXPECT_EQ(data().at("seo_title"), kCoffeeName);
    EXPECT_EQ(data().at("seo_keywords"), "coffee, iced, drink");
    // The description is missing from the record because it was typed by hand. The other names
    // follow the order of the suggestions, so tags come after specifications although the form
    // already had a tags key.
    EXPECT_EQ(data().at("_ai_filled"), Json::array({"name", "specifications", "tags", "features", "primary_category_id",
                                                 "category_ids", "seo_title", "seo_keywords"}));
}

TEST_F(CreateAnalysisFlow, AStreamThatStopsEarlyIsFollowedByPolling) {
    mode("stop_early");
    analyse();
    ASSERT_TRUE(waitFor(runEnded));
    // The vision stage is absent because the stream ended after preflight. Completion was learned
    // from the poll.
    EXPECT_EQ(stagesSeen(), (Stages{AnalysisStage::queued, AnalysisStage::preflight, AnalysisStage::completed}));
    // One pause of 2000 ms was requested before the poll that found the job done. The counting
    // clock returns at once, so the test does not spend those two seconds.
    EXPECT_EQ(clock->waits, QList<qint64>{2000});
    EXPECT_EQ(data().at("name"), kCoffeeName);
    EXPECT_TRUE(state().isAnalysisApplied);
}

TEST_F(CreateAnalysisFlow, AFailedJobAfterACompletedOneShowsOnlyItsError) {
    analyse();
    ASSERT_TRUE(waitFor(runEnded));
    ASSERT_TRUE(state().analysisResult);
    // Keeps the form as the first run left it, including its record of filled names, to show later
    // that a failed run changes nothing.
    const Json filled = data();

    mode("failed");
    analyse();
    // Checked before any waiting: the start of a new run must already have cleared the previous
    // result and message, or they would stand beside the new progress.
    EXPECT_FALSE(state().analysisResult);
    EXPECT_FALSE(state().analysisMessage);
    ASSERT_TRUE(waitFor(runEnded));
    EXPECT_EQ(state().analysisError, QStringLiteral("Vision service unavailable"));
    ASSERT_TRUE(state().analysisProgress);
    EXPECT_EQ(state().analysisProgress->stage, AnalysisStage::failed);
    EXPECT_FALSE(state().analysisResult);
    // The flag speaks of the latest run only. It is false here although the values from the first
    // run are still in the form.
    EXPECT_FALSE(state().isAnalysisApplied);
    EXPECT_EQ(data(), filled);
}

// Jobs whose last frame the test writes, over a path of their own.
struct CreateAnalysisCanned : CreateAnalysisFlow {
    // The route handlers read both members when a request comes in, so a test can change them
    // between runs without registering the routes again.
    QByteArray startAnswer = R"({"success":true,"data":{"job_id":"j1","stage":"queued"}})";
    QByteArray lastFrame;

    void SetUp() override {
        CreateAnalysisFlow::SetUp();
        auto &router = standin.server().router();
        const auto anyone = standin::Access::of(standin::Caller::none);
        router.add(QStringLiteral("POST"), QStringLiteral("canned/products/analyze"), anyone,
                   [this](const standin::Request &) { return standin::Reply::raw(200, startAnswer, "application/json"); });
        router.add(QStringLiteral("GET"), QStringLiteral("canned/products/analyze/jobs/:job/stream"), anyone,
                   [this](const standin::Request &) {
                       // The vision frame always comes first, so each run has some progress before
                       // the frame under test. A blank line ends each event in the stream.
                       return standin::Reply::raw(200, "data: {\"stage\": \"vision\"}\n\ndata: " + lastFrame + "\n\n",
                                                  "text/event-stream");
                   });
        auto config = AppConfig::defaults();
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("canned/"));
        // Only the repository is replaced here. The bloc made by the base set-up still holds the
        // old one, so a canned run has to go through `runOnce`, which builds a new bloc.
        repo = std::make_shared<ProductRepositoryImpl>(std::make_shared<ApiClient>(session, config), clock);
    }

    // A fresh wizard over the canned jobs, its run followed to the end.
    void runOnce() {
        if (bloc) bloc->close();
        // Recorded states from the previous case are dropped, and the form starts again with
        // nothing but a name that no result may overwrite.
        states.clear();
        makeBloc();
        update({{"name", "Mine"}});
        analyse();
        ASSERT_TRUE(waitFor(runEnded));
    }
};

TEST_F(CreateAnalysisCanned, TerminalEventsEndTheRunAsTheyAsk) {
    struct Case {
        const char *frame;
        std::optional<QString> error;
        std::optional<QString> message;
        bool result;
    };
    const QString nothing = QStringLiteral("Analysis complete — no suggestions detected.");
    // A missing error text and an empty one both fall back to the general message. A result
    // holding only a confidence is kept and reported as having no suggestions, yet it does not
    // count as applied.
    const Case cases[] = {
        {R"({"stage": "failed"})", QStringLiteral("Analysis failed"), std::nullopt, false},
        {R"({"stage": "failed", "error": ""})", QStringLiteral("Analysis failed"), std::nullopt, false},
        {R"({"stage": "failed", "error": "Photo too dark"})", QStringLiteral("Photo too dark"), std::nullopt, false},
        // Nothing to fill: a completed run all the same.
        {R"({"stage": "completed", "result": {"confidence": 20}})", std::nullopt, nothing, true},
        // No result: only the progress moves, and the run ends quietly when the job does.
        {R"({"stage": "completed", "progress": 100})", std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        lastFrame = c.frame;
        runOnce();
        EXPECT_EQ(state().analysisError, c.error) << c.frame;
        EXPECT_EQ(state().analysisMessage, c.message) << c.frame;
        EXPECT_EQ(state().analysisResult.has_value(), c.result) << c.frame;
        EXPECT_FALSE(state().isAnalysisApplied) << c.frame;
        ASSERT_TRUE(state().analysisProgress) << c.frame;
        // Progress must have moved on from the vision frame sent first, which proves that the last
        // frame was taken in.
        EXPECT_NE(state().analysisProgress->stage, AnalysisStage::vision) << c.frame;
        EXPECT_EQ(data(), Json({{"name", "Mine"}})) << c.frame;
    }
}

TEST_F(CreateAnalysisCanned, AFailingStartEndsTheRunWithItsText) {
    // The answer succeeds but has no job id, and its payload is wrapped in a second data object.
    // The error text quotes only the inner {"job":1}, so both wrappers are removed before the id
    // is looked for.
    startAnswer = R"({"success":true,"data":{"data":{"job":1}}})";
    runOnce();
    EXPECT_EQ(state().analysisError, QStringLiteral(R"(analyze: backend did not return job_id (got: {"job":1}))"));
    EXPECT_FALSE(state().analysisProgress);

    // A photo gone since it was picked never reaches the server.
    standin.clearRequests();
    QFile::remove(photo.path);
    runOnce();
    EXPECT_EQ(state().analysisError, QStringLiteral("Cannot read the image file"));
    // The unreadable file is noticed before the job is started, so not even the start request is
    // sent. The request log was cleared first because the run above had already added to it.
    EXPECT_EQ(standin.requests().size(), 0);
    EXPECT_EQ(data(), Json({{"name", "Mine"}}));
}

TEST_F(CreateAnalysisFlow, FieldsTypedDuringARunSurviveItsResult) {
    // The hold is set before the run starts, and the test then waits until the stream request is
    // held. The edits below are therefore certain to arrive while the job is under way.
    standin.holdAnswers(QStringLiteral("/stream"));
    analyse();
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    update({{"selling_price", 12.5}, {"name", "Typed name"}});
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitFor(runEnded));

    EXPECT_EQ(data().at("selling_price"), 12.5);
    // The name was still empty when the run began. It survives because the result is merged into
    // the form as it stands on arrival, not into a copy from the start.
    EXPECT_EQ(data().at("name"), "Typed name");
    EXPECT_EQ(data().at("description"), "ភេសជ្ជៈត្រជាក់ A chilled coffee drink");
    // With the name typed by hand, the next suggestion in order opens the record.
    EXPECT_EQ(data().at("_ai_filled").front(), "description");
}

TEST_F(CreateAnalysisFlow, DismissForgetsTheRunButKeepsWhatItFilled) {
    update({{"analysis_image_path", json::str(photo.path)}, {"analysis_image_file", toJson(photo)}});
    analyse();
    ASSERT_TRUE(waitFor(runEnded));
    ASSERT_TRUE(state().analysisMessage);

    bloc->add(pce::AnalysisMessageCleared{});
    EXPECT_FALSE(state().analysisMessage);
    EXPECT_TRUE(state().analysisResult);
    const std::size_t published = states.size();
    bloc->add(pce::AnalysisMessageCleared{});
    // Clearing a message that is already gone must not publish another state.
    EXPECT_EQ(states.size(), published);

    bloc->add(pce::AnalysisDismissed{});
    EXPECT_EQ(data().at("name"), kCoffeeName);
    EXPECT_EQ(data().at("description"), "ភេសជ្ជៈត្រជាក់ A chilled coffee drink");
    // The values stay, but the record of what was filled and both references to the photo go.
    for (const char *key : {"_ai_filled", "analysis_image_path", "analysis_image_file"})
        EXPECT_FALSE(data().contains(key)) << key;
    EXPECT_FALSE(state().isAnalysisApplied);
    EXPECT_FALSE(state().analysisResult);
    EXPECT_FALSE(state().analysisProgress);
    EXPECT_FALSE(state().analysisError);
}

TEST_F(CreateAnalysisFlow, ClosingDuringARunStopsItsStreamAndPublishesNothing) {
    mode("hold");
    analyse();
    ASSERT_TRUE(waitFor([](const auto &s) {
        return s.analysisProgress && s.analysisProgress->stage == AnalysisStage::preflight;
    }));
    // Confirms that a stream really is open, so the later count of zero shows that closing the
    // bloc ended it.
    ASSERT_EQ(standin.server().openStreamCount(), 1);
    const std::size_t published = states.size();

    // The weak pointer expires only when nothing else holds the bloc. Waiting for that shows that
    // the interrupted run does not keep it alive after the fixture lets go.
    std::weak_ptr<ProductCreateBloc> watched = bloc;
    bloc->close();
    bloc.reset();
    ASSERT_TRUE(testing_support::waitUntil([&] { return watched.expired() && standin.server().openStreamCount() == 0; }));
    EXPECT_EQ(states.size(), published);
}

} // namespace
