#include "core/errors/app_exception.h"

AppException::AppException(QString message_, std::optional<QString> code_, std::optional<JsonValue> details_,
                           std::optional<QString> apiMessageKey_, std::optional<QString> messageKh_)
    : message(std::move(message_)), code(std::move(code_)), details(std::move(details_)),
      apiMessageKey(std::move(apiMessageKey_)), messageKh(std::move(messageKh_)), what_(message.toUtf8()) {}
