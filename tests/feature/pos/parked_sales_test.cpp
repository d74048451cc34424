/*
 * Checks a parked sale at three levels: the JSON text it is stored as, the box file that holds one
 * text per sale under the sale's id, and the state holder that parks, lists, searches and deletes.
 * Data runs from a cart through DraftSaleCubit and PosDraftSaleService into a TextBox, and comes
 * back as PosDraftSaleModel values. The box tests share a fixture that owns a temporary folder and
 * opens store, box and service in that order. Some tests write entries straight into the box, so
 * that ids, times and damage are under their control. Both ends are compared throughout: what the
 * holder's state says and what the box contains.
 */
#include "core/errors/app_exception.h"
#include "core/services/box_store.h"
#include "feature/pos/data/pos_draft_sale_json.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "support/async.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;

namespace {

// The line total is price times quantity with no discount applied, so a line of 2 at 3.0 totals
// 6.0. The name is built from the product id, which keeps lines with different ids unequal in
// every comparison.
PosCartItemEntity parkedLine(const QString &productId, qint64 qty, double unitPrice) {
    PosCartItemEntity l;
    l.productId = productId;
    l.name = QStringLiteral("Item ") + productId;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.lineTotal = unitPrice * double(qty);
    return l;
}

// The fields are filled by position, so reordering the members of PosCustomerEntity would change
// what this builds. The id follows from the name, which makes customers with different names
// differ in both.
PosCustomerEntity customer(const QString &name) {
    return {QStringLiteral("cus-") + name, name, QStringLiteral("012345678"), std::nullopt, QStringLiteral("gold"), 120, 1.2};
}

// The result is in local time on purpose: models compared after a round trip must agree on the
// instant, whatever zone offset the stored text carries.
QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

// Builds a sale whose figures agree with each other: one line of quantity 1 priced at the total,
// so a total of 12.5 gives a line, a subtotal and a total of 12.5. Creation and update share one
// instant, and the listing tests rely on the update time to predict the order. Cashier and
// terminal stay absent unless given.
PosDraftSaleModel draft(const QString &id, qint64 updatedMs, std::optional<QString> cashierId = std::nullopt,
                        std::optional<QString> terminalId = std::nullopt, double total = 10.0) {
    PosDraftSaleModel d;
    d.id = id;
    d.createdAt = at(updatedMs);
    d.updatedAt = at(updatedMs);
    d.items = {parkedLine(QStringLiteral("p1"), 1, total)};
    d.subtotal = total;
    d.total = total;
    d.cashierId = std::move(cashierId);
    d.terminalId = std::move(terminalId);
    return d;
}

// Reduces a list to its ids in list order, so one comparison checks which sales are present, how
// many there are and how they are sorted.
QStringList ids(const QList<PosDraftSaleModel> &drafts) {
    QStringList out;
    for (const auto &d : drafts) out << d.id;
    return out;
}

// A cart as the cart engine would hold it.
CartState sampleCart() {
    // The figures add up: 2 × 3.0 + 1 × 6.5 = 12.5, less 1.0 discount, plus 0.5 tax, gives 12.0.
    // Product b stands before a so that a park or resume that sorted the lines would fail the
    // comparison. Three units on two lines also tell a count of quantities from a count of lines.
    CartState cart;
    cart.items = {parkedLine(QStringLiteral("b"), 2, 3.0), parkedLine(QStringLiteral("a"), 1, 6.5)};
    cart.customer = customer(QStringLiteral("Dara"));
    cart.loyaltyPointsUsed = 20;
    cart.subtotal = 12.5;
    cart.discountAmount = 1.0;
    cart.taxAmount = 0.5;
    cart.total = 12.0;
    return cart;
}

// A real box file in a fresh folder, reopened as start-up would after a restart.
class ParkedSalesBox : public ::testing::Test {
protected:
    // Declared first and so destroyed last: service, box and store let go of the file before the
    // folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<TextBox> box;
    std::shared_ptr<PosDraftSaleService> service;

