#include "feature/category/platform_category_fixture.h"
#include "support/djpeg_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace category;
using namespace platform_category_testing;
using testing_support::queryKeys;
using testing_support::queryValue;
using testing_support::waitUntil;

namespace {

TEST_F(PlatformCategoryCubitTest, FirstLoadAsksPageOneAndQueryKeysFollowNameAndFilter) {
    EXPECT_EQ(cubit->state().status, CatStatus::initial);
    EXPECT_TRUE(cubit->state().categories.isEmpty());
    // The task is kept and not awaited yet: load() runs up to its first wait as soon as it is
    // called, so the loading state can be seen before an answer exists.
    auto loading = cubit->load();
    EXPECT_EQ(cubit->state().status, CatStatus::loading);  // at once
    testing_support::await(std::move(loading));
    const auto &s = cubit->state();
    EXPECT_EQ(s.status, CatStatus::loaded);
    EXPECT_EQ(s.categories.size(), 20);
    EXPECT_EQ(s.page, 1);
    // Rounds up to whole pages of twenty: 41 documents give 60 / 20 = 3, while 40 give 59 / 20 =
    // 2. The check for at least three pages therefore needs more than forty seeded documents.
    EXPECT_EQ(s.totalPages, int((platformDocs().size() + 19) / 20));
    EXPECT_GE(s.totalPages, 3);

    // Each row pairs the arguments of load() with the exact set of query keys. A null and an empty
    // name both leave the key out, but a name of two blanks is sent as it is, and Status::pending
    // goes out as "inactive".
    const struct {
        std::optional<QString> name;
        std::optional<Status> status;
        QStringList keys;
        QString nameSent, statusSent;
    } cases[] = {
        {std::nullopt, std::nullopt, {"limit", "page"}, {}, {}},
        {QString(), Status::active, {"limit", "page", "status"}, {}, "active"},
        {QString("  "), Status::pending, {"limit", "name", "page", "status"}, "  ", "inactive"},  // untrimmed; non-active is inactive
        {QString("Tea"), Status::inactive, {"limit", "name", "page", "status"}, "Tea", "inactive"},
    };
    for (const auto &c : cases) {
        // Without this the requests of the earlier rows would still be counted and the check for
        // exactly one GET would fail from the second row on.
        forget();
        load(c.name, c.status);
        ASSERT_EQ(calls("GET").size(), 1);
        const auto request = calls("GET").first();  // a copy: the list is a temporary
        EXPECT_EQ(queryKeys(request), c.keys);
        EXPECT_EQ(queryValue(request, "page"), "1");
        EXPECT_EQ(queryValue(request, "limit"), "20");
        if (!c.nameSent.isEmpty()) EXPECT_EQ(queryValue(request, "name"), c.nameSent);
        if (!c.statusSent.isEmpty()) EXPECT_EQ(queryValue(request, "status"), c.statusSent);
    }
}

TEST_F(PlatformCategoryCubitTest, FurtherPagesJoinInOrderReuseTheFiltersAndTheirGuardsSendNothing) {
    // The active filter is given once here. loadMore() takes no arguments, so finding the filter
    // in the second request shows that the cubit remembered it.
    load(std::nullopt, Status::active);
    const auto first = cubit->state().categories;
    const int pages = cubit->state().totalPages;
    ASSERT_GE(pages, 2);
    forget();

    // A second call while the first runs sends nothing and answers false.
    standin.holdAnswers("super-admin/categories");
    // Holding the answer keeps this call unfinished for as long as the test needs. Only once the
    // server holds it is it certain that the request has left and that the next call really
    // overlaps.
    auto running = cubit->loadMore();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(cubit->state().isLoadingMore);
    EXPECT_FALSE(more());
    EXPECT_EQ(calls("GET").size(), 1);
    standin.releaseHeldAnswers();
    // The result tells whether more pages remain after this one: with three pages, loading page 2
    // answers true, and with two pages it answers false.
    EXPECT_EQ(testing_support::await(std::move(running)), pages > 2);
    const auto request = calls("GET").first();  // a copy: the list is a temporary
    EXPECT_EQ(queryValue(request, "page"), "2");
    EXPECT_EQ(queryValue(request, "status"), "active");
    EXPECT_EQ(cubit->state().page, 2);
    EXPECT_FALSE(cubit->state().isLoadingMore);
    // Comparing the leading part of the list with the old first page shows that the new rows were
    // appended and that nothing was reordered or replaced.
    EXPECT_EQ(cubit->state().categories.mid(0, first.size()), first);

    while (cubit->state().page < cubit->state().totalPages) more();
    forget();
    // Page equals totalPages here, so the guard answers false before a request is made.
    EXPECT_FALSE(more());  // at the last page
    EXPECT_TRUE(calls("GET").isEmpty());
    EXPECT_TRUE(seen.empty());
    // The counts cover every loaded page and nothing else.
    EXPECT_EQ(cubit->state().activeCount(), cubit->state().categories.size());
    // Each page was asked for with the active filter, so an inactive row could only come from a
    // request that had lost it.
    EXPECT_EQ(cubit->state().inactiveCount(), 0);
}

TEST_F(PlatformCategoryCubitTest, AnEnvelopeWithoutPagingIsOnePageAndABadRowFailsThePage) {
    // A server that answers the list bare: no paging block.
    auto *b = &standin.server().backend();
    // The flag is shared between the test and the route's handler, which keeps its own copy of the
    // pointer. The test can thus change the answers after the route has been registered.
    auto bad = std::make_shared<bool>(false);
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("bare/super-admin/categories"),
                                  standin::Access::of(standin::Caller::session), [b, bad](const standin::Request &) {
                                      standin::Json rows = standin::Json::array();
                                      for (const auto &doc : b->documents().all(QStringLiteral("platform_categories"))) {
                                          // Three rows are enough, and the count stays well below
                                          // one page of twenty.
                                          if (rows.size() == 3) break;
                                          standin::Json row = doc;
                                          // The code is taken out of each row, and the load below
                                          // still succeeds, so the reader has to accept a category
                                          // without one.
                                          row.erase("code");
                                          rows.push_back(row);
                                      }
                                      // A number stands where the name should be text, which makes
                                      // this one row unreadable among three good ones.
                                      if (*bad) rows.push_back({{"name", 5}});
                                      return standin::envelope(rows);
                                  });
    // The second argument puts "bare/" in front of the routes, so the cubit's usual list path now
    // ends at the route added above.
    signInAs(testing_support::demo::admin(), QStringLiteral("bare/"));
    load();
    ASSERT_EQ(cubit->state().status, CatStatus::loaded);
    EXPECT_EQ(cubit->state().categories.size(), 3);
    // With no paging block the cubit takes the answer as page 1 of 1, which is also why more()
    // below sends nothing.
    EXPECT_EQ(cubit->state().totalPages, 1);
    forget();
    EXPECT_FALSE(more());
    EXPECT_TRUE(calls("GET").isEmpty());

