#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "backend.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/data/pos_repository_impl.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QTcpServer>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// Json::parse throws on malformed text, so a typo in a literal fails the test that uses it instead
// of yielding an empty value.
Json parsed(const char *text) { return Json::parse(text); }

// --- wire rules without a server ---

struct UnwrapCase {
    const char *name;
    const char *value;
    // Both sides are compared as parsed JSON, so spacing inside the literals has no effect.
    const char *expected;
};

class Unwrap : public ::testing::TestWithParam<UnwrapCase> {};

// unwrap gives back an object for any input: a value that is no object, such as a list or a text,
// becomes {} rather than an error.
TEST_P(Unwrap, TakesTheRecordObject) {
    EXPECT_EQ(pos_wire::unwrap(parsed(GetParam().value)), parsed(GetParam().expected)) << GetParam().name;
}

// The wrappers are opened from the outside in. {"data":{"shift":{"_id":"s1"}}} first loses "data",
// then "shift", and leaves {"_id":"s1"}. A "data" or "shift" key counts as a wrapper only when it
// holds an object; with [1] or "s1" in it the record is returned whole, that key included.
// Siblings of an opened wrapper are lost, like "x" beside "shift".
INSTANTIATE_TEST_SUITE_P(
    Shapes, Unwrap,
    ::testing::Values(UnwrapCase{"not an object", R"([1,2])", R"({})"},
                      UnwrapCase{"text", R"("x")", R"({})"},
                      UnwrapCase{"plain record", R"({"_id":"s1","status":"open"})", R"({"_id":"s1","status":"open"})"},
                      UnwrapCase{"shift member", R"({"shift":{"_id":"s1"},"x":1})", R"({"_id":"s1"})"},
                      UnwrapCase{"data wrapping a record", R"({"data":{"_id":"s1"}})", R"({"_id":"s1"})"},
                      UnwrapCase{"data wrapping a shift member", R"({"data":{"shift":{"_id":"s1"}}})", R"({"_id":"s1"})"},
                      UnwrapCase{"data that is no object is kept", R"({"data":[1],"_id":"s1"})",
                                 R"({"data":[1],"_id":"s1"})"},
                      UnwrapCase{"shift that is no object is kept", R"({"shift":"s1","_id":"x"})",
                                 R"({"shift":"s1","_id":"x"})"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(ListShapes, ArraysOrDataArraysOfObjectsOnly) {
    // Entries that are no objects are skipped one by one and do not spoil the list: of the four
    // here, 2 and "x" fall away.
    EXPECT_EQ(pos_wire::objectEntries(parsed(R"([{"a":1},2,"x",{"b":2}])")).size(), 2);
    EXPECT_EQ(pos_wire::objectEntries(parsed(R"({"data":[{"a":1},null]})")).size(), 1);
    // "data" is the one key looked into for a list; an array under another name such as "items"
    // counts as no entries.
    EXPECT_TRUE(pos_wire::objectEntries(parsed(R"({"items":[{"a":1}]})")).isEmpty());
    // A single object under "data" is not taken for a list of one.
    EXPECT_TRUE(pos_wire::objectEntries(parsed(R"({"data":{"a":1}})")).isEmpty());
    EXPECT_TRUE(pos_wire::objectEntries(parsed(R"(12)")).isEmpty());
}

struct PagingCase {
    std::optional<int> total;  // metadata total; none: no metadata
    int page;
    int pageSize;
    // Number of entries in the page just received; it decides only when there is no metadata.
    int received;
    bool hasMore;
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, FollowsMetadataElseAFullPage) {
    const auto &c = GetParam();
    std::optional<ApiMeta> meta;
    // The metadata repeats the page and size that are passed beside it, so these cases do not
    // cover metadata that disagrees with the request.
    if (c.total) meta = ApiMeta{c.page, c.pageSize, *c.total, 0};
    EXPECT_EQ(pos_wire::hasMore(meta, c.page, c.pageSize, c.received), c.hasMore);
}

// With a total, more follows while page * pageSize is below it: page 2 of 20 covers 40 entries, so
// a total of 41 gives true and 40 gives false. Without a total a full page is taken as a sign of
// more, 20 of 20 giving true and 19 of 20 false. The price of that guess is one empty page at the
// end when the entries fill the last page exactly.
INSTANTIATE_TEST_SUITE_P(Rule, Paging,
                         ::testing::Values(PagingCase{std::nullopt, 1, 20, 20, true},
                                           PagingCase{std::nullopt, 1, 20, 19, false},
                                           PagingCase{std::nullopt, 3, 100, 0, false},
                                           PagingCase{40, 2, 20, 20, false},
                                           PagingCase{41, 2, 20, 20, true},
                                           PagingCase{40, 1, 20, 3, true},  // metadata wins over the count
                                           PagingCase{0, 1, 20, 20, false}));

struct SaleCase {
    const char *name;
    const char *body;
    const char *added;  // the keys the request has beyond the body, in order
};

class SaleRequest : public ::testing::TestWithParam<SaleCase> {};

// The original checkout keys stay in the request and the server's keys are added beside them, so
// the expected value is the body plus the case's "added" object. Keys already present win: an
// "items" of [] is not rebuilt from line_items, and a discount_total of 1 is not replaced by a
// discount_amount of 2. A null counts as absent, so tax_total null takes the 0.5 of tax_amount.
TEST_P(SaleRequest, CopiesTheBodyAndAddsTheServerKeys) {
    const Json body = parsed(GetParam().body);
    // Copied before the call, so that the last check can show that saleRequest leaves its argument
    // unchanged.
    const Json before = body;
    Json expected = body;
    const Json added = parsed(GetParam().added);  // items() only views the object, so keep it alive
    for (const auto &[key, value] : added.items()) expected[key] = value;
    // A payment block needs a payment_method or a qr_data; cash_received alone creates none. Any
    // qr_data forces the method to "qr", even over "cash" or when it is a plain text. Within it
    // bakong_payment_id goes before id, and payment_status before status. Identifiers go out as
    // text (17 becomes "17") and a numeric paid_amount as a real (3 becomes 3.0), while the text
    // amount "2.70" is left out.
    EXPECT_EQ(pos_wire::saleRequest(body), expected) << GetParam().name;
    EXPECT_EQ(body, before);
}

// In the first case six entries shrink to three items: the entry without a product_id, the one
// with an empty product_id and the bare 7 are dropped. Numbers may arrive as text, so "3" gives
// quantity 3 and "1.25" a price of 1.25. A quantity of 2.9 is cut to 2 and the unreadable "two"
// becomes 1. A missing price or tax becomes 0.0, but an unreadable discount or a null variant is
// omitted. A numeric product_id of 42 is sent as "42".
INSTANTIATE_TEST_SUITE_P(
    Reshaping, SaleRequest,
    ::testing::Values(
        SaleCase{"lines become items; the bad ones are dropped or defaulted",
                 R"({"line_items":[{"product_id":"p1","variant_id":"v1","qty":"3","unit_price":"1.25","discount_pct":"x"},
                                   {"qty":2},{"product_id":""},7,
                                   {"product_id":42,"quantity":2.9,"item_discount_pct":5,"tax_amount":"0.5","variant_id":null},
                                   {"product_id":"p3","qty":"two"}]})",
                 R"({"items":[{"product_id":"p1","variant_id":"v1","quantity":3,"unit_price":1.25,"tax_amount":0.0},
                              {"product_id":"42","quantity":2,"unit_price":0.0,"item_discount_pct":5.0,"tax_amount":0.5},
                              {"product_id":"p3","quantity":1,"unit_price":0.0,"tax_amount":0.0}]})"},
        SaleCase{"items and payment already there stay as they are",
                 R"({"line_items":[{"product_id":"p1","qty":1}],"items":[],"payment":{"method":"card"},"payment_method":"cash",
                     "discount_total":1,"discount_amount":2,"tax_total":null,"tax_amount":0.5})",
                 R"({"tax_total":0.5})"},
        SaleCase{"no payment method, no payment block", R"({"cash_received":5.0,"line_items":"x"})", R"({})"},
        SaleCase{"card tender details are copied",
                 R"({"payment_method":"card","card_last4":"4242","card_auth_code":"A1","change_given":null})",
                 R"({"payment":{"method":"card","card_last4":"4242","card_auth_code":"A1"}})"},
        SaleCase{"a Bakong payment is qr whatever the method says; amount only when a number",
                 R"({"payment_method":"cash","cash_received":2,
                     "qr_data":{"id":"bk1","bakong_transaction_id":"","transaction_id":"tx","md5":"m5","amount":"2.70",
                                "currency":"USD","payment_status":"paid","status":"pending"}})",
                 R"({"payment":{"method":"qr","cash_received":2,"bakong_payment_id":"bk1","md5":"m5",
                                "paid_currency":"USD","payment_status":"paid"}})"},
        SaleCase{"Bakong numbers are sent as text and reals",
                 R"({"payment_method":"qr","qr_data":{"bakong_payment_id":17,"paid_amount":3,"id":"ignored"}})",
                 R"({"payment":{"method":"qr","bakong_payment_id":"17","paid_amount":3.0}})"},
        SaleCase{"a qr_data that is no object adds no details", R"({"payment_method":"split","qr_data":"x"})",
                 R"({"payment":{"method":"qr"}})"}),
    [](const auto &info) { return std::to_string(info.index); });

