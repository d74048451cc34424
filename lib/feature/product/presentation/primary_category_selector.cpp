/*
 * Shows a product's primary category in a tappable box with a clear button and an error line, and
 * opens a picker to change it. A tap runs open(), which starts a detached coroutine; its answer
 * comes back through a callback into choose(), which stores the value, redraws and tells the
 * owner. Clearing takes the same way with no value. Values and errors set by the owner only
 * redraw. refresh() derives the look from value_ and error_, so each change to either has to be
 * followed by it.
 */
#include "feature/product/presentation/primary_category_selector.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/product_images_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace product {

namespace primary_category_detail {

// The picker over active leaf categories; the selector may be gone when it answers.
QCoro::Task<> pickPrimaryCategory(QPointer<PrimaryCategorySelector> selector, std::optional<QString> currentId,
                                  std::function<void(QPointer<PrimaryCategorySelector>, std::optional<category::CategoryModel>)> apply) {
    // The arguments are taken by value because this coroutine outlives the call that started it;
    // references to the caller's locals would dangle after the first wait.
    category::CategorySelectionSheet::Options leafActive;
    leafActive.isLeaf = true;
    leafActive.status = Status::active;
    leafActive.currentId = std::move(currentId);  // the picker marks the product's category
    std::optional<category::CategoryModel> answer;
    try {
        auto picking = category::CategorySelectionSheet::show(selector, std::move(leafActive));
        answer = co_await std::move(picking);
    } catch (const std::exception &e) {
        // A picker that failed to open must not leave the box unable to open another.
        qWarning() << "[PrimaryCategorySelector] the category picker failed:" << e.what();
    }
    // Reached after a choice, a dismissal and a caught failure alike, the last two with no answer,
    // because the callback is what lets the box open again.
    apply(selector, std::move(answer));
}

constexpr QChar kSelectorChevron{0xE5CC};

// The box: tinted and outlined in the error colours while an error is shown.
QColor boxFill(const AppColorScheme &c, bool failing) {
    // Called with the same flag as boxOutline(), so fill and outline change to the error colours
    // together.
    return failing ? create_look::tint(c.errorContainer, 0.12) : create_look::tint(c.surfaceContainerHighest, 0.35);
}

QColor boxOutline(const AppColorScheme &c, bool failing) {
    return failing ? c.error : create_look::tint(c.outlineVariant, 0.65);
}

} // namespace primary_category_detail

using namespace primary_category_detail;

