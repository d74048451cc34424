/*
 * Builds one cart line as a row of widgets and passes the cashier's changes on through callbacks,
 * without altering the line itself. The steppers, the quantity field and the discount field report
 * the row's current index and the new figure through actions_; the row takes over a new line only
 * when its owner calls update(). Rows are reused by position, so update() compares product and
 * variant to decide whether typed text may stay or belongs to another line. Resizing drives the
 * rest: arrange() switches between a one-line and a two-line grid, and fitName() cuts the name to
 * two lines.
 */
#include "feature/pos/presentation/selling/cart_item_row.h"

#include "core/utils/money_formatter.h"
#include "core/widgets/number_input.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pos {

namespace {

// The colour goes into a style sheet, so it may be a hex value or a palette role such as
// palette(highlight).
QToolButton *stepButton(const QString &text, const char *name, const QString &colour, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-weight:bold;}").arg(colour));
    button->setFixedSize(28, 28);
    return button;
}

} // namespace

// The first text is set before the signals are connected. textEdited fires for the user's edits
// and not for text set by code, so showing a percent starts no commit.
CartDiscountField::CartDiscountField(double percent, std::function<void(double)> onCommit,
                                     std::shared_ptr<DisplayClock> clock, QLabel *message, QWidget *parent)
    : QLineEdit(parent), onCommit_(std::move(onCommit)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("cartDiscountField"));
    setPlaceholderText(QStringLiteral("0"));
    setAlignment(Qt::AlignCenter);
    setFixedWidth(56);
    reader_ = new NumberInput(this, rule(), message);
    reader_->setText(displayForm(percent));
    connect(this, &QLineEdit::textEdited, this, &CartDiscountField::onEdited);
    connect(this, &QLineEdit::returnPressed, this, &CartDiscountField::commit);
}

QString CartDiscountField::displayForm(double percent) {
    // Written as a negated comparison so that NaN also gives an empty text, which lets the
    // placeholder 0 show.
    if (!(percent > 0.0)) return {};
    return MoneyFormatter::formatNumber(percent, 0);
}

void CartDiscountField::setPercent(double percent) {
    // Text being typed (also into a window that is not active), or text that cannot be taken,
    // stays until the cashier is done or mends it.
    if (hasFocus() || reader_->isEditing() || !reader_->isValid()) return;
    const QString shown = displayForm(percent);
    if (text() != shown) reader_->setText(shown);
}

// Unlike setPercent, this overrides focus and unreadable text. Clearing typed_ matters as much as
// dropping the timer: otherwise the next focus loss would commit the percent shown against the new
// line.
void CartDiscountField::rebind(double percent) {
    pending_.reset();
    typed_ = false;
    reader_->setText(displayForm(percent));
}

void CartDiscountField::onEdited() {
    typed_ = true;
    // The new timer takes the place of the one held, so the wait counts from the last keystroke:
    // with edits at 0 and 200 ms the commit comes at 550 ms.
    pending_ = clock_->startOneShot(kCommitDelay, [this] { commit(); });
}

void CartDiscountField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the field commits only what was typed: a rebound field has nothing of its own.
    if (typed_) commit();
}

// Reached from the timer, Enter and focus loss. Dropping the timer first keeps Enter or focus loss
// from being followed by a second, delayed commit of the same text.
void CartDiscountField::commit() {
    pending_.reset();
    // A refused text keeps its message and changes nothing; an empty field is no discount.
    if (!reader_->check()) return;
    // Cleared before the callback, so a focus loss caused by it does not commit again. A refused
    // text returns above with typed_ still set and is checked once more on focus loss.
    typed_ = false;
    if (onCommit_) onCommit_(reader_->value().value_or(0.0));
}

QString CartItemRow::lineName(const PosCartItemEntity &item) {
    return item.variantName ? item.name + QLatin1Char('(') + *item.variantName + QLatin1Char(')') : item.name;
}

