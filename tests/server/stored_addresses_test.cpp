/*
 * Checks over HTTP which picture, video and link addresses the server agrees to store, and in
 * several places that a refused write leaves the documents as they were. The fixture signs in
 * accounts of two stores and the administrator; its upload helper makes real files whose addresses
 * the tables then use as good or bad values, depending on who uploaded them. Each table row is one
 * request with its expected status. The rows of a test run in order on one server, so an accepted
 * row changes what later rows and the closing checks find.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/order_seed.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QHttpMultiPart>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// Where a write stores a picture, video or link address, on PP01 as its owner: a product (saved
// and draft), a member of its staff, a brand, and a banner as the platform administrator.
struct StoredAddresses : ::testing::Test {
    // Declaration order matters here: the sign-ins use http, and draft is filled by a request that
    // needs owner, so draft has to stay below both.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString stranger = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    QString product = seed::posSeedId(1, seed::kPosProductKind, 1);
    QString filmed = seed::posSeedId(1, seed::kPosProductKind, 16);  // seeded with a video
    QString draft = draftId();
    // Joined to stored paths without adding a separator, and its length is what pathOf cuts off,
    // so both uses depend on the same spelling of the server's address.
    QString base = standin.baseUrl().toString();

    // Runs while the fixture is still being built, so it may use only members declared above
    // draft. It returns a value, which rules out the fatal ASSERT macros; a failure is recorded
    // with EXPECT and the test goes on.
    QString draftId() {
        const auto answer = http.send("POST", QStringLiteral("products/draft"), Json{{"device_id", "addresses"}}, owner);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return text(answer.data(), "_id");
    }
    // A photograph through the single upload, as `token` sends one: its address as answered.
    std::string uploaded(const QString &token, const QString &directory = QStringLiteral("orders")) {
        // The JPEG is made in memory, so no picture file is needed on disk. The token decides
        // whose upload it is: the same call gives an address the owner may store when made with
        // owner, and one that is refused when made with stranger.
        const auto answer = http.sendForm("POST", QStringLiteral("upload/single"), token,
                                          formBody({{QStringLiteral("directory"), directory}},
                                                   FormFile{QStringLiteral("file"), QStringLiteral("photo.jpg"),
                                                            QStringLiteral("image/jpeg"), jpegBytes({8, 8}, Qt::red)}));
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return text(answer.data(), "url").toStdString();
    }
    // A missing document comes back as a null Json. Calling at() or value() on that throws, so a
    // wrong id fails the test loudly instead of comparing as an absent field.
    Json document(const char *collection, const QString &id) {
        return standin.server().backend().documents().get(QLatin1String(collection), id).value_or(Json());
    }
    // Gives the form in which product pictures are stored, without the server's address. It cuts
    // by length and does not compare the prefix, so pass only addresses of this server: with a
    // base of 22 characters the result starts at the 23rd, and an address shorter than the base
    // throws.
    static std::string pathOf(const std::string &address, const QString &base) {
        return address.substr(size_t(base.toStdString().size()));
    }
};

TEST_F(StoredAddresses, OnlyFilesUploadedToTheStoreOrLinksWhereALinkGoesAreStored) {
    // The first upload serves as the product's cover and as the avatar, the second as the draft's
    // picture. The third is just as real a file on this server, but it was sent for the other
    // store, which is the reason its row expects 422.
    const std::string own = uploaded(owner);
    const std::string another = uploaded(owner);
    const std::string theirs = uploaded(stranger);
    // The full address of the seeded picture, as a client would send it back. Its row expects the
    // server to accept it and to keep only the path.
    const std::string seeded = base.toStdString() + "media/products/" + product.toStdString() + ".bmp";
    const std::string cashier = demo::cashier().userId.toStdString();
    const Json attacker = {{"url", "http://attacker.example/x.jpg"}, {"is_cover", true}};
    struct Case {
        const char *name;
        QString path;
        Json body;
        int status;
        // The stored document and key the write reaches, and what it holds afterwards.
        const char *collection;
        QString id;
        // Looked up with value(), so a key the document lacks reads as null. A nullptr in the
        // stored column therefore means that the field is absent or null after the request.
        Json::json_pointer key;
        Json stored;
    };
    const QString productPath = QStringLiteral("products/") + product;
    const QString draftPath = QStringLiteral("products/") + draft;
    // Has to be read before the first row runs, because the refused rows compare against the
    // picture the product had at the start.
    const Json seededImage = document("pos_products", product).at("image");
    // Refused rows come before accepted ones on purpose: the refused video expects null at
    // /video_url, which the later video link fills, and the refused thumbnail expects the seeded
    // picture, which the uploaded cover replaces. In these literals a brace list of string-keyed
    // pairs becomes an object and other lists become arrays, so {{{"url", own}}} is an array
    // holding one object. Product pictures are expected back as a path, the avatar as the full
    // address that was sent.
    const Case cases[] = {
        {"a picture of another site as cover", productPath, {{"images", {attacker}}}, 422, "pos_products", product, "/image"_json_pointer, seededImage},
        {"a file of the machine as video", productPath, {{"video_url", "file:///etc/passwd"}}, 422, "pos_products", product, "/video_url"_json_pointer, nullptr},
        {"a script as a draft's cover", draftPath, {{"image", "javascript:alert(1)"}}, 422, "pos_products", draft, "/image"_json_pointer, nullptr},
        {"a thumbnail of another site", productPath, {{"thumbnail_url", "http://attacker.example/t.jpg"}}, 422, "pos_products", product, "/thumbnail_url"_json_pointer, seededImage},
        {"a file never uploaded", productPath, {{"images", {{{"url", "media/files/0123456789abcdef01234567.jpg"}}}}}, 422, "pos_products", product, "/image"_json_pointer, seededImage},
        {"another store's upload", productPath, {{"images", {{{"url", theirs}}}}}, 422, "pos_products", product, "/image"_json_pointer, seededImage},
        {"a draft's picture of another site", draftPath, {{"images", {attacker}}}, 422, "pos_products", draft, "/images"_json_pointer, Json::array()},
        {"a staff member's script avatar", QStringLiteral("users/") + QString::fromStdString(cashier), {{"avatar_url", "javascript:alert(1)"}}, 422, "users", QString::fromStdString(cashier), "/avatar_url"_json_pointer, nullptr},
        {"the seeded picture kept", productPath, {{"images", {{{"url", seeded}}}}}, 200, "pos_products", product, "/image"_json_pointer, pathOf(seeded, base)},
        {"an upload as cover", productPath, {{"images", {{{"url", own}, {"is_cover", true}}}}}, 200, "pos_products", product, "/thumbnail_url"_json_pointer, pathOf(own, base)},
        {"a video link", productPath, {{"video_url", "https://videos.example/demo.mp4"}}, 200, "pos_products", product, "/video_url"_json_pointer, "https://videos.example/demo.mp4"},
        {"the seeded video kept", QStringLiteral("products/") + filmed, {{"video_url", document("pos_products", filmed).at("video_url")}, {"name", "Filmed"}}, 200, "pos_products", filmed, "/name"_json_pointer, "Filmed"},
        {"an upload as a draft's picture", draftPath, {{"images", {{{"url", another}}}}}, 200, "pos_products", draft, "/image"_json_pointer, pathOf(another, base)},
        {"an upload as avatar", QStringLiteral("users/") + QString::fromStdString(cashier), {{"avatar_url", own}}, 200, "users", QString::fromStdString(cashier), "/avatar_url"_json_pointer, own},
    };
    for (const auto &c : cases) {
        const auto answer = http.send("PATCH", c.path, c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // Each refused body in this table has a single key, so begin() is the entry at fault and
        // the message has to name it. A refused row with a second key could check the wrong name,
        // since object keys are sorted by default and not kept in the order written.
        if (c.status == 422)
            EXPECT_TRUE(answer.message().contains(QString::fromStdString(c.body.begin().key()))) << c.name << ": " << answer.message().toStdString();
        // Checked after refusals as well as successes: a write that answered 422 but had already
        // changed the document would be caught here.
        EXPECT_EQ(document(c.collection, c.id).value(c.key, Json()), c.stored) << c.name;
    }

    // A product made from the draft names its pictures and video the same way.
    const auto made = http.send("POST", draftPath, Json{{"name", "Lamp"}, {"video_url", "javascript:alert(1)"}}, owner);
    EXPECT_EQ(made.status, 422) << made.body.toStdString();
    // The name in the same body must not have turned the draft into a product either: the refusal
    // covers the whole request.
    EXPECT_EQ(document("pos_products", draft).value("status", Json()), "draft");
}

// The platform administrator keeps the brands; its files come with no store.
TEST_F(StoredAddresses, ABrandsPicturesAreUploadsAndItsWebsiteALink) {
    // Sent with the administrator's token and so tied to no store. The next upload is an equally
    // real file, but it came with a store and is refused as a brand's logo.
    const std::string own = uploaded(admin, QStringLiteral("notifications"));
    const std::string aStores = uploaded(owner);
    struct Case {
        const char *name;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"a script as logo", {{"name", "Evil One"}, {"logo_url", "javascript:alert(1)"}}, 422},
        {"a banner of another site", {{"name", "Evil Two"}, {"banner_url", "http://attacker.example/b.jpg"}}, 422},
        {"a script as website", {{"name", "Evil Three"}, {"website", "javascript:alert(1)"}}, 422},
        {"a store's upload as logo", {{"name", "Evil Four"}, {"logo_url", aStores}}, 422},
        {"an upload as logo and a website", {{"name", "Good One"}, {"logo_url", own}, {"website", "https://good.example"}}, 201},
    };
    for (const auto &c : cases) {
        const auto answer = http.send("POST", QStringLiteral("brands"), c.body, admin);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // Each row has a brand name of its own, so the count speaks for that row alone: one
        // document after a 201, none after a 422. Reusing a name would count the brand of an
        // earlier row.
        const auto named = standin.server().backend().documents().findBy(QStringLiteral("brands"), QStringLiteral("name"), c.body.at("name"));
        EXPECT_EQ(named.size(), c.status == 201 ? 1u : 0u) << c.name;
    }
    // A seeded brand keeps its picture through an edit that sends it back.
    const auto verified = standin.server().backend().documents().findBy(QStringLiteral("brands"), QStringLiteral("verification_status"), "verified");
    // The next line takes front(), which must not be called on an empty result.
    ASSERT_FALSE(verified.empty());
    const Json &brand = verified.front();
    // The stored logo is a path, so base goes in front to give the full address a client would
    // send. The picture is none of this test's uploads; it is accepted because the brand already
    // has it.
    const auto kept = http.send("PUT", QStringLiteral("brands/") + text(brand, "_id"),
                                Json{{"logo_url", base.toStdString() + brand.at("logo_url").get<std::string>()}, {"description", "Kept"}}, admin);
    EXPECT_EQ(kept.status, 200) << kept.body.toStdString();
}

TEST_F(StoredAddresses, ABannerThatLinksToAnAddressLinksToAWebPage) {
    // Sent as a multipart form because the banner carries its image with it. Both calls use the
    // same title, placement and valid JPEG, so the link alone decides between 422 and 201. The
    // link_type of url is what makes link_ref an address here.
    const auto send = [&](const QString &link) {
        return http.sendForm("POST", QStringLiteral("admin/banners"), admin,
                             formBody({{QStringLiteral("title"), QStringLiteral("Linked")},
                                       {QStringLiteral("link_type"), QStringLiteral("url")},
                                       {QStringLiteral("link_ref"), link},
                                       {QStringLiteral("placement"), QStringLiteral("homepage_hero")}},
                                      FormFile{QStringLiteral("image"), QStringLiteral("hero.jpg"), QStringLiteral("image/jpeg"),
                                               jpegBytes({16, 8}, Qt::blue)}));
    };
    const auto refused = send(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(refused.status, 422) << refused.body.toStdString();
    // Naming the field shows that the link caused the refusal and not the image or another part of
    // the form.
    EXPECT_TRUE(refused.message().contains(QStringLiteral("link_ref"))) << refused.message().toStdString();
    EXPECT_EQ(send(QStringLiteral("https://example.com/sale")).status, 201);
}

// The store's own pictures, a new user's profile photo and an order's shipping pictures go by the
// same rule: files sent for that store or account, or what the record shows already.
TEST_F(StoredAddresses, TheStoresPicturesTheProfilePhotoAndShippingPicturesAreUploadsToo) {
    const std::string own = uploaded(owner);
    const std::string theirs = uploaded(stranger);
    const QString store = QStringLiteral("stores/") + demo::storePhnomPenhId();
    const QString order = seed::orderSeedId(1, 1);
    // Written straight into the document store, so that the order is ready to be posted without
    // walking it through its earlier steps. The two shipping rows then turn on their pictures and
    // not on the order's state.
    standin.server().backend().documents().update(seed::kSaleOrders, order, {{"sale_order_status", "APPROVED"}});
    const QString move = QStringLiteral("sale-orders/") + order + QStringLiteral("/status");
    const Json profile = {{"first_name", "Sok"}, {"last_name", "Dara"}};
    // Copies the same first and last name into each body and adds the photo, so the profile rows
    // differ in nothing but the address under test.
    const auto withPhoto = [&](const Json &photo) {
        Json body = profile;
        body["profile_photo"] = photo;
        return body;
    };
    struct Case {
        const char *name;
        const char *method;
        QString path;
        Json body;
        int status;
        // The field a refusal has to name. Accepted rows leave it empty, as the check runs only
        // for 422.
        const char *entry;
    };
    // The refused shipping picture stands before the accepted one: a refusal must leave the order
    // where it was, or the same move to posted could not succeed in the last row. The rows are all
    // sent as the PP01 owner, so own and the other store's upload differ only in who sent the
    // file.
    const Case cases[] = {
        {"a script as the store's logo", "PATCH", store, {{"logo", "javascript:alert(1)"}}, 422, "logo"},
        {"a banner of another site", "PATCH", store, {{"banner_url", "http://attacker.example/b.jpg"}}, 422, "banner_url"},
        {"another store's upload as logo", "PATCH", store, {{"logo", theirs}}, 422, "logo"},
        {"an upload as the store's logo", "PATCH", store, {{"logo", own}}, 200, ""},
        {"a script as profile photo", "PATCH", QStringLiteral("my/profile"), withPhoto("javascript:alert(1)"), 422, "profile_photo"},
        {"a file never uploaded as profile photo", "PATCH", QStringLiteral("my/profile"), withPhoto("media/files/0123456789abcdef01234567.jpg"), 422, "profile_photo"},
        {"an upload as profile photo", "PATCH", QStringLiteral("my/profile"), withPhoto(own), 200, ""},
        {"a shipping picture of another site", "PATCH", move, {{"status", "posted"}, {"shipping_images", {"http://attacker.example/s.jpg"}}}, 422, "shipping_images"},
        {"an upload as shipping picture", "PATCH", move, {{"status", "posted"}, {"shipping_images", {own}}}, 200, ""},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (c.status == 422) EXPECT_TRUE(answer.message().contains(QLatin1String(c.entry))) << c.name << ": " << answer.message().toStdString();
    }
    const Json stored = document("stores", demo::storePhnomPenhId());
    const Json logo = stored.value("logo", Json());
    // Accepts the full address as well as the bare path, so this test does not settle which of the
    // two forms a store record keeps.
    EXPECT_TRUE(logo == own || logo == pathOf(own, base)) << stored.dump();
    const Json shipped = standin.server().backend().documents().get(seed::kSaleOrders, order).value_or(Json());
    // A missing field reads as null and fails here, before at() below would throw on it.
    ASSERT_TRUE(shipped.value("shipping_images", Json()).is_array());
    for (const auto &image : shipped.at("shipping_images")) EXPECT_NE(image, "http://attacker.example/s.jpg");
}

// The platform's own pictures and links: the customer app's update links and logo, a spin prize's
// picture, a broadcast's picture and links, and a store category's icon.
TEST_F(StoredAddresses, AppLinksPrizePicturesBroadcastsAndCategoryIconsGoByTheSameRule) {
    const std::string own = uploaded(admin, QStringLiteral("notifications"));
    const std::string aStores = uploaded(stranger);
    const QList<QPair<QByteArray, QByteArray>> device{{"X-Device-Id", "addresses"}};
    // Starts from a complete body and lays the given entries over it, the first argument at the
    // top level and the second inside version_config. For example, a call with {} and an
    // ios_store_url keeps platform, country and force_update and adds only that link, so a refusal
    // can be pinned on it. An empty {} adds nothing.
    const auto appConfig = [](const Json &top, const Json &version) {
        Json body = {{"platform", "mobile"}, {"country", "KH"}, {"app_type", "customer"}, {"location_default", "Phnom Penh"},
                     {"version_config", {{"force_update", false}}}};
        for (const auto &[key, value] : top.items()) body[key] = value;
        for (const auto &[key, value] : version.items()) body["version_config"][key] = value;
        return body;
    };
    // A prize belongs to a game, so one is made first and its id goes into each prize body. The
    // assertion is fatal because slice() reads that id from the answer.
    const auto game = http.send("POST", QStringLiteral("super-admin/spin/games"), Json{{"name", "Addresses"}}, admin, {}, device);
    ASSERT_EQ(game.status, 201) << game.body.toStdString();
    const auto slice = [&](const Json &image) {
        return Json{{"game_id", game.data().at("_id")}, {"label_en", "Prize"}, {"type", "coins"}, {"value", 5}, {"image", image}};
    };
    // Entries in extra are added to, or replace, those of a plain promotional broadcast, so each
    // row shows only what it tries out.
    const auto broadcast = [](const Json &extra) {
        Json body = {{"name", "Sale"}, {"category", "promotional"}, {"title", {{"en", "Sale"}, {"km", ""}}},
                     {"message", {{"en", "Now"}, {"km", ""}}}};
        for (const auto &[key, value] : extra.items()) body[key] = value;
        return body;
    };
    // An array with one button, whose link sits at action_buttons[0].deep_link. The row that uses
    // it with a script shows that the check reaches into the buttons and not just the broadcast's
    // own deep_link.
    const auto button = [](const char *link) {
        return Json::array({{{"id", "go"}, {"text", {{"en", "Go"}, {"km", ""}}}, {"deep_link", link}}});
    };
    struct Case {
        const char *name;
        // Kept per row because the category icon is sent by a store owner, while the other rows go
        // as the administrator.
        QString token;
        const char *method;
        QString path;
        Json body;
        int status;
        const char *entry;
        QString collection;  // where a refused write would have stored something
    };
    const QString templates = QStringLiteral("super-admin/notifications/templates");
    // Pictures have to be uploads, and an upload of the stranger's store is refused to the
    // administrator as well as to the PP01 owner. Links follow another rule: the update links are
    // web addresses, while a broadcast's deep_link may also be a destination inside the app, such
    // as flash_sale?id=9 in the last row.
    const Case cases[] = {
        {"a script as the Play Store link", admin, "PUT", "admin/app-config/", appConfig({}, {{"android_store_url", "javascript:alert(1)"}}), 422, "android_store_url", "app_configs"},
        {"a file of the machine as the App Store link", admin, "PUT", "admin/app-config/", appConfig({}, {{"ios_store_url", "file:///etc/passwd"}}), 422, "ios_store_url", "app_configs"},
        {"a script as the app's logo", admin, "PUT", "admin/app-config/", appConfig({{"logo_url", "javascript:alert(1)"}}, {}), 422, "logo_url", "app_configs"},
        {"a script as a prize picture", admin, "POST", "super-admin/spin/items", slice("javascript:alert(1)"), 422, "image", "spin_items"},
        {"a store's upload as a prize picture", admin, "POST", "super-admin/spin/items", slice(aStores), 422, "image", "spin_items"},
        {"a broadcast picture of another site", admin, "POST", templates, broadcast({{"image", "http://attacker.example/b.jpg"}}), 422, "image", "notification_templates"},
        {"a script as a broadcast's link", admin, "POST", templates, broadcast({{"deep_link", "javascript:alert(1)"}}), 422, "deep_link", "notification_templates"},
        {"a script behind a broadcast's button", admin, "POST", templates, broadcast({{"action_buttons", button("javascript:alert(1)")}}), 422, "deep_link", "notification_templates"},
        {"another store's upload as a category icon", owner, "POST", "categories", Json{{"name", "Lamps"}, {"icon_url", aStores}}, 422, "icon_url", "categories"},
        {"web links for the apps' updates and an uploaded logo", admin, "PUT", "admin/app-config/",
         appConfig({{"logo_url", own}}, {{"android_store_url", "https://play.example.com/a"}, {"ios_store_url", "https://apps.example.com/i"}}), 200, "", ""},
        {"an uploaded prize picture", admin, "POST", "super-admin/spin/items", slice(own), 201, "", ""},
        {"a broadcast with an uploaded picture, an app destination and a web link", admin, "POST", templates,
         broadcast({{"image", own}, {"deep_link", "flash_sale?id=9"}, {"action_buttons", button("https://example.com/sale")}}), 201, "", ""},
    };
    for (const auto &c : cases) {
        // Accepted rows name no collection and get 0, which is never compared because the loop
        // moves on before the count is used.
        const size_t before = c.collection.isEmpty() ? 0 : standin.server().backend().documents().all(c.collection).size();
        const auto answer = http.send(c.method, c.path, c.body, c.token, {}, device);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (c.status != 422) continue;
        EXPECT_TRUE(answer.message().contains(QLatin1String(c.entry))) << c.name << ": " << answer.message().toStdString();
        // The collection must be as large as before the request, so a create that answered 422
        // after storing its document would fail here.
        EXPECT_EQ(standin.server().backend().documents().all(c.collection).size(), before) << c.name;
    }
    const auto stored = standin.server().backend().documents().findBy(QStringLiteral("app_configs"), QStringLiteral("app_type"), "customer");
    // Four requests wrote the customer app's settings, three refused and one accepted, and
    // together they must leave a single document. The assertion is fatal because front() follows.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().at("version_config").value("android_store_url", Json()), "https://play.example.com/a");
}

} // namespace
