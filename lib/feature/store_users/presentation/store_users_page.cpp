/*
 * Shows the staff list and connects it to StoreUsersCubit. Search, filter and refresh input from
 * the list frame goes to the cubit, and each state it emits comes back through render(), which
 * shows a placeholder, an error or a freshly built body of tiles. The width decides between a
 * single list and a grid, so a resize can also trigger a render. Adding or deleting a member
 * refreshes the list through the frame.
 */
#include "feature/store_users/presentation/store_users_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/permission_guard.h"
#include "feature/store_users/presentation/create_user_sheet.h"
#include "feature/store_users/presentation/store_user_detail_page.h"
#include "feature/store_users/presentation/store_user_widgets.h"
#include "shared/role_widgets.h"
#include "shared/search_list_frame.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace store_users {

namespace {

constexpr const char *kStaffListLog = "[StoreUsersPage]";

// The first entry has no value and stands for every status. Invited has no entry here, although
// UserStatusBadge can show it.
QList<SearchListFrame::FilterOption> staffFilters() {
    return {{std::nullopt, QStringLiteral("common.status.all")},
            {QStringLiteral("active"), QStringLiteral("store_users.status.active")},
            {QStringLiteral("inactive"), QStringLiteral("store_users.status.inactive")},
            {QStringLiteral("suspended"), QStringLiteral("store_users.status.suspended")}};
}

// Takes the width left inside the grid's margins: 1176 gives three columns, 936 gives two, and
// anything under 720 gives one.
int gridColumns(int width) { return width >= 1100 ? 3 : width >= 720 ? 2 : 1; }

} // namespace

// None where the staff feature is not registered: the page then says so.
static std::shared_ptr<StoreUsersCubit> locatorStaff() {
    auto repository = sl.maybeGet<StoreUsersRepository>();
    return repository ? std::make_shared<StoreUsersCubit>(std::move(repository)) : nullptr;
}

StoreUsersPage::StoreUsersPage(QWidget *parent) : StoreUsersPage(locatorStaff(), parent) {}

// Without a cubit only the missing-service notice is built and frame_ is never created, so the
// destructor and resizeEvent() test cubit_ before going on.
StoreUsersPage::StoreUsersPage(std::shared_ptr<StoreUsersCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("StoreUsersPage"));
    if (!cubit_) {
        showMissingService(this, QStringLiteral("Staff"), kStaffListLog);
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The way back, as the other section pages have it; the header below carries the title.
    appBar_ = new CustomAppBar(QString(), {}, nullptr, this);
    column->addWidget(appBar_);
    frame_ = new SearchListFrame({QStringLiteral("👥"), QStringLiteral("store_users.list.title"),
                                  QStringLiteral("store_users.list.subtitle"), QStringLiteral("store_users.list.search_hint")},
                                 staffFilters(), {240, 56, 50}, this);
    column->addWidget(frame_, 1, Qt::AlignHCenter);
    frame_->onSearchChanged = [this](const QString &text) { detached(cubit_->search(text), kStaffListLog); };
    frame_->onSearchSubmitted = [this](const QString &text) { detached(cubit_->search(text, true), kStaffListLog); };
    frame_->onSearchCleared = [this] { detached(cubit_->search(QString(), true), kStaffListLog); };
    frame_->onFilter = [this](std::optional<QString> status) { detached(cubit_->filterByStatus(status), kStaffListLog); };
    frame_->setPaging(pagingOf<StoreUsersError, StoreUsersLoaded>(cubit_));

    auto *add = role_widgets::addGuardedAction(column, QStringLiteral("+ ") + i18n(QStringLiteral("store_users.list.add_staff")),
                                        QStringLiteral("addStaff"), QStringLiteral("user"), QStringLiteral("manage"), this);
    connect(add, &QPushButton::clicked, this, [this] { openCreateSheet(); });

    // Listening starts before load() so that the loading state it emits reaches render(); the
    // direct call draws the state the cubit already has.
    cubit_->listen(this, [this](const auto &, const auto &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), kStaffListLog);
}

StoreUsersPage::~StoreUsersPage() {
    // A running load() keeps the cubit alive beyond this page, so dropping the pointer alone would
    // not end it; closing lets its isClosed() checks stop it.
    if (cubit_) cubit_->close();
}

void StoreUsersPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!cubit_) return;
    const auto kind = windowClassFor(width());
    const bool grid = kind != WindowClass::mobile;
    // Desktop content stops growing at 1200 and tablet content at 960, while mobile uses the full
    // width.
    frame_->setFixedWidth(kind == WindowClass::desktop ? std::min(width(), 1200)
                          : kind == WindowClass::tablet ? std::min(width(), 960)
                                                        : width());
    // The 24 is the grid's left and right margin of 12 each. A desktop page 1400 wide gets a frame
    // of 1200, so 1176 remains and three columns fit.
    const int columns = gridColumns(frame_->width() - 24);
    // Rebuilding every tile is costly, so it happens only when the layout really changes; in list
    // mode a new column count does not matter.
    if (grid != grid_ || (grid && columns != columns_)) {
        grid_ = grid;
        columns_ = columns;
        render(cubit_->state());
    }
}

// Each branch for another state returns early, so past the error branch the state can only be
// StoreUsersLoaded and loaded is not null. Paging is updated first so that this happens for every
// state.
void StoreUsersPage::render(const StoreUsersState &state) {
    const auto *loaded = std::get_if<StoreUsersLoaded>(&state);
    frame_->updatePaging();
    if (std::holds_alternative<StoreUsersInitial>(state)) {
        frame_->showBusy();
        return;
    }
    if (std::holds_alternative<StoreUsersLoading>(state)) {
        frame_->showSkeleton(180);
        return;
    }
    if (const auto *error = std::get_if<StoreUsersError>(&state)) {
        frame_->showError(QStringLiteral("store_users.list.error_title"), error->message, [this] { detached(frame_->refresh(), kStaffListLog); });
        return;
    }
    if (loaded->users.isEmpty()) {
        frame_->showEmpty(QStringLiteral("store_users.list.empty_title"), QStringLiteral("store_users.list.empty_subtitle"));
        return;
    }
    auto *body = new QWidget;
    body->setObjectName(grid_ ? QStringLiteral("staffGrid") : QStringLiteral("staffList"));
    const bool wide = windowClassFor(width()) != WindowClass::mobile;
    if (grid_) {
        auto *cells = new QGridLayout(body);
        cells->setContentsMargins(12, 12, 12, 12);
        cells->setSpacing(12);
        // Keeps the divisions below valid if the grid is built with no column count set.
        const int columns = std::max(1, columns_);
        for (qsizetype i = 0; i < loaded->users.size(); ++i) {
            const auto &user = loaded->users.at(i);
            // The callback copies the id because user refers into the cubit's state, which a later
            // state replaces.
            auto *tile = new StoreUserTile(user, 22, true, [this, id = user.id] { openMember(id); }, body);
            cells->addWidget(tile, int(i / columns), int(i % columns));
        }
        // The row after the last used one takes the spare height, so tiles stay at the top: 7
        // members in 3 columns fill rows 0 to 2, and row 3 stretches.
        cells->setRowStretch(int((loaded->users.size() + columns - 1) / columns), 1);
    } else {
        auto *rows = new QVBoxLayout(body);
        rows->setContentsMargins(8, 8, 8, 8);
        rows->setSpacing(4);
        for (const auto &user : loaded->users)
            rows->addWidget(new StoreUserTile(user, wide ? 26 : 24, true, [this, id = user.id] { openMember(id); }, body));
        rows->addStretch();
    }
    frame_->setBody(body);
}

void StoreUsersPage::openCreateSheet() {
    const auto *loaded = std::get_if<StoreUsersLoaded>(&cubit_->state());
    // The sheet's callback may run after this page is gone, so it holds a guarded pointer instead
    // of this.
    QPointer<StoreUsersPage> self(this);
    CreateUserSheet::show(this, loaded ? loaded->roles : QList<StoreRoleWithPermissions>{}, [self] {
        if (self) detached(self->frame_->refresh(), kStaffListLog);
    });
}

void StoreUsersPage::openMember(const QString &userId) {
    // Without a navigator above this page, a tap does nothing.
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    const auto *loaded = std::get_if<StoreUsersLoaded>(&cubit_->state());
    // Copied, not referenced, because the route builder captures it and must not depend on the
    // cubit's current state. The list is empty if nothing is loaded.
    const auto catalog = loaded ? loaded->roles : QList<StoreRoleWithPermissions>{};
    QPointer<StoreUsersPage> self(this);
    navigator->push(PageRoute{{QStringLiteral("StoreUserDetailPage"), userId}, [userId, catalog, self](QWidget *parent) {
                                  auto *page = new StoreUserDetailPage(userId, catalog, parent);
                                  // The detail page is the connection's context, so the connection
                                  // ends with it; self covers the other case, where the list page
                                  // goes first.
                                  QObject::connect(page, &StoreUserDetailPage::deleted, page, [self] {
                                      if (self) detached(self->frame_->refresh(), kStaffListLog);
                                  });
                                  return page;
                              }});
}

} // namespace store_users

#include "moc_store_users_page.cpp"
