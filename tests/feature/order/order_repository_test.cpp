#include "order_standin_session.h"

#include "feature/order/data/models/sale_order_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

using namespace order;
using order_testing::OrderStandinSession;
using order_testing::seededId;
using order_testing::seededNumber;
using testing_support::await;

namespace {

using OrderRepositoryTest = OrderStandinSession;

// Percent escapes are decoded, so an expected text can say "Siem Reap" with its space. The
// parameters keep their order, which lets one string comparison check names, values and order
// together.
QString queryText(const standin::RecordedRequest &r) { return r.query.query(QUrl::FullyDecoded); }
// Parsing throws on an empty or malformed body, so a request without JSON fails the test instead
// of passing as an empty object.
Json bodyOf(const standin::RecordedRequest &r) { return Json::parse(r.body.toStdString()); }

// The first call gives filters that are present but empty or false, and these must leave no
// parameter behind. The second fills nearly all of them. Status goes out in lower case, so
// "POSTED" is expected as "posted".
TEST_F(OrderRepositoryTest, SendsTheListQueryInItsOrderWithOnlyTheGivenFilters) {
    await(repo->getOrders(20, {.status = QStringLiteral("POSTED"), .orderNumber = QString(), .unprinted = false,
                               .excludeStatuses = QStringList{}}));
    // Designated initialisers must follow the order in which the filter struct declares its
    // fields, so a new filter has to be slotted in at its declared place.
    await(repo->getOrders(50, {.page = 2, .status = QString(), .orderNumber = QStringLiteral("PP-0001"),
                               .shippingProvince = QStringLiteral("Siem Reap"), .sortOrder = QStringLiteral("asc"),
                               .unprinted = true,
                               .excludeStatuses = QStringList{QStringLiteral("draft"), QStringLiteral("cancelled")}}));
    const auto sent = requestsTo(QStringLiteral("sale-orders"));
    // The fatal check comes first because `at(0)` and `at(1)` below need both entries to exist.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).method, "GET");
    EXPECT_EQ(queryText(sent.at(0)), "page=1&limit=20&sort_by=created_at&sort_order=desc&status=posted");
    EXPECT_EQ(queryText(sent.at(1)),
              "page=2&limit=50&sort_by=created_at&sort_order=asc&order_number=PP-0001&shipping_province=Siem Reap"
              "&unprinted=true&exclude_statuses=draft,cancelled");
}

TEST_F(OrderRepositoryTest, ListsTheStoresOrdersFilteredAndSortedByTheServer) {
    const auto newest = await(repo->getOrders(20, {})).items;
    ASSERT_EQ(newest.size(), 20);
    // With no sort given the newest order comes first, and the highest seeded number equals the
    // number of orders in the store.
    EXPECT_EQ(newest.first().orderNumber, seededNumber(standin::seed::kPhnomPenhOrderCount));
    EXPECT_GT(newest.first().createdAt, newest.last().createdAt);
    EXPECT_FALSE(newest.first().lines);  // the list leaves the lines to the detail

    // Order 1 is still a draft in the seed, as the confirm test below relies on, so the filter
    // drops it and the oldest row left is number 2.
    const auto oldest = await(repo->getOrders(50, {.sortOrder = QStringLiteral("asc"), .unprinted = true,
                                                   .excludeStatuses = QStringList{"draft", "cancelled"}}))
                            .items;
    ASSERT_EQ(oldest.size(), 50);
    EXPECT_EQ(oldest.first().orderNumber, seededNumber(2));
    for (const auto &model : oldest) {
        const auto order = model.toEntity();
        EXPECT_FALSE(order.printedAt) << order.orderNumber.toStdString();
        EXPECT_NE(order.status, SaleOrderStatus::draft);
        EXPECT_NE(order.status, SaleOrderStatus::cancelled);
    }

    const auto kep =
        await(repo->getOrders(100, {.status = QStringLiteral("posted"), .shippingProvince = QStringLiteral("Kep")})).items;
    // Without this check an empty answer would pass, because the loop below would have nothing to
    // test.
    ASSERT_FALSE(kep.isEmpty());
    for (const auto &model : kep) {
        EXPECT_EQ(model.toEntity().status, SaleOrderStatus::posted);
        EXPECT_EQ(model.shippingAddress->city, "Kep");
    }
    const auto found = await(repo->getOrders(20, {.orderNumber = seededNumber(3)})).items;
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, seededId(3));
}