// A raw slash would split the code into two path segments, and a raw ? or # would end the path, so
// they are percent-encoded, and % itself becomes %25. An empty code and ".." are refused with a
// ValidationException, because encoding cannot help there: ".." has no character to escape and
// means the parent folder in a URL.
TEST(BarcodeSegment, EncodesTheCodeAsOneSegment) {
    EXPECT_EQ(pos_wire::barcodeSegment(QStringLiteral("A/B 1")), QStringLiteral("A%2FB%201"));
    EXPECT_EQ(pos_wire::barcodeSegment(QStringLiteral("8840000000011")), QStringLiteral("8840000000011"));
    EXPECT_EQ(pos_wire::barcodeSegment(QStringLiteral("a?b#c%")), QStringLiteral("a%3Fb%23c%25"));
    EXPECT_THROW(pos_wire::barcodeSegment(QString()), ValidationException);
    EXPECT_THROW(pos_wire::barcodeSegment(QStringLiteral("..")), ValidationException);
}

// --- requests and canned answers: routes under "canned/" of the stand-in answer, its log tells what arrived ---

struct Seen {
    QString method;
    QString path;
    // A list of pairs rather than a map, so the comparison also covers the order of the
    // parameters.
    QList<QPair<QString, QString>> query;
    // Stays JSON null when the request carried no body, which is what {} stands for in the
    // expected lists.
    Json body;
};

// Runs the repository against routes that return a fixed status and text. The tests set these with
// reply() and then look either at the repository's result or, through seen(), at the request that
// arrived. Nobody is signed in.
struct CannedFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<PosRepositoryImpl> repo;
    // The route handlers read status and answer when a request arrives, so a change made in the
    // middle of a test applies from the next call on.
    int status = 200;
    QByteArray answer = R"({"success":true,"data":null})";

    void SetUp() override {
        // One pattern for each path length in use: pos/terminals has two segments,
        // pos/shifts/close three and pos/sales/s1/receipt four. A repository call with a longer or
        // shorter path needs a further pattern here, or no canned route answers it.
        for (const char *pattern : {"canned/:a/:b", "canned/:a/:b/:c", "canned/:a/:b/:c/:d"})
            standin.server().router().add(QStringLiteral("*"), QLatin1String(pattern), standin::Access::of(standin::Caller::none),
                                          [this](const standin::Request &) {
                                              return standin::Reply::raw(status, answer, "application/json");
                                          });
        auto config = AppConfig::defaults();
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("canned/"));
        config.appToken = standin.appToken();
        repo = std::make_shared<PosRepositoryImpl>(std::make_shared<ApiClient>(session, config));
    }

    // What reached the routes, path below "/api/v1/".
    QList<Seen> seen() const {
        // The prefix is cut off by its length alone, without a check that the path starts with it.
        const QString prefix = QStringLiteral("/api/v1/");
        QList<Seen> all;
        // The log keeps the order of arrival and is not cleared between calls, so an index into
        // the result is the position of the request within the whole test.
        for (const auto &request : standin.requests()) {
            Seen s{request.method, request.path.mid(prefix.size()), request.query.queryItems(QUrl::FullyDecoded), Json()};
            // Parsing an empty text would throw, so a request without a body leaves the field
            // null.
            if (!request.body.isEmpty()) s.body = Json::parse(request.body.toStdString());
            all.append(s);
        }
        return all;
    }

    // Sets the answer of all canned routes until the next call. The status falls back to 200
    // unless it is given, so an error code does not carry over into the next reply.
    void reply(const char *body, int code = 200) {
        answer = body;
        status = code;
    }
};

