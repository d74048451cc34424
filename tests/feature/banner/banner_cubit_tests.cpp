#include "feature/banner/banner_cubit_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/banner_seed.h"
#include "store/document_store.h"
#include "support/djpeg_reader.h"
#include "support/local_time_zone.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace banner;
using namespace banner_testing;
using testing_support::await;
using testing_support::decodedByDjpeg;
using testing_support::waitUntil;

namespace {

using CubitQuery = QList<QPair<QString, QString>>;

CubitQuery cubitQueryOf(const standin::RecordedRequest &r) { return r.query.queryItems(QUrl::FullyDecoded); }

// The bytes served at `url`, or none when the answer is not a 200.
std::optional<QByteArray> cubitFetched(const QUrl &url) {
    QNetworkAccessManager network;
    // Declared after the manager so that it is destroyed first; a reply must not outlive its
    // manager.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    if (!waitUntil([&reply] { return reply->isFinished(); })) return std::nullopt;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return std::nullopt;
    return reply->readAll();
}


// The list and form tracks of a state, for comparing sequences.
std::pair<BannerStatus, BannerStatus> cubitTracks(const BannerState &s) { return {s.status, s.formStatus}; }

TEST_F(BannerCubitTest, FirstLoadAsksForEveryBannerAndReadsTheOlderWords) {
    load();
    // One load announces two states, loading and then success, and leaves the form track alone.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(cubitTracks(seen.at(0)), std::pair(BannerStatus::loading, BannerStatus::initial));
    EXPECT_EQ(cubitTracks(seen.at(1)), std::pair(BannerStatus::success, BannerStatus::initial));
    const auto gets = calls(QStringLiteral("GET"));
    ASSERT_EQ(gets.size(), 1);
    EXPECT_TRUE(cubitQueryOf(gets.first()).isEmpty());

    const auto checkout = bannerTitled(QStringLiteral("Complete Your Order"));  // stored as "checkout", "mobile"
    ASSERT_TRUE(checkout);
    EXPECT_EQ(checkout->placement, BannerPlacement::productDetailBottom);
    EXPECT_EQ(checkout->platform, BannerPlatform::android);
    const auto sidebar = bannerTitled(QStringLiteral("Top Sellers"));  // "sidebar", "desktop"
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->placement, BannerPlacement::homepageGrid);
    EXPECT_EQ(sidebar->platform, BannerPlatform::web);
    // No platform is a state of its own here, distinct from the value `all`.
    const auto flash = bannerTitled(QStringLiteral("Flash Deals Tonight"));
    ASSERT_TRUE(flash);
    EXPECT_FALSE(flash->platform.has_value());

    // The seeded pictures are served, and djpeg reads them.
    const auto served = cubitFetched(QUrl(checkout->imageUrl));
    ASSERT_TRUE(served);
    EXPECT_EQ(decodedByDjpeg(*served, files.path()), QSize(120, 40));
}

TEST_F(BannerCubitTest, FiltersTravelAsQueryAndAnOverrunLoadIsDropped) {
    load(BannerListQuery{std::nullopt, BannerPlatform::ios});
    ASSERT_EQ(calls(QStringLiteral("GET")).size(), 1);
    // The unset placement is left out of the query instead of being sent empty.
    EXPECT_EQ(cubitQueryOf(calls(QStringLiteral("GET")).first()), (CubitQuery{{"platform", "ios"}}));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(cubit->state().banners.isEmpty());
    for (const auto &b : cubit->state().banners) EXPECT_EQ(b.platform, BannerPlatform::ios);
    forget();

    // A filter chosen while another load runs: only the newer load's answer is shown.
    standin.holdAnswers(QStringLiteral("admin/banners"));
    // Neither load is awaited yet: both must be under way at once, with the older one asked first.
    auto older = cubit->loadBanners(BannerListQuery{BannerPlacement::homepageGrid, std::nullopt});
    auto newer = cubit->loadBanners(BannerListQuery{BannerPlacement::searchTop, BannerPlatform::web});
    // Both answers wait at the server, so the older one does exist and has to be dropped on the
    // client's side.
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 2; }));
    EXPECT_EQ(cubitQueryOf(calls(QStringLiteral("GET")).at(1)), (CubitQuery{{"placement", "search_top"}, {"platform", "web"}}));
    standin.releaseHeldAnswers();
    await(std::move(older));
    await(std::move(newer));
    // `seen` holds the states of both loads, so a single success means the older answer was never
    // announced.
    const auto successes = std::count_if(seen.begin(), seen.end(), [](const BannerState &s) { return s.status == BannerStatus::success; });
    EXPECT_EQ(successes, 1);
    ASSERT_EQ(cubit->state().banners.size(), 1);
    EXPECT_EQ(cubit->state().banners.first().title, "Search Spotlight");
}

