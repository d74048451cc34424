#include "feature/inventory/presentation/stock_adjustment_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/cubit.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/number_input.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/stock_action_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <utility>

namespace inventory {

namespace {

const QList<AdjustmentType> kTypes{AdjustmentType::count,    AdjustmentType::damage, AdjustmentType::expired,
                                   AdjustmentType::transfer, AdjustmentType::sample, AdjustmentType::found};

// A change can go either way: "-5" takes five away.
constexpr TypedNumberRule kAdjustmentQuantityRule{.allowNegative = true, .decimals = 0};

std::optional<int> wholeNumber(const QString &entry) {
    const auto value = readTypedNumber(entry, kAdjustmentQuantityRule).value;
    if (!value || std::abs(*value) > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*value);
}

} // namespace

std::optional<QString> adjustmentQuantityError(const QString &entry) {
    if (entry.trimmed().isEmpty()) return QStringLiteral("Required");
    if (const auto refused = readTypedNumber(entry, kAdjustmentQuantityRule).error) return refused;
    const auto value = wholeNumber(entry);
    if (!value) return i18n(QStringLiteral("number_input.too_large"));
    if (*value == 0) return QStringLiteral("Cannot be 0");
    return std::nullopt;
}

std::optional<QString> adjustmentReasonError(const QString &reason) {
    if (reason.size() < 10) return QStringLiteral("Min 10 chars required");
    return std::nullopt;
}

StockAdjustment buildStockAdjustment(const InventoryItem &item, AdjustmentType type, int quantityChange,
                                     const QString &reason, const QString &reference, const QDateTime &now) {
    StockAdjustment adjustment;
    adjustment.inventoryItemId = item.id;
    adjustment.type = type;
    adjustment.quantityChange = quantityChange;
    adjustment.reason = reason;
    if (!reference.isEmpty()) adjustment.referenceNumber = reference;
    adjustment.timestamp = now;
    adjustment.userId = QStringLiteral("current_user");
    return adjustment;
}

StockAdjustmentForm::StockAdjustmentForm(InventoryItem item, std::function<void(StockAdjustment)> onSubmit, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), onSubmit_(std::move(onSubmit)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ProductPickerWidget(std::nullopt, true, {}, item_, this));

    auto *typeColumn = new QVBoxLayout;
    typeColumn->setSpacing(4);
    typeColumn->addWidget(new QLabel(QStringLiteral("Adjustment Type"), this));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("adjustmentType"));
    for (const auto type : kTypes) type_->addItem(wireName(type).toUpper(), static_cast<int>(type));
    typeColumn->addWidget(type_);
    column->addLayout(typeColumn);

    auto *quantityColumn = new QVBoxLayout;
    quantityColumn->setSpacing(4);
    quantity_ = new CustomTextField({.label = QStringLiteral("Quantity Change"),
                                     .validator = adjustmentQuantityError,
                                     .keyboardKind = TextInputKind::number},
                                    this);
    quantity_->setObjectName(QStringLiteral("adjustmentQuantity"));
    new NumberInput(quantity_->lineEdit(), kAdjustmentQuantityRule);
    quantityColumn->addWidget(quantity_);
    auto *helper = new QLabel(QStringLiteral("Use negative for reduction (e.g. -5)"), this);
    helper->setProperty("textRole", QStringLiteral("bodySmall"));
    quantityColumn->addWidget(helper);
    column->addLayout(quantityColumn);

    reason_ = new CustomTextField({.label = QStringLiteral("Reason"), .validator = adjustmentReasonError, .maxLines = 2}, this);
    reason_->setObjectName(QStringLiteral("adjustmentReason"));
    column->addWidget(reason_);
    reference_ = new CustomTextField({.label = QStringLiteral("Reference # (Optional)")}, this);
    reference_->setObjectName(QStringLiteral("adjustmentReference"));
    column->addWidget(reference_);

    column->addSpacing(8);  // 24 before the button with the spacing
    confirm_ = new QPushButton(QStringLiteral("Confirm Adjustment"), this);
    confirm_->setObjectName(QStringLiteral("confirmAdjustment"));
    confirm_->setProperty("filled", true);
    connect(confirm_, &QPushButton::clicked, this, &StockAdjustmentForm::confirm);
    column->addWidget(confirm_);
}

void StockAdjustmentForm::setSubmitting(bool submitting) { confirm_->setEnabled(!submitting); }

void StockAdjustmentForm::confirm() {
    const bool quantityOk = quantity_->validate();
    const bool reasonOk = reason_->validate();
    if (!quantityOk || !reasonOk) return;
    const auto type = static_cast<AdjustmentType>(type_->currentData().toInt());
    auto adjustment = buildStockAdjustment(item_, type, *wholeNumber(quantity_->text()), reason_->text(),
                                           reference_->text(), QDateTime::currentDateTime());
    // The time is filled at the press, not asked for: the same entries keep the first press's.
    if (unsettled_ && with(adjustment, [this](auto &a) { a.timestamp = unsettled_->timestamp; }) == *unsettled_)
        adjustment = *unsettled_;
    unsettled_ = adjustment;
    if (onSubmit_) onSubmit_(adjustment);
}

StockAdjustmentPage::StockAdjustmentPage(InventoryItem item, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), cubit_(std::make_shared<InventoryCubit>(sl.get<InventoryRepository>())) {
    setObjectName(QStringLiteral("StockAdjustmentPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(QStringLiteral("Stock Adjustment"), {}, nullptr, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 24);
    auto cubit = cubit_;
    form_ = new StockAdjustmentForm(
        item_, [cubit](StockAdjustment adjustment) { detached(cubit->submitAdjustment(std::move(adjustment)), "[StockAdjustment]"); },
        body);
    bodyColumn->addWidget(form_);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    cubit_->listen(this, [this](const InventoryState &previous, const InventoryState &next) { onStateChanged(previous, next); });
}

StockAdjustmentPage::~StockAdjustmentPage() { cubit_->close(); }

void StockAdjustmentPage::onStateChanged(const InventoryState &previous, const InventoryState &state) {
    if (finished_) return;
    form_->setSubmitting(state.isSubmitting);
    if (!previous.isSubmitting || state.isSubmitting) return;
    // The answer lives in the one state that ends the submission.
    if (state.submitSuccess) {
        finished_ = true;
        form_->settled();
        AppMessage::success(this, QStringLiteral("Adjustment submitted"));
        finishStockPage(this, true);
        return;
    }
    if (state.submitError) AppMessage::error(this, *state.submitError);
}

} // namespace inventory

#include "moc_stock_adjustment_page.cpp"