using Query = QList<QPair<QString, QString>>;
QPair<QString, QString> kv(const char *k, const char *v) { return {QLatin1String(k), QString::fromUtf8(v)}; }

// The calls and the expected list run in parallel and are matched by position. A call added here
// needs its entry at the same place below, and the fixed index in the last check must move if it
// comes earlier.
TEST_F(CannedFixture, EachCallSendsItsExactRequest) {
    // An empty list is enough for every call up to createTerminal, including those whose result is
    // thrown away; the single-record calls after it need an object and get a new reply.
    reply(R"({"success":true,"data":[]})");
    // The search text is trimmed, so "  front " is sent as q=front.
    await(repo->listTerminals(20, 2, PosTerminalStatus::inactive, QStringLiteral("  front ")));
    await(repo->listTerminals(100, 1));
    // A search text of blanks counts as none, and q is left out instead of being sent empty.
    await(repo->listTerminals(20, 1, std::nullopt, QStringLiteral("   ")));
    await(repo->getProducts(QStringLiteral("cat 1"), 3, QStringLiteral(" milk ")));
    await(repo->getProducts(std::nullopt, 1, QString()));
    await(repo->getActivePromotions());
    // The name goes out with its blanks, as " Pov ", unlike the search texts, which are trimmed.
    // The phone is written before the name although it is the second argument.
    await(repo->lookupCustomer(QStringLiteral(" Pov "), QStringLiteral("012")));
    // With neither name nor phone the request is still made, just without parameters.
    await(repo->lookupCustomer(QString(), QString()));
    await(repo->getSales(QStringLiteral("2026-12-15"), QStringLiteral("Asia/Phnom_Penh")));
    // An empty date drops only the date parameter; the time zone is sent regardless.
    await(repo->getSales(QString(), QStringLiteral("Asia/Phnom_Penh")));
    await(repo->getSaleDetail(QStringLiteral("s1")));
    // A default query object still sends format=json.
    await(repo->getReceipt(QStringLiteral("s1"), PosReceiptQueryDto{}));
    // The refund method is sent twice, as "method" and as "refund_method".
    await(repo->refundSale({Json{{"product_id", "p1"}}}, QStringLiteral("cash"), QStringLiteral("Damaged"),
                           QStringLiteral("s1")));
    // The terminal travels in the query and the counted cash in the body. The notes keep their
    // outer blanks.
    await(repo->closeShift(QStringLiteral(" counted twice "), QStringLiteral("t 1"), 120.5));
    // An empty note is left out of the body, while a closing cash of 0 is a real count and must be
    // sent.
    await(repo->closeShift(QString(), QStringLiteral("t1"), 0));
    reply(R"({"success":true,"data":{"_id":"x","terminal_id":"t1"}})");
    // Code and warehouse are trimmed, and a blank warehouse is omitted. The name is not touched,
    // so " Front " arrives with its blanks.
    await(repo->createTerminal(QStringLiteral(" FC "), QStringLiteral(" Front "), PosTerminalStatus::active,
                               QStringLiteral(" ")));
    await(repo->createTerminal(std::nullopt, QStringLiteral("Back"), PosTerminalStatus::inactive, QStringLiteral(" w1 ")));
    await(repo->openShift(QStringLiteral("c1"), QStringLiteral("t1"), 50.0));
    // The terminal id is trimmed here, so "  t1 " is sent as t1.
    await(repo->getActiveShift(QStringLiteral("c 1"), QStringLiteral("  t1 ")));
    await(repo->getShiftSummary(QStringLiteral("sh1")));

    // The field list is one comma-separated parameter value. It is compared as a whole, so both
    // its content and its order are fixed.
    const QString select = QStringLiteral(
        "name,sku,barcode,selling_price,thumbnail_url,images,has_variants,primary_category_id,inventories,variants");
    const QList<Seen> expected{
        {"GET", "canned/pos/terminals", {kv("page", "2"), kv("limit", "20"), kv("q", "front"), kv("status", "inactive")}, {}},
        {"GET", "canned/pos/terminals", {kv("page", "1"), kv("limit", "100")}, {}},
        {"GET", "canned/pos/terminals", {kv("page", "1"), kv("limit", "20")}, {}},
        {"GET", "canned/pos/products",
         {kv("q", "milk"), kv("category_id", "cat 1"), kv("page", "3"), kv("limit", "20"), {QStringLiteral("select"), select}}, {}},
        {"GET", "canned/pos/products", {kv("page", "1"), kv("limit", "20"), {QStringLiteral("select"), select}}, {}},
        {"GET", "canned/pos/promotions/active", {}, {}},
        {"GET", "canned/pos/customers/lookup", {kv("phone", "012"), kv("name", " Pov ")}, {}},
        {"GET", "canned/pos/customers/lookup", {}, {}},
        {"GET", "canned/pos/reports/sales", {kv("page", "1"), kv("limit", "20"), kv("date", "2026-12-15"), kv("tz", "Asia/Phnom_Penh")}, {}},
        {"GET", "canned/pos/reports/sales", {kv("page", "1"), kv("limit", "20"), kv("tz", "Asia/Phnom_Penh")}, {}},
        {"GET", "canned/pos/sales/s1", {}, {}},
        {"GET", "canned/pos/sales/s1/receipt", {kv("format", "json")}, {}},
        {"POST", "canned/pos/sales/s1/refund", {},
         parsed(R"({"items":[{"product_id":"p1"}],"method":"cash","refund_method":"cash","reason":"Damaged"})")},
        {"POST", "canned/pos/shifts/close", {kv("terminal_id", "t 1")}, parsed(R"({"closing_cash":120.5,"notes":" counted twice "})")},
        {"POST", "canned/pos/shifts/close", {kv("terminal_id", "t1")}, parsed(R"({"closing_cash":0.0})")},
        {"POST", "canned/pos/terminals", {}, parsed(R"({"name":" Front ","code":"FC","status":"active"})")},
        {"POST", "canned/pos/terminals", {}, parsed(R"({"name":"Back","warehouse_id":"w1","status":"inactive"})")},
        {"POST", "canned/pos/shifts/open", {}, parsed(R"({"terminal_id":"t1","cashier_id":"c1","opening_float":50.0})")},
        {"GET", "canned/pos/shifts/current", {kv("cashier_id", "c 1"), kv("terminal_id", "t1")}, {}},
        {"GET", "canned/pos/shifts/sh1/summary", {}, {}},
    };
    // An assertion and not an expectation, because the loop indexes both lists and would run past
    // the shorter one.
    ASSERT_EQ(seen().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected.at(i).path.toStdString() + " #" + std::to_string(i));
        EXPECT_EQ(seen().at(i).method, expected.at(i).method);
        EXPECT_EQ(seen().at(i).path, expected.at(i).path);
        EXPECT_EQ(seen().at(i).query, expected.at(i).query);
        EXPECT_EQ(seen().at(i).body, expected.at(i).body) << seen().at(i).body.dump();
    }
    // The float is a JSON real on the wire, not an integer.
    EXPECT_TRUE(seen().at(14).body.at("closing_cash").is_number_float());
}

