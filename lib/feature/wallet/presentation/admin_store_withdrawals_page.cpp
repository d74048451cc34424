/*
 * Shows an administrator the queue of store withdrawals, with filter chips, a card for each
 * request and the moves that fit its status. Chips, retry button and refresher call load on the
 * cubit; its state changes come back through the listener to render, which picks the loading,
 * error, empty or list view. A card button calls approve, reject or markPaid, which start a
 * detached coroutine that asks first, runs the move on the cubit and reports the outcome. These
 * coroutines share ownership of the cubit but hold the page by QPointer, because the page can be
 * destroyed while they wait.
 */
#include "feature/wallet/presentation/admin_store_withdrawals_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"
#include "feature/wallet/presentation/admin_withdrawals_cubit.h"
#include "feature/wallet/presentation/wallet_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace wallet {

namespace admin_withdrawals_page_detail {

inline constexpr QChar kError{0xE000};
inline constexpr QChar kCross{0xE5CD};
inline constexpr QChar kCheck{0xE5CA};
inline constexpr QChar kQr{0xEF6B};
inline constexpr QChar kPayment{0xE8A1};

// Built on the first call and then shared, so the many small widgets of the cards do not each
// create a scheme.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// `style` must be empty or end with a semicolon, because another declaration is appended to it.
// The transparent background lets the card's own colour show behind the text.
QLabel *adminText(const QString &value, const QString &style, QWidget *parent, const QString &name = {}) {
    auto *label = new QLabel(value, parent);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// `tone` colours the icon, text and border of an outlined button. A filled one ignores it and is
// styled through its "variant" property.
QPushButton *actionButton(QChar icon, const QString &key, const QString &name, bool filled, const QColor &tone, QWidget *parent) {
    auto *button = new QPushButton(materialGlyphIcon(icon, filled ? colors().onPrimaryContainer : tone, 18), i18n(key), parent);
    button->setObjectName(name);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    if (!filled) button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; }").arg(tone.name()));
    return button;
}

// Turns an empty answer into none, so the cubit is given no text instead of an empty one.
std::optional<QString> given(const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

// The parameters are taken by value because the coroutine outlives the click that started it: the
// card, and the list its withdrawal came from, may be replaced while the question is open.
QCoro::Task<> approveFlow(QPointer<AdminStoreWithdrawalsPage> page, std::shared_ptr<AdminWithdrawalsCubit> cubit, StoreWithdrawal withdrawal) {
    if (!page) co_return;
    // Approving creates the payout code: one mis-click would pay out, so it asks first.
    QPointer<ModalSheet> question = askBeforeAction(
        page, {.title = i18n(QStringLiteral("wallet.admin.approve_title")),
               .message = i18n(QStringLiteral("wallet.admin.approve_body"),
                               {{QStringLiteral("amount"), walletUsd(withdrawal.amount)},
                                {QStringLiteral("store"), withdrawal.storeName.value_or(withdrawal.storeId)}}),
               .confirmText = i18n(QStringLiteral("wallet.admin.approve"))});
    if (!question) co_return;
    auto answering = question->result();
    // An invalid QVariant converts to false, so only an answer of true goes on.
    const bool confirmed = (co_await std::move(answering)).toBool();
    // Asked again after the wait: the page may be gone by now, and another move may have started
    // while the question was open.
    if (!confirmed || !page || cubit->state().submitting) co_return;
    std::optional<QString> failure;
    std::optional<StoreWithdrawal> approved;
    try {
        auto approving = cubit->approve(withdrawal.id);
        approved = co_await std::move(approving);
    } catch (...) {
        // Only the text is kept here. It is shown after the page check below, which success and
        // failure both need.
        failure = errorMessage(std::current_exception());
    }
    if (!page) co_return;
    if (failure) {
        AppMessage::error(page, *failure);
        co_return;
    }
    // `approved` holds a value here, because the only way past the try block without one sets
    // `failure`.
    QPointer<ModalSheet> dialog = WithdrawalQrDialog::open(page, *approved);
    if (dialog) {
        auto closing = dialog->result();
        co_await std::move(closing);
    }
}

// Both moves ask for one optional line of text and so share textFlow; they differ in title, hint,
// cubit call and closing message.
enum class TextMove { paid, reject };

QCoro::Task<> textFlow(QPointer<AdminStoreWithdrawalsPage> page, std::shared_ptr<AdminWithdrawalsCubit> cubit, QString id, TextMove move) {
    if (!page) co_return;
    const bool paid = move == TextMove::paid;
    QPointer<ModalSheet> prompt =
        page->promptNote(i18n(paid ? QStringLiteral("wallet.admin.paid_title") : QStringLiteral("wallet.admin.reject_title")),
                         paid ? std::optional<QString>(i18n(QStringLiteral("wallet.admin.payout_ref_hint"))) : std::nullopt);
    if (!prompt) co_return;
    auto answering = prompt->result();
    const QVariant answer = co_await std::move(answering);
    // An invalid answer means the prompt was left without confirming. An empty string is valid: it
    // means confirmed without a text, and `given` then turns it into none.
    if (!answer.isValid() || !page) co_return;
    std::optional<QString> failure;
    try {
        // Only one arm of the conditional runs, so the id is moved from once.
        auto moving = paid ? cubit->markPaid(std::move(id), given(answer.toString())) : cubit->reject(std::move(id), given(answer.toString()));
        co_await std::move(moving);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (!page) co_return;
    if (failure) AppMessage::error(page, *failure);
    else AppMessage::success(page, i18n(paid ? QStringLiteral("wallet.admin.marked_paid") : QStringLiteral("wallet.admin.rejected")));
}

// True means that the load failed. While items are present render keeps the list on screen even
// with an error in the state, so the refresher has to learn of the failure from this result.
QCoro::Task<bool> reloadQueue(std::shared_ptr<AdminWithdrawalsCubit> cubit) {
    auto loading = cubit->load();
    co_await std::move(loading);
    co_return cubit->state().error.has_value();
}

// Builds a card from a snapshot of the withdrawal. Nothing in it updates later; render makes new
// cards when the items or the submitting flag change.
QWidget *withdrawalCard(const StoreWithdrawal &w, bool submitting, AdminStoreWithdrawalsPage *page, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("adminWithdrawalCard"));
    frame->setProperty("withdrawalId", w.id);
    // The selector limits the border and background to the frame itself; without it the style
    // would also apply to the child widgets.
    frame->setStyleSheet(QStringLiteral("#adminWithdrawalCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(colors().surface.name(), colors().outlineVariant.name()));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    auto *name = adminText(w.storeName.value_or(w.storeId), QStringLiteral("font-size: 15px; font-weight: 700;"), frame, QStringLiteral("store"));
    // With an ignored size hint a long store name can shrink to 40 px instead of pushing the
    // status chip out of the card. The tool tip keeps the full name within reach.
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(name->text());
    who->addWidget(name);
    if (w.createdAt)
        who->addWidget(adminText(walletTime(w.createdAt), QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()),
                                 frame, QStringLiteral("time")));
    top->addLayout(who, 1);
    top->addWidget(new WithdrawalStatusChip(w.status, frame), 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(adminText(walletUsd(w.amount), QStringLiteral("font-size: 22px; font-weight: 700;"), frame, QStringLiteral("amount")));
    if (w.note && !w.note->isEmpty()) {
        auto *note = adminText(*w.note, QStringLiteral("font-size: 13px;"), frame, QStringLiteral("note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (w.bakongAccountNumber && !w.bakongAccountNumber->isEmpty())
        column->addWidget(adminText(i18n(QStringLiteral("wallet.withdraw.account"), {{QStringLiteral("account"), *w.bakongAccountNumber}}),
                                    QStringLiteral("font-size: 13px;"), frame, QStringLiteral("account")));
    auto *line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(colors().outlineVariant.name()));
    column->addWidget(line);

    // The click handlers capture this guarded pointer and a copy of the withdrawal, so they depend
    // neither on the page still being there nor on the list that `w` refers to.
    const QPointer<AdminStoreWithdrawalsPage> owner(page);
    const StoreWithdrawal target = w;
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    // A pending request offers reject and approve, an approved one its code and the payment mark.
    // Any other status has no move left and gets a line of text instead.
    if (w.isPending() || w.isApproved()) {
        QPushButton *left = w.isPending() ? actionButton(kCross, QStringLiteral("wallet.admin.reject"), QStringLiteral("reject"), false, colors().error, frame)
                                          : actionButton(kQr, QStringLiteral("wallet.withdraw.view_qr"), QStringLiteral("viewQr"), false,
                                                         colors().primary, frame);
        QPushButton *right = w.isPending()
                                 ? actionButton(kCheck, QStringLiteral("wallet.admin.approve"), QStringLiteral("approve"), true, colors().primary, frame)
                                 : actionButton(kPayment, QStringLiteral("wallet.admin.mark_paid"), QStringLiteral("markPaid"), true,
                                                colors().primary, frame);
        // On an approved card the left button shows the code, so it also needs a QR string. On a
        // pending card it rejects, and the code plays no part.
        left->setEnabled(!submitting && (w.isPending() || w.hasQr()));
        right->setEnabled(!submitting);
        actions->addWidget(left, 1);
        actions->addWidget(right, 1);
        if (w.isPending()) {
            // The frame is the context object of the connection, so the handler is dropped
            // together with its card.
            QObject::connect(left, &QPushButton::clicked, frame, [owner, target] { if (owner) owner->reject(target); });
            QObject::connect(right, &QPushButton::clicked, frame, [owner, target] { if (owner) owner->approve(target); });
        } else {
            QObject::connect(left, &QPushButton::clicked, frame, [owner, target] {
                if (owner) WithdrawalQrDialog::open(owner, target);
            });
            QObject::connect(right, &QPushButton::clicked, frame, [owner, target] { if (owner) owner->markPaid(target); });
        }
    } else {
        // The status becomes part of the translation key: "paid" looks up
        // wallet.withdraw.status.paid.
        actions->addWidget(adminText(i18n(QStringLiteral("wallet.withdraw.status.") + w.status),
                                     QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()), frame,
                                     QStringLiteral("finalStatus")));
        actions->addStretch();
    }
    column->addLayout(actions);
    return frame;
}

} // namespace admin_withdrawals_page_detail

namespace ad = admin_withdrawals_page_detail;

// The constructor creates the chips in this order and render matches them by index, so both must
// read the same list. The empty string is the value of the "all" chip.
const QStringList &AdminStoreWithdrawalsPage::filterValues() {
    static const QStringList values{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("paid"),
                                    QStringLiteral("rejected"), QString()};
    return values;
}

AdminStoreWithdrawalsPage::AdminStoreWithdrawalsPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdminStoreWithdrawalsPage"));
    auto repository = sl.maybeGet<WalletRepository>();
    // The page then consists of the notice alone. cubit_ stays empty on this path, which is why
    // the destructor tests it before use.
    if (!repository) {
        showMissingService(this, i18n(QStringLiteral("wallet.admin.title")), "[AdminStoreWithdrawalsPage]");
        return;
    }
    cubit_ = std::make_shared<AdminWithdrawalsCubit>(std::move(repository));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CustomAppBar(i18n(QStringLiteral("wallet.admin.title")), {}, nullptr, this));

    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("withdrawalFilters"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(56);
    // Created without a parent because setWidget below hands it over to the scroll area.
    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 8, 16, 8);
    chips->setSpacing(8);
    for (const auto &value : filterValues()) {
        // The value "pending" gives the key wallet.admin.filter.pending, and the empty value gives
        // wallet.admin.filter.all.
        auto *chip = new QPushButton(i18n(QStringLiteral("wallet.admin.filter.") + (value.isEmpty() ? QStringLiteral("all") : value)), chipRow);
        chip->setObjectName(QStringLiteral("filter_") + (value.isEmpty() ? QStringLiteral("all") : value));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; background: transparent;"
                                           " color: %4; }"
                                           "QPushButton:checked { background: %2; color: %3; border-color: %3; font-weight: 600; }")
                                .arg(ad::colors().outline.name(), ad::colors().primaryContainer.name(), ad::colors().onPrimaryContainer.name(),
                                     ad::colors().onSurface.name()));
        // Clicking the active chip would leave none checked, so the current state is drawn back
        // first. The chip of a new filter is checked once the state carries its value.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            render(cubit_->state());  // a click toggles the button; the state decides
            detached(cubit_->load(value), "[AdminStoreWithdrawalsPage]");
        });
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    layout->addWidget(chipScroll);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ad::colors().outlineVariant.name()));
    layout->addWidget(divider);

    body_ = new QStackedWidget(this);
    loadingView_ = new QWidget(body_);
    auto *loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addWidget(new BusySpinner(36, ad::colors().primary, loadingView_), 0, Qt::AlignCenter);
    body_->addWidget(loadingView_);

    errorView_ = new QWidget(body_);
    errorView_->setObjectName(QStringLiteral("withdrawalsError"));
    auto *errorLayout = new QVBoxLayout(errorView_);
    errorLayout->addStretch();
    auto *icon = new QLabel(errorView_);
    icon->setPixmap(materialGlyphIcon(ad::kError, ad::colors().error, 56).pixmap(56, 56));
    errorLayout->addWidget(icon, 0, Qt::AlignHCenter);
    errorText_ = ad::adminText({}, QStringLiteral("font-size: 14px;"), errorView_, QStringLiteral("errorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorLayout->addWidget(errorText_);
    auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), errorView_);
    retry->setObjectName(QStringLiteral("withdrawalsRetry"));
    retry->setProperty("variant", QStringLiteral("filled"));
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    // The handler holds its own share of the cubit and does not go through the page.
    connect(retry, &QPushButton::clicked, this, [cubit = cubit_] { detached(cubit->load(), "[AdminStoreWithdrawalsPage]"); });
    body_->addWidget(errorView_);

    emptyView_ = ad::adminText(i18n(QStringLiteral("wallet.admin.empty")),
                               QStringLiteral("font-size: 14px; color: %1;").arg(ad::colors().onSurfaceVariant.name()), body_,
                               QStringLiteral("withdrawalsEmpty"));
    emptyView_->setAlignment(Qt::AlignCenter);
    body_->addWidget(emptyView_);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("withdrawalsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 24);
    // The cards get a widget of their own with a stretch below it. A short list therefore stays at
    // the top, and render can empty cardLayout_ without removing the stretch.
    cards_ = new QWidget(column);
    cardLayout_ = new QVBoxLayout(cards_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(12);
    columnLayout->addWidget(cards_);
    columnLayout->addStretch();
    scroll->setWidget(column);
    controller_ = new EasyRefreshController(this);
    // The refresher gets the scroll area and a reload function that returns a task, so it can wait
    // for the load and see whether it failed.
    listView_ = walletRefresher(controller_, scroll, this, [cubit = cubit_] { return ad::reloadQueue(cubit); }, body_);
    body_->addWidget(listView_);
    layout->addWidget(body_, 1);

    // The order matters: render uses the chips and all four views, so they must exist by now, and
    // listening before the first load means that no change is missed. The direct call in between
    // draws the initial state, which the listener does not depend on.
    cubit_->listen(this, [this](const AdminWithdrawalsState &, const AdminWithdrawalsState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), "[AdminStoreWithdrawalsPage]");
}

// Both are ended explicitly. A running flow or load can still hold a share of the cubit, so
// dropping the page's share alone need not end it.
AdminStoreWithdrawalsPage::~AdminStoreWithdrawalsPage() {
    if (controller_) controller_->dispose();
    if (cubit_) cubit_->close();
}

void AdminStoreWithdrawalsPage::render(const AdminWithdrawalsState &state) {
    // setChecked does not emit clicked, so marking the chips here does not start another load.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(filterValues().at(i) == state.status);
    // Loading and error take over the body only when there is nothing to list. With items present
    // the list stays in place while a reload runs or fails.
    if (state.items.isEmpty()) {
        if (state.loading) body_->setCurrentWidget(loadingView_);
        else if (state.error) {
            errorText_->setText(*state.error);
            body_->setCurrentWidget(errorView_);
        } else body_->setCurrentWidget(emptyView_);
        // The cards built earlier stay behind the other view, and shownItems_ still describes
        // them. If the same items come back, the comparison below matches and they are shown again
        // without a rebuild.
        return;
    }
    // The cards depend on the items and on the submitting flag, which enables their buttons. A
    // change of the loading flag alone therefore leaves them as they are.
    if (shownItems_ != state.items || shownSubmitting_ != state.submitting) {
        while (auto *item = cardLayout_->takeAt(0)) {
            if (auto *widget = item->widget()) {
                // Deletion waits for the event loop, so a card is not destroyed inside an event of
                // its own; hiding it keeps it from showing beside the new cards until then. The
                // layout item is separate from the widget and is deleted directly.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        for (const auto &w : state.items) cardLayout_->addWidget(ad::withdrawalCard(w, state.submitting, this, cards_));
        shownItems_ = state.items;
        shownSubmitting_ = state.submitting;
    }
    body_->setCurrentWidget(listView_);
}

void AdminStoreWithdrawalsPage::approve(const StoreWithdrawal &withdrawal) {
    // Stops a second move while one is running, even when the click comes from a button that is
    // still enabled. The flow checks again after its question.
    if (cubit_->state().submitting) return;
    detached(ad::approveFlow(QPointer<AdminStoreWithdrawalsPage>(this), cubit_, withdrawal), "[AdminStoreWithdrawalsPage]");
}

void AdminStoreWithdrawalsPage::markPaid(const StoreWithdrawal &withdrawal) {
    if (cubit_->state().submitting) return;
    // Only the id goes along, unlike in approve, whose question also shows the amount and the
    // store.
    detached(ad::textFlow(QPointer<AdminStoreWithdrawalsPage>(this), cubit_, withdrawal.id, ad::TextMove::paid), "[AdminStoreWithdrawalsPage]");
}

void AdminStoreWithdrawalsPage::reject(const StoreWithdrawal &withdrawal) {
    if (cubit_->state().submitting) return;
    detached(ad::textFlow(QPointer<AdminStoreWithdrawalsPage>(this), cubit_, withdrawal.id, ad::TextMove::reject), "[AdminStoreWithdrawalsPage]");
}

// Opens the prompt and returns at once; the caller waits on the sheet's result. Confirm closes it
// with the trimmed text, which may be empty, and cancel closes it without a value, so textFlow can
// tell the two apart.
ModalSheet *AdminStoreWithdrawalsPage::promptNote(const QString &title, const std::optional<QString> &hint) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("WithdrawalNotePrompt"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto *heading = ad::adminText(title, QStringLiteral("font-size: 20px; font-weight: 700;"), content, QStringLiteral("title"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("noteField"));
    // Marking as paid passes a hint of its own; rejecting passes none and gets the general one.
    field->setPlaceholderText(hint.value_or(i18n(QStringLiteral("wallet.admin.note_hint"))));
    field->setMinimumHeight(40);
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(i18n(QStringLiteral("common.cancel")), content);
    cancel->setObjectName(QStringLiteral("noteCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(cancel);
    auto *confirm = new QPushButton(i18n(QStringLiteral("common.confirm")), content);
    confirm->setObjectName(QStringLiteral("noteConfirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::dialog;
    options.maxWidth = 420;
    // Guarded because the button handlers keep this pointer and the sheet may be gone when one of
    // them runs.
    QPointer<ModalSheet> sheet = ModalSheet::show(this, content, options);
    connect(cancel, &QPushButton::clicked, content, [sheet] { if (sheet) sheet->closeWith(); });
    // `field` is a child of `content`, which is also the context of this connection, so the plain
    // pointer is valid whenever the handler runs.
    connect(confirm, &QPushButton::clicked, content, [sheet, field] { if (sheet) sheet->closeWith(field->text().trimmed()); });
    field->setFocus();
    return sheet;
}

} // namespace wallet
