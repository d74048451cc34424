#include "feature/onboarding/presentation/onboarding_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "feature/onboarding/data/onboarding_service.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace onboarding {

OnboardingPage::OnboardingPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("OnboardingPage"), i18n(QStringLiteral("placeholder.onboarding")), parent) {
    auto *finish = new QPushButton(i18n(QStringLiteral("placeholder.getStarted")), this);
    finish->setObjectName(QStringLiteral("finish"));
    body()->addWidget(finish, 0, Qt::AlignHCenter);
    connect(finish, &QPushButton::clicked, this, [this] {
        detached(OnboardingService::markSeen(), "[OnboardingPage]");
        if (auto *navigator = Navigator::of(this)) navigator->pushReplacementNamed(QStringLiteral("/login"));
    });
}

} // namespace onboarding
