/*
 * Builds one-line text forms of the product queries. Both go through the same helpers, which show
 * an absent value as null, while an empty text leaves nothing after its label.
 */
#include "feature/product/domain/product_queries.h"

#include <QStringList>

namespace product {

namespace product_queries_detail {

QString shown(const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); }
// Seventeen significant digits keep any two different doubles distinct in the text: 20 shows as
// 20, but 0.1 as 0.10000000000000001.
QString shown(const std::optional<double> &v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("null"); }

} // namespace product_queries_detail

using namespace product_queries_detail;

QString ProductListQuery::toString() const {
    const QStringList parts{
        QStringLiteral("page: ") + QString::number(page),
        QStringLiteral("limit: ") + QString::number(limit),
        QStringLiteral("search: ") + shown(search),
        QStringLiteral("storeId: ") + shown(storeId),
        QStringLiteral("categoryIds: ") + shown(categoryIds),
        QStringLiteral("brandIds: ") + shown(brandIds),
        QStringLiteral("status: ") + shown(status),
        QStringLiteral("minPrice: ") + shown(minPrice),
        QStringLiteral("maxPrice: ") + shown(maxPrice),
        QStringLiteral("minRating: ") + shown(minRating),
        QStringLiteral("sort: ") + shown(sort),
        QStringLiteral("tags: ") + shown(tags),
        QStringLiteral("autoTags: ") + shown(autoTags),
        QStringLiteral("projection: ") + shown(projection),
    };
    return QStringLiteral("ProductListQuery(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString ProductDetailQuery::toString() const {
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, an id containing %2 would have the barcode put inside it.
    return QStringLiteral("ProductDetailQuery(id: %1, barcode: %2)").arg(shown(id), shown(barcode));
}

} // namespace product
