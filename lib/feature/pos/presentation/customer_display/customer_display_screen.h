#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedWidget;
class QVariantAnimation;

namespace pos {

class CustomerDisplayController;

namespace customer_display {
class CartView;
class CashInlinePanel;
class IdleView;
class PaymentOverlay;
} // namespace customer_display

// The page the customer looks at. It draws one controller and redraws on every change: the
// welcome view, the cart beside the welcome or the cash tender, and the KHQR or thank-you card
// over the dimmed page. It has no controls. A language change builds every view again from the
// controller, at its final frame, wherever the screen is shown (its own window or a page of the
// selling window).
class CustomerDisplayScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDisplayScreen(std::shared_ptr<CustomerDisplayController> controller, QWidget *parent = nullptr);
    ~CustomerDisplayScreen() override;

    const std::shared_ptr<CustomerDisplayController> &controller() const { return controller_; }

    // What is on the page.
    bool showsFullWelcome() const { return !panesShown_; }
    bool showsCashPanel() const;
    customer_display::IdleView *fullWelcome() const { return fullIdle_; }
    customer_display::IdleView *paneWelcome() const { return paneIdle_; }
    customer_display::CartView *cartView() const { return cart_; }
    customer_display::CashInlinePanel *cashPanel() const { return cash_; }
    customer_display::PaymentOverlay *overlay() const { return overlay_; }
    // One line for the display's log: view, left pane, overlay and the amounts they show.
    QString describe() const;

    // Ends every running entrance and fade at its final frame (screenshots).
    void finishAnimations();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildViews();
    void rebuildViews();
    void render();
    void switchMain(bool panes);
    void renderOverlay();
    void dropOverlay(customer_display::PaymentOverlay *overlay);

    std::shared_ptr<CustomerDisplayController> controller_;
    customer_display::IdleView *fullIdle_ = nullptr;
    QWidget *panes_ = nullptr;
    QStackedWidget *left_ = nullptr;
    customer_display::IdleView *paneIdle_ = nullptr;
    customer_display::CashInlinePanel *cash_ = nullptr;
    customer_display::CartView *cart_ = nullptr;
    customer_display::PaymentOverlay *overlay_ = nullptr;
    QList<QPointer<customer_display::PaymentOverlay>> leaving_;
    QVariantAnimation *mainFade_;
    bool panesShown_ = false;
};

} // namespace pos
