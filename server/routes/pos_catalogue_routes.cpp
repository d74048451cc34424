#include "routes/pos_catalogue_routes.h"

#include "backend.h"
#include "routes/pos_route_parts.h"
#include "routes/router.h"

#include <optional>

namespace standin {

namespace {

using counter::containsText;
using counter::kCustomers;
using counter::kProducts;
using counter::kPromotions;
using counter::limitOf;
using counter::notFound;
using counter::ofStore;
using counter::onSale;
using counter::queryNumber;
using counter::requireCatalogue;
using counter::requireSelling;
using counter::storeOf;

// The catalogue entry without what the caller did not select (the id always stays).
Json selected(const Json &product, const QStringList &fields) {
    if (fields.isEmpty()) return product;
    Json out = Json::object();
    out["_id"] = product.at("_id");
    for (const auto &field : fields)
        if (const auto it = product.find(str(field)); it != product.end()) out[str(field)] = *it;
    return out;
}

QString digitsOf(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits.append(c);
    return digits;
}

// "+855 11 222 333", "011 222 333" and "11222333" are one Cambodian number: compare without the country or trunk prefix.
QString nationalNumberOf(const QString &text) {
    QString digits = digitsOf(text);
    if (digits.startsWith(QLatin1String("855"))) digits.remove(0, 3);
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    return digits;
}

} // namespace

void addPosCatalogueRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    const Access session = Access::of(Caller::session);

    router.add(QStringLiteral("GET"), QStringLiteral("pos/products"), session, [b](const Request &request) {
        requireCatalogue(*b, request);
        const QString q = request.queryValue(QStringLiteral("q")).trimmed();
        const QString category = request.queryValue(QStringLiteral("category_id")).trimmed();
        QStringList fields;
        for (const auto &field : request.queryValue(QStringLiteral("select")).split(QLatin1Char(',')))
            if (!field.trimmed().isEmpty()) fields << field.trimmed();
        // The database pages the catalogue: without a search a page costs the same in any size
        // of store; a search is read there too, never parsed here product by product.
        const int pageNumber = queryNumber(request, QStringLiteral("page"), 1);
        const int limit = limitOf(request);
        const auto found = b->documents().storePageOnSale(
            kProducts, storeOf(request), category.isEmpty() ? std::nullopt : std::optional(category), pageNumber, limit, q);
        Json items = Json::array();
        for (const auto &product : found.items) items.push_back(selected(product, fields));
        return pageEnvelope(std::move(items), pageNumber, limit, found.total);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/products/barcode/:code"), session, [b](const Request &request) {
        requireCatalogue(*b, request);
        const QString code = request.params.value(QStringLiteral("code"));
        const QString store = storeOf(request);
        // The barcode's index finds the product; only the products holding a variant of that code
        // are read for the variant.
        if (!code.isEmpty()) {
            for (auto &product : b->documents().findBy(kProducts, QStringLiteral("barcode"), str(code)))
                if (textOf(product, "store_id") == store && onSale(product)) return envelope(product);
            for (const auto &product : b->documents().storeDocumentsWithEntry(kProducts, store, "variants", "barcode", code)) {
                if (!onSale(product)) continue;
                // A variant's own code answers its product with that variant.
                for (const auto &variant : product.value("variants", Json::array()))
                    if (textOf(variant, "barcode") == code) {
                        Json answer = product;
                        answer["variant"] = variant;
                        return envelope(answer);
                    }
            }
        }
        throw notFound(QStringLiteral("No product with barcode %1").arg(code));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/promotions/active"), session, [b](const Request &request) {
        requireSelling(*b, request);
        Json active = Json::array();
        for (auto &promotion : ofStore(*b, kPromotions, storeOf(request)))
            if (boolOf(promotion, "active")) active.push_back(std::move(promotion));
        return envelope(active);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("pos/customers/lookup"), session, [b](const Request &request) {
        requireSelling(*b, request);
        const QString phone = nationalNumberOf(request.queryValue(QStringLiteral("phone")));
        const QString name = request.queryValue(QStringLiteral("name")).trimmed();
        Json found = Json::array();
        // Without a phone or a name nothing is listed: the lookup never hands out the whole list.
        if (phone.isEmpty() && name.isEmpty()) return envelope(found);
        for (auto &customer : ofStore(*b, kCustomers, storeOf(request))) {
            if (!phone.isEmpty() && !nationalNumberOf(textOf(customer, "phone")).contains(phone)) continue;
            if (!name.isEmpty() && !containsText(customer, "name", name)) continue;
            found.push_back(std::move(customer));
        }
        return envelope(found);
    });
}

} // namespace standin
