/*
 * Gives each BrandEvent a text form and a hash by visiting the variant. Both visitors need an
 * overload for each alternative, so a new event does not compile until it has been added to the
 * two of them. The nested payloads and queries are written and hashed by their own toString and
 * qHash.
 */
#include "feature/brand/presentation/brand_event.h"

#include "feature/brand/domain/brand_text_form.h"

namespace brand {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

namespace brand_event_detail {

struct EventText {
    QString operator()(const FetchBrands &e) const {
        return Fields(QStringLiteral("BrandEvent.fetchBrands"))
            .add("query", e.query ? toString(*e.query) : QStringLiteral("null"))
            .str();
    }
    QString operator()(const CreateBrand &e) const {
        return Fields(QStringLiteral("BrandEvent.createBrand")).add("payload", toString(e.payload)).str();
    }
    QString operator()(const UpdateBrand &e) const {
        return Fields(QStringLiteral("BrandEvent.updateBrand")).add("id", e.id).add("payload", toString(e.payload)).str();
    }
};

struct EventHash {
    std::size_t seed;
    std::size_t operator()(const FetchBrands &e) const {
        // An absent query is hashed as an empty optional and not as the default query, in line
        // with equality, which keeps the two apart.
        const std::optional<std::size_t> query = e.query ? std::optional(qHash(*e.query)) : std::nullopt;
        return (Hash(seed, Kind::fetchBrands) << query).value();
    }
    std::size_t operator()(const CreateBrand &e) const { return (Hash(seed, Kind::createBrand) << qHash(e.payload)).value(); }
    std::size_t operator()(const UpdateBrand &e) const {
        return (Hash(seed, Kind::updateBrand) << e.id << qHash(e.payload)).value();
    }
};

} // namespace brand_event_detail

using namespace brand_event_detail;

QString toString(const BrandEvent &event) { return std::visit(EventText{}, event); }

std::size_t qHash(const BrandEvent &event, std::size_t seed) { return std::visit(EventHash{seed}, event); }

} // namespace brand
