/*
 * Builds the base failure, words a write whose outcome is unknown, and sorts a stored failure into
 * refused or possibly carried out. The user's text and the translation key are both chosen from
 * the same Seen value, so a new value needs a case in both switches.
 */
#include "core/errors/app_exception.h"
#include "core/errors/write_outcome.h"

// what_ is declared after the other members and so is built last, from the stored message;
// message_ has been moved from by then.
AppException::AppException(QString message_, std::optional<QString> code_, std::optional<JsonValue> details_,
                           std::optional<QString> apiMessageKey_, std::optional<QString> messageKh_)
    : message(std::move(message_)), code(std::move(code_)), details(std::move(details_)),
      apiMessageKey(std::move(apiMessageKey_)), messageKh(std::move(messageKh_)), what_(message.toUtf8()) {}

namespace {
QString unknownOutcomeText(UnknownOutcomeException::Seen seen) {
    using Seen = UnknownOutcomeException::Seen;
    switch (seen) {
    case Seen::closedUnanswered: break;
    case Seen::noAnswerInTime:
        return QStringLiteral("The server did not answer in time. Check the list before you try again.");
    case Seen::answerBroken:
        return QStringLiteral("The server's answer was broken or cut short. Check the list before you try again.");
    case Seen::answerTooLarge:
        return QStringLiteral("The server's answer is too large to read. Check the list before you try again.");
    }
    // Reached by closedUnanswered and by a value outside the enum.
    return QStringLiteral("The connection closed before the server answered. Check the list before you try again.");
}
} // namespace

// The base is built before the member seen, so the text has to come from the parameter.
UnknownOutcomeException::UnknownOutcomeException(Seen seen_) : NetworkException(unknownOutcomeText(seen_)), seen(seen_) {}

std::optional<QString> UnknownOutcomeException::messageKey() const {
    switch (seen) {
    case Seen::closedUnanswered: break;
    case Seen::noAnswerInTime: return QStringLiteral("error.unknown_outcome_late");
    case Seen::answerBroken: return QStringLiteral("error.broken_answer_after_write");
    case Seen::answerTooLarge: return QStringLiteral("error.unknown_outcome_too_large");
    }
    return QStringLiteral("error.unknown_outcome");
}

// Rethrowing is how the stored failure's type is found. A ForbiddenException lands in the
// UnauthorizedException branch, and a null pointer is no refusal.
bool writeRefused(const std::exception_ptr &failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ValidationException &) {
        return true;
    } catch (const NotFoundException &) {
        return true;
    } catch (const UnauthorizedException &) {
        return true;
    } catch (const ServerException &e) {
        // Without a status the 0 falls outside 400 to 499: 409 gives true; 408, 429, 500 and none
        // give false.
        const int status = e.status.value_or(0);
        return status >= 400 && status < 500 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}
