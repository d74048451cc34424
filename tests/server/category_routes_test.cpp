#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/category_seed.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkReply>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The store's own categories and the platform's, over the wire: the owner of PP01 holds
// ("category", "manage"), the manager of BB01 does not.
struct CategoryRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString root = seed::posSeedId(1, seed::kPosCategoryKind, 1);
    const QString coffee = seed::storeChildCategorySeedId(1, 1);
    const QString icedCoffee = seed::storeChildCategorySeedId(1, 2);

    HttpAnswer list(const QList<QPair<QString, QString>> &items, const QString &token = {}) {
        QUrlQuery query;
        query.setQueryItems(items);
        return http.send("GET", QStringLiteral("categories"), std::nullopt, token.isEmpty() ? owner : token, query);
    }
    static QStringList names(const HttpAnswer &answer) {
        QStringList out;
        for (const auto &row : answer.data()) out << text(row, "name");
        return out;
    }
    HttpAnswer multipart(const QByteArray &method, const QString &path, const QList<QPair<QString, QString>> &fields,
                         const QByteArray &icon) {
        return http.sendForm(method, path, owner,
                             formBody(fields, FormFile{QStringLiteral("icon"), QStringLiteral("icon.jpg"),
                                                       QStringLiteral("application/octet-stream"), icon}));
    }
};

TEST_F(CategoryRoutes, ListsTheStoresTreeOrThePlatformsWithEveryFilter) {
    const auto own = list({{"limit", "100"}});
    ASSERT_EQ(own.status, 200) << own.body.toStdString();
    const Json *iced = nullptr;
    for (const auto &row : own.data()) {
        EXPECT_EQ(text(row, "category_type"), "store");
        EXPECT_TRUE(row.contains("created_at") && row.contains("level") && row.contains("ancestors"));
        if (text(row, "_id") == icedCoffee) iced = &row;
    }
    ASSERT_NE(iced, nullptr);
    EXPECT_EQ(iced->at("level"), 2);
    EXPECT_EQ(iced->at("ancestors"), (Json{root.toStdString(), coffee.toStdString()}));

    const auto platform = list({{"category_type", "platform"}, {"limit", "100"}});
    ASSERT_EQ(platform.status, 200);
    EXPECT_GE(platform.data().size(), 45u);
    int deepest = 0;
    for (const auto &row : platform.data()) deepest = std::max(deepest, row.value("level", 0));
    EXPECT_EQ(deepest, 2);

    EXPECT_EQ(names(list({{"name", "COFF"}, {"sort_by", "name"}, {"sort_order", "asc"}})), (QStringList{"Coffee", "Iced Coffee"}));
    EXPECT_EQ(names(list({{"status", "inactive"}})), QStringList{"Seasonal Drinks"});
    const auto leaves = list({{"is_leaf", "false"}, {"limit", "100"}});
    EXPECT_EQ(names(leaves).size(), 2);  // the first category and Coffee
    const auto paged = list({{"page", "2"}, {"limit", "3"}, {"sort_by", "sort_order"}, {"sort_order", "asc"}});
    EXPECT_EQ(paged.data().size(), 3u);

    for (const auto &bad : QList<QPair<QString, QString>>{{"category_type", "Platform"}, {"status", "gone"},
                                                          {"sort_by", "price"}, {"sort_order", "up"}, {"is_leaf", "yes"}})
        EXPECT_EQ(list({bad}).status, 422) << bad.first.toStdString();
    EXPECT_EQ(list({{"store_id", demo::storeSiemReapId()}}).status, 403);
}

