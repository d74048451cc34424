#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/product/data/analysis_clock.h"
#include "feature/product/data/product_analysis_models.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/signed_in_standin.h"
#include "feature/product/data/sse_frame_reader.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// --- frames ---

TEST(SseFrames, FramesSurviveAnySplitOfTheBytes) {
    // Seven blocks end in a blank line, the opening comment included; the last one, "persist",
    // does not and is never handed out. One block spreads its JSON over two data lines with mixed
    // line endings.
    const QByteArray stream = ": hello\n\nevent: progress\ndata: {\"stage\": \"vision\", \"progress\": 40}\n\n"
                              "data: {\"stage\": \"completed\",\r\ndata: \"message\": \"កាហ្វេ\"}\r\n\n"
                              "data: not json\n\ndata: [1]\n\ndata: {\"stage\": \"VISION\", \"progress\": 12.7}\n\n"
                              "data: {\"stage\": \"rag\", \"progress\": \"50\"}\n\ndata: {\"stage\": \"persist\"}";
    // Every cut position is tried, also inside a multi-byte Khmer letter and between \r and \n, so
    // the reader must join bytes before decoding them. Each cut needs a fresh reader, as it keeps
    // the unfinished rest.
    for (int cut = 1; cut < stream.size(); ++cut) {
        SseFrameReader reader;
        QStringList frames = reader.feed(stream.left(cut));
        frames += reader.feed(stream.mid(cut));
        ASSERT_EQ(frames.size(), 7) << cut;
        std::vector<AnalysisProgress> progress;
        for (const auto &frame : frames)
            if (auto p = parseSseFrame(frame)) progress.push_back(*p);
        // The comment, the text that is not JSON and the array give no progress, which leaves 4 of
        // the 7 frames.
        ASSERT_EQ(progress.size(), 4) << cut;
        EXPECT_EQ(progress[0].stage, AnalysisStage::vision);
        EXPECT_EQ(progress[0].progress, 40);
        EXPECT_EQ(progress[1].stage, AnalysisStage::completed);
        EXPECT_EQ(progress[1].message, QString::fromUtf8("កាហ្វេ")) << cut;
        EXPECT_FALSE(progress[1].result);
        // Stage names are case-sensitive. An unrecognised one is kept as unknown and not dropped,
        // and its progress of 12.7 is cut to 12.
        EXPECT_EQ(progress[2].stage, AnalysisStage::unknown);
        EXPECT_EQ(progress[2].progress, 12);
        EXPECT_EQ(progress[3].stage, AnalysisStage::rag);
        // A number sent as text is not converted: progress stays empty, but the frame still
        // counts.
        EXPECT_FALSE(progress[3].progress);
    }
}

TEST(AnalysisResults, ReadsSuggestionsAndBuildsThePatch) {
    // There is no SEO block here, so the suggestions come from auto_fill with the overall
    // confidence. The name is trimmed and the blank tag is dropped from the keywords.
    const Json fallback = Json::parse(R"({"confidence": 59, "auto_fill": {"name": "  Green tea ", "tags": ["tea", " "]}})");
    const auto fromAutoFill = productAnalysisResultFromJson(fallback);
    EXPECT_EQ(fromAutoFill.seoSuggestions.metaTitle, (AiTextSuggestion{"Green tea", 59}));
    ASSERT_EQ(fromAutoFill.seoSuggestions.keywords.size(), 1);
    EXPECT_EQ(fromAutoFill.seoSuggestions.keywords.at(0).text, "tea");
    // At 59 the title is only suggested; at 60, further down, it also enters the patch.
    EXPECT_FALSE(toProductDataPatch(fromAutoFill).contains("seo_title"));
    EXPECT_TRUE(toSuggestionData(fromAutoFill).contains("seo_title"));

    Json confident = fallback;
    confident["confidence"] = 60;
    confident["auto_fill"]["key_features"] = Json::array({"Loose leaf"});
    confident["auto_fill"]["primary_category_id"] = "c1";
    const Json patch = toProductDataPatch(productAnalysisResultFromJson(confident));
    // Comparing the dumped text makes key order part of the check. The tags keep their blank entry
    // while the keywords lose it, and the single primary category also fills category_ids.
    EXPECT_EQ(patch.dump(), R"({"name":"Green tea","tags":["tea"," "],"features":["Loose leaf"],)"
                            R"("primary_category_id":"c1","category_ids":["c1"],"seo_title":"Green tea",)"
                            R"("seo_keywords":"tea"})");

    const auto scored = productAnalysisResultFromJson(Json::parse(
        R"({"confidence": 95, "seo": {"title": {"text": "Tea", "score": 0.9}, "keywords": "a, b,, c"}})"));
    // The title's score of 0.9 ends as confidence 0 and the overall 95 does not replace it, so the
    // title stays out of the patch. The keywords from the comma list do take 95, and the empty
    // piece between two commas is dropped.
    EXPECT_EQ(scored.seoSuggestions.metaTitle->confidence, 0);
    EXPECT_EQ(scored.seoSuggestions.keywords.size(), 3);
    EXPECT_FALSE(toProductDataPatch(scored).contains("seo_title"));
    EXPECT_EQ(toSuggestionData(scored)["seo_keywords"].dump(), R"({"values":["a","b","c"],"confidences":[95,95,95]})");

    // An unreadable result turns a completed job into a failed one with a message. The smaller
    // reader below throws instead.
    const auto broken = parseJobState(Json::parse(R"({"stage": "completed", "result": {"confidence": "high"}})"));
    EXPECT_EQ(broken, (AnalysisProgress{AnalysisStage::failed, {}, {}, {}, QStringLiteral("Analysis completed but result parsing failed")}));
    EXPECT_THROW(analysisExtractedFromJson(Json::parse(R"({"colors": [1]})")), JsonReadError);
    EXPECT_EQ(detectedColorFromJson(Json::object()), DetectedColor{});
}

