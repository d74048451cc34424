/*
 * Gathers the parts of one stock-in, checks them on submit and hands the request to a StockInCubit
 * found above the form. The pickers report through callbacks that fill product_ and warehouse_,
 * while the text fields are read only when submit() runs. The cubit's states come back to
 * onState(), which drives the button, calls onSuccess_ or shows the error. The cubit has to be
 * provided on the parent chain before the form is built, as the constructor looks it up.
 */
#include "feature/inventory/presentation/stock_in_form.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/number_input.h"
#include "feature/inventory/domain/stock_in_input.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_move_cubits.h"
#include "feature/inventory/presentation/warehouse_picker.h"
#include "shared/date_picker.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inventory {

namespace {

constexpr QChar kCalendarGlyph{0xE935};

// Opens the date picker when the read-only expiry field is clicked.
class ClickFilter final : public QObject {
public:
    // The callback is called without a null check, so it must not be empty.
    ClickFilter(std::function<void()> onClick, QObject *parent) : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Reacts to the release of any mouse button and returns false, so the line edit still
        // handles the event itself.
        if (event->type() == QEvent::MouseButtonRelease) onClick_();
        return false;
    }

private:
    std::function<void()> onClick_;
};

} // namespace

StockInForm::StockInForm(std::optional<InventoryItem> item, std::optional<QString> productId,
                         bool autoSelectFirstWarehouse, SuccessCallback onSuccess, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), productId_(std::move(productId)), onSuccess_(std::move(onSuccess)),
      cubit_(HolderScope::find<StockInCubit>(parent)) {
    Q_ASSERT(cubit_);
    setObjectName(QStringLiteral("StockInForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // With a record the product id is left out and the record itself is passed, so the picker is
    // not given two sources. isLocked() can be used here because item_ and productId_ are set in
    // the initialiser list.
    productPicker_ = new ProductPickerWidget(
        item_ ? std::nullopt : productId_, isLocked(),
        [this](const std::optional<product::Product> &product) { product_ = product; }, item_, this);
    column->addWidget(productPicker_);

    // One handler serves both callbacks of the picker, so warehouse_ follows whichever of them
    // reports. Until one does, submit() refuses to send.
    const auto onWarehouse = [this](const warehouse::Warehouse &warehouse) { warehouse_ = warehouse; };
    // A record brings its own warehouse id, and choosing the first warehouse is switched off for
    // it whatever the caller asked; without a record the caller's flag decides.
    warehousePicker_ = new WarehousePickerWidget(
        onWarehouse, onWarehouse, item_ ? std::optional<QString>(item_->warehouseId) : std::nullopt,
        i18n(QStringLiteral("stock_move.fields.warehouse")), item_ ? false : autoSelectFirstWarehouse, this);
    column->addWidget(warehousePicker_);

    quantity_ = stock_form::quantityField(this);
    column->addWidget(quantity_);

    auto *dollar = new QLabel(QStringLiteral("$ "), this);
    // Validator and line edit use the same stockCostRule(), so typing and submission judge a cost
    // alike.
    unitCost_ = new CustomTextField({.label = i18n(QStringLiteral("stock_move.fields.unit_cost")),
                                     .validator = [](const QString &text) { return readTypedNumber(text, stockCostRule()).error; },
                                     .keyboardKind = TextInputKind::number,
                                     .prefix = dollar},
                                    this);
    unitCost_->setObjectName(QStringLiteral("stockUnitCost"));
    new NumberInput(unitCost_->lineEdit(), stockCostRule());
    column->addWidget(unitCost_);

    batch_ = new CustomTextField({.label = i18n(QStringLiteral("stock_move.fields.batch_number"))}, this);
    batch_->setObjectName(QStringLiteral("stockBatch"));
    column->addWidget(batch_);

    expiryButton_ = new QToolButton(this);
    expiryButton_->setObjectName(QStringLiteral("stockExpiryButton"));
    expiryButton_->setAutoRaise(true);
    expiryButton_->setFont(QFont(materialIconFontFamily()));
    expiry_ = new CustomTextField({.label = i18n(QStringLiteral("stock_move.fields.expiry_date")),
                                   .suffix = expiryButton_},
                                  this);
    expiry_->setObjectName(QStringLiteral("stockExpiry"));
    // Typing is blocked so that setExpiryDate() stays the one writer of this text, and the shown
    // date and expiryDate_ agree.
    expiry_->lineEdit()->setReadOnly(true);
    expiry_->lineEdit()->installEventFilter(new ClickFilter([this] { openDatePicker(); }, expiry_));
    // The button has two jobs that match its glyph: it clears a date that is set, and opens the
    // picker when there is none.
    connect(expiryButton_, &QToolButton::clicked, this, [this] {
        if (expiryDate_) setExpiryDate(std::nullopt);
        else openDatePicker();
    });
    // Puts the field and the button into the state without a date; both must exist, because the
    // call writes to each.
    setExpiryDate(std::nullopt);
    column->addWidget(expiry_);

    remarks_ = new CustomTextField({.label = i18n(QStringLiteral("stock_move.fields.remarks_optional")), .maxLines = 2},
                                   this);
    remarks_->setObjectName(QStringLiteral("stockRemarks"));
    column->addWidget(remarks_);

    column->addSpacing(8);
    submit_ = new stock_form::SubmitButton(i18n(QStringLiteral("stock_move.stock_in.submit")), this);
    submit_->setObjectName(QStringLiteral("stockInSubmit"));
    connect(submit_, &QPushButton::clicked, this, &StockInForm::submit);
    column->addWidget(submit_);

    cubit_->listen(this, [this](const StockInState &, const StockInState &) { onState(); });
}

// The record wins over the id given to the constructor. A product chosen in the picker is not
// considered here; submit() looks at product_ itself.
std::optional<QString> StockInForm::effectiveProductId() const {
    if (item_) return item_->productId;
    return productId_;
}

// Changes the date, the text and the glyph together, since the button's click handler decides by
// expiryDate_ what the glyph promises.
void StockInForm::setExpiryDate(std::optional<QDate> date) {
    expiryDate_ = date;
    expiry_->setText(date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString());
    expiryButton_->setText(date ? QString(icon_glyph::clear) : QString(kCalendarGlyph));
}

void StockInForm::openDatePicker() {
    // Read once, so the first day, the last day and the suggested day are counted from the same
    // date even around midnight.
    const QDate today = QDate::currentDate();
    QPointer<StockInForm> self(this);
    detached(
        [](QPointer<StockInForm> form, QDate first, QDate initial) -> QCoro::Task<void> {
            // Offers today up to 3650 days ahead. It opens on the date already set, or 90 days
            // ahead when there is none.
            auto pick = showDatePicker(form, first, first.addDays(3650), initial,
                                       i18n(QStringLiteral("stock_move.date_picker.confirm")));
            const auto picked = co_await std::move(pick);
            // The form can be gone by the time the picker closes, hence the guarded pointer.
            // Closing without a choice keeps the earlier date.
            if (form && picked) form->setExpiryDate(*picked);
        }(self, today, expiryDate_.value_or(today.addDays(90))),
        "[StockInForm]");
}

// Checks in the order product, fields, warehouse and stops at the first group that fails, so at
// most one warning message appears per press.
void StockInForm::submit() {
    std::optional<QString> productId;
    // The picker's product comes first, then the record's. With only a productId_, the picker must
    // have reported its product before the form can be sent.
    if (product_) productId = product_->id;
    else if (item_) productId = item_->productId;
    if (!productId) {
        AppMessage::warning(this, i18n(QStringLiteral("stock_move.errors.select_product")));
        return;
    }
    // Stored first and tested together with the cost, so both fields show their messages after one
    // press.
    const bool quantityOk = quantity_->validate();
    // A cost that is no amount is refused, never left out of the request in silence.
    if (!unitCost_->validate() || !quantityOk) return;
    if (!warehouse_) {
        AppMessage::warning(this, i18n(QStringLiteral("stock_move.errors.select_warehouse")));
        return;
    }
    // The quantity and cost go in as typed text; stockInRequestOf() makes the request from them.
    StockInInput input{*productId,         warehouse_->id,  quantity_->text(), unitCost_->text(),
                       batch_->text(),     expiryDate_,     remarks_->text(),  item_};
    detached(cubit_->submit(stockInRequestOf(input)), "[StockInForm]");
}

void StockInForm::onState() {
    // Works on a copy, so `success` and `failure` keep pointing at this state even when the
    // callback or reset() moves the cubit on.
    const StockInState state = cubit_->state();
    // Runs for every state, so the button is released on success and on failure alike.
    submit_->setBusy(std::holds_alternative<StockMoveSubmitting>(state));
    if (const auto *success = std::get_if<StockInSuccess>(&state)) {
        if (onSuccess_) onSuccess_(success->item);
        // The callback may lead to the cubit being closed, so that is tested before the reset.
        // cubit_ is a member read after the callback, which therefore must not delete the form
        // before returning.
        if (!cubit_->isClosed()) cubit_->reset();
    } else if (const auto *failure = std::get_if<StockMoveFailure>(&state)) {
        // The entries stay as they are, so the same stock-in can be submitted again.
        AppMessage::error(this, failure->message);
    }
}

} // namespace inventory

#include "moc_stock_in_form.cpp"
