#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/auth/presentation/auth_event.h"
#include "feature/auth/presentation/auth_state.h"

#include <functional>
#include <memory>

class AuthService;
class NotificationService;

namespace auth {

// Everything between nobody signed in and a user signed in to a store: session restore, sign-in
// with its detours, registration, password reset and sign-out.
//
// The latest event wins: every event makes the answers of earlier ones stale, and a stale answer
// neither stores a session nor emits a state.
class AuthBloc final : public Bloc<AuthEvent, AuthState> {
public:
    // Without `notifications`, signing in tells no notification service.
    AuthBloc(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AuthService> authService,
             std::shared_ptr<NotificationService> notifications = nullptr);

    const std::shared_ptr<AuthRepository> &repository() const { return repository_; }
    const std::shared_ptr<AuthService> &authService() const { return authService_; }

    // The stores `identifier` can sign in to, asked before signing in; fails as the repository does.
    QCoro::Task<UserStoresResult> getUserStores(QString identifier) {
        return repository_->getUserStores(std::move(identifier));
    }

    void close() override;

private:
    using Ticket = RequestGeneration::Ticket;

    QCoro::Task<> onSessionChecked(SessionChecked event);
    QCoro::Task<> onLoginRequested(LoginRequested event);
    QCoro::Task<> onStoreSelected(StoreSelected event);
    QCoro::Task<> onVerifyMfaRequested(VerifyMfaRequested event);
    QCoro::Task<> onRegisterRequested(RegisterRequested event);
    QCoro::Task<> onVerifyOtpRequested(VerifyOtpRequested event);
    QCoro::Task<> onResendEmailVerificationRequested(ResendEmailVerificationRequested event);
    QCoro::Task<> onUpdateProfileRequested(UpdateProfileRequested event);
    QCoro::Task<> onForgotPasswordRequested(ForgotPasswordRequested event);
    QCoro::Task<> onVerifyResetOtpRequested(VerifyResetOtpRequested event);
    QCoro::Task<> onResetPasswordRequested(ResetPasswordRequested event);
    QCoro::Task<> onLogoutRequested(LogoutRequested event);

    // Stores a sign-in answer and announces the user; a stale ticket stops it after any wait.
    QCoro::Task<> completeSignIn(AuthResponse response, Ticket ticket);
    // A sign-in call whose answer completes the sign-in.
    QCoro::Task<> completeSignIn(QCoro::Task<AuthResponse> call, Ticket ticket);
    // Takes the ticket of a new event, shows that a request is under way and runs `step`; a
    // failure of the step becomes AuthFailure unless a newer event took over meanwhile.
    QCoro::Task<> guarded(std::function<QCoro::Task<>(Ticket)> step);
    bool isCurrent(Ticket ticket) const { return !isClosed() && generation_.isCurrent(ticket); }

    std::shared_ptr<AuthRepository> repository_;
    std::shared_ptr<AuthService> authService_;
    std::shared_ptr<NotificationService> notifications_;
    RequestGeneration generation_;
};

} // namespace auth