namespace {

// The height given is far more than a name needs, so only the width limits the wrapping. The width
// is checked as well because word wrap cannot break a single long word, which would stick out on
// one line.
bool fitsTwoLines(const QString &text, const QFontMetrics &metrics, int width) {
    const QRect bound = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return bound.width() <= width && bound.height() <= 2 * metrics.lineSpacing();
}

// The longest start of `text` that, cut with an ellipsis and followed by `tail`, fits in two lines.
QString cutBefore(const QString &text, const QString &tail, const QFontMetrics &metrics, int width) {
    const auto shown = [&](qsizetype length) { return text.left(length).trimmed() + QStringLiteral("…") + tail; };
    // Binary search for the longest length that fits; low is either 0 or a length that was found
    // to fit.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Rounded up so that the search ends: with low 0 and high 1 the middle is 1, while
        // rounding down would give 0 again and again.
        const qsizetype mid = (low + high + 1) / 2;
        if (fitsTwoLines(shown(mid), metrics, width)) low = mid;
        else high = mid - 1;
    }
    // Not even one character fitting gives an empty string, which tells fittedName to try its next
    // form.
    return low > 0 ? shown(low) : QString();
}

} // namespace

// Tries four forms in turn: the whole name, the product name cut before its full variant
// ("Shi…(Red)"), the joined name cut at its end, and last a single elided line. A width of 0 or
// less, as before the first layout, gives the whole name, since there is nothing to fit to yet.
QString CartItemRow::fittedName(const PosCartItemEntity &item, const QFont &font, int width) {
    const QString whole = lineName(item);
    const QFontMetrics metrics(font);
    if (width <= 0 || fitsTwoLines(whole, metrics, width)) return whole;
    if (item.variantName) {
        const QString variant = QLatin1Char('(') + *item.variantName + QLatin1Char(')');
        if (QString cut = cutBefore(item.name, variant, metrics, width); !cut.isEmpty()) return cut;
    }
    if (QString cut = cutBefore(whole, QString(), metrics, width); !cut.isEmpty()) return cut;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

// Runs when the line changes and when the label is resized. The tooltip carries the full name only
// while the label shows a cut one.
void CartItemRow::fitName() {
    const QString shown = fittedName(item_, name_->font(), name_->contentsRect().width());
    if (name_->text() != shown) name_->setText(shown);
    name_->setToolTip(shown == lineName(item_) ? QString() : lineName(item_));
}

// Creates the widgets once, places them with arrange() and fills them through update(). The
// callbacks read index_ and item_ when they run instead of capturing the values given here, so a
// reused row reports the line it shows now.
CartItemRow::CartItemRow(PosCartItemEntity item, qsizetype index, CurrencySettingsEntity settings, Actions actions,
                         std::shared_ptr<DisplayClock> clock, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), index_(index), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("CartItemRow"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(8, 6, 8, 6);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(4);

    namesBox_ = new QWidget(this);
    auto *names = new QVBoxLayout(namesBox_);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    name_ = new QLabel(namesBox_);
    name_->setObjectName(QStringLiteral("cartLineName"));
    name_->setWordWrap(true);
    name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * 2 + 2);
    QFont semiBold = name_->font();
    semiBold.setWeight(QFont::DemiBold);
    name_->setFont(semiBold);
    // Narrower or wider, the name is fitted again to its two lines.
    name_->installEventFilter(this);
    names->addWidget(name_);
    sku_ = new QLabel(namesBox_);
    sku_->setObjectName(QStringLiteral("cartLineSku"));
    sku_->setProperty("textRole", QStringLiteral("bodySmall"));
    names->addWidget(sku_);

    controls_ = new QWidget(this);
    auto *stepper = new QHBoxLayout(controls_);
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(6);
    auto *minus = stepButton(QStringLiteral("−"), "cartQtyMinus", QStringLiteral("#D32F2F"), controls_);
    stepper->addWidget(minus);
    qty_ = new QLineEdit(controls_);
    qty_->setObjectName(QStringLiteral("cartLineQty"));
    QFont bold = qty_->font();
    bold.setBold(true);
    qty_->setFont(bold);
    qty_->setAlignment(Qt::AlignCenter);
    qty_->setFixedWidth(44);
    stepper->addWidget(qty_);
    // Created ahead of the quantity reader and the discount field, because both are handed their
    // message label on construction.
    messages_ = new QWidget(this);
    auto *messages = new QHBoxLayout(messages_);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(8);
    qtyMessage_ = new QLabel(messages_);
    qtyMessage_->setObjectName(QStringLiteral("cartLineQtyMessage"));
    messages->addWidget(qtyMessage_, 1);
    discountMessage_ = new QLabel(messages_);
    discountMessage_->setObjectName(QStringLiteral("cartLineDiscountMessage"));
    messages->addWidget(discountMessage_, 1);
    qtyReader_ = new NumberInput(qty_, {.decimals = 0}, qtyMessage_);
    qtyReader_->setText(QString::number(item_.qty));
    connect(qtyReader_, &NumberInput::editingEnded, this, [this] { commitQuantity(); });
    auto *plus = stepButton(QStringLiteral("+"), "cartQtyPlus", QStringLiteral("palette(highlight)"), controls_);
    stepper->addWidget(plus);

    discount_ = new CartDiscountField(
        item_.discountPct, [this](double percent) {
            if (actions_.onDiscountChanged) actions_.onDiscountChanged(index_, percent);
        },
        std::move(clock), discountMessage_, controls_);
    stepper->addWidget(discount_);
    stepper->addWidget(new QLabel(QStringLiteral("%"), controls_));

    amounts_ = new QWidget(this);
    auto *amounts = new QVBoxLayout(amounts_);
    amounts->setContentsMargins(0, 0, 0, 0);
    amounts->setSpacing(0);
    amount_ = new QLabel(amounts_);
    amount_->setObjectName(QStringLiteral("cartLineAmount"));
    amount_->setFont(bold);
    amount_->setAlignment(Qt::AlignRight);
    amounts->addWidget(amount_);
    riel_ = new QLabel(amounts_);
    riel_->setObjectName(QStringLiteral("cartLineRiel"));
    riel_->setProperty("textRole", QStringLiteral("bodySmall"));
    riel_->setAlignment(Qt::AlignRight);
    amounts->addWidget(riel_);

    remove_ = stepButton(QStringLiteral("✕"), "cartLineRemove", QStringLiteral("#D32F2F"), this);
    auto *remove = remove_;
    // twoLines_ is already false here; arrange() still does its work because the grid is empty.
    arrange(false);

    // The steppers send the wanted quantity and leave the field alone; the new figure shows once
    // update() brings it. From a quantity of 1 the minus sends 0, at which
    // CartCubit::updateItemQty removes the line.
    connect(minus, &QToolButton::clicked, this, [this] {
        if (actions_.onQtyChanged) actions_.onQtyChanged(index_, item_.qty - 1);
    });
    connect(plus, &QToolButton::clicked, this, [this] {
        if (actions_.onQtyChanged) actions_.onQtyChanged(index_, item_.qty + 1);
    });
    connect(remove, &QToolButton::clicked, this, [this] {
        if (actions_.onRemove) actions_.onRemove(index_);
    });
    // Passing item_ itself makes the line count as the same one, so this fills in the labels and
    // amounts without rebinding the fields.
    update(item_, index_, settings);
}

