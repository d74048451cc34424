#pragma once

#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "core/utils/typed_number.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>

class NumberInput;
class QGridLayout;
class QLabel;
class QToolButton;

namespace pos {

// The line discount in percent, kept as typed: a percent from 0 to 100 is committed 350 ms after
// the last change, on focus loss and on Enter; text it cannot take shows its message on
// `message` and commits nothing. Its text is never replaced while it has focus, unless its row
// is rebound to another line.
class CartDiscountField final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCommitDelay{350};

    CartDiscountField(double percent, std::function<void(double)> onCommit, std::shared_ptr<DisplayClock> clock,
                      QLabel *message, QWidget *parent = nullptr);

    // The line's percent after a rebuild.
    void setPercent(double percent);
    // The field now stands for another line: what was typed for the old one, and its pending
    // commit, go; the new line's percent shows even while the field has focus.
    void rebind(double percent);

    // "13" for 12.5; empty for 0 or less.
    static QString displayForm(double percent);
    static TypedNumberRule rule() { return {.decimals = 2, .minimum = 0.0, .maximum = 100.0}; }
    NumberInput *reader() const { return reader_; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onEdited();
    void commit();

    NumberInput *reader_ = nullptr;
    std::function<void(double)> onCommit_;
    std::shared_ptr<DisplayClock> clock_;
    std::unique_ptr<DisplayTimer> pending_;
    bool typed_ = false;  // edited since the last commit or rebind
};

// One cart line: name, quantity stepper, discount, amount and remove. It holds no cart logic.
class CartItemRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(qsizetype, qint64)> onQtyChanged;
        std::function<void(qsizetype, double)> onDiscountChanged;
        std::function<void(qsizetype)> onRemove;
    };

    CartItemRow(PosCartItemEntity item, qsizetype index, CurrencySettingsEntity settings, Actions actions,
                std::shared_ptr<DisplayClock> clock = DisplayClock::system(), QWidget *parent = nullptr);

    // The row rebuilt with another line at its place.
    void update(const PosCartItemEntity &item, qsizetype index, const CurrencySettingsEntity &settings);

    CartDiscountField *discountField() const { return discount_; }
    QLabel *discountMessage() const { return discountMessage_; }
    // The quantity as typed; a whole number of 0 or more is asked for when editing ends.
    QLineEdit *quantityField() const { return qty_; }
    QLabel *quantityMessage() const { return qtyMessage_; }
    QLabel *nameLabel() const { return name_; }
    QLabel *amountLabel() const { return amount_; }
    QLabel *rielLabel() const { return riel_; }

    // "Shirt(Red)" for a line with a variant.
    static QString lineName(const PosCartItemEntity &item);
    // The line's name as it fits in two lines of `width`: a long product name is cut with an
    // ellipsis before its variant is, so the variant sold can still be read.
    static QString fittedName(const PosCartItemEntity &item, const QFont &font, int width);

    // True while the stepper and the amount stand under the name.
    bool twoLines() const { return twoLines_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kNameRoom = 96;  // the least width a name keeps beside the stepper

    int oneLineWidth() const;
    void arrange(bool twoLines);
    void commitQuantity();
    void fitName();

    PosCartItemEntity item_;
    qsizetype index_;
    Actions actions_;
    QLabel *name_ = nullptr;
    QLabel *sku_ = nullptr;
    QLineEdit *qty_ = nullptr;
    NumberInput *qtyReader_ = nullptr;
    QLabel *qtyMessage_ = nullptr;
    QLabel *discountMessage_ = nullptr;
    QWidget *messages_ = nullptr;  // both message lines, side by side under the line
    QLabel *amount_ = nullptr;
    QLabel *riel_ = nullptr;
    CartDiscountField *discount_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QWidget *namesBox_ = nullptr;
    QWidget *controls_ = nullptr;
    QWidget *amounts_ = nullptr;
    QToolButton *remove_ = nullptr;
    bool twoLines_ = false;
};

} // namespace pos
