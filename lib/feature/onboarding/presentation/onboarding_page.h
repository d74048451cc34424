#pragma once

// The illustrated tour stands here until its own piece of work lands; finishing it already sets
// the flag and goes on to the sign-in page.

#include "shared/placeholder_page.h"

namespace onboarding {

class OnboardingPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit OnboardingPage(QWidget *parent = nullptr);
};

} // namespace onboarding
