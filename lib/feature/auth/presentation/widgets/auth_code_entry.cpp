/*
 * Draws a six-digit code entry and a row for requesting a new code. Keys go to a tiny line edit
 * whose text is the single source of truth: each change is cleaned by onEdited(), then refresh()
 * places the blinking cursor and repaints the boxes from that text and the focus. The cursor
 * animates only while shown, so showing or hiding it is all the entry has to do. The resend row
 * keeps no clock of its own; its owner pushes in the seconds and flags, and each setter redraws
 * the row through render().
 */
#include "feature/auth/presentation/widgets/auth_code_entry.h"

#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace auth {

namespace {
constexpr int kEntryHeight = 60;
constexpr int kBoxWidth = 48;
constexpr int kBoxHeight = 56;
constexpr int kBoxGap = 8;

// Keeps the alpha in the style sheet colour by writing it as #AARRGGBB.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }
} // namespace

// ---------------------------------------------------------------------------------------------

AuthBlinkingCursor::AuthBlinkingCursor(QColor color, QWidget *parent) : QWidget(parent), color_(std::move(color)) {
    setObjectName(QStringLiteral("AuthBlinkingCursor"));
    setFixedSize(2, 24);
    // Lets clicks on the bar fall through to the entry below, whose press handler sets the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ctrl_ = new QVariantAnimation(this);
    ctrl_->setDuration(1000);
    ctrl_->setStartValue(0.0);
    // The middle key makes one 1000 ms loop rise and fall: opacity is 0.5 at 250 ms, 1 at 500 ms
    // and 0.5 again at 750 ms. Ending on the start value hides the seam between loops.
    ctrl_->setKeyValueAt(0.5, 1.0);
    ctrl_->setEndValue(0.0);
    // A loop count of -1 repeats until stop() is called, which is left to hideEvent() and the
    // destructor.
    ctrl_->setLoopCount(-1);
    connect(ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toDouble();
        update();
    });
}

// The animation is a child object and is deleted only after this destructor has run, so it is
// stopped first to keep its ticks from reaching a half-destroyed widget.
AuthBlinkingCursor::~AuthBlinkingCursor() { ctrl_->stop(); }

bool AuthBlinkingCursor::isBlinking() const { return ctrl_->state() == QAbstractAnimation::Running; }

void AuthBlinkingCursor::setColor(const QColor &color) {
    color_ = color;
    update();
}

void AuthBlinkingCursor::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The opacity multiplies the colour's own alpha, so a half-transparent colour peaks at half.
    painter.setBrush(authWithOpacity(color_, opacity_));
    painter.drawRoundedRect(QRectF(rect()), 1, 1);
}

void AuthBlinkingCursor::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The check avoids calling start() on an animation that already runs.
    if (ctrl_->state() != QAbstractAnimation::Running) ctrl_->start();
}

void AuthBlinkingCursor::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    ctrl_->stop();
}

// ---------------------------------------------------------------------------------------------

AuthOtpBoxInput::AuthOtpBoxInput(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AuthOtpBoxInput"));
    setFixedHeight(kEntryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("otpHiddenField"));
    // Invisible but focusable: it receives the keys, the boxes show the text.
    edit_->setGeometry(0, 0, 1, 1);
    edit_->setFrame(false);
    // Text and selection are transparent so that no trace of the 1 by 1 field shows behind the
    // first box.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: transparent; border: none; "
                                        "selection-background-color: transparent; selection-color: transparent; }"));
    // This is only a hint to on-screen keyboards; the digit rule itself is enforced in onEdited().
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->installEventFilter(this);
    // Focus given to the entry as a whole lands on the line edit, so callers need not reach for
    // the inner field.
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::textChanged, this, &AuthOtpBoxInput::onEdited);
    cursor_ = new AuthBlinkingCursor(authColorScheme(this).primary, this);
    cursor_->hide();
    // Must come after both edit_ and cursor_ exist, as refresh() reads the one and moves the
    // other.
    refresh();
}

QString AuthOtpBoxInput::text() const { return edit_->text(); }

void AuthOtpBoxInput::setText(const QString &text) { edit_->setText(text); }

