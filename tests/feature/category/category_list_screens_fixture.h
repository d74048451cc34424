#pragma once

// The store category screens in a window against the stand-in, signed in as the owner of PP01
// (who may manage categories), with the shipped texts and an image picker that answers with the
// files it is given.

#include "backend.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/category_form_page.h"
#include "feature/category/presentation/category_list_page.h"
#include "feature/product/product_screens_fixture.h"
#include "marketplace_server.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "seed/category_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <QLabel>
#include <QTextDocumentFragment>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace category_testing {

struct CategoryScreens : product_testing::ProductScreens {
    const QString rootId = standin::seed::posSeedId(1, standin::seed::kPosCategoryKind, 1);
    const QString coffeeId = standin::seed::storeChildCategorySeedId(1, 1);

    // The requests whose method is `method` and whose path ends with `suffix`, in order.
    QList<standin::RecordedRequest> calls(const QString &method, const QString &suffix) const {
        return testing_support::requestsTo(standin, method, suffix);
    }
    QList<standin::RecordedRequest> listCalls() const { return calls(QStringLiteral("GET"), QStringLiteral("/categories")); }
    static QStringList queryKeys(const standin::RecordedRequest &request) { return testing_support::queryKeys(request); }
    static QString queryValue(const standin::RecordedRequest &request, const QString &key) {
        return testing_support::queryValue(request, key);
    }

    // `count` active root categories of PP01 named "<name> 01", "<name> 02", ...
    void addStoreCategories(const QString &name, int count) {
        auto &documents = standin.server().backend().documents();
        for (int i = 1; i <= count; ++i)
            documents.create(QStringLiteral("pos_categories"),
                             {{"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
                              {"name", QStringLiteral("%1 %2").arg(name).arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                              {"category_type", "store"},
                              {"parent_category_id", nullptr},
                              {"ancestors", standin::Json::array()},
                              {"level", 0},
                              {"sort_order", 100 + i},
                              {"status", "active"},
                              {"description", nullptr},
                              {"icon_url", nullptr}});
    }

    // The category as the client reads it.
    category::CategoryModel storeCategory(const QString &id) {
        category::CategoryRepositoryImpl repository(api);
        return testing_support::await(repository.getCategory(id));
    }

    category::CategoryListPage *openList(QSize size = {1440, 900}) {
        host->resize(size);
        auto *page = qobject_cast<category::CategoryListPage *>(navigator->push(
            PageRoute{{QStringLiteral("/categories"), {}}, [](QWidget *parent) { return new category::CategoryListPage(parent); }}));
        EXPECT_TRUE(settled(page));
        return page;
    }
    static bool settled(category::CategoryListPage *page) {
        return testing_support::waitUntil([page] {
            const auto &state = page->bloc()->state();
            return (state.status == category::CategoryStatus::success || state.status == category::CategoryStatus::failure) &&
                   !state.isFetchingMore;
        }, std::chrono::seconds(30));  // a loaded machine under the sanitizers is slow
    }
    // Waits for the list request after `before` requests and gives it.
    std::optional<standin::RecordedRequest> nextListCall(category::CategoryListPage *page, qsizetype before) {
        if (!testing_support::waitUntil([&] { return listCalls().size() > before; }) || !settled(page)) return std::nullopt;
        return listCalls().at(before);
    }

    // Pops the current page and waits until it is deleted.
    bool popUntilGone() { return testing_support::popUntilGone(navigator); }

    category::CategoryFormPage *currentForm() const { return qobject_cast<category::CategoryFormPage *>(navigator->currentPage()); }

    QStringList messages() const { return testing_support::shownMessages(host); }
};

} // namespace category_testing
