/*
 * Checks a typed stock change, turns it into a StockAdjustment and sends it through the page's
 * cubit, while keeping a retry from becoming a second adjustment. A press of Confirm runs the two
 * validators, builds the request, and then repeats the stored one, sends the new one or first asks
 * in a dialog. The page listens to the cubit and feeds the answer back: success settles the form
 * and leaves the page, an error marks the request as refused or as possibly recorded. unsettled_
 * holds the last request until it is settled, and mayHaveLanded_ decides whether changed entries
 * need the question.
 */
#include "feature/inventory/presentation/stock_adjustment_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/cubit.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "core/widgets/retranslate.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/inventory/presentation/stock_action_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <utility>

namespace inventory {

namespace {

// The combo box is filled in this order and retranslate() pairs row i with kTypes.at(i), so the
// box must hold exactly these rows, unsorted.
const QList<AdjustmentType> kTypes{AdjustmentType::count,    AdjustmentType::damage, AdjustmentType::expired,
                                   AdjustmentType::transfer, AdjustmentType::sample, AdjustmentType::found};

// A change can go either way: "-5" takes five away.
constexpr TypedNumberRule kAdjustmentQuantityRule{.allowNegative = true, .decimals = 0};

// Gives nothing when the entry cannot be read or its size does not fit an int. The limit is tested
// before the cast, which could not represent a larger figure. It works on the absolute value, so
// 2147483647 and -2147483647 pass while -2147483648 is turned away.
std::optional<int> wholeNumber(const QString &entry) {
    const auto value = readTypedNumber(entry, kAdjustmentQuantityRule).value;
    if (!value || std::abs(*value) > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*value);
}

QString words(const char *key) { return i18n(QLatin1String("stock_move.adjustment.") + QLatin1String(key)); }

QString typeName(AdjustmentType type) { return i18n(QStringLiteral("stock_move.adjustment.types.") + wireName(type)); }

// A change as the question names it: "+3", "−2".
QString signedQuantity(int change) {
    // Widened to double before abs, since the absolute value of the lowest int does not fit an
    // int. The sign is put in front separately: -2 becomes the figure 2 behind U+2212.
    const QString figure = MoneyFormatter::formatNumber(std::abs(double(change)), 0);
    return (change < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + figure;
}

// The question whether `change` is to be recorded as an adjustment of its own while the one
// before it may have been recorded; only its confirm button answers true. Its words come from
// `sayQuestion`.
ModalSheet *askAboutAnotherAdjustment(QWidget *context) {
    const AppColorScheme colors = AppColorScheme::light();
    // Both labels start empty and sayQuestion fills them, so the wording has one source, both when
    // the dialog opens and when the language changes.
    const auto label = [](QWidget *parent) {
        auto *text = new QLabel(parent);
        text->setWordWrap(true);
        return text;
    };
    // sayQuestion looks the two buttons up by these names; a name changed only here would leave
    // its button without text.
    return showConfirmDialog(context, {.objectName = QStringLiteral("AdjustAgainDialog"),
                                       .title = label,
                                       .message = label,
                                       .cancelText = {},
                                       .confirmText = {},
                                       .cancelName = QStringLiteral("adjustAgainCancel"),
                                       .confirmName = QStringLiteral("adjustAgainRecord"),
                                       .confirmColor = colors.primary,
                                       .onConfirmColor = colors.onPrimary});
}

void sayQuestion(ModalSheet *question, int change) {
    // Widgets are found by object name and written through the "text" property, which labels and
    // buttons both have, so no cast is needed. A name that is not found is passed over.
    const auto set = [question](const char *name, const QString &text) {
        if (auto *widget = question->findChild<QWidget *>(QLatin1String(name))) widget->setProperty("text", text);
    };
    set("title", words("again_title"));
    set("message", i18n(QStringLiteral("stock_move.adjustment.again_body"), {{QStringLiteral("quantity"), signedQuantity(change)}}));
    set("adjustAgainCancel", i18n(QStringLiteral("common.cancel")));
    set("adjustAgainRecord", words("record_new"));
}

} // namespace

// The order matters: a blank entry first, then what the typing rule refuses, then a figure too
// large for int, and zero last. When none of these applies, wholeNumber(entry) holds a value, and
// confirm() relies on that. For example "-5" passes, while "0" gets the not_zero message.
std::optional<QString> adjustmentQuantityError(const QString &entry) {
    if (entry.trimmed().isEmpty()) return words("errors.required");
    if (const auto refused = readTypedNumber(entry, kAdjustmentQuantityRule).error) return refused;
    const auto value = wholeNumber(entry);
    if (!value) return i18n(QStringLiteral("number_input.too_large"));
    if (*value == 0) return words("errors.not_zero");
    return std::nullopt;
}

// Counts the reason as typed, without trimming: a size of 9 is refused, 10 passes.
std::optional<QString> adjustmentReasonError(const QString &reason) {
    if (reason.size() < 10) return words("errors.reason_too_short");
    return std::nullopt;
}

// The time comes in as a parameter, so two adjustments built from the same entries differ in
// nothing but their timestamp; confirm() depends on this when it compares a new one with the
// stored one.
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
    typeLabel_ = new QLabel(this);
    typeColumn->addWidget(typeLabel_);
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("adjustmentType"));
    // The enum value travels as item data, so confirm() reads the type from the chosen row and not
    // from its translated text.
    for (const auto type : kTypes) type_->addItem(typeName(type), static_cast<int>(type));
    typeColumn->addWidget(type_);
    column->addLayout(typeColumn);