TEST_F(CannedFixture, BarcodeTravelsAsOneSegment) {
    reply(R"({"success":true,"data":{"_id":"p1","name":"Box"}})");
    // The log shows the path decoded, so the slash looks raw in it. That the call succeeds is the
    // proof of the encoding: a raw slash would make five segments, which no canned route matches.
    const auto product = await(repo->getProductByBarcode(QStringLiteral("A/B 1")));
    EXPECT_EQ(product.id, QStringLiteral("p1"));
    ASSERT_EQ(seen().size(), 1);
    EXPECT_EQ(seen().at(0).path, QStringLiteral("canned/pos/products/barcode/A/B 1"));  // 4 segments: the code is one
}

struct ShiftAnswer {
    const char *name;
    const char *body;
    // False means an empty optional, not an exception.
    bool found;
};

// Combines the canned server with the parameter interface, since TestWithParam would bring in a
// second ::testing::Test base.
class ActiveShiftAnswers : public CannedFixture, public ::testing::WithParamInterface<ShiftAnswer> {};

TEST_P(ActiveShiftAnswers, OnlyAShiftMemberWithIdsCounts) {
    reply(GetParam().body);
    const auto shift = await(repo->getActiveShift(QStringLiteral("c1"), QStringLiteral("t1")));
    EXPECT_EQ(shift.has_value(), GetParam().found) << GetParam().name;
    if (shift) {
        EXPECT_EQ(shift->id, QStringLiteral("s1"));
        EXPECT_EQ(shift->terminalId, QStringLiteral("t1"));
    }
}

// The shift must sit under a "shift" member and have a non-blank id and a terminal id. Both "_id"
// and "id" are accepted, and the status is not looked at, so a closed shift comes back too and the
// caller has to check it. A record that cannot be read, like the one with the number 5 as its id,
// also counts as no shift instead of raising an error.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ActiveShiftAnswers,
    ::testing::Values(ShiftAnswer{"shift member", R"({"success":true,"data":{"shift":{"_id":"s1","terminal_id":"t1"}}})", true},
                      ShiftAnswer{"closed shift is still returned",
                                  R"({"success":true,"data":{"shift":{"id":"s1","terminal_id":"t1","status":"closed"}}})", true},
                      ShiftAnswer{"no envelope", R"({"shift":{"_id":"s1","terminal_id":"t1"}})", true},
                      ShiftAnswer{"shift null", R"({"success":true,"data":{"shift":null}})", false},
                      ShiftAnswer{"no data", R"({"success":true})", false},
                      ShiftAnswer{"empty body", "", false},
                      ShiftAnswer{"shift fields without the member", R"({"success":true,"data":{"_id":"s1","terminal_id":"t1"}})", false},
                      ShiftAnswer{"data is a list", R"({"success":true,"data":[{"shift":{"_id":"s1"}}]})", false},
                      ShiftAnswer{"blank id", R"({"success":true,"data":{"shift":{"_id":" ","terminal_id":"t1"}}})", false},
                      ShiftAnswer{"no terminal id", R"({"success":true,"data":{"shift":{"_id":"s1"}}})", false},
                      ShiftAnswer{"unreadable record", R"({"success":true,"data":{"shift":{"_id":5,"terminal_id":"t1"}}})", false}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(CannedFixture, ActiveShiftBlankTerminalAsksNothingAndFailuresReachTheCaller) {
    // Without a terminal there is nothing to ask about: the answer is "no shift" and, as the empty
    // log shows, no request is made.
    EXPECT_FALSE(await(repo->getActiveShift(QStringLiteral("c1"), QStringLiteral("   "))).has_value());
    EXPECT_TRUE(seen().isEmpty());

    // "Could not ask" must never read as "no shift", or the cashier would open a second one.
    reply(R"({"success":false,"message":"boom"})", 500);
    EXPECT_THROW(await(repo->getActiveShift(QStringLiteral("c1"), QStringLiteral("t1"))), InternalServerException);
    reply(R"({"success":false,"message":"Sign in"})", 401);
    EXPECT_THROW(await(repo->getActiveShift(QStringLiteral("c1"), QStringLiteral("t1"))), UnauthorizedException);
}

TEST(ActiveShiftOffline, StoppedServerIsAFailure) {
    // Listening without a port number lets the system pick a free one. Closing the socket then
    // leaves an address where nothing answers, so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                 std::make_shared<testing_support::InMemoryPreferences>());
    auto config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port));
    PosRepositoryImpl repo(std::make_shared<ApiClient>(session, config));
    // No HTTP answer exists here, so the failure is a NetworkException and not one of the
    // status-based exceptions. It must not turn into an empty optional either.
    EXPECT_THROW(await(repo.getActiveShift(QStringLiteral("c1"), QStringLiteral("t1"))), NetworkException);
}