    // One element the reader refuses: the reload fails as a whole, the old list stays.
    *bad = true;
    // A copy is needed, because the state is read again after the failed load and a reference
    // would compare the list with itself.
    const auto before = cubit->state().categories;
    load(QString("x"));
    const auto &s = cubit->state();
    EXPECT_EQ(s.status, CatStatus::error);
    // The error must be present and have text, since an empty message would give the user nothing
    // to read.
    EXPECT_TRUE(s.error && !s.error->isEmpty());
    EXPECT_EQ(s.categories, before);
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.totalPages, 1);
}

TEST_F(PlatformCategoryCubitTest, AFailedFurtherPageKeepsListPageAndStatus) {
    load();
    // The whole state is copied before the failure, while s below refers to the cubit's current
    // one.
    const auto before = cubit->state();
    // Signed out under the holder: the next page is refused.
    testing_support::await(session->logout());
    EXPECT_FALSE(more());
    const auto &s = cubit->state();
    // A failed further page is reported through error alone. Setting the status to error would
    // treat the rows already loaded as if the first load had failed.
    EXPECT_EQ(s.status, CatStatus::loaded);
    EXPECT_EQ(s.categories, before.categories);
    EXPECT_EQ(s.page, 1);
    // The flag has to fall on failure too, otherwise the guard against overlapping calls would
    // block later attempts.
    EXPECT_FALSE(s.isLoadingMore);
    EXPECT_TRUE(s.error);
}

TEST_F(PlatformCategoryCubitTest, AnOlderSearchAnsweringLastIsDropped) {
    standin.holdAnswers("super-admin/categories");
    // The first search is sent and held, so the server has received it before the second one
    // exists.
    auto older = cubit->load(QString("Coffee"));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Releasing the answer does not yet deliver it to the cubit: no event loop runs between this
    // line and the next load, so the newer search starts first.
    standin.releaseHeldAnswers();
    // The newer load is on its way before the older answer is read.
    auto newer = cubit->load(QString("Tea"));
    testing_support::await(std::move(older));
    testing_support::await(std::move(newer));
    ASSERT_EQ(cubit->state().status, CatStatus::loaded);
    for (const auto &c : cubit->state().categories) EXPECT_TRUE(c.name.contains("Tea")) << c.name.toStdString();
    // Both searches reached the server, so the older answer is left out when it arrives and not
    // because its request was never sent.
    EXPECT_EQ(calls("GET").size(), 2);
}

