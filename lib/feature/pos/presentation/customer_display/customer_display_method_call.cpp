/*
 * Turns one named call from the selling window into one action on the controller, the language
 * setting or the window. Calls that carry data pass through decodeCustomerDisplayPayload, which
 * unwraps the JSON text into an object before the controller is touched. Calls without data, such
 * as clearCart, never look at the argument.
 */
#include "feature/pos/presentation/customer_display/customer_display_method_call.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <nlohmann/json.hpp>

namespace pos {

// The payload is encoded twice: the outer value must be a string, and its content is parsed again,
// so an object passed directly is refused.
Json decodeCustomerDisplayPayload(const Json &argument) {
    if (!argument.is_string()) throw JsonReadError(QStringLiteral("the call argument is not a text"));
    Json decoded = json::parse(QByteArray::fromStdString(argument.get<std::string>()));
    if (!decoded.is_object()) throw JsonReadError(QStringLiteral("the call argument is not a JSON object"));
    return decoded;
}

QString customerDisplayLanguageOf(const Json &argument) {
    const Json payload = decodeCustomerDisplayPayload(argument);
    const auto language = json::optString(payload, "language");
    // A missing key and an unsupported code are refused together, before setLanguage runs, so such
    // a call leaves the current texts in place.
    if (!language || !Localization::supportedLanguages().contains(*language))
        throw JsonReadError(QStringLiteral("the call names no language the display has texts in"));
    return *language;
}

// The parameters are taken by value so that the coroutine frame owns them; the shared pointer
// keeps the controller alive as long as the frame exists.
QCoro::Task<> handleCustomerDisplayMethodCall(Json argument, std::shared_ptr<CustomerDisplayController> controller,
                                              QString name, std::function<void()> hideWindow) {
    if (name == QLatin1String("updateCart")) {
        controller->updateFromJson(decodeCustomerDisplayPayload(argument));
    } else if (name == QLatin1String("updateCurrencySettings")) {
        controller->updateCurrencySettings(currencySettingsFromJson(decodeCustomerDisplayPayload(argument)));
    } else if (name == QLatin1String("showQr")) {
        controller->showQrFromJson(decodeCustomerDisplayPayload(argument));
    } else if (name == QLatin1String("showCash")) {
        controller->showCashFromJson(decodeCustomerDisplayPayload(argument));
    } else if (name == QLatin1String("paymentSuccess")) {
        controller->markPaymentSuccess();
    } else if (name == QLatin1String("clearPayment")) {
        controller->clearPayment();
    } else if (name == QLatin1String("clearCart")) {
        controller->clear();
    } else if (name == QLatin1String("updateLanguage")) {
        Localization::instance().setLanguage(customerDisplayLanguageOf(argument));
    } else if (name == QLatin1String("window_close") || name == QLatin1String("window_hide")) {
        if (hideWindow) hideWindow();  // hidden, never closed: the next opening shows it again
    }
    co_return;
}

} // namespace pos
