#pragma once

namespace auth {

// The sign-in road's named pages: "/login", "/register", "/forgot-password", "/otp",
// "/reset-otp", "/new-password", "/mfa" and "/profile-setup".
void registerAuthRoutes();

} // namespace auth
