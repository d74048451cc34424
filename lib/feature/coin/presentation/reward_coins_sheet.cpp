/*
 * Gives coins to one customer through a sheet with two pages: a form, and a success view with the
 * new balance and the remaining allowance. show() opens the sheet and waits for its result. The
 * send button runs submit(), which checks the fields, awards the coins and either shows the
 * failure on the form or calls buildSuccess(). submitting_ and succeeded_ guard against a second
 * award, one during the call and the other after it. The done button closes the sheet with true,
 * which show() hands to its caller.
 */
#include "feature/coin/presentation/reward_coins_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/coin/domain/coin_repository.h"
#include "shared/coin_icon.h"
#include "shared/coin_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace coin {

namespace reward_coins_sheet_detail {

const QColor kError(0xD3, 0x2F, 0x2F);

// Starts hidden, and a hidden label takes no room in the layout, so the form grows when submit()
// shows the error.
QLabel *fieldError(QWidget *parent, const QString &name) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("textRole", QStringLiteral("fieldError"));
    label->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(kError.name()));
    label->hide();
    return label;
}

// A whole number of the answer, truncated; none when the key is absent or not a number.
std::optional<qint64> answerCount(const JsonValue &answer, const char *key) {
    // The key may be missing without harm: the caller shows "-" for none. The number 12.9 gives 12
    // and -12.9 gives -12, while the text "12" gives none.
    const Json &json = *answer;
    if (!json.is_object()) return std::nullopt;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    // Integers are read directly, since going through a double would lose digits above 2^53.
    if (found->is_number_integer()) return found->get<qint64>();
    return qint64(std::trunc(found->get<double>()));
}

// A missing value shows as "-", which keeps "not told" apart from a real 0. The name serves as
// object name and as style selector, so the rule reaches this frame and not the labels in it,
// which are QFrames too.
QWidget *allowancePill(const QString &label, std::optional<qint64> value, const QString &name, QWidget *parent) {
    auto *pill = new QFrame(parent);
    pill->setObjectName(name);
    pill->setStyleSheet(QStringLiteral("QFrame#%1{background:#F5F5F5;border-radius:12px;}").arg(name));
    auto *layout = new QVBoxLayout(pill);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    auto *number = new QLabel(value ? QString::number(*value) : QStringLiteral("-"), pill);
    number->setObjectName(QStringLiteral("coinAllowanceValue"));
    number->setAlignment(Qt::AlignCenter);
    number->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
    layout->addWidget(number);
    auto *caption = new QLabel(label, pill);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("font-size:11px;color:#757575;"));
    layout->addWidget(caption);
    return pill;
}

} // namespace reward_coins_sheet_detail

using namespace reward_coins_sheet_detail;

