#pragma once

#include "feature/order/domain/entities/sale_order_entity.h"

#include <QColor>
#include <QFrame>
#include <QStringList>

#include <optional>

class QVBoxLayout;
class QStackedWidget;

namespace order {

// "mobile_app" → "Mobile App": "_" becomes a blank and every piece gets a capital first letter.
QString formatOrderSource(const QString &text);
QString paymentStatusLabel(PaymentStatus status);
// The fixed names of the known methods, else the source form of the text; "" when absent.
QString paymentMethodLabel(const std::optional<QString> &method);

// The white rounded card with an icon and a title that every detail card uses.
class DetailSectionCard : public QFrame {
    Q_OBJECT
public:
    DetailSectionCard(const QString &title, QChar icon, QWidget *parent = nullptr);

    // A label/value row; `multiLine` aligns both at their tops.
    QWidget *addRow(const QString &label, const QString &value, bool emphasis = false, bool multiLine = false,
                    std::optional<QColor> color = std::nullopt);
    // A row whose value can be copied to the clipboard.
    QWidget *addCopyableRow(const QString &label, const QString &value);

private:
    QVBoxLayout *rows_ = nullptr;
};

// Each card hides itself when the order has nothing for it.
class OrderDetailCustomerCard final : public DetailSectionCard {
    Q_OBJECT
public:
    explicit OrderDetailCustomerCard(const SaleOrderEntity &order, QWidget *parent = nullptr);
};

class OrderDetailPaymentCard final : public DetailSectionCard {
    Q_OBJECT
public:
    explicit OrderDetailPaymentCard(const SaleOrderEntity &order, QWidget *parent = nullptr);
    // Whether the order has anything for the card.
    static bool hasContent(const SaleOrderEntity &order);
};

class OrderDetailAddressCard final : public DetailSectionCard {
    Q_OBJECT
public:
    explicit OrderDetailAddressCard(const SaleOrderEntity &order, QWidget *parent = nullptr);
};

class OrderDetailShippingImagesCard final : public DetailSectionCard {
    Q_OBJECT
public:
    explicit OrderDetailShippingImagesCard(const SaleOrderEntity &order, QWidget *parent = nullptr);
    // Opens the full-screen viewer at `index`.
    void openViewer(int index);
    static constexpr int kThumb = 92;

private:
    QStringList images_;
};

// The full-screen viewer of the shipping photographs: one page per image, zoom 1x to 4x.
class ShippingImageViewer final : public QFrame {
    Q_OBJECT
public:
    ShippingImageViewer(QStringList images, int index, QWidget *parent = nullptr);

    int currentIndex() const;
    void showPage(int index);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList images_;
    QStackedWidget *pages_ = nullptr;
    double zoom_ = 1.0;
};

} // namespace order
