/*
 * Turns authentication events into repository calls and their answers into page states. Apart from
 * the session check, each handler passes its work as a step to guarded, which takes a ticket,
 * emits AuthLoading and converts an escaping exception into AuthFailure. Steps test the ticket
 * after a wait, before they store a session or emit a state. Store selection, the second factor,
 * the profile update and a plain login all finish in completeSignIn, which stores the session,
 * clears the POS session and announces the user.
 */
#include "feature/auth/presentation/auth_bloc.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "feature/auth/domain/auth_exceptions.h"

#include <stdexcept>

namespace auth {

namespace {

const QString kUnexpectedResponse = QStringLiteral("Unexpected response from server");
const QString kMissingRegistrationIdentifier = QStringLiteral("Missing registration identifier");

// What the page shows of a failure: a sign-in refused after too many wrong passwords from this
// caller goes under the password, in both languages the server gave.
AuthFailure authFailure(const std::exception_ptr &failure) {
    // Only the message is given here; aboutPassword stays false and both language texts stay empty
    // unless the error code below matches.
    AuthFailure out{errorMessage(failure)};
    try {
        // An exception_ptr can be inspected only by throwing it again and catching it by type.
        // Failures that are not an AppException keep the general message.
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        if (e.code == QStringLiteral("too_many_passwords")) {
            out.aboutPassword = true;
            out.english = e.message;
            // Without a Khmer message the text is empty, while the English one is still filled in.
            out.khmer = e.messageKh.value_or(QString());
        }
    } catch (...) {
    }
    return out;
}

} // namespace

// Registers one handler for each alternative of AuthEvent, so a new event type needs a line here
// as well. The lambdas are not coroutines: they pass the event on to a member function and return
// its task, so no coroutine depends on their captures.
AuthBloc::AuthBloc(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AuthService> authService,
                   std::shared_ptr<NotificationService> notifications)
    : Bloc(AuthInitial{}), repository_(std::move(repository)), authService_(std::move(authService)),
      notifications_(std::move(notifications)) {
    on<SessionChecked>([this](SessionChecked e) { return onSessionChecked(std::move(e)); });
    on<LoginRequested>([this](LoginRequested e) { return onLoginRequested(std::move(e)); });
    on<StoreSelected>([this](StoreSelected e) { return onStoreSelected(std::move(e)); });
    on<VerifyMfaRequested>([this](VerifyMfaRequested e) { return onVerifyMfaRequested(std::move(e)); });
    on<RegisterRequested>([this](RegisterRequested e) { return onRegisterRequested(std::move(e)); });
    on<VerifyOtpRequested>([this](VerifyOtpRequested e) { return onVerifyOtpRequested(std::move(e)); });
    on<ResendEmailVerificationRequested>(
        [this](ResendEmailVerificationRequested e) { return onResendEmailVerificationRequested(std::move(e)); });
    on<UpdateProfileRequested>([this](UpdateProfileRequested e) { return onUpdateProfileRequested(std::move(e)); });
    on<ForgotPasswordRequested>([this](ForgotPasswordRequested e) { return onForgotPasswordRequested(std::move(e)); });
    on<VerifyResetOtpRequested>([this](VerifyResetOtpRequested e) { return onVerifyResetOtpRequested(std::move(e)); });
    on<ResetPasswordRequested>([this](ResetPasswordRequested e) { return onResetPasswordRequested(std::move(e)); });
    on<LogoutRequested>([this](LogoutRequested e) { return onLogoutRequested(std::move(e)); });
}

void AuthBloc::close() {
    // Tickets are invalidated before the base class closes, so a step still waiting for its reply
    // finds itself stale when it resumes.
    generation_.invalidate();
    Bloc::close();
}

// The step is taken by value so that this coroutine's frame owns the function object. The step
// lambdas are often coroutines themselves and reach their captured event through that object after
// each suspension; it must therefore outlive the task they return.
QCoro::Task<> AuthBloc::guarded(std::function<QCoro::Task<>(Ticket)> step) {
    const auto ticket = generation_.next();
    // Comes after the ticket is taken and before the step starts, so whatever the step emits
    // replaces the loading state.
    emit(AuthLoading{});
    std::exception_ptr failure;
    try {
        auto running = step(ticket);
        co_await std::move(running);
    } catch (...) {
        // Also catches what a step throws itself, such as the missing user in
        // onVerifyOtpRequested.
        failure = std::current_exception();
    }
    if (failure && isCurrent(ticket)) emit(authFailure(failure));
}

QCoro::Task<> AuthBloc::completeSignIn(AuthResponse response, Ticket ticket) {
    // Checked before setAuth, so an answer without a user never replaces the stored session.
    if (!response.user) {
        emit(AuthFailure{kUnexpectedResponse});
        co_return;
    }
    // Copied first because the response is moved into setAuth, while the user is still needed for
    // the notification service and the final state.
    const User user = *response.user;
    auto storing = authService_->setAuth(std::move(response));
    co_await std::move(storing);
    // A newer event may have started while this coroutine was suspended; from then on that event
    // decides the state.
    if (!isCurrent(ticket)) co_return;
    // A POS session kept from earlier must not carry over to the user who has just signed in.
    authService_->clearPosSession();
    if (notifications_) {
        auto telling = notifications_->loginUser(user.id);
        co_await std::move(telling);
        if (!isCurrent(ticket)) co_return;
    }
    // Emitted last, so that listeners see the signed-in state only after setAuth has finished.
    emit(AuthAuthenticated{user});
}

// Reads only what the session service restored; the token is trusted until a request fails.
QCoro::Task<> AuthBloc::onSessionChecked(SessionChecked) {
    // The ticket itself is not needed because nothing is awaited here; taking it makes the answers
    // of earlier events stale. Without guarded, no loading state is shown either.
    generation_.next();
    const auto &session = authService_->authResponse();
    // Both the token and the user are required; a session with only one of them counts as signed
    // out.
    if (session && session->accessToken && session->user)
        emit(AuthAuthenticated{*session->user});
    else
        emit(AuthUnauthenticated{});
    // Makes this function a coroutine, since it has no co_await of its own.
    co_return;
}

QCoro::Task<> AuthBloc::onLoginRequested(LoginRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        // Holds the follow-up state for the two refusals that are not failures. They are caught
        // here, before guarded could turn them into AuthFailure; other exceptions pass through to
        // it.
        std::optional<AuthState> detour;
        try {
            auto call = repository_->login(LoginRequest{event.identifier, event.password, event.storeId});
            auto response = co_await std::move(call);
            if (!isCurrent(ticket)) co_return;
            // The flag alone is not enough, because the code must go back with the token. Without
            // a token the answer goes on to completeSignIn, which requires a user.
            if (response.mfaRequired == true && response.tempToken) {
                emit(AuthMfaRequired{*response.tempToken});
                co_return;
            }
            auto completing = completeSignIn(std::move(response), ticket);
            co_await std::move(completing);
        } catch (const VerifyRequiredException &e) {
            detour = AuthOtpRequired{e.identifier};
        } catch (const StoreSelectRequiredException &e) {
            detour = AuthStoreSelectRequired{e.stores, e.tempToken};
        }
        // An exception skips the ticket test after the call, so the ticket is tested here before
        // the detour is shown.
        if (detour && isCurrent(ticket)) emit(std::move(*detour));
    });
}

