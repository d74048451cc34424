#include "core/utils/page_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

std::optional<int> pageNumberAt(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = std::trunc(it->get<double>());
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

namespace page_reader_detail {

namespace {

void takeObjects(const Json &list, const std::function<void(const Json &)> &take) {
    for (const Json &element : list)
        if (element.is_object()) take(element);
}

} // namespace

Numbers readNumbers(const ApiResponse<Json> &response, int requestedPage, int pageSize,
                    const std::function<void(const Json &)> &take) {
    int total = 0;
    int page = requestedPage;
    int totalPages = 0;
    if (response.meta) {
        total = response.meta->total;
        page = response.meta->page;
        totalPages = response.meta->totalPages;
    }
    static const Json none;
    const Json &data = response.data ? *response.data : none;
    if (data.is_array()) {
        takeObjects(data, take);
    } else if (data.is_object()) {
        if (const auto list = data.find("data"); list != data.end() && list->is_array()) takeObjects(*list, take);
        if (const auto meta = data.find("meta"); meta != data.end() && meta->is_object()) {
            if (auto number = pageNumberAt(*meta, "total")) total = *number;
            if (auto number = pageNumberAt(*meta, "page")) page = *number;
            if (auto number = pageNumberAt(*meta, "total_pages")) totalPages = *number;
        }
    }
    if (totalPages == 0 && total > 0 && pageSize > 0) totalPages = (total + pageSize - 1) / pageSize;
    return Numbers{total, page, totalPages};
}

} // namespace page_reader_detail
