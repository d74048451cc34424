#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_data.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QrCodeLabel;
class QScrollArea;
class QVariantAnimation;

namespace pos::customer_display {


// A dashed rule: 6-unit dashes every 10 units, 1 unit thick.
class DashedLine : public QWidget {
    Q_OBJECT
public:
    explicit DashedLine(QColor color, QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

// The framed QR symbol with the red KHQR disc over its centre.
class QrPanel : public QWidget {
    Q_OBJECT
public:
    QrPanel(QString qrString, const QString &amountLine, QWidget *parent = nullptr);
    void setContent(const QString &qrString, const QString &amountLine);
    // Side of the symbol as drawn at the current width.
    int symbolSide() const;
    const QString &qrString() const { return qrString_; }
    const QImage &symbol() const;
    QrCodeLabel *code() const { return code_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The frame's inside, where the symbol stands.
    QRect symbolArea() const;
    void placeSymbol();

    QString qrString_;
    QrCodeLabel *code_;
};

// The KHQR card: red band, amount line, dashed rule, QR panel and the waiting line.
class KhqrCard : public QWidget {
    Q_OBJECT
public:
    KhqrCard(const QString &amountLine, const QString &qrString, QWidget *parent = nullptr);
    void setContent(const QString &amountLine, const QString &qrString);
    QString amountText() const;
    QrPanel *qrPanel() const { return qr_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *amount_;
    QrPanel *qr_;
};

// "Scan to pay", the KHQR card and the Bakong line under it.
class QrPaymentView : public QWidget {
    Q_OBJECT
public:
    explicit QrPaymentView(const CustomerDisplayPaymentData &payment, QWidget *parent = nullptr);
    void setPayment(const CustomerDisplayPaymentData &payment);
    KhqrCard *card() const { return card_; }

private:
    KhqrCard *card_;
};

// The thank-you view: check mark, title, amount and the thank-you pill.
class PaymentSuccess : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSuccess(const CustomerDisplayPaymentData &payment, QWidget *parent = nullptr);
    void setPayment(const CustomerDisplayPaymentData &payment);
    QString amountText() const;
    void finishEntrance();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(double progress);

    QWidget *mark_;
    PopLabel *title_;
    PopLabel *amount_;
    QWidget *pill_;
    QVariantAnimation *entrance_;
    bool started_ = false;
};

// The card over the dimmed page: the KHQR view while a code is shown, the thank-you view once paid.
class PaymentOverlay : public QWidget {
    Q_OBJECT
public:
    PaymentOverlay(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                   QWidget *parent = nullptr);
    // Same status: the content follows in place, without a new entrance.
    void setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings);
    CustomerDisplayPaymentStatus status() const { return payment_.status; }
    QWidget *card() const { return card_; }
    QrPaymentView *qrView() const { return qr_; }
    PaymentSuccess *successView() const { return success_; }
    // Opacity the overlay is drawn with (the screen fades overlays in and out).
    void setFade(double fade);
    double fade() const { return fade_; }
    void finishEntrance();
    bool isEntering() const;
    bool hasCardPicture() const { return !cardPicture_.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeCard();
    void applyEntrance(double progress);

    CustomerDisplayPaymentData payment_;
    QWidget *card_;
    QrPaymentView *qr_ = nullptr;
    PaymentSuccess *success_ = nullptr;
    QVariantAnimation *entrance_;
    double progress_ = 0.0;
    double fade_ = 1.0;
    bool started_ = false;
    WidgetPicture cardPicture_;  // the card as drawn while it scales in or fades out
};

// The cash tender: amount due, cash received and change, or the waiting line.
class CashPaymentView : public QWidget {
    Q_OBJECT
public:
    CashPaymentView(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                    QWidget *parent = nullptr);
    void setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings);

    QString amountDueText() const;
    QString amountDueRielText() const;  // empty when hidden
    QString cashReceivedText() const;   // empty when hidden
    QString changeText() const;         // empty when hidden
    bool showsCashReceived() const;
    bool showsWaitingLine() const;
    // 0 while the change box waits for a positive change, 1 once it has grown.
    double changeBoxScale() const { return changeScale_; }
    bool isChangeBoxGrowing() const;
    void finishAnimations();

private:
    void setChangeScale(double scale);

    QLabel *due_;
    QLabel *dueRiel_;
    QWidget *given_;
    PopLabel *received_;
    QLabel *receivedRiel_;
    QWidget *changeBox_;
    QLabel *change_;
    QLabel *changeRiel_;
    PulsingWaitText *waiting_;
    QVariantAnimation *spring_;
    double changeScale_ = 0.0;
    bool changeGrown_ = false;
};

// The cash view on a card of at most 520 units, centred in the left pane; scrolls when short.
class CashInlinePanel : public QWidget {
    Q_OBJECT
public:
    CashInlinePanel(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                    QWidget *parent = nullptr);
    void setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings);
    CashPaymentView *view() const { return view_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CashPaymentView *view_;
};

} // namespace pos::customer_display