TEST_F(BannerCubitTest, CreateSendsItsPartsInOrderThenReloadsEveryBanner) {
    // Set for the whole test, because the check of the local start day below depends on it.
    const testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    struct CreateCase {
        const char *title;
        bool full;
        const char *parts;
    };
    // The bare case shows that unset fields make no part, while is_active goes out even when it is
    // false.
    const CreateCase cases[] = {
        {"Bare Banner", false, "image title link_type placement is_active"},
        {"Full Banner", true, "image thumbnail title subtitle link_type link_ref placement platform is_active starts_at ends_at"},
    };
    const QString image = jpeg(QStringLiteral("hero.jpg"), {950, 320}, Qt::darkCyan);
    const QString thumbnail = jpeg(QStringLiteral("hero-small.jpg"), {300, 100}, Qt::darkRed);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // The grid filter hides a banner placed in category_top, so finding it after the save, in
        // a longer list, shows the reload dropped the filter.
        load(BannerListQuery{BannerPlacement::homepageGrid, std::nullopt});
        const auto filtered = cubit->state().banners.size();
        forget();

        BannerCreateRequest request;
        request.image = image;
        request.title = QString::fromUtf8(c.title);
        request.linkType = BannerLinkType::flashSale;
        request.placement = BannerPlacement::categoryTop;
        request.isActive = c.full;
        if (c.full) {
            request.thumbnail = thumbnail;
            request.subtitle = QStringLiteral("Every evening");
            request.linkRef = QStringLiteral("fs-7");
            request.platform = BannerPlatform::android;
            request.startsAt = QStringLiteral("2025-04-09T17:00:00.000Z");
            request.endsAt = QStringLiteral("2025-04-19T17:00:00.000Z");
        }
        const bool created = await(cubit->createBanner(request));
        EXPECT_TRUE(created);

        // The call returns only after the reload has landed.
        ASSERT_EQ(seen.size(), 4u);
        // Form loading, form success, list loading, list success: the form track stays at success
        // while the list reloads.
        EXPECT_EQ(cubitTracks(seen.at(0)), std::pair(BannerStatus::success, BannerStatus::loading));
        EXPECT_EQ(cubitTracks(seen.at(1)), std::pair(BannerStatus::success, BannerStatus::success));
        EXPECT_EQ(cubitTracks(seen.at(2)), std::pair(BannerStatus::loading, BannerStatus::success));
        EXPECT_EQ(cubitTracks(seen.at(3)), std::pair(BannerStatus::success, BannerStatus::success));
        EXPECT_GT(cubit->state().banners.size(), filtered);

        const auto posts = calls(QStringLiteral("POST"));
        ASSERT_EQ(posts.size(), 1);
        EXPECT_TRUE(posts.first().headers.value("content-type").startsWith("multipart/form-data"));
        const auto parts = partsOf(posts.first());
        EXPECT_EQ(namesOf(parts), c.parts);
        EXPECT_EQ(parts.first().fileName, "hero.jpg");
        EXPECT_EQ(parts.first().contentType, "image/jpeg");
        EXPECT_EQ(textOf(parts, QStringLiteral("is_active")), c.full ? "true" : "false");
        EXPECT_EQ(textOf(parts, QStringLiteral("link_type")), "flash_sale");
        EXPECT_EQ(textOf(parts, QStringLiteral("placement")), "category_top");
        const auto gets = calls(QStringLiteral("GET"));
        ASSERT_EQ(gets.size(), 1);
        EXPECT_TRUE(cubitQueryOf(gets.first()).isEmpty());

        const auto saved = bannerTitled(request.title);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->isActive, c.full);
        const auto served = cubitFetched(QUrl(saved->imageUrl));
        ASSERT_TRUE(served);
        EXPECT_EQ(decodedByDjpeg(*served, files.path()), QSize(950, 320));
        if (c.full) {
            ASSERT_TRUE(saved->thumbnailUrl);
            const auto small = cubitFetched(QUrl(*saved->thumbnailUrl));
            ASSERT_TRUE(small);
            EXPECT_EQ(decodedByDjpeg(*small, files.path()), QSize(300, 100));
            // Picked as 10 April in Phnom Penh, sent as UTC: read back, it is that local day again.
            EXPECT_EQ(saved->startsAt, QDateTime(QDate(2025, 4, 9), QTime(17, 0), QTimeZone::utc()));
            // Phnom Penh is seven hours ahead of UTC, so 17:00 on the 9th is midnight at the start
            // of the 10th.
            EXPECT_EQ(saved->startsAt->toLocalTime().date(), QDate(2025, 4, 10));
            EXPECT_EQ(saved->platform, BannerPlatform::android);
        }
        forget();
    }
}

