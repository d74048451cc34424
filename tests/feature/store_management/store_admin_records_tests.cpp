/*
 * Checks how the JSON of the store administration turns into records for stores, users, staff,
 * roles and permissions. Each test hands literal JSON to a parsing function and compares the
 * fields, with no repository or server involved. Together they fix which odd input gets a
 * fallback, which is skipped and which throws JsonReadError.
 */
#include "feature/store_management/data/store_admin_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace store_management;

namespace store_admin_records_tests {

Json parsed(const char *text) { return Json::parse(text); }

// Keeps the order of the items, so comparing the ids checks their order too.
QStringList idsOf(const QList<StorePermissionItem> &items) {
    QStringList ids;
    for (const auto &item : items) ids << item.id;
    return ids;
}

} // namespace store_admin_records_tests

using namespace store_admin_records_tests;

TEST(StoreAdminRecords, StoreRowsTakeTextFormsFallbacksAndOnlyTextDates) {
    // The numeric id becomes text, and the status, absent here, falls back to "active".
    const auto store = adminStoreFromJson(parsed(R"({"_id": 7, "name": "Kep", "email": "k@x", "created_at": "2026-03-01T10:00:00Z"})"));
    EXPECT_EQ(store.id, "7");
    EXPECT_EQ(store.status, "active");
    EXPECT_EQ(store.contactEmail, "k@x");
    ASSERT_TRUE(store.createdAt);
    EXPECT_EQ(store.createdAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // A number or unreadable text leaves the date empty instead of throwing.
    for (const char *created : {R"({"created_at": 1767225600000})", R"({"created_at": "yesterday"})"})
        EXPECT_FALSE(adminStoreFromJson(parsed(created)).createdAt) << created;
}

TEST(StoreAdminRecords, DisplayNamesFollowTheOneRule) {
    struct Case {
        const char *row;
        const char *name;
        std::optional<QString> userId;
    };
    // The name parts come first, then user_name, then email, then "Unknown". A first name of
    // blanks counts as missing, so the second row falls through to "dara". A user that is no
    // object gives no name.
    const Case cases[] = {
        {R"({"user": {"_id": "u1", "first_name": "Sokha", "last_name": ""}})", "Sokha", QStringLiteral("u1")},
        {R"({"user": {"first_name": " ", "user_name": "dara"}, "user_id": "u2"})", "dara", QStringLiteral("u2")},
        {R"({"user": {"email": "e@x"}})", "e@x", std::nullopt},
        {R"({"user": "u3", "user_id": "u3"})", "Unknown", QStringLiteral("u3")},
        {R"({"user": ["x"]})", "Unknown", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto row = adminStoreUserFromJson(parsed(c.row));
        EXPECT_EQ(row.displayName, c.name) << c.row;
        EXPECT_EQ(row.userId, c.userId) << c.row;
        EXPECT_EQ(row.accessLevel, "staff");
    }
    // Here the name fields lie on the row itself. The plain text under "role" is not taken as the
    // role's name.
    const auto staff = storeStaffUserFromJson(parsed(R"({"id": "s1", "last_name": "Keo", "role": "r", "role_id": "r9"})"));
    EXPECT_EQ(staff.id, "s1");
    EXPECT_EQ(staff.displayName, "Keo");
    EXPECT_EQ(staff.roleId, "r9");
    EXPECT_FALSE(staff.roleName);
}

TEST(StoreAdminRecords, RoleCountsAreNumbersAndTheFlagABoolean) {
    const auto role = adminStoreRoleFromJson(parsed(R"({"_id": "r", "permission_count": 3.7, "is_provisioned_admin": true})"));
    // The fraction is cut off; rounding 3.7 would give 4.
    EXPECT_EQ(role.permissionCount, 3);
    EXPECT_TRUE(role.isProvisionedAdmin);
    EXPECT_EQ(adminStoreRoleFromJson(parsed(R"({"id": "a", "_id": "b"})")).id, "a");
    // Unlike ids, these fields are not converted: the text "3" is no count and 1 is no boolean,
    // and both throw.
    EXPECT_THROW(adminStoreRoleFromJson(parsed(R"({"permission_count": "3"})")), JsonReadError);
    EXPECT_THROW(adminStoreRoleFromJson(parsed(R"({"is_provisioned_admin": 1})")), JsonReadError);
}

TEST(StoreAdminRecords, EveryCatalogueShapeGivesTheSameItems) {
    // The trailing string is no object and is dropped, hence the single expected item.
    const char *flat = R"([{"_id": "aaaaaaaaaaaaaaaaaaaaaaa1", "permission": "product.item.read", "module": "product",
                            "resource": "item", "action": "read"}, "skipped"])";
    // The entry itself names neither module nor resource, so it equals the flat item only if both
    // are filled in from the levels around it.
    const char *grouped = R"({"groups": [{"module": "product", "resources": [{"resource": "item", "permissions":
                               [{"_id": "aaaaaaaaaaaaaaaaaaaaaaa1", "permission": "product.item.read", "action": "read"}]}]}]})";
    const QString wrapped[] = {
        QString::fromUtf8(flat),
        QStringLiteral(R"({"permissions": %1})").arg(QString::fromUtf8(flat)),
        QStringLiteral(R"({"data": %1})").arg(QString::fromUtf8(flat)),
        QString::fromUtf8(grouped),
        QStringLiteral(R"({"permission_catalog": %1})").arg(QString::fromUtf8(grouped)),
    };
    const auto expected = parseStorePermissionCatalog(parsed(flat));
    ASSERT_EQ(expected.size(), 1);
    EXPECT_EQ(expected.first().module, "product");
    for (const auto &shape : wrapped)
        EXPECT_EQ(parseStorePermissionCatalog(Json::parse(shape.toStdString())), expected) << shape.toStdString();
    // An unreadable shape gives an empty catalogue, not an exception.
    for (const char *unreadable : {R"("text")", R"({"groups": "x"})", R"({"data": {"x": 1}})", "null"})
        EXPECT_TRUE(parseStorePermissionCatalog(parsed(unreadable)).isEmpty()) << unreadable;
}