// Runs for typing, pasting and setText() alike. A pasted "12a3-4567" becomes "123456": the letter
// and the dash are skipped and the 7 finds the code full. Listeners get the cleaned digits, not
// the raw text.
void AuthOtpBoxInput::onEdited(const QString &text) {
    // Digits only, at most six: letters are dropped, a seventh digit is not taken.
    QString digits;
    for (const QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9') && digits.size() < length) digits.append(ch);
    if (digits != text) {
        // Writing the cleaned text back would fire textChanged again and re-enter this slot; with
        // signals blocked, one edit leads to one refresh and one signal.
        const QSignalBlocker block(edit_);
        edit_->setText(digits);
    }
    refresh();
    Q_EMIT textChanged(digits);
}

// Checking the length is enough because onEdited() has already removed everything but digits. The
// result is only stored and returned: the paint code here does not show it, and typing does not
// clear it.
std::optional<QString> AuthOtpBoxInput::validate() {
    if (edit_->text().size() != length) error_ = QStringLiteral("Enter 6 digits");
    else error_.reset();
    return error_;
}

// With "123" entered and the field focused, boxes 0 to 2 are filled, 3 is active and 4 and 5 are
// empty. Without focus, or with all six digits in, no box is active.
AuthOtpBoxInput::BoxState AuthOtpBoxInput::boxState(int index) const {
    const int filled = int(edit_->text().size());
    if (index < filled) return BoxState::filled;
    if (index == filled && filled < length && edit_->hasFocus()) return BoxState::active;
    return BoxState::empty;
}

QString AuthOtpBoxInput::boxText(int index) const {
    const QString text = edit_->text();
    // An index outside the text yields an empty string, which paintEvent() takes as nothing to
    // draw.
    return index >= 0 && index < text.size() ? QString(text.at(index)) : QString();
}

QRect AuthOtpBoxInput::boxRect(int index) const {
    // Six boxes and five gaps need 6 * 48 + 5 * 8 = 328. At width 400 the row starts at 36; at
    // width 164 the scale is 0.5, so boxes are 24 wide and 28 apart. The height stays 56.
    const int total = length * kBoxWidth + (length - 1) * kBoxGap;
    // Narrow windows shrink the gaps and boxes evenly rather than clipping the last box.
    const double scale = width() < total ? double(width()) / total : 1.0;
    const double left = (width() - total * scale) / 2.0;
    const double x = left + index * (kBoxWidth + kBoxGap) * scale;
    return QRect(int(x), (height() - kBoxHeight) / 2, int(kBoxWidth * scale), kBoxHeight);
}

QSize AuthOtpBoxInput::sizeHint() const { return {length * kBoxWidth + (length - 1) * kBoxGap, kEntryHeight}; }

// Call this after anything that can move the active box: text, focus, size or visibility. It finds
// that box, centres the cursor on it and hides the cursor when there is none.
void AuthOtpBoxInput::refresh() {
    int active = -1;
    for (int i = 0; i < length; ++i)
        if (boxState(i) == BoxState::active) active = i;
    if (active >= 0) {
        const QRect box = boxRect(active);
        cursor_->move(box.center().x() - cursor_->width() / 2, box.center().y() - cursor_->height() / 2);
        cursor_->show();
        cursor_->raise();
    } else {
        cursor_->hide();
    }
    update();
}

void AuthOtpBoxInput::paintEvent(QPaintEvent *) {
    const AppColorScheme &c = authColorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont digitFont = font();
    digitFont.setPixelSize(22);
    digitFont.setBold(true);
    painter.setFont(digitFont);
    for (int i = 0; i < length; ++i) {
        // The inset of 1 leaves room for half of the 2.0 pen of the active box, which is drawn
        // centred on the outline.
        const QRectF box = QRectF(boxRect(i)).adjusted(1, 1, -1, -1);
        switch (boxState(i)) {
        case BoxState::filled:
            painter.setBrush(authWithOpacity(c.primaryContainer, 0.35));
            painter.setPen(QPen(authWithOpacity(c.primary, 0.5), 1.2));
            break;
        case BoxState::active:
            painter.setBrush(authWithOpacity(c.primaryContainer, 0.18));
            painter.setPen(QPen(c.primary, 2.0));
            break;
        case BoxState::empty:
            painter.setBrush(authWithOpacity(c.surfaceContainerHighest, 0.5));
            painter.setPen(QPen(c.outlineVariant, 1.2));
            break;
        }
        painter.drawRoundedRect(box, 12, 12);
        const QString digit = boxText(i);
        if (!digit.isEmpty()) {
            // The pen still holds the outline colour here, so it has to be replaced before the
            // digit is drawn.
            painter.setPen(c.onSurface);
            painter.drawText(box, Qt::AlignCenter, digit);
        }
    }
}

void AuthOtpBoxInput::mousePressEvent(QMouseEvent *event) {
    edit_->setFocus(Qt::MouseFocusReason);
    // Puts the caret after the last digit whichever box was clicked, so the next key fills the
    // active box.
    edit_->setCursorPosition(int(edit_->text().size()));
    event->accept();
}

void AuthOtpBoxInput::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Focus is taken on the first show only; when the page is shown again later, the focus stays
    // where it was.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        edit_->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void AuthOtpBoxInput::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    refresh();
}