// The least width for the one-line form, with three gaps between its four parts. Margins 16, name
// 96, remove button 28 and gaps 18 make 158; with a stepper of 200 and an amount of 60 the limit
// is 418. It does not depend on the form in use, so the row switches at the same width in both
// directions.
int CartItemRow::oneLineWidth() const {
    const QMargins m = grid_->contentsMargins();
    return m.left() + m.right() + kNameRoom + controls_->sizeHint().width() + amounts_->sizeHint().width() +
           remove_->width() + 3 * grid_->horizontalSpacing();
}

// A narrow cart panel puts the stepper and the amount under the name, so nothing is cut.
void CartItemRow::arrange(bool twoLines) {
    // The count lets the first call through; later calls with an unchanged form stop here, which
    // keeps repeated resizes cheap.
    if (twoLines == twoLines_ && grid_->count() > 0) return;
    twoLines_ = twoLines;
    // The parts leave the grid before they are added at new cells. removeWidget neither deletes
    // nor hides them, so their text and state survive the change.
    for (QWidget *part : {namesBox_, controls_, amounts_, static_cast<QWidget *>(remove_), messages_})
        grid_->removeWidget(part);
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
    if (twoLines) {
        // The name spans two columns beside the remove button, with the stepper and the amount
        // below it and the messages last.
        grid_->addWidget(namesBox_, 0, 0, 1, 2);
        grid_->addWidget(remove_, 0, 2, Qt::AlignTop);
        grid_->addWidget(controls_, 1, 0, Qt::AlignLeft);
        grid_->addWidget(amounts_, 1, 1, 1, 2, Qt::AlignRight);
        grid_->addWidget(messages_, 2, 0, 1, 3);
        grid_->setColumnStretch(0, 1);
    } else {
        grid_->addWidget(namesBox_, 0, 0);
        grid_->addWidget(controls_, 0, 1);
        grid_->addWidget(amounts_, 0, 2);
        grid_->addWidget(remove_, 0, 3);
        grid_->addWidget(messages_, 1, 0, 1, 4);
        grid_->setColumnStretch(0, 1);
    }
    // The height changes with the form: the list above lays the row out again.
    updateGeometry();
}

