#pragma once

#include "routes/multipart_body.h"
#include "routes/request.h"
#include "server_options.h"

namespace testing_support {

// The multipart parts of a request the stand-in logged, read the way the stand-in reads them.
inline QList<standin::FormPart> formPartsOf(const standin::RecordedRequest &recorded) {
    standin::Request request;
    request.headers = recorded.headers;
    request.body = recorded.body;
    return standin::multipartParts(request);
}

} // namespace testing_support
