#include "broadcast_standin_fixture.h"

#include "core/errors/app_exception.h"
#include "feature/platform_notification/data/platform_notification_json.h"
#include "support/recorded_form.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace platform_notification;
using broadcast_testing::BroadcastStandin;
using testing_support::await;
namespace demo = testing_support::demo;

namespace broadcast_repository_test {

using BroadcastRepository = BroadcastStandin;

// Two calls with the same name give equal payloads, so a test can compare a recorded body with
// toJson of a second call. The Khmer halves of the message and of the button label stay empty,
// which carries half-filled texts through the round trip.
TemplatePayload samplePayload(const QString &name) {
    TemplatePayload payload;
    payload.name = name;
    payload.category = PlatformNotificationCategory::systemAlert;
    payload.title = {QStringLiteral("Maintenance"), QStringLiteral("ការថែទាំ")};
    payload.message = {QStringLiteral("Tonight"), QString()};
    payload.actionButtons = {{QStringLiteral("more"), {QStringLiteral("More"), {}}, QStringLiteral("orvane://status"), {}}};
    return payload;
}

TEST_F(BroadcastRepository, TemplatesRoundTripThroughTheServer) {
    signInAdmin();
    // Taken before anything is created, this list is the baseline: after the create and the update
    // the server must hold one more, and after the delete the list must equal it again.
    const auto seeded = await(repository->getTemplates());
    const auto created = await(repository->createTemplate(samplePayload(QStringLiteral("Night work"))));
    EXPECT_FALSE(created.id.isEmpty());
    EXPECT_EQ(created.category, PlatformNotificationCategory::systemAlert);
    ASSERT_EQ(created.actionButtons.size(), 1);
    EXPECT_EQ(created.actionButtons[0].deepLink, QStringLiteral("orvane://status"));
    // The whole body is compared, so a field that is missing, extra or altered fails here even if
    // the decoded answer looks right.
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("notifications/templates")).last()),
              toJson(samplePayload(QStringLiteral("Night work"))));

    auto changed = samplePayload(QStringLiteral("Night work, later"));
    // The flag and the name both differ from what was created, so the answer shows whether the
    // update carried each of them.
    changed.isActive = false;
    const auto updated = await(repository->updateTemplate(created.id, changed));
    EXPECT_EQ(updated.id, created.id);
    EXPECT_EQ(updated.name, QStringLiteral("Night work, later"));
    EXPECT_FALSE(updated.isActive);
    // Still one above the baseline: an update that stored a second record would give two.
    EXPECT_EQ(await(repository->getTemplates()).size(), seeded.size() + 1);

    await(repository->deleteTemplate(created.id));
    const auto deletes = requestsTo(QStringLiteral("DELETE"), QStringLiteral("notifications/templates/") + created.id);
    ASSERT_EQ(deletes.size(), 1);
    // The id travels in the path alone; the delete has no body.
    EXPECT_TRUE(deletes[0].body.isEmpty());
    EXPECT_EQ(await(repository->getTemplates()), seeded);
    // A second delete of the same id reaches the caller as a failure and is not passed over as
    // already done.
    EXPECT_THROW(await(repository->deleteTemplate(created.id)), NotFoundException);
    // Ids with a slash never reach the server.
    EXPECT_THROW(await(repository->deleteTemplate(QStringLiteral("a/b"))), ValidationException);
    // A real server refuses a template without a name or a title.
    auto nameless = samplePayload(QStringLiteral("  "));
    // The name is two spaces, so this holds only if a blank name counts as none.
    EXPECT_THROW(await(repository->createTemplate(nameless)), ValidationException);
}

TEST_F(BroadcastRepository, EstimatesPostOnlyTargetAndFiltersAndCountTheSeededAudience) {
    signInAdmin();
    SendNotificationRequest request;
    // The template, the schedule and the test flag are set only to show that the estimate leaves
    // them out of its body.
    request.templateId = QStringLiteral("66d1b0000000000000000001");
    request.targetType = PlatformNotificationTarget::seller;
    request.scheduleAt = QDateTime::currentDateTime().addDays(1);
    request.isTest = true;
    const auto sellers = await(repository->previewAudience(request));
    // Comparing the dumped text pins the body exactly: with no filter chosen there is not even an
    // empty `filters` key.
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("preview-audience")).last()).dump(),
              R"({"target_type":"seller"})");
    EXPECT_GT(sellers.sellers, 0);
    EXPECT_EQ(sellers.customers, 0);
    EXPECT_EQ(sellers.total, sellers.sellers);

    request.targetType = PlatformNotificationTarget::customer;
    const auto everyone = await(repository->previewAudience(request));
    // The same request is narrowed step by step, so the filters add up: 12 customers in all, 4 in
    // the province, 3 of those with an order, and 1 left after the tiers and the minimum spent.
    // The numbers come from the seeded audience and change with it.
    EXPECT_EQ(everyone.customers, 12);
    request.filters.provinces = {QStringLiteral("Phnom Penh")};
    EXPECT_EQ(await(repository->previewAudience(request)).customers, 4);
    request.filters.hasOrdered = true;
    EXPECT_EQ(await(repository->previewAudience(request)).customers, 3);
    request.filters.loyaltyTiers = {QStringLiteral("gold"), QStringLiteral("platinum")};
    request.filters.minTotalSpent = 500;
    EXPECT_EQ(await(repository->previewAudience(request)).total, 1);

    // A province the server does not know is refused; it does not count as an audience of zero.
    request.filters.provinces = {QStringLiteral("Atlantis")};
    EXPECT_THROW(await(repository->previewAudience(request)), ValidationException);
}

