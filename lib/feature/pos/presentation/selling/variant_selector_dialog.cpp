/*
 * Shows a product's variants as cards and lets the user choose one and a quantity. Card taps and
 * the step buttons end up in two methods that check the request, change the selection or the
 * quantity, and then call one render method that redraws the cards, the summary and the add button
 * from those two values. The add button passes a copy of the pair to the callback once and then
 * closes the sheet. Cards and variants share the same index, so the product's variant list must
 * not change after construction.
 */
#include "feature/pos/presentation/selling/variant_selector_dialog.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/modal_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


namespace pos {

namespace {

// A missing SKU still yields the line, with nothing in its place, so the hidden summary label
// keeps a text from which its height can be worked out.
QString skuLine(const std::optional<QString> &sku) {
    return i18n(QStringLiteral("pos.variant_selector.sku"), {{QStringLiteral("sku"), sku.value_or(QString())}});
}

QString stockLine(qint64 stock) {
    return i18n(QStringLiteral("pos.products.stock"), {{QStringLiteral("stockQty"), stock}});
}

// A pixel size of 0 keeps the font size the label already has.
QLabel *boldLabel(const QString &text, QWidget *parent, int pixelSize = 0) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// The radius of 16 is half of the fixed 32 pixel side, which makes the button round; change both
// together.
QPushButton *circleButton(const QString &text, const char *name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(32, 32);
    button->setStyleSheet(QStringLiteral("QPushButton{border-radius:16px;background:palette(highlight);color:white;"
                                         "font-weight:bold;} QPushButton:disabled{background:palette(mid);"
                                         "color:palette(window);}"));
    return button;
}

} // namespace

// One variant: a selection mark, its label and attributes, its price and stock.
class VariantCard final : public QFrame {
public:
    // Stock is judged once, here: 0 or a negative quantity makes the card out of stock for its
    // whole life. The closing setSelected(false) gives the card its first style and needs the mark
    // and the label to exist already.
    VariantCard(const PosVariantEntity &variant, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), outOfStock_(variant.stockQty < 1), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("variantCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        mark_ = new QLabel(this);
        mark_->setFixedSize(22, 22);
        mark_->setAlignment(Qt::AlignCenter);
        row->addWidget(mark_);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        label_ = boldLabel(VariantSelectorDialog::variantLabel(variant), this);
        label_->setObjectName(QStringLiteral("variantLabel"));
        // The font is read back from the label, so the strike-through is added to the bold face
        // instead of replacing it.
        if (outOfStock_) {
            QFont font = label_->font();
            font.setStrikeOut(true);
            label_->setFont(font);
        }
        texts->addWidget(label_);
        const QString attributes = VariantSelectorDialog::optionAttributesLine(variant);
        if (!attributes.isEmpty()) {
            auto *line = new QLabel(attributes, this);
            line->setObjectName(QStringLiteral("variantAttributes"));
            texts->addWidget(line);
        }
        row->addLayout(texts, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(2);
        auto *price = boldLabel(MoneyFormatter::formatUsd(variant.price), this);
        price->setAlignment(Qt::AlignRight);
        right->addWidget(price);
        auto *stock = new QLabel(this);
        stock->setAlignment(Qt::AlignRight);
        if (outOfStock_) {
            stock->setObjectName(QStringLiteral("variantOutOfStock"));
            stock->setText(i18n(QStringLiteral("pos.products.out_of_stock_badge")));
            stock->setStyleSheet(QStringLiteral("QLabel{background:#FFDAD6;color:#93000A;border-radius:6px;padding:1px 6px;}"));
        } else {
            // Few left (1 to 5) is highlighted.
            const bool few = variant.stockQty <= 5;
            // The stock label's object name tells the two cases apart: this one for stock of 1 or
            // more, "variantOutOfStock" for the badge.
            stock->setObjectName(QStringLiteral("variantStock"));
            stock->setText(stockLine(variant.stockQty));
            stock->setProperty("few", few);
            stock->setStyleSheet(few ? QStringLiteral("QLabel{background:#FFD8E4;color:#633B48;border-radius:6px;padding:1px 6px;}")
                                     : QStringLiteral("QLabel{background:palette(midlight);border-radius:6px;padding:1px 6px;}"));
        }
        right->addWidget(stock);
        row->addLayout(right);
        if (!outOfStock_) setCursor(Qt::PointingHandCursor);
        setSelected(false);
    }

    bool isOutOfStock() const { return outOfStock_; }
    bool isSelected() const { return selected_; }

    // Rebuilds all styling that depends on the selection, so it can be called again with the same
    // value. Being out of stock wins over being selected for the fill, while the border follows
    // the selection alone.
    void setSelected(bool selected) {
        selected_ = selected;
        mark_->setText(selected ? QStringLiteral("✓") : QString());
        const QString border = selected ? QStringLiteral("palette(highlight)") : QStringLiteral("palette(mid)");
        const QString fill = outOfStock_ ? QStringLiteral("palette(midlight)")
                                         : (selected ? QStringLiteral("rgba(33,150,243,0.10)") : QStringLiteral("palette(base)"));
        // The "#variantCard" selector limits border and fill to the card itself; a bare rule would
        // also reach the labels inside it. The first arg call fills %1 with the width, the second
        // fills %2 and %3 together.
        setStyleSheet(QStringLiteral("#variantCard{border:%1px solid %2;border-radius:12px;background:%3;}")
                          .arg(selected ? 2 : 1)
                          .arg(border, fill));
        mark_->setStyleSheet(QStringLiteral("QLabel{border:2px solid %1;border-radius:11px;%2}")
                                 .arg(border, selected ? QStringLiteral("background:palette(highlight);color:white;")
                                                       : QString()));
        label_->setEnabled(!outOfStock_);
    }

protected:
    // Taken here, so the release comes back to this card wherever on it the press fell.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Counts as a tap only when the left button is released inside the card. Having accepted the
    // press, the card also gets a release that happens outside it, so the rect check is what lets
    // a user cancel by dragging away.
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        if (!outOfStock_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    bool outOfStock_ = false;
    bool selected_ = false;
    std::function<void()> onTap_;
    QLabel *mark_ = nullptr;
    QLabel *label_ = nullptr;
};

// With the attributes Size=M and Colour=Red the label is "M • Red" and the variant's own name is
// not looked at. A name made only of spaces counts as no name.
QString VariantSelectorDialog::variantLabel(const PosVariantEntity &variant) {
    if (!variant.attributes.isEmpty()) {
        QStringList values;
        for (const auto &entry : variant.attributes) values << entry.second;
        return values.join(QStringLiteral(" • "));
    }
    const QString name = variant.name.trimmed();
    if (!name.isEmpty()) return name;
    return i18n(QStringLiteral("pos.variant_selector.variant"));
}

// For Size=M and Colour=Red this gives "Size: M  •  Colour: Red". Joining an empty list gives an
// empty string, which the card takes as the sign to leave the line out.
QString VariantSelectorDialog::optionAttributesLine(const PosVariantEntity &variant) {
    QStringList pairs;
    for (const auto &entry : variant.attributes) pairs << entry.first + QStringLiteral(": ") + entry.second;
    return pairs.join(QStringLiteral("  •  "));
}

// Builds everything once from product_, since the parameter has been moved from by the time the
// body runs. The render call at the end touches the cards, the summary, the step buttons and the
// add button, so it has to stay after all of them.
VariantSelectorDialog::VariantSelectorDialog(PosProductEntity product, OnSelected onSelected, bool wide, QWidget *parent)
    : QWidget(parent), product_(std::move(product)), onSelected_(std::move(onSelected)), wide_(wide) {
    setObjectName(QStringLiteral("VariantSelectorDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, wide_ ? 4 : 8, 20, 20);
    column->setSpacing(12);

    // The narrow layout has the drag handle and the wide one has the close button further down;
    // neither has both.
    if (!wide_) {
        auto *handle = new QFrame(this);
        handle->setObjectName(QStringLiteral("variantDragHandle"));
        handle->setFixedSize(40, 4);
        handle->setStyleSheet(QStringLiteral("QFrame{background:palette(mid);border-radius:2px;}"));
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    QWidget *thumbnail = nullptr;
    // An empty address is treated like a missing one, so the placeholder box appears in both
    // cases.
    if (product_.imageUrl && !product_.imageUrl->isEmpty()) {
        thumbnail = new AppNetworkImage(*product_.imageUrl, {.width = 64, .height = 64, .fit = ImageFit::cover}, this);
    } else {
        auto *box = new QLabel(QStringLiteral("📦"), this);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(QStringLiteral("QLabel{background:palette(midlight);border-radius:12px;font-size:26px;}"));
        thumbnail = box;
    }
    thumbnail->setObjectName(QStringLiteral("variantThumbnail"));
    thumbnail->setFixedSize(64, 64);
    header->addWidget(thumbnail, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *name = boldLabel(product_.name, this, 17);
    name->setObjectName(QStringLiteral("variantProductName"));
    name->setWordWrap(true);
    // Leaves room for two lines: with a line spacing of 20 the limit is 42 pixels. A longer name
    // is cut off and does not push the variant list down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    titles->addWidget(name);
    if (product_.sku) {
        auto *sku = new QLabel(skuLine(product_.sku), this);
        sku->setObjectName(QStringLiteral("variantProductSku"));
        titles->addWidget(sku);
    }
    auto *chip = new QLabel(i18n(QStringLiteral("pos.variant_selector.variants_count"),
                                 {{QStringLiteral("count"), qint64(product_.variants.size())}}),
                            this);
    chip->setObjectName(QStringLiteral("variantCount"));
    chip->setStyleSheet(QStringLiteral("QLabel{background:palette(midlight);border-radius:8px;padding:2px 8px;}"));
    titles->addWidget(chip, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    if (wide_) {
        auto *close = new QPushButton(QStringLiteral("✕"), this);
        close->setObjectName(QStringLiteral("variantClose"));
        close->setFlat(true);
        close->setFixedSize(32, 32);
        connect(close, &QPushButton::clicked, this, [this] {
            // Closes without a value and without touching onSelected_, so leaving this way adds
            // nothing.
            if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
        });
        header->addWidget(close, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    column->addWidget(boldLabel(i18n(QStringLiteral("pos.variant_selector.select_variant")), this));

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *list = new QWidget;
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (qsizetype i = 0; i < product_.variants.size(); ++i) {
        // The index is captured by value, so each card keeps its own number after the loop has
        // moved on. The same number finds the variant in tapVariant and in render.
        auto *card = new VariantCard(product_.variants.at(i), [this, i] { tapVariant(i); }, list);
        cards->addWidget(card);
        cards_.append(card);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("variantList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Only the height the cards need; the scroll takes over when the window is shorter.
    scroll->setMaximumHeight(list->sizeHint().height() + 2);
    column->addWidget(scroll, 1);

    summary_ = new QFrame(this);
    summary_->setObjectName(QStringLiteral("variantSummary"));
    summary_->setStyleSheet(QStringLiteral("#variantSummary{background:palette(midlight);border-radius:12px;}"));
    auto *summaryRow = new QHBoxLayout(summary_);
    summaryRow->setContentsMargins(12, 10, 12, 10);
    auto *summaryTexts = new QVBoxLayout;
    summaryLabel_ = boldLabel(QString(), summary_);
    summarySku_ = new QLabel(summary_);
    summaryStock_ = new QLabel(summary_);
    summaryTexts->addWidget(summaryLabel_);
    summaryTexts->addWidget(summarySku_);
    summaryTexts->addWidget(summaryStock_);
    summaryRow->addLayout(summaryTexts, 1);
    minus_ = circleButton(QStringLiteral("−"), "variantQtyMinus", summary_);
    qty_ = boldLabel(QString(), summary_, 16);
    qty_->setObjectName(QStringLiteral("variantQty"));
    qty_->setMinimumWidth(36);
    qty_->setAlignment(Qt::AlignCenter);
    plus_ = circleButton(QStringLiteral("+"), "variantQtyPlus", summary_);
    summaryRow->addWidget(minus_);
    summaryRow->addWidget(qty_);
    summaryRow->addWidget(plus_);
    // Both buttons only ask for a neighbouring quantity; changeQuantity decides whether it is
    // allowed.
    connect(minus_, &QPushButton::clicked, this, [this] { changeQuantity(quantity_ - 1); });
    connect(plus_, &QPushButton::clicked, this, [this] { changeQuantity(quantity_ + 1); });
    // Its place is kept while no variant is chosen, filled as for the first one so that it is as
    // high as when one is: choosing one moves neither the list nor the add button.
    for (QWidget *kept : {static_cast<QWidget *>(summary_), static_cast<QWidget *>(summarySku_)}) {
        QSizePolicy policy = kept->sizePolicy();
        // The SKU label needs this as well as the summary, because it is hidden on its own for a
        // variant without a SKU; the summary would otherwise shrink when such a variant is chosen.
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    // Only gives the hidden summary its height; nothing is selected by it. A product without
    // variants skips this and can never enable the add button.
    if (!product_.variants.isEmpty()) fillSummary(product_.variants.first());
    column->addWidget(summary_);

    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("variantAdd"));
    add_->setMinimumHeight(48);
    add_->setProperty("variant", QStringLiteral("filled"));
    connect(add_, &QPushButton::clicked, this, [this] {
        // done_ is set before the callback runs and is not reset, so a second click, even one that
        // arrives during the callback or while the sheet is closing, does nothing.
        if (!selected_ || done_) return;
        done_ = true;
        // The pair is copied out of the members because the callback may destroy this dialog, and
        // references to selected_ or quantity_ would then dangle.
        const PosVariantEntity variant = *selected_;
        const qint64 qty = quantity_;
        QPointer<VariantSelectorDialog> self(this);
        if (onSelected_) onSelected_(variant, qty);
        // If the callback destroyed the dialog, this must return before the sheet lookup uses the
        // object again.
        if (!self) return;
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
    });
    column->addWidget(add_);
    render();
}

// Writes texts only and leaves the selection alone, which is why the constructor can use it with a
// variant nobody has chosen.
void VariantSelectorDialog::fillSummary(const PosVariantEntity &variant) {
    summaryLabel_->setText(variantLabel(variant));
    summarySku_->setVisible(variant.sku.has_value());
    summarySku_->setText(skuLine(variant.sku));
    summaryStock_->setText(stockLine(variant.stockQty));
    qty_->setText(QString::number(quantity_));
}

// Hands the cards out as plain widgets, because VariantCard is defined only in this source and
// callers know it just by name.
QList<QWidget *> VariantSelectorDialog::cards() const {
    return {cards_.cbegin(), cards_.cend()};
}

// A tap on the chosen variant clears the choice, a tap on another one replaces it. The variants
// are compared by id, as in render. An index outside the list is ignored.
void VariantSelectorDialog::tapVariant(qsizetype index) {
    if (index < 0 || index >= product_.variants.size()) return;
    const PosVariantEntity &variant = product_.variants.at(index);
    // The card already refuses such taps; the same test here covers calls that do not come through
    // a card.
    if (variant.stockQty < 1) return;
    if (selected_ && selected_->id == variant.id) selected_.reset();
    else selected_ = variant;
    // The old quantity may be more than the new variant has: with 8 chosen of one variant, a
    // switch to one with 3 in stock starts again at 1.
    quantity_ = 1;
    render();
}

// Keeps the quantity between 1 and the stock of the selected variant. Anything outside is ignored,
// not clamped: with 3 in stock, a request for 4 leaves the quantity as it was and redraws nothing.
// Without a selection no quantity is accepted.
void VariantSelectorDialog::changeQuantity(qint64 quantity) {
    if (!selected_ || quantity < 1 || quantity > selected_->stockQty) return;
    quantity_ = quantity;
    render();
}

// Brings all widgets in line with selected_ and quantity_, so each change to either has to be
// followed by a call. It reads state and never changes it.
void VariantSelectorDialog::render() {
    for (qsizetype i = 0; i < cards_.size(); ++i)
        cards_.at(i)->setSelected(selected_ && selected_->id == product_.variants.at(i).id);
    summary_->setVisible(selected_.has_value());
    // Without a selection the add button doubles as the prompt. The hidden summary keeps its old
    // texts, which the next selection overwrites.
    if (!selected_) {
        add_->setEnabled(false);
        add_->setText(i18n(QStringLiteral("pos.variant_selector.select_variant")));
        return;
    }
    fillSummary(*selected_);
    // The buttons stop at the same limits that changeQuantity enforces. With a single item in
    // stock both are disabled.
    minus_->setEnabled(quantity_ > 1);
    plus_->setEnabled(quantity_ < selected_->stockQty);
    add_->setEnabled(true);
    // The total is the unit price times the quantity, so 3 pieces at 2.50 are passed to the
    // formatter as 7.50.
    add_->setText(QStringLiteral("🛒 ") + i18n(QStringLiteral("pos.variant_selector.add_with_total"),
                                              {{QStringLiteral("qty"), QString::number(quantity_)},
                                               {QStringLiteral("total"),
                                                MoneyFormatter::formatUsd(selected_->price * double(quantity_))}}));
}

// The product and the callback are taken by value and moved into the dialog before the first wait,
// so the caller's originals may go away while it is open. The context is not used again after the
// sheet has been shown.
QCoro::Task<> VariantSelectorDialog::show(QWidget *context, PosProductEntity product, OnSelected onSelected) {
    if (!context) co_return;
    QWidget *window = context->window();
    // The layout is picked once from the window's width at opening: 600 gives the dialog, 599 the
    // bottom sheet. Resizing the window later does not switch it.
    const bool wide = isWideFor(window->width());
    auto *content = new VariantSelectorDialog(std::move(product), std::move(onSelected), wide);
    ModalSheet::Options options;
    if (wide) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 480;
        options.cornerRadius = 20;
    } else {
        // A sheet that may take the whole height; it opens at 60 % of the window.
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
        // Multiplies before dividing, so the whole-number division loses less than a pixel: a
        // window 667 high gives 400.
        content->setFixedHeight(window->height() * 60 / 100);
    }
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    if (!sheet) co_return;
    auto closing = sheet->result();
    co_await std::move(closing);
}

} // namespace pos

#include "moc_variant_selector_dialog.cpp"