TEST_F(CannedFixture, OpenShiftReadsEveryAcceptedShape) {
    // The record may lie directly in the data, under "shift", or one "data" level deeper. This is
    // wider than getActiveShift, which does not accept a bare record: here the server has just
    // created the shift, so there is no "none" to tell apart.
    for (const char *body : {R"({"success":true,"data":{"shift":{"_id":"s1","terminal_id":"t1"}}})",
                             R"({"success":true,"data":{"_id":"s1","terminal_id":"t1"}})",
                             R"({"success":true,"data":{"data":{"shift":{"_id":"s1","terminal_id":"t1"}}}})",
                             R"({"success":true,"data":{"data":{"_id":"s1","terminal_id":"t1"}}})"}) {
        reply(body);
        const auto shift = await(repo->openShift(QStringLiteral("c1"), QStringLiteral("t1"), 10));
        EXPECT_EQ(shift.id, QStringLiteral("s1")) << body;
        EXPECT_EQ(shift.terminalId, QStringLiteral("t1")) << body;
    }
}

// Every single-record call fails without data, and not with an AppException.
TEST_F(CannedFixture, SingleRecordWithoutDataFails) {
    // The envelope reports success but has no "data" member, so there is no record to build from.
    reply(R"({"success":true,"message":"ok"})");
    // Takes any task type, since each call returns another one. ADD_FAILURE does not end the test,
    // so one wrong call does not hide the results of the others. The AppException handler stands
    // first; the general one after it takes any other standard exception as the expected outcome.
    const auto expectPlainFailure = [](auto task, const char *name) {
        try {
            await(std::move(task));
            ADD_FAILURE() << name << " did not fail";
        } catch (const AppException &e) {
            ADD_FAILURE() << name << " failed with " << e.toString().toStdString();
        } catch (const std::exception &) {
        }
    };
    expectPlainFailure(repo->createTerminal(std::nullopt, QStringLiteral("T"), PosTerminalStatus::active, std::nullopt),
                       "createTerminal");
    expectPlainFailure(repo->openShift(QStringLiteral("c"), QStringLiteral("t"), 0), "openShift");
    expectPlainFailure(repo->getShiftSummary(QStringLiteral("s")), "getShiftSummary");
    expectPlainFailure(repo->getProductByBarcode(QStringLiteral("1")), "getProductByBarcode");
    expectPlainFailure(repo->createSale(Json{{"payment_method", "cash"}}), "createSale");

    // An empty object is data: the record's defaults.
    reply(R"({"success":true,"data":{}})");
    // Missing fields are no error for the summary, so {} must equal a default-constructed entity.
    EXPECT_EQ(await(repo->getShiftSummary(QStringLiteral("s"))), PosZReportEntity{});
    // A text field holding a number fails the read.
    reply(R"({"success":true,"data":{"_id":"p","name":12}})");
    // A field of the wrong type is reported to the caller here, whereas getActiveShift turns an
    // unreadable record into "no shift".
    EXPECT_THROW(await(repo->getProductByBarcode(QStringLiteral("1"))), JsonReadError);
}

// The list calls differ in how deep they look for their array, and this test fixes which call
// accepts which shape.
TEST_F(CannedFixture, ListAnswersOfOtherShapes) {
    reply(R"({"success":true,"data":{"data":[{"_id":"p1"}]}})");
    // Products and terminals take only an array directly in the answer's data, so a list nested
    // under a second "data" reads as empty.
    EXPECT_TRUE(await(repo->getProducts(std::nullopt, 1, std::nullopt)).products.isEmpty());
    EXPECT_TRUE(await(repo->listTerminals(20, 1)).items.isEmpty());
    // Sales, promotions and customers go through the nested "data" as well, and find the one
    // record that the two calls above missed.
    const auto sales = await(repo->getSales(QString(), QStringLiteral("Asia/Phnom_Penh")));
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.at(0).id, QStringLiteral("p1"));
    EXPECT_EQ(await(repo->getActivePromotions()).size(), 1);
    EXPECT_EQ(await(repo->lookupCustomer(QStringLiteral("a"), QString())).size(), 1);

    reply(R"({"success":true})");
    // Without data each of these has its own empty value: an empty list, an empty optional and an
    // empty object. None of them throws.
    EXPECT_TRUE(await(repo->getSales(QString(), QStringLiteral("Asia/Phnom_Penh"))).isEmpty());
    EXPECT_FALSE(await(repo->getReceipt(QStringLiteral("s1"), {})).has_value());
    EXPECT_EQ(await(repo->getSaleDetail(QStringLiteral("s1"))), Json::object());

    // A full page without metadata promises more; the metadata decides when it is there.
    std::string page = R"({"success":true,"data":[)";
    // Builds the entries t0 to t19 with a comma before each one but the first. The text stays open
    // at the array, so each answer below can close it with or without metadata.
    for (int i = 0; i < 20; ++i) page += std::string(i ? "," : "") + R"({"_id":"t)" + std::to_string(i) + R"("})";
    answer = QByteArray::fromStdString(page + "]}");
    EXPECT_TRUE(await(repo->listTerminals(20, 2)).hasMore());
    // Page 2 of 20 ends at entry 40, which is the total, so nothing follows although the page is
    // full.
    answer = QByteArray::fromStdString(page + R"(],"meta":{"page":2,"limit":20,"total":40}})");
    const auto last = await(repo->listTerminals(20, 2));
    EXPECT_FALSE(last.hasMore());
    EXPECT_EQ(last.items.size(), 20);
    // Metadata with a total alone counts from the page asked for.
    answer = QByteArray::fromStdString(page + R"(],"meta":{"total":41}})");
    // Page 2 covers 40 of 41 entries, so one is left; page 3 would reach 60 and is past the end.
    EXPECT_TRUE(await(repo->listTerminals(20, 2)).hasMore());
    EXPECT_FALSE(await(repo->listTerminals(20, 3)).hasMore());

    // The detail is the object as it came, not unwrapped further; the receipt any data at all.
    reply(R"({"success":true,"data":{"data":{"_id":"s1"},"total":3}})");
    EXPECT_EQ(await(repo->getSaleDetail(QStringLiteral("s1"))), parsed(R"({"data":{"_id":"s1"},"total":3})"));
    reply(R"({"success":true,"data":[1,2]})");
    // A detail that is no object becomes {}, while the receipt below hands the same list on
    // unchanged.
    EXPECT_EQ(await(repo->getSaleDetail(QStringLiteral("s1"))), Json::object());
    EXPECT_EQ(await(repo->getReceipt(QStringLiteral("s1"), {})), std::optional<Json>(parsed("[1,2]")));
}

