#pragma once

#include "core/network/api_response.h"
#include "core/utils/page.h"

#include <functional>
#include <optional>

// A JSON number under `key` as an int (a fraction cut off, kept within int); none for anything else.
std::optional<int> pageNumberAt(const Json &object, const char *key);

namespace page_reader_detail {
struct Numbers {
    int total = 0;
    int page = 1;
    int totalPages = 0;
};
// The page's numbers; every object of the list goes to `take`.
Numbers readNumbers(const ApiResponse<Json> &response, int requestedPage, int pageSize,
                    const std::function<void(const Json &)> &take);
} // namespace page_reader_detail

// A list answer whose data is a bare list or an object with "data" and "meta". The numbers come
// from the envelope's paging block, then from the object's "meta" where they are JSON numbers;
// without either the page is the requested one. The page count is worked out from the total in
// pages of `pageSize` when nothing gives it. Only objects of the list are read, by `read`.
template <class T>
Page<T> readPage(const ApiResponse<Json> &response, int requestedPage, int pageSize, T (*read)(const Json &)) {
    QList<T> items;
    const auto numbers = page_reader_detail::readNumbers(response, requestedPage, pageSize,
                                                         [&items, read](const Json &item) { items.append(read(item)); });
    return Page<T>{std::move(items), numbers.total, numbers.page, numbers.totalPages};
}