TEST_F(PlatformCategoryCubitTest, ChangesGoAsJsonOrMultipartAndReloadWithTheRememberedFilters) {
    // These filters matter later: the reload after a change has to repeat both, though create() is
    // told nothing about them.
    load(QString("e"), Status::active);
    forget();
    const auto root = loaded("Electronics");
    ASSERT_TRUE(root);
    // The order of the entries is part of the check, for the body below is compared as text. The
    // empty description is included to show that it is sent as "" and not dropped.
    const CategoryFieldMap fields{{"name", QString("Gadgets")}, {"description", QString()}, {"sort_order", 4},
                                  {"status", QString("active")}, {"is_featured", true}, {"is_returnable", true},
                                  {"return_window_days", 14}, {"parent_category_id", root->id}, {"commission_rate", 2.5}};

    auto creating = cubit->create(fields);
    // The flag rises before the first wait, so a view can block a second change at once.
    EXPECT_TRUE(cubit->state().isMutating);
    EXPECT_TRUE(testing_support::await(std::move(creating)));
    EXPECT_FALSE(cubit->state().isMutating);
    ASSERT_EQ(calls("POST").size(), 1);
    // ordered_json keeps the keys as they were sent, whereas plain json would sort them and hide a
    // changed order.
    const auto body = nlohmann::ordered_json::parse(calls("POST").first().body.toStdString());
    EXPECT_EQ(body.dump(), R"({"name":"Gadgets","description":"","sort_order":4,"status":"active","is_featured":true,)"
                           R"("is_returnable":true,"return_window_days":14,"parent_category_id":")" +
                               root->id.toStdString() + R"(","commission_rate":2.5})");
    ASSERT_EQ(calls("GET").size(), 1);
    EXPECT_EQ(queryValue(calls("GET").first(), "name"), "e");
    EXPECT_EQ(queryValue(calls("GET").first(), "status"), "active");
    // One named copy supplies both iterators of the search and keeps the found document alive for
    // the lines after it.
    const auto docs = platformDocs();
    const auto gadgets = std::find_if(docs.begin(), docs.end(), [](const auto &d) { return d.value("name", "") == "Gadgets"; });
    ASSERT_NE(gadgets, docs.end());
    // No level was sent. The server derives it from the parent: a child of a root at level 0 is
    // stored with level 1.
    EXPECT_EQ(gadgets->value("level", -1), 1);
    const QString id = QString::fromStdString(gadgets->value("_id", ""));

    // A banner alone: one "banner" part after the text fields, the stored file a real JPEG.
    forget();
    const QString banner = jpeg("wide.jpg", {64, 24}, Qt::darkGreen);
    CategoryFieldMap update = fields;
    update.append({"old_banner", QString("http://elsewhere/x.jpg")});
    // The icon comes before the banner in the arguments, so the empty third one means that no icon
    // is sent.
    EXPECT_TRUE(testing_support::await(cubit->update(id, update, std::nullopt, banner)));
    ASSERT_EQ(calls("PUT").size(), 1);
    const auto put = calls("PUT").first();
    EXPECT_TRUE(put.path.endsWith("super-admin/categories/" + id));
    EXPECT_EQ(partNames(put), (QStringList{"name", "description", "sort_order", "status", "is_featured", "is_returnable",
                                           "return_window_days", "parent_category_id", "commission_rate", "old_banner", "banner"}));
    // Form parts carry text only, so a boolean has to arrive as the word "true" and a number in
    // its short form, "2.5".
    EXPECT_EQ(QString::fromUtf8(part(put, "is_featured")->bytes), "true");
    EXPECT_EQ(QString::fromUtf8(part(put, "commission_rate")->bytes), "2.5");
    QFile source(banner);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Equal hashes show that the picture is uploaded byte for byte, without being scaled or
    // encoded again.
    EXPECT_EQ(testing_support::fileOf(put, QStringLiteral("banner")).sha256, testing_support::sha256Of(source.readAll()));
    EXPECT_EQ(part(put, "banner")->fileName, "wide.jpg");
    const auto stored = platformDoc(id);
    ASSERT_TRUE(stored);
    const QString url = QString::fromStdString(stored->value("banner_url", ""));
    ASSERT_TRUE(url.startsWith("media/files/")) << url.toStdString();
    EXPECT_FALSE(url.contains("wide.jpg"));  // the stand-in names its files itself
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(standin.baseUrl().resolved(QUrl(url)))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(testing_support::decodedByDjpeg(reply->readAll(), files.path()), QSize(64, 24));

    // An icon, then its removal: the mark clears the stored image.
    EXPECT_TRUE(testing_support::await(cubit->update(id, fields, jpeg("icon.jpg", {16, 16}, Qt::red), std::nullopt)));
    EXPECT_FALSE(platformDoc(id)->value("icon_url", standin::Json()).is_null());
    CategoryFieldMap removal = fields;
    removal.append({"remove_icon", true});
    EXPECT_TRUE(testing_support::await(cubit->update(id, removal)));
    EXPECT_TRUE(platformDoc(id)->at("icon_url").is_null());
    // The banner from the earlier update is still stored, so an update that does not mention an
    // image leaves that image alone.
    EXPECT_FALSE(platformDoc(id)->at("banner_url").is_null());
}

