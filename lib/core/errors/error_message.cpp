/*
 * Turns a caught failure into text for the user. The overloads narrow step by step: a stored
 * pointer is rethrown as std::exception, that one is cast to its real kind, and an AppException
 * picks among its own texts.
 */
#include "core/errors/error_message.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/platform/platform_failure.h"
#include "core/services/locale_service.h"

namespace {
QString genericText() { return i18n(QStringLiteral("error.generic")); }
} // namespace

QString errorMessage(const AppException &e) {
    if (LocaleService::instance().isKhmer() && e.messageKh && !e.messageKh->isEmpty()) return *e.messageKh;
    if (e.apiMessageKey && !e.apiMessageKey->isEmpty()) {
        // i18n() gives the key itself back when it has no text, so the check keeps a raw
        // "apiError." key off the screen.
        const QString key = QStringLiteral("apiError.") + *e.apiMessageKey;
        if (hasTranslation(key)) return i18n(key);
    }
    if (const auto key = e.messageKey()) return i18n(*key);
    return e.message;
}

QString errorMessage(const std::exception &e) {
    if (const auto *app = dynamic_cast<const AppException *>(&e)) return errorMessage(*app);
    if (const auto *platform = dynamic_cast<const PlatformFailure *>(&e)) return platform->text();
    return genericText();
}

QString errorMessage(const std::exception_ptr &e) {
    if (!e) return genericText();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &failure) {
        // Caught by reference, so the dynamic kind survives for the casts in the overload above.
        return errorMessage(failure);
    } catch (...) {
        return genericText();
    }
}

std::optional<QString> failureText(const std::exception_ptr &e) {
    if (!e) return std::nullopt;
    try {
        // AppException derives from std::exception, so its handler must come before the general
        // one.
        std::rethrow_exception(e);
    } catch (const AppException &app) {
        return app.message;
    } catch (const PlatformFailure &platform) {
        return platform.text();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return std::nullopt;
    }
}
