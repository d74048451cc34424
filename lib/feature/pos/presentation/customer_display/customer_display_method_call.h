#pragma once

#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace pos {

class CustomerDisplayController;

// The argument of a data call: a JSON text holding an object. Throws JsonReadError otherwise.
Json decodeCustomerDisplayPayload(const Json &argument);

// The language of an "updateLanguage" call ({"language": "km"}): a code the texts exist in.
// Throws JsonReadError otherwise.
QString customerDisplayLanguageOf(const Json &argument);

// Applies one call of the selling window to the display window's controller; "updateLanguage"
// switches this window's texts; "window_close" and "window_hide" run `hideWindow`. Unknown names
// do nothing. Throws when the argument cannot be read.
QCoro::Task<> handleCustomerDisplayMethodCall(Json argument, std::shared_ptr<CustomerDisplayController> controller,
                                              QString name, std::function<void()> hideWindow);

} // namespace pos
