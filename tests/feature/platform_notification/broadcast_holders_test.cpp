#include "broadcast_standin_fixture.h"

#include "core/platform/plugin_registry.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/notification_image_upload.h"
#include "feature/platform_notification/presentation/send_cubit.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "support/manual_refresh_clock.h"
#include "support/picking_file_dialogs.h"
#include "support/recorded_form.h"
#include "core/errors/app_exception.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace platform_notification;
using broadcast_testing::BroadcastStandin;
using testing_support::await;
using testing_support::waitUntil;

namespace broadcast_holders_test {

// Every state a holder announces, in order.
template <class Holder>
struct Recorded {
    // Listening starts at construction and the state held at that moment is not recorded: one load
    // yields just its loading and its final state.
    std::shared_ptr<Holder> holder;
    QList<typename Holder::State> states;
    // Declared last and so destroyed first, before the list that the callback writes to.
    QObject context;
    explicit Recorded(std::shared_ptr<Holder> h) : holder(std::move(h)) {
        // The callback holds this, so a Recorded has to stay where it was built. Its QObject
        // member already rules out copying.
        holder->listen(&context, [this](const auto &, const auto &now) { states << now; });
    }
};

using BroadcastHolders = BroadcastStandin;

// The picker of this test while it runs, the earlier one after.
struct BroadcastDialogsInstalled {
    // This initializer runs before the constructor body, so it still finds the earlier picker.
    std::shared_ptr<FileDialogs> previous = PluginRegistry::instance().find<FileDialogs>();
    explicit BroadcastDialogsInstalled(std::shared_ptr<FileDialogs> dialogs) { PluginRegistry::instance().set<FileDialogs>(std::move(dialogs)); }
    // Being a destructor, this also puts the picker back when a failed ASSERT leaves the test
    // early.
    ~BroadcastDialogsInstalled() { PluginRegistry::instance().set<FileDialogs>(previous); }
};

// A request with its own text instead of a template. It has no schedule, so the server starts
// sending at once, and the Khmer half of each text is left empty.
SendNotificationRequest inlineRequest(PlatformNotificationTarget target) {
    SendNotificationRequest request;
    request.category = PlatformNotificationCategory::promotional;
    request.title = LocalizedText{QStringLiteral("Rainy day deals"), QString()};
    request.message = LocalizedText{QStringLiteral("Free delivery today"), QString()};
    request.targetType = target;
    return request;
}

// Follows one broadcast from the send to its delivery results. The send's answer is still in the
// sending state; the results appear in the history after the server's clock has moved and the list
// is loaded again.
TEST_F(BroadcastHolders, ASendEndsInTheHistoryWithResultsOnTheServersClock) {
    signInAdmin();
    auto send = std::make_shared<SendCubit>(repository);
    const auto sent = await(send->send(inlineRequest(PlatformNotificationTarget::both)));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, PlatformNotificationStatus::sending);
    EXPECT_EQ(send->state().status, ViewStatus::success);
    EXPECT_EQ(send->state().sent, sent);

    Recorded<HistoryCubit> history(std::make_shared<HistoryCubit>(repository));
    await(history.holder->load());
    // One load announces loading and then the outcome, with nothing in between.
    ASSERT_EQ(history.states.size(), 2);
    EXPECT_EQ(history.states[0].status, ViewStatus::loading);
    // Stops the test here if the list is empty, since the next lines read its first entry.
    ASSERT_FALSE(history.holder->state().items.isEmpty());
    EXPECT_EQ(history.holder->state().items[0].id, sent->id);
    EXPECT_EQ(history.holder->state().items[0].status, PlatformNotificationStatus::sending);

    advanceStandinClock(5000);
    await(history.holder->load());
    const auto done = history.holder->state().items[0];
    // Two seeded buyers take no pushes.
    EXPECT_EQ(done.status, PlatformNotificationStatus::partial);
    // One result per app for a broadcast to both targets, with the buyers' app first.
    ASSERT_EQ(done.results.size(), 2);
    EXPECT_FALSE(done.results[0].isSellerApp());
    EXPECT_EQ(done.results[0].recipients, 10);
    EXPECT_EQ(done.results[0].failed, 2);
    EXPECT_TRUE(done.results[1].isSellerApp());
    EXPECT_EQ(done.totalFailed, 2);
    EXPECT_TRUE(done.sentAt.has_value());
}

