/*
 * Builds the small shared pieces of the wallet screens: the refresh frame, the amount check, money
 * and time texts, the status chip and the payout code dialog. The amount field and
 * checkWithdrawAmount read text by the same rule, so the message under the field and the verdict
 * on submit agree. A refresh runs detached from the widget that started it, and therefore reaches
 * its guard and controller through QPointers. The chip and the dialog build their texts once in
 * their constructors and do not follow later changes of the data.
 */
#include "feature/wallet/presentation/wallet_widgets.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/state/detached.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "shared/qr_code_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wallet {

namespace wallet_widgets_detail {

// These code points lie in Unicode's private use area, so they give the intended picture only when
// drawn with the icon font.
inline constexpr QChar kHourglassTop{0xEA5B};
inline constexpr QChar kQrCode{0xEF6B};
inline constexpr QChar kCheckCircle{0xE86C};
inline constexpr QChar kCancel{0xE5C9};
inline constexpr QChar kBlock{0xE14B};
inline constexpr QChar kHelpOutline{0xE8FD};

// The caller's style must end with a semicolon, because another declaration is appended straight
// after it.
QLabel *centred(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// Waits for the refresh and then tells the controller how it ended; the awaited value is true on
// failure. The controller comes as a QPointer by value because it can be destroyed while the task
// waits.
QCoro::Task<> reportRefresh(QPointer<EasyRefreshController> controller, QCoro::Task<bool> refreshing) {
    const bool failed = co_await std::move(refreshing);
    // Checked after the wait, not before: the controller may be gone by now, or still exist but be
    // disposed already.
    if (controller && !controller->isDisposed()) controller->refreshEnded(failed, false);
}

} // namespace wallet_widgets_detail

// The refresh callback is stored in the frame, while guard and controller are only watched, so
// this function keeps neither of them alive.
EasyRefresher *walletRefresher(EasyRefreshController *controller, QScrollArea *content, QObject *guard,
                               std::function<QCoro::Task<bool>()> refresh, QWidget *parent) {
    auto *refresher = new EasyRefresher(controller, content, EasyRefresher::Options{.enableRefresh = true, .hasMore = false}, parent);
    const QPointer<QObject> alive(guard);
    const QPointer<EasyRefreshController> reported(controller);
    refresher->setOnRefresh([alive, reported, refresh = std::move(refresh)] {
        // The guard is tested when a pull starts. A refresh already under way is not stopped when
        // the guard goes, so the task must itself keep alive what it uses after its first wait.
        if (alive) detached(wallet_widgets_detail::reportRefresh(reported, refresh()), "[Wallet]");
    });
    return refresher;
}

// One source for the rule, used by the field and by the check; a change here moves both together.
TypedNumberRule withdrawAmountRule() { return TypedNumberRule{}; }

void useWithdrawAmountInput(QLineEdit *edit, QLabel *message) { new NumberInput(edit, withdrawAmountRule(), message); }

// Compares in whole cents so that binary fractions cannot tip the result. With 50.00 available,
// "50.01" gives 5001 against 5000 and exceeds, "50" gives 5000 and passes, and "0.99" gives 99 and
// is invalid.
WithdrawAmount checkWithdrawAmount(const QString &text, double available) {
    const TypedNumber read = readTypedNumber(text, withdrawAmountRule());
    // Text that is no amount leaves with 0 cents and the message; the other results carry the
    // cents read and no message.
    if (read.error) return {WithdrawAmountCheck::invalid, 0, read.error};
    // An empty field has no error and no value, so it counts as 0 and falls to the minimum check
    // below.
    const double amount = read.value.value_or(0.0);
    // Rounds after multiplying instead of cutting: 19.99 * 100 is slightly under 1999 as a double,
    // and a plain cast would give 1998.
    const long long cents = std::llround(MoneyFormatter::roundToCents(amount) * 100.0);
    const long long availableCents = std::llround(MoneyFormatter::roundToCents(available) * 100.0);
    // The minimum comes before the balance: 0.75 asked with 0.50 available is reported as invalid,
    // not as exceeding.
    if (cents < 100) return {WithdrawAmountCheck::invalid, cents, std::nullopt};
    if (cents > availableCents) return {WithdrawAmountCheck::exceedsAvailable, cents, std::nullopt};
    return {WithdrawAmountCheck::ok, cents, std::nullopt};
}

QString walletUsd(double amount) { return MoneyFormatter::formatUsd(amount); }

QString walletTime(const std::optional<QDateTime> &time) {
    if (!time || !time->isValid()) return {};
    // The language is read at each call, so a text made earlier keeps its old month name. The
    // pattern is fixed, so the order of the parts does not change with the language.
    return QLocale(Localization::instance().languageCode()).toString(time->toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

// The match is exact and case-sensitive: "Paid" would take the fallback look. "cancelled" and
// unknown words share their colours and differ only in the icon.
WithdrawalChipStyle WithdrawalStatusChip::style(const QString &status) {
    namespace d = wallet_widgets_detail;
    if (status == QLatin1String("pending")) return {QColor(0xFF, 0xF3, 0xE0), QColor(0xE6, 0x51, 0x00), d::kHourglassTop};
    if (status == QLatin1String("approved")) return {QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), d::kQrCode};
    if (status == QLatin1String("paid")) return {QColor(0xE8, 0xF5, 0xE9), QColor(0x2E, 0x7D, 0x32), d::kCheckCircle};
    if (status == QLatin1String("rejected")) return {QColor(0xFF, 0xEB, 0xEE), QColor(0xC6, 0x28, 0x28), d::kCancel};
    if (status == QLatin1String("cancelled")) return {QColor(0xEC, 0xEF, 0xF1), QColor(0x54, 0x6E, 0x7A), d::kBlock};
    return {QColor(0xEC, 0xEF, 0xF1), QColor(0x54, 0x6E, 0x7A), d::kHelpOutline};
}

WithdrawalStatusChip::WithdrawalStatusChip(QString status, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("withdrawalStatusChip"));
    // A QWidget subclass does not paint a style sheet background without this attribute, and the
    // pill would have no fill.
    setAttribute(Qt::WA_StyledBackground);
    const auto look = style(status);
    // The selector names this widget's object name, which keeps the fill and the rounding off the
    // child labels; the name set above must stay the same as the one here.
    setStyleSheet(QStringLiteral("#withdrawalStatusChip { background: %1; border-radius: 12px; }").arg(look.background.name()));
    // Fixed in both directions, so a layout cannot stretch the pill beyond its content.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(look.icon, look.foreground, 14).pixmap(14, 14));
    row->addWidget(icon);
    // The status word becomes the end of the translation key: "paid" looks up
    // "wallet.withdraw.status.paid". A new status needs its own entry there as well as a look in
    // style().
    label_ = new QLabel(i18n(QStringLiteral("wallet.withdraw.status.") + status), this);
    label_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent;").arg(look.foreground.name()));
    row->addWidget(label_);
}

// Gives the translated name on the label, not the status word passed to the constructor.
QString WithdrawalStatusChip::text() const { return label_->text(); }

WithdrawalQrDialog::WithdrawalQrDialog(StoreWithdrawal withdrawal, QWidget *parent) : QWidget(parent) {
    namespace d = wallet_widgets_detail;
    setObjectName(QStringLiteral("WithdrawalQrDialog"));
    const auto colors = AppColorScheme::light();  // a copy: the theme is a temporary
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = d::centred(i18n(QStringLiteral("wallet.withdraw.qr_title")), QStringLiteral("font-size: 20px; font-weight: 700;"), this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    auto *amount = d::centred(walletUsd(withdrawal.amount),
                              QStringLiteral("font-size: 26px; font-weight: 700; color: %1;").arg(colors.primary.name()), this);
    amount->setObjectName(QStringLiteral("amount"));
    column->addWidget(amount);

    // Scanners need a light border around a QR code; the white panel with its margins gives one
    // whatever lies behind it.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("qrPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#qrPanel { background: white; border-radius: 12px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    auto *code = code_ = new QrCodeLabel(panel);
    code->setObjectName(QStringLiteral("qrCode"));
    // The size is fixed before the code is known, so the dialog keeps its shape with a code, with
    // the text, or with an empty square.
    code->setFixedSize(qrSide, qrSide);
    // The dereference below relies on hasQr() being true only when qrString holds a value.
    if (withdrawal.hasQr()) {
        // A code too long for the largest symbol leaves the square empty.
        code->setCode(*withdrawal.qrString, qrSide, 10, QrErrorCorrection::low);
    } else {
        code->setText(i18n(QStringLiteral("wallet.withdraw.no_qr")));
    }
    panelLayout->addWidget(code, 0, Qt::AlignCenter);
    column->addWidget(panel, 0, Qt::AlignHCenter);

    // An absent and an empty account number are treated alike: the line is left out, so no label
    // stands there without a number.
    if (withdrawal.bakongAccountNumber && !withdrawal.bakongAccountNumber->isEmpty()) {
        auto *account = d::centred(i18n(QStringLiteral("wallet.withdraw.account"), {{QStringLiteral("account"), *withdrawal.bakongAccountNumber}}),
                                   QStringLiteral("font-size: 13px;"), this);
        account->setObjectName(QStringLiteral("account"));
        column->addWidget(account);
    }
    auto *hint = d::centred(i18n(QStringLiteral("wallet.withdraw.qr_hint")),
                            QStringLiteral("font-size: 12px; color: %1;").arg(colors.onSurfaceVariant.name()), this);
    hint->setObjectName(QStringLiteral("hint"));
    column->addWidget(hint);
    auto *close = new QPushButton(i18n(QStringLiteral("common.close")), this);
    close->setObjectName(QStringLiteral("qrClose"));
    close->setProperty("variant", QStringLiteral("filled"));
    close->setCursor(Qt::PointingHandCursor);
    column->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] {
        // The sheet is looked up at the click because none exists yet during construction: open()
        // builds this widget first and then hands it to the sheet. Outside a sheet the button does
        // nothing.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
    });
}

// Asks the label for its symbol each time, so the image is the one on show and not a second
// encoding.
QImage WithdrawalQrDialog::qrImage() const { return code_->symbol(); }

ModalSheet *WithdrawalQrDialog::open(QWidget *context, const StoreWithdrawal &withdrawal) {
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::dialog;
    options.maxWidth = 360;
    // The dialog is made without a parent and passed straight to the sheet. It takes its own copy
    // of the withdrawal, so the caller's may go away once this returns.
    return ModalSheet::show(context, new WithdrawalQrDialog(withdrawal), options);
}

} // namespace wallet
