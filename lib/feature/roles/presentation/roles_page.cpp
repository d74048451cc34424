/*
 * Shows the roles as a searchable, filterable, paged list and offers a sheet to create one. Input
 * on the frame becomes cubit calls, and each resulting state returns through render(), which picks
 * one of the frame's views. The creation sheet writes to the repository itself and then calls
 * back, so that the page refreshes. Tapping a row pushes a detail page, whose deleted signal
 * refreshes the list too. Callbacks handed to the sheet and to the detail page watch this page
 * through a QPointer, as it may be gone when they run.
 */
#include "feature/roles/presentation/roles_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/roles/presentation/role_detail_page.h"
#include "feature/roles/presentation/role_widgets.h"
#include "shared/search_list_frame.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace roles {

namespace {

constexpr const char *kRolesLog = "[RolesPage]";

// Each entry pairs the value given to filterByStatus() with the translation key of its label; no
// value stands for all roles.
QList<SearchListFrame::FilterOption> roleFilters() {
    return {{std::nullopt, QStringLiteral("common.status.all")},
            {QStringLiteral("active"), QStringLiteral("roles.status.active")},
            {QStringLiteral("inactive"), QStringLiteral("roles.status.inactive")}};
}

// The creation form; it calls the repository itself and reports a created role.
class CreateRoleSheet final : public QWidget {
public:
    // An empty onCreated is allowed, since submit() tests it before the call.
    CreateRoleSheet(std::function<void()> onCreated, QWidget *parent = nullptr)
        : QWidget(parent), onCreated_(std::move(onCreated)) {
        setObjectName(QStringLiteral("CreateRoleSheet"));
        const auto &c = roleColors();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 8, 20, 20);
        auto *title = new QLabel(i18n(QStringLiteral("roles.create.title")), this);
        title->setStyleSheet(QStringLiteral("QLabel { font-size: 18px; font-weight: 700; }"));
        column->addWidget(title);
        // Has no parent yet; column takes it over in addLayout() below.
        auto *form = new QFormLayout;
        name_ = field(QStringLiteral("nameField"), QStringLiteral("roles.create.name_hint"));
        nameError_ = new QLabel(this);
        nameError_->setObjectName(QStringLiteral("nameError"));
        nameError_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(css(c.error)));
        // Hidden until submit() finds the name blank.
        nameError_->hide();
        code_ = field(QStringLiteral("codeField"), QStringLiteral("roles.create.code_hint"));
        description_ = field(QStringLiteral("descriptionField"), QStringLiteral("roles.create.description_hint"));
        status_ = new QComboBox(this);
        status_->setObjectName(QStringLiteral("statusField"));
        // The label is translated, while the item's data holds the fixed word that submit() sends,
        // so the language doesn't affect the request.
        status_->addItem(i18n(QStringLiteral("roles.status.active")), QStringLiteral("active"));
        status_->addItem(i18n(QStringLiteral("roles.status.inactive")), QStringLiteral("inactive"));
        form->addRow(i18n(QStringLiteral("roles.fields.name")), name_);
        form->addRow(QString(), nameError_);
        form->addRow(i18n(QStringLiteral("roles.fields.code")), code_);
        form->addRow(i18n(QStringLiteral("roles.fields.description")), description_);
        form->addRow(i18n(QStringLiteral("roles.fields.status")), status_);
        column->addLayout(form);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("createError"));
        error_->setWordWrap(true);
        error_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }")
                                  .arg(css(c.errorContainer), css(c.onErrorContainer)));
        error_->hide();
        column->addWidget(error_);
        submit_ = filledButton(i18n(QStringLiteral("roles.create.submit")), QStringLiteral("submit"), c.primary, c.onPrimary, this);
        connect(submit_, &QPushButton::clicked, this, [this] { detached(submit(), kRolesLog); });
        column->addWidget(submit_);
    }

