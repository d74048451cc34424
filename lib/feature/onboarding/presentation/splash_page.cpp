/*
 * Builds the start screen and decides when to leave it and for which page. Nothing is asked while
 * it is built; the first show sends the session check, asks for the onboarding flag and starts the
 * minimum timer. These answers, and the permission state of a signed-in user, arrive in any order,
 * and each arrival calls tryToLeave(), which returns until the needed ones are there. The first
 * call that finds them complete sets navigated_, so later ones do nothing.
 */
#include "feature/onboarding/presentation/splash_page.h"

#include "core/widgets/app_icon.h"
#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/notification_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/animated_app_icon.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/permission/presentation/permission_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace onboarding {

namespace {

// A small circular indicator that always turns.
class SplashSpinner final : public QWidget {
public:
    explicit SplashSpinner(QWidget *parent) : QWidget(parent) {
        setFixedSize(24, 24);
        auto *turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(1000);
        // A loop count of -1 repeats until the animation is stopped; as a child of the widget it
        // ends with it.
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            angle_ = v.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // The inset of 3 leaves an 18 by 18 box, so the outer half of the 2.5 wide pen (1.25) is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        // Qt counts arcs in sixteenths of a degree, positive being counterclockwise. The negated
        // start therefore turns the arc clockwise (an angle of 90 starts at -1440), and the span
        // of 270 degrees leaves a quarter open.
        p.drawArc(box, int(-angle_ * 16), 270 * 16);
    }

private:
    double angle_ = 0;
};

PageRoute named(const QString &name) {
    return AppRouter::onGenerateRoute(RouteSettings{name, {}});
}

// The window's flag service; before the window is composed, one on the installation's preferences.
std::shared_ptr<OnboardingService> splashOnboardingService() {
    if (sl.isRegistered<OnboardingService>()) return sl.get<OnboardingService>();
    return std::make_shared<OnboardingService>(PluginRegistry::instance().find<Preferences>());
}

} // namespace

