#pragma once

#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/domain/pos_shift_entity.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class AuthService;
class Preferences;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace auth {
struct User;
}

namespace pos {

class CartCubit;
class CartItemRow;
class CurrencyCubit;
class CustomerCubit;
class OrderSummary;
class PaymentCubit;
class PaymentMethodSelector;
class PosProductCubit;
class PosProductPanel;
class PosTopBar;
class PrinterCubit;
class ReceiptNotice;
class ShiftReportCubit;
struct PaymentState;
struct CartState;

// The cashier's selling screen: products beside the cart in a wide window, two pages in a narrow
// one. It makes the holders of one sale for itself and closes them when it goes; a sale left in
// the cart then is parked, and offered back the next time the counter opens.
class PosScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 700;
    static constexpr std::chrono::milliseconds kDisplayClearDelay{800};

    struct Options {
        std::shared_ptr<DisplayClock> clock;  // the display clear after a sale; the system's when empty
        std::chrono::milliseconds drawerBound{1000};
        std::chrono::milliseconds receiptBound{2000};
    };

    // Builds nothing until it is first shown.
    explicit PosScreen(QWidget *parent = nullptr);
    PosScreen(Options options, QWidget *parent);
    ~PosScreen() override;

    // The holders of this screen.
    const std::shared_ptr<PosProductCubit> &products() const { return products_; }
    const std::shared_ptr<CartCubit> &cart() const { return cart_; }
    const std::shared_ptr<PaymentCubit> &payment() const { return payment_; }
    const std::shared_ptr<PrinterCubit> &printer() const { return printer_; }
    const std::shared_ptr<DraftSaleCubit> &drafts() const { return drafts_; }
    const std::shared_ptr<CurrencyCubit> &currency() const { return currency_; }
    const std::shared_ptr<CustomerCubit> &customers() const { return customers_; }

    PosTopBar *topBar() const { return topBar_; }
    ReceiptNotice *receiptNotice() const { return receiptNotice_; }
    PosProductPanel *productPanel() const { return productPanel_; }
    QWidget *cartPanel() const { return cartPanel_; }
    QPushButton *chargeButton() const { return charge_; }
    // What the failed last charge said, on the payment panel.
    QLabel *chargeOutcome() const { return chargeOutcome_; }
    bool isWideLayout() const { return wide_; }
    int mobilePage() const { return mobilePage_; }
    void setMobilePage(int page);
    QString navBadgeText() const;
    QString draftBadgeText() const;
    const std::optional<PosShiftEntity> &shiftCopy() const { return shift_; }
    const std::optional<QString> &lastCompletedSaleId() const { return lastSaleId_; }
    const std::optional<QString> &activeDraftId() const { return activeDraftId_; }

    // The sale flows, as the screen's controls run them.
    void handleProductTap(const PosProductEntity &product);
    // The narrow layout's scan button: the camera's code goes to the cart as a typed one does.
    QCoro::Task<> openMobileScanner();
    void changeQuantity(qsizetype index, qint64 qty);
    QCoro::Task<> chargeAction(bool qr);
    QCoro::Task<> saveDraftManually();
    QCoro::Task<> openDrafts();
    // The grid's long press: records received stock, then reloads the grid.
    QCoro::Task<> stockInAction(PosProductEntity product);
    void openCustomerDisplay();
    // What a payment success does; each sale is handled once.
    QCoro::Task<> onPaymentSuccess(PaymentState state);

    static bool isWideFor(int windowWidth) { return windowWidth >= kWideFrom; }
    static int cartPanelWidthFor(int windowWidth);
    // The count on a badge: none for 0, "99+" (cap 99) or "9+" (cap 9) above the cap.
    static QString countBadge(qsizetype count, int cap);
    static QString cashierDisplayName(const std::optional<auth::User> &user);

Q_SIGNALS:
    // The drawer and receipt of a sale are done with (or given up on).
    void postPaymentFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void startUp();
    void buildCartPanel();
    void relayout();
    void renderCartLines();
    void renderCustomer();
    void renderCharge();
    void renderDraftBadge();
    void renderTopBar();
    void tenderToDisplay();
    QCoro::Task<> postPaymentAutomation(PaymentState state, CartState receiptCart);
    // An earlier attempt may have gone through: the cashier is told to check the sales history
    // and confirms before another attempt goes out.
    QCoro::Task<> askAboutUnsettledAttempt();
    std::optional<std::pair<QString, QString>> resolveOpenShift() const;
    void openSaleHistory();
    QCoro::Task<> openCloseShift();
    void openSettings();
    void openCurrency();
    int windowWidth() const;
    // The screen goes with a sale in the cart: it is parked, and the cashier is told.
    void parkLeftSale();
    // The cashier, shift and till a sale parked now belongs to.
    DraftSaleCubit::Parker parker() const;
    // The sale parked when the counter was last left, offered back once it opens again.
    void offerLeftSale();
    QCoro::Task<> askToResume(PosDraftSaleModel draft);

    Options options_;
    std::shared_ptr<PosProductCubit> products_;
    std::shared_ptr<CartCubit> cart_;
    std::shared_ptr<PaymentCubit> payment_;
    std::shared_ptr<PrinterCubit> printer_;
    std::shared_ptr<DraftSaleCubit> drafts_;
    std::shared_ptr<CurrencyCubit> currency_;
    std::shared_ptr<ShiftReportCubit> shiftReport_;
    std::shared_ptr<CustomerCubit> customers_;
    // Kept for the parking when the screen goes, which may be after the locator was emptied.
    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<Preferences> preferences_;

    std::optional<PosShiftEntity> shift_;
    std::optional<QString> activeDraftId_;
    std::optional<QString> lastSaleId_;
    bool started_ = false;
    bool wide_ = true;
    int mobilePage_ = 0;
    int laidOutWidth_ = -1;

    PosTopBar *topBar_ = nullptr;
    ReceiptNotice *receiptNotice_ = nullptr;
    PosProductPanel *productPanel_ = nullptr;
    QFrame *divider_ = nullptr;
    QWidget *cartPanel_ = nullptr;
    QWidget *navBar_ = nullptr;
    QPushButton *navProducts_ = nullptr;
    QPushButton *navCart_ = nullptr;
    QLabel *navBadge_ = nullptr;
    QToolButton *scanButton_ = nullptr;
    QWidget *customerRow_ = nullptr;
    QPushButton *draftOpen_ = nullptr;
    QLabel *draftBadge_ = nullptr;
    QScrollArea *linesArea_ = nullptr;
    QVBoxLayout *lines_ = nullptr;
    QLabel *emptyCart_ = nullptr;
    QList<CartItemRow *> rows_;
    OrderSummary *summary_ = nullptr;
    PaymentMethodSelector *tender_ = nullptr;
    QLabel *chargeOutcome_ = nullptr;
    QPushButton *charge_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};

} // namespace pos