TEST_F(BannerCubitTest, UpdateSendsTheImageOnlyWhenANewOneWasChosen) {
    load();
    // A copy, so the id and picture address from before the update stay at hand for the
    // comparisons below.
    const auto target = bannerTitled(QStringLiteral("Fresh Coffee Week"));
    ASSERT_TRUE(target);
    forget();

    // Neither an image nor a thumbnail is set, so the body has no part for them and the server
    // keeps the stored picture.
    BannerUpdateRequest kept;
    kept.title = QStringLiteral("Fresh Coffee Month");
    kept.linkType = target->linkType;
    kept.placement = target->placement;
    kept.platform = target->platform;
    kept.isActive = false;
    EXPECT_TRUE(await(cubit->updateBanner(target->id, kept)));
    auto patches = calls(QStringLiteral("PATCH"));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_TRUE(patches.first().path.endsWith("admin/banners/" + target->id));
    EXPECT_EQ(namesOf(partsOf(patches.first())), "title link_type placement platform is_active");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(cubitTracks(seen.at(1)), std::pair(BannerStatus::success, BannerStatus::success));
    EXPECT_EQ(cubitTracks(seen.at(3)), std::pair(BannerStatus::success, BannerStatus::success));
    const auto renamed = bannerTitled(QStringLiteral("Fresh Coffee Month"));
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(renamed->isActive);
    EXPECT_EQ(renamed->imageUrl, target->imageUrl);
    forget();

    // Only the image differs from the first update, so the part list gains exactly that one name,
    // at the front.
    BannerUpdateRequest replaced = kept;
    replaced.image = jpeg(QStringLiteral("coffee.jpg"), {640, 200}, Qt::darkYellow);
    EXPECT_TRUE(await(cubit->updateBanner(target->id, replaced)));
    patches = calls(QStringLiteral("PATCH"));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(namesOf(partsOf(patches.first())), "image title link_type placement platform is_active");
    const auto pictured = bannerTitled(QStringLiteral("Fresh Coffee Month"));
    ASSERT_TRUE(pictured);
    // A new picture gets a new address; the size of what it serves shows it is the 640 by 200 one
    // just made.
    EXPECT_NE(pictured->imageUrl, target->imageUrl);
    const auto served = cubitFetched(QUrl(pictured->imageUrl));
    ASSERT_TRUE(served);
    EXPECT_EQ(decodedByDjpeg(*served, files.path()), QSize(640, 200));
}

