#include "standin_http.h"

#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QHttpMultiPart>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// A banner form sent as the client would, with the image part when `image` is not empty.
HttpAnswer bannerRouteForm(StandinHttp &http, const QByteArray &method, const QString &path, const QString &token,
                           const QList<QPair<QString, QString>> &fields, const QByteArray &image) {
    // Allocated on the heap because Qt reads the parts while the upload runs, which goes on after
    // this function has handed them over.
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // An empty image leaves the part out altogether. The "no image" case and the PATCH calls
    // depend on that.
    if (!image.isEmpty()) {
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"image\"; filename=\"b.jpg\""));
        // The part claims to be a JPEG whatever the bytes are, so the "plain text" case can be
        // refused only by looking at the content.
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
        file.setBody(image);
        parts->append(file);
    }
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        parts->append(part);
    }
    return http.sendForm(method, path, token, parts);
}

TEST(BannerRoutes, WritesRefuseWhatARealServerWouldAndKeepWhatTheyTake) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QByteArray jpeg = jpegBytes({60, 20}, Qt::darkBlue);
    // The form names no platform and gives a start without a time zone; the answer to the creation
    // is checked for both.
    const QList<QPair<QString, QString>> valid{
        {"title", "Rainy Season"}, {"link_type", "url"}, {"placement", "homepage_hero"}, {"is_active", "false"},
        {"starts_at", "2025-06-01T00:00:00"}};
    // Works on a copy, so `valid` stays whole for the other cases and for the creation further
    // down.
    auto without = [&valid](const QString &key) {
        auto fields = valid;
        fields.removeIf([&key](const auto &f) { return f.first == key; });
        return fields;
    };
    // Changes only a key that is already there. With any other key the form comes back valid and
    // would be accepted.
    auto replaced = [&valid](const QString &key, const QString &value) {
        auto fields = valid;
        for (auto &f : fields)
            if (f.first == key) f.second = value;
        return fields;
    };
    struct Refusal {
        const char *why;
        QString token;
        QList<QPair<QString, QString>> fields;
        QByteArray image;
        int status;
    };
    // The owner sends the complete valid form, so 403 is about the role. The other rows use the
    // admin's token, so 422 is about the form. The blank title is two spaces, which must count as
    // no title.
    const Refusal refusals[] = {
        {"a store owner", owner, valid, jpeg, 403},
        {"no image", admin, valid, {}, 422},
        {"an image that is no picture", admin, valid, "plain text", 422},
        {"no title", admin, without("title"), jpeg, 422},
        {"a blank title", admin, replaced("title", "  "), jpeg, 422},
        {"no placement", admin, without("placement"), jpeg, 422},
        {"an older placement word", admin, replaced("placement", "checkout"), jpeg, 422},
        {"an unknown link type", admin, replaced("link_type", "page"), jpeg, 422},
        {"a flag that is not true or false", admin, replaced("is_active", "yes"), jpeg, 422},
        {"a start that is no date", admin, replaced("starts_at", "June"), jpeg, 422},
    };
    for (const auto &r : refusals)
        EXPECT_EQ(bannerRouteForm(http, "POST", QStringLiteral("admin/banners"), r.token, r.fields, r.image).status, r.status) << r.why;
    // JSON is not a banner form.
    EXPECT_EQ(http.send("POST", QStringLiteral("admin/banners"), Json{{"title", "x"}}, admin).status, 415);

    const auto created = bannerRouteForm(http, "POST", QStringLiteral("admin/banners"), admin, valid, jpeg);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    // The form carried the text "false"; the answer must hold a JSON boolean.
    EXPECT_EQ(created.data().at("is_active"), false);
    EXPECT_EQ(created.data().at("starts_at"), "2025-06-01T00:00:00.000Z");  // no zone: UTC
    // A field that was not given is answered as null. If the key were missing, at() would throw.
    EXPECT_EQ(created.data().at("platform"), nullptr);
    const QString id = text(created.data(), "_id");
    const QString image = text(created.data(), "image_url");
    // The picture is served from the server's own media path, so the upload was stored and given
    // an address there.
    EXPECT_TRUE(image.startsWith(standin.baseUrl().toString() + "media/files/")) << image.toStdString();

    // A change keeps what it does not name; the owner can neither change nor delete.
    const auto changed = bannerRouteForm(http, "PATCH", "admin/banners/" + id, admin, {{"platform", "ios"}}, {});
    ASSERT_EQ(changed.status, 200);
    EXPECT_EQ(changed.data().at("platform"), "ios");
    EXPECT_EQ(text(changed.data(), "image_url"), image);
    EXPECT_EQ(text(changed.data(), "title"), "Rainy Season");
    // The owner's attempts come before the admin's delete, while the banner exists, so 403 cannot
    // be mistaken for a missing banner.
    EXPECT_EQ(bannerRouteForm(http, "PATCH", "admin/banners/" + id, owner, {{"platform", "web"}}, {}).status, 403);
    EXPECT_EQ(http.send("DELETE", "admin/banners/" + id, std::nullopt, owner).status, 403);
    EXPECT_EQ(http.send("DELETE", "admin/banners/" + id, std::nullopt, admin).status, 200);
    // Deleting again gives 404 and not a second success, and a change to the deleted banner gives
    // the same.
    EXPECT_EQ(http.send("DELETE", "admin/banners/" + id, std::nullopt, admin).status, 404);
    EXPECT_EQ(bannerRouteForm(http, "PATCH", "admin/banners/" + id, admin, {{"platform", "web"}}, {}).status, 404);
}

} // namespace
