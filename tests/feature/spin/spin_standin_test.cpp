// The spin repository against the stand-in: the device header on every call, administrators
// only, the games and slices written and read back, reorder, refused values, statistics from the
// recorded spins and the prize picture upload.
#include "spin_fixture.h"

#include "core/errors/app_exception.h"
#include "core/network/device_request_options.h"
#include "store/upload_store.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace spin_standin_test {

using namespace spin;
using spin_testing::SpinStandin;
using testing_support::await;
namespace demo = testing_support::demo;

TEST_F(SpinStandin, EveryCallCarriesTheInstallationIdAndOnlyAdministratorsGetIn) {
    signInAdmin();
    const QString id = dailyGame();
    await(spinRepo->listGames());
    await(spinRepo->getGame(id));
    await(spinRepo->getStats());
    await(spinRepo->getStats(id));
    int calls = 0;
    for (const auto &request : standin.requests()) {
        // Requests to other paths, such as the sign-in, are left out, so the count of 4 covers the
        // list, the one game and the two statistics calls.
        if (!request.path.contains(QLatin1String("super-admin/spin/"))) continue;
        ++calls;
        EXPECT_EQ(request.headers.value(QStringLiteral("x-device-id")), deviceId) << request.path.toStdString();
    }
    EXPECT_EQ(calls, 4);
    // The overall figures ask with no query at all.
    const auto stats = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("spin/stats"));
    // Requests are listed in the order they were sent, so the first is the overall call and the
    // second the one for a single game; the size is asserted before indexing.
    ASSERT_EQ(stats.size(), 2);
    EXPECT_TRUE(stats[0].query.isEmpty());
    EXPECT_EQ(stats[1].query.query(), QStringLiteral("game_id=") + id);

    EXPECT_THROW(await(api->get(QStringLiteral("super-admin/spin/games"))), AppException);  // no header: 400
    // Forgetting the id makes the repository fail on its own side: the unchanged request count
    // shows that nothing left the client. The count is taken after the direct call above, which
    // did reach the server.
    DeviceIdService::resetForTests();
    const int before = int(standin.requests().size());
    EXPECT_THROW(await(spinRepo->listGames()), UnknownException);
    EXPECT_EQ(int(standin.requests().size()), before);

    DeviceIdService::resetForTests();
    // A device id is set up again before the seller signs in; otherwise the call would fail for
    // lack of an id and say nothing about the role.
    deviceId = await(DeviceIdService::init(preferences))->deviceId();
    signInSeller();
    try {
        await(spinRepo->listGames());
        ADD_FAILURE() << "a seller listed the spin games";
    } catch (const AppException &e) {
        const QString code = e.code.value_or(QString());
        // Either form of the refusal is accepted, the word or the HTTP status as text.
        EXPECT_TRUE(code == QLatin1String("forbidden") || code == QLatin1String("403")) << code.toStdString();
    }
}

TEST_F(SpinStandin, SeededGamesCarryEveryRewardTypeAndTheirFigures) {
    signInAdmin();
    const auto games = await(spinRepo->listGames());
    ASSERT_EQ(games.size(), 2);
    const SpinGameSummary daily = games[0];
    EXPECT_EQ(daily.name, QStringLiteral("Daily Lucky Wheel"));
    EXPECT_EQ(daily.itemCount, 5);
    EXPECT_EQ(daily.enabledItemCount, 5);
    EXPECT_EQ(daily.totalSpins, 8);
    // Six of the eight recorded spins won, a rate of 0.75.
    EXPECT_DOUBLE_EQ(daily.winRate, 6.0 / 8.0);
    // The types are gathered over both games, because the rule is that the seeds together show
    // every reward type, not that each wheel does.
    QStringList types;
    for (const auto &game : games)
        for (const auto &item : await(spinRepo->getGame(game.id)).items) types << item.type;
    for (const QString &type : spinRewardTypes()) EXPECT_TRUE(types.contains(type)) << type.toStdString();
    const SpinGameDetail detail = await(spinRepo->getGame(daily.id));
    const SpinItemData &coupon = detail.items[1];
    // Asserted because the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(coupon.couponConfig);
    EXPECT_EQ(coupon.couponConfig->categoryIds.size(), 2);
    EXPECT_EQ(coupon.couponConfig->categoryNames.size(), 2);  // the stand-in names its categories
    const SpinStats stats = await(spinRepo->getStats(daily.id));
    EXPECT_EQ(stats.totalSpins, 8);
    // Each spin is either free or paid, so the two counts add up to the total.
    EXPECT_EQ(stats.freeSpins + stats.paidSpins, 8);
    EXPECT_EQ(stats.netCoins, stats.coinsSpent - stats.coinsAwarded);
    // Each recorded spin must land in exactly one entry of the distribution, so the counts add up
    // to the same 8.
    qint64 counted = 0;
    for (const auto &slice : stats.rewardDistribution) counted += slice.count;
    EXPECT_EQ(counted, 8);
}

