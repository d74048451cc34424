/*
 * Builds the widgets a coupon form is assembled from: section headers, cards, labelled fields, a
 * date box, a two-way discount choice and an error banner, plus the text forms of dates and
 * decimals. The free functions create plain widgets and leave their contents to the caller,
 * handing back an inner widget or layout through an out pointer where one has to be filled. The
 * date box only reports presses through its callbacks, so its owner must call setDate for the
 * shown date to change, whereas the discount choice updates itself first and then reports. Colours
 * all come from one shared light scheme and are written into style sheets as text.
 */
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace promotion {

namespace coupon_form_parts_detail {

// Keeps the alpha channel, as #AARRGGBB, so a translucent tint such as the one behind the section
// icon survives the trip through a style sheet.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Built on the first call and shared afterwards, so the returned reference stays valid for widgets
// created at any later time.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

} // namespace coupon_form_parts_detail

// A missing date and an invalid one both give the translated "not set" text. The instant is moved
// to local time before its day is taken: 22:30 UTC on March 1 reads as March 2 for a user at
// UTC+3.
QString couponDateText(const std::optional<QDateTime> &date) {
    if (!date || !date->isValid()) return i18n(QStringLiteral("promotion.common.not_set"));
    return QLocale(Localization::instance().languageCode()).toString(date->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// Writes the fewest digits that still read back as the same value, without an exponent, and always
// with a decimal part: 10 gives "10.0" and 12.5 stays "12.5". Infinities and NaN return early, or
// they would end up as "inf.0".
QString couponDecimalText(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

// The size is fixed even when no icon could be made, so a missing glyph leaves a blank square and
// the row around it keeps its alignment.
QLabel *couponGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    const QIcon icon = materialGlyphIcon(glyph, color, size);
    if (!icon.isNull()) label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Lays out icon, title, a rule that takes the spare width, and then `trailing`, which may be null;
// when given, it becomes a child of the header.
QWidget *couponSectionHeader(QChar glyph, const QString &title, QWidget *trailing, QWidget *parent) {
    namespace d = coupon_form_parts_detail;
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *square = new QFrame(header);
    // The name limits the style rule to this frame. QLabel is a QFrame too, so a bare QFrame rule
    // would also paint the glyph inside.
    square->setObjectName(QStringLiteral("couponSectionIcon"));
    square->setFixedSize(32, 32);
    QColor tint = d::colors().primary;
    tint.setAlphaF(0.12f);
    square->setStyleSheet(QStringLiteral("QFrame#couponSectionIcon { background: %1; border-radius: 8px; }").arg(d::css(tint)));
    auto *squareBox = new QHBoxLayout(square);
    // 32 less 6 on each side leaves exactly the 20 the glyph needs.
    squareBox->setContentsMargins(6, 6, 6, 6);
    squareBox->addWidget(couponGlyphLabel(glyph, d::colors().primary, 20, square));
    row->addWidget(square);
    auto *label = new OneLineLabel(title, header);
    label->setObjectName(QStringLiteral("couponSectionTitle"));
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    // Its whole text when there is room, cut with an ellipsis when there is not.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(label);
    auto *line = new QFrame(header);
    line->setFixedHeight(1);
    line->setMinimumWidth(24);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(d::css(d::colors().outlineVariant)));
    row->addWidget(line, 1);
    if (trailing) row->addWidget(trailing);
    return header;
}

// `body` must not be null: it receives the inner frame, which the caller fills. The frame takes
// nearly all the width, with a stretch of 1000 against 1 on each side; if the caller caps its
// maximum width, the two side stretches share the remainder equally and keep it centred.
QScrollArea *couponCentredScroll(const QString &scrollName, const QString &bodyName, const QMargins &margins, QWidget *parent,
                                 QWidget **body) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The stage follows the viewport's width, which gives the stretches something to divide. With
    // the horizontal bar off, content that cannot shrink to that width is cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *stage = new QWidget(scroll);
    auto *stageRow = new QHBoxLayout(stage);
    stageRow->setContentsMargins(margins);
    auto *frame = new QWidget(stage);
    frame->setObjectName(bodyName);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stageRow->addStretch(1);
    stageRow->addWidget(frame, 1000);
    stageRow->addStretch(1);
    scroll->setWidget(stage);
    *body = frame;
    return scroll;
}

// `header` may be null; otherwise the card takes it over as its first row. `fields` must not be
// null and receives the card's column, so whatever the caller adds lands below the header.
QFrame *couponFormCard(QWidget *header, QWidget *parent, QVBoxLayout **fields) {
    namespace d = coupon_form_parts_detail;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("couponFormCard"));
    card->setStyleSheet(QStringLiteral("QFrame#couponFormCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(d::css(d::colors().surface), d::css(d::colors().outlineVariant)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (header) {
        header->setParent(card);
        column->addWidget(header);
    }
    *fields = column;
    return card;
}

// Both `label` and `field` must exist; they are reparented to the returned box and are deleted
// with it.
QWidget *couponLabelledField(CouponFieldLabel *label, QWidget *field, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label->setParent(box);
    column->addWidget(label);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// `check` becomes the field's validator, and `name` its object name, by which it can be found
// among its siblings.
CustomTextField *couponTextField(const QString &hint, const QString &name,
                                 std::function<std::optional<QString>(const QString &)> check, QWidget *parent,
                                 QWidget *prefix) {
    CustomTextFieldOptions options;
    options.hint = hint;
    options.validator = std::move(check);
    options.prefix = prefix;
    auto *field = new CustomTextField(std::move(options), parent);
    field->setObjectName(name);
    return field;
}

CouponFieldLabel::CouponFieldLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("couponFieldLabel"));
    setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
    // A long translation grows downwards instead of forcing the form wider.
    setWordWrap(true);
}

// --- CouponDateField ---

CouponDateField::CouponDateField(const QString &label, std::function<void()> onTap, std::function<void()> onClear,
                                 QWidget *parent)
    : QWidget(parent), onTap_(std::move(onTap)), onClear_(std::move(onClear)) {
    namespace d = coupon_form_parts_detail;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new CouponFieldLabel(label, this));

    box_ = new QPushButton(this);
    box_->setObjectName(QStringLiteral("couponDateBox"));
    box_->setCursor(Qt::PointingHandCursor);
    // The button's own size hint comes from its text, which is empty, and not from the row laid
    // out inside it, so the height is set explicitly.
    box_->setMinimumHeight(46);
    box_->setStyleSheet(QStringLiteral("QPushButton#couponDateBox { text-align: left; background: %1;"
                                       " border: 1px solid %2; border-radius: 10px; padding: 0px; }"
                                       "QPushButton#couponDateBox:hover { border-color: %3; }")
                            .arg(d::css(d::colors().surface), d::css(d::colors().outlineVariant), d::css(d::colors().primary)));
    row_ = new QHBoxLayout(box_);
    row_->setContentsMargins(12, 8, 8, 8);
    row_->setSpacing(8);
    row_->addWidget(couponGlyphLabel(coupon_glyph::calendar, d::colors().primary, 18, box_));
    text_ = new QLabel(box_);
    text_->setObjectName(QStringLiteral("couponDateText"));
    // Lets presses on the text reach the button underneath, so the text area opens the date like
    // the rest of the box.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(text_, 1);
    // The clear button exists only when there is something to call, so other methods test `clear_`
    // before using it. It handles its own clicks, so clearing does not also count as a tap on the
    // box.
    if (onClear_) {
        clear_ = new QToolButton(box_);
        clear_->setObjectName(QStringLiteral("couponDateClear"));
        clear_->setAutoRaise(true);
        clear_->setCursor(Qt::PointingHandCursor);
        clear_->setIcon(materialGlyphIcon(coupon_glyph::close, d::colors().onSurfaceVariant, 16));
        clear_->setIconSize(QSize(16, 16));
        clear_->setToolTip(i18n(QStringLiteral("common.clear")));
        row_->addWidget(clear_);
        connect(clear_, &QToolButton::clicked, this, [this] {
            if (onClear_) onClear_();
        });
    }
    connect(box_, &QPushButton::clicked, this, [this] { tap(); });
    column->addWidget(box_);
    // Comes last because setDate writes to the text label and the clear button created above.
    setDate(std::nullopt);
}

