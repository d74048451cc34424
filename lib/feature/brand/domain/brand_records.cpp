/*
 * Gives the brand, its two save payloads and the list query a text form for diagnostics and a
 * hash. Each function passes the fields one after another to a Fields or Hash builder and takes
 * the finished result at the end. The payloads share one template for each job and are told apart
 * by the type name or the Kind passed in.
 */
#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"
#include "feature/brand/domain/brand_text_form.h"

namespace brand {

using text_form::Fields;
using text_form::Hash;
using text_form::Kind;

// Fields are added in the order in which Brand declares them, which makes a forgotten one easy to
// spot.
QString toString(const Brand &b) {
    return Fields(QStringLiteral("Brand"))
        .add("id", b.id)
        .add("name", b.name)
        .add("logoUrl", b.logoUrl)
        .add("bannerUrl", b.bannerUrl)
        .add("description", b.description)
        .add("website", b.website)
        .add("storeId", b.storeId)
        .add("verificationStatus", b.verificationStatus)
        .add("status", b.status)
        .add("categoryIds", b.categoryIds)
        .add("productCount", b.productCount)
        .add("storeCount", b.storeCount)
        .add("requestedBy", b.requestedBy)
        .add("approvedBy", b.approvedBy)
        .add("approvedAt", b.approvedAt)
        .add("sortOrder", b.sortOrder)
        .add("createdAt", b.createdAt)
        .add("updatedAt", b.updatedAt)
        .str();
}

// Takes in the same fields that Brand's defaulted equality compares, so equal brands get equal
// hashes. Hashing something that equality ignores would break lookups in hashed containers.
std::size_t qHash(const Brand &b, std::size_t seed) {
    return (Hash(seed, Kind::brand) << b.id << b.name << b.logoUrl << b.bannerUrl << b.description << b.website
                                    << b.storeId << b.verificationStatus << b.status << b.categoryIds << b.productCount
                                    << b.storeCount << b.requestedBy << b.approvedBy << b.approvedAt << b.sortOrder
                                    << b.createdAt << b.updatedAt)
        .value();
}

namespace brand_records_detail {

// The caller passes the type name because the template is the same for both payloads. Unlike the
// JSON form, this text includes the local logo and banner paths.
template <class Tag>
QString payloadText(const QString &type, const BrandPayload<Tag> &p) {
    return Fields(type)
        .add("name", p.name)
        .add("logoUrl", p.logoUrl)
        .add("bannerUrl", p.bannerUrl)
        .add("description", p.description)
        .add("website", p.website)
        .add("categoryIds", p.categoryIds)
        .add("verificationStatus", p.verificationStatus)
        .add("status", p.status)
        .add("sortOrder", p.sortOrder)
        .add("metaTitle", p.metaTitle)
        .add("metaDescription", p.metaDescription)
        .add("logoPath", p.logoPath)
        .add("bannerPath", p.bannerPath)
        .str();
}

// Receives a Hash already started with the caller's seed and kind, and adds the fields to it. The
// file paths count too, so payloads that differ only in the chosen logo feed different values.
template <class Tag>
std::size_t payloadHash(Hash hash, const BrandPayload<Tag> &p) {
    return (hash << p.name << p.logoUrl << p.bannerUrl << p.description << p.website << p.categoryIds
                 << p.verificationStatus << p.status << p.sortOrder << p.metaTitle << p.metaDescription << p.logoPath
                 << p.bannerPath)
        .value();
}

} // namespace brand_records_detail

using namespace brand_records_detail;

QString toString(const CreateBrandPayload &p) { return payloadText(QStringLiteral("CreateBrandPayload"), p); }
QString toString(const UpdateBrandPayload &p) { return payloadText(QStringLiteral("UpdateBrandPayload"), p); }
// The two payload types start from different kinds, so equal field values do not make a create and
// an update feed the hash identically.
std::size_t qHash(const CreateBrandPayload &p, std::size_t seed) { return payloadHash(Hash(seed, Kind::createPayload), p); }
std::size_t qHash(const UpdateBrandPayload &p, std::size_t seed) { return payloadHash(Hash(seed, Kind::updatePayload), p); }

QString toString(const BrandListQuery &q) {
    return Fields(QStringLiteral("BrandListQuery"))
        .add("name", q.name)
        .add("page", q.page)
        .add("limit", q.limit)
        .add("status", q.status)
        .add("verificationStatus", q.verificationStatus)
        .add("storeId", q.storeId)
        .add("sortBy", q.sortBy)
        .add("sortOrder", q.sortOrder)
        .str();
}

// Page and limit are included, so page 1 and page 2 of the same search feed different values into
// the hash.
std::size_t qHash(const BrandListQuery &q, std::size_t seed) {
    return (Hash(seed, Kind::listQuery) << q.name << q.page << q.limit << q.status << q.verificationStatus << q.storeId
                                        << q.sortBy << q.sortOrder)
        .value();
}

} // namespace brand