// The product's picker lists active leaves only: a search finds them by part of their own name or
// of a name on their path, in any case and in Khmer, and never offers an inner or inactive one.
TEST_F(CategoryRoutes, ANameSearchFindsWhatThePickerListsByAnyNameOnItsPathInEitherLanguage) {
    const auto create = [this](const char *name, const QString &parent, const char *status) {
        Json body{{"name", name}, {"status", status}};
        if (!parent.isEmpty()) body["parent_category_id"] = parent.toStdString();
        const auto made = http.send("POST", QStringLiteral("categories"), body, owner);
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        return text(made.data(), "_id");
    };
    const QString drinks = create("ភេសជ្ជៈ", {}, "active");
    create("តែ\u200Bបៃតង", drinks, "active");  // stored with the zero-width space Khmer text often holds
    create("កាហ្វេ", drinks, "inactive");

    const auto pickerList = [this](const char *name, bool platform) {
        QList<QPair<QString, QString>> query{{"name", QString::fromUtf8(name)}, {"is_leaf", "true"}, {"status", "active"},
                                             {"limit", "100"}, {"sort_by", "name"}, {"sort_order", "asc"}};
        if (platform) query.append(qMakePair(QStringLiteral("category_type"), QStringLiteral("platform")));
        return list(query);
    };
    const struct {
        const char *typed;
        bool platform;
        QStringList found;
    } cases[] = {
        {"Bev", false, {"Iced Coffee"}},  // under Beverages › Coffee; neither of them is a leaf
        {"Bev", true, {"Coffee", "Juice", "Tea"}},
        {"bEVER", true, {"Coffee", "Juice", "Tea"}},
        {"verag", true, {"Coffee", "Juice", "Tea"}},
        {"  Jui ", true, {"Juice"}},
        {"Seasonal", false, {}},  // an inactive leaf and an inactive root
        {"Seasonal", true, {}},
        {"ភេស", false, {"តែ\u200Bបៃតង"}},
        {"តែបៃ", false, {"តែ\u200Bបៃតង"}},
        {"ហ្វេ", false, {}},
        {"Bevx", true, {}},
    };
    for (const auto &c : cases) {
        const auto answer = pickerList(c.typed, c.platform);
        ASSERT_EQ(answer.status, 200) << c.typed;
        EXPECT_EQ(names(answer), c.found) << c.typed << (c.platform ? " (platform)" : "");
        EXPECT_EQ(answer.json.at("meta").value("total", -1), c.found.size()) << c.typed;
    }
    // Each row carries the path it is found by, root first.
    const auto iced = pickerList("Bev", false);
    ASSERT_EQ(iced.data().size(), 1u);
    EXPECT_EQ(iced.data().at(0).at("ancestor_names"), Json::array({"Beverages", "Coffee"}));
    EXPECT_EQ(pickerList("Bev", true).data().at(0).at("ancestor_names"), Json::array({"Food & Drinks", "Beverages"}));
    EXPECT_EQ(pickerList("ភេស", false).data().at(0).at("ancestor_names"), Json::array({"ភេសជ្ជៈ"}));
    // Without the leaf filter the named category itself is found as well.
    EXPECT_EQ(names(list({{"name", "ភេស"}, {"sort_by", "name"}, {"sort_order", "asc"}})),
              (QStringList{"កាហ្វេ", "តែ\u200Bបៃតង", "ភេសជ្ជៈ"}));
}

TEST_F(CategoryRoutes, WritesNeedTheManageRightAndRefuseWhatARealServerRefuses) {
    const QString manager = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    EXPECT_EQ(http.send("POST", QStringLiteral("categories"), Json{{"name", "Tools"}}, manager).status, 403);
    const QString managersOwn = seed::posSeedId(3, seed::kPosCategoryKind, 1);
    EXPECT_EQ(http.send("PUT", "categories/" + managersOwn, Json{{"name", "Renamed"}}, manager).status, 403);

    struct Case {
        const char *name;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"a blank name", {{"name", "   "}}, 422},
        {"no name", {{"description", "x"}}, 422},
        {"an unknown status", {{"name", "A"}, {"status", "archived"}}, 422},
        {"an unknown tax class", {{"name", "A"}, {"tax_class", "luxury"}}, 422},
        {"a negative sort order", {{"name", "A"}, {"sort_order", -1}}, 422},
        {"a commission above 100", {{"name", "A"}, {"commission_rate", 120.5}}, 422},
        {"a flag as text", {{"name", "A"}, {"is_featured", "yes"}}, 422},
        {"a platform category", {{"name", "A"}, {"category_type", "platform"}}, 403},
        {"another store's parent", {{"name", "A"}, {"parent_category_id", seed::posSeedId(2, seed::kPosCategoryKind, 1).toStdString()}}, 422},
        {"under a platform category", {{"name", "A"}, {"parent_category_id", seed::platformCategorySeedId(2).toStdString()}}, 201},
        {"a plain store category", {{"name", "Tools"}, {"status", "inactive"}}, 201},
        {"a script for an icon", {{"name", "A"}, {"icon_url", "javascript:alert(1)"}}, 422},
        {"a file path for an icon", {{"name", "A"}, {"icon_url", "/etc/passwd"}}, 422},
        {"a data address for a banner", {{"name", "A"}, {"banner_url", "data:text/html,<b>x</b>"}}, 422},
        {"a colour that is no colour", {{"name", "A"}, {"color", "zzz"}}, 422},
        {"an icon on the web and a colour", {{"name", "Web"}, {"icon_url", "https://cdn.example/i.png"}, {"color", "#00ff00"}}, 201},
    };
    for (const auto &c : cases) {
        const auto answer = http.send("POST", QStringLiteral("categories"), c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (answer.status == 201) {
            EXPECT_EQ(text(answer.data(), "category_type"), "store") << c.name;
            EXPECT_TRUE(answer.data().at("is_leaf").get<bool>()) << c.name;
        }
    }
    // The platform's own form: a colour "zzz" is refused there too, and nothing is stored.
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const auto platformBefore = http.send("GET", QStringLiteral("super-admin/categories"), std::nullopt, admin);
    const auto zzz = http.send("POST", QStringLiteral("super-admin/categories"), Json{{"name", "Zed"}, {"color", "zzz"}}, admin);
    EXPECT_EQ(zzz.status, 422) << zzz.body.toStdString();
    EXPECT_EQ(zzz.message(), QStringLiteral("color must be a colour like #FFB300"));
    EXPECT_EQ(http.send("GET", QStringLiteral("super-admin/categories"), std::nullopt, admin).json.at("meta"), platformBefore.json.at("meta"));
    const auto placed = http.send("POST", QStringLiteral("categories"),
                                  Json{{"name", "Espresso"}, {"parent_category_id", icedCoffee.toStdString()}}, owner);
    ASSERT_EQ(placed.status, 201);
    EXPECT_EQ(placed.data().at("level"), 3);
    EXPECT_EQ(placed.data().at("ancestors").size(), 3u);
}

