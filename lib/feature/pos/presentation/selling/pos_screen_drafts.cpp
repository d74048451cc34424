/*
 * Moves a sale between the cart and the parked sales, in both directions. Parking hands over the
 * cart together with its cashier, shift, till and what is known of its charge; taking back loads
 * the cart first, then hands the charge to the payment holder, and then marks the draft as active.
 * The screen can go while one of these coroutines waits, so they keep their own copies of the
 * holders they use afterwards and check a QPointer before touching a member.
 */
#include "feature/pos/presentation/selling/pos_screen.h"

#include "core/i18n/i18n.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/history/draft_sale_page.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_screen_parts.h"

#include <numeric>

// Parked sales: parked by hand or when the screen goes with a sale in the cart, and taken back.

namespace pos {

namespace {

// The word comes on the window's next turn: the screen may be going with its whole window, and
// then nothing is told (a call queued to an object that goes is dropped with it).
void tellLater(const QPointer<QWidget> &window, AppMessageType type, QString text) {
    if (!window) return;
    QMetaObject::invokeMethod(
        window.data(), [window, type, text] { AppMessage::show(window, text, QString(), type); }, Qt::QueuedConnection);
}

// Takes its arguments by value because it can outlast the screen that started it: the coroutine
// keeps its own copies, where references to the screen's members would dangle.
QCoro::Task<> parkAndTell(std::shared_ptr<DraftSaleCubit> drafts, CartState cart, DraftSaleCubit::Parker parker,
                          PosParkedCharge charge, std::shared_ptr<Preferences> preferences, QPointer<QWidget> window) {
    // Count and amount are worked out first, since the cart is moved away below. The count adds up
    // quantities: lines of 2 and 3 give 5. The qint64 start value keeps the sum in 64 bits.
    const qint64 count = std::accumulate(cart.items.cbegin(), cart.items.cend(), qint64(0),
                                         [](qint64 sum, const PosCartItemEntity &line) { return sum + line.qty; });
    const QString amount = MoneyFormatter::formatUsd(cart.total);
    auto parking = drafts->parkLeftSale(std::move(cart), std::move(parker), std::move(charge), std::move(preferences));
    const QString id = co_await std::move(parking);
    // An empty id means that the parking failed; the reason is then read from the drafts holder,
    // which this coroutine's own pointer keeps alive.
    if (id.isEmpty()) {
        tellLater(window, AppMessageType::error,
                  i18n(QStringLiteral("pos.drafts.park_failed"),
                       {{QStringLiteral("reason"), drafts->state().errorMessage.value_or(QString())}}));
        co_return;
    }
    tellLater(window, AppMessageType::info,
              i18n(QStringLiteral("pos.drafts.parked_on_leave"), {{QStringLiteral("count"), count}, {QStringLiteral("amount"), amount}}));
}

} // namespace

// Parked with what is known of its charge, before the holders close: a charge still under way, or
// one whose answer never came, goes with the parked sale, and its resumed charge repeats it.
void PosScreen::parkLeftSale() {
    if (cart_->state().items.isEmpty()) return;
    // The screen's own listeners have nothing left to draw.
    QObject::disconnect(drafts_.get(), nullptr, this, nullptr);
    // The cart, the parker and the charge are read now, while the holders still stand. The message
    // goes to the window because the screen itself is leaving.
    detached(parkAndTell(drafts_, cart_->state(), parker(), payment_->parkedCharge(cart_->state()), preferences_,
                         watchedWindow_),
             "[PosScreen]");
}

// An empty shift or till id becomes no value, so "" is not stored as if it were an id. Without a
// signed-in user the cashier id is missing, but the name is still filled by cashierDisplayName.
DraftSaleCubit::Parker PosScreen::parker() const {
    auto nonEmpty = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    const auto user = auth_->currentUser();
    const auto &shift = auth_->posShift();
    return {.cashierId = user ? std::optional<QString>(user->id) : std::nullopt,
            .cashierName = cashierDisplayName(user),
            .shiftId = shift ? nonEmpty(shift->id) : std::nullopt,
            .terminalId = shift ? nonEmpty(shift->terminalId) : std::nullopt};
}

void PosScreen::offerLeftSale() {
    // Without preferences there is nowhere to look for a left sale, so nothing is offered.
    if (!preferences_) return;
    if (auto left = drafts_->takeLeftSale(*preferences_, cart_->state())) detached(askToResume(std::move(*left)), "[PosScreen]");
}

QCoro::Task<> PosScreen::askToResume(PosDraftSaleModel draft) {
    QPointer<PosScreen> self(this);
    // This copy keeps the cart holder alive while the question is open, even if the screen goes.
    auto cart = cart_;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("ResumeLeftSaleDialog"),
               .title = screen_parts::dialogText(QStringLiteral("pos.drafts.resume_left_title")),
               .message = screen_parts::dialogText(QStringLiteral("pos.drafts.resume_left_body"),
                                                   {{QStringLiteral("count"), draft.itemCount()},
                                                    {QStringLiteral("amount"), MoneyFormatter::formatUsd(draft.total)}}),
               .cancelText = i18n(QStringLiteral("pos.drafts.resume_left_later")),
               .confirmText = i18n(QStringLiteral("pos.drafts.resume_left_resume")),
               .cancelName = QStringLiteral("resumeLeftLater"),
               .confirmName = QStringLiteral("resumeLeftResume"),
               .confirmColor = palette().color(QPalette::Highlight),
               .onConfirmColor = Qt::white});
    if (!dialog) co_return;
    screen_parts::translateButtons(dialog, {{"resumeLeftLater", "pos.drafts.resume_left_later"},
                                            {"resumeLeftResume", "pos.drafts.resume_left_resume"}});
    auto answering = dialog->result();
    const QVariant answer = co_await std::move(answering);
    // Later: it waits in the parked sales like any other.
    if (!self || !(answer.isValid() && answer.toBool()) || !cart->state().items.isEmpty()) co_return;
    co_await cart->loadFromDraft(draft);
    if (!self) co_return;
    payment_->resumeParked(draft.id, draft.charge);
    // Must be set before the badge is drawn, which leaves the active draft out: with 3 parked
    // sales the badge goes to 2.
    activeDraftId_ = draft.id;
    renderDraftBadge();
    AppMessage::success(this, i18n(QStringLiteral("pos.drafts.loaded")));
}

