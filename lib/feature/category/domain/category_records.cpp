/*
 * Renders the category records as one line of text and hashes them. Both jobs follow one pattern:
 * the fields become "field: value" strings or hash parts through the text_form helpers, then
 * record() or qHashMulti() joins them. The create and update requests have a long run of fields in
 * common, which two templates handle for both, while the callers put in front what differs. Equal
 * records must hash equally, so a hash may cover no field that operator== ignores. A field added
 * to a struct shows up in neither form until it is added here.
 */
#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"
#include "feature/category/domain/category_text_form.h"

namespace category {

using namespace text_form;

QString toString(const CategoryModel &c) {
    // The order is that of the struct. A missing optional comes out as "null" and an empty list as
    // "[]", so a root category without ancestors reads "parentCategoryId: null, ancestors: []".
    // Texts go in unquoted and unescaped, so a name holding ", " looks like a field boundary: the
    // result is for reading, not for parsing.
    QStringList fields{QStringLiteral("id: ") + c.id,
                       QStringLiteral("name: ") + c.name,
                       QStringLiteral("categoryType: ") + shown(c.categoryType),
                       QStringLiteral("storeId: ") + shown(c.storeId),
                       QStringLiteral("parentCategoryId: ") + shown(c.parentCategoryId),
                       QStringLiteral("ancestors: ") + shown(c.ancestors),
                       QStringLiteral("level: ") + shown(c.level),
                       QStringLiteral("isLeaf: ") + shown(c.isLeaf),
                       QStringLiteral("description: ") + shown(c.description),
                       QStringLiteral("iconUrl: ") + shown(c.iconUrl),
                       QStringLiteral("bannerUrl: ") + shown(c.bannerUrl),
                       QStringLiteral("sortOrder: ") + shown(c.sortOrder),
                       QStringLiteral("color: ") + shown(c.color),
                       QStringLiteral("commissionRate: ") + shown(c.commissionRate),
                       QStringLiteral("commissionInherit: ") + shown(c.commissionInherit),
                       QStringLiteral("taxClass: ") + shown(c.taxClass),
                       QStringLiteral("taxInherit: ") + shown(c.taxInherit),
                       QStringLiteral("isTaxExempt: ") + shown(c.isTaxExempt),
                       QStringLiteral("isReturnable: ") + shown(c.isReturnable),
                       QStringLiteral("returnWindowDays: ") + shown(c.returnWindowDays),
                       QStringLiteral("isFeatured: ") + shown(c.isFeatured),
                       QStringLiteral("status: ") + shown(c.status),
                       QStringLiteral("productCount: ") + shown(c.productCount),
                       QStringLiteral("totalProductCount: ") + shown(c.totalProductCount),
                       QStringLiteral("createdAt: ") + shown(c.createdAt),
                       QStringLiteral("updatedAt: ") + shown(c.updatedAt)};
    // An empty list adds no field, so the text then ends at updatedAt.
    if (!c.ancestorNames.isEmpty()) fields.append(QStringLiteral("ancestorNames: ") + shown(c.ancestorNames));
    return record(QStringLiteral("CategoryModel"), fields);
}

std::size_t qHash(const CategoryModel &c, std::size_t seed) {
    // The hash is built in two steps: head covers the kind and the first eleven fields and becomes
    // the seed of the second call, so both halves count in the result.
    const std::size_t head = qHashMulti(seed, int(Kind::categoryModel), c.id, c.name, hashed(c.categoryType),
                                        hashed(c.storeId), hashed(c.parentCategoryId), hashed(c.ancestors), c.level,
                                        hashed(c.isLeaf), hashed(c.description), hashed(c.iconUrl), hashed(c.bannerUrl));
    // ancestorNames is a part even when it is empty and toString leaves it out.
    return qHashMulti(head, c.sortOrder, hashed(c.color), hashed(c.commissionRate), hashed(c.commissionInherit),
                      hashed(c.taxClass), hashed(c.taxInherit), hashed(c.isTaxExempt), hashed(c.isReturnable),
                      c.returnWindowDays, hashed(c.isFeatured), hashed(c.status), c.productCount, c.totalProductCount,
                      hashed(c.createdAt), hashed(c.updatedAt), hashed(c.ancestorNames));
}

namespace category_records_detail {

// The fields both request bodies share, after "name" (and the type of a new category).
template <class Request>
QStringList requestFields(const Request &r) {
    // shown() takes plain and optional values alike, which lets one template serve both requests.
    // An untouched sortOrder reads "sortOrder: 0" in a create request, where it is a plain int,
    // and "sortOrder: null" in an update request, where it is optional.
    return {QStringLiteral("description: ") + shown(r.description),
            QStringLiteral("parentCategoryId: ") + shown(r.parentCategoryId),
            QStringLiteral("iconUrl: ") + shown(r.iconUrl),
            QStringLiteral("bannerUrl: ") + shown(r.bannerUrl),
            QStringLiteral("sortOrder: ") + shown(r.sortOrder),
            QStringLiteral("color: ") + shown(r.color),
            QStringLiteral("commissionRate: ") + shown(r.commissionRate),
            QStringLiteral("commissionInherit: ") + shown(r.commissionInherit),
            QStringLiteral("taxClass: ") + shown(r.taxClass),
            QStringLiteral("taxInherit: ") + shown(r.taxInherit),
            QStringLiteral("isTaxExempt: ") + shown(r.isTaxExempt),
            QStringLiteral("isReturnable: ") + shown(r.isReturnable),
            QStringLiteral("returnWindowDays: ") + shown(r.returnWindowDays),
            QStringLiteral("isFeatured: ") + shown(r.isFeatured),
            QStringLiteral("status: ") + shown(r.status),
            QStringLiteral("metaTitle: ") + shown(r.metaTitle),
            QStringLiteral("metaDescription: ") + shown(r.metaDescription),
            QStringLiteral("iconPath: ") + shown(r.iconPath),
            QStringLiteral("bannerPath: ") + shown(r.bannerPath)};
}

// Folds the shared fields into a seed that already holds the kind and the leading fields. An
// update must keep "not sent" apart from false: for isTaxExempt hashed() gives 0 when absent, 1 *
// 31 + 7 = 38 for false and 2 * 31 + 7 = 69 for true. A create request has a plain bool there,
// which gives 1 or 2.
template <class Request>
std::size_t requestHash(std::size_t seed, const Request &r) {
    const std::size_t head = qHashMulti(seed, hashed(r.description), hashed(r.parentCategoryId), hashed(r.iconUrl),
                                        hashed(r.bannerUrl), hashed(r.sortOrder), hashed(r.color),
                                        hashed(r.commissionRate), hashed(r.commissionInherit), hashed(r.taxClass));
    return qHashMulti(head, hashed(r.taxInherit), hashed(r.isTaxExempt), hashed(r.isReturnable),
                      hashed(r.returnWindowDays), hashed(r.isFeatured), hashed(r.status), hashed(r.metaTitle),
                      hashed(r.metaDescription), hashed(r.iconPath), hashed(r.bannerPath));
}

} // namespace category_records_detail

using namespace category_records_detail;

QString toString(const CategoryCreateRequest &r) {
    // Both lists are joined before record() sets the separators, so the order is name, type, then
    // the shared fields.
    return record(QStringLiteral("CategoryCreateRequest"),
                  QStringList{QStringLiteral("name: ") + r.name, QStringLiteral("categoryType: ") + shown(r.categoryType)} +
                      requestFields(r));
}

std::size_t qHash(const CategoryCreateRequest &r, std::size_t seed) {
    // The inner call runs first and its result seeds the shared part.
    return requestHash(qHashMulti(seed, int(Kind::createRequest), r.name, hashed(r.categoryType)), r);
}

QString toString(const CategoryUpdateRequest &r) {
    // The name is optional here, so it goes through shown() and reads "null" when it is not to be
    // changed.
    return record(QStringLiteral("CategoryUpdateRequest"), QStringList{QStringLiteral("name: ") + shown(r.name)} + requestFields(r));
}

std::size_t qHash(const CategoryUpdateRequest &r, std::size_t seed) {
    return requestHash(qHashMulti(seed, int(Kind::updateRequest), hashed(r.name)), r);
}

QString toString(const CategoryListQuery &q) {
    // The default query gives "name: null, isLeaf: null, page: 1, limit: 10, categoryType: null,
    // status: null, storeId: null, sortBy: created_at, sortOrder: desc" between the brackets.
    return record(QStringLiteral("CategoryListQuery"),
                  {QStringLiteral("name: ") + shown(q.name),
                   QStringLiteral("isLeaf: ") + shown(q.isLeaf),
                   QStringLiteral("page: ") + shown(q.page),
                   QStringLiteral("limit: ") + shown(q.limit),
                   QStringLiteral("categoryType: ") + shown(q.categoryType),
                   QStringLiteral("status: ") + shown(q.status),
                   QStringLiteral("storeId: ") + shown(q.storeId),
                   QStringLiteral("sortBy: ") + q.sortBy,
                   QStringLiteral("sortOrder: ") + q.sortOrder});
}

std::size_t qHash(const CategoryListQuery &q, std::size_t seed) {
    // page and limit are parts too, since two pages of the same search are unequal queries.
    return qHashMulti(seed, int(Kind::listQuery), hashed(q.name), hashed(q.isLeaf), q.page, q.limit,
                      hashed(q.categoryType), hashed(q.status), hashed(q.storeId), q.sortBy, q.sortOrder);
}

} // namespace category
