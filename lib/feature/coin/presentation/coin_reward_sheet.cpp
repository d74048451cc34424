/*
 * Asks for a customer, a number of coins and a reason, and hands them back as one checked request.
 * The send button calls request(), which validates the fields, and closes the sheet with three
 * strings; show() awaits that list and rebuilds the request from it. The order of the strings is a
 * contract between the button and show(). No reward is sent from here: that is left to the caller
 * of show().
 */
#include "feature/coin/presentation/coin_reward_sheet.h"

#include "core/i18n/i18n.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "shared/coin_responsive.h"
#include "shared/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace coin {

namespace coin_reward_sheet_detail {

QString t(const char *key) { return i18n(QString::fromLatin1(key)); }

// `number` affects only the keyboard; `check` decides what is accepted and supplies the message.
CustomTextField *field(const char *labelKey, bool number, std::function<std::optional<QString>(const QString &)> check,
                       QWidget *parent) {
    CustomTextFieldOptions options;
    options.label = t(labelKey);
    options.keyboardKind = number ? TextInputKind::number : TextInputKind::text;
    options.validator = std::move(check);
    return new CustomTextField(options, parent);
}

// The one rule for a coin count, shared by the field's check, request() and show(): "5" gives 5,
// while "0" and text that is no count give none.
std::optional<qint64> positiveWhole(const QString &text) {
    const auto value = typedCoinCount(text);
    return value && *value > 0 ? value : std::nullopt;
}

} // namespace coin_reward_sheet_detail

namespace crs = coin_reward_sheet_detail;

CoinRewardSheet::CoinRewardSheet(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coinRewardSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(14);
    auto *title = new QLabel(crs::t("coin.seller.rewards.sheet_title"), this);
    QFont big = title->font();
    big.setPixelSize(22);
    big.setBold(true);
    title->setFont(big);
    title->setWordWrap(true);
    column->addWidget(title);

    // The length is taken after trimming, so spaces around a pasted id do not count; request()
    // trims the same way.
    customer_ = crs::field("coin.seller.rewards.customer_id", false, [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().size() != 24) return crs::t("coin.seller.rewards.customer_id_invalid");
        return std::nullopt;
    }, this);
    coins_ = crs::field("coin.seller.rewards.coins", true, [](const QString &text) -> std::optional<QString> {
        if (!crs::positiveWhole(text)) return crs::t("coin.seller.rewards.coins_invalid");
        return std::nullopt;
    }, this);
    // Created before the presets, whose click handlers write into it, but added to the layout
    // after them, so it appears below the chips.
    reason_ = crs::field("coin.seller.rewards.reason", false, [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return crs::t("coin.seller.rewards.reason_required");
        return std::nullopt;
    }, this);
    column->addWidget(customer_);
    column->addWidget(coins_);

    // The presets wrap onto a further line rather than cut their texts in a narrow sheet.
    auto *chipBox = new QWidget(this);
    auto *chips = new WrapLayout(8, 8, chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const char *key : {"coin.seller.rewards.preset_birthday", "coin.seller.rewards.preset_review", "coin.seller.rewards.preset_loyal"}) {
        auto *chip = new QPushButton(crs::t(key), this);
        chip->setObjectName(QStringLiteral("coinRewardPreset"));
        chip->setCursor(Qt::PointingHandCursor);
        // The shared chip face, as the same sheet opened from an order shows it.
        chip->setProperty("variant", QStringLiteral("chip"));
        // The handler keeps its own copy of the translated label. A click replaces the whole
        // reason with it, and the user can still edit the text before sending.
        const QString text = chip->text();
        connect(chip, &QPushButton::clicked, this, [this, text] { reason_->setText(text); });
        presets_ << chip;
        chips->addWidget(chip);
    }
    column->addWidget(chipBox);
    column->addWidget(reason_);

    send_ = new QPushButton(crs::t("coin.seller.rewards.send"), this);
    send_->setObjectName(QStringLiteral("coinRewardSend"));
    send_->setMinimumHeight(44);
    send_->setCursor(Qt::PointingHandCursor);
    send_->setStyleSheet(QStringLiteral("QPushButton{background:#F59E0B;color:white;border:none;border-radius:22px;font-weight:600;}"));
    // When a field is refused the sheet stays open with the messages showing.
    connect(send_, &QPushButton::clicked, this, [this] {
        const auto sent = request();
        if (!sent) return;
        if (auto *sheet = ModalSheet::of(this))
            sheet->closeWith(QStringList{sent->customerId, QString::number(sent->coins), sent->reason});
    });
    column->addWidget(send_);
}

// All three checks run before the results are combined, so each refused field shows its message in
// one go.
std::optional<CoinRewardRequest> CoinRewardSheet::request() {
    const bool customerOk = customer_->validate();
    const bool coinsOk = coins_->validate();
    const bool reasonOk = reason_->validate();
    if (!customerOk || !coinsOk || !reasonOk) return std::nullopt;
    // The dereference relies on the coins check having just accepted the same text through
    // positiveWhole().
    return CoinRewardRequest{customer_->text().trimmed(), *crs::positiveWhole(coins_->text()), reason_->text().trimmed()};
}

QCoro::Task<std::optional<CoinRewardRequest>> CoinRewardSheet::show(QWidget *context) {
    const bool dialog = CoinResponsive::useDialogSurface(CoinResponsive::windowWidth(context));
    ModalSheet::Options options;
    // A dialog is capped at 480 pixels. The other branch sets no kind and so keeps the default of
    // ModalSheet::Options.
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 480;
    } else {
        options.scrollControlled = true;
        options.showDragHandle = true;
    }
    QPointer<ModalSheet> sheet = ModalSheet::show(context, new CoinRewardSheet, options);
    const QVariant result = co_await sheet->result();
    // An invalid result, from a sheet left without sending, converts to an empty list; that or any
    // size other than 3 gives none, which also protects the at() calls below.
    const QStringList parts = result.toStringList();
    if (!result.isValid() || parts.size() != 3) co_return std::nullopt;
    // The count crossed the sheet as text, so it is read back by the same rule: 250 was sent as
    // "250" and becomes 250 again.
    const auto coins = crs::positiveWhole(parts.at(1));
    if (!coins) co_return std::nullopt;
    co_return CoinRewardRequest{parts.at(0), *coins, parts.at(2)};
}

} // namespace coin
