#pragma once

#include "routes/multipart_body.h"
#include "routes/request.h"
#include "server_options.h"

#include <QCryptographicHash>

namespace testing_support {

// The multipart parts of a request the stand-in logged, read the way the stand-in reads them; a
// file part comes without its bytes (fileOf tells its size and digest).
inline QList<standin::FormPart> formPartsOf(const standin::RecordedRequest &recorded) {
    standin::Request request;
    request.headers = recorded.headers;
    request.body = recorded.body;
    return standin::multipartParts(request);
}

// What the file part `name` of a logged upload held; size -1 when it has none.
inline standin::RecordedFile fileOf(const standin::RecordedRequest &recorded, const QString &name) {
    for (const auto &file : recorded.files)
        if (file.part == name) return file;
    return {name, -1, {}};
}

inline QByteArray sha256Of(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace testing_support
