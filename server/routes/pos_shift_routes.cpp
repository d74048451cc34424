/*
 * Registers the routes that list and create a store's terminals and that carry a shift from
 * opening to closing. The handlers check the caller's rights, take the store from the request,
 * then read or write documents of that store. Opening writes a shift with status "open"; the
 * current and close routes find it again by terminal and status, and closing sets "closed", which
 * frees the terminal for the next shift. Closing and the summary route both take their drawer
 * figures from summaryOf, so a change there reaches the stored variance as well as the report.
 */
#include "routes/pos_shift_routes.h"

#include "backend.h"
#include "routes/drawer_money.h"
#include "routes/pos_route_parts.h"
#include "routes/pos_routes.h"
#include "routes/router.h"
#include "store/ids.h"

#include <cmath>
#include <optional>

namespace standin {

namespace {

using counter::containsText;
using counter::invalid;
using counter::kShifts;
using counter::kTerminals;
using counter::notFound;
using counter::ofStore;
using counter::ownDocument;
using counter::page;
using counter::requireAny;
using counter::requireSalesView;
using counter::requireSelling;
using counter::storeOf;
using drawer::numberOf;

// Reads a money amount that must be present: a missing field, a text such as "20" and a negative
// number are all refused, while 0 passes, so an empty drawer can be opened or counted.
double requireAmount(const Json &body, const char *field) {
    const auto it = body.find(field);
    if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0)
        throw invalid(QStringLiteral("%1 must be a number of at least 0").arg(QLatin1String(field)));
    return it->get<double>();
}

// Looks up by terminal first, then keeps the first shift that is also of this store and still
// "open". The open route refuses a second open shift on a terminal, which is what lets callers
// treat the first hit as the one. Closed shifts stay in the collection and are passed over here.
std::optional<Json> openShiftOn(Backend &backend, const QString &store, const QString &terminalId) {
    for (auto &shift : backend.documents().findBy(kShifts, QStringLiteral("terminal_id"), str(terminalId)))
        if (textOf(shift, "store_id") == store && textOf(shift, "status") == QLatin1String("open")) return shift;
    return std::nullopt;
}

} // namespace

