#pragma once

// Included by the data sources of paged lists, which read JSON anyway.

#include "core/network/api_response.h"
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

namespace page_reader_detail {

// The list of the data: the data itself or its "data" member; none for anything else.
inline const Json *listOf(const std::optional<Json> &data) {
    if (!data) return nullptr;
    if (data->is_array()) return &*data;
    if (!data->is_object()) return nullptr;
    const auto list = data->find("data");
    return list != data->end() && list->is_array() ? &*list : nullptr;
}

template <class T>
void readNumbers(Page<T> &out, const ApiResponse<Json> &response, int pageSize) {
    if (response.meta) {
        out.total = response.meta->total;
        out.page = response.meta->page;
        out.totalPages = response.meta->totalPages;
    }
    if (response.data && response.data->is_object()) {
        if (const auto meta = response.data->find("meta"); meta != response.data->end() && meta->is_object()) {
            if (auto number = pageNumberAt(*meta, "total")) out.total = *number;
            if (auto number = pageNumberAt(*meta, "page")) out.page = *number;
            if (auto number = pageNumberAt(*meta, "total_pages")) out.totalPages = *number;
        }
    }
    if (out.totalPages == 0 && out.total > 0 && pageSize > 0) out.totalPages = (out.total + pageSize - 1) / pageSize;
}

} // namespace page_reader_detail

// A list answer whose data is a bare list or an object with "data" and "meta". The numbers come
// from the envelope's paging block, then from the object's "meta" where they are JSON numbers;
// without either the page is the requested one. The page count is worked out from the total in
// pages of `pageSize` when nothing gives it. Only objects of the list are read, by `read`.
template <class T>
Page<T> readPage(const ApiResponse<Json> &response, int requestedPage, int pageSize, T (*read)(const Json &)) {
    Page<T> out;
    out.page = requestedPage;
    if (const Json *list = page_reader_detail::listOf(response.data))
        for (const Json &element : *list)
            if (element.is_object()) out.items.append(read(element));
    page_reader_detail::readNumbers(out, response, pageSize);
    return out;
}