// Unset and invalid dates look the same: the muted "not set" text and no clear button.
void CouponDateField::setDate(const std::optional<QDateTime> &date) {
    namespace d = coupon_form_parts_detail;
    text_->setText(couponDateText(date));
    const bool set = date && date->isValid();
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(d::css(set ? d::colors().onSurface : d::colors().onSurfaceVariant)));
    if (clear_) clear_->setVisible(set);
}

// Shows free text in the colour of a set date. The clear button keeps its current visibility, and
// the next setDate replaces the text.
void CouponDateField::setText(const QString &text) {
    text_->setText(text);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(coupon_form_parts_detail::css(coupon_form_parts_detail::colors().onSurface)));
}

// Each call appends another glyph at the right end of the row, after the clear button if there is
// one.
void CouponDateField::addTrailingMark(QChar glyph) {
    QLabel *mark = couponGlyphLabel(glyph, coupon_form_parts_detail::colors().onSurfaceVariant, 18, box_);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(mark);
}

QString CouponDateField::shownText() const { return text_->text(); }

void CouponDateField::tap() {
    if (onTap_) onTap_();
}

// --- DiscountTypeChoice ---

DiscountTypeChoice::DiscountTypeChoice(const QString &percentText, const QString &fixedText, QString value,
                                       std::function<void(const QString &)> onChosen, QWidget *parent)
    : QWidget(parent), value_(std::move(value)), onChosen_(std::move(onChosen)) {
    namespace d = coupon_form_parts_detail;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // `side` carries the border rules that differ between the halves: each rounds its outer
    // corners, and the left one drops its right border so that a single line separates them.
    const auto segment = [&](const QString &text, const QString &name, const char *side) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %4 padding: 0 16px; }"
                           "QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                .arg(d::css(d::colors().surface), d::css(d::colors().onSurface), d::css(d::colors().outline),
                     QLatin1String(side), d::css(d::colors().secondaryContainer),
                     d::css(d::colors().onSecondaryContainer)));
        row->addWidget(button, 1);
        return button;
    };
    percent_ = segment(percentText, QStringLiteral("discountPercent"),
                       "border-top-left-radius: 20px; border-bottom-left-radius: 20px; border-right: none;");
    fixed_ = segment(fixedText, QStringLiteral("discountFixed"),
                     "border-top-right-radius: 20px; border-bottom-right-radius: 20px;");
    // Listens to clicked, not toggled: setChecked in mark() emits only toggled, so marking a
    // segment from code does not reach `onChosen_`.
    connect(percent_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("percent")); });
    connect(fixed_, &QPushButton::clicked, this, [this] { choose(QStringLiteral("fixed")); });
    mark(value_);
}

