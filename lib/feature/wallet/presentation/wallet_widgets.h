#pragma once

#include "core/utils/typed_number.h"
#include "feature/wallet/domain/entities/wallet_entities.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class ModalSheet;
class QScrollArea;
class QLabel;
class QLineEdit;
class QrCodeLabel;

namespace wallet {

// How the amount field reads what is typed: dollars to the cent, no minus. Nothing typed is
// dropped; text that is no amount shows its message in `message`.
TypedNumberRule withdrawAmountRule();
void useWithdrawAmountInput(QLineEdit *edit, QLabel *message);

// The checks of a withdrawal request, in whole cents: below $1 first, then above what is available.
enum class WithdrawAmountCheck { ok, invalid, exceedsAvailable };
struct WithdrawAmount {
    WithdrawAmountCheck check = WithdrawAmountCheck::invalid;
    long long cents = 0;  // the amount read, to the cent
    std::optional<QString> error;  // why the text is no amount at all
};
// `text` read by the amount rule (empty is 0; text that is no amount is invalid with its
// message), against `available` dollars.
WithdrawAmount checkWithdrawAmount(const QString &text, double available);

// "$1,234.50" for dollars.
QString walletUsd(double amount);
// "Mar 5, 2025 14:30" on the local clock, month names of the interface language; empty for none.
QString walletTime(const std::optional<QDateTime> &time);

// A pull-to-refresh frame around `content` whose refresh runs `refresh` (answering whether it
// failed) while `guard` lives.
EasyRefresher *walletRefresher(EasyRefreshController *controller, QScrollArea *content, QObject *guard,
                               std::function<QCoro::Task<bool>()> refresh, QWidget *parent);

// How a status chip looks; any status outside the five gets the grey question mark.
struct WithdrawalChipStyle {
    QColor background;
    QColor foreground;
    QChar icon;
    bool operator==(const WithdrawalChipStyle &) const = default;
};

// A small pill with the status's icon and its translated name.
class WithdrawalStatusChip final : public QWidget {
    Q_OBJECT
public:
    explicit WithdrawalStatusChip(QString status, QWidget *parent = nullptr);
    static WithdrawalChipStyle style(const QString &status);
    QString text() const;

private:
    QLabel *label_ = nullptr;
};

// The payout code of an approved withdrawal: title, amount, a 240 px QR at level L (or the
// "no code" text), the account, a hint and the close button.
class WithdrawalQrDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int qrSide = 240;

    explicit WithdrawalQrDialog(StoreWithdrawal withdrawal, QWidget *parent = nullptr);
    // Opens it as a modal dialog over the window of `context`.
    static ModalSheet *open(QWidget *context, const StoreWithdrawal &withdrawal);
    // The drawn code; null when there is none or it could not be encoded.
    QImage qrImage() const;

private:
    QrCodeLabel *code_ = nullptr;
};

} // namespace wallet
