#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <functional>
#include <memory>

class QWidget;

namespace auth {

class AuthBloc;

// Ends the sign-in road: every page of the window's navigator goes and the seller shell is the
// only one left. Calling it again once the shell is alone changes nothing.
void endSignInRoad(QWidget *page);

// Lets a page of the sign-in road follow `bloc`: `react` sees each new state only while `page`
// is the topmost screen; `authenticated` ends the road wherever it arrives. Stops with the page.
void followSignInRoad(QWidget *page, const std::shared_ptr<AuthBloc> &bloc,
                      std::function<void(const AuthState &)> react);

} // namespace auth
