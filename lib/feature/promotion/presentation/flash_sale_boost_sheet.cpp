/*
 * Builds and runs the form that picks for how many days and at what priority a flash sale is
 * boosted. Each number lives in a member, days_ or priority_, and is edited through a slider and a
 * text field that bind() keeps in step. A change from either side ends in showValues(), which
 * renews what derives from the numbers: button text, tooltips, bubbles and the note on a sale that
 * ends sooner. The constructor has to create the widgets before it binds and fills them. submit()
 * uses the field messages as its validity check, closes the sheet and passes both numbers to the
 * state holder.
 */
#include "feature/promotion/presentation/flash_sale_boost_sheet.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "feature/promotion/presentation/money_filter.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace promotion {

namespace flash_sale_boost_sheet_detail {

constexpr const char *kLog = "[BoostSheet]";
constexpr int kDialogRadius = 24;
constexpr int kSheetRadius = 20;
constexpr int kHandleArea = 20;
// Has to match the handle as drawn, since placeBubble() subtracts it from the slider's width to
// learn how far the handle can travel.
constexpr int kHandleWidth = 20;  // the slider handle of the theme
inline constexpr QChar kRocket{0xEB9B};  // rocket_launch
const QColor kAmber700(0xFF, 0xA0, 0x00);

// HexArgb writes the alpha first, the order Qt style sheets expect in an eight-digit colour:
// kAmber700 becomes "#ffffa000".
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// It is fixed to the light scheme and does not follow a theme change.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Arguments for the texts that count days. The plural is a bare suffix, empty for 1 and "s" for
// every other count, so 3 gives "3" and "s".
QVariantMap daysArguments(int days) {
    return {{QStringLiteral("count"), QString::number(days)},
            {QStringLiteral("suffix"), days == 1 ? QString() : QStringLiteral("s")}};
}

// The whole number of `text` when it lies in min..max; none for text that does not parse or lies
// outside.
std::optional<int> inRange(const QString &text, int min, int max) {
    const auto value = readWholeNumber(text);
    // Both bounds belong to the range: with 1..30, the numbers 1 and 30 pass and 31 gives none.
    // Checking before the cast also means the narrowing to int cannot change the number.
    if (!value || *value < min || *value > max) return std::nullopt;
    return int(*value);
}

QSlider *slider(int min, int max, int value, const QString &name, QWidget *parent) {
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    // The range has to come before the value. A new QSlider spans 0..99, so setting the priority
    // of 100 first would clamp it to 99.
    s->setRange(min, max);
    s->setSingleStep(1);
    // Qt's default page step is 10; with 1, Page Up and Page Down move a single step as well.
    s->setPageStep(1);
    s->setValue(value);
    s->setCursor(Qt::PointingHandCursor);
    return s;
}

QLineEdit *numberField(const QString &text, const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignCenter);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setFixedSize(76, 40);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; background: %2; }"
                                       "QLineEdit:focus { border-color: %3; }")
                            .arg(css(colors().outline), css(colors().surface), css(colors().primary)));
    useCountInput(edit);
    return edit;
}

QLabel *bubble(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // The bubble floats over other widgets during a drag, so it must not take mouse events meant
    // for them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 3px 8px; font-size: 12px;")
                             .arg(css(colors().primary), css(colors().onPrimary)));
    label->hide();
    return label;
}

} // namespace flash_sale_boost_sheet_detail

