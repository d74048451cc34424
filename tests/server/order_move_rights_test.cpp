#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/order_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The start statuses, in the lower case that the requests use; putOrderIn and statusNow convert to
// and from the upper case kept in the store. "draft" is only ever a start here, since no tested
// move leads back to it.
const char *const kOrderStatuses[] = {"draft", "approved", "posted", "partially_shipped", "completed", "cancelled"};

struct OrderMoveRights : ::testing::Test {
    // Must stay declared before http: members are built in declaration order, and http takes its
    // base URL from the running server.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString order = seed::orderSeedId(3, 1);  // an order of BB01

    // Signs in afresh for the BB01 store on each call, so the token carries the account's rights
    // in the store that owns the default order.
    QString tokenOf(const demo::Account &account) {
        return signIn(http, standin.appToken(), account, demo::storeBattambangId()).accessToken;
    }
    // BB01's manager (it processes orders) and its staff holding only "manage", "cancel" or no order action.
    std::map<std::string, QString> staffTokens() {
        // The keys are the account names used in the case tables; at() on an unknown name throws
        // and so fails the test instead of sending an empty token.
        return {{"manager", tokenOf(demo::shop())},
                {"manage", tokenOf(demo::orderManage())},
                {"cancel", tokenOf(demo::orderCancel())},
                {"view", tokenOf(demo::orderView())}};
    }
    // Goes round the HTTP routes on purpose: a start such as "completed" could not be left again
    // through them. "partially_shipped" is stored as "PARTIALLY_SHIPPED".
    void putOrderIn(const char *status) {
        standin.server().backend().documents().update(seed::kSaleOrders, order,
                                                      {{"sale_order_status", QString::fromLatin1(status).toUpper().toStdString()}});
    }
    QString statusNow() {
        // The result is dereferenced unchecked, so the order must exist in the seed. A document
        // without the field reads as an empty string, which matches none of the statuses.
        const auto stored = standin.server().backend().documents().get(seed::kSaleOrders, order);
        return QString::fromStdString(stored->value("sale_order_status", std::string())).toLower();
    }
    // The request the client sends for a move to `target`.
    HttpAnswer move(const QString &target, const QString &token) {
        const QString base = QStringLiteral("sale-orders/") + order;
        // Approving and cancelling have routes of their own, and cancelling also carries a reason
        // and a restock flag. The remaining targets share the status route and name the target in
        // the body.
        if (target == QLatin1String("approved")) return http.send("PATCH", base + QStringLiteral("/confirm"), std::nullopt, token);
        if (target == QLatin1String("cancelled"))
            return http.send("POST", base + QStringLiteral("/cancel"), Json{{"reason", "out of stock"}, {"restock", false}}, token);
        return http.send("PATCH", base + QStringLiteral("/status"), Json{{"status", target.toStdString()}}, token);
    }
};

TEST_F(OrderMoveRights, OnlyTheMovesOfTheStatusTableAreMade) {
    // From each status, the targets an order may move to; every other move is a conflict.
    const std::map<std::string, std::set<std::string>> allowed = {
        {"draft", {"approved", "cancelled"}},
        {"approved", {"posted", "partially_shipped", "completed", "cancelled"}},
        {"posted", {"partially_shipped", "completed", "cancelled"}},
        {"partially_shipped", {"completed", "cancelled"}},
        {"completed", {}},
        {"cancelled", {}},
    };
    // The owner of PP01 holds every order action, so only the move itself decides.
    order = seed::orderSeedId(1, 1);
    const QString token = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;

    for (const char *from : kOrderStatuses) {
        for (const char *target : {"approved", "posted", "partially_shipped", "completed", "cancelled"}) {
            // Set again before each move, because an allowed move in the round before has changed
            // the order. Six starts by five targets make 30 moves, of which the table allows 11.
            putOrderIn(from);
            const bool ok = allowed.at(from).count(target) > 0;
            const auto answer = move(QLatin1String(target), token);
            EXPECT_EQ(answer.status, ok ? 200 : 409) << from << " -> " << target << ": " << answer.body.toStdString();
            // A move to the status the order already has, such as posted to posted, is not in the
            // table either and must answer 409.
            EXPECT_EQ(statusNow(), QLatin1String(ok ? target : from)) << from << " -> " << target;
        }
    }
}

