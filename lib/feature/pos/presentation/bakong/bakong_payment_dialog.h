#pragma once

#include "core/utils/json_value.h"
#include "feature/pos/presentation/bakong/bakong_state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pos {

class BakongCubit;
class CartCubit;
class PaymentCubit;

// The "qr_data" of a sale paid by KHQR: the status check's data with the code's md5, Bakong
// transaction and id filled in.
JsonValue buildBakongSaleQrData(const BakongState &state);

// The content of the KHQR dialog for one state and the actions its status offers.
class BakongPaymentDialogContent final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onCancel;
        std::function<void()> onRetry;
        std::function<void()> onDone;
    };

    explicit BakongPaymentDialogContent(QWidget *parent = nullptr);
    void render(const BakongState &state, Actions actions);

    // "៛ 50,600", "$12.34 USD": the server's amount as given, through the one formatter.
    static QString amountLine(const BakongState &state);
    // The QR image's side for the width the card offers: 28 less, kept within 200 … 260.
    static int qrSide(int availableWidth);

private:
    QVBoxLayout *body_ = nullptr;
    QLabel *title_ = nullptr;
    QToolButton *close_ = nullptr;
    Actions actions_;
    QPointer<QWidget> shown_;
};

// The modal KHQR payment: a code for the cart total, its live status, and the sale recorded
// through the payment holder once the code is paid.
class BakongPaymentDialog {
public:
    // Completes when the dialog has closed. The holders are the selling screen's; the dialog's
    // own BakongCubit is closed when it goes.
    static QCoro::Task<> show(QWidget *context, std::shared_ptr<CartCubit> cart, std::shared_ptr<PaymentCubit> payment,
                              QString shiftId, QString terminalId);

    static constexpr const char *kContentName = "BakongPaymentDialog";
};

} // namespace pos