// Builds the column from top to bottom, connects the controls, then fills in the derived texts.
// The order matters: showValues() dereferences the note, the button, both sliders and both
// bubbles, so none of them may still be null when it first runs.
BoostSheet::BoostSheet(std::shared_ptr<FlashSaleCubit> stateHolder, QString flashSaleId, bool isDialog, QWidget *parent)
    : QWidget(parent), stateHolder_(std::move(stateHolder)), flashSaleId_(std::move(flashSaleId)), isDialog_(isDialog) {
    namespace d = flash_sale_boost_sheet_detail;
    setObjectName(QStringLiteral("BoostSheet"));

    // No layout of its own: the sheet's height for a width is its content's, and the scroll area
    // keeps the form reachable when the window (or a keyboard) leaves it less room.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("boostScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long labels wrap instead of running off to the
    // side, where no scroll bar would reach them.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("boostContent"));
    scroll_->setWidget(content_);

    auto *column = new QVBoxLayout(content_);
    // A bottom sheet already has the 20 pixels of the handle area above the content, so 8 more are
    // enough there; a dialog has no such area and gets the full 24.
    column->setContentsMargins(24, isDialog_ ? 24 : 8, 24, 24);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(couponGlyphLabel(d::kRocket, d::kAmber700, 26, content_));
    auto *title = new QLabel(i18n(QStringLiteral("promotion.flash_sale.boost.title")), content_);
    title->setObjectName(QStringLiteral("boostTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto *subtitle = new QLabel(i18n(QStringLiteral("promotion.flash_sale.boost.subtitle")), content_);
    subtitle->setObjectName(QStringLiteral("boostSubtitle"));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(d::css(d::colors().onSurfaceVariant)));
    column->addWidget(subtitle);
    column->addSpacing(8);

    // Adds one labelled slider and field with a message line below, at the current end of the
    // column. The position of the call therefore decides where the row appears.
    const auto sliderRow = [&](const char *labelKey, QSlider *slider, QLineEdit *field) {
        column->addWidget(new CouponFieldLabel(i18n(QString::fromLatin1(labelKey)), content_));
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(slider, 1);
        row->addWidget(field);
        column->addLayout(row);
        // The line is kept with or without a message, so the button under it never moves.
        auto *message = new QLabel(content_);
        message->setObjectName(field->objectName() + QStringLiteral("Message"));
        message->setProperty("textRole", QStringLiteral("fieldError"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignRight | Qt::AlignTop);
        message->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(d::css(d::colors().error)));
        message->setFixedHeight(QFontMetrics(message->font()).lineSpacing() * 2 + 2);
        column->addWidget(message);
        // bind() and submit() look the message up by its field, so this entry must exist before
        // the field's text can change.
        messages_.insert(field, message);
    };
    // The start values come from the member initialisers, 3 days and priority 100. Both lie in
    // their ranges, so the empty messages are right from the start.
    daysSlider_ = d::slider(kMinDays, kMaxDays, days_, QStringLiteral("boostDaysSlider"), content_);
    daysField_ = d::numberField(QString::number(days_), QStringLiteral("boostDaysField"), content_);
    sliderRow("promotion.flash_sale.boost.fields.days.label", daysSlider_, daysField_);
    // The boost runs from now; the sale may end sooner. The line is kept with or without a note.
    for (const FlashSale &sale : stateHolder_->sales())
        if (sale.id == flashSaleId_ && sale.endAt.isValid()) saleEnd_ = sale.endAt;
    // The loop above reads the sale's end once, from the list the holder has at this moment. If no
    // sale matches, or its end is not valid, saleEnd_ stays empty and this line stays blank.
    outlasts_ = new QLabel(content_);
    outlasts_->setObjectName(QStringLiteral("boostOutlastsSale"));
    outlasts_->setWordWrap(true);
    outlasts_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outlasts_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(d::css(d::kAmber700.darker(140))));
    outlasts_->setFixedHeight(QFontMetrics(outlasts_->font()).lineSpacing() * 2 + 2);
    column->addWidget(outlasts_);
    prioritySlider_ = d::slider(kMinPriority, kMaxPriority, priority_, QStringLiteral("boostPrioritySlider"), content_);
    priorityField_ = d::numberField(QString::number(priority_), QStringLiteral("boostPriorityField"), content_);
    sliderRow("promotion.flash_sale.boost.fields.priority.label", prioritySlider_, priorityField_);

    // The bubbles are children of the content but in no layout, because placeBubble() moves them
    // by hand.
    daysBubble_ = d::bubble(content_);
    priorityBubble_ = d::bubble(content_);

    // Bound only now that sliders and fields hold their start values, so that filling them set off
    // no handler. The members are passed by reference and written by the handlers.
    bind(daysSlider_, daysField_, days_);
    bind(prioritySlider_, priorityField_, priority_);
    // Pressing or letting go of the handle need not change the value, so valueChanged alone would
    // neither show the bubble on a still press nor hide it on release.
    for (QSlider *s : {daysSlider_, prioritySlider_}) {
        connect(s, &QSlider::sliderPressed, this, [this] { showValues(); });
        connect(s, &QSlider::sliderReleased, this, [this] { showValues(); });
    }

    submit_ = new QPushButton(content_);
    submit_->setObjectName(QStringLiteral("boostSubmit"));
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setFixedHeight(52);
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    submit_->setIcon(materialGlyphIcon(d::kRocket, Qt::white, 20));
    submit_->setIconSize(QSize(20, 20));
    submit_->setStyleSheet(QStringLiteral("QPushButton#boostSubmit { background: %1; color: white; border: none;"
                                          " border-radius: 12px; font-size: 15px; font-weight: 600; padding: 0 16px; }"
                                          "QPushButton#boostSubmit:hover { background: %2; }")
                               .arg(d::css(d::kAmber700), d::css(d::kAmber700.darker(108))));
    QPointer<BoostSheet> self(this);
    connect(submit_, &QPushButton::clicked, this, [self] {
        if (self) self->submit();
    });
    column->addSpacing(4);
    column->addWidget(submit_);
    // Takes up spare height below the button, so the rows above keep their spacing in a tall
    // sheet.
    column->addStretch(1);

    // Nothing has emitted a change yet, so the button text, tooltips and note need this first
    // fill.
    showValues();
}

