/*
 * Takes goods out of one stock record: the page owns the cubit, the form collects the input and
 * sends it through that cubit. Submitting validates the fields, builds a StockOutRequest and
 * starts it without waiting; the answer comes back as a state change, which onState turns into a
 * busy button, an error message or the success callback. That callback, supplied by the page,
 * reports the stock-out and leaves with true. The cubit has to be provided on the page before the
 * form is built.
 */
#include "feature/inventory/presentation/stock_out_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/domain/stock_in_input.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_move_cubits.h"
#include "feature/inventory/presentation/warehouse_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace inventory {

const QList<std::pair<StockOutReason, QString>> &stockOutReasons() {
    static const QList<std::pair<StockOutReason, QString>> reasons{
        {StockOutReason::sale, QStringLiteral("stock_move.reasons.sale")},
        {StockOutReason::damaged, QStringLiteral("stock_move.reasons.damaged")},
        {StockOutReason::expired, QStringLiteral("stock_move.reasons.expired")},
        {StockOutReason::count_adjustment, QStringLiteral("stock_move.reasons.count_adjustment")},
        {StockOutReason::other, QStringLiteral("stock_move.reasons.other")},
    };
    return reasons;
}

// The cubit is looked up from the parent, not from this form, so the parent must already have it,
// or an ancestor, in its scope. The form shares ownership of it.
StockOutForm::StockOutForm(InventoryItem item, std::function<void()> onSuccess, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), onSuccess_(std::move(onSuccess)),
      cubit_(HolderScope::find<StockOutCubit>(parent)) {
    Q_ASSERT(cubit_);
    setObjectName(QStringLiteral("StockOutForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(new ProductPickerWidget(
        std::nullopt, true, [this](const std::optional<product::Product> &product) { product_ = product; }, item_, this));
    // One handler serves both of the picker's callbacks, so warehouse_ follows the picker
    // whichever of them reports. It stays empty until then, even if the record names a warehouse.
    const auto onWarehouse = [this](const warehouse::Warehouse &warehouse) { warehouse_ = warehouse; };
    warehousePicker_ = new WarehousePickerWidget(onWarehouse, onWarehouse, item_.warehouseId,
                                                 i18n(QStringLiteral("stock_move.fields.warehouse")), false, this);
    column->addWidget(warehousePicker_);

    quantity_ = stock_form::quantityField(this);
    column->addWidget(quantity_);

    auto *reasonColumn = new QVBoxLayout;
    reasonColumn->setSpacing(4);
    reasonColumn->addWidget(new QLabel(i18n(QStringLiteral("stock_move.fields.reason")), this));
    reason_ = new QComboBox(this);
    reason_->setObjectName(QStringLiteral("stockOutReason"));
    // The reason travels as an int in the item's data, and submit() casts it back. The choice
    // therefore doesn't depend on the translated text or the position in the list.
    for (const auto &[reason, key] : stockOutReasons()) reason_->addItem(i18n(key), static_cast<int>(reason));
    reasonColumn->addWidget(reason_);
    column->addLayout(reasonColumn);

    remarks_ = new CustomTextField(
        {.label = i18n(QStringLiteral("stock_move.fields.remarks_required")),
         .validator = [](const QString &text) -> std::optional<QString> {
             // Remarks made of spaces alone count as empty, in line with submit(), which sends the
             // trimmed text.
             if (text.trimmed().isEmpty()) return i18n(QStringLiteral("stock_move.errors.remarks_required"));
             return std::nullopt;
         },
         .maxLines = 2},
        this);
    remarks_->setObjectName(QStringLiteral("stockRemarks"));
    column->addWidget(remarks_);

    column->addSpacing(8);
    submit_ = new stock_form::SubmitButton(i18n(QStringLiteral("stock_move.stock_out.submit")), this);
    submit_->setObjectName(QStringLiteral("stockOutSubmit"));
    const AppColorScheme colors = AppColorScheme::light();
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                               .arg(colors.error.name(), colors.onError.name()));
    connect(submit_, &QPushButton::clicked, this, &StockOutForm::submit);
    column->addWidget(submit_);

    cubit_->listen(this, [this](const StockOutState &, const StockOutState &) { onState(); });
}

void StockOutForm::submit() {
    // Without a picked product the record's own one is used.
    const QString productId = product_ ? product_->id : item_.productId;
    // Both fields are validated before either result is tested. Joining the calls with && would
    // skip the second one and hide its message until the first field was right.
    const bool quantityOk = quantity_->validate();
    const bool remarksOk = remarks_->validate();
    if (!quantityOk || !remarksOk) return;
    if (!warehouse_) {
        AppMessage::warning(this, i18n(QStringLiteral("stock_move.errors.select_warehouse")));
        return;
    }
    StockOutRequest request;
    request.productId = productId;
    request.warehouseId = warehouse_->id;
    request.quantity = int(readTypedNumber(quantity_->text(), stockQuantityRule()).value.value_or(0));
    request.reason = wireName(static_cast<StockOutReason>(reason_->currentData().toInt()));
    request.remarks = remarks_->text().trimmed();
    request.variantSku = item_.variantSku;
    request.variantId = item_.variantId;
    // The button's click handler can't await, so the task is handed off here and its outcome
    // arrives through onState().
    detached(cubit_->submit(std::move(request)), "[StockOutForm]");
}

void StockOutForm::onState() {
    // Works on a copy, because reset() below replaces the cubit's state while this method is still
    // running.
    const StockOutState state = cubit_->state();
    submit_->setBusy(std::holds_alternative<StockMoveSubmitting>(state));
    if (std::holds_alternative<StockOutSuccess>(state)) {
        if (onSuccess_) onSuccess_();
        // Emits StockMoveInitial, which matches neither branch here, so the nested notification
        // changes nothing but the busy flag and the chain ends.
        if (!cubit_->isClosed()) cubit_->reset();
    } else if (const auto *failure = std::get_if<StockMoveFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

StockOutPage::StockOutPage(InventoryItem item, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), cubit_(std::make_shared<StockOutCubit>(sl.get<InventoryRepository>())) {
    setObjectName(QStringLiteral("StockOutPage"));
    // Must come before the form is created, whose constructor searches for the cubit from this
    // page upwards.
    HolderScope::provide(this, cubit_);
    // Runs once the request is answered: the page may have gone by then.
    const QPointer<StockOutPage> self(this);
    form_ = new StockOutForm(item_,
                             [self] {
                                 if (!self) return;
                                 AppMessage::success(self, i18n(QStringLiteral("stock_move.stock_out.recorded")));
                                 finishStockPage(self, true);
                             },
                             this);
    stock_form::buildStockPage(this, i18n(QStringLiteral("stock_move.stock_out.title")), form_);
}

// Runs while the form still exists, as child widgets are deleted later by the base class. Closing
// matters because the form and a running submit() may still hold the cubit: a late answer then
// emits nothing.
StockOutPage::~StockOutPage() { cubit_->close(); }

} // namespace inventory

#include "moc_stock_out_page.cpp"