// --- jobs over the stand-in, on a clock the test drives ---

class RecordingClock final : public AnalysisClock {
public:
    // The requested delays in milliseconds, in order. An empty list means the repository never
    // waited to poll.
    QList<qint64> waits;
    // Notes the delay and finishes at once, so even the 150-poll test spends no time on the waits.
    QCoro::Task<> wait(std::chrono::milliseconds delay) override {
        waits << delay.count();
        co_return;
    }
};

struct AnalysisStandin : product_testing::SignedInStandin {
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::shared_ptr<ProductRepositoryImpl> repo;
    QTemporaryDir dir;
    QString photo;

    std::vector<AnalysisProgress> events;
    std::exception_ptr error;
    bool done = false;

    void SetUp() override {
        SignedInStandin::SetUp();
        // The repository shares the fixture's clock, which lets a test read the waits it asked
        // for. The api client is ready only after the base set-up.
        repo = std::make_shared<ProductRepositoryImpl>(api, clock);
        photo = dir.filePath(QStringLiteral("photo.bmp"));
        QFile out(photo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The bytes are surely on disk once the file object is destroyed at the end of this
        // method, before start() reads the photo.
        out.write(seed::seededProductImage(seed::posSeedId(1, seed::kPosProductKind, 1)));
    }

    void mode(const char *name) {
        RequestArgs args;
        args.data = JsonValue(Json{{"mode", name}});
        auto raw = await(api->post(QStringLiteral("test/analysis/mode"), std::move(args)));
        ASSERT_TRUE(raw.success);
    }

    // Begins an analysis whose callbacks fill events, error and done. Tests may ignore the
    // returned handle and the job still runs to its end; it is needed only to cancel.
    std::shared_ptr<AnalysisSubscription> start() {
        // Drops earlier requests such as the mode switch, so the first one recorded is the analyze
        // post.
        standin.clearRequests();
        return repo->analyzeProductImageStream(photo, {[this](const AnalysisProgress &p) { events.push_back(p); },
                                                       [this](std::exception_ptr e) { error = e; },
                                                       [this] { done = true; }});
    }

    std::vector<AnalysisStage> stages() const {
        std::vector<AnalysisStage> out;
        for (const auto &e : events) out.push_back(e.stage);
        return out;
    }
};

using Stages = std::vector<AnalysisStage>;

TEST_F(AnalysisStandin, FollowsTheEventStreamToTheResult) {
    start();
    // Waiting for either outcome lets a failure show at once instead of after the time limit.
    ASSERT_TRUE(testing_support::waitUntil([&] { return done || error; }));
    ASSERT_FALSE(error);
    EXPECT_EQ(stages(), (Stages{AnalysisStage::queued, AnalysisStage::preflight, AnalysisStage::vision,
                                AnalysisStage::completed}));
    EXPECT_EQ(events[2].progress, 40);
    ASSERT_TRUE(events.back().result);
    const auto &result = *events.back().result;
    EXPECT_EQ(result.autoFill.name, QString::fromUtf8("កាហ្វេទឹកកក Iced Coffee"));
    EXPECT_EQ(result.autoFill.primaryCategoryId, seed::posSeedId(1, seed::kPosCategoryKind, 1));
    EXPECT_EQ(result.seoSuggestions.keywords.size(), 3);
    EXPECT_TRUE(clock->waits.isEmpty());

    const auto requests = standin.requests();
    const auto &post = requests.first();
    EXPECT_EQ(post.path, "/api/v1/products/analyze");
    EXPECT_EQ(post.query.queryItemValue(QStringLiteral("async")), "true");
    const auto &stream = requests.at(1);
    EXPECT_TRUE(stream.path.endsWith(QLatin1String("/stream")));
    EXPECT_EQ(stream.headers.value(QStringLiteral("accept")), "text/event-stream");
}

TEST_F(AnalysisStandin, PollsTwoSecondsAfterAStreamThatStopsEarly) {
    mode("stop_early");
    start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return done || error; }));
    EXPECT_EQ(stages(), (Stages{AnalysisStage::queued, AnalysisStage::preflight, AnalysisStage::completed}));
    // One wait means one poll was enough: the first two stages came from the stream, the last from
    // the job's state.
    EXPECT_EQ(clock->waits, QList<qint64>{2000});
    EXPECT_TRUE(events.back().result);
    EXPECT_FALSE(standin.requests().last().path.endsWith(QLatin1String("/stream")));
}