// Builds the fixed widgets once: header, box and error row. Texts, the leading icon and the box's
// style are left to refresh().
PrimaryCategorySelector::PrimaryCategorySelector(std::optional<category::CategoryModel> value, OnChanged onChanged,
                                                 PrimaryCategorySelectorOptions options, QWidget *parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged)), options_(std::move(options)) {
    setObjectName(QStringLiteral("PrimaryCategorySelector"));
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("primary_category_label"));
    label_->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; font-weight: 600; color: %1; }").arg(c.onSurface.name()));
    header->setSpacing(0);
    header->addWidget(label_);
    marker_ = new QLabel(QStringLiteral(" *"), this);
    marker_->setObjectName(QStringLiteral("primary_category_required_marker"));
    marker_->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; font-weight: 700; color: %1; }").arg(c.error.name()));
    // Set once from the options; refresh() does not touch the marker, so whether it shows stays
    // fixed for the selector's life.
    marker_->setVisible(options_.required);
    header->addWidget(marker_);
    header->addStretch(1);
    clear_ = new QPushButton(this);
    // The caller may name the button itself, which keeps several selectors on one screen apart.
    clear_->setObjectName(options_.clearKey.isEmpty() ? QStringLiteral("primary_category_clear") : options_.clearKey);
    clear_->setProperty("variant", QStringLiteral("text"));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 12px;"
                                         " padding: 2px 6px; min-height: 0; }").arg(c.error.name()));
    QPointer<PrimaryCategorySelector> self(this);
    connect(clear_, &QPushButton::clicked, this, [self] {
        if (self) self->clear();
    });
    header->addWidget(clear_);
    column->addLayout(header);

    box_ = new QPushButton(this);
    box_->setObjectName(options_.fieldKey.isEmpty() ? QStringLiteral("primary_category_box") : options_.fieldKey);
    box_->setCursor(Qt::PointingHandCursor);
    box_->setMinimumHeight(52);
    // The button has no text of its own; its content is child widgets in this row. refresh() casts
    // the layout back to QHBoxLayout, so it must remain one.
    auto *row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    text_ = new QLabel(box_);
    text_->setObjectName(QStringLiteral("primary_category_text"));
    // Mouse events pass through the label to the button beneath, so a press on the text acts as a
    // press on the box.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text_, 1);
    dropMark_ = category::picker_parts::categoryGlyph(kSelectorChevron, 24, c.onSurfaceVariant, box_);
    dropMark_->setFixedSize(24, 24);
    row->addWidget(dropMark_);
    connect(box_, &QPushButton::clicked, this, [self] {
        if (self) self->open();
    });
    column->addWidget(box_);

    errorRow_ = new QWidget(this);
    auto *errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(4, 0, 0, 0);
    errorLine->setSpacing(6);
    auto *errorMark = category::picker_parts::categoryGlyph(create_glyph::errorOutline, 16, c.error, errorRow_);
    errorMark->setObjectName(QStringLiteral("primary_category_error_icon"));
    // Aligned to the top so the mark stays beside the first line when a long message wraps.
    errorLine->addWidget(errorMark, 0, Qt::AlignTop);
    errorLabel_ = new QLabel(errorRow_);
    errorLabel_->setObjectName(QStringLiteral("primary_category_error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(c.error.name()));
    errorLine->addWidget(errorLabel_, 1);
    column->addWidget(errorRow_);
    // Has to come last, as it writes to the labels, box and error row made above.
    refresh();
}

void PrimaryCategorySelector::setValue(std::optional<category::CategoryModel> value) {
    // An equal value is dropped before any redraw. The owner's callback is not called from here,
    // so an owner that answers a change by setting the same value back starts no loop.
    if (value == value_) return;
    value_ = std::move(value);
    refresh();
}

void PrimaryCategorySelector::setErrorText(std::optional<QString> text) {
    // No text and an empty text are different states: an empty one still puts the box in its error
    // look.
    if (text == error_) return;
    error_ = std::move(text);
    refresh();
}

void PrimaryCategorySelector::open() {
    if (opening_) return;
    // Set before the coroutine starts, because it runs at once up to its first wait and may fail
    // and call apply before detached() returns. Set afterwards, the flag would then stay true and
    // block later taps.
    opening_ = true;
    auto apply = [](QPointer<PrimaryCategorySelector> selector, std::optional<category::CategoryModel> answer) {
        // The selector may have been destroyed while the picker was open, and then the answer is
        // dropped.
        if (!selector) return;
        selector->opening_ = false;
        // Closing the picker without a choice keeps the category.
        if (answer) selector->choose(std::move(answer));
    };
    std::optional<QString> currentId;
    if (value_) currentId = value_->id;
    detached(pickPrimaryCategory(QPointer<PrimaryCategorySelector>(this), std::move(currentId), apply), "[PrimaryCategorySelector]");
}

// Tells the owner as well, with no value, just as a pick does.
void PrimaryCategorySelector::clear() { choose(std::nullopt); }

void PrimaryCategorySelector::choose(std::optional<category::CategoryModel> value) {
    value_ = std::move(value);
    // Redrawn before the owner hears of it, so the box shows the choice even if the owner does not
    // set it back.
    refresh();
    // The callback may rebuild the step holding this selector.
    auto onChanged = onChanged_;
    // The local copy keeps the function alive while it runs, even if it destroys this selector and
    // its onChanged_. No member is used after this call.
    if (onChanged) onChanged(value_);
}

QString PrimaryCategorySelector::labelText() const {
    // isVisibleTo() asks whether the marker would show once the selector is shown, so " *" is
    // included even before the window is on screen; isVisible() would be false then.
    return marker_->isVisibleTo(this) ? label_->text() + marker_->text() : label_->text();
}

QString PrimaryCategorySelector::boxText() const { return text_->text(); }

void PrimaryCategorySelector::refresh() {
    const AppColorScheme c = AppColorScheme::light();
    label_->setText(i18n(QStringLiteral("product.edit.basic.primary_category_field_label")));
    clear_->setText(i18n(QStringLiteral("common.clear")));
    clear_->setVisible(value_.has_value());
    // The icon is rebuilt on each refresh because its kind depends on the value. Deleting the
    // widget also takes it out of the row, so icons do not pile up.
    delete icon_;
    auto *row = static_cast<QHBoxLayout *>(box_->layout());
    // The category's own picture only where it has an address; else the plain mark, muted.
    if (value_ && value_->iconUrl && !value_->iconUrl->isEmpty())
        icon_ = category::picker_parts::categoryIcon(*value_, 24, true, 6, box_);
    else
        icon_ = category::picker_parts::categoryGlyph(create_glyph::category, 22, c.onSurfaceVariant, box_);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->setFixedSize(24, 24);
    // Index 0 puts the new icon back before the text and the chevron, which stay in the row
    // throughout.
    row->insertWidget(0, icon_);
    text_->setText(value_ ? value_->name : i18n(QStringLiteral("product.edit.basic.primary_category_tap_hint")));
    text_->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: %1; color: %2; }")
                             .arg(value_ ? QStringLiteral("500") : QStringLiteral("400"),
                                  (value_ ? c.onSurface : c.onSurfaceVariant).name()));
    // Decides the fill, the outline, its width and the error row together, so they cannot
    // disagree.
    const bool failing = error_.has_value();
    // The selector uses the box's object name, so the border applies to this button alone.
    // Renaming the box later would leave it without this style until the next refresh.
    box_->setStyleSheet(QStringLiteral("QPushButton#%1 { text-align: left; background: %2; border: %3px solid %4; border-radius: 12px; }")
                            .arg(box_->objectName(), create_look::css(boxFill(c, failing)), failing ? QStringLiteral("1.5") : QStringLiteral("1"),
                                 create_look::css(boxOutline(c, failing))));
    errorLabel_->setText(error_.value_or(QString()));
    errorRow_->setVisible(failing);
}

void PrimaryCategorySelector::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The texts are looked up again in the new language; a chosen category keeps the name held in
    // value_.
    if (event->type() == QEvent::LanguageChange) refresh();
}

} // namespace product

#include "moc_primary_category_selector.cpp"
