/*
 * Supplies the input widgets of a stock transfer: a labelled drop-down that maps shown texts to
 * ids, and a dialog that edits one transfer line. One number rule runs through the quantity
 * field's typing, its message and the final read. The drop-down reports only choices the user
 * makes, so a page can push choices and values into it without setting off its own callback. The
 * dialog leaves its finished line in a shared slot before closing, and the coroutine that opened
 * it reads that slot once the sheet has answered.
 */
#include "feature/inventory/presentation/stock_transfer_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>


namespace inventory::transfer_parts {

namespace {

constexpr TypedNumberRule kLineQuantityRule{.decimals = 0};

} // namespace

// The range is checked before the narrowing cast, so the value always fits an int. "3" gives 3,
// while "0" gives none.
std::optional<int> lineQuantity(const QString &text) {
    const auto value = readTypedNumber(text, kLineQuantityRule).value;
    if (!value || *value < 1 || *value > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*value);
}

// The reader's own error comes first, then a missing value, then the range. "0" reads without a
// missing value but fails lineQuantity, so it gets the last message.
std::optional<QString> lineQuantityMessage(const QString &text) {
    const TypedNumber read = readTypedNumber(text, kLineQuantityRule);
    if (read.error) return read.error;
    if (!read.value) return QStringLiteral("Required");
    if (!lineQuantity(text)) return QStringLiteral("Must be at least 1");
    return std::nullopt;
}

Dropdown::Dropdown(QString label, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(label, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    box_ = new QComboBox(this);
    // The width follows the minimum contents length instead of the longest entry, so a long name
    // cannot stretch the form; the popup elides it.
    box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box_->setMinimumContentsLength(6);
    box_->setMinimumHeight(44);
    box_->view()->setTextElideMode(Qt::ElideRight);
    row->addWidget(box_, 1);
    spinner_ = new BusySpinner(16, AppColorScheme::light().primary, this);
    spinner_->hide();
    row->addWidget(spinner_);
    column->addLayout(row);
    errorLabel_ = new QLabel(this);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColorScheme::light().error.name()));
    errorLabel_->hide();
    column->addWidget(errorLabel_);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex. onChanged is
    // looked up at that moment, so it may be assigned after construction or left empty.
    connect(box_, &QComboBox::activated, this, [this](int index) {
        const QString id = box_->itemData(index).toString();
        if (onChanged) onChanged(id);
    });
}

// Replaces the entries but keeps the selection by id, not by position: if "B" moves from index 1
// to 0 it stays selected, and if it is gone the box shows nothing. An unchanged list returns early
// and leaves the box untouched.
void Dropdown::setChoices(const QList<Choice> &choices) {
    const auto shown = value();
    QList<Choice> current;
    for (int i = 0; i < box_->count(); ++i) current.append({box_->itemText(i), box_->itemData(i).toString()});
    if (current == choices) return;
    const QSignalBlocker blocker(box_);
    box_->clear();
    for (const auto &[text, id] : choices) box_->addItem(text, id);
    // Needed even when nothing was selected, because adding to an empty combo box makes its first
    // entry current.
    setValue(shown);
}

void Dropdown::setValue(const std::optional<QString> &id) {
    // findData also gives -1 for an unknown id, which clears the selection just as no id does.
    const int index = id ? box_->findData(*id) : -1;
    if (index == box_->currentIndex()) return;
    const QSignalBlocker blocker(box_);
    box_->setCurrentIndex(index);
}

std::optional<QString> Dropdown::value() const {
    if (box_->currentIndex() < 0) return std::nullopt;
    return box_->currentData().toString();
}

// Without a check every value passes. The message is refreshed only here, so a later setValue
// leaves the old one standing until the next call.
bool Dropdown::validate() {
    error_ = check_ ? check_(value()) : std::nullopt;
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    return !error_;
}

void Dropdown::setBusy(bool busy) { spinner_->setVisible(busy); }

// Asks isHidden rather than isVisible, so the answer holds even while the page around the spinner
// is not on screen.
bool Dropdown::isBusy() const { return !spinner_->isHidden(); }

LineDialog::LineDialog(std::optional<StockTransferItem> line, QString productId, QString sku, QString name, QWidget *parent)
    : QWidget(parent), productId_(std::move(productId)) {
    setObjectName(QStringLiteral("transferLineDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(name.isEmpty() ? QStringLiteral("Item") : name, this);
    title->setObjectName(QStringLiteral("transferLineTitle"));
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setWordWrap(true);
    column->addWidget(title);
    if (!sku.trimmed().isEmpty()) {
        auto *skuLabel = new QLabel(sku.trimmed(), this);
        skuLabel->setStyleSheet(
            QStringLiteral("font-size: 12px; color: %1;").arg(AppColorScheme::light().onSurfaceVariant.name()));
        column->addWidget(skuLabel);
    }
    quantity_ = new CustomTextField(
        {.label = QStringLiteral("Quantity"), .validator = lineQuantityMessage, .keyboardKind = TextInputKind::number}, this);
    quantity_->setObjectName(QStringLiteral("transferLineQuantity"));
    new NumberInput(quantity_->lineEdit(), kLineQuantityRule);
    // Without a line to edit, the quantity starts at 1, the smallest one accepted.
    quantity_->setText(QString::number(line ? line->quantity : 1));
    column->addWidget(quantity_);
    variant_ = new CustomTextField({.label = QStringLiteral("Product Variant ID (optional)")}, this);
    variant_->setObjectName(QStringLiteral("transferLineVariant"));
    if (line && line->productVariantId) variant_->setText(line->productVariantId->trimmed());
    column->addWidget(variant_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("transferLineCancel"));
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("transferLineSave"));
    save_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    connect(save_, &QPushButton::clicked, this, &LineDialog::save);
}

void LineDialog::save() {
    // A quantity that is no whole number of at least 1 stays with its message.
    if (!quantity_->validate()) return;
    const auto quantity = lineQuantity(quantity_->text());
    if (!quantity) return;
    StockTransferItem line;
    line.productId = productId_;
    line.quantity = *quantity;
    // A blank variant leaves productVariantId unset instead of storing an empty string.
    const QString variant = variant_->text().trimmed();
    if (!variant.isEmpty()) line.productVariantId = variant;
    *saved_ = line;
    // Closing comes last because the valid result tells ask() that the slot has been filled.
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

QCoro::Task<std::optional<StockTransferItem>> LineDialog::ask(QWidget *context, std::optional<StockTransferItem> line,
                                                              QString productId, QString sku, QString name) {
    auto *content = new LineDialog(std::move(line), std::move(productId), std::move(sku), std::move(name));
    // Shares ownership of the slot, so the saved line can still be read after the wait even if the
    // dialog has been destroyed with its sheet.
    auto saved = content->saved_;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog, .maxWidth = 420});
    auto answer = sheet->result();
    const QVariant closed = co_await std::move(answer);
    // Only save() closes with true; an invalid result means there is no line, and the slot is not
    // read.
    if (!closed.isValid()) co_return std::nullopt;
    co_return *saved;
}

} // namespace inventory::transfer_parts

#include "moc_stock_transfer_parts.cpp"