bool AuthOtpBoxInput::eventFilter(QObject *watched, QEvent *event) {
    // A focus change alters which box is active without changing the text, so onEdited() would not
    // notice it. The event is only observed and still reaches the line edit.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

AuthResendRow::AuthResendRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AuthResendRow"));
    const AppColorScheme &c = authColorScheme(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    lead_ = new QLabel(QStringLiteral("Didn't receive a code? "), this);
    lead_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(css(c.onSurfaceVariant)));
    link_ = new QPushButton(QStringLiteral("Resend"), this);
    link_->setObjectName(QStringLiteral("resendLink"));
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    waitText_ = new QLabel(QStringLiteral("Resend in "), this);
    waitText_->setStyleSheet(lead_->styleSheet());
    chip_ = new QLabel(this);
    chip_->setObjectName(QStringLiteral("resendChip"));
    chip_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px; "
                                        "padding: 2px 8px; font-size: 13px; font-weight: 600; }")
                             .arg(css(authWithOpacity(c.primary, 0.12)), css(c.primary)));
    row->addStretch(1);
    row->addWidget(lead_);
    row->addWidget(link_);
    row->addWidget(waitText_);
    row->addWidget(chip_);
    row->addStretch(1);
    connect(link_, &QPushButton::clicked, this, [this] {
        // Checks the flags again at the moment of the click, so the signal does not depend on the
        // button's enabled state alone.
        if (canResend_ && !loading_) Q_EMIT resend();
    });
    // Sets the first visibility and chip text; with the default flags the row starts in its
    // waiting form with "00:00".
    render();
}

// Examples: 45 gives "00:45", 125 gives "02:05" and 6000 gives "100:00", since two digits are a
// minimum width for the minutes and not a limit.
QString AuthResendRow::timerText(int secondsLeft) {
    const int minutes = secondsLeft / 60;
    const int seconds = ((secondsLeft % 60) + 60) % 60;
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    if (minutes < 1) return QStringLiteral("00:") + ss;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
}

// Only changes the time shown. Reaching 0 does not bring up the link; that takes
// setCanResend(true).
void AuthResendRow::setSecondsLeft(int secondsLeft) {
    secondsLeft_ = secondsLeft;
    render();
}

void AuthResendRow::setCanResend(bool canResend) {
    canResend_ = canResend;
    render();
}

void AuthResendRow::setLoading(bool loading) {
    loading_ = loading;
    render();
}

QString AuthResendRow::chipText() const { return chip_->text(); }

// Link and countdown exclude each other through canResend_. Loading does not swap them; it only
// disables and greys the link, so it has no visible effect while the countdown is shown.
void AuthResendRow::render() {
    const AppColorScheme &c = authColorScheme(this);
    link_->setVisible(canResend_);
    waitText_->setVisible(!canResend_);
    chip_->setVisible(!canResend_);
    chip_->setText(timerText(secondsLeft_));
    link_->setEnabled(canResend_ && !loading_);
    const QColor linkColor = loading_ ? c.onSurfaceVariant : c.primary;
    link_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; "
                                        "font-size: 14px; font-weight: 700; text-decoration: underline; }")
                             .arg(css(linkColor)));
}

} // namespace auth

#include "moc_auth_code_entry.cpp"
