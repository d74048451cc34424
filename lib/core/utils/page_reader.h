#pragma once

// Included by the data sources of paged lists, which read JSON anyway.

#include "core/network/api_response.h"
#include "core/utils/json_checks.h"
#include "core/utils/page.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

// A JSON number under `key` as an int (a fraction cut off, kept within int); none for anything else.
inline std::optional<int> pageNumberAt(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = std::trunc(it->get<double>());
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

// Where paged lists differ in what they take from an answer; the defaults take the most.
struct PageRules {
    enum class Paging {
        answer,     // the answer's numbers, the page count worked out from the total where none is given
        asGiven,    // the answer's numbers as they are, nothing worked out
        totalOnly,  // the total alone: the requested page, the page count worked out from the total
        ignored,    // none: read as an answer without paging
    };
    enum class Unpaged {
        unknown,       // the requested page, the page count not known
        fullPageMore,  // a full page promises one more
        onlyPage,      // page 1 of 1, its items all there are
    };

    bool listInObject = true;  // the data may also be an object: the list under "data", numbers under "meta"
    bool objectsOnly = true;   // entries that are no objects are skipped, not handed to the reader
    Paging paging = Paging::answer;
    Unpaged unpaged = Unpaged::unknown;  // what an answer without paging means
};

namespace page_reader_detail {

// The list of the data: the data itself or, where allowed, its "data" member; none for anything else.
inline const Json *listOf(const std::optional<Json> &data, bool inObject) {
    if (!data) return nullptr;
    if (data->is_array()) return &*data;
    if (!inObject || !data->is_object()) return nullptr;
    const auto list = data->find("data");
    return list != data->end() && list->is_array() ? &*list : nullptr;
}

// The "meta" object of the data; none for anything else.
inline const Json *metaOf(const std::optional<Json> &data) {
    if (!data || !data->is_object()) return nullptr;
    const auto meta = data->find("meta");
    return meta != data->end() && meta->is_object() ? &*meta : nullptr;
}

// Rounded up without overflowing near the largest int; both are above 0.
inline int pagesFor(int total, int pageSize) { return total / pageSize + (total % pageSize != 0 ? 1 : 0); }

// The numbers from the answer's paging; false when it has none that the rules take.
template <class T>
bool readNumbers(Page<T> &out, const ApiResponse<Json> &response, int pageSize, const PageRules &rules) {
    using Paging = PageRules::Paging;
    if (rules.paging == Paging::ignored) return false;
    const Json *meta = rules.listInObject ? metaOf(response.data) : nullptr;
    if (!response.meta && !meta) return false;
    const bool all = rules.paging != Paging::totalOnly;
    if (response.meta) {
        out.total = response.meta->total;
        if (all) {
            out.page = response.meta->page;
            out.totalPages = response.meta->totalPages;
        }
    }
    if (meta) {
        if (auto number = pageNumberAt(*meta, "total")) out.total = *number;
        if (all) {
            if (auto number = pageNumberAt(*meta, "page")) out.page = *number;
            if (auto number = pageNumberAt(*meta, "total_pages")) out.totalPages = *number;
        }
    }
    if (rules.paging != Paging::asGiven && out.totalPages == 0 && out.total > 0 && pageSize > 0)
        out.totalPages = pagesFor(out.total, pageSize);
    return true;
}

template <class T>
void readUnpaged(Page<T> &out, int pageSize, PageRules::Unpaged rule) {
    switch (rule) {
    case PageRules::Unpaged::unknown:
        break;
    case PageRules::Unpaged::fullPageMore:
        out.totalPages = out.items.size() >= pageSize ? out.page + 1 : out.page;
        break;
    case PageRules::Unpaged::onlyPage:
        out.total = int(out.items.size());
        out.page = 1;
        out.totalPages = 1;
        break;
    }
}

} // namespace page_reader_detail

// A list answer whose data is a bare list or, unless the rules say otherwise, an object with
// "data" and "meta". By default the numbers come from the envelope's paging block, then from the
// object's "meta" where they are JSON numbers, and the page count is worked out from the total in
// pages of `pageSize` when nothing gives it; an answer without either is the requested page. Only
// objects of the list are read, by `read`, unless the rules hand it every entry. `pageSize` is
// the limit the request sent: a list longer than that is refused before any entry is read.
template <class T>
Page<T> readPage(const ApiResponse<Json> &response, int requestedPage, int pageSize, T (*read)(const Json &),
                 const PageRules &rules = {}) {
    Page<T> out;
    out.page = requestedPage;
    if (const Json *list = page_reader_detail::listOf(response.data, rules.listInObject)) {
        json::requireRowsWithin(list->size(), pageSize);
        for (const Json &element : *list)
            if (!rules.objectsOnly || element.is_object()) out.items.append(read(element));
    }
    if (!page_reader_detail::readNumbers(out, response, pageSize, rules))
        page_reader_detail::readUnpaged(out, pageSize, rules.unpaged);
    return out;
}