// The stack starts with the form as its single page, which makes it the current one. The success
// page is added when there is something to show on it.
RewardCoinsSheet::RewardCoinsSheet(std::shared_ptr<CoinRepository> repository, QString customerId,
                                   std::optional<QString> customerName, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), customerId_(std::move(customerId)),
      customerName_(std::move(customerName)) {
    setObjectName(QStringLiteral("RewardCoinsSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(buildForm());
    layout->addWidget(stack_);
}

// Called once, by the constructor. The form is made without a parent and passes to the stack when
// it is added there. It sets the field, error, banner and button members that submit() relies on.
QWidget *RewardCoinsSheet::buildForm() {
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("coinRewardForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new CoinIcon(24, form));
    auto *title = new QLabel(i18n(QStringLiteral("coin.seller.rewards.sheet_title")), form);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setStyleSheet(QStringLiteral("font-weight:700;"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    if (customerName_ && !customerName_->isEmpty()) {
        auto *name = new QLabel(*customerName_, form);
        name->setObjectName(QStringLiteral("coinRewardCustomer"));
        name->setStyleSheet(QStringLiteral("color:#757575;"));
        layout->addWidget(name);
    }
    layout->addWidget(new QLabel(i18n(QStringLiteral("coin.seller.rewards.coins")), form));
    coins_ = new QLineEdit(form);
    coins_->setObjectName(QStringLiteral("coinRewardCoins"));
    // This is a hint for on-screen keyboards and does not stop other input, so submit() still has
    // to check the text.
    coins_->setInputMethodHints(Qt::ImhDigitsOnly);
    coins_->addAction(QIcon(CoinIcon::pixmap(18, devicePixelRatioF())), QLineEdit::LeadingPosition);
    layout->addWidget(coins_);
    coinsError_ = fieldError(form, QStringLiteral("coinRewardCoinsError"));
    layout->addWidget(coinsError_);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const char *key : {"coin.seller.rewards.preset_birthday", "coin.seller.rewards.preset_review",
                            "coin.seller.rewards.preset_loyal"}) {
        auto *chip = new QPushButton(i18n(QString::fromLatin1(key)), form);
        chip->setObjectName(QStringLiteral("coinRewardPreset"));
        chip->setProperty("variant", QStringLiteral("chip"));
        // reason_ is created further down, but the lambda reads the member when the chip is
        // clicked, and by then it is set. A preset replaces whatever was typed, and it is the
        // translated text on the chip that gets sent.
        connect(chip, &QPushButton::clicked, this, [this, chip] { reason_->setText(chip->text()); });
        presets_ << chip;
        chips->addWidget(chip);
    }
    chips->addStretch();
    layout->addLayout(chips);
    layout->addWidget(new QLabel(i18n(QStringLiteral("coin.seller.rewards.reason")), form));
    reason_ = new QLineEdit(form);
    reason_->setObjectName(QStringLiteral("coinRewardReason"));
    layout->addWidget(reason_);
    reasonError_ = fieldError(form, QStringLiteral("coinRewardReasonError"));
    layout->addWidget(reasonError_);
    // Holds a failure of the call itself; mistakes in a field show under that field instead.
    banner_ = new QLabel(form);
    banner_->setObjectName(QStringLiteral("coinRewardBanner"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("background:#FDECEA;color:%1;border-radius:8px;padding:10px;").arg(kError.name()));
    banner_->hide();
    layout->addWidget(banner_);
    send_ = new QPushButton(i18n(QStringLiteral("coin.seller.rewards.send")), form);
    send_->setObjectName(QStringLiteral("coinRewardSend"));
    send_->setProperty("variant", QStringLiteral("filled"));
    connect(send_, &QPushButton::clicked, this, [this] { detached(submit(), "[RewardCoinsSheet]"); });
    layout->addWidget(send_);
    // The form has no parent yet at this point, so the focus is asked for on the next turn of the
    // event loop. The field may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, coins_, [field = QPointer<QLineEdit>(coins_)] {
        if (field) field->setFocus();
    });
    return form;
}

// Checks, sends once, then goes to one of two ends: the form with a banner, or the success page.
// The guard comes first, so a further call while one is running, or after one succeeded, does
// nothing.
QCoro::Task<> RewardCoinsSheet::submit() {
    if (submitting_ || succeeded_) co_return;
    QPointer<RewardCoinsSheet> self(this);
    const auto typed = typedCoinCount(coins_->text());
    // Text that gives no count becomes 0 and fails just like a typed 0; the smallest reward is 1.
    const qint64 coins = typed.value_or(0);
    const QString reason = reason_->text().trimmed();
    const bool coinsValid = coins >= 1;
    // Both errors are set on each press, before the return, so two mistakes show together and a
    // corrected one disappears.
    coinsError_->setText(i18n(QStringLiteral("coin.seller.rewards.coins_invalid")));
    coinsError_->setVisible(!coinsValid);
    reasonError_->setText(i18n(QStringLiteral("coin.seller.rewards.reason_required")));
    reasonError_->setVisible(reason.isEmpty());
    if (!coinsValid || reason.isEmpty()) co_return;
    // Set before the wait, since a second click can only arrive while this coroutine is suspended.
    // The banner of an earlier try goes as well.
    submitting_ = true;
    banner_->hide();
    send_->setEnabled(false);
    send_->setText(QStringLiteral("…"));
    // Keeps the repository alive until the call ends, even if the sheet is closed meanwhile.
    const auto repository = repository_;
    std::optional<JsonValue> answer;
    QString failure;
    try {
        answer = co_await repository->awardReward(customerId_, coins, reason);
    } catch (...) {
        // answer stays empty when the call throws, and that, not the text in failure, is what
        // decides below.
        failure = errorMessage(std::current_exception());
    }
    // Closing the sheet during the call deletes nothing already sent; it just means there is no
    // view left to update.
    if (!self) co_return;
    submitting_ = false;
    // The button works again and the fields keep their text, so the seller can retry without
    // typing anew.
    if (!answer) {
        send_->setEnabled(true);
        send_->setText(i18n(QStringLiteral("coin.seller.rewards.send")));
        banner_->setText(failure);
        banner_->show();
        co_return;
    }
    // The reward went through, whatever the answer left out: the success view, never a second send.
    buildSuccess(answerCount(*answer, "customer_new_balance"), answerCount(*answer, "remaining_today"),
                 answerCount(*answer, "remaining_week"));
}

// Any of the three numbers may be none and is then shown as "-". The form stays in the stack
// behind this page, and succeeded_ makes its submit() do nothing.
void RewardCoinsSheet::buildSuccess(std::optional<qint64> balance, std::optional<qint64> today, std::optional<qint64> week) {
    succeeded_ = true;
    success_ = new QWidget;
    success_->setObjectName(QStringLiteral("coinRewardSuccess"));
    auto *layout = new QVBoxLayout(success_);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(12);
    auto *badge = new QLabel(success_);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 32 on a label of 64 by 64 draws a full circle.
    badge->setStyleSheet(QStringLiteral("background:#2E7D32;border-radius:32px;"));
    badge->setPixmap(materialGlyphIcon(QChar(0xE5CA), Qt::white, 36).pixmap(36, 36));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto *done = new QLabel(i18n(QStringLiteral("coin.customer_coins.reward_done")), success_);
    done->setObjectName(QStringLiteral("coinRewardDone"));
    done->setAlignment(Qt::AlignCenter);
    done->setWordWrap(true);
    done->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;"));
    layout->addWidget(done);
    auto *newBalance = new CoinLabel(
        i18n(QStringLiteral("coin.customer_coins.new_balance"),
             {{QStringLiteral("coins"), balance ? QString::number(*balance) : QStringLiteral("-")}}),
        18, success_);
    newBalance->setObjectName(QStringLiteral("coinRewardNewBalance"));
    layout->addWidget(newBalance, 0, Qt::AlignHCenter);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(10);
    // Both pills have stretch 1, so they share the width evenly whatever their captions.
    pills->addWidget(allowancePill(i18n(QStringLiteral("coin.customer_coins.remaining_today")), today,
                                   QStringLiteral("coinRemainingToday"), success_), 1);
    pills->addWidget(allowancePill(i18n(QStringLiteral("coin.customer_coins.remaining_week")), week,
                                   QStringLiteral("coinRemainingWeek"), success_), 1);
    layout->addLayout(pills);
    done_ = new QPushButton(i18n(QStringLiteral("common.done")), success_);
    done_->setObjectName(QStringLiteral("coinRewardDoneButton"));
    done_->setProperty("variant", QStringLiteral("filled"));
    // The sheet is looked up at the click, because this widget is built before it is placed in
    // one. Outside a sheet the button does nothing.
    connect(done_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
    });
    layout->addWidget(done_);
    stack_->addWidget(success_);
    // Adding a page does not switch to it while another is current, so the switch is made
    // explicitly.
    stack_->setCurrentWidget(success_);
}

// The id and name are taken by value, so they live in the coroutine however long the caller's own
// strings last. Without a context or a registered repository it returns false and opens nothing.
QCoro::Task<bool> RewardCoinsSheet::show(QWidget *context, QString customerId, std::optional<QString> customerName) {
    if (!context || !sl.isRegistered<CoinRepository>()) co_return false;
    auto *content = new RewardCoinsSheet(sl.get<CoinRepository>(), std::move(customerId), std::move(customerName));
    // Held through a QPointer because the sheet belongs to the widget tree and not to this
    // coroutine.
    QPointer<ModalSheet> sheet =
        ModalSheet::show(context, content, {.kind = ModalSheet::Kind::bottomSheet, .showDragHandle = true, .scrollControlled = true});
    if (!sheet) co_return false;
    const QVariant result = co_await sheet->result();
    // An invalid result counts as false; the done button is what closes the sheet with true.
    co_return result.isValid() && result.toBool();
}

} // namespace coin

#include "moc_reward_coins_sheet.cpp"