// A successful cancel reloads the list, while a refused one leaves it alone and reports the
// server's text. The number of announced states tells the two apart.
TEST_F(BroadcastHolders, CancelSetsTheIdAtOnceAndAFailedCancelKeepsTheItems) {
    signInAdmin();
    Recorded<HistoryCubit> history(std::make_shared<HistoryCubit>(repository));
    await(history.holder->load());
    // A copy, so the first id can still be read after the cancel has replaced the state.
    const auto items = history.holder->state().items;
    ASSERT_EQ(items.size(), 3);
    const QString scheduled = items[0].id;
    ASSERT_EQ(items[0].status, PlatformNotificationStatus::scheduled);

    // Drops the states of the first load, so that the indexes below count from the cancel.
    history.states.clear();
    await(history.holder->cancel(scheduled));
    ASSERT_EQ(history.states.size(), 3);  // canceling, then the reload's loading and success
    EXPECT_EQ(history.states[0].cancelingId, scheduled);
    // The id is already cleared when the reload begins, so the entry does not look busy during it.
    EXPECT_FALSE(history.states[1].cancelingId);
    EXPECT_EQ(history.holder->state().status, ViewStatus::success);
    EXPECT_EQ(history.holder->state().items[0].status, PlatformNotificationStatus::canceled);

    // Cancelling again: only a scheduled one can be cancelled (409), and nothing is reloaded.
    const int loads = standin.requestCount(QStringLiteral("notifications/history"));
    history.states.clear();
    await(history.holder->cancel(scheduled));
    // A reload would have added a loading state and a final one to these two.
    ASSERT_EQ(history.states.size(), 2);
    const auto &failed = history.holder->state();
    EXPECT_EQ(failed.status, ViewStatus::failure);
    EXPECT_FALSE(failed.cancelingId);
    EXPECT_EQ(failed.error, QStringLiteral("Only a scheduled notification can be cancelled"));
    EXPECT_EQ(failed.items.size(), 3);
    // The server's own count confirms that no reload was sent, whatever the states say.
    EXPECT_EQ(standin.requestCount(QStringLiteral("notifications/history")), loads);
}

// Losing the right to read the history must not empty the screen: the error is set beside the old
// items. The cubit keeps its repository, so the change of account has to reach it through what
// that repository uses.
TEST_F(BroadcastHolders, AFailedReloadKeepsTheEntriesShown) {
    signInAdmin();
    auto history = std::make_shared<HistoryCubit>(repository);
    await(history->load());
    ASSERT_EQ(history->state().items.size(), 3);
    signInSeller();  // refused from now on
    await(history->load());
    EXPECT_EQ(history->state().status, ViewStatus::failure);
    EXPECT_TRUE(history->state().error.has_value());
    EXPECT_EQ(history->state().items.size(), 3);
}

