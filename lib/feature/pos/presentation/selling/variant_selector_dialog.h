#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pos {

class VariantCard;

// Picks one in-stock variant of a product and a quantity, and hands the pair to `onSelected`;
// the caller checks the stock against the cart. A centred dialog in a wide window, a bottom
// sheet with a drag handle in a narrow one.
class VariantSelectorDialog final : public QWidget {
    Q_OBJECT
public:
    using OnSelected = std::function<void(const PosVariantEntity &, qint64)>;
    static constexpr int kWideFrom = 600;

    VariantSelectorDialog(PosProductEntity product, OnSelected onSelected, bool wide, QWidget *parent = nullptr);

    // Shows the selector over the window of `context` and completes when it closes. `onSelected`
    // runs at most once, right before the add button closes it; any other close runs nothing.
    static QCoro::Task<> show(QWidget *context, PosProductEntity product, OnSelected onSelected);
    using QWidget::show;

    static bool isWideFor(int windowWidth) { return windowWidth >= kWideFrom; }
    // The attribute values joined by " • ", else the trimmed name, else the generic word.
    static QString variantLabel(const PosVariantEntity &variant);
    // "key: value" pairs joined by "  •  "; empty without attributes.
    static QString optionAttributesLine(const PosVariantEntity &variant);

    bool isWide() const { return wide_; }
    const std::optional<PosVariantEntity> &selected() const { return selected_; }
    qint64 quantity() const { return quantity_; }
    QPushButton *addButton() const { return add_; }
    // The variant cards, in the product's order.
    QList<QWidget *> cards() const;

    // What a tap on the card of variant `index` does; out-of-stock cards take no taps.
    void tapVariant(qsizetype index);
    void changeQuantity(qint64 quantity);

private:
    void render();
    // The summary's texts for `variant` at the current quantity.
    void fillSummary(const PosVariantEntity &variant);

    PosProductEntity product_;
    OnSelected onSelected_;
    bool wide_ = true;
    bool done_ = false;
    std::optional<PosVariantEntity> selected_;
    qint64 quantity_ = 1;

    QList<VariantCard *> cards_;
    QWidget *summary_ = nullptr;
    QLabel *summaryLabel_ = nullptr;
    QLabel *summarySku_ = nullptr;
    QLabel *summaryStock_ = nullptr;
    QPushButton *minus_ = nullptr;
    QPushButton *plus_ = nullptr;
    QLabel *qty_ = nullptr;
    QPushButton *add_ = nullptr;
};

} // namespace pos