    auto *quantityColumn = new QVBoxLayout;
    quantityColumn->setSpacing(4);
    quantity_ = new CustomTextField({.label = words("quantity"),
                                     .validator = adjustmentQuantityError,
                                     .keyboardKind = TextInputKind::number},
                                    this);
    quantity_->setObjectName(QStringLiteral("adjustmentQuantity"));
    // The line edit and the validator share one rule, so what typing allows and what Confirm
    // accepts cannot drift apart.
    new NumberInput(quantity_->lineEdit(), kAdjustmentQuantityRule);
    quantityColumn->addWidget(quantity_);
    quantityHint_ = new QLabel(this);
    quantityHint_->setProperty("textRole", QStringLiteral("bodySmall"));
    quantityColumn->addWidget(quantityHint_);
    column->addLayout(quantityColumn);

    reason_ = new CustomTextField({.label = words("reason"), .validator = adjustmentReasonError, .maxLines = 2}, this);
    reason_->setObjectName(QStringLiteral("adjustmentReason"));
    column->addWidget(reason_);
    reference_ = new CustomTextField({.label = words("reference")}, this);
    reference_->setObjectName(QStringLiteral("adjustmentReference"));
    column->addWidget(reference_);

    column->addSpacing(8);  // 24 before the button with the spacing
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("confirmAdjustment"));
    confirm_->setProperty("filled", true);
    connect(confirm_, &QPushButton::clicked, this, &StockAdjustmentForm::confirm);
    column->addWidget(confirm_);
    outcome_ = new QLabel(this);
    outcome_->setObjectName(QStringLiteral("adjustmentOutcomeUnknown"));
    outcome_->setWordWrap(true);
    outcome_->setProperty("textRole", QStringLiteral("bodyMedium"));
    outcome_->setProperty("surfaceRole", QStringLiteral("errorContainer"));
    outcome_->setContentsMargins(10, 8, 10, 8);
    // Starts hidden; outcomeUnknown() shows it, and send() or refused() hides it again.
    outcome_->hide();
    column->addWidget(outcome_);
    // Gives the type label, the hint, the button and the notice their first texts. It dereferences
    // the widgets without null checks, so it has to come after the last of them is created.
    retranslate();
    onLanguageChange(this, [this] { retranslate(); });
}

void StockAdjustmentForm::retranslate() {
    typeLabel_->setText(words("type"));
    // Only the row texts change; the selection and the item data stay, so a language change keeps
    // the chosen type.
    for (int i = 0; i < type_->count(); ++i) type_->setItemText(i, typeName(kTypes.at(i)));
    quantity_->setLabel(words("quantity"));
    quantityHint_->setText(words("quantity_hint"));
    reason_->setLabel(words("reason"));
    reference_->setLabel(words("reference"));
    // A message shown under a field is said again in the new language.
    for (auto *field : {quantity_, reason_})
        if (field->errorText()) field->validate();
    confirm_->setText(words("confirm"));
    outcome_->setText(QStringLiteral("\u26A0 ") + words("outcome_unknown"));
    // An open question is reworded with the change it was asked about, not with what the quantity
    // field holds by now.
    if (question_ && !question_->isClosing()) sayQuestion(question_, questionChange_);
}

void StockAdjustmentForm::setSubmitting(bool submitting) { confirm_->setEnabled(!submitting); }

