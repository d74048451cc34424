/*
 * Builds the row shown for one category and turns mouse and keyboard input into a single callback.
 * The constructor does all the layout from its own copy of the category, and no method here
 * updates the labels afterwards, so changed data needs a new card. Mouse release and the Return,
 * Enter and Space keys all end in tap(), which runs the callback handed in at construction. The
 * picture frame falls back to a font glyph when there is no icon address.
 */
#include "feature/category/presentation/widgets/category_card.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace category {

namespace {

// Both code points lie in Unicode's private use area, so they mean something only in the icon font
// that categoryGlyph sets.
constexpr QChar kGridGlyph{0xE9B0};
constexpr QChar kChevronGlyph{0xE5CC};
constexpr int kIconSide = 56;

} // namespace

QLabel *categoryGlyph(QChar glyph, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setText(QString(glyph));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #9E9E9E; background: transparent; border: none;"));
    return label;
}

// The wire value becomes the last part of the translation key, so changing a status's wire value
// also changes which text is looked up.
QString CategoryCard::statusKey(Status status) { return QStringLiteral("common.status.") + wireValue(status); }

// The parameters are moved from in the initialiser list, so the body must read category_ and never
// category.
CategoryCard::CategoryCard(CategoryModel category, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), category_(std::move(category)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("CategoryCard"));
    // Without a focus policy the card would get no key events by Tab or click, and the :focus
    // border would not show.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#CategoryCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"
                                 "#CategoryCard:focus { border-color: #9AA4B2; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("categoryIconFrame"));
    frame->setFixedSize(kIconSide, kIconSide);
    frame->setStyleSheet(QStringLiteral("#categoryIconFrame { background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    // An empty address counts as a missing one: icon_ then stays null and the glyph is placed
    // instead.
    if (category_.iconUrl && !category_.iconUrl->isEmpty()) {
        AppNetworkImage::Options options;
        // The frame is 56 wide with a margin of 1 on each side, which leaves 56 - 2 = 54 for the
        // picture.
        options.width = kIconSide - 2;
        options.height = kIconSide - 2;
        options.fit = ImageFit::cover;
        options.errorWidget = categoryGlyph(kGridGlyph, 28, nullptr);
        icon_ = new AppNetworkImage(*category_.iconUrl, options, frame);
        frameLayout->addWidget(icon_);
    } else {
        frameLayout->addWidget(categoryGlyph(kGridGlyph, 28, frame));
    }
    row->addWidget(frame, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // This stretch and its twin after the status tag centre the texts vertically, however many of
    // the optional rows are present.
    texts->addStretch(1);
    // A search finds a category by the names above it too; the card says which they are.
    if (QLabel *path = picker_parts::categoryPath(category_, 12, this)) texts->addWidget(path);
    name_ = new OneLineLabel(category_.name, this);
    name_->setObjectName(QStringLiteral("categoryName"));
    QFont bold = name_->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    name_->setFont(bold);
    texts->addWidget(name_);
    if (category_.description && !category_.description->isEmpty()) {
        description_ = new OneLineLabel(*category_.description, this);
        description_->setObjectName(QStringLiteral("categoryDescription"));
        description_->setStyleSheet(QStringLiteral("color: #757575;"));
        texts->addWidget(description_);
    }
    const bool active = category_.status == Status::active;
    status_ = new QLabel(i18n(statusKey(category_.status)), this);
    status_->setObjectName(QStringLiteral("categoryStatus"));
    // The stylesheet below doesn't read this property, so the two must be changed together.
    status_->setProperty("statusColor", active ? QStringLiteral("green") : QStringLiteral("grey"));
    status_->setStyleSheet(active ? QStringLiteral("color: #2E7D32; background: #E8F5E9; border-radius: 6px; padding: 2px 8px;")
                                  : QStringLiteral("color: #616161; background: #EEEEEE; border-radius: 6px; padding: 2px 8px;"));
    QFont small = status_->font();
    small.setPixelSize(11);
    small.setWeight(QFont::DemiBold);
    status_->setFont(small);
    // Left alignment keeps the tag as wide as its text; otherwise its background would fill the
    // column.
    texts->addWidget(status_, 0, Qt::AlignLeft);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    row->addWidget(categoryGlyph(kChevronGlyph, 22, this), 0, Qt::AlignVCenter);
}

void CategoryCard::tap() {
    if (onTap_) onTap_();
}

void CategoryCard::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void CategoryCard::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs a left press on this card and a left release inside it, so dragging off before
    // letting go cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    // The callback runs last, after pressed_ is reset and the base class is done, so no member is
    // touched once it returns.
    if (click) tap();
}

void CategoryCard::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        // Returning here leaves the event accepted, so the key doesn't travel on to the parent
        // widget as unhandled keys do.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace category

#include "moc_category_card.cpp"