    void SetUp() override {
        // A failed assertion returns from SetUp, so nothing is opened under a folder that could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        open();
    }
    // Each step needs the one before it: the store opens the box and the box feeds the service.
    // The path is the same on every call, which is what lets restart() find the entries written
    // earlier.
    void open() {
        // A short busy time-out keeps the locked-box case quick.
        store = BoxStore::initialise(dir.path() + QStringLiteral("/boxes"), {.busyTimeoutMs = 50, .fallbackFolder = {}});
        box = store->openTextBox(QStringLiteral("pos_drafts"));
        service = std::make_shared<PosDraftSaleService>(box);
    }
    // Releases the objects in the reverse order of opening, then opens the same path again. A
    // holder that is still alive may keep the old service, and with it the old box, so a test
    // should let its holder go before calling this.
    void restart() {
        service.reset();
        box.reset();
        store.reset();
        open();
    }
    // Writes past the service and the holder, under the model's own id. Tests use it to seed sales
    // with chosen ids and times, without touching any holder's state.
    void put(const PosDraftSaleModel &d) { box->put(d.id, toJsonString(d)); }
    // Each call gives a separate holder over the same service. A test that must predict an id or a
    // time passes a fixed clock, since the id of a park is derived from the clock's milliseconds.
    std::shared_ptr<DraftSaleCubit> cubit(DraftSaleCubit::Clock clock = {}) {
        return std::make_shared<DraftSaleCubit>(service, std::move(clock));
    }
};

} // namespace

// ---- the stored form ----------------------------------------------------------------------

TEST(PosDraftSaleModel, WritesEveryKeyInOrderAndReadsItBack) {
    // The two instants differ and both have a non-zero millisecond part, so swapping them or
    // cutting them to whole seconds would break the equality below. The first line keeps its
    // optional fields empty while the second fills variant and image, which covers both forms.
    PosDraftSaleModel d = draft(QStringLiteral("draft_1765800000123"), 1765800000123, QStringLiteral("c1"),
                                QStringLiteral("t1"), 12.0);
    d.items.append(parkedLine(QStringLiteral("p2"), 3, 1.25));
    d.items.back().variantId = QStringLiteral("v2");
    d.items.back().imageUrl = QStringLiteral("https://cdn/p2.jpg");
    d.customer = customer(QStringLiteral("Sokha"));
    d.couponCode = QStringLiteral("NEW10");
    d.loyaltyPointsUsed = 5;
    d.createdAt = at(1765700000001);

    const Json j = toJson(d);
    // The comparison depends on Json iterating in insertion order. An object that sorted its keys
    // would begin with cashier_id instead of id and fail here.
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"id", "created_at", "updated_at", "items", "customer", "coupon_code",
                                 "loyalty_points_used", "subtotal", "discount_amount", "tax_amount", "total",
                                 "cashier_id", "cashier_name", "terminal_id", "shift_id", "notes", "charge"}));
    // An absent optional value is written as an explicit null rather than left out, so the list of
    // keys is the same for every sale.
    EXPECT_TRUE(j.at("notes").is_null());
    EXPECT_TRUE(j.at("charge").is_null());
    EXPECT_TRUE(j.at("items").at(0).at("image_url").is_null());
    QStringList lineKeys;
    for (auto it = j.at("items").at(0).begin(); it != j.at("items").at(0).end(); ++it)
        lineKeys << QString::fromStdString(it.key());
    EXPECT_EQ(lineKeys, (QStringList{"product_id", "variant_id", "name", "variant_name", "sku", "qty", "unit_price",
                                     "discount_pct", "line_total", "image_url"}));

    // Same instant, milliseconds included, whatever the reader's zone.
    EXPECT_EQ(posDraftSaleFromJsonString(toJsonString(d)), d);

    // A charge whose answer was lost comes back as the very request posted, figures and all, so
    // the same request is told from another.
    d.charge.clientReference = QStringLiteral("2f0c6a0e-5d1b-4d39-a2a5-0e6b1c1f7a10");
    d.charge.request = Json::parse(R"({"terminal_id": "t1", "line_items": [{"product_id": "p1", "qty": 1,
        "unit_price": 1.35, "discount_pct": 0.0, "line_total": 1.35}], "payment_method": "cash", "total": 1.35,
        "cash_received": 5.0})");
    // A non-zero count, so a writer or reader that dropped the field would give an unequal model.
    d.charge.confirmedAttempts = 2;
    const auto back = posDraftSaleFromJsonString(toJsonString(d));
    EXPECT_EQ(back, d);
    // The equality above cannot catch a change of number type, because Json treats 5 and 5.0 as
    // equal. The types are checked apart since they decide the text the request is dumped to: 5.0
    // must stay a float and the quantity an integer.
    EXPECT_TRUE(back.charge.request->at("cash_received").is_number_float());
    EXPECT_TRUE(back.charge.request->at("line_items").at(0).at("qty").is_number_integer());
}