// Takes the task by value, so this coroutine owns the running call until it is answered. The step
// lambdas that use it simply return this task.
QCoro::Task<> AuthBloc::completeSignIn(QCoro::Task<AuthResponse> call, Ticket ticket) {
    auto response = co_await std::move(call);
    if (!isCurrent(ticket)) co_return;
    auto completing = completeSignIn(std::move(response), ticket);
    co_await std::move(completing);
}

QCoro::Task<> AuthBloc::onStoreSelected(StoreSelected event) {
    return guarded([this, event = std::move(event)](Ticket ticket) {
        return completeSignIn(repository_->selectStore(event.tempToken, event.storeId), ticket);
    });
}

QCoro::Task<> AuthBloc::onVerifyMfaRequested(VerifyMfaRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) {
        return completeSignIn(repository_->verifyMfa(event.code, event.tempToken), ticket);
    });
}

// The answer is ignored: the session comes from verifying the code that the server sends.
QCoro::Task<> AuthBloc::onRegisterRequested(RegisterRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->registerStore(event.request);
        co_await std::move(call);
        if (!isCurrent(ticket)) co_return;
        // The e-mail address comes first and the phone number is the fallback: a blank e-mail with
        // the phone " 012345 " gives "012345". If both are blank there is nothing to verify a code
        // against, and a failure is shown.
        auto identifier = event.request.email.trimmed();
        if (identifier.isEmpty() && event.request.phoneNumber) identifier = event.request.phoneNumber->trimmed();
        if (identifier.isEmpty())
            emit(AuthFailure{kMissingRegistrationIdentifier});
        else
            emit(AuthOtpRequired{identifier});
    });
}