TEST_F(BroadcastRepository, UnwrapsListsAndRecordsAndTakesAnswersWithoutDataAsDone) {
    signInAdmin();
    const Json entry = {{"_id", "n1"}, {"status", "sent"}};
    mount(QStringLiteral("GET"), QStringLiteral("bare"), QStringLiteral("super-admin/notifications/history"), Json::array({entry, entry}));
    // `mount` already puts its data in an envelope, so here the list sits one `data` deeper than
    // under `bare`. Both shapes must give the two entries.
    mount(QStringLiteral("GET"), QStringLiteral("wrapped"), QStringLiteral("super-admin/notifications/history"),
          Json{{"data", Json::array({entry, entry})}});
    // An object without a list, like the plain string below, reads as an empty history and not as
    // an error.
    mount(QStringLiteral("GET"), QStringLiteral("odd"), QStringLiteral("super-admin/notifications/history"), Json{{"items", 1}});
    mount(QStringLiteral("GET"), QStringLiteral("text"), QStringLiteral("super-admin/notifications/history"), "history");
    EXPECT_EQ(await(repositoryUnder(QStringLiteral("bare"))->getHistory()).size(), 2);
    EXPECT_EQ(await(repositoryUnder(QStringLiteral("wrapped"))->getHistory()).size(), 2);
    EXPECT_TRUE(await(repositoryUnder(QStringLiteral("odd"))->getHistory()).isEmpty());
    EXPECT_TRUE(await(repositoryUnder(QStringLiteral("text"))->getHistory()).isEmpty());

    // "data": null everywhere.
    for (const auto &[method, path] : std::initializer_list<std::pair<const char *, const char *>>{
             {"GET", "history"}, {"GET", "templates"}, {"POST", "preview-audience"}, {"POST", "send"},
             {"POST", "history/n9/cancel"}, {"POST", "templates"}, {"PUT", "templates/t9"}})
        mount(QLatin1String(method), QStringLiteral("none"), QStringLiteral("super-admin/notifications/") + QLatin1String(path), Json());
    const auto none = repositoryUnder(QStringLiteral("none"));
    EXPECT_TRUE(await(none->getHistory()).isEmpty());
    EXPECT_TRUE(await(none->getTemplates()).isEmpty());
    EXPECT_EQ(await(none->previewAudience({})), AudienceEstimate{});
    // The server did the work; failing here would invite a second send to every user.
    SendNotificationRequest request;
    // The answer to this send holds no record, so the title and the status checked below can only
    // come from the request: a schedule two days ahead makes it scheduled.
    request.title = LocalizedText{QStringLiteral("Hi"), {}};
    request.scheduleAt = QDateTime::currentDateTime().addDays(2);
    const auto sent = await(none->send(request));
    EXPECT_EQ(sent.status, PlatformNotificationStatus::scheduled);
    EXPECT_EQ(sent.title.en, QStringLiteral("Hi"));
    // Here the id comes from the argument and the status from the operation itself.
    const auto canceled = await(none->cancelScheduled(QStringLiteral("n9")));
    EXPECT_EQ(canceled.id, QStringLiteral("n9"));
    EXPECT_EQ(canceled.status, PlatformNotificationStatus::canceled);
    EXPECT_EQ(await(none->createTemplate(samplePayload(QStringLiteral("A")))).name, QStringLiteral("A"));
    EXPECT_EQ(await(none->updateTemplate(QStringLiteral("t9"), samplePayload(QStringLiteral("B")))).id, QStringLiteral("t9"));

    // A count of the wrong kind makes the whole answer unreadable, with the generic failure.
    mount(QStringLiteral("GET"), QStringLiteral("broken"), QStringLiteral("super-admin/notifications/history"),
          Json::array({{{"_id", "n1"}, {"estimated_audience", "12"}}}));
    EXPECT_THROW(await(repositoryUnder(QStringLiteral("broken"))->getHistory()), UnknownException);
}