SplashPage::SplashPage(Settings settings, QWidget *parent)
    : QWidget(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("SplashPage"));
    if (!settings_.onboardingService) settings_.onboardingService = splashOnboardingService();
    // Either lookup may give null, so every later use tests for it; without a session holder the
    // page counts as signed out.
    authBloc_ = HolderScope::find<auth::AuthBloc>(this);
    permissions_ = HolderScope::find<permission::PermissionCubit>(this);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();

    // The application's own icon, with the animated mark below it while the session is read.
    auto *tile = new QLabel(this);
    tile->setObjectName(QStringLiteral("splashIconTile"));
    tile->setFixedSize(120, 120);
    tile->setPixmap(applicationIcon().pixmap(QSize(120, 120), devicePixelRatioF()));
    // An icon may return a smaller pixmap than asked for; scaling the contents still fills the
    // tile.
    tile->setScaledContents(true);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto *title = new QLabel(QStringLiteral("Orvane Inventory"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("textRole", QStringLiteral("displaySmall"));
    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(new AnimatedAppIcon(48, AppIconAnimationPhase::entrance, false, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    errorCard_ = new QFrame(this);
    errorCard_->setObjectName(QStringLiteral("splashErrorCard"));
    errorCard_->setStyleSheet(QStringLiteral(
        "#splashErrorCard { background: #FFEBEE; border: 1px solid #EF9A9A; border-radius: 12px; }"
        "#splashErrorCard QLabel { color: #B71C1C; background: transparent; border: none; }"));
    errorCard_->setMaximumWidth(480);
    auto *cardLayout = new QHBoxLayout(errorCard_);
    auto *texts = new QVBoxLayout();
    auto *errorTitle = new QLabel(QStringLiteral("Authentication error"), errorCard_);
    QFont bold = errorTitle->font();
    bold.setBold(true);
    errorTitle->setFont(bold);
    errorMessage_ = new QLabel(errorCard_);
    errorMessage_->setObjectName(QStringLiteral("splashErrorMessage"));
    errorMessage_->setWordWrap(true);
    texts->addWidget(errorTitle);
    texts->addWidget(errorMessage_);
    cardLayout->addLayout(texts, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry"), errorCard_);
    retry->setObjectName(QStringLiteral("splashRetry"));
    retry->setFlat(true);
    cardLayout->addWidget(retry);
    errorCard_->hide();
    layout->addWidget(errorCard_, 0, Qt::AlignHCenter);
    // Retry repeats only the session check. Its result comes back through the listener below,
    // while the timer and the onboarding flag keep their state.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (authBloc_) authBloc_->add(auth::SessionChecked{});
    });

    layout->addSpacing(16);
    layout->addWidget(new SplashSpinner(this), 0, Qt::AlignHCenter);
    layout->addStretch();

    minimumTimer_ = new QTimer(this);
    minimumTimer_->setSingleShot(true);
    connect(minimumTimer_, &QTimer::timeout, this, &SplashPage::onMinimumTimePassed);

    if (authBloc_) {
        // The permissions are told of the new session first, because tryToLeave() reads their
        // state right afterwards.
        authBloc_->listen(this, [this](const auth::AuthState &, const auth::AuthState &now) {
            if (permissions_) {
                if (std::holds_alternative<auth::AuthAuthenticated>(now))
                    detached(permissions_->load(), "[SplashPage]");
                else if (std::holds_alternative<auth::AuthUnauthenticated>(now))
                    permissions_->clear();
            }
            renderAuth();
            tryToLeave();
        });
    }
    // For a signed-in user the permissions may be the last thing to settle; without this listener
    // nothing would call tryToLeave() again.
    if (permissions_) {
        permissions_->listen(this, [this](const permission::PermissionState &, const permission::PermissionState &) {
            tryToLeave();
        });
    }
}

SplashPage::~SplashPage() = default;

SplashPage *SplashPage::withDefaults(QWidget *parent) {
    return new SplashPage(Settings{std::chrono::milliseconds(900), named(QStringLiteral("/seller")),
                                   named(QStringLiteral("/login")), named(QStringLiteral("/onboarding"))},
                          parent);
}

void SplashPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, so the flag keeps the checks and the
    // timer from restarting.
    if (!started_) start();
}

void SplashPage::start() {
    started_ = true;
    // After the first frame: the permission prompt must not hold up the first paint.
    QTimer::singleShot(0, this, [] {
        // With the page as context object, the call is dropped if the page is destroyed before the
        // event loop gets to it.
        if (sl.isRegistered<NotificationService>())
            detached(sl.get<NotificationService>()->promptForPermissionAfterMount(), "[SplashPage]");
    });
    if (authBloc_) authBloc_->add(auth::SessionChecked{});

    // The page and the service are passed as parameters because a coroutine copies those into its
    // frame. Captures would live in the lambda object, which is gone once this statement ends,
    // before the answer arrives.
    QPointer<SplashPage> self(this);
    detached([](QPointer<SplashPage> page, std::shared_ptr<OnboardingService> service) -> QCoro::Task<> {
        auto asking = service->shouldShow();
        const bool show = co_await std::move(asking);
        // The page may have been destroyed during the wait; the QPointer is null then.
        if (!page) co_return;
        page->showOnboarding_ = show;
        page->tryToLeave();
    }(self, settings_.onboardingService), "[SplashPage]");

    // Started here and not in the constructor, so the minimum time counts from the first show.
    minimumTimer_->start(settings_.minimumDisplayTime);
}

void SplashPage::finishMinimumTimeForTesting() {
    minimumTimer_->stop();
    onMinimumTimePassed();
}

void SplashPage::onMinimumTimePassed() {
    minimumTimePassed_ = true;
    tryToLeave();
}

void SplashPage::renderAuth() {
    if (!authBloc_) return;
    // The local copy owns the failure that the pointer below refers to.
    const auth::AuthState state = authBloc_->state();
    if (const auto *failure = std::get_if<auth::AuthFailure>(&state)) {
        errorMessage_->setText(failure->message);
        errorCard_->show();
    } else {
        errorCard_->hide();
    }
}

// With the flag at 300 ms, the sign-in at 500, the timer at 900 and the permissions at 1100, the
// first three calls return and the fourth leaves.
void SplashPage::tryToLeave() {
    // The last test asks whether the flag has been answered, not whether it is true; an answer of
    // false passes.
    if (navigated_ || !minimumTimePassed_ || !showOnboarding_) return;
    const auth::AuthState state = authBloc_ ? authBloc_->state() : auth::AuthState{auth::AuthUnauthenticated{}};
    const bool signedIn = std::holds_alternative<auth::AuthAuthenticated>(state);
    // A failed session check counts as settled and is treated like signed out; any other state
    // means waiting.
    if (!signedIn && !std::holds_alternative<auth::AuthUnauthenticated>(state) &&
        !std::holds_alternative<auth::AuthFailure>(state))
        return;
    if (signedIn && permissions_) {
        const permission::PermissionState perms = permissions_->state();
        // A failed permission load also lets the user through instead of holding the page.
        if (!std::holds_alternative<permission::PermissionLoaded>(perms) &&
            !std::holds_alternative<permission::PermissionFailure>(perms)) {
            // Covers a session that was already signed in before the listener heard a change.
            // Loading only from the initial state avoids a new request on each call.
            if (std::holds_alternative<permission::PermissionInitial>(perms))
                detached(permissions_->load(), "[SplashPage]");
            return;
        }
    }
    // Set before the navigator is used, so a call arriving during the replacement returns at once.
    navigated_ = true;
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    // Being signed in outranks the flag: such a user skips the tour even when it is still due.
    if (signedIn)
        navigator->replacePage(this, settings_.signedIn);
    else if (*showOnboarding_)
        navigator->replacePage(this, settings_.onboarding);
    else
        navigator->replacePage(this, settings_.nobody);
}

} // namespace onboarding

#include "moc_splash_page.cpp"