TEST_F(OrderRepositoryTest, ReadsOneOrderWithLinesAndTheProvinceCounts) {
    const auto order = await(repo->getOrderDetail(seededId(standin::seed::kLongOrderNumber)));
    EXPECT_EQ(order.orderNumber, seededNumber(standin::seed::kLongOrderNumber));
    // The lines are optional in the entity, and a list row comes without them, so their presence
    // is settled before they are dereferenced.
    ASSERT_TRUE(order.lines);
    EXPECT_EQ(order.lines->size(), standin::seed::kLongOrderLineCount);
    EXPECT_EQ(order.status, SaleOrderStatus::approved);
    EXPECT_FALSE(order.lines->at(2).productName.isEmpty());  // taken from the variant's product

    EXPECT_THROW(await(repo->getOrderDetail(QStringLiteral("66c100000000000000009999"))), NotFoundException);

    const auto provinces = await(repo->getShippingProvinces());
    // The counts must add up to the whole store, so an order missing from its province, or counted
    // under two, would break the sum.
    int total = 0;
    QStringList names;
    for (const auto &row : provinces) {
        total += row.count;
        names << row.province;
    }
    EXPECT_EQ(total, standin::seed::kPhnomPenhOrderCount);
    EXPECT_TRUE(names.contains("Phnom Penh"));
    EXPECT_TRUE(names.contains("Kep"));
}

// The uploads run first because their addresses go into the body that completes order 3. The other
// changes use separate orders, so each result can be read back alone. Order 3 takes two moves, and
// their sequence decides its final status.
TEST_F(OrderRepositoryTest, SendsTheBodiesOfEveryChange) {
    // The shipping pictures are the store's own uploads, as the shipping sheet sends them.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    const QStringList pictures{await(repo->uploadShippingImage({QStringLiteral("/tmp/x/a.png"), QStringLiteral("a.png"), png})),
                               await(repo->uploadShippingImage({QStringLiteral("/tmp/x/b.png"), QStringLiteral("b.png"), png}))};
    await(repo->confirmOrder(seededId(1)));
    // An empty picture list must leave the `shipping_images` key out altogether, which the exact
    // body text checked below proves.
    await(repo->updateOrderStatus(seededId(3), SaleOrderStatus::partiallyShipped, QStringList{}));
    await(repo->updateOrderStatus(seededId(3), SaleOrderStatus::completed, pictures));
    await(repo->cancelOrder(seededId(4), QStringLiteral("Customer asked")));
    await(repo->markPrinted({seededId(5), seededId(6)}));

    const auto confirm = requestsTo(QStringLiteral("/confirm"));
    ASSERT_EQ(confirm.size(), 1);
    EXPECT_EQ(confirm.first().method, "PATCH");
    // The confirm request carries an empty JSON object, not an empty body.
    EXPECT_EQ(bodyOf(confirm.first()), Json::object());
    const auto status = requestsTo(QStringLiteral("/status"));
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status.at(0).method, "PATCH");
    EXPECT_EQ(bodyOf(status.at(0)).dump(), R"({"status":"partially_shipped"})");
    // The inner braces hold two plain strings rather than key and value pairs, so the JSON library
    // builds an array from them, while the outer braces become an object.
    EXPECT_EQ(bodyOf(status.at(1)), (Json{{"status", "completed"},
                                          {"shipping_images", {pictures.at(0).toStdString(), pictures.at(1).toStdString()}}}));
    const auto cancel = requestsTo(QStringLiteral("/cancel"));
    ASSERT_EQ(cancel.size(), 1);
    EXPECT_EQ(cancel.first().method, "POST");
    // The call passes just an id and a reason, yet `restock` must still be sent, as false.
    EXPECT_EQ(bodyOf(cancel.first()).dump(), R"({"reason":"Customer asked","restock":false})");
    const auto marked = requestsTo(QStringLiteral("sale-orders/mark-printed"));
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(bodyOf(marked.first()).dump(), "{\"order_ids\":[\"" + seededId(5).toStdString() + "\",\"" +
                                                 seededId(6).toStdString() + "\"]}");

    // The server kept every change.
    EXPECT_EQ(await(repo->getOrderDetail(seededId(1))).status, SaleOrderStatus::approved);
    const auto shipped = await(repo->getOrderDetail(seededId(3)));
    EXPECT_EQ(shipped.status, SaleOrderStatus::completed);
    // Compared as whole lists, so the server has to keep the pictures in the order they were sent.
    EXPECT_EQ(shipped.shippingImages, pictures);
    EXPECT_EQ(await(repo->getOrderDetail(seededId(4))).status, SaleOrderStatus::cancelled);
    EXPECT_TRUE(await(repo->getOrderDetail(seededId(5))).printedAt);
}

