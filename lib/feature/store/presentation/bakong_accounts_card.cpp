/*
 * Shows the Bakong accounts as a list of rows and runs the actions on them. The cubit holds the
 * state: each change calls render(), which throws the old rows away and builds new ones, so rows
 * keep no state of their own. A row's buttons or menu call runAction() with the account id, which
 * starts a coroutine. Editing and deleting first open the password dialog, and deleting asks for
 * confirmation before that. Since widgets can vanish while a coroutine waits, each one checks a
 * QPointer before touching its widget again.
 */
#include "feature/store/presentation/bakong_accounts_card.h"

#include "core/widgets/menu_placement.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/store/presentation/bakong_accounts_cubit.h"
#include "shared/account_mask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace store {

namespace bakong_card_detail {

constexpr QChar kWallet{0xE850};
constexpr QChar kVerified{0xEF76};
constexpr QChar kWarning{0xE002};
constexpr QChar kEye{0xE8F4};
constexpr QChar kEyeOff{0xE8F5};
constexpr QChar kEdit{0xE3C9};
constexpr QChar kBin{0xE872};
constexpr QChar kMore{0xE5D4};
constexpr QChar kRefresh{0xE5D5};
constexpr QChar kPlus{0xE145};
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kGrey(0x61, 0x61, 0x61);

// A missing or empty full name falls back to the email, so a row title or delete question has
// something to name the account by.
QString displayName(const StoreBakongAccountModel &account) {
    return account.fullName && !account.fullName->isEmpty() ? *account.fullName : account.email;
}

// Uses the specific text that failureText() finds for the failure, and the general errorMessage()
// when it finds none.
QString failureTextOf(const std::exception_ptr &failure) {
    return failureText(failure).value_or(errorMessage(failure));
}

// The object name is a parameter because the same helper makes the refresh, row and password eye
// buttons.
QToolButton *iconButton(QChar glyph, const QColor &colour, const QString &tooltip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setIcon(materialGlyphIcon(glyph, colour, 20));
    button->setToolTip(tooltip);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A failed check shows its own error text when it has one, otherwise the general message. The
// verifying and verified states ignore any stored error.
QString statusText(const BakongAccountListItem &item) {
    switch (item.verificationStatus) {
    case BakongAccountVerificationStatus::verifying: return i18n(QStringLiteral("store.bakong.verifying"));
    case BakongAccountVerificationStatus::verified: return i18n(QStringLiteral("store.bakong.verified"));
    case BakongAccountVerificationStatus::failed: break;
    }
    return item.verificationError.value_or(i18n(QStringLiteral("store.bakong.verification_failed")));
}

// The check state's icon: a turning ring, a green badge or an orange warning.
QWidget *statusIcon(const BakongAccountListItem &item, int size, QWidget *parent) {
    if (item.verificationStatus == BakongAccountVerificationStatus::verifying) {
        // The ring is drawn 4 pixels smaller than its box: size 16 gives a ring of 12 and size 20
        // one of 16. The box keeps the full size, so the row does not shift when the badge
        // replaces the ring.
        auto *spinner = new BusySpinner(size - 4, kGrey, parent);
        spinner->setFixedSize(size, size);
        return spinner;
    }
    auto *label = new QLabel(parent);
    const bool ok = item.verificationStatus == BakongAccountVerificationStatus::verified;
    label->setPixmap(materialGlyphIcon(ok ? kVerified : kWarning, ok ? kGreen : kOrange, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QString reverifyText() { return i18n(QStringLiteral("store.bakong.reverify")); }

// Names what a click will do, not the current state: revealed ids give the "hide" text.
QString revealText(bool revealed) {
    return i18n(revealed ? QStringLiteral("store.bakong.hide_id") : QStringLiteral("store.bakong.reveal_id"));
}

} // namespace bakong_card_detail

// Gives users of this card's header the shared masking rule under a local name.
QString maskAccountId(const QString &accountId) { return maskedAccountId(accountId); }

// ---- the card

BakongAccountsCard::BakongAccountsCard(std::shared_ptr<BakongAccountsCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    namespace d = bakong_card_detail;
    setObjectName(QStringLiteral("BakongAccountsCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *intro = new QLabel(this);
    setTranslatedText(intro, QStringLiteral("store.bakong.intro"));
    intro->setWordWrap(true);
    header->addWidget(intro, 1);
    refresh_ = d::iconButton(d::kRefresh, palette().color(QPalette::WindowText), i18n(QStringLiteral("store.bakong.refresh")),
                             QStringLiteral("bakongRefresh"), this);
    // The slot cannot await, so the task is handed to detached() with a tag that names this card.
    connect(refresh_, &QToolButton::clicked, this, [this] { detached(cubit_->load(), "[BakongAccountsCard]"); });
    header->addWidget(refresh_);
    add_ = new QPushButton(materialGlyphIcon(d::kPlus, Qt::white, 18), QString(), this);
    add_->setObjectName(QStringLiteral("bakongAdd"));
    setTranslatedText(add_, QStringLiteral("common.add"));
    connect(add_, &QPushButton::clicked, this, [this] { detached(openCreateSheet(), "[BakongAccountsCard]"); });
    header->addWidget(add_);
    column->addLayout(header);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bakongRowsBox"));
    // The selector names this one frame. A plain border rule would also reach the child widgets,
    // such as the separator lines and labels inside it.
    frame->setStyleSheet(QStringLiteral("#bakongRowsBox { border: 1px solid palette(mid); border-radius: 12px; }"));
    box_ = frame;
    rows_ = new QVBoxLayout(frame);
    rows_->setContentsMargins(4, 4, 4, 4);
    rows_->setSpacing(0);
    column->addWidget(frame);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("bakongError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(d::kRed.name()));
    column->addWidget(error_);

    busy_ = new QProgressBar(this);
    // Equal minimum and maximum make Qt show a moving bar without a percentage, as the length of
    // the work is unknown.
    busy_->setRange(0, 0);
    busy_->setFixedHeight(2);
    busy_->setTextVisible(false);
    column->addWidget(busy_);

    // The listener is tied to this card and uses the new state alone. The render() call after it
    // draws the state that is already there.
    cubit_->listen(this, [this](const BakongAccountsState &, const BakongAccountsState &now) { render(now); });
    render(cubit_->state());
    // The rows are built from the state: after a language switch they are built again.
    onLanguageChange(this, [this] {
        // The tooltip was set as plain translated text, so it has to be set again by hand after a
        // language switch.
        refresh_->setToolTip(i18n(QStringLiteral("store.bakong.refresh")));
        render(cubit_->state());
    });
}

// Measures the window and not the card, so 600 pixels of window width gives row buttons and 599
// gives the menu.
bool BakongAccountsCard::wideNow() const {
    const QWidget *top = window();
    return top && top->width() >= 600;
}

void BakongAccountsCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The card may be shown in another window than before, so the filter moves along. Without
    // this, resizes of the new window would go unnoticed.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // The constructor may have rendered before the card had its final window, so the layout choice
    // is checked again here.
    if (wideNow() != wide_) render(cubit_->state());
}

bool BakongAccountsCard::eventFilter(QObject *watched, QEvent *event) {
    // By the time a resize event arrives the window already has its new width. Rows are rebuilt
    // only when the 600 pixel limit is crossed, not on each resize step. The event itself is
    // passed on.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize && wideNow() != wide_) render(cubit_->state());
    return QWidget::eventFilter(watched, event);
}

// Adding, editing and deleting depend on this flag; checking an account again and revealing ids do
// not. An unchanged value returns early to avoid a rebuild.
void BakongAccountsCard::setCanChange(bool canChange) {
    if (canChange == canChange_) return;
    canChange_ = canChange;
    render(cubit_->state());
}

void BakongAccountsCard::render(const BakongAccountsState &state) {
    // Stored before the rows are built because buildRow() picks its layout from it, and the show
    // and resize handlers compare against it.
    wide_ = wideNow();
    // Loading is not part of busy: it disables refresh and replaces the rows, while busy disables
    // adding and the row actions and shows the progress bar.
    const bool busy = state.status == BakongAccountsStatus::creating || state.status == BakongAccountsStatus::updating ||
                      state.status == BakongAccountsStatus::deleting || state.status == BakongAccountsStatus::verifying;
    refresh_->setEnabled(state.status != BakongAccountsStatus::loading);
    add_->setEnabled(!busy);
    add_->setVisible(canChange_);
    while (QLayoutItem *item = rows_->takeAt(0)) {
        // A render can be started by a click on one of these very buttons, so the row must outlive
        // its own signal and is deleted later. It is hidden at once, or it would stay visible
        // until then. The layout item is separate from the widget and is freed here, since
        // takeAt() hands it over.
        if (QWidget *w = item->widget()) w->deleteLater(), w->hide();
        delete item;
    }
    if (state.status == BakongAccountsStatus::loading) {
        rows_->addWidget(new LoadingWidget(std::nullopt, 80, box_));
    } else if (state.accounts.isEmpty()) {
        auto *empty = new QLabel(i18n(QStringLiteral("store.bakong.empty")), box_);
        empty->setObjectName(QStringLiteral("bakongEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(8, 16, 8, 16);
        rows_->addWidget(empty);
    } else {
        // Asked once per render, so all rows agree on whether ids are shown. Nothing here watches
        // for the answer to change by itself; it takes another render.
        const bool revealed = cubit_->canRevealAccountIds();
        for (int i = 0; i < state.accounts.size(); ++i) {
            // Separators go between rows, so three accounts get two lines and a single account
            // none.
            if (i > 0) {
                auto *line = new QFrame(box_);
                line->setFrameShape(QFrame::HLine);
                line->setStyleSheet(QStringLiteral("color: palette(midlight);"));
                rows_->addWidget(line);
            }
            rows_->addWidget(buildRow(state, i, busy, revealed));
        }
    }
    // The error stands below the rows and does not replace them, so accounts already loaded stay
    // visible after a failure.
    error_->setText(state.errorMessage.value_or(QString()));
    error_->setVisible(state.errorMessage.has_value());
    busy_->setVisible(busy);
}

// Builds one row from the state passed in. The references to the item are used only during this
// call; what the handlers need later is copied.
QWidget *BakongAccountsCard::buildRow(const BakongAccountsState &state, int index, bool busy, bool revealed) {
    namespace d = bakong_card_detail;
    const BakongAccountListItem &item = state.accounts.at(index);
    const StoreBakongAccountModel &account = item.account;
    const QString id = account.id;
    // An account that is being checked cannot be checked again, and no new check starts while
    // another operation runs.
    const bool canReverify = item.verificationStatus != BakongAccountVerificationStatus::verifying && !busy;

    auto *row = new QWidget(box_);
    row->setObjectName(QStringLiteral("bakongRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 4, 6);
    auto *wallet = new QLabel(row);
    wallet->setPixmap(materialGlyphIcon(d::kWallet, d::kGrey, 22).pixmap(22, 22));
    line->addWidget(wallet);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row);
    title->setObjectName(QStringLiteral("bakongRowTitle"));
    // Names wider than 320 pixels are shortened with an ellipsis, so one long name does not
    // stretch the card.
    title->setText(title->fontMetrics().elidedText(d::displayName(account), Qt::ElideRight, 320));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // The full id is put into the label only while ids are revealed; otherwise the label itself
    // holds the masked text, followed by the currency.
    QString subtitle = (revealed ? account.accountId : maskAccountId(account.accountId)) + QStringLiteral(" • ") +
                       bakongCurrencyText(account.currency);
    if (account.isDefault) subtitle += i18n(QStringLiteral("store.bakong.default_mark"));
    auto *sub = new QLabel(subtitle, row);
    sub->setObjectName(QStringLiteral("bakongRowSubtitle"));
    sub->setStyleSheet(QStringLiteral("color: palette(dark);"));
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addLayout(texts, 1);

    const QString status = d::statusText(item);
    const QPointer<BakongAccountsCard> self(this);
    // Captures the id by value, since the account list may be replaced before the click.
    // runAction() then works with whatever the state holds for that id.
    const auto act = [self, id](MenuAction action) {
        if (self) self->runAction(id, action);
    };
    // Wide windows get one button per action; narrow ones get a status icon and a menu with the
    // same actions.
    if (wide_) {
        QToolButton *reverify = nullptr;
        if (item.verificationStatus == BakongAccountVerificationStatus::verifying) {
            // A normal icon button cannot show an animated widget, so the ring is laid out inside
            // an empty one. It keeps the same object name and stays disabled, because canReverify
            // is false in this state.
            reverify = new QToolButton(row);
            reverify->setObjectName(QStringLiteral("bakongReverify"));
            reverify->setAutoRaise(true);
            auto *ring = new QHBoxLayout(reverify);
            ring->setContentsMargins(4, 4, 4, 4);
            ring->addWidget(d::statusIcon(item, 16, reverify));
        } else {
            const bool ok = item.verificationStatus == BakongAccountVerificationStatus::verified;
            reverify = d::iconButton(ok ? d::kVerified : d::kWarning, ok ? d::kGreen : d::kOrange, d::reverifyText(),
                                     QStringLiteral("bakongReverify"), row);
        }
        // Replaces the tooltip that iconButton() set, adding the check's status on a second line.
        reverify->setToolTip(d::reverifyText() + QStringLiteral("\n") + status);
        reverify->setProperty("statusText", status);
        reverify->setEnabled(canReverify);
        // The row is the context object, so the connection ends when the row is destroyed.
        connect(reverify, &QToolButton::clicked, row, [act] { act(MenuAction::reverify); });
        line->addWidget(reverify);
        auto *reveal = d::iconButton(revealed ? d::kEyeOff : d::kEye, d::kGrey, d::revealText(revealed), QStringLiteral("bakongReveal"), row);
        auto *edit = d::iconButton(d::kEdit, d::kGrey, i18n(QStringLiteral("common.edit")), QStringLiteral("bakongEdit"), row);
        auto *remove = d::iconButton(d::kBin, d::kRed, i18n(QStringLiteral("common.delete")), QStringLiteral("bakongDelete"), row);
        // The two buttons are not in the layout yet and have no connections, so they can be
        // deleted at once. The null pointers make the loop below skip them.
        if (!canChange_) {
            delete edit;
            delete remove;
            edit = remove = nullptr;
        }
        for (auto [button, action] : {std::pair{reveal, MenuAction::toggleId}, std::pair{edit, MenuAction::edit},
                                      std::pair{remove, MenuAction::remove}}) {
            if (!button) continue;
            button->setEnabled(!busy);
            // The action is copied into the handler because the loop variable is gone by the time
            // of the click.
            connect(button, &QToolButton::clicked, row, [act, action = action] { act(action); });
            line->addWidget(button);
        }
    } else {
        QWidget *icon = d::statusIcon(item, 20, row);
        auto *holder = new QWidget(row);
        holder->setFixedSize(24, 24);
        icon->setParent(holder);
        // Centres the 20 pixel icon in the 24 pixel holder: (24 - 20) / 2 = 2. The holder carries
        // the tooltip for the ring and the badge alike.
        icon->move(2, 2);
        holder->setToolTip(status);
        holder->setObjectName(QStringLiteral("bakongStatusIcon"));
        line->addWidget(holder);
        auto *more = d::iconButton(d::kMore, d::kGrey, i18n(QStringLiteral("store.bakong.more")), QStringLiteral("bakongMore"), row);
        more->setPopupMode(QToolButton::InstantPopup);
        // The button shows its own glyph, so the arrow that Qt adds for a button with a menu is
        // removed.
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        auto *menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("bakongMenu"));
        // The enabled flags follow the same rules as the wide layout's buttons, so a change to one
        // has to be made in the other.
        const struct {
            QString text;
            MenuAction action;
            bool enabled;
        } entries[] = {{d::reverifyText(), MenuAction::reverify, canReverify},
                       {d::revealText(revealed), MenuAction::toggleId, !busy},
                       {i18n(QStringLiteral("common.edit")), MenuAction::edit, !busy},
                       {i18n(QStringLiteral("common.delete")), MenuAction::remove, !busy}};
        for (const auto &entry : entries) {
            // Without the right to change accounts, these two entries are left out and not merely
            // disabled.
            if (!canChange_ && (entry.action == MenuAction::edit || entry.action == MenuAction::remove)) continue;
            QAction *a = menu->addAction(entry.text);
            a->setEnabled(entry.enabled);
            a->setData(int(entry.action));
            connect(a, &QAction::triggered, row, [act, action = entry.action] { act(action); });
        }
        more->setMenu(menu);
        keepMenuInWindow(menu, more);
        line->addWidget(more);
    }
    return row;
}

// The single entry point for row actions in both layouts. It returns at once, while the started
// coroutine goes on by itself.
void BakongAccountsCard::runAction(const QString &accountId, MenuAction action) {
    switch (action) {
    case MenuAction::reverify: detached(cubit_->verifyAccount(accountId), "[BakongAccountsCard]"); return;
    case MenuAction::toggleId: detached(toggleIds(), "[BakongAccountsCard]"); return;
    case MenuAction::edit:
        // The right is checked again here because it may have been withdrawn after the row was
        // built.
        if (canChange_) detached(editAccount(accountId), "[BakongAccountsCard]");
        return;
    case MenuAction::remove:
        if (canChange_) detached(deleteAccount(accountId), "[BakongAccountsCard]");
        return;
    }
}

// Hiding takes effect immediately and needs no password; revealing does. The choice applies to the
// whole list, not to one account.
QCoro::Task<> BakongAccountsCard::toggleIds() {
    if (cubit_->canRevealAccountIds()) {
        cubit_->hideAccountIds();
        co_return;
    }
    const QPointer<BakongAccountsCard> self(this);
    auto asking = requirePasswordVerified();
    const bool verified = co_await std::move(asking);
    // Closing the dialog without success ends here with a message. After success nothing is done
    // to the rows directly; they show full ids when a render finds that canRevealAccountIds() is
    // true.
    if (!verified && self) AppMessage::error(self, i18n(QStringLiteral("store.bakong.password_required")));
}

QCoro::Task<> BakongAccountsCard::editAccount(QString accountId) {
    const QPointer<BakongAccountsCard> self(this);
    auto asking = requirePasswordVerified();
    const bool verified = co_await std::move(asking);
    // The card may have been destroyed while the dialog was open, so self is tested before the
    // state is read through it.
    if (!verified || !self) co_return;
    // The account is looked up after the password step, so the form starts from current values. If
    // it has disappeared meanwhile, no sheet opens.
    for (const auto &item : self->cubit_->state().accounts)
        if (item.account.id == accountId) {
            // The account is copied into the coroutine's parameter, and the loop ends right after
            // the wait: the list could change while the sheet is open, so going on with it would
            // not be valid.
            auto editing = self->openEditSheet(item.account);
            co_await std::move(editing);
            co_return;
        }
}

// Runs in a fixed order: confirmation, password, deletion, message. Cancelling either dialog ends
// it before anything is sent.
QCoro::Task<> BakongAccountsCard::deleteAccount(QString accountId) {
    const QPointer<BakongAccountsCard> self(this);
    // Held locally so that the cubit lives until the deletion finishes, even if the card goes away
    // first.
    const auto cubit = cubit_;
    QString name;
    // The name is needed before the first wait, for the question. If the id is unknown it stays
    // empty.
    for (const auto &item : cubit->state().accounts)
        if (item.account.id == accountId) name = bakong_card_detail::displayName(item.account);
    auto confirming = confirmDelete(name);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self) co_return;
    auto asking = self->requirePasswordVerified();
    const bool verified = co_await std::move(asking);
    if (!verified || !self) co_return;
    std::exception_ptr failure;
    try {
        auto deleting = cubit->deleteAccount(accountId);
        co_await std::move(deleting);
    } catch (...) {
        // The failure is kept for later because the card must be checked before any message is
        // shown on it.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        AppMessage::error(self, bakong_card_detail::failureTextOf(failure));
    else
        AppMessage::success(self, i18n(QStringLiteral("store.bakong.deleted")));
}

// Gives true only when the dialog closed with true; a sheet that did not open or closed without a
// result counts as not verified.
QCoro::Task<bool> BakongAccountsCard::requirePasswordVerified() {
    const auto cubit = cubit_;
    // The callback holds its own share of the cubit, so it stays usable while the dialog is open
    // even if the card is destroyed.
    auto *dialog = new SensitiveOpsPasswordDialog([cubit](QString password) { return cubit->verifyPasswordForSensitiveOps(std::move(password)); });
    QPointer<ModalSheet> sheet = ModalSheet::show(this, dialog, {.kind = ModalSheet::Kind::dialog, .dismissible = false, .maxWidth = 420});
    if (!sheet) co_return false;
    auto waiting = sheet->result();
    const QVariant result = co_await std::move(waiting);
    // An empty QVariant converts to false, which covers a sheet that ended without a value.
    co_return result.toBool();
}

// Asks with the account's name in the text. The answer is read as in requirePasswordVerified(), so
// anything but a true result means no.
QCoro::Task<bool> BakongAccountsCard::confirmDelete(QString displayName) {
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("BakongDeleteDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("store.bakong.delete_title")), parent); },
               .message =
                   [displayName](QWidget *parent) {
                       auto *label = new QLabel(i18n(QStringLiteral("store.bakong.delete_message"), {{QStringLiteral("name"), displayName}}), parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("bakongDeleteCancel"),
               .confirmName = QStringLiteral("bakongDeleteConfirm"),
               .confirmColor = bakong_card_detail::kRed,
               .onConfirmColor = Qt::white});
    if (!dialog) co_return false;
    auto waiting = dialog->result();
    const QVariant result = co_await std::move(waiting);
    co_return result.toBool();
}

QCoro::Task<> BakongAccountsCard::openCreateSheet() {
    // The add button is hidden without this right, but a click may already have been under way, so
    // it is tested again.
    if (!canChange_) co_return;
    const QPointer<BakongAccountsCard> self(this);
    // Passing no account puts the editor into its create mode.
    auto *editor = new BakongAccountEditorSheet(cubit_, std::nullopt);
    QPointer<ModalSheet> sheet =
        ModalSheet::show(this, editor, {.showDragHandle = true, .scrollControlled = true, .maxWidth = 640});
    if (!sheet) co_return;
    auto waiting = sheet->result();
    const QVariant result = co_await std::move(waiting);
    // The editor closes with true after a successful save, so a cancelled sheet shows no message.
    // The message belongs to the card because the sheet is gone by then.
    if (result.toBool() && self) AppMessage::success(self, i18n(QStringLiteral("store.bakong.created")));
}

QCoro::Task<> BakongAccountsCard::openEditSheet(StoreBakongAccountModel account) {
    const QPointer<BakongAccountsCard> self(this);
    // The editor takes over this copy, so later changes to the list do not alter the form that is
    // open.
    auto *editor = new BakongAccountEditorSheet(cubit_, std::move(account));
    QPointer<ModalSheet> sheet =
        ModalSheet::show(this, editor, {.showDragHandle = true, .scrollControlled = true, .maxWidth = 640});
    if (!sheet) co_return;
    auto waiting = sheet->result();
    const QVariant result = co_await std::move(waiting);
    if (result.toBool() && self) AppMessage::success(self, i18n(QStringLiteral("store.bakong.updated")));
}

// ---- the editor sheet

BakongAccountEditorSheet::BakongAccountEditorSheet(std::shared_ptr<BakongAccountsCubit> cubit,
                                                   std::optional<StoreBakongAccountModel> account, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), account_(std::move(account)) {
    // One form serves both modes: a given account fills the fields and makes submit() update it,
    // while none leaves the defaults and makes submit() create.
    setObjectName(QStringLiteral("BakongAccountEditorSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    auto *title = new QLabel(i18n(isEdit() ? QStringLiteral("store.bakong.editor_title_edit") : QStringLiteral("store.bakong.editor_title_add")), this);
    title->setObjectName(QStringLiteral("bakongEditorTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    column->addWidget(title);
    accountId_ = new CustomTextField({.label = i18n(QStringLiteral("store.bakong.account_id")), .validator = [](const QString &text) -> std::optional<QString> {
                                          // Counted after trimming, so "  ab " has length 2 and is
                                          // rejected, while "abc" passes.
                                          if (text.trimmed().size() < 3) return i18n(QStringLiteral("store.bakong.account_id_min"));
                                          return std::nullopt;
                                      }},
                                     this);
    email_ = new CustomTextField({.label = i18n(QStringLiteral("store.bakong.email")),
                                  .validator = [](const QString &text) -> std::optional<QString> {
                                      // The empty case comes first so that a blank field reports
                                      // "required" and not an invalid address.
                                      if (text.trimmed().isEmpty()) return i18n(QStringLiteral("common.required"));
                                      if (!text.contains(QLatin1Char('@'))) return i18n(QStringLiteral("store.bakong.email_invalid"));
                                      return std::nullopt;
                                  },
                                  .keyboardKind = TextInputKind::email},
                                 this);
    // Name and phone have no validator because they are optional; submit() turns blank text into
    // an absent value.
    fullName_ = new CustomTextField({.label = i18n(QStringLiteral("store.bakong.full_name"))}, this);
    phone_ = new CustomTextField({.label = i18n(QStringLiteral("store.bakong.phone")), .keyboardKind = TextInputKind::phone}, this);
    for (auto *field : {accountId_, email_, fullName_, phone_}) column->addWidget(field);
    auto *currencyLabel = new QLabel(i18n(QStringLiteral("store.bakong.currency")), this);
    column->addWidget(currencyLabel);
    currency_ = new QComboBox(this);
    currency_->setObjectName(QStringLiteral("bakongCurrency"));
    // Each entry carries its enum value as data, which submit() reads back. The order matters as
    // well: the prefill below selects by index, 0 for USD and 1 for KHR.
    currency_->addItem(QStringLiteral("USD"), int(BakongAccountCurrency::usd));
    currency_->addItem(QStringLiteral("KHR"), int(BakongAccountCurrency::khr));
    column->addWidget(currency_);
    default_ = new QCheckBox(i18nLabel(QStringLiteral("store.bakong.set_default")), this);
    default_->setObjectName(QStringLiteral("bakongDefault"));
    column->addWidget(default_);
    const QPointer<BakongAccountEditorSheet> self(this);
    // The handler checks the QPointer because the button's callback is not bound to this sheet by
    // a Qt connection here.
    submit_ = CustomButtons::primaryElevatedButton(i18n(isEdit() ? QStringLiteral("common.save") : QStringLiteral("common.create")), [self] {
        if (self) detached(self->submit(), "[BakongAccountEditorSheet]");
    });
    submit_->setParent(this);
    submit_->setObjectName(QStringLiteral("bakongEditorSubmit"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(submit_);

    if (account_) {
        accountId_->setText(account_->accountId);
        email_->setText(account_->email);
        phone_->setText(account_->phoneNumber.value_or(QString()));
        fullName_->setText(account_->fullName.value_or(QString()));
        currency_->setCurrentIndex(account_->currency == BakongAccountCurrency::khr ? 1 : 0);
        default_->setChecked(account_->isDefault);
    }
}

// Keeps the flag and the controls in step during a save. The flag is what submit() tests, so a
// second call is refused even if it does not come from the button.
void BakongAccountEditorSheet::setSubmitting(bool submitting) {
    submitting_ = submitting;
    submit_->setLoading(submitting);
    submit_->setEnabled(!submitting);
    currency_->setEnabled(!submitting);
    default_->setEnabled(!submitting);
}

QCoro::Task<> BakongAccountEditorSheet::submit() {
    if (submitting_) co_return;
    bool valid = true;
    // validate() stands before "&& valid" so that both fields are checked and show their errors;
    // the other order would skip the email once the account id failed.
    for (auto *field : {accountId_, email_}) valid = field->validate() && valid;
    if (!valid) co_return;
    setSubmitting(true);
    // Makes " 012 " into "012" and a blank text into none, which the request body writes as null.
    const auto optionalText = [](const QString &text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    const auto currency = BakongAccountCurrency(currency_->currentData().toInt());
    const QPointer<BakongAccountEditorSheet> self(this);
    // Keeps the cubit alive through the save, even if the sheet is closed meanwhile.
    const auto cubit = cubit_;
    std::exception_ptr failure;
    try {
        if (account_) {
            // The values are positional. The two nullopt entries are status and metadata, which
            // this form does not offer, so both go out as null. The body is complete before the
            // first wait, so typing during the save does not change it.
            StoreBakongAccountUpdateBody body{accountId_->text().trimmed(), optionalText(phone_->text()), optionalText(fullName_->text()),
                                              email_->text().trimmed(), std::nullopt, currency, default_->isChecked(), std::nullopt};
            auto saving = cubit->updateAccount(account_->id, std::move(body));
            co_await std::move(saving);
        } else {
            StoreBakongAccountCreateBody body{accountId_->text().trimmed(), optionalText(phone_->text()), optionalText(fullName_->text()),
                                              email_->text().trimmed(), std::nullopt, currency, default_->isChecked(), std::nullopt};
            auto saving = cubit->createAccount(std::move(body));
            co_await std::move(saving);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may have been closed while the save ran. In that case neither the outcome nor an
    // error is reported from here.
    if (!self) co_return;
    // Unlocks the form before the outcome is handled, so after a failure the entered values are
    // still there for another try.
    self->setSubmitting(false);
    if (failure) {
        AppMessage::error(self, bakong_card_detail::failureTextOf(failure));
        co_return;
    }
    // The true result is what openCreateSheet() and openEditSheet() wait for before they show
    // their message.
    if (ModalSheet *sheet = ModalSheet::of(self)) sheet->closeWith(true);
}

// ---- the password dialog

SensitiveOpsPasswordDialog::SensitiveOpsPasswordDialog(Verify onVerify, QWidget *parent)
    : QWidget(parent), onVerify_(std::move(onVerify)) {
    namespace d = bakong_card_detail;
    // The dialog does not know what the password is for: it calls the given verify function, where
    // completing means accepted and throwing means refused.
    setObjectName(QStringLiteral("SensitiveOpsPasswordDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(i18n(QStringLiteral("store.bakong.password_title")), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    column->addWidget(title);
    const QPointer<SensitiveOpsPasswordDialog> self(this);
    eye_ = d::iconButton(d::kEye, d::kGrey, QString(), QStringLiteral("passwordEye"), nullptr);
    password_ = new CustomTextField({.label = i18n(QStringLiteral("store.bakong.password")),
                                     .validator = [](const QString &text) -> std::optional<QString> {
                                         // The length is measured on trimmed text, so six spaces
                                         // are rejected, but submit() passes the text on exactly
                                         // as typed.
                                         if (text.trimmed().size() < 6) return i18n(QStringLiteral("store.bakong.password_min"));
                                         return std::nullopt;
                                     },
                                     .suffix = eye_,
                                     .autofocus = true},
                                    this);
    password_->lineEdit()->setEchoMode(QLineEdit::Password);
    // Enter does the same as the verify button. submit() turns away a second call while one is
    // running.
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, [self] {
        if (self) detached(self->submit(), "[SensitiveOpsPasswordDialog]");
    });
    connect(eye_, &QToolButton::clicked, this, [this] {
        // The flag drives both the echo mode and the icon, which shows what the next click does:
        // the open eye while the text is hidden.
        obscured_ = !obscured_;
        password_->lineEdit()->setEchoMode(obscured_ ? QLineEdit::Password : QLineEdit::Normal);
        eye_->setIcon(materialGlyphIcon(obscured_ ? bakong_card_detail::kEye : bakong_card_detail::kEyeOff, bakong_card_detail::kGrey, 20));
    });
    column->addWidget(password_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("passwordError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(d::kRed.name()));
    error_->hide();
    column->addWidget(error_);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new QPushButton(i18nLabel(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("passwordCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    connect(cancel_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // Closing with false makes requirePasswordVerified() return false, so the action that
        // asked for it stops.
        if (ModalSheet *sheet = ModalSheet::of(self)) sheet->closeWith(false);
    });
    actions->addWidget(cancel_);
    verify_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("store.bakong.verify")), [self] {
        if (self) detached(self->submit(), "[SensitiveOpsPasswordDialog]");
    }, false, 100, this);
    verify_->setObjectName(QStringLiteral("passwordVerify"));
    actions->addWidget(verify_);
    column->addLayout(actions);
}

// Cancel is locked too, so this button cannot close the dialog while the answer is still on its
// way.
void SensitiveOpsPasswordDialog::setSubmitting(bool submitting) {
    submitting_ = submitting;
    verify_->setLoading(submitting);
    verify_->setEnabled(!submitting);
    cancel_->setEnabled(!submitting);
    eye_->setEnabled(!submitting);
}

QCoro::Task<> SensitiveOpsPasswordDialog::submit() {
    // The running check is tested first, so a repeated Enter does not validate the field again.
    if (submitting_ || !password_->validate()) co_return;
    setSubmitting(true);
    // Removes the message of the previous try, so an old error does not stand beside a new check.
    error_->hide();
    const QPointer<SensitiveOpsPasswordDialog> self(this);
    std::exception_ptr failure;
    try {
        auto verifying = onVerify_(password_->text());
        co_await std::move(verifying);
    } catch (...) {
        // The exception is carried out of the handler so that both outcomes pass the same self
        // check below.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // Clears the password from the field before closing. The submitting state is left on, so
        // no second check can start while the sheet goes away.
        self->password_->setText(QString());
        if (ModalSheet *sheet = ModalSheet::of(self)) sheet->closeWith(true);
        co_return;
    }
    // A refused password keeps the dialog open with its text and shows the reason inside it, so
    // the user can correct the entry and try again.
    self->setSubmitting(false);
    self->error_->setText(bakong_card_detail::failureTextOf(failure));
    self->error_->show();
}

} // namespace store