BoostSheet::~BoostSheet() = default;

QString BoostSheet::daysValueText() const {
    return i18n(QStringLiteral("promotion.flash_sale.boost.fields.days.value"), flash_sale_boost_sheet_detail::daysArguments(days_));
}

QString BoostSheet::priorityValueText() const { return QString::number(priority_); }

QString BoostSheet::submitText() const { return submit_->text(); }

// A slider writes its number into its field. A field's text becomes the value only when it is a
// number in the slider's range, and the slider follows quietly, so the text being typed is never
// rewritten.
void BoostSheet::bind(QSlider *slider, QLineEdit *field, int &value) {
    // The value is stored before the field is written. setText() then fires the field's own
    // handler, which clears an old message, finds its number equal to the value and stops, so the
    // two handlers do not chase each other.
    connect(slider, &QSlider::valueChanged, this, [this, field, &value](int position) {
        value = position;
        field->setText(QString::number(position));
        showValues();
    });
    connect(field, &QLineEdit::textChanged, this, [this, slider, field, &value](const QString &text) {
        // Comes before the early return, so every edit renews the message. Typing 31 into the days
        // field passes through 3 and then shows the range message, while days_ keeps the 3.
        if (QLabel *message = messages_.value(field)) message->setText(fieldMessage(text, slider->minimum(), slider->maximum()));
        const auto typed = flash_sale_boost_sheet_detail::inRange(text, slider->minimum(), slider->maximum());
        if (!typed || *typed == value) return;
        value = *typed;
        // Without the blocker the slider would emit valueChanged and write the number back into
        // the field, turning a typed "07" into "7" under the cursor. The blocked signal is also
        // why showValues() is called by hand below.
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
        showValues();
    });
}

// Warns when the chosen days run past the end of the sale. The clock is read on each call, so the
// answer is as fresh as the last change of a value.
void BoostSheet::showOutlasts() {
    namespace d = flash_sale_boost_sheet_detail;
    if (!saleEnd_) return;
    const qint64 left = QDateTime::currentDateTime().secsTo(*saleEnd_);
    // Counts whole days only. With 60 hours left, 216000 s / 86400 s gives 2, so a boost of 3 days
    // gets the note and one of 2 days does not. An end in the past counts as 0 seconds left.
    const int fit = int(std::max<qint64>(0, left) / (24 * 3600));
    if (days_ <= fit) {
        outlasts_->clear();
        return;
    }
    const QString end = FlashSaleWizardPage::momentText(*saleEnd_);
    // With less than a day left not even the shortest boost fits, so that text names only the end;
    // otherwise it also tells how many days would fit.
    outlasts_->setText(fit < 1 ? i18n(QStringLiteral("promotion.flash_sale.boost.outlasts_sale_always"), {{QStringLiteral("end"), end}})
                               : i18n(QStringLiteral("promotion.flash_sale.boost.outlasts_sale"),
                                      {{QStringLiteral("end"), end}, {QStringLiteral("count"), QString::number(fit)},
                                       {QStringLiteral("suffix"), d::daysArguments(fit).value(QStringLiteral("suffix"))}}));
}

// Renews everything shown that derives from days_ and priority_. Both handlers of bind() call it
// after storing a value, so anything new that depends on the numbers belongs here.
void BoostSheet::showValues() {
    showOutlasts();
    submit_->setText(i18n(QStringLiteral("promotion.flash_sale.boost.submit"), flash_sale_boost_sheet_detail::daysArguments(days_)));
    daysSlider_->setToolTip(daysValueText());
    prioritySlider_->setToolTip(priorityValueText());
    placeBubble(daysSlider_, daysBubble_, daysValueText());
    placeBubble(prioritySlider_, priorityBubble_, priorityValueText());
}