// --- against the stand-in's point-of-sale routes ---

struct PosFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    // Kept beside the repository because signIn and the KHQR steps send requests of their own
    // through the same client.
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PosRepositoryImpl> repo;
    // The ids come from the seed's own function, so they follow the seeded records and need no
    // copied text.
    const QString frontCounter = seed::posSeedId(1, seed::kPosTerminalKind, 1);
    const QString backCounter = seed::posSeedId(1, seed::kPosTerminalKind, 2);
    const QString product1 = seed::posSeedId(1, seed::kPosProductKind, 1);

    // The client must exist before signIn, which logs in through it. After this every test starts
    // as the seller in the Phnom Penh store.
    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<PosRepositoryImpl>(api);
        signIn(demo::seller(), demo::storePhnomPenhId());
        // The checkout bodies below sell product 1 at 1.5 USD, the price its store gives it.
        standin.server().backend().documents().update(QStringLiteral("pos_products"), product1, {{"selling_price", 1.5}});
    }

    // The login goes through the shared client and its result is stored in the session that this
    // client was built with, so the calls that follow are made as the new account. Tests use it
    // again to change accounts.
    void signIn(const demo::Account &account, std::optional<QString> storeId = std::nullopt) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, storeId}))));
    }

    // Searches from the newest request back, so after several sales it gives the body of the
    // latest one. Without a match it returns JSON null.
    Json lastBody(const QString &pathSuffix) const {
        const auto all = standin.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path.endsWith(pathSuffix)) return Json::parse(it->body.toStdString());
        return {};
    }

    // Opens as the seller with a float of 50.0, the sum that the later cash checks count from.
    PosShiftEntity open(const QString &terminal) {
        return await(repo->openShift(demo::seller().userId, terminal, 50.0));
    }

    // The checkout's body for one line of 2 units at 1.5 USD with 10 % off.
    Json checkoutBody(const PosShiftEntity &shift, const char *method) const {
        // The amounts belong together: 2 * 1.5 = 3.0 subtotal, 10 % of it is 0.3 discount, and 2.7
        // remains. A test that changes the discount has to change the line and the totals with it.
        // The keys are the checkout's own, which the repository translates for the server.
        return Json{{"terminal_id", json::str(shift.terminalId)},
                    {"shift_id", json::str(shift.id)},
                    {"line_items", Json::array({{{"product_id", json::str(product1)},
                                                 {"qty", 2},
                                                 {"unit_price", 1.5},
                                                 {"discount_pct", 10.0},
                                                 {"line_total", 2.7}}})},
                    {"payment_method", method},
                    {"subtotal", 3.0},
                    {"discount_amount", 0.3},
                    {"tax_amount", 0.0},
                    {"total", 2.7}};
    }
};

