#pragma once

// A process-wide service registered in the locator that offers no operations yet.
class SocialAuthService {};