void addPosShiftRoutes(Router &router, Backend &backend) {
    // The handlers run after this function has returned, so they capture this pointer by value;
    // the backend must outlive the router.
    auto *b = &backend;
    const Access session = Access::of(Caller::session);

    // --- terminals ---
    router.add(QStringLiteral("GET"), QStringLiteral("pos/terminals"), session, [b](const Request &request) {
        // Someone who sells has to pick a terminal, so the right to create sales is named here
        // beside the right to view terminals.
        requireAny(*b, request, {{"terminal", "view"}, {"sale", "create"}});
        const QString status = request.queryValue(QStringLiteral("status")).trimmed();
        if (!status.isEmpty() && status != QLatin1String("active") && status != QLatin1String("inactive"))
            throw invalid(QStringLiteral("status must be active or inactive"));
        const QString q = request.queryValue(QStringLiteral("q")).trimmed();
        std::vector<Json> found;
        for (auto &terminal : ofStore(*b, kTerminals, storeOf(request))) {
            if (!status.isEmpty() && textOf(terminal, "status") != status) continue;
            // The search text may match the name or the code; an empty status or q leaves that
            // filter out.
            if (!q.isEmpty() && !containsText(terminal, "name", q) && !containsText(terminal, "code", q)) continue;
            found.push_back(std::move(terminal));
        }
        return page(found, request);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("pos/terminals"), session, [b](const Request &request) {
        requireAny(*b, request, {{"terminal", "manage"}});
        const QString store = storeOf(request);
        const auto body = request.jsonBody();
        const QString name = requireText(body, "name").trimmed();
        const auto code = optionalText(body, "code");
        const auto warehouse = optionalText(body, "warehouse_id");
        // A blank warehouse_id counts as none and skips the lookup. One that is given must exist
        // and belong to the same store, or the terminal would point at another store's stock.
        if (warehouse && !warehouse->trimmed().isEmpty()) {
            const auto known = b->documents().get(QStringLiteral("warehouses"), warehouse->trimmed());
            if (!known || textOf(*known, "store_id") != store)
                throw invalid(QStringLiteral("warehouse_id %1 is not a warehouse of this store").arg(warehouse->trimmed()));
        }
        const QString status = optionalText(body, "status").value_or(QStringLiteral("active"));
        if (status != QLatin1String("active") && status != QLatin1String("inactive"))
            throw invalid(QStringLiteral("status must be active or inactive"));
        // Codes are unique within a store whatever their case: with "T1" present, " t1 " is
        // trimmed and answered with 409. A blank code is not compared and is stored as null, so
        // several terminals may go without one.
        if (code && !code->trimmed().isEmpty())
            for (const auto &terminal : ofStore(*b, kTerminals, store))
                if (textOf(terminal, "code").compare(code->trimmed(), Qt::CaseInsensitive) == 0)
                    throw HttpError(409, QStringLiteral("A terminal with code %1 exists").arg(code->trimmed()),
                                    QStringLiteral("conflict"));
        auto terminal = b->documents().create(
            kTerminals, {{"store_id", str(store)},
                         {"name", str(name)},
                         {"code", code && !code->trimmed().isEmpty() ? Json(str(code->trimmed())) : Json(nullptr)},
                         {"warehouse_id", warehouse ? textOrNull(warehouse->trimmed()) : Json(nullptr)},
                         {"status", str(status)},
                         {"last_seen_at", nullptr}});
        return envelope(terminal, QStringLiteral("Terminal created"), 201);
    });

    // --- shifts ---
    router.add(QStringLiteral("GET"), QStringLiteral("pos/shifts/current"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString store = storeOf(request);
        const QString terminalId = request.queryValue(QStringLiteral("terminal_id")).trimmed();
        if (terminalId.isEmpty()) throw invalid(QStringLiteral("terminal_id is required"));
        ownDocument(*b, kTerminals, terminalId, store, QStringLiteral("terminal"));
        const QString cashierId = request.queryValue(QStringLiteral("cashier_id")).trimmed();
        auto shift = openShiftOn(*b, store, terminalId);
        // An open shift of a cashier other than the one asked for is answered as a null shift,
        // just like a terminal with none, and not as an error.
        if (shift && !cashierId.isEmpty() && textOf(*shift, "cashier_id") != cashierId) shift.reset();
        return envelope({{"shift", shift ? *shift : Json(nullptr)}});
    });

    router.add(QStringLiteral("POST"), QStringLiteral("pos/shifts/open"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString store = storeOf(request);
        const auto body = request.jsonBody();
        const QString terminalId = requireText(body, "terminal_id").trimmed();
        const QString cashierId = requireText(body, "cashier_id").trimmed();
        const double openingFloat = requireAmount(body, "opening_float");
        const auto terminal = ownDocument(*b, kTerminals, terminalId, store, QStringLiteral("terminal"));
        // Only "inactive" blocks opening. The check comes before the cashier and open-shift
        // checks, so an inactive terminal is reported as such first.
        if (textOf(terminal, "status") == QLatin1String("inactive"))
            throw invalid(QStringLiteral("Terminal %1 is inactive").arg(textOf(terminal, "name")));
        if (!b->accounts().belongsTo(cashierId, store)) throw invalid(QStringLiteral("Unknown cashier %1").arg(cashierId));
        // Refuses even when the open shift belongs to the same cashier; it has to be closed first.
        // This keeps the rule of one open shift per terminal that openShiftOn relies on.
        if (openShiftOn(*b, store, terminalId))
            throw HttpError(409, QStringLiteral("Terminal %1 already has an open shift").arg(textOf(terminal, "name")),
                            QStringLiteral("shift_already_open"));
        // closing_cash, closed_at and notes stay null until the close route fills them, and that
        // route also adds expected_cash and cash_variance.
        auto shift = b->documents().create(kShifts, {{"store_id", str(store)},
                                                     {"terminal_id", str(terminalId)},
                                                     {"cashier_id", str(cashierId)},
                                                     {"opening_float", openingFloat},
                                                     {"closing_cash", nullptr},
                                                     {"status", "open"},
                                                     {"opened_at", str(nowIso())},
                                                     {"closed_at", nullptr},
                                                     {"notes", nullptr}});
        b->documents().update(kTerminals, terminalId, {{"last_seen_at", str(nowIso())}});
        return envelope({{"shift", shift}}, QStringLiteral("Shift opened"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("pos/shifts/close"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString store = storeOf(request);
        const QString terminalId = request.queryValue(QStringLiteral("terminal_id")).trimmed();
        if (terminalId.isEmpty()) throw invalid(QStringLiteral("terminal_id is required"));
        const auto body = request.jsonBody();
        const double closingCash = requireAmount(body, "closing_cash");
        const auto notes = optionalText(body, "notes");
        // Once a shift is closed this lookup no longer finds it, so repeating the close request
        // gives 404 and leaves the stored count as it was.
        const auto shift = openShiftOn(*b, store, terminalId);
        if (!shift) throw notFound(QStringLiteral("No open shift on terminal %1").arg(terminalId));
        // A terminal's shift is its cashier's to close: another signed-in user counts no one else's drawer.
        if (textOf(*shift, "cashier_id") != request.session.userId)
            throw HttpError(403, QStringLiteral("The open shift on terminal %1 belongs to another cashier").arg(terminalId),
                            QStringLiteral("forbidden"));
        // Expected drawer: the float plus the cash taken, less what went back in cash (refunded sales drop out).
        Json counted = *shift;
        // The count goes into a copy, so summaryOf sees it while the stored shift stays open; the
        // document is written once, after the figures are known.
        counted["closing_cash"] = closingCash;
        const Json figures = summaryOf(*b, counted);
        // Sums of doubles carry a binary tail, so the total is rounded to two decimals: 0.1 + 0.2
        // gives 0.30000000000000004, times 100 rounds to 30, and 0.3 is stored.
        const double expected = std::round((numberOf(figures, "opening_float") + numberOf(figures, "cash_sales")) * 100.0) / 100.0;
        // The variance is the count less the expected cash, so a short drawer is negative: a float
        // of 50 and cash sales of 123.45 expect 173.45, and a count of 170 stores -3.45.
        auto closed = b->documents().update(kShifts, textOf(*shift, "_id"),
                                            {{"status", "closed"},
                                             {"closing_cash", closingCash},
                                             {"expected_cash", expected},
                                             {"cash_variance", std::round((closingCash - expected) * 100.0) / 100.0},
                                             {"closed_at", str(nowIso())},
                                             {"notes", notes ? Json(str(*notes)) : Json(nullptr)}});
        return envelope({{"shift", *closed}}, QStringLiteral("Shift closed"));
    });

    // Takes a shift by its id whatever its status, so a running shift can be summed up as well as
    // a closed one.
    router.add(QStringLiteral("GET"), QStringLiteral("pos/shifts/:id/summary"), session, [b](const Request &request) {
        requireSalesView(*b, request);
        const auto shift = ownDocument(*b, kShifts, request.params.value(QStringLiteral("id")), storeOf(request),
                                       QStringLiteral("shift"));
        return envelope(summaryOf(*b, shift));
    });
}

} // namespace standin
