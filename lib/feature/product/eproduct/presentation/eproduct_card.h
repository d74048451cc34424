#pragma once

#include "feature/product/eproduct/domain/eproduct_item.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class QPushButton;
class QToolButton;

namespace product {

// The moderation actions of a card, in menu order.
enum class EProductAction { approve, reject, suspend, inactivate, reactivate };

// What a row's listing state offers, in menu order.
QList<EProductAction> eProductActionsFor(EcommerceStatus status);
// The label key of an action ("eproduct.card.approve", ...).
QString eProductActionKey(EProductAction action);

// The little menu of a card's more-options button: one 48-high entry per action, each with its
// mark and label in the action's colour. Deleted once closed.
class EProductActionMenu final : public QFrame {
    Q_OBJECT
public:
    EProductActionMenu(const QList<EProductAction> &actions, std::function<void(EProductAction)> onChoice,
                       QWidget *parent = nullptr);
    QList<QPushButton *> entries() const { return entries_; }
    // Opens below `anchor`, inside its window.
    void popUpBelow(QWidget *anchor);

private:
    QList<QPushButton *> entries_;
};

// One row of the review queue as a card: picture, name and menu, store, the two status pills,
// the submission time and the rejection reason. `spanning` puts the picture over the body (more
// than one column), else a 64-pixel picture beside it.
class EProductCard final : public QFrame {
    Q_OBJECT
public:
    EProductCard(EProductItem item, bool spanning, bool isActing, std::function<void(EProductAction)> onAction,
                 QWidget *parent = nullptr);

    const EProductItem &item() const { return item_; }
    // Null when the row's state offers no action.
    QToolButton *menuButton() const { return menuButton_; }
    // The open menu, null when none.
    EProductActionMenu *openMenu() const { return menu_; }
    bool isSpanning() const { return spanning_; }
    QWidget *picture() const { return picture_; }
    // The two pills' texts: product status, then listing state.
    QStringList pillTexts() const;
    // Every text on the card, for tests.
    QStringList texts() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void openActions();

    EProductItem item_;
    bool spanning_ = false;
    std::function<void(EProductAction)> onAction_;
    QWidget *picture_ = nullptr;
    QWidget *pictureBox_ = nullptr;  // spanning cards only
    QToolButton *menuButton_ = nullptr;
    QPointer<EProductActionMenu> menu_;
    QList<QWidget *> pills_;
};

} // namespace product
