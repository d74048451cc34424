#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace pos {
class CustomerDisplayController;
}

namespace pos::customer_display {

// Relative widths of the five columns (item, quantity, unit price, discount, line total).
inline constexpr int kColumnStretch[5] = {6, 2, 3, 3, 3};
inline constexpr int kColumns = 5;

// How wide each column of the table is drawn. Each amount column takes its share of the width
// or, when that is too narrow for its texts, what they need; the item column takes the rest.
// Where that leaves too little for the item, the table is compact: quantity, unit price and
// discount go under the item's name, and only item and line total are columns.
struct ColumnPlan {
    bool compact = false;
    std::array<int, kColumns> widths{};  // of the amount columns; the item column's is what is left
    bool operator==(const ColumnPlan &) const = default;

    // `needed`: the width the texts of each amount column take, margins included.
    static ColumnPlan fit(int available, const std::array<int, kColumns> &needed);
};

// A row of the table (the header or a line) whose amount cells take the widths of a plan.
class TableRow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The width the texts of amount column `column` take in this row, margins included.
    int neededWidth(int column) const;
    virtual void applyPlan(const ColumnPlan &plan);

protected:
    // Cell `column` around `content`, whose width is set by the plan (the item's by the rest).
    void addCell(int column, QWidget *content, Qt::Alignment alignment);
    // The labels whose texts decide the width of a column.
    virtual QList<const QLabel *> columnTexts(int column) const = 0;

    std::array<QWidget *, kColumns> cells_{};
};

// The header row of the table.
class CartTableHeader : public TableRow {
    Q_OBJECT
public:
    explicit CartTableHeader(QWidget *parent = nullptr);

protected:
    QList<const QLabel *> columnTexts(int column) const override;

private:
    std::array<QLabel *, kColumns> texts_{};
};

// One cart line: picture, name and variant, quantity, unit price, discount, line total.
class DisplayItemRow : public TableRow {
    Q_OBJECT
public:
    DisplayItemRow(const PosCartItemEntity &item, const CurrencySettingsEntity &settings, QWidget *parent = nullptr);
    void setItem(const PosCartItemEntity &item, const CurrencySettingsEntity &settings);
    const PosCartItemEntity &item() const { return item_; }
    // A compact row has no picture and a one-line name, with quantity, unit price and discount
    // on a line below it.
    void applyPlan(const ColumnPlan &plan) override;

    // What the cells show (tests and the display's log read them).
    QString nameText() const;
    QString qtyText() const;
    QString unitText() const;
    QString discountText() const;
    // Gross (struck through; empty when hidden), net, riel (empty when hidden).
    QString grossText() const;
    QString lineTotalText() const;
    QString rielText() const;
    // "3 × $2.50 · 10%": the compact row's line under the name.
    QString detailText() const;

protected:
    QList<const QLabel *> columnTexts(int column) const override;

private:
    void setPicture(const std::optional<QString> &url);

    PosCartItemEntity item_;
    bool hasItem_ = false;
    QWidget *pictureBox_;
    QWidget *picture_ = nullptr;
    QString pictureUrl_;
    ElidedLabel *name_;
    ElidedLabel *variant_;
    QLabel *qty_;
    QLabel *unit_;
    QLabel *discount_;
    QLabel *gross_;
    QLabel *lineTotal_;
    QLabel *riel_;
    QLabel *detail_;
};

// A row's entrance: it fades in and slides up from 12 % of its height, after a delay by position.
// While it enters, the row is drawn as a picture: an opacity effect here would sit inside the
// screen's own cross-fade effect, and Qt cannot paint nested effects.
class AnimatedCartItem : public QWidget {
    Q_OBJECT
public:
    AnimatedCartItem(DisplayItemRow *row, int position, QWidget *parent = nullptr);
    DisplayItemRow *row() const { return row_; }
    double progress() const { return progress_; }
    void finish();
    void setItem(const PosCartItemEntity &item, const CurrencySettingsEntity &settings);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void apply();

    DisplayItemRow *row_;
    QVariantAnimation *entrance_;
    double progress_ = 0.0;
    WidgetPicture picture_;
};

// Label and amount at the right end.
class TotalRow : public QWidget {
    Q_OBJECT
public:
    TotalRow(const QString &label, int pixelSize, QWidget *parent = nullptr);
    void setAmount(const QString &text, const QColor &color);
    QString amountText() const;

private:
    QLabel *amount_;
};

// The largest pixel size from `largest` down to `smallest` at which `label`'s text fits `width`;
// the label takes it.
void fitPixelSize(QLabel *label, int largest, int smallest, int width);

// The linked loyalty customer: name and, when any, the points.
class CustomerRow : public QWidget {
    Q_OBJECT
public:
    explicit CustomerRow(QWidget *parent = nullptr);
    void setCustomer(const PosCustomerEntity &customer);
    QString nameText() const;
    QString pointsText() const;  // empty when hidden

private:
    QLabel *name_;
    QLabel *star_;
    QLabel *points_;
};

// Subtotal, discount, tax and the total in dollars (and riels beside it when riel is on).
class TotalsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TotalsPanel(QWidget *parent = nullptr);
    void setData(const CustomerDisplayController &controller);

    TotalRow *subtotalRow() const { return subtotal_; }
    TotalRow *discountRow() const { return discount_; }
    TotalRow *taxRow() const { return tax_; }
    QWidget *dualTotalBox() const { return dualBox_; }
    PopLabel *dollarTotal() const { return dollarTotal_; }
    PopLabel *rielTotal() const { return rielTotal_; }
    QWidget *singleTotalRow() const { return singleRow_; }
    PopLabel *singleTotal() const { return singleTotal_; }
    CustomerRow *customerRow() const { return customer_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The large totals shrink to fit a narrow window.
    void fitTotals();

    TotalRow *subtotal_;
    TotalRow *discount_;
    TotalRow *tax_;
    QWidget *dualBox_;
    PopLabel *dollarTotal_;
    PopLabel *rielTotal_;
    QWidget *singleRow_;
    QLabel *singleLabel_;
    PopLabel *singleTotal_;
    CustomerRow *customer_;
};

// The order: header band with the line count, the table of lines and the totals.
class CartView : public QWidget {
    Q_OBJECT
public:
    explicit CartView(QWidget *parent = nullptr);
    void setData(const CustomerDisplayController &controller);

    PopLabel *itemCountBadge() const { return count_; }
    QList<AnimatedCartItem *> rows() const { return rows_; }
    TotalsPanel *totals() const { return totals_; }
    CartTableHeader *tableHeader() const { return header_; }
    const ColumnPlan &columnPlan() const { return plan_; }
    // Ends every entrance (screenshots).
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setLines(const QList<PosCartItemEntity> &items, const CurrencySettingsEntity &settings);
    // The columns for the current width and texts, on the header and on every row.
    void fitColumns();
    // The title shrinks to leave the line count beside it in a narrow window.
    void fitTitle();

    QWidget *band_;
    QWidget *titleIcon_;
    QLabel *title_;
    QWidget *badge_;
    PopLabel *count_;
    CartTableHeader *header_;
    ColumnPlan plan_;
    QScrollArea *scroll_;
    QVBoxLayout *list_;
    QList<AnimatedCartItem *> rows_;
    QList<QString> rowKeys_;
    QList<QWidget *> dividers_;
    TotalsPanel *totals_;
};

// Identity of a row: the line's product and variant, or its position when the line carries neither.
QString cartRowKey(const PosCartItemEntity &item, int position);

} // namespace pos::customer_display
