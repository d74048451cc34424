#pragma once

#include "core/enums/shared_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brand {

struct CreateKind;
struct UpdateKind;

// The body of a create or an update. A field left none is not sent, so an update keeps the stored
// value. The two paths are local files and never go into the JSON: the logo travels as a file part.
// Create and update are distinct types with the same fields; they never compare equal.
template <class Kind>
struct BrandPayload {
    QString name;
    std::optional<QString> logoUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> description;
    std::optional<QString> website;
    std::optional<QStringList> categoryIds;
    std::optional<BrandVerificationStatus> verificationStatus;
    std::optional<Status> status;
    std::optional<int> sortOrder;
    std::optional<QString> metaTitle;
    std::optional<QString> metaDescription;
    std::optional<QString> logoPath;    // uploaded as the "logo" part
    std::optional<QString> bannerPath;  // carried only

    bool operator==(const BrandPayload &) const = default;
};

using CreateBrandPayload = BrandPayload<CreateKind>;
using UpdateBrandPayload = BrandPayload<UpdateKind>;

// The query of the brand list. Built with no arguments it is the default query: page 1, ten
// verified brands, newest first, no name and no status.
struct BrandListQuery {
    std::optional<QString> name;
    int page = 1;
    int limit = 10;
    std::optional<Status> status;
    BrandVerificationStatus verificationStatus = BrandVerificationStatus::verified;
    std::optional<QString> storeId;
    QString sortBy = QStringLiteral("created_at");
    QString sortOrder = QStringLiteral("desc");

    bool operator==(const BrandListQuery &) const = default;
};

QString toString(const CreateBrandPayload &payload);
QString toString(const UpdateBrandPayload &payload);
QString toString(const BrandListQuery &query);
std::size_t qHash(const CreateBrandPayload &payload, std::size_t seed = 0);
std::size_t qHash(const UpdateBrandPayload &payload, std::size_t seed = 0);
std::size_t qHash(const BrandListQuery &query, std::size_t seed = 0);

} // namespace brand