TEST(PosDraftSaleModel, ReadsTolerantPartsOfOlderEntries) {
    // This entry lacks many keys that today's writer puts in, such as charge, notes and
    // cashier_id, and has fractions where whole numbers are expected. Reading it must succeed,
    // with defaults for what is absent.
    const Json j = Json::parse(R"({
        "id": "draft_1", "created_at": "2026-12-15T09:00:00.000+07:00", "updated_at": "2026-12-15T09:05:00Z",
        "items": [{"product_id": "p", "name": "Tea", "qty": 2.7, "unit_price": 1.5, "discount_pct": 0,
                   "line_total": 3.0, "thumbnail_url": "https://cdn/thumb.jpg"}],
        "customer": {"id": "c", "name": "Dara", "loyalty_points": 12.9},
        "subtotal": 3, "discount_amount": 0, "tax_amount": 0, "total": 3
    })");
    const auto d = posDraftSaleFromJson(j);
    ASSERT_EQ(d.items.size(), 1);
    // Fractions are cut off, not rounded: a quantity of 2.7 reads as 2, and 12.9 loyalty points
    // read as 12.
    EXPECT_EQ(d.items[0].qty, 2);
    // With no image_url in the line, the thumbnail_url key supplies the image.
    EXPECT_EQ(d.items[0].imageUrl, QStringLiteral("https://cdn/thumb.jpg"));
    EXPECT_EQ(d.customer->loyaltyPoints, 12);
    EXPECT_EQ(d.customer->pointsValue, 0.0);
    EXPECT_EQ(d.loyaltyPointsUsed, 0);
    // The offsets must be honoured: 09:00 at +07:00 is 02:00 UTC and the update is at 09:05 UTC,
    // so the gap is 7 h 5 min, or 25,500,000 ms. Ignoring the offset would give five minutes.
    EXPECT_EQ(d.updatedAt.toMSecsSinceEpoch() - d.createdAt.toMSecsSinceEpoch(), 7 * 3600 * 1000 + 5 * 60 * 1000);
    EXPECT_FALSE(d.cashierId.has_value());
}

TEST(PosDraftSaleModel, SummaryCountsQuantities) {
    PosDraftSaleModel one = draft(QStringLiteral("d"), 0, std::nullopt, std::nullopt, 3.0);
    EXPECT_EQ(one.summary(), QStringLiteral("1 item – $3.00"));
    PosDraftSaleModel three = one;
    // Two lines with quantities 2 and 1 give 3, so the summary counts units and not lines.
    three.items = {parkedLine(QStringLiteral("a"), 2, 5.0), parkedLine(QStringLiteral("b"), 1, 2.5)};
    three.total = 12.5;
    EXPECT_EQ(three.itemCount(), 3);
    EXPECT_EQ(three.summary(), QStringLiteral("3 items – $12.50"));
    // The total is a stored figure, not a sum over the lines: with the lines gone the summary
    // still shows $12.50. Zero takes the plural form.
    three.items.clear();
    EXPECT_EQ(three.summary(), QStringLiteral("0 items – $12.50"));
}

// One unreadable entry: a name for the test, the stored text, and a fragment the error message
// must contain. GoogleTest builds the test's name from the first, so it must be unique and made of
// letters and digits.
struct BadEntry {
    const char *name;
    const char *text;
    const char *namedInError;
};