TEST_F(BannerCubitTest, AFailedSaveStaysOnTheFormTrackAndTheNextSaveClearsIt) {
    load();
    const BannerState before = cubit->state();
    forget();

    BannerUpdateRequest request;
    request.title = QStringLiteral("Nobody");
    // No banner has this id, so the server refuses the update.
    EXPECT_FALSE(await(cubit->updateBanner(standin::seed::bannerSeedId(99), request)));
    // Two states, loading and failure, against four for an accepted save, since no reload follows.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(cubit->state().formStatus, BannerStatus::failure);
    EXPECT_EQ(cubit->state().formErrorMessage, "Banner not found");
    // The list track must come out as it went in, so a failed save does not blank the list behind
    // the form.
    EXPECT_EQ(cubit->state().status, before.status);
    EXPECT_EQ(cubit->state().banners, before.banners);
    EXPECT_EQ(cubit->state().errorMessage, before.errorMessage);
    EXPECT_TRUE(calls(QStringLiteral("GET")).isEmpty());

    // A refused create (no title) clears the old message at its first emit and sets its own.
    forget();
    BannerCreateRequest blank;
    blank.image = jpeg(QStringLiteral("blank.jpg"), {40, 20}, Qt::gray);
    blank.title = QStringLiteral("   ");
    EXPECT_FALSE(await(cubit->createBanner(blank)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at(0).formStatus, BannerStatus::loading);
    // The message of the failed update goes as soon as the next save starts, not when its answer
    // comes.
    EXPECT_FALSE(seen.at(0).formErrorMessage.has_value());
    EXPECT_EQ(seen.at(1).formErrorMessage, "title is required");
}

TEST_F(BannerCubitTest, AnAcceptedSaveWhoseAnswerCannotBeReadCountsAsSaved) {
    // A banner whose stored start is not a date: the server takes the change, but its answer
    // carries that start back and cannot be read.
    auto &documents = standin.server().backend().documents();
    // Written straight into the store, past the banner requests, which is how a start of "soon"
    // gets in.
    documents.insertWithId(QStringLiteral("banners"),
                           {{"_id", standin::seed::bannerSeedId(90).toStdString()}, {"title", "Odd"}, {"image_url", "media/banners/seed-1.jpg"},
                            {"link_type", "url"}, {"placement", "homepage_hero"}, {"starts_at", "soon"}});
    BannerUpdateRequest request;
    request.title = QStringLiteral("Odd, renamed");
    // True although the answer cannot be read: the cubit goes by the server having accepted the
    // change.
    EXPECT_TRUE(await(cubit->updateBanner(standin::seed::bannerSeedId(90), request)));
    EXPECT_EQ(calls(QStringLiteral("PATCH")).size(), 1);
    EXPECT_EQ(cubit->state().formStatus, BannerStatus::success);
    EXPECT_FALSE(cubit->state().formErrorMessage.has_value());
    // The reload that follows happened (and fails on the same row: only the list track says so).
    EXPECT_EQ(calls(QStringLiteral("GET")).size(), 1);
    EXPECT_EQ(cubit->state().status, BannerStatus::failure);
    // Read from the store, because after the failed reload the cubit cannot show the row.
    EXPECT_EQ(documents.get(QStringLiteral("banners"), standin::seed::bannerSeedId(90))->at("title"), "Odd, renamed");
}

TEST_F(BannerCubitTest, DeleteReloadsEveryBannerAndAFailedOneKeepsTheList) {
    load(BannerListQuery{BannerPlacement::homepageGrid, std::nullopt});
    ASSERT_FALSE(cubit->state().banners.isEmpty());
    // A copy, because the reload replaces the list it came from.
    const BannerModel gone = cubit->state().banners.first();
    forget();

    await(cubit->deleteBanner(gone.id));
    ASSERT_EQ(calls(QStringLiteral("DELETE")).size(), 1);
    const auto gets = calls(QStringLiteral("GET"));
    ASSERT_EQ(gets.size(), 1);
    EXPECT_TRUE(cubitQueryOf(gets.first()).isEmpty());
    // A delete reports on the list track, unlike a save, which reports on the form track first.
    EXPECT_EQ(seen.front().status, BannerStatus::loading);
    EXPECT_EQ(cubit->state().status, BannerStatus::success);
    EXPECT_FALSE(bannerTitled(gone.title));
    EXPECT_GT(cubit->state().banners.size(), 2);
    const auto shown = cubit->state().banners;
    forget();

    // The same id again: the banner is gone, so this delete is refused, and the list stays up with
    // the message beside it.
    await(cubit->deleteBanner(gone.id));
    EXPECT_EQ(cubit->state().status, BannerStatus::failure);
    EXPECT_EQ(cubit->state().errorMessage, "Banner not found");
    EXPECT_EQ(cubit->state().banners, shown);
    EXPECT_TRUE(calls(QStringLiteral("GET")).isEmpty());
}

TEST_F(BannerCubitTest, AHolderDroppedWhileItsSaveIsHeldEndsQuietly) {
    load();
    forget();
    standin.holdAnswers(QStringLiteral("admin/banners"));
    BannerCreateRequest request;
    request.image = jpeg(QStringLiteral("late.jpg"), {40, 20}, Qt::gray);
    request.title = QStringLiteral("Late");
    // Kept without waiting, so the holder can be closed while the request is open.
    auto saving = cubit->createBanner(request);
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    cubit->close();
    // TearDown() finds a null pointer here and skips its own close.
    cubit.reset();
    standin.releaseHeldAnswers();
    EXPECT_TRUE(await(std::move(saving)));  // the server took it; nothing more is announced
    // Only the loading state from before the close; after it there is no success and no reload.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(calls(QStringLiteral("GET")).isEmpty());
}

TEST_F(BannerCubitTest, OnlyPlatformAdministratorsReachTheBanners) {
    // SetUp() has already signed in the administrator, so this closes that holder and starts over
    // as a seller of one store.
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    load();
    EXPECT_EQ(cubit->state().status, BannerStatus::failure);
    EXPECT_TRUE(cubit->state().errorMessage.has_value());
    EXPECT_TRUE(cubit->state().banners.isEmpty());
    BannerCreateRequest request;
    // Image and title are both filled in, so missing data cannot be what gets the create refused.
    request.image = jpeg(QStringLiteral("owner.jpg"), {40, 20}, Qt::gray);
    request.title = QStringLiteral("Owner's banner");
    EXPECT_FALSE(await(cubit->createBanner(request)));
    EXPECT_EQ(cubit->state().formStatus, BannerStatus::failure);
}

} // namespace