private:
    // Makes an input owned by the sheet; the caller still has to place it in the form.
    QLineEdit *field(const QString &name, const QString &hintKey) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(i18n(hintKey));
        return edit;
    }

    // Checks the name, locks the button, creates the role, then either closes the sheet or shows
    // the error and unlocks the button.
    QCoro::Task<> submit() {
        // The sheet can be dismissed while the request runs, which destroys this object.
        QPointer<CreateRoleSheet> self(this);
        const QString name = name_->text().trimmed();
        // Also hides the message of an earlier attempt once a name is given.
        nameError_->setVisible(name.isEmpty());
        if (name.isEmpty()) {
            nameError_->setText(i18n(QStringLiteral("common.required")));
            co_return;
        }
        // Locked until the reply arrives, so a second click can't create the role twice.
        submit_->setEnabled(false);
        submit_->setText(QStringLiteral("…"));
        error_->hide();
        const QString typedCode = code_->text().trimmed();
        // A typed code is used as it is, apart from trimming; a blank one is derived from the
        // name, so "Shop Admin" gives "shop_admin".
        const QString code = typedCode.isEmpty() ? RolesCubit::autoCode(name) : typedCode;
        const QString description = description_->text().trimmed();
        // Kept in a local so the catch block touches no member; the widgets are updated only after
        // self has been checked. The repository lookup is inside the try as well, so its
        // exceptions are shown in the same way.
        std::optional<QString> failure;
        try {
            auto creating = sl.get<RolesRepository>()->createRole(
                code, description.isEmpty() ? std::nullopt : std::optional(description), name,
                status_->currentData().toString());
            co_await std::move(creating);
        } catch (const std::exception &e) {
            failure = errorMessage(e);
        }
        if (!self) co_return;
        // The fields keep their text, so the user can correct it and submit again.
        if (failure) {
            submit_->setEnabled(true);
            submit_->setText(i18n(QStringLiteral("roles.create.submit")));
            error_->setText(*failure);
            error_->show();
            co_return;
        }
        // Copied first, because closing the sheet may destroy this object and onCreated_ with it.
        // After closeWith() only the local copy is used.
        auto onCreated = onCreated_;
        // Null when this widget is not inside a modal sheet; the callback still runs then.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
        if (onCreated) onCreated();
    }

    std::function<void()> onCreated_;
    QLineEdit *name_ = nullptr;
    QLabel *nameError_ = nullptr;
    QLineEdit *code_ = nullptr;
    QLineEdit *description_ = nullptr;
    QComboBox *status_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *submit_ = nullptr;
};

} // namespace

// The role parameter has been moved from by the time the body runs, so the body reads role_.
RoleTile::RoleTile(Role role, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), role_(std::move(role)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("RoleTile"));
    setCursor(Qt::PointingHandCursor);
    const auto &c = roleColors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    auto *avatar = new QLabel(role_.initial(), this);
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 24px, half of the 48px side, makes the square label a circle.
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 24px; font-weight: 700; font-size: 18px; }")
                              .arg(css(c.primaryContainer), css(c.onPrimaryContainer)));
    auto *texts = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name = new QLabel(role_.name, this);
    name->setObjectName(QStringLiteral("roleName"));
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 15px; }"));
    nameRow->addWidget(name);
    nameRow->addWidget(new RoleStatusBadge(role_.status, true, this));
    nameRow->addStretch();
    auto *code = new QLabel(role_.code, this);
    code->setObjectName(QStringLiteral("roleCode"));
    code->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; color: %1; }").arg(css(c.onSurfaceVariant)));
    texts->addLayout(nameRow);
    texts->addWidget(code);
    row->addWidget(avatar);
    // Stretch 1 gives the texts the spare width and pushes the chevron to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(new QLabel(QStringLiteral("›"), this));
}

void RoleTile::mouseReleaseEvent(QMouseEvent *event) {
    // Other mouse buttons are ignored, and a tile without a callback does nothing.
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

// None where the roles feature is not registered: the page then says so.
static std::shared_ptr<RolesCubit> locatorRoles() {
    auto repository = sl.maybeGet<RolesRepository>();
    // Returning null instead of throwing lets the page open without the repository.
    return repository ? std::make_shared<RolesCubit>(std::move(repository)) : nullptr;
}

RolesPage::RolesPage(QWidget *parent) : RolesPage(locatorRoles(), parent) {}

RolesPage::RolesPage(std::shared_ptr<RolesCubit> cubit, QWidget *parent) : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("RolesPage"));
    // Without a cubit the page shows just the notice: frame_ stays null, nothing is loaded, and
    // cubit() must not be called because it dereferences the pointer.
    if (!cubit_) {
        showMissingService(this, QStringLiteral("Roles"), kRolesLog);
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new SearchListFrame({QStringLiteral("🛡"), QStringLiteral("roles.list.title"), QStringLiteral("roles.list.subtitle"),
                                  QStringLiteral("roles.list.search_hint")},
                                 roleFilters(), {132, 56, 48}, this);
    column->addWidget(frame_);
    // These handlers capture the page directly: the frame is its child and is destroyed with it.
    frame_->onSearchChanged = [this](const QString &text) { detached(cubit_->search(text), kRolesLog); };
    frame_->onSearchSubmitted = [this](const QString &text) { detached(cubit_->search(text, true), kRolesLog); };
    frame_->onSearchCleared = [this] { detached(cubit_->search(QString(), true), kRolesLog); };
    frame_->onFilter = [this](std::optional<QString> status) { detached(cubit_->filterByStatus(status), kRolesLog); };
    // Set before the first render(), which calls updatePaging().
    frame_->setPaging(pagingOf<RolesError, RolesLoaded>(cubit_));

    auto *create = addGuardedAction(column, QStringLiteral("+ ") + i18n(QStringLiteral("roles.create.title")),
                                    QStringLiteral("createRole"), QStringLiteral("role"), QStringLiteral("manage"), this);
    connect(create, &QPushButton::clicked, this, [this] { openCreateSheet(); });

    // Listening starts before load(), so its Loading state reaches render().
    cubit_->listen(this, [this](const auto &, const auto &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), kRolesLog);
}