// Stores the session but leaves the sign-in unfinished: the profile set-up completes it.
QCoro::Task<> AuthBloc::onVerifyOtpRequested(VerifyOtpRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->verifyOtp(event.request);
        auto response = co_await std::move(call);
        if (!isCurrent(ticket)) co_return;
        // Copied before the response is moved away, as in completeSignIn.
        const auto user = response.user;
        auto storing = authService_->setAuth(std::move(response));
        co_await std::move(storing);
        if (!isCurrent(ticket)) co_return;
        // Thrown inside the step, so guarded shows it as an AuthFailure.
        if (!user) throw std::runtime_error("code verification answered without a user");
        emit(AuthProfileSetupRequired{*user});
    });
}

QCoro::Task<> AuthBloc::onResendEmailVerificationRequested(ResendEmailVerificationRequested event) {
    // Trimmed once at capture, so the request and the emitted state carry the same address.
    return guarded([this, email = event.email.trimmed()](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->resendEmailVerification(ResendEmailVerificationRequest{email});
        co_await std::move(call);
        if (isCurrent(ticket)) emit(AuthVerificationResent{email});
    });
}

QCoro::Task<> AuthBloc::onUpdateProfileRequested(UpdateProfileRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) {
        // The answer is treated as a full sign-in: it must contain a user, and it is stored as the
        // session. This finishes what onVerifyOtpRequested left open.
        return completeSignIn(repository_->updateProfile(event.request), ticket);
    });
}

QCoro::Task<> AuthBloc::onForgotPasswordRequested(ForgotPasswordRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->forgotPassword(ForgotPasswordRequest{event.identifier});
        co_await std::move(call);
        // The reply's content is unused; the identifier travels in the state because the next step
        // needs it to verify the code.
        if (isCurrent(ticket)) emit(AuthForgotPasswordOtpSent{event.identifier});
    });
}

QCoro::Task<> AuthBloc::onVerifyResetOtpRequested(VerifyResetOtpRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->verifyResetOtp(VerifyResetOtpRequest{event.identifier, event.code});
        co_await std::move(call);
        // The code is passed on with the identifier, since resetPassword must send both again.
        if (isCurrent(ticket)) emit(AuthResetOtpVerified{event.identifier, event.code});
    });
}

// No session is stored: the user signs in again with the new password.
QCoro::Task<> AuthBloc::onResetPasswordRequested(ResetPasswordRequested event) {
    return guarded([this, event = std::move(event)](Ticket ticket) -> QCoro::Task<> {
        auto call = repository_->resetPassword(ResetPasswordRequest{event.identifier, event.code, event.newPassword});
        co_await std::move(call);
        if (isCurrent(ticket)) emit(AuthPasswordResetSuccess{});
    });
}

// Local only: the session service forgets and deletes the session and announces nobody.
QCoro::Task<> AuthBloc::onLogoutRequested(LogoutRequested) {
    return guarded([this](Ticket ticket) -> QCoro::Task<> {
        // Runs before the first wait, so the POS session is cleared even if a newer event makes
        // this ticket stale.
        authService_->clearPosSession();
        auto forgetting = authService_->logout();
        co_await std::move(forgetting);
        if (isCurrent(ticket)) emit(AuthUnauthenticated{});
    });
}

} // namespace auth
