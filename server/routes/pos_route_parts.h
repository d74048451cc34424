#pragma once

// What the counter's routes share: their collections, the store of the session, the grants they
// ask for and their paging.

#include "routes/router.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace standin {
class Backend;
} // namespace standin

namespace standin::counter {

inline const QString kTerminals = QStringLiteral("pos_terminals");
inline const QString kShifts = QStringLiteral("pos_shifts");
inline const QString kProducts = QStringLiteral("pos_products");
inline const QString kCustomers = QStringLiteral("pos_customers");
inline const QString kPromotions = QStringLiteral("pos_promotions");

HttpError invalid(const QString &message);
HttpError notFound(const QString &message);

// The store of the session; a session bound to no store has no counter.
QString storeOf(const Request &request);

// One of the grants is enough (a cashier sells without managing terminals or products).
void requireAny(Backend &backend, const Request &request, std::initializer_list<std::pair<const char *, const char *>> grants);
void requireSelling(Backend &b, const Request &r);
void requireSalesView(Backend &b, const Request &r);
void requireCatalogue(Backend &b, const Request &r);

int queryNumber(const Request &request, const QString &name, int fallback);
int limitOf(const Request &request);
Reply page(const std::vector<Json> &all, const Request &request);

std::vector<Json> ofStore(Backend &backend, const QString &collection, const QString &store);

// A document of the caller's store; another store's document is as unknown as a missing one.
Json ownDocument(Backend &backend, const QString &collection, const QString &id, const QString &store,
                 const QString &what);

bool containsText(const Json &object, const char *key, const QString &needle);

// What the counter sells: a product that is not a draft, inactive, archived or under review (see
// Database::notOnSaleCondition); a sold-out one still shows, as sold out.
bool onSale(const Json &product);

} // namespace standin::counter
