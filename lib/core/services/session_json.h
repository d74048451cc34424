#pragma once

#include "core/services/auth_response.h"
#include "core/services/user.h"
#include "core/utils/json.h"

// The signed-in session as the server sends it and as the key store keeps it.
namespace auth {

User userFromJson(const Json &json);  // throws JsonReadError
Json toJson(const User &user);

AuthResponse authResponseFromJson(const Json &json);  // throws JsonReadError
Json toJson(const AuthResponse &response);            // all six keys, absent ones as null

} // namespace auth
