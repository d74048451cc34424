/*
 * Drives the product list bloc through its events and checks the requests it sends as well as the
 * states it publishes. A test sends an event, moves the manual clock past the typing pause where a
 * search text is involved, and waits with settled() before it reads the state. The `standin`
 * server records the requests that listCalls() and photoCalls() give back, and it can hold answers
 * so that a test decides when they arrive. `published` keeps the states in between, which matters
 * where a wrong list might show only briefly.
 */
#include "feature/product/product_list_fixture.h"

#include <gtest/gtest.h>

using namespace product;
using namespace product::list_events;
using Pairs = QList<QPair<QString, QString>>;

namespace {

// Adds helpers to the shared fixture that read the newest list request, so the tests can compare
// what was asked for with what is shown.
struct ProductListBlocTest : product_testing::ProductListFixture {
    // Keeps the pairs in the order they were sent, so comparing with it also fixes the order of
    // the parameters. Empty when no list request was made.
    Pairs lastListQuery() const {
        const auto all = listCalls();
        return all.isEmpty() ? Pairs{} : all.last().query.queryItems(QUrl::FullyDecoded);
    }
    // Gives an empty string both for a key that was not sent and for one sent without a value.
    // Where that difference matters, look in lastListQuery() instead.
    QString lastListValue(const char *key) const {
        const auto all = listCalls();
        return all.isEmpty() ? QString() : all.last().query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }
    // Types `text` and lets the pause pass.
    void search(const QString &text) {
        send(SearchChanged{text});
        // Exactly the length of the pause, so the waiting search fires here. The ASSERT below ends
        // only this helper; the test itself carries on after a failure.
        clock->advance(Bloc::kSearchDelayMs);
        ASSERT_TRUE(settled());
    }
    // The ids in the order shown, so that two lists can be compared by content and order without
    // comparing whole products.
    static QStringList idsOf(const PagedList<Product> &products) {
        QStringList ids;
        for (const auto &p : products) ids << p.id;
        return ids;
    }
    ProductListQuery filter(std::function<void(ProductListQuery &)> change) const {
        ProductListQuery query;
        change(query);
        return query;
    }
};

TEST_F(ProductListBlocTest, FirstPageAsksForTwentyWithTheListProjection) {
    send(list_events::Load{});
    // Read before anything is awaited: the loading state is published while the event is being
    // handled.
    EXPECT_EQ(state().status, ProductListStatus::loading);
    ASSERT_TRUE(settled());
    ASSERT_EQ(listCalls().size(), 1);
    EXPECT_EQ(lastListQuery(), (Pairs{{"page", "1"}, {"limit", "20"}, {"projection", Bloc::kProjection}}));

    EXPECT_EQ(state().status, ProductListStatus::success);
    ASSERT_EQ(state().products.size(), 20);
    EXPECT_FALSE(state().hasReachedMax);
    ProductListQuery sent;
    sent.limit = 20;
    sent.projection = Bloc::kProjection;
    EXPECT_EQ(state().activeQuery, sent);
    // The cards' stock and pictures come whatever the projection leaves out.
    const Product &first = state().products.first();
    ASSERT_TRUE(first.inventories.has_value());
    EXPECT_FALSE(first.inventories->isEmpty());
    EXPECT_FALSE(first.images.isEmpty());
}

TEST_F(ProductListBlocTest, TypingWaitsForAPauseAndSendsTheLastText) {
    // Each text comes one millisecond before the pause of the previous one would end. If typing
    // did not restart the pause, "a" or "ab" would be sent during the loop.
    for (const char *text : {"a", "ab", "abc"}) {
        send(SearchChanged{QLatin1String(text)});
        ASSERT_TRUE(state().activeQuery);
        // The query takes the text at once; only the request waits.
        EXPECT_EQ(state().activeQuery->search, QLatin1String(text));
        clock->advance(Bloc::kSearchDelayMs - 1);
    }
    EXPECT_TRUE(listCalls().isEmpty());
    // The last missing millisecond of the pause that began with "abc".
    clock->advance(1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(listCalls().size(), 1);
    EXPECT_EQ(lastListValue("search"), "abc");
    EXPECT_EQ(lastListValue("page"), "1");
    EXPECT_EQ(clock->pending(), 0);

    // Blanks go as they are; an empty text drops the search.
    search(QStringLiteral("  "));
    EXPECT_EQ(lastListValue("search"), "  ");
    search(QString());
    // Looks for the pair itself, as the value alone could not tell a dropped parameter from an
    // empty one.
    EXPECT_FALSE(lastListQuery().contains({QStringLiteral("search"), QString()}));
    EXPECT_FALSE(state().activeQuery->search);
    // One request each for "abc", the blanks and the empty text.
    EXPECT_EQ(listCalls().size(), 3);
}

TEST_F(ProductListBlocTest, PagingEndsOnTheFirstShortPage) {
    struct Case {
        const char *name;
        int count;
        int requests;  // until the paging ends
    };
    // 19 products are a short page, so the first answer ends the paging. 20 fill the page, so the
    // end is known only after page 2 has come back empty.
    for (const Case c : {Case{"Quokka", 19, 1}, Case{"Narwhal", 20, 2}}) {
        addProducts(QLatin1String(c.name), c.count);
        // Makes the counts below start at zero for each name.
        standin.clearRequests();
        search(QLatin1String(c.name));
        EXPECT_EQ(state().products.size(), c.count) << c.name;
        EXPECT_EQ(state().hasReachedMax, c.count < 20) << c.name;
        send(LoadMore{});
        ASSERT_TRUE(settled());
        EXPECT_TRUE(state().hasReachedMax) << c.name;
        EXPECT_EQ(state().products.size(), c.count) << c.name;
        ASSERT_EQ(listCalls().size(), c.requests) << c.name;
        EXPECT_EQ(lastListValue("page"), QString::number(c.requests)) << c.name;
        // Once the paging has ended nothing more is asked for.
        send(LoadMore{});
        // Checked without waiting: a LoadMore after the end must not even switch the status to
        // loading.
        EXPECT_EQ(state().status, ProductListStatus::success);
        EXPECT_EQ(listCalls().size(), c.requests) << c.name;
    }
}

TEST_F(ProductListBlocTest, AFurtherPageJoinsWithoutCopyingThePagesBeforeIt) {
    addProducts(QStringLiteral("Ibex"), 45);
    search(QStringLiteral("Ibex"));
    ASSERT_EQ(state().products.size(), 20);
    // Addresses, not values: if a further page copied the list, the products would be equal but
    // lie elsewhere in memory. They are compared only while the list is merely extended.
    const Product *first = &state().products.at(0);
    const Product *twentieth = &state().products.at(19);
    QStringList seen;
    // 45 products come as pages of 20, 20 and 5, and the short third page ends the paging.
    for (int page = 2; page <= 3; ++page) {
        send(LoadMore{});
        ASSERT_TRUE(settled());
        EXPECT_EQ(&state().products.at(0), first) << "page " << page;
        EXPECT_EQ(&state().products.at(19), twentieth) << "page " << page;
    }
    ASSERT_EQ(state().products.size(), 45);
    EXPECT_TRUE(state().hasReachedMax);
    // Read in order across the pages, by index and walking, every product once.
    qsizetype i = 0;
    for (const Product &p : state().products) {
        EXPECT_EQ(p.id, state().products.at(i++).id);
        seen << p.id;
    }
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 45);
    EXPECT_TRUE(state().products.last().name.startsWith(QStringLiteral("Ibex")));
}

TEST_F(ProductListBlocTest, ACreatedProductGoesFirstOnceUntilTheListIsReplaced) {
    addProducts(QStringLiteral("Ibex"), 45);
    search(QStringLiteral("Ibex"));
    // Taken before any product is put on top; it is the order that each of the endings below must
    // bring back.
    const QStringList plainFirstPage = idsOf(state().products);
    send(LoadMore{});
    ASSERT_TRUE(settled());
    // Index 25 lies on page two and index 3 on page one, so a repeat could come from a later page
    // or from the very first answer.
    const Product onPageTwo = state().products.at(25);
    const Product onPageOne = state().products.at(3);
    for (const Product &created : {onPageTwo, onPageOne}) {
        // A load that carries a product puts it first, whatever its own place in the list is.
        send(list_events::Load{created});
        ASSERT_TRUE(settled());
        ASSERT_FALSE(state().products.isEmpty());
        EXPECT_EQ(state().products.first().id, created.id);
        const Product *top = &state().products.at(0);
        for (int page = 2; page <= 3 && !state().hasReachedMax; ++page) {
            send(LoadMore{});
            ASSERT_TRUE(settled());
            EXPECT_EQ(&state().products.at(0), top) << "a further page joins below, uncopied";
        }
        EXPECT_TRUE(state().hasReachedMax);
        QStringList ids = idsOf(state().products);
        // The product also comes in its ordinary place with one of the pages and must be left out
        // there.
        EXPECT_EQ(ids.count(created.id), 1) << created.name.toStdString();
        ids.removeDuplicates();
        EXPECT_EQ(ids.size(), 45) << "every product once: " << created.name.toStdString();
    }

    // Whatever replaces the list puts the product back in its place.
    const struct {
        const char *label;
        std::function<void()> act;
    } endings[] = {
        {"a refresh", [&] { send(Refresh{}); }},
        {"a plain load", [&] { send(list_events::Load{}); }},
        {"a search", [&] { search(QStringLiteral("Ibex")); }},
        {"a filter", [&] { send(FiltersApplied{ProductListQuery{}}); }},
    };
    for (const auto &e : endings) {
        // Pinned anew for each ending, because the one before has removed the pin. The product
        // belongs on page two, so it would be missing from the plain first page and any trace of
        // it shows in the comparison.
        send(list_events::Load{onPageTwo});
        ASSERT_TRUE(settled()) << e.label;
        ASSERT_EQ(state().products.first().id, onPageTwo.id) << e.label;
        e.act();
        ASSERT_TRUE(settled()) << e.label;
        EXPECT_FALSE(state().pinnedId) << e.label;
        EXPECT_EQ(idsOf(state().products), plainFirstPage) << e.label;
    }
}

TEST_F(ProductListBlocTest, AFilteredFirstPageEndsThePagingOnlyWhenEmpty) {
    // Only these five carry the category. The three others match the search alone, so the count
    // falls from 8 to 5 once the filter works.
    addProducts(QStringLiteral("Orchid"), 5, {{"primary_category_id", "cat-orchid"}});
    addProducts(QStringLiteral("Orchid wild"), 3);
    search(QStringLiteral("Orchid"));
    ASSERT_EQ(state().products.size(), 8);

    standin.clearRequests();
    send(FiltersApplied{filter([](auto &q) {
        q.categoryIds = QStringLiteral("cat-orchid");
        q.sort = QStringLiteral("price_desc");
        // Must be ignored: applying filters starts again at page 1, as the request below shows.
        // The search text typed earlier stays in force.
        q.page = 3;
    })});
    ASSERT_TRUE(settled());
    EXPECT_EQ(lastListQuery(), (Pairs{{"page", "1"},
                                      {"limit", "20"},
                                      {"search", "Orchid"},
                                      {"category_ids", "cat-orchid"},
                                      {"sort", "price_desc"},
                                      {"projection", Bloc::kProjection}}));
    ASSERT_EQ(state().products.size(), 5);
    EXPECT_EQ(state().products.first().name, "Orchid 05");
    // Five is fewer than 20, yet the paging stays open. Under a filter a short first page does not
    // count as the end, unlike after a plain search.
    EXPECT_FALSE(state().hasReachedMax);

    send(LoadMore{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(lastListValue("page"), "2");
    EXPECT_EQ(lastListValue("category_ids"), "cat-orchid");
    // Page 2 was empty, and that ends the paging. The query still counts it as the page last asked
    // for.
    EXPECT_TRUE(state().hasReachedMax);
    EXPECT_EQ(state().products.size(), 5);
    EXPECT_EQ(state().activeQuery->page, 2);
}

TEST_F(ProductListBlocTest, FiltersChooseTheStatusTab) {
    struct Case {
        const char *what;
        ProductListQuery query;
        const char *tab;
        const char *statusSent;  // empty: none
    };
    ProductListQuery outOfStock;
    outOfStock.status = QStringLiteral("out_of_stock");
    ProductListQuery sortOnly;
    sortOnly.limit = 20;
    sortOnly.sort = QStringLiteral("newest");
    // The order matters, since the tab carries over from row to row. The second row has no status
    // of its own and sends the one of the tab chosen by the first; the default query resets the
    // tab, so the same sort sends no status in the last row.
    const std::vector<Case> cases{
        {"a status", outOfStock, "outOfStock", "out_of_stock"},
        {"no status keeps the tab", sortOnly, "outOfStock", "out_of_stock"},
        {"the default query", ProductListQuery{}, "all", ""},
        {"no status on the all tab", sortOnly, "all", ""},
    };
    for (const auto &c : cases) {
        send(FiltersApplied{c.query});
        // The tab changes with the event, before the answer is there.
        EXPECT_EQ(state().selectedTab, QLatin1String(c.tab)) << c.what;
        ASSERT_TRUE(settled());
        EXPECT_EQ(lastListValue("status"), QLatin1String(c.statusSent)) << c.what;
    }
}

TEST_F(ProductListBlocTest, PhotoSearchPagesThroughItsOwnHits) {
    const ImageFile picture = sharedPicture(QStringLiteral("Zebu"), 25);
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    const PagedList<Product> ordinary = state().products;

    send(SearchByImage{picture});
    EXPECT_TRUE(state().isImageSearching);
    // The ordinary list stays visible until the hits arrive.
    EXPECT_EQ(state().products, ordinary);
    ASSERT_TRUE(settled());
    ASSERT_EQ(state().products.size(), 20);
    EXPECT_TRUE(state().products.first().name.startsWith("Zebu"));
    EXPECT_FALSE(state().hasReachedMax);

    send(LoadMore{});
    ASSERT_TRUE(settled());
    const auto photos = photoCalls();
    ASSERT_EQ(photos.size(), 2);
    // Photo requests carry their paging in the form body, under page_size instead of limit.
    for (int i = 0; i < photos.size(); ++i) {
        EXPECT_EQ(formField(photos.at(i).body, QStringLiteral("page")), QString::number(i + 1));
        EXPECT_EQ(formField(photos.at(i).body, QStringLiteral("page_size")), "20");
    }
    EXPECT_EQ(state().products.size(), 25);
    EXPECT_TRUE(state().hasReachedMax);
    EXPECT_EQ(state().imageSearchPage, 2);
    // The one request of the load at the start; paging through the hits made no further list
    // request.
    EXPECT_EQ(listCalls().size(), 1);

    send(Refresh{});
    ASSERT_TRUE(settled());
    // While a photo search is active, a refresh repeats that search from page 1 and falls back to
    // its first 20 hits.
    EXPECT_EQ(photoCalls().size(), 3);
    EXPECT_EQ(formField(photoCalls().last().body, QStringLiteral("page")), "1");
    EXPECT_EQ(state().products.size(), 20);

    // A load and a filter each end the photo search: later pages are of the ordinary list.
    for (const ProductListEvent &ending : {ProductListEvent(list_events::Load{}), ProductListEvent(FiltersApplied{})}) {
        send(SearchByImage{picture});
        ASSERT_TRUE(settled());
        // Cleared after the photo search, so that the three list requests counted below are those
        // of the ending itself, LoadMore and Refresh.
        standin.clearRequests();
        send(ending);
        // The picture is dropped with the event, not only when the new list has arrived.
        EXPECT_FALSE(state().activeImageSearchFile);
        ASSERT_TRUE(settled());
        send(LoadMore{});
        ASSERT_TRUE(settled());
        send(Refresh{});
        ASSERT_TRUE(settled());
        EXPECT_TRUE(photoCalls().isEmpty());
        EXPECT_EQ(listCalls().size(), 3);
        EXPECT_FALSE(state().products.first().name.startsWith("Zebu"));
    }
}

TEST_F(ProductListBlocTest, AFailedPhotoSearchKeepsTheListAndTheNextOneClearsItsText) {
    const ImageFile picture = sharedPicture(QStringLiteral("Tapir"), 2);
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    const PagedList<Product> ordinary = state().products;

    // No such file was created, so the search fails. Its error has a field of its own, and the
    // status of the list stays success.
    send(SearchByImage{{files.filePath(QStringLiteral("gone.jpg")), QStringLiteral("gone.jpg")}});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(state().imageSearchError);
    EXPECT_FALSE(state().imageSearchError->isEmpty());
    EXPECT_EQ(state().products, ordinary);
    EXPECT_EQ(state().status, ProductListStatus::success);

    send(SearchByImage{picture});
    // The old error goes as soon as the next search starts, before its result is known.
    EXPECT_FALSE(state().imageSearchError);
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().products.size(), 2);

    // Clearing ends the photo search, so the refresh after it asks for the ordinary list again.
    send(ClearImageSearch{});
    send(Refresh{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(idsOf(state().products), idsOf(ordinary));
}

TEST_F(ProductListBlocTest, AnswersThatANewerRequestReplacedNeverShow) {
    addProducts(QStringLiteral("Ibis"), 5, {{"primary_category_id", "cat-ibis"}});
    const ImageFile picture = sharedPicture(QStringLiteral("Heron"), 3);
    // Searches all recorded states, because a stale answer could show for a moment and be
    // overwritten before the final state is read.
    const auto anyShows = [this](const std::function<bool(const State &)> &shown) {
        return std::any_of(published.begin(), published.end(), shown);
    };

    // Two list requests answered in the order they were sent: the first answer is dropped.
    standin.holdAnswers(QStringLiteral("/products"));
    send(list_events::Load{});
    send(FiltersApplied{filter([](auto &q) { q.categoryIds = QStringLiteral("cat-ibis"); })});
    // Both requests must have reached the server before the release; otherwise the first answer
    // might not compete with the second at all.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().products.size(), 5);
    // 20 products would be the unfiltered first page, the answer of the replaced load.
    EXPECT_FALSE(anyShows([](const State &s) { return s.products.size() == 20; }));

    // A further page of the list does not join the photo hits that replaced the list.
    send(FiltersApplied{});
    ASSERT_TRUE(settled());
    standin.holdAnswers(QStringLiteral("/products"));
    send(LoadMore{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    send(SearchByImage{picture});
    // Waits for the photo search alone, since the list page is still held back and its request is
    // open.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !state().isImageSearching; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    ASSERT_EQ(state().products.size(), 3);
    // The first page has 20 products, so more than that would mean that the late page 2 was joined
    // to something.
    EXPECT_FALSE(anyShows([](const State &s) { return s.products.size() > 20; }));

    // Photo hits that arrive after a load are dropped, and so is a page of an older search.
    standin.holdAnswers(QStringLiteral("/search-by-image"));
    send(SearchByImage{picture});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    send(list_events::Load{});
    ASSERT_TRUE(settled());
    // The three hits shown earlier in this test were right. They are removed here so that the last
    // check sees only states from now on.
    published.clear();
    standin.releaseHeldAnswers();
    standin.holdAnswers(QStringLiteral("/products"));
    send(LoadMore{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The new text makes the held page 2 outdated at once, although its own request is sent only
    // after the pause.
    send(SearchChanged{QStringLiteral("Ibis")});
    standin.releaseHeldAnswers();
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 0; }));
    EXPECT_TRUE(settled());
    // Still the first page: the old page 2 was dropped, and the new search has not been sent yet.
    EXPECT_EQ(state().products.size(), 20);
    EXPECT_EQ(state().activeQuery->search, "Ibis");
    EXPECT_EQ(state().activeQuery->page, 1);
    clock->advance(Bloc::kSearchDelayMs);
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().products.size(), 5);
    // 3 would be the late photo hits and 40 the first page joined with the outdated second one.
    EXPECT_FALSE(anyShows([](const State &s) { return s.products.size() == 3 || s.products.size() == 40; }));
}

TEST_F(ProductListBlocTest, ClosingStopsThePauseAndDropsLateAnswers) {
    send(SearchChanged{QStringLiteral("a")});
    bloc->close();
    clock->advance(Bloc::kSearchDelayMs);
    // Closing removed the timer itself, so nothing is left waiting on the clock.
    EXPECT_EQ(clock->pending(), 0);
    EXPECT_TRUE(listCalls().isEmpty());

    // The fixture's bloc is closed, so the second half needs a new one. It uses the same client,
    // which the probe below depends on.
    auto other = std::make_shared<Bloc>(std::make_shared<ProductRepositoryImpl>(api), clock);
    int publishedAfterClose = 0;
    standin.holdAnswers(QStringLiteral("/products"));
    other->add(list_events::Load{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    other->close();
    // Attached after closing, so the loading state published before is not counted.
    other->listen(&listener, [&](const State &, const State &) { ++publishedAfterClose; });
    standin.releaseHeldAnswers();
    // The answer has been read once a later request of the same client has come back.
    ProductListQuery probe;
    testing_support::await(ProductRepositoryImpl(api).listProducts(probe));
    EXPECT_EQ(publishedAfterClose, 0);
    // Stays as it was on closing: the late answer changes neither the listeners' view nor the
    // state.
    EXPECT_EQ(other->state().status, ProductListStatus::loading);
    // The load of the second bloc and the probe. The search of the closed first bloc added none.
    EXPECT_EQ(listCalls().size(), 2);
}

} // namespace