class PosDraftSaleModelRejects : public ::testing::TestWithParam<BadEntry> {};

TEST_P(PosDraftSaleModelRejects, WithTheFieldNamed) {
    try {
        // FAIL returns from the test, so reaching it means the text was accepted. An exception of
        // another type is not caught here and GoogleTest reports it as a failure, which makes the
        // type part of the check.
        posDraftSaleFromJsonString(QString::fromUtf8(GetParam().text));
        FAIL() << "read an entry that should fail";
    } catch (const JsonReadError &e) {
        EXPECT_TRUE(e.message.contains(QString::fromUtf8(GetParam().namedInError))) << e.message.toStdString();
    }
}

// Fragments of an object without braces or separating commas. Adjacent string literals are joined
// by the compiler, so a case closes its raw string, names the macro and opens the next literal;
// the commas between fragments belong to the case.
#define VALID_TAIL R"("subtotal": 1, "discount_amount": 0, "tax_amount": 0, "total": 1)"
#define DATES R"("created_at": "2026-12-15T09:00:00Z", "updated_at": "2026-12-15T09:00:00Z")"

// Apart from the first two texts, each case is an object with one required field missing or one
// field of the wrong kind, and the expected fragment names that field. Faults inside a nested
// value must also say where they are, as in items[0] or charge. The function at the end makes the
// case name part of the test name, so a failure points to its entry.
INSTANTIATE_TEST_SUITE_P(
    BadEntries, PosDraftSaleModelRejects,
    ::testing::Values(
        BadEntry{"NotJson", "{\"id\": \"draft_1\", ", "malformed JSON"},
        BadEntry{"NotAnObject", "[1, 2]", "parked sale"},
        BadEntry{"MissingId", "{" DATES ", " VALID_TAIL "}", "\"id\""},
        BadEntry{"DateNotADate", R"({"id": "d", "created_at": "yesterday", "updated_at": "2026-12-15T09:00:00Z", )" VALID_TAIL "}",
                 "\"created_at\" is not a date"},
        BadEntry{"DateAsNumber", R"({"id": "d", "created_at": "2026-12-15T09:00:00Z", "updated_at": 5, )" VALID_TAIL "}",
                 "\"updated_at\""},
        BadEntry{"TotalAsText", R"({"id": "d", )" DATES R"(, "subtotal": 1, "discount_amount": 0, "tax_amount": 0, "total": "1"})",
                 "\"total\" must be a number"},
        BadEntry{"MissingTax", R"({"id": "d", )" DATES R"(, "subtotal": 1, "discount_amount": 0, "total": 1})", "\"tax_amount\""},
        BadEntry{"ItemsNotAList", R"({"id": "d", )" DATES R"(, "items": {}, )" VALID_TAIL "}", "\"items\""},
        BadEntry{"LineWithoutName",
                 R"({"id": "d", )" DATES R"(, "items": [{"product_id": "p", "qty": 1, "unit_price": 1, "discount_pct": 0, "line_total": 1}], )" VALID_TAIL "}",
                 "items[0]: missing required field \"name\""},
        BadEntry{"CustomerAsText", R"({"id": "d", )" DATES R"(, "customer": "Dara", )" VALID_TAIL "}", "\"customer\""},
        BadEntry{"NotesAsNumber", R"({"id": "d", )" DATES R"(, "notes": 4, )" VALID_TAIL "}", "\"notes\""},
        BadEntry{"ChargeWithoutItsRequest",
                 R"({"id": "d", )" DATES R"(, "charge": {"client_reference": "r1"}, )" VALID_TAIL "}",
                 "charge: missing required field \"request\""},
        BadEntry{"ChargeRequestAsText",
                 R"({"id": "d", )" DATES R"(, "charge": {"client_reference": "r1", "request": "{}"}, )" VALID_TAIL "}",
                 "charge: field \"request\""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the box ---------------------------------------------------------------------------------

TEST_F(ParkedSalesBox, ListsPerCashierAndTerminalNewestFirst) {
    // Written out of time order, so a listing in insertion order would fail. The last sale has no
    // cashier: it must show when no cashier is asked for and stay out of c1's list.
    put(draft(QStringLiteral("draft_1"), 1000, QStringLiteral("c1"), QStringLiteral("t1")));
    put(draft(QStringLiteral("draft_3"), 3000, QStringLiteral("c1"), QStringLiteral("t2")));
    put(draft(QStringLiteral("draft_2"), 2000, QStringLiteral("c2"), QStringLiteral("t1")));
    put(draft(QStringLiteral("draft_4"), 4000, std::nullopt, QStringLiteral("t1")));

    struct Case {
        std::optional<QString> cashier, terminal;
        QStringList expected;
    };
    // An empty string filters no more than an absent value does. Two filters must both match: c1
    // with t1 leaves draft_1, because draft_3 is on t2 and draft_2 belongs to c2. A cashier
    // without sales gets an empty list, not the whole box.
    const QList<Case> cases{
        {std::nullopt, std::nullopt, {"draft_4", "draft_3", "draft_2", "draft_1"}},
        {QStringLiteral("c1"), std::nullopt, {"draft_3", "draft_1"}},
        {QString(), QString(), {"draft_4", "draft_3", "draft_2", "draft_1"}},
        {std::nullopt, QStringLiteral("t1"), {"draft_4", "draft_2", "draft_1"}},
        {QStringLiteral("c1"), QStringLiteral("t1"), {"draft_1"}},
        {QStringLiteral("nobody"), std::nullopt, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(service->loadDrafts(c.cashier, c.terminal)), c.expected)
            << c.cashier.value_or("-").toStdString() << " / " << c.terminal.value_or("-").toStdString();
}

TEST_F(ParkedSalesBox, SearchesNameNotesAndTotal) {
    // Each sale can be found by one text field and by its total: the first by the customer's name
    // and 12.50, the second by its notes and 4.00. Searching in the other letter case shows that
    // case is ignored.
    auto named = draft(QStringLiteral("draft_1"), 1000, std::nullopt, std::nullopt, 12.5);
    named.customer = customer(QStringLiteral("Sok Dara"));
    auto noted = draft(QStringLiteral("draft_2"), 2000, std::nullopt, std::nullopt, 4.0);
    noted.notes = QStringLiteral("Table 7, extra ICE");
    put(named);
    put(noted);

    EXPECT_EQ(ids(service->loadDrafts({}, {}, QStringLiteral("DARA"))), QStringList{"draft_1"});
    EXPECT_EQ(ids(service->loadDrafts({}, {}, QStringLiteral("ice"))), QStringList{"draft_2"});
    // The total is matched as text with two decimals, so 12.5 is found by 12.50 and 4.0 by 4.00.
    EXPECT_EQ(ids(service->loadDrafts({}, {}, QStringLiteral("12.50"))), QStringList{"draft_1"});
    EXPECT_EQ(ids(service->loadDrafts({}, {}, QStringLiteral("4.00"))), QStringList{"draft_2"});
    EXPECT_EQ(ids(service->loadDrafts({}, {}, QStringLiteral("nothing"))), QStringList{});
    EXPECT_EQ(ids(service->loadDrafts({}, {}, QString())), (QStringList{"draft_2", "draft_1"}));
}

TEST_F(ParkedSalesBox, DamagedEntriesAreNamedAndKeptWhileTheRestLoads) {
    put(draft(QStringLiteral("draft_1"), 1000));
    // Two kinds of damage: text that is not JSON at all, and well-formed JSON whose dates cannot
    // be read. Both must be reported, each with its own reason.
    box->put(QStringLiteral("draft_2"), QStringLiteral("{not json"));
    const QString badDate =
        QStringLiteral(R"({"id":"draft_3","created_at":"soon","updated_at":"soon","subtotal":1,"discount_amount":0,"tax_amount":0,"total":1})");
    box->put(QStringLiteral("draft_3"), badDate);

    EXPECT_EQ(ids(service->loadDrafts()), QStringList{"draft_1"});
    // loadDrafts leaves damaged entries out without failing, so this separate call is how they
    // become known.
    const auto damaged = service->unreadableDrafts();
    ASSERT_EQ(damaged.size(), 2);
    // The id has to come from the box key, since this text cannot be parsed for one.
    EXPECT_EQ(damaged[0].id, QStringLiteral("draft_2"));
    EXPECT_EQ(damaged[0].reason, QStringLiteral("not JSON"));
    EXPECT_EQ(damaged[1].id, QStringLiteral("draft_3"));
    EXPECT_TRUE(damaged[1].reason.contains(QStringLiteral("created_at"))) << damaged[1].reason.toStdString();

    // Parking and deleting around them leave them as they were.
    auto holder = cubit();
    const QString parked = await(holder->saveDraft(sampleCart(), QStringLiteral("c1"), {}, {}, {}));
    await(holder->deleteDraft(QStringLiteral("draft_1")));
    // The raw texts are compared, so even rewriting a damaged entry in another form would count as
    // a change.
    EXPECT_EQ(box->get(QStringLiteral("draft_2")), QStringLiteral("{not json"));
    EXPECT_EQ(box->get(QStringLiteral("draft_3")), badDate);
    EXPECT_EQ(ids(service->loadDrafts()), QStringList{parked});
}

// ---- the state holder --------------------------------------------------------------------------

TEST_F(ParkedSalesBox, ParkResumeAndDelete) {
    put(draft(QStringLiteral("draft_1"), 1000, QStringLiteral("c1"), QStringLiteral("t1")));
    // The fixed clock makes the new id predictable: draft_ followed by these milliseconds.
    auto holder = cubit([] { return at(1765800000123); });
    // Loads with the same cashier and terminal that the sale is parked under below, so the new
    // sale belongs to the list being shown.
    await(holder->loadDrafts(QStringLiteral("c1"), QStringLiteral("t1")));
    ASSERT_EQ(holder->state().status, DraftSaleStatus::loaded);
    EXPECT_EQ(holder->state().cashierId, QStringLiteral("c1"));

    const CartState cart = sampleCart();
    const QString id = await(holder->saveDraft(cart, QStringLiteral("c1"), QStringLiteral("Sophea"),
                                               QStringLiteral("shift-9"), QStringLiteral("t1")));
    EXPECT_EQ(id, QStringLiteral("draft_1765800000123"));
    const auto &state = holder->state();
    EXPECT_EQ(state.status, DraftSaleStatus::loaded);
    EXPECT_EQ(state.lastSavedDraftId, id);
    // Newest first: the parked sale's time is far later than the 1000 ms of the seeded one.
    EXPECT_EQ(ids(state.drafts), (QStringList{id, "draft_1"}));
    // Refers into the state's list, so its uses all come before the delete below changes that
    // list.
    const auto &parked = state.drafts.front();
    EXPECT_EQ(parked.createdAt, at(1765800000123));
    EXPECT_EQ(parked.updatedAt, parked.createdAt);
    EXPECT_EQ(parked.cashierName, QStringLiteral("Sophea"));
    EXPECT_EQ(parked.shiftId, QStringLiteral("shift-9"));
    EXPECT_FALSE(parked.notes.has_value());
    EXPECT_EQ(parked.summary(), QStringLiteral("3 items – $12.00"));
    // The list agrees with the box.
    EXPECT_EQ(service->loadDrafts(QStringLiteral("c1"), QStringLiteral("t1")), state.drafts);

    // Resuming restores the cart and keeps the parked copy.
    auto restoredCart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    // Items, customer and points are compared with the cart that was parked, not with the stored
    // model, so a loss on the way in or on the way out would show.
    await(restoredCart->loadFromDraft(parked));
    EXPECT_EQ(restoredCart->state().items, cart.items);
    EXPECT_EQ(restoredCart->state().customer, cart.customer);
    EXPECT_EQ(restoredCart->state().loyaltyPointsUsed, 20);
    EXPECT_TRUE(box->get(id).has_value());

    // Deleting takes the sale out of the box and out of the held list, and leaves the last saved
    // id in place.
    await(holder->deleteDraft(id));
    EXPECT_EQ(ids(holder->state().drafts), QStringList{"draft_1"});
    EXPECT_FALSE(box->get(id).has_value());
    EXPECT_EQ(holder->state().lastSavedDraftId, id);
}

TEST_F(ParkedSalesBox, ParksInTheSameMillisecondKeepEverySale) {
    // A sale already parked at that millisecond (by an earlier run) must not be overwritten either.
    constexpr qint64 ms = 1765800000500;
    put(draft(QStringLiteral("draft_") + QString::number(ms), ms, QStringLiteral("c1")));
    // The clock stands still, so the time alone would give both parks the id that the seeded sale
    // already has.
    auto holder = cubit([] { return at(ms); });

    CartState first = sampleCart();
    CartState second = sampleCart();
    // The second cart differs in line and total, so the listing below can show that each id kept
    // its own content: 1.0 under b and 12.0 under a.
    second.items = {parkedLine(QStringLiteral("z"), 1, 1.0)};
    second.total = 1.0;
    const QString a = await(holder->saveDraft(first, QStringLiteral("c1"), {}, {}, {}));
    const QString b = await(holder->saveDraft(second, QStringLiteral("c1"), {}, {}, {}));

    EXPECT_TRUE(a.startsWith(QStringLiteral("draft_")));
    EXPECT_NE(a, b);
    // The seeded sale and the two parks: an overwrite would leave fewer than three entries.
    EXPECT_EQ(box->length(), 3);
    const auto listed = service->loadDrafts();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].id, b); // the later park stands first
    EXPECT_EQ(listed[0].total, 1.0);
    EXPECT_EQ(listed[1].id, a);
    EXPECT_EQ(listed[1].total, 12.0);
    // This holder has loaded nothing, so its list contains its own two parks and not the seeded
    // sale, which is in the box alone.
    EXPECT_EQ(ids(holder->state().drafts), (QStringList{b, a}));
}

TEST_F(ParkedSalesBox, ParkedSalesSurviveARestart) {
    // Declared outside the block because both values are needed after the first holder is gone.
    QString id;
    PosDraftSaleModel before;
    {
        // The block ends this holder's life before restart(), so that it does not keep the old
        // service and box in use.
        auto holder = cubit();
        id = await(holder->saveDraft(sampleCart(), QStringLiteral("c1"), QStringLiteral("Sophea"), {}, QStringLiteral("t1")));
        ASSERT_FALSE(id.isEmpty());
        // A copy, since the state it comes from goes with the holder.
        before = holder->state().drafts.front();
    }
    restart();

    // A new holder starts without a list and has to load. Comparing the whole model covers times,
    // lines, customer and figures, not just the id.
    auto holder = cubit();
    await(holder->loadDrafts(QStringLiteral("c1"), QStringLiteral("t1")));
    ASSERT_EQ(holder->state().drafts.size(), 1);
    EXPECT_EQ(holder->state().drafts.front(), before);
    EXPECT_EQ(holder->state().drafts.front().id, id);
}

TEST_F(ParkedSalesBox, SearchKeepsTheQueryAsTypedAndTheLoadedFilters) {
    // Both sales have the same total, so the search text fits either. What keeps draft_2 out is
    // the cashier filter remembered from the load.
    auto mine = draft(QStringLiteral("draft_1"), 1000, QStringLiteral("c1"), std::nullopt, 12.5);
    auto other = draft(QStringLiteral("draft_2"), 2000, QStringLiteral("c2"), std::nullopt, 12.5);
    put(mine);
    put(other);
    auto holder = cubit();
    await(holder->loadDrafts(QStringLiteral("c1"), std::nullopt));

    // The leading space does not stop the match, yet the state keeps it, so a text field bound to
    // the query does not change under the typist.
    holder->search(QStringLiteral(" 12.5"));
    EXPECT_EQ(holder->state().status, DraftSaleStatus::loaded);
    EXPECT_EQ(holder->state().searchQuery, QStringLiteral(" 12.5"));
    EXPECT_EQ(ids(holder->state().drafts), QStringList{"draft_1"});

    // A query of spaces filters nothing by text, while the cashier filter still applies.
    holder->search(QStringLiteral("   "));
    EXPECT_EQ(ids(holder->state().drafts), QStringList{"draft_1"});
    // A later load lists without the stored query.
    await(holder->loadDrafts(std::nullopt, std::nullopt));
    // Loading without a cashier replaces the remembered filter, so both sales are listed again.
    EXPECT_EQ(ids(holder->state().drafts), (QStringList{"draft_2", "draft_1"}));
    EXPECT_EQ(holder->state().searchQuery, QStringLiteral("   "));
}

TEST_F(ParkedSalesBox, AFailedWriteReportsAnErrorAndNoId) {
    auto holder = cubit();
    {
        // Another process holding the box's write lock.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_window"));
        // A second connection to the same file, under its own name so that it does not replace the
        // one the store uses.
        other.setDatabaseName(box->path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write. The
        // park below then waits out the 50 ms busy time-out and fails.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        // An empty id is the sign of a failed park. Qt compares null and empty strings as equal,
        // so this accepts either.
        EXPECT_EQ(await(holder->saveDraft(sampleCart(), QStringLiteral("c1"), {}, {}, {})), QString());
        EXPECT_EQ(holder->state().status, DraftSaleStatus::error);
        EXPECT_TRUE(holder->state().errorMessage.has_value());
        EXPECT_FALSE(holder->state().lastSavedDraftId.has_value());
        EXPECT_TRUE(holder->state().drafts.isEmpty());

        lock.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    // Done after the block because Qt wants no QSqlDatabase or QSqlQuery object of a connection
    // left when it is removed; both go out of scope at the closing brace.
    QSqlDatabase::removeDatabase(QStringLiteral("other_window"));
    EXPECT_EQ(box->length(), 0);
    // The next park goes through.
    EXPECT_FALSE(await(holder->saveDraft(sampleCart(), QStringLiteral("c1"), {}, {}, {})).isEmpty());
    // A later success replaces the error status, so a failure does not stick to the holder.
    EXPECT_EQ(holder->state().status, DraftSaleStatus::loaded);
}

TEST_F(ParkedSalesBox, NothingHappensOnceClosed) {
    auto holder = cubit();
    int changes = 0;
    QObject context;
    // Listening starts before close(), so a state change made by any of the calls below would be
    // counted.
    holder->listen(&context, [&](const auto &, const auto &) { ++changes; });
    holder->close();
    // After closing, a park returns the same empty id as a failed one, and the box stays empty.
    EXPECT_EQ(await(holder->saveDraft(sampleCart(), {}, {}, {}, {})), QString());
    await(holder->loadDrafts());
    holder->search(QStringLiteral("x"));
    EXPECT_EQ(box->length(), 0);
    EXPECT_EQ(changes, 0);
}

TEST(DraftSaleState, CopyTellsLeftOutFromCleared) {
    // with() takes a state and a function that edits a copy. A field the function does not touch
    // keeps its value, and one it resets becomes absent; the two must not be confused.
    DraftSaleState s;
    s = with(s, [](auto &d) {
        d.status = DraftSaleStatus::loaded;
        d.errorMessage = QStringLiteral("x");
        d.lastSavedDraftId = QStringLiteral("d");
        d.cashierId = QStringLiteral("c");
        d.searchQuery = QStringLiteral("q");
    });
    const auto kept = with(s, [](auto &d) { d.status = DraftSaleStatus::saving; });
    EXPECT_EQ(kept.errorMessage, QStringLiteral("x"));
    EXPECT_EQ(kept.cashierId, QStringLiteral("c"));
    EXPECT_EQ(kept.searchQuery, QStringLiteral("q"));
    // Starts from s again, not from kept. The last saved id is still there because it was not
    // reset, while the two fields that were are gone.
    const auto cleared = with(s, [](auto &d) {
        d.status = DraftSaleStatus::loaded;
        d.errorMessage.reset();
        d.cashierId.reset();
    });
    EXPECT_FALSE(cleared.errorMessage.has_value());
    EXPECT_FALSE(cleared.cashierId.has_value());
    EXPECT_EQ(cleared.lastSavedDraftId, QStringLiteral("d"));
}