// The cubit passes a bad schedule on to the server and shows the server's wording, which names the
// wire field schedule_at. One cubit is used throughout, so the test also shows which parts of the
// state one call leaves for the next.
TEST_F(BroadcastHolders, SendFailuresAndScheduleLimitsComeFromTheServer) {
    signInAdmin();
    auto send = std::make_shared<SendCubit>(repository);
    auto request = inlineRequest(PlatformNotificationTarget::customer);
    request.scheduleAt = QDateTime::currentDateTime().addSecs(-60);
    EXPECT_FALSE(await(send->send(request)));
    EXPECT_EQ(send->state().status, ViewStatus::failure);
    EXPECT_EQ(send->state().error, QStringLiteral("schedule_at must be in the future"));
    // One day more than the 365 of a common year, so the server's upper limit is what refuses it.
    request.scheduleAt = QDateTime::currentDateTime().addDays(366);
    EXPECT_FALSE(await(send->send(request)));
    EXPECT_EQ(send->state().error, QStringLiteral("schedule_at must be within a year"));

    // A later estimate clears the text; the send's status stays.
    await(send->previewAudience(request));
    EXPECT_FALSE(send->state().error);
    EXPECT_EQ(send->state().status, ViewStatus::failure);
    // The request still carries the refused 366-day schedule, which does not keep the audience
    // from being counted.
    EXPECT_EQ(send->state().estimate->customers, 12);

    request.scheduleAt = QDateTime::currentDateTime().addDays(30);
    const auto scheduled = await(send->send(request));
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->status, PlatformNotificationStatus::scheduled);
    ASSERT_TRUE(scheduled->scheduleAt);
    // secsTo counts whole seconds, so a fraction lost on the way through JSON does not fail the
    // test.
    EXPECT_LT(qAbs(scheduled->scheduleAt->secsTo(*request.scheduleAt)), 1);

    // A test send reaches only the listed accounts.
    auto test = inlineRequest(PlatformNotificationTarget::customer);
    test.isTest = true;
    // A test send without any user ids is refused; it does not fall back to the whole target.
    EXPECT_FALSE(await(send->send(test)));
    // Ids that name nobody are refused by name, and nothing is stored.
    test.filters.userIds = {QStringLiteral("66d1a0000000000000000001"), QStringLiteral("nobody"), QStringLiteral("ghost")};
    const int storedBefore = int(await(repository->getHistory()).size());
    EXPECT_FALSE(await(send->send(test)));
    ASSERT_TRUE(send->state().error);
    // Both unknown ids are named together in the order sent. The known id beside them does not let
    // the send through.
    EXPECT_TRUE(send->state().error->contains(QStringLiteral("nobody, ghost"))) << send->state().error->toStdString();
    EXPECT_EQ(int(await(repository->getHistory()).size()), storedBefore);
    test.filters.userIds = {QStringLiteral("66d1a0000000000000000001")};
    const auto tested = await(send->send(test));
    ASSERT_TRUE(tested);
    EXPECT_TRUE(tested->isTest);
    // The target is still all customers, but the audience is the one listed account.
    EXPECT_EQ(tested->estimatedAudience, 1);
}

// Each refresh restarts a delay of 400 on the injected clock. The first, at 0, is replaced at 399;
// the second is replaced at 699; the third is due at 1099. Nothing has gone out at 1098, and the
// last step of 1 sends a single request.
TEST_F(BroadcastHolders, EstimatesAreDebouncedOnTheInjectedClock) {
    signInAdmin();
    auto clock = std::make_shared<testing_support::ManualRefreshClock>();
    auto send = std::make_shared<SendCubit>(repository, clock);
    // Shared with the callbacks below, so a change made between refreshes is seen when a request
    // is built.
    auto target = std::make_shared<PlatformNotificationTarget>(PlatformNotificationTarget::customer);
    const auto refresh = [&send, target] {
        send->refreshEstimate([target] {
            SendNotificationRequest request;
            request.targetType = *target;
            return request;
        });
    };
    refresh();
    clock->advance(399);
    EXPECT_EQ(standin.requestCount(QStringLiteral("preview-audience")), 0);
    *target = PlatformNotificationTarget::seller;
    refresh();
    clock->advance(300);
    *target = PlatformNotificationTarget::both;
    refresh();
    clock->advance(399);
    EXPECT_EQ(standin.requestCount(QStringLiteral("preview-audience")), 0);
    clock->advance(1);
    // The clock controls just the delay. The HTTP answer still takes real time, so it has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&send] { return send->state().estimate.has_value(); }));
    const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("preview-audience"));
    ASSERT_EQ(posts.size(), 1);
    // The exact body shows that the last target won, and that empty filters and texts are not
    // sent.
    EXPECT_EQ(bodyOf(posts[0]).dump(), R"({"target_type":"both"})");
    EXPECT_FALSE(send->state().estimating);
    EXPECT_EQ(send->state().estimate->customers, 12);

    // Closing stops a pending estimate.
    refresh();
    send->close();
    // Well past the 400 at which the estimate would have gone out; the request count below stays
    // at the earlier 1.
    clock->advance(1000);
    EXPECT_EQ(clock->pending(), 0);
    EXPECT_EQ(standin.requestCount(QStringLiteral("preview-audience")), 1);
}

