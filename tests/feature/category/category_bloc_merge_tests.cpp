/*
 * Checks how CategoryBloc joins platform categories with a page of the store's own, over a
 * repository scripted in memory. A test fills the platform list and the numbered store pages, adds
 * a fetch and waits with settled(). It then compares the merged ids with the expected order, and
 * `asked` with the queries the bloc should have made.
 */
#include "core/errors/app_exception.h"
#include "feature/category/presentation/category_bloc.h"
#include "support/async.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace category;
using testing_support::waitUntil;

namespace {

// Lists that the server cannot hold side by side: a platform copy of a store category.
class ScriptedCategoryRepository final : public CategoryRepository {
public:
    QList<CategoryModel> platform;
    // Keyed by page number; a page that was not filled in reads as an empty list.
    QMap<int, QList<CategoryModel>> storePages;
    bool platformFails = false;
    QList<CategoryListQuery> asked;

    QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) override {
        // Logged before the failure below can be thrown, so a failed query counts as asked.
        asked << query;
        if (query.categoryType == CategoryType::platform) {
            if (platformFails) throw NetworkException();
            co_return platform;
        }
        co_return storePages.value(query.page);
    }
    QCoro::Task<CategoryModel> getCategory(QString) override { co_return CategoryModel{}; }
    QCoro::Task<CategoryModel> createCategory(CategoryCreateRequest) override { co_return CategoryModel{}; }
    QCoro::Task<CategoryModel> updateCategory(QString, CategoryUpdateRequest) override { co_return CategoryModel{}; }
};

// All rows share one creation time, so the order seen in a result can't come from their dates.
CategoryModel mergeCategory(const char *id, CategoryType type, const char *name = "") {
    CategoryModel c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromLatin1(name);
    c.categoryType = type;
    c.createdAt = QDateTime::fromMSecsSinceEpoch(0);
    return c;
}

QStringList mergeIds(const QList<CategoryModel> &categories) {
    QStringList ids;
    for (const auto &c : categories) ids << c.id;
    return ids;
}

struct CategoryMergeTest : ::testing::Test {
    std::shared_ptr<ScriptedCategoryRepository> repo = std::make_shared<ScriptedCategoryRepository>();
    std::shared_ptr<CategoryBloc> bloc = std::make_shared<CategoryBloc>(repo);

    void TearDown() override { bloc->close(); }
    bool settled() const {
        return waitUntil([this] { return bloc->state().status != CategoryStatus::loading && !bloc->state().isFetchingMore; });
    }
    // With a limit of 3, a store page of three rows is full and one of two rows is the last.
    static FetchCategories withPlatform(int page) {
        CategoryListQuery query;
        query.page = page;
        query.limit = 3;
        return FetchCategories{query, true};
    }
};

TEST_F(CategoryMergeTest, EachIdOnceWhereItFirstStandsAndTheStorePageAloneDecidesTheEnd) {
    // "s2" stands in both lists under different names, so the name that survives tells which copy
    // was kept.
    repo->platform = {mergeCategory("p1", CategoryType::platform), mergeCategory("s2", CategoryType::platform, "shared")};
    repo->storePages[1] = {mergeCategory("s1", CategoryType::store), mergeCategory("s2", CategoryType::store, "own copy"),
                           mergeCategory("s3", CategoryType::store)};
    // "s3" comes again at the top of the second page, so the merge has to drop repeats across
    // pages too.
    repo->storePages[2] = {mergeCategory("s3", CategoryType::store), mergeCategory("s4", CategoryType::store)};

    bloc->add(withPlatform(1));
    ASSERT_TRUE(settled());
    // Platform rows p1, s2 come first, then the store's s1 and s3; its s2 is dropped as already
    // listed. That makes four rows, but the store page brought three of three, so the end is not
    // reached.
    EXPECT_EQ(mergeIds(bloc->state().categories), (QStringList{"p1", "s2", "s1", "s3"}));
    EXPECT_EQ(bloc->state().categories.at(1).name, "shared");
    EXPECT_FALSE(bloc->state().hasReachedMax);  // two platform rows of a hundred do not count
    ASSERT_EQ(repo->asked.size(), 2);
    EXPECT_EQ(repo->asked.at(0).categoryType, CategoryType::platform);
    EXPECT_FALSE(repo->asked.at(1).categoryType.has_value());

    bloc->add(withPlatform(2));
    ASSERT_TRUE(settled());
    EXPECT_EQ(mergeIds(bloc->state().categories), (QStringList{"p1", "s2", "s1", "s3", "s4"}));
    // The second store page brought two rows of three, even though only s4 was new.
    EXPECT_TRUE(bloc->state().hasReachedMax);
    ASSERT_EQ(repo->asked.size(), 3);  // a further page never asks for platform categories
    EXPECT_EQ(repo->asked.at(2).page, 2);
}

TEST_F(CategoryMergeTest, AFailedPlatformPartFailsTheFetchWithoutAskingTheStore) {
    repo->storePages[1] = {mergeCategory("s1", CategoryType::store)};
    // Loads a plain list first, so there is something the failed fetch could lose.
    bloc->add(FetchCategories{});
    ASSERT_TRUE(settled());
    repo->platformFails = true;
    repo->asked.clear();

    bloc->add(withPlatform(1));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, CategoryStatus::failure);
    EXPECT_TRUE(bloc->state().errorMessage.has_value());
    // The rows from before stay listed beside the error.
    EXPECT_EQ(mergeIds(bloc->state().categories), QStringList{"s1"});
    ASSERT_EQ(repo->asked.size(), 1);
    EXPECT_EQ(repo->asked.first().categoryType, CategoryType::platform);
}

} // namespace
