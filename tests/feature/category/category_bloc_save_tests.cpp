/*
 * Checks how CategoryBloc saves: what a create or update sends, how the form status moves, and
 * what happens to the list afterwards. Each test adds an event and waits for the form status to
 * leave loading, then reads the recorded POST or PUT. After a successful save the bloc loads the
 * list again, so settled() comes before the list is examined. A refused update leaves the list as
 * it was.
 */
#include "feature/category/category_bloc_fixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace category;
using namespace category_testing;
using testing_support::waitUntil;

namespace {

TEST_F(CategoryBlocTest, CreateWithANameSendsThatJsonThenReloadsTheDefaultQuery) {
    // A search is put in force first; otherwise a reload of the current query and one of the
    // default query would look the same.
    CategoryListQuery search;
    search.name = QStringLiteral("zzz");
    bloc->add(FetchCategories{search, false});
    ASSERT_TRUE(settled());
    standin.clearRequests();
    seen.clear();

    CategoryCreateRequest request;
    request.name = QStringLiteral("Herbal Tea");
    bloc->add(CreateCategory{request});
    // Loading has to be announced within add() itself. If it were not, the wait below would pass
    // at once on the status from before the save.
    EXPECT_EQ(bloc->state().formStatus, CategoryStatus::loading);
    ASSERT_TRUE(waitUntil([this] { return bloc->state().formStatus != CategoryStatus::loading; }));
    ASSERT_EQ(bloc->state().formStatus, CategoryStatus::success) << bloc->state().errorMessage.value_or("").toStdString();
    ASSERT_TRUE(settled());

    const auto posts = categoryCalls(QStringLiteral("POST"));
    ASSERT_EQ(posts.size(), 1);
    // Only the start is compared, so parameters after the media type are allowed.
    EXPECT_TRUE(posts.first().headers.value("content-type").startsWith("application/json"));
    // The whole object is compared, so an extra or missing key fails. Only the name was set: the
    // other values are the request's defaults, and the unset description is left out entirely.
    EXPECT_EQ(Json::parse(posts.first().body.toStdString()),
              (Json{{"name", "Herbal Tea"}, {"category_type", "store"}, {"sort_order", 0}, {"commission_inherit", true},
                    {"tax_class", "standard"}, {"tax_inherit", true}, {"is_tax_exempt", false}, {"is_returnable", true},
                    {"return_window_days", 7}, {"is_featured", false}, {"status", "active"}}));
    // The search in force is not this holder's reload: the default first page is.
    const auto gets = categoryCalls();
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(queryOf(gets.first()), kDefaultQuery);
    EXPECT_EQ(bloc->state().status, CategoryStatus::success);
    ASSERT_FALSE(bloc->state().categories.isEmpty());
    // The default query sorts by creation time, newest first, which puts the new category at the
    // top.
    EXPECT_EQ(bloc->state().categories.first().name, "Herbal Tea");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.at(0).formStatus, CategoryStatus::loading);
    EXPECT_EQ(seen.at(1).formStatus, CategoryStatus::success);
    EXPECT_EQ(seen.at(1).status, CategoryStatus::success);  // the reload starts only after success is told
}