TEST(StoreAdminRecords, GroupedEntriesKeepObjectIdsElseTakeTheirKey) {
    const auto items = parseStorePermissionCatalog(parsed(R"({"groups": [{"module": "m", "resources": [
        {"resource": "r", "permissions": [
            {"_id": "ABCDEFabcdef012345678901", "permission": "m.r.read"},
            {"_id": "legacy-1", "permission": "m.r.create"},
            {"id": "keep-me", "permission": "m.r.update"},
            {"permission": ""},
            {"module": null, "permission": "m.r.delete"}]},
        {"resource": "skipped", "permissions": "none"}]}]})"));
    // The 24 hex digits are kept, but "legacy-1" under "_id" gives way to the permission key. A
    // value under "id" stays even without that form, and an empty key gives an empty id. The
    // resource whose permissions are a text adds nothing.
    EXPECT_EQ(idsOf(items), (QStringList{"ABCDEFabcdef012345678901", "m.r.create", "keep-me", "", "m.r.delete"}));
    EXPECT_EQ(items.at(0).resource, "r");
    EXPECT_EQ(items.at(4).module, "");  // a key that is present keeps its own value, null too
    struct Case {
        std::optional<QString> text;
        bool accepted;
    };
    // 24 hex digits are required and blanks around them are ignored: 23 digits fail, and so does a
    // "g" among 24 characters.
    const Case ids[] = {{QStringLiteral(" abcdefabcdefabcdefabcdef "), true}, {QStringLiteral("abcdefabcdefabcdefabcde"), false},
                        {QStringLiteral("abcdefabcdefabcdefabcdeg"), false}, {std::nullopt, false}};
    for (const auto &c : ids) EXPECT_EQ(isMongoId(c.text), c.accepted) << c.text.value_or("none").toStdString();
}

TEST(StoreAdminRecords, AccessMetaFindsTheCatalogueAnywhere) {
    const auto meta = storeAccessMetaFromJson(parsed(R"({"roles": [{"_id": "r1", "name": "Owner"}, 3],
        "groups": [{"module": "m", "resources": [{"resource": "r", "permissions": [{"permission": "m.r.read"}]}]}]})"));
    // The stray 3 in the list is skipped.
    ASSERT_EQ(meta.roles.size(), 1);
    EXPECT_EQ(idsOf(meta.permissions), QStringList{"m.r.read"});
    EXPECT_TRUE(storeAccessMetaFromJson(parsed(R"({"permissions": []})")).roles.isEmpty());
}