// EXPECT_THROW also accepts subclasses of the named exception, so the check for AppException is
// looser than the two for specific types.
TEST_F(OrderRepositoryTest, TheServerRefusesWhatItsRulesForbid) {
    // Confirm only from draft; at most 200 ids; a missing order is unknown.
    EXPECT_THROW(await(repo->confirmOrder(seededId(3))), AppException);
    QStringList many;
    // Builds 201 ids, one over the limit. Dropping the last one afterwards gives exactly 200, the
    // largest list that is accepted.
    for (int n = 1; n <= 201; ++n) many << seededId(n);
    EXPECT_THROW(await(repo->markPrinted(many)), ValidationException);
    EXPECT_THROW(await(repo->cancelOrder(QStringLiteral("66c100000000000000009999"), QStringLiteral("x"))),
                 NotFoundException);
    many.removeLast();
    // There is no explicit check here: a refusal would throw out of `await` and fail the test.
    await(repo->markPrinted(many));
    EXPECT_TRUE(await(repo->getOrders(20, {.unprinted = true, .excludeStatuses = QStringList{"draft", "cancelled"}}))
                    .items.size() > 0);
}

TEST_F(OrderRepositoryTest, AManagerWithoutTheCancelRightCannotCancel) {
    // Replaces the session that the fixture opened, so the calls below run with this user's rights
    // and see this store's orders.
    signIn(testing_support::demo::shop(), testing_support::demo::storeBattambangId());
    const auto orders = await(repo->getOrders(20, {})).items;
    // The request asks for 20 rows, so the equality holds only while this store's seeded orders
    // fit on one page.
    ASSERT_EQ(orders.size(), standin::seed::kBattambangOrderCount);
    // Another store's order is as unknown as a missing one.
    EXPECT_THROW(await(repo->getOrderDetail(seededId(1))), NotFoundException);
    // An order this user can read, as the detail call below shows, so the refused cancel is about
    // the right and not about an unknown id.
    const QString own = standin::seed::orderSeedId(3, 1);
    EXPECT_THROW(await(repo->cancelOrder(own, QStringLiteral("no right"))), AppException);
    EXPECT_NE(await(repo->getOrderDetail(own)).status, SaleOrderStatus::cancelled);
    await(repo->markPrinted({own}));  // processing is within the manager's rights
}

// The same bytes are checked in two places, the stored file and the answer to a plain download,
// and the multipart request is inspected in between.
TEST_F(OrderRepositoryTest, UploadsAShippingPhotographAndGetsAnAddressTheServerServes) {
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    const QString url = await(repo->uploadShippingImage({QStringLiteral("/tmp/x/box.png"), QStringLiteral("box.png"), png}));
    // Kept as a file of the one file store beside the database, not inside it.
    const QString filesBase = standin.baseUrl().toString() + QStringLiteral("media/files/");
    // Must hold before the prefix is cut off below: an address of "<base>abc.png" leaves
    // "abc.png", which is looked up as "uploads/abc.png" next to the database.
    ASSERT_TRUE(url.startsWith(filesBase)) << url.toStdString();
    QFile kept(QFileInfo(standin.databasePath()).absoluteDir().filePath(QStringLiteral("uploads/") +
                                                                         url.mid(filesBase.size())));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    EXPECT_EQ(kept.readAll(), png);
    const auto sent = requestsTo(QStringLiteral("upload/single"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().headers.value("content-type").startsWith("multipart/form-data"));
    // In a multipart body an empty line separates a part's headers from its value, so this matches
    // a `directory` field whose whole value is "orders".
    EXPECT_TRUE(sent.first().body.contains("name=\"directory\"\r\n\r\norders\r\n"));
    EXPECT_TRUE(sent.first().body.contains("filename=\"box.png\""));

    // A fresh network manager with no headers set, so the picture has to be served without the
    // session of the signed-in user.
    QNetworkAccessManager network;
    // Declared after the manager and so destroyed before it. The manager is the reply's parent and
    // would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), png);
}

} // namespace