TEST_F(CategoryBlocTest, AnIconTurnsTheBodyIntoAFormOfTheSameKeysAndTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leaf.png"));
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::darkGreen);
    ASSERT_TRUE(icon.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read back from disk, so the hash further down compares the upload with the stored file and
    // not with the image in memory.
    const QByteArray bytes = file.readAll();

    CategoryCreateRequest request;
    request.name = QStringLiteral("Leaves");
    request.description = QStringLiteral("Loose leaf");
    request.status = Status::inactive;
    request.iconPath = path;
    // No file is ever written at this path. The create still goes through and carries no part for
    // it.
    request.bannerPath = dir.filePath(QStringLiteral("never-sent.png"));
    bloc->add(CreateCategory{request});
    ASSERT_TRUE(waitUntil([this] { return bloc->state().formStatus != CategoryStatus::loading; }));

    const auto posts = categoryCalls(QStringLiteral("POST"));
    ASSERT_EQ(posts.size(), 1);
    const auto parts = partsOf(posts.first());
    QList<QPair<QString, QString>> fields;
    // A part with a file name is the upload; the others are text fields.
    for (const auto &part : parts)
        if (part.fileName.isEmpty()) fields.append({part.name, QString::fromUtf8(part.bytes)});
    // Numbers and booleans travel as text in a form. Comparing lists also fixes the order of the
    // fields.
    EXPECT_EQ(fields, (QList<QPair<QString, QString>>{{"name", "Leaves"},
                                                      {"category_type", "store"},
                                                      {"description", "Loose leaf"},
                                                      {"sort_order", "0"},
                                                      {"commission_inherit", "true"},
                                                      {"tax_class", "standard"},
                                                      {"tax_inherit", "true"},
                                                      {"is_tax_exempt", "false"},
                                                      {"is_returnable", "true"},
                                                      {"return_window_days", "7"},
                                                      {"is_featured", "false"},
                                                      {"status", "inactive"}}));
    // Exactly one part beyond the fields: the icon, which is why last() may be taken as the file.
    ASSERT_EQ(parts.size(), fields.size() + 1);
    const auto &filePart = parts.last();
    EXPECT_EQ(filePart.name, "icon");
    EXPECT_EQ(filePart.fileName, "leaf.png");
    EXPECT_EQ(filePart.contentType, "image/png");
    EXPECT_EQ(testing_support::fileOf(posts.first(), QStringLiteral("icon")).sha256, testing_support::sha256Of(bytes));

    // An update with an icon sends only the keys it sets, then the file.
    ASSERT_EQ(bloc->state().formStatus, CategoryStatus::success) << bloc->state().errorMessage.value_or("").toStdString();
    // The id comes from the list, so the reload after the create has to be over first.
    ASSERT_TRUE(settled());
    ASSERT_FALSE(bloc->state().categories.isEmpty());
    const QString id = bloc->state().categories.first().id;
    CategoryUpdateRequest update;
    update.sortOrder = 3;
    update.iconPath = path;
    bloc->add(UpdateCategory{id, update});
    ASSERT_TRUE(waitUntil([this] { return bloc->state().formStatus != CategoryStatus::loading; }));
    EXPECT_EQ(bloc->state().formStatus, CategoryStatus::success) << bloc->state().errorMessage.value_or("").toStdString();
    const auto puts = categoryCalls(QStringLiteral("PUT"));
    ASSERT_EQ(puts.size(), 1);
    const auto updateParts = partsOf(puts.first());
    // One part for the sort order and one for the icon: the fields a create fills with defaults
    // are absent from an update.
    ASSERT_EQ(updateParts.size(), 2);
    EXPECT_EQ(updateParts.at(0).name, "sort_order");
    EXPECT_EQ(updateParts.at(0).bytes, "3");
    EXPECT_EQ(updateParts.at(1).name, "icon");
}

TEST_F(CategoryBlocTest, UpdateSendsOnlyItsKeysAndAFailedOneLeavesTheList) {
    bloc->add(FetchCategories{});
    ASSERT_TRUE(settled());
    // A copy, so the lists can still be compared after the bloc has moved on to other states.
    const CategoryState listed = bloc->state();
    ASSERT_FALSE(listed.categories.isEmpty());

    // An id that could leave its path segment is refused before anything is sent.
    CategoryUpdateRequest rename;
    rename.name = QStringLiteral("Renamed");
    standin.clearRequests();
    bloc->add(UpdateCategory{QStringLiteral("../stores"), rename});
    // Waits for failure itself, as the form status before this update would already pass a check
    // for "not loading".
    ASSERT_TRUE(waitUntil([this] { return bloc->state().formStatus == CategoryStatus::failure; }));
    EXPECT_TRUE(standin.requests().isEmpty());
    // Only the form status and the error message tell of the refusal; the list, its status and its
    // end mark stay the same.
    EXPECT_EQ(bloc->state().status, listed.status);
    EXPECT_EQ(bloc->state().categories, listed.categories);
    EXPECT_EQ(bloc->state().hasReachedMax, listed.hasReachedMax);
    EXPECT_TRUE(bloc->state().errorMessage.has_value());

    // Copied out, because the reload after the update replaces the list and the old description is
    // needed below.
    const CategoryModel target = listed.categories.last();
    bloc->add(UpdateCategory{target.id, rename});
    ASSERT_TRUE(waitUntil([this] { return bloc->state().formStatus != CategoryStatus::loading; }));
    ASSERT_EQ(bloc->state().formStatus, CategoryStatus::success) << bloc->state().errorMessage.value_or("").toStdString();
    ASSERT_TRUE(settled());
    const auto puts = categoryCalls(QStringLiteral("PUT"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.first().path.endsWith(QStringLiteral("/categories/") + target.id));
    EXPECT_EQ(Json::parse(puts.first().body.toStdString()), (Json{{"name", "Renamed"}}));
    // Looked up by id, so the check does not depend on where the reload places the category.
    const auto reloaded = std::find_if(bloc->state().categories.begin(), bloc->state().categories.end(),
                                       [&target](const CategoryModel &c) { return c.id == target.id; });
    ASSERT_NE(reloaded, bloc->state().categories.end());
    EXPECT_EQ(reloaded->name, "Renamed");
    EXPECT_EQ(reloaded->description, target.description);  // what the update left out is kept
}

} // namespace