// The value and the marks are updated before the callback runs, so it sees the new state. Pressing
// the segment already chosen calls it again with the same value.
void DiscountTypeChoice::choose(const QString &value) {
    value_ = value;
    mark(value);
    if (onChosen_) onChosen_(value);
}

// Sets both segments from the value each time, so at most one is checked; a value that is neither
// "percent" nor "fixed" leaves both unchecked.
void DiscountTypeChoice::mark(const QString &value) {
    // A pressed segment that is already chosen stays chosen.
    percent_->setChecked(value == QLatin1String("percent"));
    fixed_->setChecked(value == QLatin1String("fixed"));
}

// --- CouponErrorBanner ---

CouponErrorBanner::CouponErrorBanner(QWidget *parent) : QFrame(parent) {
    namespace d = coupon_form_parts_detail;
    setObjectName(QStringLiteral("couponErrorBanner"));
    setStyleSheet(QStringLiteral("QFrame#couponErrorBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(d::css(d::colors().errorContainer), d::css(d::colors().error)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Holds the icon beside the first line when the message wraps onto several.
    row->addWidget(couponGlyphLabel(coupon_glyph::error, d::colors().error, 20, this), 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("couponErrorText"));
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(d::css(d::colors().onErrorContainer)));
    row->addWidget(text_, 1);
    // An explicit hide keeps the banner away when its parent is shown, until setMessage brings it
    // up.
    setVisible(false);
}

// No message empties and hides the banner. An empty string still counts as a message and shows it
// without text.
void CouponErrorBanner::setMessage(const std::optional<QString> &message) {
    text_->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

// Asks isHidden rather than isVisible, so a message set while the surrounding form is not yet on
// screen is still returned.
QString CouponErrorBanner::message() const { return isHidden() ? QString() : text_->text(); }

} // namespace promotion

#include "moc_coupon_form_parts.cpp"