TEST_F(OrderMoveRights, EachTargetAsksForItsOwnAction) {
    struct Case {
        const char *account;
        const char *from;
        const char *target;
        int status;
    };
    // Each move listed is one the status table allows, so a 403 can only come from the account's
    // rights. The manager, for instance, may go from posted to partially_shipped but not from
    // posted to completed, while "manage" may finish an order yet not approve a draft.
    const Case cases[] = {
        {"manager", "draft", "approved", 200},
        {"manager", "approved", "posted", 200},
        {"manager", "posted", "partially_shipped", 200},
        {"manager", "posted", "completed", 403},
        {"manager", "approved", "cancelled", 403},
        {"manage", "draft", "approved", 403},
        {"manage", "approved", "posted", 200},
        {"manage", "approved", "partially_shipped", 200},
        {"manage", "partially_shipped", "completed", 200},
        {"manage", "approved", "cancelled", 403},
        {"cancel", "draft", "approved", 403},
        {"cancel", "approved", "posted", 403},
        {"cancel", "posted", "completed", 403},
        {"cancel", "posted", "cancelled", 200},
        {"view", "draft", "approved", 403},
        {"view", "approved", "posted", 403},
        {"view", "approved", "cancelled", 403},
    };
    const auto tokens = staffTokens();
    for (const auto &c : cases) {
        putOrderIn(c.from);
        const auto answer = move(QLatin1String(c.target), tokens.at(c.account));
        EXPECT_EQ(answer.status, c.status) << c.account << ": " << c.from << " -> " << c.target << ": "
                                           << answer.body.toStdString();
        // Checked after refusals too: a 403 that had already written the new status would fail
        // here.
        EXPECT_EQ(statusNow(), QLatin1String(c.status == 200 ? c.target : c.from)) << c.account << " " << c.target;
    }
}

TEST_F(OrderMoveRights, AShippingPhotographNeedsAWriteRightOfItsFolderAndAnImage) {
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946000101") + QByteArray(32, '\0');
    struct Case {
        const char *name;
        const char *account;
        const char *folder;
        const char *type;
        QByteArray bytes;
        int status;
    };
    // The accounts without a write right send a valid image, so their 403 is about the right
    // alone. The 422 rows use the manager, whose right is proved by the first row, and spoil one
    // thing each: the folder, the declared type, the bytes, or the match between type and bytes.
    const Case cases[] = {
        {"the manager ships", "manager", "orders", "image/png", png, 201},
        {"a manage right ships too", "manage", "orders", "image/jpeg", jpeg, 201},
        {"cancelling is no write of the folder", "cancel", "orders", "image/png", png, 403},
        {"viewing neither", "view", "orders", "image/png", png, 403},
        {"a folder that is not there", "manager", "products", "image/png", png, 422},
        {"a PDF", "manager", "orders", "application/pdf", QByteArray("%PDF-1.4\n"), 422},
        {"text named a picture", "manager", "orders", "image/png", QByteArray("not a picture at all"), 422},
        {"a JPEG said to be a PNG", "manager", "orders", "image/png", jpeg, 422},
        {"no type at all", "manager", "orders", "", png, 422},
    };
    const auto tokens = staffTokens();
    for (const auto &c : cases) {
        const QByteArray boundary = "orvane-test-boundary";
        // The multipart body is put together by hand so that a row can send a wrong part type, or
        // none. Each part opens with "--" and the boundary, and an empty line parts its headers
        // from its content.
        QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"directory\"\r\n\r\n" + c.folder +
                          "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"box\"\r\n";
        // An empty type leaves the header out altogether, which is a different request from a
        // header with an empty value.
        if (*c.type) body += QByteArray("Content-Type: ") + c.type + "\r\n";
        body += "\r\n" + c.bytes + "\r\n--" + boundary + "--\r\n";
        // The boundary in this header must equal the one written into the body, or the server
        // could not split the parts.
        const auto answer = http.sendRaw("POST", QStringLiteral("upload/single"), body, tokens.at(c.account), {},
                                         {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
}

} // namespace
