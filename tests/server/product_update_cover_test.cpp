#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// An edit's "image" names the cover among the images it keeps.
TEST(ProductUpdateCover, TheNamedImageBecomesTheOnlyCoverAndImageItsAddress) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString token = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString id = seed::posSeedId(1, seed::kPosProductKind, 1);
    auto &documents = standin.server().backend().documents();
    // Flag and address agree at the start: img-a is the only cover and "image" holds its address,
    // so a later difference comes from a PATCH.
    documents.update(QStringLiteral("pos_products"), id,
                     {{"images", Json::array({{{"image_id", "img-a"}, {"url", "https://cdn.test/a.jpg"}, {"is_cover", true}},
                                              {{"image_id", "img-b"}, {"url", "https://cdn.test/b.jpg"}, {"is_cover", false}},
                                              {{"image_id", "img-c"}, {"url", "https://cdn.test/c.jpg"}, {"is_cover", false}}})},
                      {"image", "https://cdn.test/a.jpg"}});
    // Fetches the document anew at each call and lists the ids of all images flagged as cover.
    // Comparing with a one-element list therefore shows both which image is the cover and that no
    // second one is.
    const auto covers = [&] {
        std::vector<std::string> out;
        const Json product = *documents.get(QStringLiteral("pos_products"), id);
        for (const auto &image : product.at("images"))
            if (image.value("is_cover", false)) out.push_back(image.value("image_id", std::string()));
        return out;
    };

    // By id, with the kept images in a new order (b dropped).
    auto answer = http.send("PATCH", QStringLiteral("products/") + id,
                            Json{{"images", Json::array({"img-c", "img-a"})}, {"image", "img-c"}}, token);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // img-a was kept and had been the cover, so its flag must be cleared when that of img-c is
    // set.
    EXPECT_EQ(covers(), std::vector<std::string>{"img-c"});
    // The request named an id, but the address is what gets stored: "img-c" becomes the url of
    // that image.
    EXPECT_EQ(documents.get(QStringLiteral("pos_products"), id)->value("image", Json()), "https://cdn.test/c.jpg");

    // By address, without a new image list.
    answer = http.send("PATCH", QStringLiteral("products/") + id, Json{{"image", "https://cdn.test/a.jpg"}}, token);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // The address is looked up among the images the first PATCH left, c and a.
    EXPECT_EQ(covers(), std::vector<std::string>{"img-a"});

    // A reference to no image changes no cover.
    answer = http.send("PATCH", QStringLiteral("products/") + id, Json{{"image", "img-gone"}}, token);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // The unknown reference is passed over with a 200, not refused.
    EXPECT_EQ(covers(), std::vector<std::string>{"img-a"});
}

} // namespace

namespace {

// A product's detail answer embeds the category and brand it names.
TEST(ProductDetailEmbeds, CategoryAndBrandComeWithTheProduct) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString token = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString id = seed::posSeedId(1, seed::kPosProductKind, 1);
    auto &documents = standin.server().backend().documents();
    // The logo is stored as a relative path, so the "http" check below shows that the answer
    // turned it into a full address.
    const Json brand = documents.create(QStringLiteral("brands"), {{"name", "Kampot Farms"}, {"logo_url", "media/kf.png"}});
    // A copy taken before the brand is set; it supplies the category id the answer is compared
    // with.
    const Json product = *documents.get(QStringLiteral("pos_products"), id);
    documents.update(QStringLiteral("pos_products"), id, {{"brand_id", brand["_id"]}});

    const auto answer = http.send("GET", QStringLiteral("products/detail?id=") + id, Json(), token);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const Json shown = answer.data();
    EXPECT_EQ(shown["primary_category"]["_id"], product["primary_category_id"]);
    EXPECT_FALSE(shown["primary_category"].value("name", std::string()).empty());
    EXPECT_EQ(shown["brand"]["name"], "Kampot Farms");
    EXPECT_TRUE(QString::fromStdString(shown["brand"]["logo"].get<std::string>()).startsWith(QStringLiteral("http")));
}

} // namespace