TEST_F(PosFixture, SaleBodiesOnTheWire) {
    const auto shift = open(frontCounter);
    // The line as the server should get it: qty becomes quantity, discount_pct becomes
    // item_discount_pct, the missing tax is filled with 0.0 and line_total is not carried over.
    const Json items = Json::array({{{"product_id", json::str(product1)},
                                     {"quantity", 2},
                                     {"unit_price", 1.5},
                                     {"item_discount_pct", 10.0},
                                     {"tax_amount", 0.0}}});
    struct Case {
        const char *method;
        Json extra;    // tender keys of the checkout
        Json payment;  // the payment block expected
    };
    // The QR sale names the customer's paid KHQR for its total.
    const auto khqr = await(api->post(QStringLiteral("bakong/generate"),
                                      {.data = Json{{"amount", 2.7}, {"currency_rate", 4100.0}, {"currency", "USD"}}}));
    ASSERT_TRUE(khqr.data);
    const std::string md5 = khqr.data->at("md5").get<std::string>();
    await(api->post(QStringLiteral("test/bakong/%1/status").arg(json::qstr(md5)), {.data = Json{{"status", "paid"}}}));
    // Of the split sale only cash_received enters the payment block; split_cash and split_card
    // stay at the top level of the body. In the QR sale the short keys are renamed, for example id
    // to bakong_payment_id, amount to paid_amount and status to payment_status.
    const std::vector<Case> cases{
        {"cash", {{"cash_received", 5.0}}, {{"method", "cash"}, {"cash_received", 5.0}}},
        {"card", {{"card_auth_code", "A1B2C3"}}, {{"method", "card"}, {"card_auth_code", "A1B2C3"}}},
        {"split", {{"cash_received", 1.0}, {"split_cash", 1.0}, {"split_card", 1.7}},
         {{"method", "split"}, {"cash_received", 1.0}}},
        {"qr",
         {{"qr_data", {{"id", "bk-1"}, {"transaction_id", "tx-9"}, {"md5", md5}, {"amount", 2.7}, {"currency", "USD"},
                       {"status", "paid"}}}},
         {{"method", "qr"}, {"bakong_payment_id", "bk-1"}, {"bakong_transaction_id", "tx-9"}, {"md5", md5},
          {"paid_amount", 2.7}, {"paid_currency", "USD"}, {"payment_status", "paid"}}},
    };
    QStringList receipts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        Json body = checkoutBody(shift, c.method);
        for (const auto &[key, value] : c.extra.items()) body[key] = value;
        // Starts from the body that was sent, because the checkout's own keys must still be in the
        // request.
        Json expected = body;
        expected["items"] = items;
        expected["payment"] = c.payment;
        expected["discount_total"] = 0.3;
        expected["tax_total"] = 0.0;

        const auto sale = await(repo->createSale(body));
        EXPECT_EQ(lastBody(QStringLiteral("pos/sales")), expected) << lastBody(QStringLiteral("pos/sales")).dump();
        EXPECT_DOUBLE_EQ(sale.total, 2.7);
        EXPECT_EQ(toWire(sale.paymentMethod), QLatin1String(c.method));
        ASSERT_TRUE(sale.payment);
        // Collected in the order of the sales, so the check after the loop also shows that the
        // numbers run on without a gap.
        receipts << sale.receiptNumber;
    }
    // After the counter history of earlier days (PP01-000001 to PP01-000011).
    EXPECT_EQ(receipts, (QStringList{"PP01-000012", "PP01-000013", "PP01-000014", "PP01-000015"}));

    // The stock of the product went down by the eight units sold.
    const auto after = await(repo->getProducts(std::nullopt, 1, seed::posSeedBarcode(1, 1)));
    ASSERT_EQ(after.products.size(), 1);
    // Four sales of two units each take 8 from the 42 in stock, which leaves 34.
    EXPECT_EQ(after.products.at(0).stockQty, 5 + 37 - 8);
}

// Follows one shift from opening to summary. Each step uses the state left by the one before it,
// so the steps cannot be reordered.
TEST_F(PosFixture, ShiftDaySaleHistoryAndRefund) {
    EXPECT_FALSE(await(repo->getActiveShift(demo::seller().userId, frontCounter)).has_value());
    const auto shift = open(frontCounter);
    EXPECT_EQ(shift.status, PosShiftStatus::open);
    EXPECT_DOUBLE_EQ(shift.openingFloat, 50.0);
    // The leading blank checks that the trimmed terminal id still finds the shift on the real
    // route.
    const auto current = await(repo->getActiveShift(demo::seller().userId, QStringLiteral(" ") + frontCounter));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, shift.id);
    // Another cashier's view of the terminal has no shift of theirs.
    EXPECT_FALSE(await(repo->getActiveShift(demo::shop().userId, frontCounter)).has_value());

    Json cash = checkoutBody(shift, "cash");
    cash["cash_received"] = 5.0;
    const auto sale = await(repo->createSale(cash));
    // The second customer takes the two units at full price.
    Json card = checkoutBody(shift, "card");
    // Dropping the discount changes four values together: the line's percentage and total, and the
    // discount and total of the sale. The subtotal of 3.0 stays.
    card["line_items"][0]["discount_pct"] = 0.0;
    card["line_items"][0]["line_total"] = 3.0;
    card["discount_amount"] = 0.0;
    card["total"] = 3.0;
    await(repo->createSale(card));

    // The day is taken in the store's zone and not in UTC. At 18:00 UTC it is already 01:00 of the
    // next day in Phnom Penh, and a UTC date would then miss the sales just made.
    const QString today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")).toString(
        QStringLiteral("yyyy-MM-dd"));
    auto sales = await(repo->getSales(today, QStringLiteral("Asia/Phnom_Penh")));
    ASSERT_EQ(sales.size(), 2);
    EXPECT_TRUE(await(repo->getSales(QStringLiteral("2020-01-01"), QStringLiteral("Asia/Phnom_Penh"))).isEmpty());

    const auto detail = await(repo->getSaleDetail(sale.id));
    // The detail is raw JSON with the sale under its own key, so it is read by path and not
    // through an entity.
    EXPECT_EQ(json::qstr(detail.at("sale").at("receipt_number").get<std::string>()), sale.receiptNumber);
    const auto receipt = await(repo->getReceipt(sale.id, {}));
    ASSERT_TRUE(receipt && receipt->is_object());
    EXPECT_EQ(receipt->at("lines").at(0).at("quantity"), 2);

    // An empty item list refunds the whole sale: afterwards it is gone from the day's list and
    // only the card sale is left.
    await(repo->refundSale({}, QStringLiteral("cash"), QStringLiteral("Wrong item"), sale.id));
    sales = await(repo->getSales(today, QStringLiteral("Asia/Phnom_Penh")));
    ASSERT_EQ(sales.size(), 1);
    EXPECT_NE(sales.at(0).id, sale.id);

    await(repo->closeShift(QStringLiteral("All counted"), frontCounter, 53.5));
    EXPECT_FALSE(await(repo->getActiveShift(demo::seller().userId, frontCounter)).has_value());
    const auto summary = await(repo->getShiftSummary(shift.id));
    EXPECT_EQ(summary.totalSalesCount, 1);  // the refunded sale left the totals
    EXPECT_DOUBLE_EQ(summary.cardSales, 3.0);
    EXPECT_DOUBLE_EQ(summary.cashSales, 0.0);
    EXPECT_DOUBLE_EQ(summary.openingFloat, 50.0);
    EXPECT_DOUBLE_EQ(summary.closingCash, 53.5);
    // The cash sale was refunded, so only the float of 50.0 should be in the drawer. Counting 53.5
    // gives a variance of 3.5.
    EXPECT_DOUBLE_EQ(summary.cashVariance, 3.5);
}

