/*
 * Text and hash forms of a banner, both built from the helpers in text_form. Each one lists the
 * fields by hand, so a field added to BannerModel has to be added in both places too.
 */
#include "feature/banner/domain/banner_model.h"
#include "feature/banner/domain/banner_text_form.h"

namespace banner {

using namespace text_form;

// Each call on the Printer stores one pair and returns the Printer, so the pairs print in the
// order they are chained. An absent optional prints as null.
QString toString(const BannerModel &b) {
    return Printer(QStringLiteral("BannerModel"))("id", b.id)("title", b.title)("subtitle", b.subtitle)(
               "imageUrl", b.imageUrl)("thumbnailUrl", b.thumbnailUrl)("linkType", b.linkType)("linkRef", b.linkRef)(
               "placement", b.placement)("platform", b.platform)("lang", b.lang)("sortOrder", b.sortOrder)(
               "isActive", b.isActive)("startsAt", b.startsAt)("endsAt", b.endsAt)("clickCount", b.clickCount)(
               "impressionCount", b.impressionCount)("createdBy", b.createdBy)("createdAt", b.createdAt)(
               "updatedAt", b.updatedAt)
        .text();
}

std::size_t qHash(const BannerModel &b, std::size_t seed) {
    // Nine fields are mixed first, and the result seeds the second call with the other ten.
    // Together they are the fields the defaulted operator== compares.
    const std::size_t head = qHashMulti(seed, int(Kind::bannerModel), hashPart(b.id), hashPart(b.title),
                                        hashPart(b.subtitle), hashPart(b.imageUrl), hashPart(b.thumbnailUrl),
                                        hashPart(b.linkType), hashPart(b.linkRef), hashPart(b.placement),
                                        hashPart(b.platform));
    return qHashMulti(head, hashPart(b.lang), hashPart(b.sortOrder), hashPart(b.isActive), hashPart(b.startsAt),
                      hashPart(b.endsAt), hashPart(b.clickCount), hashPart(b.impressionCount),
                      hashPart(b.createdBy), hashPart(b.createdAt), hashPart(b.updatedAt));
}

} // namespace banner