void StockAdjustmentForm::confirm() {
    // Two open questions could each send an adjustment, so a press is ignored until the open one
    // is closing.
    if (question_ && !question_->isClosing()) return;
    // Both checks run before either result is looked at, so one press marks a wrong quantity and a
    // short reason together.
    const bool quantityOk = quantity_->validate();
    const bool reasonOk = reason_->validate();
    if (!quantityOk || !reasonOk) return;
    const auto type = static_cast<AdjustmentType>(type_->currentData().toInt());
    // The dereference holds because validate() has just passed the same text through
    // adjustmentQuantityError, which rejects whatever wholeNumber gives nothing for.
    auto adjustment = buildStockAdjustment(item_, type, *wholeNumber(quantity_->text()), reason_->text(),
                                           reference_->text(), QDateTime::currentDateTime());
    // The time is filled at the press, not asked for: the same entries keep the first press's.
    if (unsettled_ && with(adjustment, [this](auto &a) { a.timestamp = unsettled_->timestamp; }) == *unsettled_) {
        // For example, -5 is sent at 10:00 and the answer is lost. A press at 10:02 with the same
        // entries builds an adjustment for 10:02, the comparison puts 10:00 into it, finds it
        // equal to the stored one, and the 10:00 request goes again.
        send(*unsettled_);
        return;
    }
    // Nothing is in doubt here: either no request has gone yet, or the last one was settled or
    // refused, so the entries go without a question.
    if (!mayHaveLanded_) {
        send(std::move(adjustment));
        return;
    }
    question_ = askAboutAnotherAdjustment(this);
    if (!question_) return;
    // retranslate() needs this number while the dialog is open, as the adjustment itself moves
    // into the coroutine below.
    questionChange_ = adjustment.quantityChange;
    sayQuestion(question_, questionChange_);
    // The lambda captures nothing and takes its data as arguments: coroutine parameters live in
    // the coroutine's frame, while captures would end with the temporary lambda, before the answer
    // comes.
    detached([](QPointer<StockAdjustmentForm> form, QPointer<ModalSheet> question, StockAdjustment asked) -> QCoro::Task<> {
        auto answering = question->result();
        const QVariant answer = co_await std::move(answering);
        // The form may be gone after the wait, so its pointer is tested again. Without a true
        // answer nothing is sent and mayHaveLanded_ stays set, so the next press with changed
        // entries asks once more.
        if (form && answer.isValid() && answer.toBool()) form->send(std::move(asked));
    }(QPointer<StockAdjustmentForm>(this), question_, std::move(adjustment)),
             "[StockAdjustment]");
}

// Takes the adjustment by value because confirm() passes *unsettled_ itself, which is assigned
// here and can be emptied by settled().
void StockAdjustmentForm::send(StockAdjustment adjustment) {
    // The form's state is put in place before onSubmit_ runs, so an answer arriving during that
    // call is not overwritten afterwards.
    mayHaveLanded_ = false;
    outcome_->hide();
    unsettled_ = adjustment;
    if (onSubmit_) onSubmit_(std::move(adjustment));
}

// Leaves unsettled_ in place: the same entries repeat the request, and changed ones lead to the
// question.
void StockAdjustmentForm::outcomeUnknown() {
    mayHaveLanded_ = true;
    outcome_->show();
}

// Keeps unsettled_ as well, so the same entries go again with their first timestamp, but changed
// ones now go without a question.
void StockAdjustmentForm::refused() {
    mayHaveLanded_ = false;
    outcome_->hide();
}

StockAdjustmentPage::StockAdjustmentPage(InventoryItem item, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), cubit_(std::make_shared<InventoryCubit>(sl.get<InventoryRepository>())) {
    setObjectName(QStringLiteral("StockAdjustmentPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomAppBar(words("title"), {}, nullptr, this);
    onLanguageChange(bar, [bar] { bar->setTitle(words("title")); });
    column->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 24);
    // The form's callback holds its own share of the cubit, so it does not reach through the page
    // to submit.
    auto cubit = cubit_;
    form_ = new StockAdjustmentForm(
        item_, [cubit](StockAdjustment adjustment) { detached(cubit->submitAdjustment(std::move(adjustment)), "[StockAdjustment]"); },
        body);
    bodyColumn->addWidget(form_);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Comes after form_ is set, because onStateChanged() uses it without a null check.
    cubit_->listen(this, [this](const InventoryState &previous, const InventoryState &next) { onStateChanged(previous, next); });
}

// The form's callback still shares the cubit here, since child widgets are deleted after this
// body, so the cubit is closed explicitly and not left to the last owner.
StockAdjustmentPage::~StockAdjustmentPage() { cubit_->close(); }

void StockAdjustmentPage::onStateChanged(const InventoryState &previous, const InventoryState &state) {
    // Once an adjustment is recorded the page is leaving, and later states must not touch the form
    // or report a second time.
    if (finished_) return;
    form_->setSubmitting(state.isSubmitting);
    // Acts only on the step from submitting to not submitting. Any other change of state could
    // still carry the old error and would show its message again.
    if (!previous.isSubmitting || state.isSubmitting) return;
    // The answer lives in the one state that ends the submission.
    if (state.submitSuccess) {
        finished_ = true;
        form_->settled();
        AppMessage::success(this, words("submitted"));
        finishStockPage(this, true);
        return;
    }
    // A submission that ends with neither success nor an error gets no message; past this line
    // submitError can be dereferenced.
    if (!state.submitError) return;
    if (state.submitOutcomeUnknown) form_->outcomeUnknown();
    else form_->refused();
    AppMessage::error(this, *state.submitError);
}

} // namespace inventory

#include "moc_stock_adjustment_page.cpp"
