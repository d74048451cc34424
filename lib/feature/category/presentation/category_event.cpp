/*
 * Gives the event variant its text and its hash by visiting it with one function object each,
 * whose overloads cover the three event types and build on the text and hash of the request or
 * query inside.
 */
#include "feature/category/presentation/category_event.h"

#include "feature/category/domain/category_text_form.h"

namespace category {

using namespace text_form;

namespace category_event_detail {

struct EventText {
    QString operator()(const FetchCategories &e) const {
        // "query: null" stands for an event without a query, which is unequal to one that carries
        // the default query, though both load the same page.
        return record(QStringLiteral("CategoryEvent.fetchCategories"),
                      {QStringLiteral("query: ") + (e.query ? toString(*e.query) : QStringLiteral("null")),
                       QStringLiteral("includePlatform: ") + shown(e.includePlatform)});
    }
    QString operator()(const CreateCategory &e) const {
        return record(QStringLiteral("CategoryEvent.createCategory"), {QStringLiteral("request: ") + toString(e.request)});
    }
    QString operator()(const UpdateCategory &e) const {
        return record(QStringLiteral("CategoryEvent.updateCategory"),
                      {QStringLiteral("id: ") + e.id, QStringLiteral("request: ") + toString(e.request)});
    }
};

struct EventHash {
    std::size_t seed;
    std::size_t operator()(const FetchCategories &e) const {
        // hashed() calls the global ::qHash, which does not reach the query's own qHash in this
        // namespace, so the rule for optionals is written out: 0 when absent, otherwise hash * 31
        // + 7.
        return qHashMulti(seed, int(Kind::fetchCategories), e.query ? qHash(*e.query) * 31 + 7 : 0,
                          hashed(e.includePlatform));
    }
    std::size_t operator()(const CreateCategory &e) const {
        return qHashMulti(seed, int(Kind::createCategory), qHash(e.request));
    }
    std::size_t operator()(const UpdateCategory &e) const {
        return qHashMulti(seed, int(Kind::updateCategory), e.id, qHash(e.request));
    }
};

} // namespace category_event_detail

using namespace category_event_detail;

QString toString(const CategoryEvent &event) { return std::visit(EventText{}, event); }

std::size_t qHash(const CategoryEvent &event, std::size_t seed) { return std::visit(EventHash{seed}, event); }

} // namespace category