TEST_F(AnalysisStandin, GivesUpAfterTheHundredAndFiftiethPoll) {
    mode("never_end");
    start();
    // The waits cost nothing, but 150 real requests still take time, hence the longer limit.
    ASSERT_TRUE(testing_support::waitUntil([&] { return done || error; }, std::chrono::seconds(60)));
    EXPECT_EQ(clock->waits.size(), 150);
    EXPECT_EQ(clock->waits.count(2000), 150);
    int polls = 0;
    for (const auto &request : standin.requests())
        if (request.path.contains(QLatin1String("/jobs/")) && !request.path.endsWith(QLatin1String("/stream"))) ++polls;
    EXPECT_EQ(polls, 150);
    // Two events from the stream, one for each poll and the final failure make 153. Giving up is
    // reported as a progress event, not as an error.
    ASSERT_EQ(events.size(), 2 + 150 + 1);
    EXPECT_EQ(events.back(), (AnalysisProgress{AnalysisStage::failed, {}, {}, {},
                                               QStringLiteral("Analysis job timed out (polling cap reached)")}));
}

TEST_F(AnalysisStandin, CancellingAbortsTheEventStreamAtOnce) {
    mode("hold");
    auto running = start();
    // In this mode the stream sends two events and then stays open, so the cancel meets a live
    // connection.
    ASSERT_TRUE(testing_support::waitUntil([&] { return events.size() == 2; }));
    ASSERT_EQ(standin.server().openStreamCount(), 1);
    running->cancel();
    EXPECT_FALSE(running->isActive());
    // The server notices the closed connection a little later. After that there must be no new
    // event, no done and no fallback to polling.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.server().openStreamCount() == 0; }));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(done);
    EXPECT_TRUE(clock->waits.isEmpty());
}

TEST_F(AnalysisStandin, AStartWithoutAJobIdFails) {
    // Adding the reply under its own prefix leaves the normal analyze route as it is.
    standin.server().router().add(QStringLiteral("POST"), QStringLiteral("canned/products/analyze"),
                                  standin::Access::of(standin::Caller::none), [](const standin::Request &) {
                                      return standin::Reply::raw(200, R"({"success":true,"data":{"data":{"job":1}}})",
                                                                 "application/json");
                                  });
    auto config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("canned/"));
    // Replaces the repository from SetUp before start(), so the post goes to the canned address.
    repo = std::make_shared<ProductRepositoryImpl>(std::make_shared<ApiClient>(session, config), clock);
    start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return done || error; }));
    ASSERT_TRUE(error);
    // Rethrowing is how the stored exception's type and text are read. Any other type escapes the
    // catch and fails the test.
    try {
        std::rethrow_exception(error);
    } catch (const ProductDataError &e) {
        EXPECT_STREQ(e.what(), R"(analyze: backend did not return job_id (got: {"job":1}))");
    }
    EXPECT_TRUE(events.empty());
}

} // namespace
