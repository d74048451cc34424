/*
 * Builds a form field from an options struct: an optional label, an outlined box holding a
 * single-line or multi-line editor between its marks, and a message line beneath. validate() runs
 * the validator and stores the result; after a failure, each change of the text runs it again
 * until the value passes. Focus and error are written as properties on the box, which its style
 * sheet turns into border colours. The message line's height is reserved from the start, so a
 * one-line error does not push the content below.
 */
#include "core/widgets/custom_text_field.h"

#include "core/widgets/reserved_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Hints guide input methods such as on-screen keyboards; a hardware keyboard can still type
// anything, so checking the value is left to the validator.
Qt::InputMethodHints hintsFor(std::optional<TextInputKind> kind) {
    if (!kind) return Qt::ImhNone;
    switch (*kind) {
    case TextInputKind::number: return Qt::ImhFormattedNumbersOnly;
    case TextInputKind::email: return Qt::ImhEmailCharactersOnly;
    case TextInputKind::phone: return Qt::ImhDialableCharactersOnly;
    case TextInputKind::text: break;
    }
    return Qt::ImhNone;
}

QString fieldCss(const QColor &color) { return color.name(QColor::HexArgb); }
} // namespace

// A message line of any field or form (declared in reserved_line.h).

// One line as the label lays a text out: the glyphs' own box, which for some fonts is taller than
// the line spacing (a message would then still push what is below it), and the line a Khmer text
// takes in the font that draws it, with the label's margins.
int messageLineHeight(const QLabel *label) {
    const QFontMetrics metrics = label->fontMetrics();
    const QMargins margins = label->contentsMargins();
    const QString khmer = QStringLiteral("\u1780\u17D2\u179F\u17C0");
    // Measured as one string, so a fallback font that draws the Khmer part counts towards the
    // height.
    const int laidOut = metrics.boundingRect(QRect(), Qt::TextSingleLine, QStringLiteral("Ag") + khmer).height();
    // With a line spacing of 16, a Latin box of 18 and a laid-out box of 24, the line takes 24.
    // The label's margin() is added twice, for top and bottom, on top of its contents margins.
    const int text = std::max({metrics.lineSpacing(), metrics.boundingRect(QStringLiteral("Ag")).height(), laidOut});
    return text + margins.top() + margins.bottom() + 2 * label->margin();
}

namespace {

void applyReservedLine(QLabel *label) { label->setMinimumHeight(messageLineHeight(label)); }

// Keeps the reserved height right when the font changes. Its parent is the label, so it is deleted
// with the label it points to.
class ReservedLineKeeper final : public QObject {
public:
    explicit ReservedLineKeeper(QLabel *label) : QObject(label), label_(label) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The theme's text roles set the font when the label is polished.
        if (watched == label_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                                  event->type() == QEvent::Polish))
            applyReservedLine(label_);
        return false;
    }

private:
    QLabel *label_;
};

} // namespace

// Call it once per label, as each call adds another keeper. The label should already have a
// parent, since showing one without a parent opens it as a window.
void reserveMessageLine(QLabel *label) {
    if (!label) return;
    label->setVisible(true);
    applyReservedLine(label);
    label->installEventFilter(new ReservedLineKeeper(label));
}

