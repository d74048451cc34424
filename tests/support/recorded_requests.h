#pragma once

// Reading the stand-in's request log in screen tests: the calls of one method to one path, and
// the query they carried.

#include "support/standin_fixture.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace testing_support {

// The requests whose method is `method` and whose path ends with `suffix`, in order.
inline QList<standin::RecordedRequest> requestsTo(const StandinServer &standin, const QString &method, const QString &suffix) {
    QList<standin::RecordedRequest> found;
    for (const auto &request : standin.requests())
        if (request.method == method && request.path.endsWith(suffix)) found << request;
    return found;
}

// The query's keys, sorted.
inline QStringList queryKeys(const standin::RecordedRequest &request) {
    QStringList keys;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded)) keys << item.first;
    std::sort(keys.begin(), keys.end());
    return keys;
}

inline QString queryValue(const standin::RecordedRequest &request, const QString &key) {
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace testing_support
