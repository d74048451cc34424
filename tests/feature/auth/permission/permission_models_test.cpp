/*
 * Checks how permission and catalogue JSON is read into models, turned into entities and written
 * back, with no server involved. perm() supplies a minimal valid permission that cases adjust, and
 * the fallbacks for key, id and effective role are observed on the resulting entities. Malformed
 * catalogues must already fail while being read, with JsonReadError.
 */
#include "core/errors/app_exception.h"
#include "feature/permission/data/permission_models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace permission;

namespace {

// Keys in extra replace or extend the base, so {{"action", "manage"}} gives sales, order, manage.
// A null value is written as well, which makes a key present but null instead of absent.
Json perm(Json extra) {
    Json p{{"module", "sales"}, {"resource", "order"}, {"action", "view"}};
    for (auto &item : extra.items()) p[item.key()] = item.value();
    return p;
}

// key and id are the values expected on the entity after json has been read.
struct KeyCase {
    const char *name;
    Json json;
    const char *key;
    const char *id;
};

class PermissionKeyAndId : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PermissionKeyAndId, FallsBackToDottedTriple) {
    const auto entity = permissionModelFromJson(GetParam().json).toEntity();
    EXPECT_EQ(entity.permission, QString::fromUtf8(GetParam().key));
    EXPECT_EQ(entity.id, QString::fromUtf8(GetParam().id));
}

// Absent, null and blank count alike. A blank key "   " becomes "sales.order.view", and a missing
// id then takes that same text; with key "order.view" an empty id becomes "order.view". Outer
// spaces are cut, so " p1 " gives "p1".
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionKeyAndId,
    ::testing::Values(KeyCase{"bare", perm(Json::object()), "sales.order.view", "sales.order.view"},
                      KeyCase{"blankKeyNoId", perm({{"permission", "   "}}), "sales.order.view", "sales.order.view"},
                      KeyCase{"trimmedKeyAndId", perm({{"permission", " order.view "}, {"_id", " p1 "}}),
                              "order.view", "p1"},
                      KeyCase{"blankIdUsesKey", perm({{"permission", "order.view"}, {"_id", ""}}), "order.view",
                              "order.view"},
                      KeyCase{"nullsUseTriple", perm({{"permission", nullptr}, {"_id", nullptr}}),
                              "sales.order.view", "sales.order.view"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionModels, CopiesFieldsUntrimmedAndRoundTrips) {
    // The leading space in the action is deliberate: unlike key and id, the action must come
    // through untrimmed.
    const auto json = perm({{"action", " view"}, {"description", "See orders"}, {"_id", "p1"}});
    const auto model = permissionModelFromJson(json);
    EXPECT_EQ(model.toEntity().action, QStringLiteral(" view"));
    EXPECT_EQ(model.toEntity().description, QStringLiteral("See orders"));
    // Compares models and not JSON text, so toJson may write a different layout as long as it
    // reads back equal.
    EXPECT_EQ(permissionModelFromJson(toJson(model)), model);

    // Fills both the role's own permissions and the top-level list, so the round trip would show
    // the loss of either.
    const Json catalog{{"roles", Json::array({Json{{"_id", "r1"}, {"name", "Cashier"}, {"code", "cashier"},
                                                   {"permissions", Json::array({json})}}})},
                       {"permissions", Json::array({perm(Json::object())})}};
    const auto catalogModel = rolePermissionCatalogModelFromJson(catalog);
    EXPECT_EQ(rolePermissionCatalogModelFromJson(toJson(catalogModel)), catalogModel);
}

TEST(PermissionModels, CatalogueAppendsEffectiveRoleOnlyWhenItHasPermissions) {
    // The role has no "permissions" key, which must read as an empty list and not as an error.
    const Json roles = Json::array({Json{{"_id", "r1"}, {"name", "Cashier"}, {"code", "cashier"}}});

    const auto withoutEffective = rolePermissionCatalogModelFromJson(Json{{"roles", roles}}).toEntity();
    ASSERT_EQ(withoutEffective.roles.size(), 1);
    EXPECT_TRUE(withoutEffective.roles[0].permissions.isEmpty());
    // An empty top-level array behaves like a missing one: only r1 remains, with no effective role
    // added.
    EXPECT_EQ(rolePermissionCatalogModelFromJson(Json{{"roles", roles}, {"permissions", Json::array()}})
                  .toEntity()
                  .roles.size(),
              1);

    const auto withEffective =
        rolePermissionCatalogModelFromJson(
            Json{{"roles", roles}, {"permissions", Json::array({perm(Json::object()), perm({{"action", "manage"}})})}})
            .toEntity();
    // One role from the input plus the appended effective role, which comes last.
    ASSERT_EQ(withEffective.roles.size(), 2);
    const auto &effective = withEffective.roles[1];
    EXPECT_EQ(effective.id, QStringLiteral("__effective__"));
    EXPECT_EQ(effective.name, QStringLiteral("__effective__"));
    EXPECT_EQ(effective.code, QStringLiteral("__effective__"));
    EXPECT_EQ(effective.description, std::nullopt);
    // r1 contributes nothing, so both entries come from the effective role, and they keep their
    // input order: view, then manage.
    ASSERT_EQ(withEffective.allPermissions().size(), 2);
    EXPECT_EQ(withEffective.allPermissions()[1].action, QStringLiteral("manage"));
}

TEST(PermissionModels, RejectsMalformedCatalogues) {
    EXPECT_THROW(rolePermissionCatalogModelFromJson(Json::object()), JsonReadError);
    EXPECT_THROW(rolePermissionCatalogModelFromJson(Json{{"roles", "all"}}), JsonReadError);
    // The empty roles array is valid, so the error comes from the permission, which lacks
    // "resource".
    EXPECT_THROW(rolePermissionCatalogModelFromJson(
                     Json{{"roles", Json::array()}, {"permissions", Json::array({Json{{"module", "m"}, {"action", "a"}}})}}),
                 JsonReadError);
    // "code" is missing here, and unlike "permissions" it has no fallback.
    EXPECT_THROW(rolePermissionCatalogModelFromJson(Json{{"roles", Json::array({Json{{"_id", "r1"}, {"name", "n"}}})}}),
                 JsonReadError);
}

} // namespace
