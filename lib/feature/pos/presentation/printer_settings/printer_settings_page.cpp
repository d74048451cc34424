/*
 * Shows the printer profiles as a list and starts what can be done with them: create, import,
 * export, delete, set as default and open in detail. The page keeps no list of its own: a listener
 * redraws it from the states PrinterProfileCubit publishes, and changes are asked of that cubit,
 * whose reload brings the new list. render() picks one of three stacked pages and, when there are
 * profiles to show, has the rows built afresh. Work that waits runs detached, so its callbacks
 * carry copies of ids or profiles and not references into the state.
 */
#include "feature/pos/presentation/printer_settings/printer_settings_page.h"

#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/profile_detail_page.h"
#include "feature/pos/presentation/printer_settings/profile_dialogs.h"
#include "feature/pos/presentation/printer_settings/profile_export.h"
#include "feature/pos/presentation/printer_settings/profile_import.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace pos {

namespace {

// The create button floats over the list and takes 56 for its height and 16 for its gap to the
// bottom edge, 72 in all. A room of 96 leaves 24 clear above it once the list is scrolled to its
// end.
constexpr int kProfileListBottomRoom = 96;

using namespace detail_ui;

constexpr int kMenuGlyphSize = 22;

// A row menu whose actions marked "danger" draw their text in the error colour (a style sheet
// cannot pick out one item).
class ProfileRowMenu final : public QMenu {
public:
    ProfileRowMenu(QColor danger, QWidget *parent) : QMenu(parent), danger_(std::move(danger)) {}

protected:
    // An action without the "danger" property gives an invalid QVariant, which reads as false and
    // keeps the normal colours. Several roles are set because styles differ in the one they draw
    // with; HighlightedText serves the highlighted item.
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override {
        QMenu::initStyleOption(option, action);
        if (!action || !action->property("danger").toBool()) return;
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            option->palette.setColor(role, danger_);
    }

private:
    QColor danger_;
};

QChar connectionGlyph(PrinterConnectionType type) {
    switch (type) {
    case PrinterConnectionType::network: return detail_ui::glyph::wifi;
    case PrinterConnectionType::usb: return detail_ui::glyph::usb;
    case PrinterConnectionType::bluetooth: return detail_ui::glyph::bluetooth;
    }
    // Reached only by a value outside the three enumerators above.
    return detail_ui::glyph::wifi;
}

// A row that opens its profile when tapped anywhere outside its menu button.
class ProfileListTile final : public QFrame {
public:
    ProfileListTile(std::function<void()> onTap, QWidget *parent) : QFrame(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, so pressing a row and letting go outside it opens nothing. The menu button
    // is a child that handles its own clicks, so they do not open the profile. onTap_ may replace
    // the list this row is in, and the base call after it still needs a living row.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onTap_;
};

} // namespace

PrinterSettingsPage::PrinterSettingsPage(std::shared_ptr<PrinterProfileCubit> profiles,
                                         std::shared_ptr<PrinterCubit> printer, QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), printer_(std::move(printer)) {
    setObjectName(QStringLiteral("PrinterSettingsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    import_ = new QToolButton;
    import_->setObjectName(QStringLiteral("importProfile"));
    import_->setToolTip(QStringLiteral("Import Profile"));
    import_->setAutoRaise(true);
    import_->setIconSize(QSize(24, 24));
    const QIcon upload = glyphIcon(detail_ui::glyph::upload, AppColorScheme::light().onPrimary, kMenuGlyphSize);
    // A plain character stands in when no icon could be made from the glyph.
    if (upload.isNull()) import_->setText(QStringLiteral("⇪"));
    else import_->setIcon(upload);
    connect(import_, &QToolButton::clicked, this, &PrinterSettingsPage::openImport);
    column->addWidget(new CustomAppBar(QStringLiteral("Printer Profiles"), {import_}, nullptr, this));

    // render() selects these pages by number, so the order in which they are added counts: 0 is
    // loading, 1 is empty, 2 is the list.
    stack_ = new QStackedWidget(this);
    auto *loading = new QWidget(stack_);
    loading->setObjectName(QStringLiteral("profilesLoading"));
    auto *loadingLine = new QHBoxLayout(loading);
    loadingLine->addWidget(new BusySpinner(36, AppColorScheme::light().primary, loading), 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    auto *empty = new QLabel(QStringLiteral("No printer profiles.\nTap + to create one."), stack_);
    empty->setObjectName(QStringLiteral("profilesEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("textRole", QStringLiteral("bodyLarge"));
    stack_->addWidget(empty);

    auto *scroll = new QScrollArea(stack_);
    scroll->setObjectName(QStringLiteral("profilesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHolder_ = new QWidget;
    listColumn_ = new QVBoxLayout(listHolder_);
    listColumn_->setContentsMargins(0, 0, 0, kProfileListBottomRoom);
    listColumn_->setSpacing(0);
    // Takes up the height the rows leave, so a short list stays at the top. render() inserts the
    // list at index 0, before this stretch.
    listColumn_->addStretch();
    scroll->setWidget(listHolder_);
    stack_->addWidget(scroll);
    column->addWidget(stack_, 1);

    // Belongs to no layout: it lies over the stack, and placeCreateButton() sets its geometry on
    // each resize.
    create_ = new QPushButton(this);
    create_->setObjectName(QStringLiteral("newProfile"));
    create_->setProperty("variant", QStringLiteral("fab"));
    create_->setText(QStringLiteral("+  New Profile"));
    create_->setCursor(Qt::PointingHandCursor);
    create_->setMinimumHeight(56);
    create_->adjustSize();
    connect(create_, &QPushButton::clicked, this, &PrinterSettingsPage::openCreateDialog);

    // The previous state is compared so that a change within the error status, such as
    // selectProfile() after a failure, does not show the message twice. A retry passes through
    // saving, deleting or loading first, so its failure is announced again.
    profiles_->listen(this, [this](const PrinterProfileState &previous, const PrinterProfileState &now) {
        render(now);
        // Failures of the list's changes are the seller's to know; a page under another one
        // leaves them to the page on top.
        if (now.status == PrinterProfileStatus::error && previous.status != PrinterProfileStatus::error &&
            (!Navigator::of(this) || Navigator::isTopmost(this)))
            AppMessage::error(this, now.errorMessage.value_or(QStringLiteral("Something went wrong.")));
    });
    // The cubit is shared and may hold a list already, so that is drawn first; the reload then
    // runs detached and reports through the listener above.
    render(profiles_->state());
    detached(profiles_->loadProfiles(), "[PrinterSettingsPage]");
}

void PrinterSettingsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCreateButton();
}

// With a size hint 120 wide, the width is the larger of 144 and 160, so 160. On a page of 400 by
// 700 the button then sits at x 224 and y 628, 16 from the right and bottom edges. raise() keeps
// it above the stack it overlaps.
void PrinterSettingsPage::placeCreateButton() {
    create_->adjustSize();
    const QSize size(std::max(create_->sizeHint().width() + 24, 160), 56);
    create_->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    create_->raise();
}

// Loading hides the list even when the state still has profiles; saving, deleting and error do
// not, so the rows stay visible during a change and after a failed one. The early returns leave
// the old list widget in place behind the page shown, and the next state that gets past them
// replaces it.
void PrinterSettingsPage::render(const PrinterProfileState &state) {
    if (state.status == PrinterProfileStatus::loading) {
        stack_->setCurrentIndex(0);
        return;
    }
    if (state.profiles.isEmpty()) {
        stack_->setCurrentIndex(1);
        return;
    }
    if (list_) {
        list_->hide();
        // Deletion has to wait for the event loop: a tapped row calls selectProfile(), which can
        // lead here while that row's mouse handler and its captured profile are still in use.
        // Hiding takes the old list off the screen until then.
        list_->deleteLater();
    }
    list_ = buildList(state);
    listColumn_->insertWidget(0, list_);
    stack_->setCurrentIndex(2);
}

QWidget *PrinterSettingsPage::buildList(const PrinterProfileState &state) {
    auto *list = new QWidget(listHolder_);
    list->setObjectName(QStringLiteral("profilesList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < state.profiles.size(); ++i) {
        // Dividers go between rows only, so three profiles get two.
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFrameShape(QFrame::NoFrame);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("QFrame { background-color: %1; }")
                                       .arg(AppColorScheme::light().outlineVariant.name()));
            column->addWidget(divider);
        }
        column->addWidget(profileRow(state.profiles.at(i), list));
    }
    return list;
}

QWidget *PrinterSettingsPage::profileRow(const PrinterProfileEntity &profile, QWidget *parent) {
    const auto colors = AppColorScheme::light();
    // The row keeps its own copy of the profile, because the reference points into a state that
    // later ones replace. The copy is as old as the row; a redrawn list brings rows with new
    // copies.
    auto *row = new ProfileListTile([this, profile] { openProfileDetail(profile); }, parent);
    row->setObjectName(QStringLiteral("profileRow"));
    row->setProperty("profileId", profile.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 8, 10);
    line->setSpacing(14);

    auto *badge = glyphLabel(connectionGlyph(profile.config.connectionType),
                              enumName(profile.config.connectionType).left(1).toUpper(), 20, row);
    badge->setObjectName(QStringLiteral("connectionBadge"));
    badge->setFixedSize(40, 40);
    // A radius of 20 on a label of 40 by 40 makes a circle.
    badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 20px; }")
                             .arg(colors.secondaryContainer.name(), colors.onSecondaryContainer.name()));
    line->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *name = new QLabel(profile.name, row);
    name->setObjectName(QStringLiteral("profileName"));
    name->setProperty("textRole", QStringLiteral("titleMedium"));
    titleLine->addWidget(name);
    if (profile.isDefault) {
        auto *chip = new QLabel(QStringLiteral("Default"), row);
        chip->setObjectName(QStringLiteral("defaultChip"));
        chip->setProperty("textRole", QStringLiteral("labelSmall"));
        chip->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px; "
                                           "padding: 2px 8px; }")
                                .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
        titleLine->addWidget(chip);
    }
    titleLine->addStretch();
    texts->addLayout(titleLine);
    const auto &config = profile.config;
    auto *subtitle = new QLabel(enumName(config.connectionType).toUpper() + QStringLiteral(" · ") +
                                    enumName(config.paperWidth) + QStringLiteral(" · ") + config.ipAddress +
                                    QLatin1Char(':') + QString::number(config.port),
                                row);
    subtitle->setObjectName(QStringLiteral("profileSubtitle"));
    subtitle->setProperty("textRole", QStringLiteral("bodySmall"));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    auto *menuButton = new QToolButton(row);
    menuButton->setObjectName(QStringLiteral("profileMenu"));
    menuButton->setText(QStringLiteral("⋮"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; padding: 4px 10px; }"
                                             "QToolButton::menu-indicator { image: none; width: 0; }"));
    // QToolButton::setMenu() does not take ownership, so the button is made the parent and the
    // menu goes away with its row.
    auto *menu = new ProfileRowMenu(colors.error, menuButton);
    const QString id = profile.id;
    menu->addAction(glyphIcon(detail_ui::glyph::star, colors.onSurface, kMenuGlyphSize), QStringLiteral("Set as Default"), this,
                    [this, id] { detached(profiles_->setDefault(id), "[PrinterSettingsPage]"); })
        ->setObjectName(QStringLiteral("setDefault"));
    menu->addAction(glyphIcon(detail_ui::glyph::download, colors.onSurface, kMenuGlyphSize), QStringLiteral("Export"), this,
                    [this, profile] { detached(exportProfile(this, profile), "[PrinterSettingsPage]"); })
        ->setObjectName(QStringLiteral("export"));
    auto *remove = menu->addAction(glyphIcon(detail_ui::glyph::remove, colors.error, kMenuGlyphSize), QStringLiteral("Delete"), this,
                                   [this, profile] { confirmDelete(profile); });
    remove->setObjectName(QStringLiteral("delete"));
    // Read by ProfileRowMenu::initStyleOption(), which colours the text; the icon is given the
    // error colour separately, through glyphIcon().
    remove->setProperty("danger", true);
    menuButton->setMenu(menu);
    keepMenuInWindow(menu, menuButton);
    line->addWidget(menuButton);
    return row;
}

void PrinterSettingsPage::openCreateDialog() {
    // The lambda must capture nothing: `creating` is gone when this function returns, while the
    // coroutine may still be waiting for the dialog. Parameters, unlike captures, are kept in the
    // coroutine frame. The page comes as a QPointer, which turns null if the page is destroyed
    // during the wait, and then no profile is created.
    auto creating = [](QPointer<PrinterSettingsPage> page, std::shared_ptr<PrinterProfileCubit> profiles) -> QCoro::Task<> {
        auto asking = askText(page, {.objectName = QStringLiteral("createProfileDialog"),
                                     .title = QStringLiteral("New Printer Profile"),
                                     .label = QStringLiteral("Profile Name"),
                                     .hint = QStringLiteral("e.g. Front Counter"),
                                     .initialText = {},
                                     .helper = {},
                                     .acceptText = QStringLiteral("Create"),
                                     .multiLine = false,
                                     .accept = [](const QString &typed) { return typed.trimmed(); }});
        const std::optional<QString> name = co_await std::move(asking);
        if (!page || !name) co_return;
        detached(profiles->createProfile(*name), "[PrinterSettingsPage]");
    };
    detached(creating(this, profiles_), "[PrinterSettingsPage]");
}

void PrinterSettingsPage::openImport() { detached(showImportDialog(this, profiles_), "[PrinterSettingsPage]"); }

void PrinterSettingsPage::confirmDelete(const PrinterProfileEntity &profile) {
    const auto colors = AppColorScheme::light();
    const QString name = profile.name;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("deleteProfileDialog"),
               .title = [](QWidget *parent) { return new QLabel(QStringLiteral("Delete Profile"), parent); },
               .message = [name](QWidget *parent) {
                   return new QLabel(QStringLiteral("Delete \"") + name + QStringLiteral("\"?"), parent);
               },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = QStringLiteral("Delete"),
               .cancelName = QStringLiteral("cancel"),
               .confirmName = QStringLiteral("confirm"),
               .confirmColor = colors.error,
               .onConfirmColor = colors.onError});
    const QString id = profile.id;
    // An invalid answer counts as a no. With the page as context the connection ends when the page
    // is destroyed, and the handler keeps just the id, since the profile reference may no longer
    // be valid when the dialog closes.
    connect(dialog.data(), &ModalSheet::closed, this, [this, id](const QVariant &answer) {
        if (answer.isValid() && answer.toBool()) detached(profiles_->deleteProfile(id), "[PrinterSettingsPage]");
    });
}

// Selects first, so that the selection is asked for before the detail page is built. Without a
// navigator above this page, nothing more happens. The route builder captures the shared holders
// and the id but not this page, so it does not depend on the page's lifetime.
void PrinterSettingsPage::openProfileDetail(const PrinterProfileEntity &profile) {
    profiles_->selectProfile(profile);
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/printer-settings/profile"), {}},
                                  [profiles = profiles_, printer = printer_, id = profile.id](QWidget *parent) {
                                      return new ProfileDetailPage(profiles, printer, id, parent);
                                  }});
}

} // namespace pos

#include "moc_printer_settings_page.cpp"
