/*
 * Renders the location records as one-line text and derives the model's hash from that text. The
 * text overloads turn a field's type into a string, Fields gathers the parts in call order, and
 * the toString functions choose which fields appear. A field left out of the model's toString is
 * therefore left out of its hash too.
 */
#include "feature/location/domain/location_model.h"

#include <QHash>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace location {

namespace location_text_detail {

QString text(const QString &value) { return value; }
QString text(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }
// Up to 15 significant digits, without trailing zeros: 11.5564 prints as "11.5564" and 0.00001 as
// "1e-05".
QString text(const std::optional<double> &value) { return value ? QString::number(*value, 'g', 15) : QStringLiteral("null"); }
QString text(Status value) { return wireValue(value); }
QString text(const std::optional<Status> &value) { return value ? wireValue(*value) : QStringLiteral("null"); }
// Compact JSON, so a string held in a JsonValue prints with its quotes while a plain QString field
// prints without them.
QString text(const JsonValue &value) { return QString::fromStdString(value->dump()); }
QString text(const std::optional<JsonValue> &value) { return value ? text(*value) : QStringLiteral("null"); }
QString text(int value) { return QString::number(value); }

// Builds one record's text in a chain: add returns the object itself and in closes it.
// Fields().add("page", 1).add("limit", 20).in("LocationQuery") gives "LocationQuery(page: 1,
// limit: 20)".
struct Fields {
    QStringList parts;
    // The overload of text is chosen by the field's type, so a field of a new type needs an
    // overload of its own.
    template <class T>
    Fields &add(const char *name, const T &value) {
        parts << QLatin1String(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString in(const char *record) const { return QLatin1String(record) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'); }
};

// The fields both payloads share, in their order.
template <class Payload>
QString payloadText(const char *record, const Payload &p) {
    // A name is a QString in one payload and an optional in the other; the text overloads absorb
    // the difference.
    return Fields()
        .add("name", p.name).add("addressLine1", p.addressLine1).add("addressLine2", p.addressLine2)
        .add("city", p.city).add("state", p.state).add("country", p.country).add("postalCode", p.postalCode)
        .add("latitude", p.latitude).add("longitude", p.longitude).add("status", p.status)
        .add("contactPerson", p.contactPerson).add("contactEmail", p.contactEmail).add("contactPhone", p.contactPhone)
        .add("metadata", p.metadata)
        .in(record);
}

} // namespace location_text_detail

QString toString(const LocationModel &m) {
    using location_text_detail::Fields;
    return Fields()
        .add("id", m.id).add("name", m.name).add("addressLine1", m.addressLine1).add("addressLine2", m.addressLine2)
        .add("city", m.city).add("state", m.state).add("country", m.country).add("postalCode", m.postalCode)
        .add("latitude", m.latitude).add("longitude", m.longitude).add("status", m.status)
        .add("contactPerson", m.contactPerson).add("contactEmail", m.contactEmail).add("contactPhone", m.contactPhone)
        .add("metadata", m.metadata).add("createdAt", m.createdAt).add("updatedAt", m.updatedAt)
        .in("LocationModel");
}

QString toString(const LocationQuery &q) {
    using location_text_detail::Fields;
    return Fields()
        .add("page", q.page).add("limit", q.limit).add("status", q.status).add("country", q.country)
        .add("city", q.city).add("search", q.search)
        .in("LocationQuery");
}

QString toString(const CreateLocationPayload &payload) {
    return location_text_detail::payloadText("CreateLocationPayload", payload);
}

QString toString(const UpdateLocationPayload &payload) {
    return location_text_detail::payloadText("UpdateLocationPayload", payload);
}

// Builds the complete text on every call, metadata included, so hashing costs as much as logging
// the record.
std::size_t qHash(const LocationModel &model, std::size_t seed) {
    // The text form names every field, so equal records hash alike.
    return ::qHash(toString(model), seed);
}

} // namespace location