QCoro::Task<> PosScreen::saveDraftManually() {
    QPointer<PosScreen> self(this);
    // A copy, so that the saved lines and the charge looked up for them belong to the same moment.
    const CartState cart = cart_->state();
    if (cart.items.isEmpty()) {
        AppMessage::warning(this, i18n(QStringLiteral("pos.drafts.empty_to_save")));
        co_return;
    }
    auto drafts = drafts_;
    auto cartHolder = cart_;
    // The binding goes by position, not by name. Reordering the fields of Parker would swap shift
    // and till here without an error, as both have the same type.
    auto [cashierId, cashierName, shiftId, terminalId] = parker();
    auto saving = drafts->saveDraft(cart, std::move(cashierId), std::move(cashierName), std::move(shiftId),
                                    std::move(terminalId), std::nullopt, payment_->parkedCharge(cart));
    const QString id = co_await std::move(saving);
    // Saving failed: the cart and the active draft stay as they were, so the sale is not lost.
    if (id.isEmpty()) co_return;
    // Reset before the badge is redrawn, so a draft that had been in the cart counts as waiting
    // again.
    if (self) activeDraftId_.reset();
    // Goes through the local pointer, since cart_ cannot be read once the screen is gone.
    cartHolder->clearCart();
    if (self) renderDraftBadge();
    if (self) AppMessage::success(this, i18n(QStringLiteral("pos.drafts.saved")));
}

QCoro::Task<> PosScreen::openDrafts() {
    QPointer<PosScreen> self(this);
    auto cart = cart_;
    auto choosing = DraftSalePage::show(this, drafts_);
    const std::optional<PosDraftSaleModel> chosen = co_await std::move(choosing);
    // Nothing chosen leaves the cart, the payment and the active draft untouched.
    if (!chosen || !self) co_return;
    co_await cart->loadFromDraft(*chosen);
    // Checked again because the load is a second wait in which the screen can go; the lines below
    // use its members.
    if (!self) co_return;
    payment_->resumeParked(chosen->id, chosen->charge);
    activeDraftId_ = chosen->id;
    renderDraftBadge();
    AppMessage::success(this, i18n(QStringLiteral("pos.drafts.loaded")));
}

} // namespace pos