// Two estimates overlap and the first one asked for is answered last. Its answer must be dropped,
// or the screen would show the count for a target that is no longer chosen.
TEST_F(BroadcastHolders, AnOlderEstimateNeverReplacesANewerOne) {
    signInAdmin();
    // Customers are counted slowly, sellers at once: the older answer arrives last.
    standin.server().router().add(
        QStringLiteral("POST"), QStringLiteral("slow/super-admin/notifications/preview-audience"),
        standin::Access::of(standin::Caller::session), [](const standin::Request &request) {
            // The target tells the two requests apart, and different totals, 7 and 3, show whose
            // answer ended up in the state.
            const bool customers = request.jsonBody().value("target_type", "") == "customer";
            auto reply = standin::envelope(customers ? Json{{"total", 7}, {"breakdown", {{"customer", 7}, {"seller", 0}}}}
                                                     : Json{{"total", 3}, {"breakdown", {{"customer", 0}, {"seller", 3}}}});
            reply.delayMs = customers ? 600 : 0;
            return reply;
        });
    Recorded<SendCubit> send(std::make_shared<SendCubit>(repositoryUnder(QStringLiteral("slow"))));
    // Not awaited yet: the task starts running at the call, so both requests are under way before
    // either answer is handled.
    auto older = send.holder->previewAudience(inlineRequest(PlatformNotificationTarget::customer));
    auto newer = send.holder->previewAudience(inlineRequest(PlatformNotificationTarget::seller));
    EXPECT_TRUE(send.holder->state().estimating);
    await(std::move(newer));
    EXPECT_EQ(send.holder->state().estimate, (AudienceEstimate{3, 0, 3}));
    EXPECT_FALSE(send.holder->state().estimating);
    // Noted after the newer answer, so that a late announcement by the older one would show.
    const int announced = int(send.states.size());
    await(std::move(older));
    EXPECT_EQ(send.holder->state().estimate, (AudienceEstimate{3, 0, 3}));
    EXPECT_EQ(send.states.size(), announced);
    // Both requests did reach the server, so the older answer was ignored and not merely never
    // asked for.
    EXPECT_EQ(standin.requestCount(QStringLiteral("slow/super-admin/notifications/preview-audience")), 2);
}

// A refused estimate ends as a present value of zeros, not as a missing one, and leaves the error
// empty.
TEST_F(BroadcastHolders, AFailedEstimateIsTheZeroEstimateWithoutText) {
    auto send = std::make_shared<SendCubit>(repository);  // not signed in
    await(send->previewAudience(inlineRequest(PlatformNotificationTarget::both)));
    EXPECT_FALSE(send->state().estimating);
    EXPECT_EQ(send->state().estimate, AudienceEstimate{});
    EXPECT_FALSE(send->state().error);
}

// The form and the list have separate statuses and errors. Create and update report through
// formStatus and formError; loading and remove report through status and error.
TEST_F(BroadcastHolders, TemplateSavesReloadTheListAndFailuresDoNot) {
    signInAdmin();
    Recorded<TemplateCubit> templates(std::make_shared<TemplateCubit>(repository));
    await(templates.holder->load());
    ASSERT_EQ(templates.holder->state().templates.size(), 2);
    templates.states.clear();

    TemplatePayload payload;
    payload.name = QStringLiteral("Coins week");
    payload.category = PlatformNotificationCategory::loyaltyReward;
    payload.title = {QStringLiteral("Double coins"), QString()};
    payload.message = {QStringLiteral("All week"), QString()};
    EXPECT_TRUE(await(templates.holder->create(payload)));
    // The form finishes before the list starts to reload: two form states, then the reload's two.
    ASSERT_EQ(templates.states.size(), 4);
    EXPECT_EQ(templates.states[0].formStatus, ViewStatus::loading);
    EXPECT_EQ(templates.states[1].formStatus, ViewStatus::success);
    EXPECT_EQ(templates.states[2].status, ViewStatus::loading);
    EXPECT_EQ(templates.states[3].status, ViewStatus::success);
    ASSERT_EQ(templates.holder->state().templates.size(), 3);
    // The list puts the new template last, which is how the test learns the id the server gave it.
    const QString id = templates.holder->state().templates.last().id;

    // Counts GET requests alone, because creating a template posts to the same path.
    const auto loads = requestsTo(QStringLiteral("GET"), QStringLiteral("notifications/templates")).size();
    templates.states.clear();
    // With both languages empty the server refuses the title, which gives a failing save for a
    // template that does exist.
    payload.title = {QString(), QString()};
    EXPECT_FALSE(await(templates.holder->update(id, payload)));
    ASSERT_EQ(templates.states.size(), 2);
    EXPECT_EQ(templates.holder->state().formStatus, ViewStatus::failure);
    EXPECT_EQ(templates.holder->state().formError, QStringLiteral("title needs a text"));
    EXPECT_EQ(templates.holder->state().templates.size(), 3);
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("notifications/templates")).size(), loads);

    templates.states.clear();
    await(templates.holder->remove(id));
    ASSERT_EQ(templates.states.size(), 2);  // no loading state of its own: the reload's two
    EXPECT_EQ(templates.states[0].status, ViewStatus::loading);
    EXPECT_EQ(templates.holder->state().templates.size(), 2);

    await(templates.holder->remove(id));  // gone already
    EXPECT_EQ(templates.holder->state().status, ViewStatus::failure);
    EXPECT_EQ(templates.holder->state().error, QStringLiteral("Template not found"));
    EXPECT_EQ(templates.holder->state().templates.size(), 2);
}