QSize CartItemRow::minimumSizeHint() const {
    // The two-line form is the narrowest the row gets; a wider row goes back to one line.
    const QMargins m = grid_->contentsMargins();
    // The wider of the two rows counts: a stepper of 180, a gap of 6 and an amount of 50 make 236
    // against 96 + 6 + 28 = 130 for the name row, so the result is 252 with margins. The minimum
    // of the one-line grid would keep a parent layout from making the row narrow enough to switch.
    const int width = m.left() + m.right() + std::max(controls_->sizeHint().width() + grid_->horizontalSpacing() +
                                                          amounts_->sizeHint().width(),
                                                      kNameRoom + grid_->horizontalSpacing() + remove_->width());
    return {width, QWidget::minimumSizeHint().height()};
}

void CartItemRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange(width() < oneLineWidth());
}

bool CartItemRow::eventFilter(QObject *watched, QEvent *event) {
    // The label already has its new size when the filter sees the event, and the event is passed
    // on so the label handles it too.
    if (watched == name_ && event->type() == QEvent::Resize) fitName();
    return QWidget::eventFilter(watched, event);
}

// A typed quantity goes through the same check as the stepper; an empty field, or a refused
// quantity, shows the line's quantity again.
void CartItemRow::commitQuantity() {
    const TypedNumber reading = qtyReader_->reading();
    // Unreadable text stays in the field and nothing is reported.
    if (!reading.isValid()) return;
    // An unchanged quantity is not reported.
    if (reading.value && qint64(*reading.value) != item_.qty && actions_.onQtyChanged)
        actions_.onQtyChanged(index_, qint64(*reading.value));
    // Comes after the callback on purpose: if 5 is typed over 2 and the owner calls update() at
    // once, item_ already holds 5; if the change was not taken, the field returns to 2.
    qtyReader_->setValue(double(item_.qty));
}

void CartItemRow::update(const PosCartItemEntity &item, qsizetype index, const CurrencySettingsEntity &settings) {
    // Rows are reused by position: after a removal or an insertion this row may show another line.
    const bool sameLine = item.productId == item_.productId && item.variantId == item_.variantId;
    // The comparison above has to come before this assignment, and fitName() after it, since it
    // reads item_.
    item_ = item;
    index_ = index;
    fitName();
    sku_->setText(item.sku.value_or(QString()));
    sku_->setVisible(item.sku.has_value());
    // What is being typed, or cannot be read, stays until editing ends or the cashier mends it.
    if (sameLine) qtyReader_->setValue(double(item.qty));
    else qtyReader_->setText(QString::number(item.qty));
    amount_->setText(QStringLiteral("$") + MoneyFormatter::formatNumber(item.lineTotal, 2));
    // The riel label is hidden when dual currency is off and also when no riel total can be given.
    const auto riel = settings.showDualCurrency ? settings.khrTotalForUsd(item.lineTotal) : std::nullopt;
    riel_->setVisible(riel.has_value());
    riel_->setText(riel ? settings.formatAmount(*riel) : QString());
    // A delayed discount commit reads index_ when it runs, so after a reuse it would put the old
    // line's percent on the new line; rebind drops it.
    if (sameLine) discount_->setPercent(item.discountPct);
    else discount_->rebind(item.discountPct);
}

} // namespace pos

#include "moc_cart_item_row.cpp"
