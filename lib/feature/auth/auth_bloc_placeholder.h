#pragma once

// Placeholder until the sign-in state machine lands.

#include <memory>
#include <utility>

class AuthService;

namespace auth {

class AuthRepository;

class AuthBloc {
public:
    AuthBloc(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AuthService> authService)
        : repository(std::move(repository)), authService(std::move(authService)) {}
    std::shared_ptr<AuthRepository> repository;
    std::shared_ptr<AuthService> authService;
};

} // namespace auth
