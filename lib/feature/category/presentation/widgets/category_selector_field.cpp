/*
 * A form field that shows the chosen category's name, or a prompt when there is none, inside an
 * outline it paints itself. A click or a key press runs open, which starts the picker as a
 * detached coroutine; its answer comes back through choose, which stores it, redraws and tells the
 * owner's callback. The clear button takes the same path with an empty value, while setValue
 * changes the display without calling back. opening_ keeps a second picker from being started
 * while one is up.
 */
#include "feature/category/presentation/widgets/category_selector_field.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace category {

namespace {

constexpr int kCaptionRise = 9;  // the caption sits on the box's top edge

// Opens the picker for `field`; the field may be gone by the time it answers.
QCoro::Task<> pickCategory(QPointer<CategorySelectorField> field, CategorySelectionSheet::Options options,
                           std::function<void(QPointer<CategorySelectorField>, std::optional<CategoryModel>)> apply) {
    // The options are moved into the picker, while `field` is a guarded pointer that may turn null
    // during the wait; `apply` has to check it.
    auto picking = CategorySelectionSheet::show(field, std::move(options));
    std::optional<CategoryModel> answer = co_await std::move(picking);
    apply(field, std::move(answer));
}

} // namespace

CategorySelectorField::CategorySelectorField(QString label, QWidget *parent) : QWidget(parent), label_(std::move(label)) {
    setObjectName(QStringLiteral("CategorySelectorField"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the field when the mouse enters or leaves, which the hover colour in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    const AppColorScheme c = AppColorScheme::light();

    // The caption is not part of the row layout; refresh places it by hand. Its surface-coloured
    // background hides the piece of outline that runs behind it.
    caption_ = new QLabel(label_, this);
    caption_->setObjectName(QStringLiteral("field_label"));
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; padding: 0 4px; font-size: 12px; }")
                                .arg(c.onSurfaceVariant.name(), c.surface.name()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, kCaptionRise + 12, 8, 12);
    row->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("field_text"));
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text_, 1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clear_button"));
    clear_->setAutoRaise(true);
    clear_->setFixedSize(28, 28);
    clear_->setIcon(materialGlyphIcon(icon_glyph::clear, c.onSurfaceVariant, 20));
    QPointer<CategorySelectorField> self(this);
    connect(clear_, &QToolButton::clicked, this, [self] {
        if (self) self->clear();
    });
    row->addWidget(clear_);
    dropMark_ = picker_parts::categoryGlyph(picker_parts::glyph::dropDown, 24, c.onSurfaceVariant, this);
    dropMark_->setObjectName(QStringLiteral("drop_mark"));
    dropMark_->setFixedSize(28, 28);
    row->addWidget(dropMark_);
    // Needs all the child widgets above, so it stays the last step.
    refresh();
}

void CategorySelectorField::setValue(std::optional<CategoryModel> value) {
    value_ = std::move(value);
    refresh();
}

// Read when the picker opens; one already open keeps the id it was given.
void CategorySelectorField::setExcludeId(std::optional<QString> id) { excludeId_ = std::move(id); }

void CategorySelectorField::setOnChanged(std::function<void(std::optional<CategoryModel>)> onChanged) {
    onChanged_ = std::move(onChanged);
}

void CategorySelectorField::open() {
    if (opening_) return;
    opening_ = true;
    // Written inside the member function because it touches private members, which the free
    // function pickCategory cannot. opening_ is reset before choose, so the owner's callback may
    // open the picker again.
    auto apply = [](QPointer<CategorySelectorField> field, std::optional<CategoryModel> answer) {
        if (!field) return;
        field->opening_ = false;
        // Closing without a choice keeps what the field shows.
        if (answer) field->choose(std::move(answer));
    };
    CategorySelectionSheet::Options options;
    options.excludeId = excludeId_;
    if (value_) options.currentId = value_->id;  // the picker marks what the field holds
    detached(pickCategory(QPointer<CategorySelectorField>(this), std::move(options), apply), "[CategorySelectorField]");
}

// Unlike setValue with an empty value, this informs the owner.
void CategorySelectorField::clear() { choose(std::nullopt); }

void CategorySelectorField::choose(std::optional<CategoryModel> value) {
    value_ = std::move(value);
    refresh();
    // The callback may replace or delete this field.
    auto onChanged = onChanged_;
    // The callback takes its argument by value, so it works on a copy of value_ that outlives the
    // field. Nothing may use a member after this call.
    if (onChanged) onChanged(value_);
}

// Brings every child in line with value_: the clear button and the drop mark swap places, so
// exactly one of them is meant to show. It also fetches the prompt anew, which is why a language
// change runs it.
void CategorySelectorField::refresh() {
    const bool chosen = value_.has_value();
    text_->setText(chosen ? value_->name : i18n(QStringLiteral("category.selection.select_parent_title")));
    text_->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; color: %1; }")
                             .arg(chosen ? QColor(Qt::black).name() : QColor(Qt::gray).name()));
    clear_->setVisible(chosen);
    dropMark_->setVisible(!chosen);
    caption_->setText(label_);
    caption_->adjustSize();
    caption_->move(12, 0);
    update();
}

// Caption rise, upper margin, line and lower margin: with a 28 pixel line that is 9 + 12 + 28 + 12
// = 61. A taller text makes the field grow.
QSize CategorySelectorField::sizeHint() const {
    const int line = std::max(text_->sizeHint().height(), 28);
    return {280, kCaptionRise + 12 + line + 12};
}

void CategorySelectorField::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    // Releasing outside the field cancels the click. The labels let the mouse through to here,
    // while the clear button handles its own left clicks.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

void CategorySelectorField::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CategorySelectorField::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    // Focus wins over hover, and hover over the resting outline.
    QColor border = focused ? c.primary : (underMouse() ? c.onSurface : c.outline);
    painter.setPen(QPen(border, focused ? 2.0 : 1.0));
    painter.setBrush(Qt::NoBrush);
    // The sides are inset by 1 so that the 2 pixel focus line is not cut off; the top drops to the
    // caption's height. A field of 280 by 61 gets a box of 278 by 51.
    const QRectF box = QRectF(rect()).adjusted(1, kCaptionRise, -1, -1);
    painter.drawRoundedRect(box, 8, 8);
}

void CategorySelectorField::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}

} // namespace category

#include "moc_category_selector_field.cpp"