RolesPage::~RolesPage() {
    // Null when the page was built without a repository.
    if (cubit_) cubit_->close();
}

// Needs frame_, so it is reached only on a page that has a cubit.
void RolesPage::render(const RolesState &state) {
    // Null in the other three states. The branches below handle those first, so the final two may
    // dereference it; a state added to the variant needs its own branch before them.
    const auto *loaded = std::get_if<RolesLoaded>(&state);
    frame_->updatePaging();
    if (std::holds_alternative<RolesInitial>(state)) {
        frame_->showBusy();
    } else if (std::holds_alternative<RolesLoading>(state)) {
        frame_->showSkeleton(100);
    } else if (const auto *error = std::get_if<RolesError>(&state)) {
        // Retries with refresh(), since load() would start over with no search and no status
        // filter.
        frame_->showError(QStringLiteral("roles.list.error_title"), error->message,
                          [this] { detached(cubit_->refresh(), kRolesLog); });
    } else if (loaded->roles.isEmpty()) {
        frame_->showEmpty(QStringLiteral("roles.list.empty_title"), QStringLiteral("roles.list.empty_subtitle"));
    } else {
        // The whole list is rebuilt for each loaded state, then handed to the frame.
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("rolesList"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < loaded->roles.size(); ++i) {
            const Role &role = loaded->roles.at(i);
            // The id is copied into the callback because role refers to the state, which may have
            // been replaced by the time of the tap.
            rows->addWidget(new RoleTile(role, [this, id = role.id] { openRole(id); }, list));
            // Lines go between rows only, so three roles get two.
            if (i + 1 < loaded->roles.size()) {
                auto *line = new QFrame(list);
                line->setFrameShape(QFrame::HLine);
                // The margin starts the line to the right of the avatar, which ends at 16 + 48 =
                // 64px.
                line->setStyleSheet(QStringLiteral("margin-left: 80px; color: %1;").arg(css(roleColors().outlineVariant)));
                rows->addWidget(line);
            }
        }
        rows->addStretch();
        frame_->setBody(list);
    }
}

void RolesPage::openCreateSheet() {
    QPointer<RolesPage> self(this);
    // A request can finish after the page has gone; the refresh is then skipped.
    auto *sheet = new CreateRoleSheet([self] {
        if (self) detached(self->cubit_->refresh(), kRolesLog);
    });
    ModalSheet::show(this, sheet, {.showDragHandle = true});
}

void RolesPage::openRole(const QString &roleId) {
    auto *navigator = Navigator::of(this);
    // Outside a navigator a tap has no effect.
    if (!navigator) return;
    QPointer<RolesPage> self(this);
    // Captures the id by value, as the reference passed in may not outlive this call.
    navigator->push(PageRoute{{QStringLiteral("RoleDetailPage"), roleId}, [roleId, self](QWidget *parent) {
                                  auto *page = new RoleDetailPage(roleId, parent);
                                  // The detail page is the context object, so the connection ends
                                  // with it, while self covers the list page going first.
                                  QObject::connect(page, &RoleDetailPage::deleted, page, [self] {
                                      if (self) detached(self->cubit_->refresh(), kRolesLog);
                                  });
                                  return page;
                              }});
}

} // namespace roles

#include "moc_roles_page.cpp"
