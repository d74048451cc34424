/*
 * Checks the counter's product search in two ways: that it gives the right answers, and that it
 * stays cheap as a store grows. For answers, a fixture fills a temporary SQLite database, gathers
 * needles from the texts it inserts, and compares each page of the indexed search with a plain SQL
 * scan of the same database. That comparison is repeated after updates, removals, commits and
 * rollbacks, so the order of the steps matters. For cost, two servers of different size answer the
 * same HTTP queries, and running counters are read before and after each request.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "store/database.h"
#include "store/document_store.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

const QString kCounterProducts = QStringLiteral("pos_products");

// The counter's search as one statement reads it over every document of the store: what the
// search answered before it had an index, kept here as the reference.
standin::DocumentStore::Page scannedSearch(const standin::Database &database, const QString &store,
                                           const std::optional<QString> &category, int page, int limit,
                                           const QString &needle) {
    using standin::Database;
    // Builds the SQL for one text field of a variant entry, giving '' when the entry is not an
    // object or the field is not text. The object test comes before json_type because an entry
    // such as "loose" reaches it as plain text, which is not valid JSON and would raise an error.
    const auto entryText = [](const char *field) {
        return QStringLiteral("CASE WHEN variant.type = 'object' AND json_type(variant.value, '$.%1') = 'text'"
                              " THEN json_extract(variant.value, '$.%1') ELSE '' END")
            .arg(QLatin1String(field));
    };
    // The placeholders are positional, so values must grow in the order the clauses are appended:
    // collection, store, category if there is one, needle five times, then limit and offset.
    QString where = QStringLiteral("collection = ? AND json_extract(body, '$.store_id') = ?");
    QVariantList values{kCounterProducts, store};
    if (category) {
        where += QStringLiteral(" AND json_extract(body, '$.primary_category_id') = ?");
        values << *category;
    }
    where += QStringLiteral(" AND NOT (") + Database::notOnSaleCondition() +
             QStringLiteral(") AND (folded_contains(%1, ?) OR folded_contains(%2, ?) OR folded_contains(%3, ?)"
                            " OR EXISTS (SELECT 1 FROM json_each(body, '$.variants') AS variant"
                            " WHERE folded_contains(%4, ?) OR folded_contains(%5, ?)))")
                 .arg(Database::textField("name"), Database::textField("sku"), Database::textField("barcode"),
                      entryText("sku"), entryText("barcode"));
    // One needle for each folded_contains: name, sku and barcode of the product, then sku and
    // barcode of a variant. The arg() call above applies to the last literal alone, so the text of
    // notOnSaleCondition() is not searched for % markers.
    for (int i = 0; i < 5; ++i) values << needle;
    standin::DocumentStore::Page scanned;
    // The count runs before limit and offset are bound, so the total covers all matches and not
    // just the page.
    auto count = database.run(QStringLiteral("SELECT count(*) FROM documents WHERE ") + where, values);
    if (count.next()) scanned.total = count.value(0).toInt();
    // Pages count from 1: page 2 with limit 2 skips 2 rows and returns the third and fourth match.
    // The product is taken in 64 bits so that a high page number does not overflow an int.
    values << limit << qint64(page - 1) * limit;
    auto rows = database.run(QStringLiteral("SELECT body FROM documents WHERE ") + where +
                                 QStringLiteral(" ORDER BY seq LIMIT ? OFFSET ?"),
                             values);
    while (rows.next()) scanned.items.push_back(Json::parse(rows.value(0).toString().toStdString()));
    return scanned;
}

// Keeps the page order, so comparing two id lists checks the sequence as well as the membership. A
// missing or non-text _id throws.
std::vector<std::string> idsOf(const std::vector<Json> &documents) {
    std::vector<std::string> ids;
    for (const auto &document : documents) ids.push_back(document.at("_id").get<std::string>());
    return ids;
}

// Texts where ignoring letter case is more than ASCII: accents, a final sigma, the Kelvin sign,
// a sharp s, a dotted capital I, Khmer (no case, combining signs), letters beyond the first
// plane; and documents that are off sale, of another store, or hold texts where no text is.
struct CounterSearchIndex : ::testing::Test {
    // The order of these members matters: the database file lies in dir and the document store
    // works on the database. They are destroyed in reverse, so the directory goes last.
    QTemporaryDir dir;
    standin::Database database{dir.filePath(QStringLiteral("search.sqlite"))};
    standin::DocumentStore documents{database};
    std::set<QString> needles;

    // Inserts a document, in store s1 unless the fields name another, and adds the runs of its own
    // texts to needles. Values that are not text, such as the name 42 of p10, are inserted but
    // give no needles. Texts inside variants are not gathered either, which is why SetUp lists
    // some by hand.
    void add(const char *id, Json fields) {
        fields["_id"] = id;
        if (!fields.contains("store_id")) fields["store_id"] = "s1";
        for (const char *key : {"name", "sku", "barcode"})
            if (fields.contains(key) && fields[key].is_string()) remember(QString::fromStdString(fields[key].get<std::string>()));
        documents.insertWithId(kCounterProducts, std::move(fields));
    }
    // Every run of one to three code points of `text` (what the index holds) and of five (what it
    // narrows down), the short ones also in capitals.
    void remember(const QString &text) {
        // Cutting by code points keeps a character such as 😀 whole, where UTF-16 units would split
        // it in two. "Cap" gives C, a, p, Ca, ap and Cap, and in capitals also A, P, CA and AP; it
        // is too short for a run of five.
        const std::u32string points = text.toStdU32String();
        for (size_t start = 0; start < points.size(); ++start)
            for (size_t length : {1, 2, 3, 5}) {
                if (start + length > points.size()) continue;
                const QString run = QString::fromUcs4(points.data() + start, qsizetype(length));
                needles.insert(run);
                if (length <= 2) needles.insert(run.toUpper());
            }
    }

    void SetUp() override {
        add("p01", {{"name", "Éclair au Café"}, {"sku", "ECL-01"}, {"barcode", "8841000000017"}, {"primary_category_id", "c1"}});
        add("p02", {{"name", "éclair"}, {"sku", "ecl-02"}, {"status", "active"}, {"primary_category_id", "c2"}});
        add("p03", {{"name", "ΣΊΣΥΦΟΣ σίσυφος"}, {"sku", "GR-ς"}, {"status", "discounted"}});
        add("p04", {{"name", "Straße STRASSE"}, {"sku", "DE-ß"}, {"status", "out_of_stock"}, {"primary_category_id", "c1"}});
        add("p05", {{"name", "\u212A Kelvin kelvin"}, {"sku", "K-\u212A"}, {"status", "inactive"}});
        add("p06", {{"name", "İstanbul ıi"}, {"sku", "TR-İ"}, {"primary_category_id", "c1"}});
        add("p07", {{"name", "កាហ្វេទឹកដោះគោ"}, {"sku", "KH-កាហ្វេ"}, {"barcode", "885"}, {"primary_category_id", "c2"}});
        add("p08", {{"name", "ទឹកក្រូច"}, {"sku", "KH-ក្រូច"}, {"status", "draft"}});
        add("p09", {{"name", "𐐀𐐨 Deseret 😀"}, {"sku", "DS-𐐨"}});
        add("p10", {{"name", 42}, {"sku", Json::array({"X"})}, {"barcode", "4200"}});
        // Its variants mix a full entry, one whose sku is a number, a bare string and one with
        // just a barcode. A search has to pass over the odd entries and still find "Ñandú" in the
        // last.
        add("p11", {{"name", "Shirt"}, {"sku", "APP-0001"}, {"primary_category_id", "c1"},
                    {"variants", Json::array({{{"sku", "APP-0001-S-BLA"}, {"barcode", "8841000050015"}},
                                              {{"sku", 7}}, "loose", {{"barcode", "Ñandú"}}})}});
        // Here variants is an object instead of an array. json_each walks its members too, so the
        // scan finds CAP-RED under "a", while the plain text under "b" counts as ''.
        add("p12", {{"name", "Cap"}, {"sku", "APP-0002"}, {"variants", Json{{"a", {{"sku", "CAP-RED"}}}, {"b", "x"}}}});
        // A bare string as variants gives json_each a single entry that is no object, so "SCARF-1"
        // is not searched as a variant, though "SCARF" still matches the name.
        add("p13", {{"name", "Scarf"}, {"variants", "SCARF-1"}});
        add("p14", {{"name", "Éclair elsewhere"}, {"sku", "ECL-03"}, {"store_id", "s2"}});
        // The status here is a number and in p17 it is null. Both names begin with "Éclair", so
        // the needles taken from them show whether the two searches treat such a status alike.
        add("p15", {{"name", "Éclair numbered"}, {"store_id", 5}});
        add("p16", {{"name", "Éclair status"}, {"status", 3}});
        add("p17", {{"name", "Éclair nulls"}, {"status", nullptr}, {"primary_category_id", 1}});
        for (const char *extra : {"APP-0001-S", "8841000050015", "Ñandú", "ñANDÚ", "CAP-RED", "SCARF", "ß", "SS", "ss",
                                  "σ", "ς", "Σ", "k", "K", "\u212A", "i̇", "I", "ı", "ក", "្", "ក្រ", "😀", "𐐨", "zzzz"})
            needles.insert(QString::fromUtf8(extra));
    }

    struct Query {
        QString store;
        std::optional<QString> category;
        int page;
        int limit;
    };
    // Asks every needle gathered so far. The floor of 1000 suits that large set; a short list of
    // needles needs the other overload with a lower one.
    void expectSameAsTheScan(const char *when) { expectSameAsTheScan(when, needles, 1000); }
    // Asks each needle three ways: a first page of s1, a second page of two within category c1,
    // and a first page of s2. An ASSERT that fails leaves this function but not the test calling
    // it, so later steps still run and `when` tells which one failed.
    void expectSameAsTheScan(const char *when, const std::set<QString> &asked, int least) {
        int compared = 0;
        for (const QString &needle : asked)
            for (const auto &[store, category, page, limit] : {Query{QStringLiteral("s1"), std::nullopt, 1, 100},
                                                               Query{QStringLiteral("s1"), QStringLiteral("c1"), 2, 2},
                                                               Query{QStringLiteral("s2"), std::nullopt, 1, 100}}) {
                const auto indexed = documents.storePageOnSale(kCounterProducts, store, category, page, limit, needle);
                const auto scanned = scannedSearch(database, store, category, page, limit, needle);
                // Total, ids and whole documents are compared in that order, so a wrong count or
                // sequence is reported before the longer bodies.
                ASSERT_EQ(indexed.total, scanned.total) << when << ": " << needle.toStdString();
                ASSERT_EQ(idsOf(indexed.items), idsOf(scanned.items)) << when << ": " << needle.toStdString();
                ASSERT_EQ(indexed.items, scanned.items) << when << ": " << needle.toStdString();
                compared += scanned.total;
            }
        // Two searches that both find nothing would agree as well, so the matches are summed over
        // all needles and must exceed `least`.
        EXPECT_GT(compared, least) << when << ": the needles find documents";
    }
};

TEST_F(CounterSearchIndex, FindsWhatAScanOfEveryProductFindsThroughTheWritesThatFollow) {
    expectSameAsTheScan("as seeded");

    // Needles are not dropped when a text changes, so later comparisons still ask for "Éclai" from
    // the old name of p01. An index entry left behind would show as a match the scan does not
    // have.
    documents.update(kCounterProducts, QStringLiteral("p01"), {{"name", "Croissant"}, {"status", "inactive"}});
    documents.update(kCounterProducts, QStringLiteral("p05"), {{"status", "active"}});
    documents.update(kCounterProducts, QStringLiteral("p11"), {{"variants", Json::array({{{"sku", "APP-0001-M"}}})}});
    documents.update(kCounterProducts, QStringLiteral("p07"), {{"primary_category_id", "c1"}, {"inventories", Json::array()}});
    documents.remove(kCounterProducts, QStringLiteral("p03"));
    // The document has to be read before it is removed, since the same body goes back in under the
    // same id.
    Json moved = *documents.get(kCounterProducts, QStringLiteral("p02"));
    documents.remove(kCounterProducts, QStringLiteral("p02"));
    documents.insertWithId(kCounterProducts, moved);  // a draft becomes a product this way
    add("p18", {{"name", "Éclair new"}, {"sku", "ECL-04"}, {"primary_category_id", "c1"}});
    expectSameAsTheScan("after updates, removals and additions");

    // p14 was the one document of s2, so that store must now come back empty while s1 gains an
    // "Éclair".
    documents.update(kCounterProducts, QStringLiteral("p14"), {{"store_id", "s1"}});
    expectSameAsTheScan("after a product changed stores");

    // The exception has to leave transaction() for EXPECT_THROW to see it, and the three writes
    // before it must be undone in the search as well as in the database.
    EXPECT_THROW(database.transaction([&] {
        documents.update(kCounterProducts, QStringLiteral("p04"), {{"name", "Rolled back"}, {"status", "draft"}});
        documents.remove(kCounterProducts, QStringLiteral("p06"));
        add("p19", {{"name", "Rolled back too"}});
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // update() gathers no needles, so this one is added by hand. The runs of p19 do stay in
    // needles, as the rollback does not touch that set. "rolled" now matches no document, and a
    // hit would mean an undone write had reached the index.
    needles.insert(QStringLiteral("rolled"));
    expectSameAsTheScan("after a rolled back transaction");

    // A transaction's writes reach the search once it is committed, and a search inside one reads
    // them as the database does.
    database.transaction([&] {
        documents.update(kCounterProducts, QStringLiteral("p04"), {{"name", "Committed"}});
        add("p20", {{"name", "Committed too"}});
    });
    // "committed" meets the two names just written, and "seen" waits for the name given to p06 in
    // the next transaction. "ΣΊ" stood only in p03, which was removed earlier. Six needles find
    // far less than the full set, hence the floor of 10.
    const std::set<QString> few{QStringLiteral("e"), QStringLiteral("Éc"), QStringLiteral("committed"),
                                QStringLiteral("seen"), QStringLiteral("ΣΊ"), QStringLiteral("ក្រ")};
    expectSameAsTheScan("after a committed transaction", few, 10);
    EXPECT_THROW(database.transaction([&] {
        documents.update(kCounterProducts, QStringLiteral("p06"), {{"name", "Seen then rolled back"}});
        documents.remove(kCounterProducts, QStringLiteral("p09"));
        // Both searches run before the throw, so each must already see the new name of p06 and the
        // absence of p09.
        expectSameAsTheScan("inside a transaction", few, 10);
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // Whatever the search read inside the transaction must not outlast it: "seen" finds nothing
    // again and p09 is back.
    expectSameAsTheScan("after a search inside a rolled back transaction", few, 10);
}

// A search at the counter in PP01 with 200 products and with a hundred times as many, counted in
// the index entries it looks at: a page and its total cost the page, never the whole run of
// matches. A word is looked for in its rarest run once, and its repeats and next pages read what
// that found. The index is ready before the first search.
TEST(CounterSearchCost, APageAndItsTotalCostThePageInAStoreAHundredTimesAsLarge) {
    // One running server with its own catalogue size and a signed-in seller. The members are
    // initialised in the order written, and each needs the ones above it: http takes the server's
    // address, and owner signs in through http.
    struct Size {
        StandinServer standin;
        StandinHttp http{standin.baseUrl()};
        QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
        explicit Size(int products) : standin([products] {
            testing_support::StandinOptions options;
            options.posProductCount = products;
            return options;
        }()) {}
        struct Cost {
            qint64 visited = 0;
            qint64 databaseWork = 0;
            int total = 0;
        };
        // Sends one search and returns how far the two counters moved meanwhile. The counters keep
        // running, so only differences mean anything, and databaseWork covers all that the request
        // did in the database, not just the search.
        Cost cost(const QUrlQuery &query) {
            auto &backend = standin.server().backend();
            const qint64 visited = backend.documents().searchEntriesVisited();
            const qint64 work = backend.database().workDone();
            const auto answer = http.send("GET", QStringLiteral("pos/products"), std::nullopt, owner, query);
            EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
            return {backend.documents().searchEntriesVisited() - visited, backend.database().workDone() - work,
                    answer.json.at("meta").at("total").get<int>()};
        }
    };
    Size small(200);
    Size large(20000);
    const QString drinks = seed::posSeedId(1, seed::kPosCategoryKind, 1);
    struct Case {
        QList<QPair<QString, QString>> query;
        int limit;
        bool word;  // longer than a run of the index
    };
    // `limit` has to equal the page size in effect, as it is the bound on visited entries: 20
    // where the query names none, 50 where it asks for 50. `word` marks texts of more than three
    // code points, so "330" is a plain run and "8841" is not.
    const Case cases[] = {
        {{{"q", "c"}}, 20, false},
        {{{"q", "co"}, {"page", "2"}}, 20, false},
        {{{"q", "330"}, {"category_id", drinks}}, 20, false},
        {{{"q", "Coffee"}}, 20, true},
        {{{"q", "coffee 330"}, {"category_id", drinks}}, 20, true},
        {{{"q", "BEV-0001"}}, 20, true},
        {{{"q", "8841"}, {"limit", "50"}}, 50, true},
        {{{"q", "កាហ្វេ"}}, 20, true},
    };
    for (const auto &c : cases) {
        QUrlQuery query;
        query.setQueryItems(c.query);
        const std::string label = query.toString().toStdString();
        QUrlQuery next = query;
        // Without a page item the value is empty, toInt() gives 0 and max() makes it 1, so the
        // next page is 2; "co", which starts on page 2, goes on to 3. The old item is removed
        // first because addQueryItem appends and would leave two.
        const int page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
        next.removeQueryItem(QStringLiteral("page"));
        next.addQueryItem(QStringLiteral("page"), QString::number(page + 1));
        qint64 work[2] = {0, 0};
        qint64 firstWork[2] = {0, 0};
        int totals[2] = {0, 0};
        for (int at = 0; at < 2; ++at) {
            Size &size = at == 0 ? small : large;
            // The order matters: `first` meets the query fresh on this server, while `again` and
            // `following` may use what it found.
            const auto first = size.cost(query);
            const auto again = size.cost(query);
            const auto following = size.cost(next);
            EXPECT_EQ(again.total, first.total) << label;
            EXPECT_EQ(following.total, first.total) << label;
            // A word is exempt on its first search, which may look through more than a page of
            // entries to find its matches. Its repeat and its next page have no such exemption.
            if (!c.word) EXPECT_LE(first.visited, c.limit) << label << ": the search walked its run";
            EXPECT_LE(again.visited, c.limit) << label << ": a repeated search walked its matches";
            EXPECT_LE(following.visited, c.limit) << label << ": the next page walked its matches";
            work[at] = again.databaseWork;
            firstWork[at] = first.databaseWork;
            totals[at] = first.total;
        }
        // Confirms that the larger store has at least as many matches, so the comparison of work
        // below is not made against an easier query.
        EXPECT_GE(totals[1], totals[0]) << label;
        // The database reads only the page's products.
        EXPECT_LE(work[1], work[0] * 3 / 2 + 5) << label << ": " << work[0] << " at 200, " << work[1] << " at 20,000";
        EXPECT_LE(firstWork[1], firstWork[0] * 3 / 2 + 5)
            << label << ": the first search read the catalogue, " << firstWork[0] << " at 200, " << firstWork[1]
            << " at 20,000";
    }
    // The runs are long at 20,000: a bound of one page means something there.
    QUrlQuery keystroke;
    keystroke.addQueryItem(QStringLiteral("q"), QStringLiteral("c"));
    // More than 1000 matches, or 50 pages of 20. The same query was held to 20 visited entries
    // above, so its total cannot have come from walking the matches one by one.
    EXPECT_GT(large.cost(keystroke).total, 50 * 20);
}

} // namespace