TEST_F(SpinStandin, GamesAndSlicesAreWrittenAndReadBack) {
    signInAdmin();
    SpinGameDetail game = await(spinRepo->createGame(JsonValue(Json{{"name", "Trial"}})));
    EXPECT_EQ(game.name, QStringLiteral("Trial"));
    EXPECT_FALSE(game.isActive);
    // Khmer text checks that non-Latin letters survive the way to the server and back.
    game.descriptionKm = QStringLiteral("សាកល្បង");
    game.maxSpinsPerDay = 0;
    game.costPerSpin = 15;
    const SpinGameDetail saved = await(spinRepo->updateGame(game.id, game.generalJson()));
    EXPECT_EQ(saved.descriptionKm, QStringLiteral("សាកល្បង"));
    EXPECT_EQ(saved.costPerSpin, 15);
    EXPECT_EQ(saved.maxSpinsPerDay, 10);  // 0 reads back as 10

    // Going live takes two enabled slices.
    EXPECT_THROW(await(spinRepo->activateGame(game.id, true)), AppException);
    SpinItemData coins = SpinItemData::empty(0);
    coins.labelEn = QStringLiteral("5 coins");
    // The returned record carries the id the server gave; the local one has none, and toJson would
    // not send it anyway.
    const SpinItemData first = await(spinRepo->addItem(game.id, coins.toJson()));
    SpinItemData shipping = SpinItemData::empty(1);
    shipping.labelEn = QStringLiteral("Free delivery");
    shipping.type = QStringLiteral("free_shipping");
    // The config is derived from the type, so the type has to be set first.
    shipping.couponConfig = SpinCouponConfig::forRewardType(shipping.type);
    const SpinItemData second = await(spinRepo->addItem(game.id, shipping.toJson()));
    // Both ids are dereferenced further down, so the test stops here if either is missing.
    ASSERT_TRUE(first.id && second.id);
    const auto added = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("spin/items"));
    ASSERT_EQ(added.size(), 2);
    const Json body = Json::parse(added[0].body.toStdString());
    // The repository appends the game's id to the slice body, so it comes last; this relies on
    // Json keeping the order of its keys.
    EXPECT_EQ(std::prev(body.end()).key(), "game_id");
    EXPECT_EQ(body.at("game_id"), game.id.toStdString());
    // The same call was refused above; the two slices added since then are what lets it pass.
    EXPECT_TRUE(await(spinRepo->activateGame(game.id, true)).isActive);

    // The ids are given in reverse, so the second slice comes first and the server renumbers the
    // other one to order 1.
    const SpinGameDetail reordered = await(spinRepo->reorderItems(game.id, {*second.id, *first.id}));
    ASSERT_EQ(reordered.items.size(), 2);
    EXPECT_EQ(reordered.items[0].id, second.id);
    EXPECT_EQ(reordered.items[1].order, 1);
    // A list that is not every slice once is refused.
    EXPECT_THROW(await(spinRepo->reorderItems(game.id, {*first.id})), AppException);

    // This is the coins slice, now at the end. Its type and value change together because a coins
    // slice with value 0 is refused, while "nothing" is accepted with it.
    SpinItemData changed = reordered.items[1];
    changed.type = QStringLiteral("nothing");
    changed.value = 0;
    EXPECT_EQ(await(spinRepo->updateItem(*changed.id, changed.toJson())).type, QStringLiteral("nothing"));
    await(spinRepo->deleteItem(*changed.id));
    EXPECT_EQ(await(spinRepo->getGame(game.id)).items.size(), 1);
    await(spinRepo->deleteGame(game.id));
    EXPECT_THROW(await(spinRepo->getGame(game.id)), AppException);
    // Deleting the game must also remove the slice still in it. The store is asked directly, since
    // the game can no longer be read through the repository.
    EXPECT_TRUE(documents().findBy(QStringLiteral("spin_items"), QStringLiteral("game_id"), game.id.toStdString()).empty());
}

