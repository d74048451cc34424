#pragma once

// The category list holder against the stand-in.

#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/product/signed_in_standin.h"
#include "support/recorded_form.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace category_testing {

using namespace category;
using testing_support::waitUntil;

using BlocQueryPairs = QList<QPair<QString, QString>>;

// The list holder over the real repository, signed in as the store owner of PP01, with every
// state it announces kept in order.
struct CategoryBlocTest : product_testing::SignedInStandin {
    std::shared_ptr<CategoryBloc> bloc;
    QObject listener;
    std::vector<CategoryState> seen;

    void SetUp() override {
        SignedInStandin::SetUp();
        // The client comes from the base SetUp(), which therefore has to run first.
        bloc = std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(api));
        bloc->listen(&listener, [this](const CategoryState &, const CategoryState &now) { seen.push_back(now); });
    }
    void TearDown() override {
        // Closed before held answers are let go, so a late answer meets a bloc that is already
        // closed.
        bloc->close();
        standin.releaseHeldAnswers();
    }

    bool settled() const {
        return waitUntil([this] {
            const auto &s = bloc->state();
            return s.status != CategoryStatus::loading && !s.isFetchingMore && s.formStatus != CategoryStatus::loading;
        });
    }
    // The `false` leaves platform categories out of the fetch.
    static FetchCategories page(int number, int limit) {
        CategoryListQuery query;
        query.page = number;
        query.limit = limit;
        return FetchCategories{query, false};
    }
    // The store's own categories, newest first, as one page of a hundred gives them.
    QList<CategoryModel> allOwn() {
        // A second bloc does the loading, so neither the state of `bloc` nor `seen` changes. The
        // request record is emptied at the end, including what the test itself had sent before.
        auto probe = std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(api));
        probe->add(page(1, 100));
        EXPECT_TRUE(waitUntil([&probe] { return probe->state().status == CategoryStatus::success; }));
        const auto own = probe->state().categories;
        probe->close();
        standin.clearRequests();
        return own;
    }
    QList<standin::RecordedRequest> categoryCalls(const QString &method = QStringLiteral("GET")) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == method && (r.path.endsWith(QLatin1String("/categories")) || r.path.contains(QLatin1String("/categories/"))))
                found << r;
        return found;
    }
    static BlocQueryPairs queryOf(const standin::RecordedRequest &r) { return r.query.queryItems(QUrl::FullyDecoded); }
    static QStringList idsOf(const QList<CategoryModel> &categories) {
        QStringList ids;
        for (const auto &c : categories) ids << c.id;
        return ids;
    }
    static QList<standin::FormPart> partsOf(const standin::RecordedRequest &recorded) {
        return testing_support::formPartsOf(recorded);
    }
    // Counts announced states, not loads: a form change announced while the list stands at success
    // counts as well.
    int successCount() const {
        return int(std::count_if(seen.begin(), seen.end(), [](const CategoryState &s) { return s.status == CategoryStatus::success; }));
    }
};

// Compared as a list, so the keys must also arrive in this order.
inline const BlocQueryPairs kDefaultQuery{{"page", "1"}, {"limit", "10"}, {"sort_by", "created_at"}, {"sort_order", "desc"}};

} // namespace category_testing