TEST_F(PosFixture, CatalogueTerminalsPromotionsCustomers) {
    const auto first = await(repo->getProducts(std::nullopt, 1, std::nullopt));
    EXPECT_EQ(first.products.size(), 20);
    EXPECT_TRUE(first.hasMore);
    // Rounds the division up: 41 products would need (41 + 19) / 20 = 3 pages, and 40 need 2.
    const int lastPage = (seed::kPhnomPenhOnSaleCount + 19) / 20;
    const auto last = await(repo->getProducts(std::nullopt, lastPage, std::nullopt));
    EXPECT_FALSE(last.hasMore);
    // What is left after the full pages before it; for 41 products that would be 41 - 2 * 20 = 1.
    EXPECT_EQ(last.products.size(), seed::kPhnomPenhOnSaleCount - (lastPage - 1) * 20);
    EXPECT_TRUE(last.products.last().hasVariants);

    const auto drinks = await(repo->getProducts(seed::posSeedId(1, seed::kPosCategoryKind, 1), 1, QStringLiteral(" juice ")));
    // Without this an empty result would pass, since the loop below would check nothing.
    ASSERT_FALSE(drinks.products.isEmpty());
    for (const auto &product : drinks.products) EXPECT_TRUE(product.name.contains(QStringLiteral("Juice")));

    const auto terminals = await(repo->listTerminals(100, 1, PosTerminalStatus::active));
    ASSERT_EQ(terminals.items.size(), 2);
    EXPECT_EQ(terminals.items.at(0).name, QStringLiteral("Front Counter"));
    EXPECT_FALSE(terminals.hasMore());
    // The new terminal is inactive, so it adds to the inactive list checked next and not to the
    // two active ones above.
    const auto created = await(repo->createTerminal(QStringLiteral(" PP01-T3 "), QStringLiteral("Kiosk"),
                                                    PosTerminalStatus::inactive, std::nullopt));
    EXPECT_EQ(created.code, QStringLiteral("PP01-T3"));
    EXPECT_EQ(await(repo->listTerminals(20, 1, PosTerminalStatus::inactive)).items.size(), 2);  // and the retired one
    EXPECT_EQ(await(repo->listTerminals(20, 1, std::nullopt, QStringLiteral("back"))).items.size(), 1);

    const auto promotions = await(repo->getActivePromotions());
    EXPECT_EQ(promotions.size(), 2);
    const auto customers = await(repo->lookupCustomer(QString(), QStringLiteral("011 222")));
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers.at(0).name, QStringLiteral("Srey Pov"));
    EXPECT_GT(customers.at(0).loyaltyPoints, 0);
    // Asking with no name and no phone gives an empty list and not all customers.
    EXPECT_TRUE(await(repo->lookupCustomer(QString(), QString())).isEmpty());
}

TEST_F(PosFixture, BarcodeLookup) {
    const auto product = await(repo->getProductByBarcode(seed::posSeedBarcode(1, 1)));
    EXPECT_EQ(product.id, product1);
    // A product found by its own barcode has no scanned variant; the field is set when the code
    // belongs to a variant, as in the next lookup.
    EXPECT_FALSE(product.scannedVariant);

    const auto garment = await(repo->getProductByBarcode(seed::posSeedBarcode(1, 5002)));
    EXPECT_TRUE(garment.hasVariants);
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(garment.scannedVariant);
    EXPECT_EQ(garment.scannedVariant->id, seed::posSeedId(1, seed::kPosVariantKind, 2));

    // Written as try and catch because the message is checked too. It quotes the code, which shows
    // that the route received it whole and decoded.
    try {
        await(repo->getProductByBarcode(QStringLiteral("A/B 1")));
        FAIL() << "expected NotFoundException";
    } catch (const NotFoundException &e) {
        // The barcode route answered, with the whole code as its one segment.
        EXPECT_EQ(e.message, QStringLiteral("No product with barcode A/B 1"));
    }
    EXPECT_EQ(standin.requests().last().path, QStringLiteral("/api/v1/pos/products/barcode/A/B 1"));
}

TEST_F(PosFixture, RefusalsReachTheCaller) {
    const auto shift = open(frontCounter);
    // A second open shift on the same terminal.
    EXPECT_THROW(open(frontCounter), ServerException);
    // A sale on another terminal's shift, then on a closed one.
    auto misplaced = checkoutBody(shift, "cash");
    // The terminal is valid and the shift is open, but they do not belong together.
    misplaced["terminal_id"] = json::str(backCounter);
    EXPECT_THROW(await(repo->createSale(misplaced)), ValidationException);
    auto unknown = checkoutBody(shift, "cash");
    unknown["line_items"][0]["product_id"] = "66b102999999999999999999";
    EXPECT_THROW(await(repo->createSale(unknown)), ValidationException);
    // An accepted sale in the middle shows that the body itself is in order, so the refusal after
    // closing comes from the shift alone. Its id also serves the check from the other store.
    const auto sale = await(repo->createSale(checkoutBody(shift, "cash")));
    await(repo->closeShift(std::nullopt, frontCounter, 50.0));
    EXPECT_THROW(await(repo->createSale(checkoutBody(shift, "cash"))), ServerException);

    // Another store sees neither the sale nor the shift.
    await(session->logout());
    signIn(demo::shop());
    // Records of another store are answered as not found, not as forbidden, so the caller cannot
    // tell them from ids that do not exist.
    EXPECT_THROW(await(repo->getSaleDetail(sale.id)), NotFoundException);
    EXPECT_THROW(await(repo->getShiftSummary(shift.id)), NotFoundException);
    EXPECT_THROW(await(repo->getProductByBarcode(seed::posSeedBarcode(1, 1))), NotFoundException);
}

} // namespace