TEST_F(SpinStandin, ValuesARealServerRefusesAnswer422) {
    signInAdmin();
    const QString id = dailyGame();
    // Sends one raw body and turns the outcome into a number: 200 for success, 422 only for a
    // ValidationException with the code validation_error, 400 for another ValidationException and
    // 0 for any other AppException. A refusal for a different reason therefore cannot pass as 422.
    const auto status = [&](Json body, const QString &path, const char *method) {
        try {
            const QString verb = QString::fromLatin1(method);
            // The device options are added by hand because api does not do so; without them the
            // call would be refused for the missing header before its values matter.
            RequestArgs args{.data = JsonValue(std::move(body)), .options = deviceRequestOptions()};
            // Every verb other than PUT is sent as POST.
            if (verb == QLatin1String("PUT")) await(api->put(path, args));
            else await(api->post(path, args));
            return 200;
        } catch (const ValidationException &e) {
            return e.code == QStringLiteral("validation_error") ? 422 : 400;
        } catch (const AppException &) {
            return 0;
        }
    };
    const QString game = QStringLiteral("super-admin/spin/games/") + id;
    const QString items = QStringLiteral("super-admin/spin/items");
    EXPECT_EQ(status({{"name", "  "}}, QStringLiteral("super-admin/spin/games"), "POST"), 422);
    EXPECT_EQ(status({{"cost_per_spin", -1}}, game, "PUT"), 422);
    // A number written as text is refused, not converted.
    EXPECT_EQ(status({{"priority", "5"}}, game, "PUT"), 422);
    EXPECT_EQ(status({{"theme_color", "red"}}, game, "PUT"), 422);
    EXPECT_EQ(status({{"is_active", true}}, game, "PUT"), 422);  // only activate changes it
    EXPECT_EQ(status({{"game_id", id.toStdString()}, {"label_en", "X"}, {"type", "jackpot"}}, items, "POST"), 422);
    EXPECT_EQ(status({{"game_id", id.toStdString()}, {"label_en", "X"}, {"type", "coins"}, {"value", 0}}, items, "POST"), 422);
    // A coupon with neither a code nor a config has nothing to hand out, so it is refused; the
    // next body has a config, but one of 150 percent.
    EXPECT_EQ(status({{"game_id", id.toStdString()}, {"label_en", "X"}, {"type", "coupon"}, {"value", 0}}, items, "POST"), 422);
    EXPECT_EQ(status({{"game_id", id.toStdString()}, {"label_en", "X"}, {"type", "coupon"},
                      {"coupon_config", {{"discount_type", "percent"}, {"discount_value", 150}}}}, items, "POST"), 422);
    // The value of 5 is valid, so the weight is the only thing wrong.
    EXPECT_EQ(status({{"game_id", id.toStdString()}, {"label_en", "X"}, {"type", "coins"}, {"value", 5}, {"weight", -1}}, items, "POST"), 422);
    // The seeded wheel has five slices, and any refused POST that was stored after all would raise
    // the count.
    EXPECT_EQ(await(spinRepo->getGame(id)).items.size(), 5);  // nothing was written

    // A wheel whose enabled slices all weigh 0 does not go live; one slice of weight 1 is enough.
    const SpinGameDetail weightless = await(spinRepo->createGame(JsonValue(Json{{"name", "Weightless"}})));
    SpinItemData slice = SpinItemData::empty(0);
    slice.labelEn = QStringLiteral("5 coins");
    slice.weight = 0;
    await(spinRepo->addItem(weightless.id, slice.toJson()));
    slice.order = 1;
    // The same slice is added twice so that the wheel has two enabled slices. That meets the rule
    // on their number and leaves the total weight of 0 as the only ground for refusal.
    const SpinItemData last = await(spinRepo->addItem(weightless.id, slice.toJson()));
    const QString activate = QStringLiteral("super-admin/spin/games/") + weightless.id + QStringLiteral("/activate");
    EXPECT_EQ(status({{"is_active", true}}, activate, "POST"), 422);
    EXPECT_FALSE(await(spinRepo->getGame(weightless.id)).isActive);
    slice.weight = 1;
    // The slice still has order 1 from above, so the update raises the weight without moving it.
    await(spinRepo->updateItem(*last.id, slice.toJson()));
    EXPECT_EQ(status({{"is_active", true}}, activate, "POST"), 200);
    // Live, it keeps that weight: the slice goes to 0 or away only while the game is off.
    const QString lastPath = QStringLiteral("super-admin/spin/items/") + *last.id;
    // The body is complete and valid except for the weight, so the 422 can only come from the live
    // wheel dropping to a total of 0.
    EXPECT_EQ(status({{"label_en", "5 coins"}, {"type", "coins"}, {"value", 10}, {"weight", 0}}, lastPath, "PUT"), 422);
    // The other slice weighs 0, so removing this one would also leave the live wheel without
    // weight.
    EXPECT_THROW(await(spinRepo->deleteItem(*last.id)), ValidationException);
    EXPECT_EQ(await(spinRepo->getGame(weightless.id)).items.at(1).weight, 1);
}