TEST_F(PlatformCategoryCubitTest, RefusedChangesSetTheErrorKeepTheStatusAndReloadNothing) {
    load();
    const auto parent = loaded("Food & Drinks");
    ASSERT_TRUE(parent);
    forget();
    // A category with children stays.
    EXPECT_FALSE(testing_support::await(cubit->remove(parent->id)));
    EXPECT_EQ(cubit->state().status, CatStatus::loaded);
    ASSERT_TRUE(cubit->state().error);
    // The server's own words have to reach the state, as they tell the user why the category
    // cannot go.
    EXPECT_TRUE(cubit->state().error->contains("subcategories"));
    EXPECT_FALSE(cubit->state().isMutating);
    EXPECT_TRUE(calls("GET").isEmpty());
    EXPECT_TRUE(platformDoc(parent->id));

    // A parent under its own child is refused; so is a commission beyond 100.
    const auto child = std::find_if(cubit->state().categories.begin(), cubit->state().categories.end(),
                                    [&](const CategoryModel &c) { return c.parentCategoryId == parent->id; });
    ASSERT_NE(child, cubit->state().categories.end());
    const CategoryFieldMap loop{{"name", parent->name}, {"parent_category_id", child->id}};
    EXPECT_FALSE(testing_support::await(cubit->update(parent->id, loop)));
    // The rate of 140 lies above the limit of 100, and the next call names a picture that was
    // never written. Each must answer false.
    EXPECT_FALSE(testing_support::await(cubit->create({{"name", QString("Rates")}, {"commission_rate", 140.0}})));
    EXPECT_FALSE(testing_support::await(cubit->create({{"name", QString("Pic")}}, files.filePath("missing.jpg"))));
    // None of the refusals since forget() caused a reload, because the list on the server has not
    // changed.
    EXPECT_TRUE(calls("GET").isEmpty());

    // A leaf goes, and the list is read again.
    const auto leaf = std::find_if(cubit->state().categories.begin(), cubit->state().categories.end(),
                                   [](const CategoryModel &c) { return c.name == "Coffee"; });
    ASSERT_NE(leaf, cubit->state().categories.end());
    // The id is copied out first, since the reload after the removal replaces the list that the
    // iterator points into.
    const QString leafId = leaf->id;
    EXPECT_TRUE(testing_support::await(cubit->remove(leafId)));
    EXPECT_FALSE(platformDoc(leafId));
    EXPECT_EQ(calls("GET").size(), 1);
}

TEST_F(PlatformCategoryCubitTest, OnlyThePlatformAdministratorReachesTheRoutes) {
    // A shop's session is valid but has the wrong role, so this checks the rights on the routes
    // and not merely whether someone is signed in.
    signInAs(testing_support::demo::shop());
    load();
    EXPECT_EQ(cubit->state().status, CatStatus::error);
    EXPECT_FALSE(testing_support::await(cubit->create({{"name", QString("Sneaky")}})));
    // The request did go out, so the refusal comes from the server and not from a check in the
    // cubit.
    ASSERT_EQ(calls("POST").size(), 1);
    const auto names = platformDocs();
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const auto &d) { return d.value("name", "") == "Sneaky"; }));
}

} // namespace