TEST_F(CategoryRoutes, AMoveKeepsTheTreeWholeAndRefusesALoop) {
    EXPECT_EQ(http.send("PUT", "categories/" + coffee, Json{{"parent_category_id", coffee.toStdString()}}, owner).status, 422);
    EXPECT_EQ(http.send("PUT", "categories/" + coffee, Json{{"parent_category_id", icedCoffee.toStdString()}}, owner).status, 422);
    EXPECT_EQ(http.send("PUT", "categories/" + coffee, Json{{"category_type", "platform"}}, owner).status, 422);
    EXPECT_EQ(http.send("PUT", "categories/" + seed::platformCategorySeedId(1), Json{{"name", "Mine"}}, owner).status, 403);

    const auto moved = http.send("PUT", "categories/" + coffee, Json{{"parent_category_id", nullptr}, {"name", "Coffee Bar"}}, owner);
    ASSERT_EQ(moved.status, 200) << moved.body.toStdString();
    EXPECT_EQ(moved.data().at("level"), 0);
    const auto child = http.send("GET", "categories/" + icedCoffee, std::nullopt, owner);
    ASSERT_EQ(child.status, 200);
    EXPECT_EQ(child.data().at("level"), 1);
    EXPECT_EQ(child.data().at("ancestors"), Json::array({coffee.toStdString()}));
    // A field left out of an update keeps its value.
    EXPECT_EQ(text(child.data(), "name"), "Iced Coffee");
    EXPECT_EQ(http.send("GET", "categories/" + seed::posSeedId(2, seed::kPosCategoryKind, 1), std::nullopt, owner).status, 404);
    EXPECT_EQ(http.send("GET", "categories/" + seed::platformCategorySeedId(3), std::nullopt, owner).status, 200);
}

TEST_F(CategoryRoutes, AMultipartWriteStoresTheIconAndServesItBack) {
    const QByteArray icon = jpegBytes({24, 24}, Qt::darkCyan);
    const auto created = multipart("POST", QStringLiteral("categories"),
                                   {{"name", "Snacks"}, {"sort_order", "4"}, {"is_featured", "true"}, {"status", "active"}}, icon);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    EXPECT_EQ(created.data().at("sort_order"), 4);
    EXPECT_EQ(created.data().at("is_featured"), true);
    const QString url = text(created.data(), "icon_url");
    ASSERT_TRUE(url.startsWith(standin.baseUrl().toString())) << url.toStdString();
    const auto served = http.send("GET", url.mid(standin.baseUrl().toString().size()), std::nullopt, QString());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, icon);

    const auto notImage = multipart("PUT", "categories/" + text(created.data(), "_id"), {{"name", "Snacks"}}, "plain text");
    EXPECT_EQ(notImage.status, 422);
    const auto badFlag = multipart("PUT", "categories/" + text(created.data(), "_id"), {{"is_featured", "maybe"}}, icon);
    EXPECT_EQ(badFlag.status, 422);
}

} // namespace