TEST_F(SpinStandin, PrizePicturesUploadUnderSpinAndOpenAsJpeg) {
    signInAdmin();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prize.jpg"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0xB3, 0x00));
    // A real JPEG is written first; if Qt cannot save one, the test stops here instead of blaming
    // the upload.
    ASSERT_TRUE(image.save(path, "JPEG", 85));
    const SpinUploadedImage uploaded = await(spinRepo->uploadItemImage(path));
    EXPECT_FALSE(uploaded.key.isEmpty());
    EXPECT_TRUE(uploaded.url.startsWith(QLatin1String("http://"))) << uploaded.url.toStdString();
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("upload/single"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].headers.value(QStringLiteral("x-device-id")), deviceId);
    // In a multipart body a blank line separates a field's header from its value, so this matches
    // the directory field with a value that begins with spin.
    EXPECT_TRUE(sent[0].body.contains("name=\"directory\"\r\n\r\nspin"));
    EXPECT_TRUE(sent[0].body.contains("filename=\"prize.jpg\""));

    // The stored file is a JPEG that djpeg decodes.
    EXPECT_TRUE(uploaded.key.startsWith(QLatin1String("media/files/"))) << uploaded.key.toStdString();
    // The backend is asked by the last part of the key, the file name behind media/files/.
    const auto stored = standin::uploads::read(standin.server().backend(), uploaded.key.section(QLatin1Char('/'), -1));
    ASSERT_TRUE(stored.has_value());
    const QString copy = dir.filePath(QStringLiteral("stored.jpg"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*stored);
    // Closing writes out what QFile still buffers; otherwise djpeg could read a cut-off file.
    out.close();
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), copy});
    // This also fails when djpeg is not installed, since a process that never started cannot
    // finish.
    ASSERT_TRUE(djpeg.waitForFinished(10000));
    EXPECT_EQ(djpeg.exitCode(), 0);
    // P6 opens a binary colour image in the PNM family; a greyscale result would start with P5.
    EXPECT_TRUE(djpeg.readAllStandardOutput().startsWith("P6"));

    // Not a picture, or a seller: refused.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .jpg but the content is text, so the refusal has to come from the content.
    file.write("plain words");
    file.close();
    EXPECT_THROW(await(spinRepo->uploadItemImage(text)), AppException);
    // A path with no file behind it is reported as a ValidationException, a more exact kind than
    // the check above asks for.
    EXPECT_THROW(await(spinRepo->uploadItemImage(dir.filePath(QStringLiteral("missing.jpg")))), ValidationException);
}

} // namespace spin_standin_test