// The value label rides above the handle while the slider is held.
void BoostSheet::placeBubble(QSlider *slider, QLabel *bubble, const QString &text) {
    namespace d = flash_sale_boost_sheet_detail;
    // The text is set before the bubble is measured, because adjustSize() below takes its size
    // from it and the centring uses that width.
    bubble->setText(text);
    if (!slider->isSliderDown()) {
        bubble->hide();
        return;
    }
    bubble->adjustSize();
    // The handle's centre cannot reach the slider's edges. At a width of 420 the travel is 400, so
    // the minimum puts the centre at 0 + 10 = 10 and the maximum at 400 + 10 = 410. A slider
    // narrower than its handle gets no travel instead of a negative one.
    const int travel = std::max(0, slider->width() - d::kHandleWidth);
    const int handle = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(), travel) +
                       d::kHandleWidth / 2;
    // The bubble is a child of content_, so the point is translated from the slider's coordinates
    // into those of content_ before the move.
    const QPoint centre = slider->mapTo(content_, QPoint(handle, 0));
    bubble->move(centre.x() - bubble->width() / 2, centre.y() - bubble->height() - 2);
    bubble->show();
    bubble->raise();
}

// Checks in two stages: first whether the text is a count, then whether the count is in range. The
// range text is thus kept for entries the first check accepts, and it names both limits.
QString BoostSheet::fieldMessage(const QString &text, int min, int max) {
    if (const auto error = countTextError(text)) return *error;
    if (flash_sale_boost_sheet_detail::inRange(text, min, max)) return {};
    return i18n(QStringLiteral("promotion.flash_sale.boost.out_of_range"),
                {{QStringLiteral("min"), QString::number(min)}, {QStringLiteral("max"), QString::number(max)}});
}

// Judges the fields by their message labels, which bind() renews on every edit, and not by days_
// and priority_, which still hold the last good numbers while a field shows a wrong one.
void BoostSheet::submit() {
    // A field that is no number in its slider's range keeps its message and the sheet stays.
    for (QLineEdit *field : {daysField_, priorityField_})
        if (const QLabel *message = messages_.value(field); message && !message->text().isEmpty()) {
            // Days are looked at before priority, so with both wrong the focus goes to the days
            // field.
            field->setFocus();
            return;
        }
    // The sheet goes first; the holder sends the boost and the tab shows how it went.
    auto holder = stateHolder_;
    // The id, the numbers and the holder are copied to locals before closing, so nothing after
    // closeWith() reads a member of the sheet, which may be on its way out by then.
    const QString id = flashSaleId_;
    const int days = days_, priority = priority_;
    // When the form is in no ModalSheet there is nothing to close, and the boost is sent all the
    // same.
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith();
    detached(holder->boostFlashSale(id, days, priority), flash_sale_boost_sheet_detail::kLog);
}

// The height depends on the width because title, subtitle and messages wrap. The handle area is
// added on top, as resizeEvent() takes it off again.
int BoostSheet::heightForWidth(int width) const {
    int wanted = content_->layout()->totalHeightForWidth(width);
    // A layout answers with a negative number when nothing in it depends on the width; its plain
    // size hint serves then.
    if (wanted < 0) wanted = content_->layout()->totalSizeHint().height();
    return wanted + topInset();
}

// Prefers a width of 560 and the height the content needs at exactly that width.
QSize BoostSheet::sizeHint() const { return {560, heightForWidth(560)}; }

int BoostSheet::topInset() const { return isDialog_ ? 0 : flash_sale_boost_sheet_detail::kHandleArea; }

void BoostSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // There is no layout to place the scroll area, so it is done here: a bottom sheet leaves the
    // top 20 pixels to the painted handle, a dialog gives up none.
    scroll_->setGeometry(rect().adjusted(0, topInset(), 0, 0));
}

// Paints the rounded surface that shows through the transparent scroll area, and on a bottom sheet
// the drag handle above it.
void BoostSheet::paintEvent(QPaintEvent *) {
    namespace d = flash_sale_boost_sheet_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(d::colors().surface);
    const int radius = isDialog_ ? d::kDialogRadius : d::kSheetRadius;
    QPainterPath shape;
    // A bottom sheet's lower corners run below the widget, so only its top ones show round.
    shape.addRoundedRect(isDialog_ ? QRectF(rect()) : QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    p.drawPath(shape);
    if (isDialog_) return;
    p.setBrush(d::colors().outlineVariant);
    // A bar of 40 by 4, centred across the width. Its top is at (20 - 4) / 2 + 4 = 12, so it ends
    // at 16 and stays inside the 20 pixels left free by topInset().
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, (d::kHandleArea - 4) / 2.0 + 4, 40, 4), 2, 2);
}

} // namespace promotion

#include "moc_flash_sale_boost_sheet.cpp"
