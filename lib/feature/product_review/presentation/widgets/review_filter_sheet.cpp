/*
 * Edits a review filter inside a modal sheet and hands the result back to an awaiting caller. The
 * widget keeps one working filter; a click on a chip or the photos box builds a changed copy, and
 * setFilter() stores it and sets the controls again from it. "Apply filters" emits the working
 * filter and then closes the sheet with true, while show() catches the emitted filter and returns
 * it once the sheet has closed. The controls are created before the first sync(), which reads all
 * of them.
 */
#include "feature/product_review/presentation/widgets/review_filter_sheet.h"

#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"
#include "feature/product_review/presentation/widgets/review_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace product_review {

namespace {

// Section labels read in capitals.
QLabel *sectionLabel(const QString &text, QWidget *parent) {
    // Upper-casing happens here, so callers pass normal sentence case.
    auto *label = reviewText(text.toUpper(), 12, 700, AppColorScheme::light().onSurfaceVariant, parent);
    label->setObjectName(QStringLiteral("filter_section"));
    return label;
}

// The chips are checkable but not grouped, so a click on the selected chip would switch it off.
// The click handler runs sync() afterwards, which checks it again and unchecks its neighbours.
QPushButton *choiceChip(const QString &text, QWidget *parent) {
    auto *chip = new QPushButton(text, parent);
    chip->setProperty("variant", "chip");
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

} // namespace

QCoro::Task<FilterPtr> ReviewFilterSheet::show(QWidget *context, FilterPtr filter) {
    auto *content = new ReviewFilterSheet(std::move(filter));
    // The sheet's result carries only a flag, so the filter travels in this holder. The slot and
    // the coroutine share ownership of it, and it stays null until "Apply filters" is pressed.
    auto chosen = std::make_shared<FilterPtr>();
    QObject::connect(content, &ReviewFilterSheet::applied, content, [chosen](FilterPtr applied) { *chosen = applied; });
    ModalSheet *sheet = ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
    auto waiting = sheet->result();
    const QVariant result = co_await std::move(waiting);
    // An empty QVariant reads as false, so a sheet closed without a value gives null. Nothing
    // after the wait touches the content widget.
    co_return result.toBool() ? *chosen : FilterPtr();
}

// A null filter is replaced by the default one, so filter_ can be dereferenced without a check in
// the handlers and in sync().
ReviewFilterSheet::ReviewFilterSheet(FilterPtr filter, QWidget *parent)
    : QWidget(parent), filter_(filter ? std::move(filter) : ProductReviewFilter::defaultFilter()) {
    setObjectName(QStringLiteral("ReviewFilterSheet"));
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    auto *title = reviewText(QStringLiteral("Filter reviews"), 18, 700, c.onSurface, this);
    top->addWidget(title, 1);
    clear_ = new QPushButton(QStringLiteral("Clear all"), this);
    clear_->setObjectName(QStringLiteral("filter_clear"));
    clear_->setProperty("variant", "text");
    // Starts from a freshly built filter, not the one the sheet was opened with. The sheet stays
    // open, and "Apply filters" is still needed to hand the cleared filter over.
    connect(clear_, &QPushButton::clicked, this, [this] { setFilter(std::make_shared<const ProductReviewFilter>()); });
    top->addWidget(clear_);
    column->addLayout(top);

    column->addWidget(sectionLabel(QStringLiteral("Reply status"), this));
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    for (const auto &[choice, text] : {std::pair{ReviewFilterStatus::all, QStringLiteral("All")},
                                       std::pair{ReviewFilterStatus::replied, QStringLiteral("Replied")},
                                       std::pair{ReviewFilterStatus::unreplied, QStringLiteral("Needs reply")}}) {
        const ReviewFilterStatus status = choice;  // a lambda cannot capture a structured binding in clang 14
        QPushButton *chip = choiceChip(text, this);
        chip->setObjectName(QStringLiteral("filter_status_chip"));
        connect(chip, &QPushButton::clicked, this, [this, status] { setFilter(filter_->copyWith(std::nullopt, status)); });
        statusRow->addWidget(chip);
        statusChips_.append({status, chip});
    }
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    column->addWidget(sectionLabel(QStringLiteral("Rating"), this));
    auto *ratingRow = new QHBoxLayout;
    ratingRow->setSpacing(8);
    const QList<std::optional<int>> ratings{std::nullopt, 5, 4, 3, 2, 1};
    for (const std::optional<int> &rating : ratings) {
        QPushButton *chip =
            choiceChip(rating ? QString::number(*rating) + QStringLiteral(" ★") : QStringLiteral("All"), this);
        chip->setObjectName(QStringLiteral("filter_rating_chip"));
        // The outer optional is filled even for the "All" chip, where it holds an empty inner one.
        // That passes "rating: none" as a value, unlike the bare std::nullopt the status chips
        // pass in this place.
        connect(chip, &QPushButton::clicked, this,
                [this, rating] { setFilter(filter_->copyWith(std::optional<std::optional<int>>(rating))); });
        ratingRow->addWidget(chip);
        ratingChips_.append({rating, chip});
    }
    ratingRow->addStretch(1);
    column->addLayout(ratingRow);

    auto *photosRow = new QHBoxLayout;
    auto *photosText = new QVBoxLayout;
    photosText->setSpacing(2);
    photosText->addWidget(reviewText(QStringLiteral("With photos only"), 15, 600, c.onSurface, this));
    auto *photosLine =
        reviewText(QStringLiteral("Show reviews that include customer-uploaded images"), 12, 400, c.onSurfaceVariant, this);
    photosLine->setWordWrap(true);
    photosText->addWidget(photosLine);
    photosRow->addLayout(photosText, 1);
    photos_ = new QCheckBox(this);
    photos_->setObjectName(QStringLiteral("filter_photos"));
    // Listens to clicked, which setChecked() does not emit, so sync() can set the controls without
    // calling setFilter() again.
    connect(photos_, &QCheckBox::clicked, this,
            [this](bool on) { setFilter(filter_->copyWith(std::nullopt, std::nullopt, on)); });
    photosRow->addWidget(photos_);
    column->addLayout(photosRow);

    apply_ = new QPushButton(QStringLiteral("Apply filters"), this);
    apply_->setObjectName(QStringLiteral("filter_apply"));
    apply_->setProperty("variant", "filled");
    apply_->setIcon(materialGlyphIcon(glyph::filter, c.onPrimary, 18));
    apply_->setMinimumHeight(44);
    connect(apply_, &QPushButton::clicked, this, [this] {
        // The signal goes out before the close, because show() reads its holder as soon as the
        // wait for the sheet ends. Outside a sheet only the signal is sent.
        Q_EMIT applied(filter_);
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(true);
    });
    column->addWidget(apply_);
    sync();
}

QPushButton *ReviewFilterSheet::statusChip(ReviewFilterStatus status) const {
    for (const auto &[value, chip] : statusChips_)
        if (value == status) return chip;
    return nullptr;
}

// Empty optionals compare equal, so none finds the "All" chip. A rating without a chip, such as 6,
// gives null.
QPushButton *ReviewFilterSheet::ratingChip(std::optional<int> rating) const {
    for (const auto &[value, chip] : ratingChips_)
        if (value == rating) return chip;
    return nullptr;
}

// The working filter changes only here after construction. The new one must not be null, since
// sync() reads it at once.
void ReviewFilterSheet::setFilter(FilterPtr filter) {
    filter_ = std::move(filter);
    sync();
}

// Checks the chip whose value equals the filter's and unchecks the others: a rating of 4 leaves
// only "4 ★" checked in its row.
void ReviewFilterSheet::sync() {
    for (const auto &[value, chip] : statusChips_) chip->setChecked(value == filter_->status);
    for (const auto &[value, chip] : ratingChips_) chip->setChecked(value == filter_->rating);
    photos_->setChecked(filter_->hasImagesOnly);
}

} // namespace product_review

#include "moc_review_filter_sheet.cpp"