TEST_F(BroadcastRepository, UploadSendsTheLastPathSegmentAndNeedsAnS3Key) {
    signInAdmin();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pictures.d")));
    // Dots in the directory and in the base name catch a name cut at the wrong place: only
    // `sale.banner.png` may be sent.
    const QString path = dir.filePath(QStringLiteral("pictures.d/sale.banner.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));

    const auto uploaded = await(repository->uploadImage(path));
    EXPECT_FALSE(uploaded.s3Key.isEmpty());
    EXPECT_TRUE(uploaded.url.startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(uploaded.url.endsWith(uploaded.s3Key));
    const auto uploads = requestsTo(QStringLiteral("POST"), QStringLiteral("upload/single"));
    ASSERT_EQ(uploads.size(), 1);
    const auto parts = testing_support::formPartsOf(uploads[0]);
    // Gives the first part of that name, or an empty part if there is none, so a missing part
    // shows up as a failed comparison below.
    const auto part = [&parts](const char *name) {
        for (const auto &p : parts)
            if (p.name == QLatin1String(name)) return p;
        return standin::FormPart{};
    };
    EXPECT_EQ(part("file").fileName, QStringLiteral("sale.banner.png"));
    EXPECT_EQ(part("file").contentType, QStringLiteral("image/png"));
    EXPECT_EQ(part("directory").bytes, QByteArray("notifications"));

    // Three answers to the same upload: an address under `cdn_url`, a key alone inside a second
    // `data`, and an empty key beside a usable address. The first two succeed, the second with an
    // empty address; the last must fail, since the key is what an upload is for.
    mount(QStringLiteral("POST"), QStringLiteral("cdn"), QStringLiteral("upload/single"),
          Json{{"s3_key", "notifications/k1.png"}, {"cdn_url", "https://cdn.example/k1.png"}});
    mount(QStringLiteral("POST"), QStringLiteral("keyonly"), QStringLiteral("upload/single"), Json{{"data", {{"s3_key", "k2"}}}});
    mount(QStringLiteral("POST"), QStringLiteral("nokey"), QStringLiteral("upload/single"), Json{{"s3_key", ""}, {"url", "http://x"}});
    EXPECT_EQ(await(repositoryUnder(QStringLiteral("cdn"))->uploadImage(path)),
              (UploadedImage{QStringLiteral("notifications/k1.png"), QStringLiteral("https://cdn.example/k1.png")}));
    EXPECT_EQ(await(repositoryUnder(QStringLiteral("keyonly"))->uploadImage(path)), (UploadedImage{QStringLiteral("k2"), QString()}));
    // EXPECT_THROW could check only the type. AppException is caught first, so that an error of
    // that kind is reported as the wrong kind before any text is compared.
    try {
        await(repositoryUnder(QStringLiteral("nokey"))->uploadImage(path));
        ADD_FAILURE() << "an answer without s3_key must fail";
    } catch (const AppException &) {
        ADD_FAILURE() << "a missing key is a plain failure";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Upload failed: no s3_key in response");
    }
}

TEST_F(BroadcastRepository, ASellerIsRefusedOnEveryNotificationsPath) {
    signInSeller();
    const QString id = QStringLiteral("66d1c0000000000000000003");
    // True only for the unauthorized error with exactly this message. A task that succeeds, or is
    // refused with another message, gives false, and an exception of another type leaves the
    // lambda and fails the test.
    const auto refused = [](auto task) {
        try {
            await(std::move(task));
        } catch (const UnauthorizedException &e) {
            // The stand-in's 403 of the platform-administrator check.
            return e.message == QStringLiteral("Platform administrators only");
        }
        return false;
    };
    EXPECT_TRUE(refused(repository->getHistory()));
    EXPECT_TRUE(refused(repository->cancelScheduled(id)));
    // Empty requests are enough for the estimate and the send: the refusal has to come before any
    // complaint about their content.
    EXPECT_TRUE(refused(repository->previewAudience({})));
    EXPECT_TRUE(refused(repository->send({})));
    EXPECT_TRUE(refused(repository->getTemplates()));
    EXPECT_TRUE(refused(repository->createTemplate(samplePayload(QStringLiteral("X")))));
    EXPECT_TRUE(refused(repository->updateTemplate(QStringLiteral("66d1b0000000000000000001"), samplePayload(QStringLiteral("X")))));
    EXPECT_TRUE(refused(repository->deleteTemplate(QStringLiteral("66d1b0000000000000000001"))));
    // The path of a single history record is asked through the client directly and must give the
    // same refusal.
    EXPECT_TRUE(refused(api->get(QStringLiteral("super-admin/notifications/history/") + id)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The upload reads a file, so a real picture has to exist for the refusal to come from the
    // server.
    ASSERT_TRUE(image.save(path));
    EXPECT_TRUE(refused(repository->uploadImage(path)));
    // Nothing changed behind the refusals.
    signInAdmin();
    // Two templates and three history entries are the seeded counts, and the first entry must
    // still be scheduled after the attempted cancel.
    EXPECT_EQ(await(repository->getTemplates()).size(), 2);
    const auto history = await(repository->getHistory());
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].status, PlatformNotificationStatus::scheduled);
}

} // namespace broadcast_repository_test