// A cubit does not compare a new state with the one before it. Two equal loads give four
// announcements, and the state counts in the other tests rely on this.
TEST_F(BroadcastHolders, EveryEmitIsAnnouncedEvenWhenNothingChanged) {
    signInAdmin();
    Recorded<TemplateCubit> templates(std::make_shared<TemplateCubit>(repository));
    await(templates.holder->load());
    await(templates.holder->load());
    EXPECT_EQ(templates.states.size(), 4);
    EXPECT_EQ(templates.states[1], templates.states[3]);
}

// Covers three runs of the upload helper: a picked file, a cancelled dialog and a refused upload.
// The temporary JPEG must be gone after the first and the last, while the user's own file stays.
TEST_F(BroadcastHolders, APickedImageGoesUpAsAJpegWhoseTemporaryCopyIsRemoved) {
    signInAdmin();
    QTemporaryDir dir;
    const QString picked = dir.filePath(QStringLiteral("poster.png"));
    // A transparent PNG needs a real conversion, as JPEG has no alpha channel; renaming the file
    // would not do.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ASSERT_TRUE(image.save(picked));
    auto dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    // A single answer is queued. The second pick finds none left and so counts as cancelled, until
    // the list is filled again.
    dialogs->answers = {picked};
    BroadcastDialogsInstalled installed(dialogs);

    auto send = std::make_shared<SendCubit>(repository);
    auto sentPath = std::make_shared<QString>();
    const auto uploaded = await(pickAndUploadNotificationImage([send, sentPath](QString path) {
        *sentPath = path;
        // The copy must exist while the upload callback runs; the check after the await shows that
        // it is removed afterwards.
        EXPECT_TRUE(QFile::exists(path));
        return send->uploadImage(std::move(path));
    }));
    ASSERT_TRUE(uploaded);
    EXPECT_FALSE(uploaded->s3Key.isEmpty());
    EXPECT_TRUE(sentPath->endsWith(QStringLiteral(".jpg")));
    EXPECT_FALSE(QFile::exists(*sentPath));
    // Only the copy is deleted, never the file the user picked.
    EXPECT_TRUE(QFile::exists(picked));
    const auto parts = testing_support::formPartsOf(requestsTo(QStringLiteral("POST"), QStringLiteral("upload/single")).last());
    // The stand-in takes an image only when its bytes are of the type it names.
    bool jpeg = false;
    for (const auto &part : parts)
        if (part.name == QLatin1String("file")) jpeg = part.contentType == QLatin1String("image/jpeg");
    EXPECT_TRUE(jpeg);

    // Cancelled: nothing is uploaded.
    EXPECT_FALSE(await(pickAndUploadNotificationImage([send](QString path) { return send->uploadImage(std::move(path)); })));
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("upload/single")).size(), 1);
    // A failed upload still removes the copy.
    signInSeller();  // refused: only administrators upload here
    dialogs->answers = {picked};
    auto failedPath = std::make_shared<QString>();
    // The failure is passed on to the caller after the cleaning up, not turned into an empty
    // result.
    EXPECT_THROW(await(pickAndUploadNotificationImage([send, failedPath](QString path) {
                     *failedPath = path;
                     return send->uploadImage(std::move(path));
                 })),
                 AppException);
    // Proves that the callback ran. Otherwise the next check would pass on an empty path.
    EXPECT_FALSE(failedPath->isEmpty());
    EXPECT_FALSE(QFile::exists(*failedPath));
}

} // namespace broadcast_holders_test