CustomTextField::CustomTextField(CustomTextFieldOptions options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    if (!options_.label.isEmpty()) {
        label_ = new QLabel(options_.label, this);
        label_->setProperty("textRole", QStringLiteral("bodyMedium"));
        column->addWidget(label_);
    }

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("customTextFieldBox"));
    auto *row = new QHBoxLayout(box_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    if (options_.prefix) row->addWidget(options_.prefix, 0, Qt::AlignVCenter);

    const QString hint = options_.hint.value_or(QString());
    QWidget *editor = nullptr;
    if (options_.maxLines <= 1) {
        line_ = new QLineEdit(box_);
        line_->setFrame(false);
        line_->setPlaceholderText(hint);
        line_->setEchoMode(QLineEdit::Normal);
        // Fires for setText() as well as typing. The error is refreshed first, so onChanged does
        // not read one left from the previous text.
        connect(line_, &QLineEdit::textChanged, this, [this](const QString &text) {
            recheckShownError();
            if (options_.onChanged) options_.onChanged(text);
        });
        editor = line_;
    } else {
        plain_ = new QPlainTextEdit(box_);
        plain_->setFrameShape(QFrame::NoFrame);
        plain_->setPlaceholderText(hint);
        // Otherwise Tab would be typed into the text and could not move the focus out of the
        // field.
        plain_->setTabChangesFocus(true);
        const int lines = options_.maxLines;
        // Three lines at a spacing of 18 with a document margin of 4 give 54 + 8 + 2 = 64 px.
        plain_->setFixedHeight(QFontMetrics(plain_->font()).lineSpacing() * lines +
                               int(plain_->document()->documentMargin() * 2) + 2);
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
            recheckShownError();
            if (options_.onChanged) options_.onChanged(plain_->toPlainText());
        });
        editor = plain_;
    }
    editor->setObjectName(QStringLiteral("customTextFieldEditor"));
    editor->setInputMethodHints(hintsFor(options_.keyboardKind));
    editor->installEventFilter(this);
    row->addWidget(editor, 1);
    if (options_.suffix) row->addWidget(options_.suffix, 0, Qt::AlignVCenter);
    column->addWidget(box_);

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("customTextFieldMessage"));
    errorLabel_->setProperty("textRole", QStringLiteral("fieldError"));
    errorLabel_->setWordWrap(true);
    reserveMessageLine(errorLabel_);
    column->addWidget(errorLabel_);

    setEnabled(options_.enabled);
    applyStyle();
}

QWidget *CustomTextField::editor() const {
    return line_ ? static_cast<QWidget *>(line_) : static_cast<QWidget *>(plain_);
}

QString CustomTextField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

void CustomTextField::setText(const QString &text) {
    if (line_)
        line_->setText(text);
    else
        plain_->setPlainText(text);
}

bool CustomTextField::validate() {
    // Without a validator the value passes. An error holding an empty string still fails: the
    // border changes and the message stays blank.
    error_ = options_.validator ? options_.validator(text()) : std::nullopt;
    errorLabel_->setText(error_.value_or(QString()));
    setBoxState("error", error_.has_value());
    return !error_;
}

void CustomTextField::setLabel(const QString &label) {
    options_.label = label;
    if (label_) label_->setText(label);
}

void CustomTextField::recheckShownError() {
    // A shown message goes as soon as the value is fine; a new one waits for the next check.
    if (error_) validate();
}

void CustomTextField::setBoxState(const char *name, bool on) {
    if (box_->property(name).toBool() == on) return;
    box_->setProperty(name, on);
    // Property selectors are matched when a widget is polished, so changing the property alone
    // would leave the old border.
    box_->style()->unpolish(box_);
    box_->style()->polish(box_);
    box_->update();
}

// The state rules weigh the same, so the later one wins: a focused box with an error shows the
// error border, and a disabled one shows neither. The sheet sits on box_, so setting it does not
// change this widget's palette and run changeEvent() again.
void CustomTextField::applyStyle() {
    const QPalette pal = palette();
    const QColor border = pal.color(QPalette::Active, QPalette::Mid);
    const QColor focus = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor error = pal.color(QPalette::Active, QPalette::BrightText);
    const QColor fill = pal.color(QPalette::Active, QPalette::Base);
    // The box carries the outline; the editor inside is bare so the marks share its border.
    box_->setStyleSheet(
        QStringLiteral("QFrame#customTextFieldBox { background-color: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QFrame#customTextFieldBox[focused=\"true\"] { border: 1px solid %3; }"
                       "QFrame#customTextFieldBox[error=\"true\"] { border: 1px solid %4; }"
                       "QFrame#customTextFieldBox:disabled { border: 1px solid %5; }"
                       "#customTextFieldEditor { background: transparent; border: none; padding: 0px; }")
            .arg(fieldCss(fill), fieldCss(border), fieldCss(focus), fieldCss(error), fieldCss(pal.color(QPalette::Disabled, QPalette::Mid))));
}

bool CustomTextField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn) setBoxState("focused", true);
        if (event->type() == QEvent::FocusOut) setBoxState("focused", false);
    }
    return QWidget::eventFilter(watched, event);
}

void CustomTextField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show takes the focus; showing the page again must not pull it from another
    // field.
    if (options_.autofocus && !focusedOnce_) {
        focusedOnce_ = true;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

void CustomTextField::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyStyle();
}

#include "moc_custom_text_field.cpp"
