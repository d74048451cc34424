/*
 * Builds the card, switch and text fields of the creation wizard, and keeps values set by the
 * wizard apart from edits made by the seller. In CField an edit runs validate(), which updates the
 * message and repaints the box through restyle(), and only then reaches onChanged_. The text area
 * counts the new text and passes it on, with settingValue_ marking the changes that come from
 * code. Wizard values enter through the setters, which give way while the editor has the focus.
 * Look changes funnel into restyle(), so the flags it reads have to be set before it is called.
 */
#include "feature/product/presentation/create/create_field_controls.h"

#include "core/i18n/i18n.h"
#include "core/widgets/number_input.h"
#include "core/widgets/reserved_line.h"
#include "feature/product/presentation/create/create_look.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace product {

namespace create_controls_detail {

using create_look::colors;
using create_look::tint;

QColor neutralFill() { return colors().surfaceContainerHighest; }
// This fill and the next are translucent, so the colour seen depends on the surface behind the
// field.
QColor errorFill() { return tint(colors().error, 0.06); }
QColor aiFill() { return tint(colors().primaryContainer, 0.35); }

// Word wrap matters beyond looks: MessageLine asks such a label for heightForWidth() to learn how
// tall a wrapped message is. The role is set as a property, which gives the theme's style sheet
// something to select on.
QLabel *textLabel(const QString &text, TextRole role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", AppTheme::textRoleName(role));
    label->setWordWrap(true);
    return label;
}

// The line kept under a number field for its message. The label in it is placed by hand, so a
// message that comes or goes re-measures this line alone, not the form around the field; a
// message longer than the line lets it grow.
class MessageLine final : public QWidget {
public:
    // Takes the label over as its child and measures at once, so the line already holds its height
    // before the first message.
    MessageLine(QLabel *label, QWidget *parent) : QWidget(parent), label_(label) {
        label_->setParent(this);
        // The label's font comes with the style sheet once it is polished: the line follows it.
        label_->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        fit();
    }
    // Runs on each keystroke through CField::validate(), so an unchanged message returns before
    // any measuring.
    void setText(const QString &text) {
        if (label_->text() == text) return;
        label_->setText(text);
        fit();
    }

protected:
    // The label is in no layout, so it is given the whole line here. A new width can wrap the
    // message differently, hence the second measuring.
    void resizeEvent(QResizeEvent *) override {
        label_->setGeometry(rect());
        fit();
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == label_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) fit();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Gives the line the height of one text line, or more when the message wraps. If one line is
    // 16 px and the message needs 32 px at this width, the line becomes 32 px; an empty message
    // brings it back to 16 px. Before the first layout there may be no width to wrap in, so one
    // line is assumed.
    void fit() {
        const int line = messageLineHeight(label_);
        const int wanted = label_->text().isEmpty() || width() <= 0 ? line : std::max(line, label_->heightForWidth(width()));
        // setFixedHeight() can lead back here through resizeEvent(); leaving an equal height alone
        // ends that round.
        if (minimumHeight() != wanted || maximumHeight() != wanted) setFixedHeight(wanted);
    }

    QLabel *label_;
};

// The field's box paints its own fill and outline: the error outline is 1.5 px wide, which a
// style sheet cannot draw.
class CreateFieldBox final : public QFrame {
public:
    explicit CreateFieldBox(QWidget *parent) : QFrame(parent) { setAttribute(Qt::WA_Hover); }

    // restyle() calls this after each edit and focus change, so an identical look must not cost a
    // repaint.
    void setLook(QColor fill, QColor border, qreal width) {
        if (fill == fill_ && border == border_ && width == width_) return;
        fill_ = fill;
        border_ = border;
        width_ = width;
        update();
    }
    QColor fill() const { return fill_; }
    QColor border() const { return border_; }
    qreal borderWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half its width would fall outside the widget and be
        // clipped. Moving the path in by half keeps the outline whole: a width of 1.5 gives an
        // inset of 0.75.
        const qreal inset = width_ / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
        painter.fillPath(path, fill_);
        painter.setPen(QPen(border_, width_));
        painter.drawPath(path);
    }

private:
    QColor fill_ = neutralFill();
    QColor border_ = colors().outline;
    qreal width_ = 1.0;
};

// Strips the editor of its own background and frame so that the fill and outline of the box around
// it show through.
constexpr const char *kBareEditor = "background: transparent; border: none; padding: 0px;";

// A text box that never holds more than `limit` characters: what the seller types, pastes or
// drops is cut to the room left, so the text is never rewritten after it changed.
class LimitedPlainTextEdit final : public QPlainTextEdit {
public:
    // The limit counts QChar units, as size() does, so a character stored as a surrogate pair uses
    // two. It is applied in the input handlers below; setPlainText() does not pass through them.
    LimitedPlainTextEdit(int limit, QWidget *parent) : QPlainTextEdit(parent), limit_(limit) {}

protected:
    // Paste and drop both arrive here. Only plain text is taken, and insertPlainText() replaces
    // the selection, which is why fitting() counts selected characters as free room.
    void insertFromMimeData(const QMimeData *source) override {
        if (!source || !source->hasText()) return;
        insertPlainText(fitting(source->text()));
        ensureCursorVisible();
    }

    // Steps in only when the typed text does not fit; otherwise the base class handles the key.
    // Backspace and the arrows carry no printable text and pass through even when the box is full.
    // Shortcuts with Ctrl, Alt or Meta pass too, and a paste by shortcut is then cut in
    // insertFromMimeData().
    void keyPressEvent(QKeyEvent *event) override {
        const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The Return key's own text is a carriage return, so the line break it will insert is
        // measured instead.
        const QString typed = newLine ? QStringLiteral("\n") : event->text();
        const bool inserts = newLine || (!typed.isEmpty() && typed.at(0).isPrint());
        if (inserts && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const QString fits = fitting(typed);
            if (fits.size() < typed.size()) {
                // Accepted even when nothing is inserted, so that a key pressed in a full box does
                // not travel on to the parent widget.
                event->accept();
                if (!fits.isEmpty()) insertPlainText(fits);
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    // Text from an input method arrives as a commit string, not as key presses. When it is too
    // long, a copy of the event with a shortened commit goes to the base class, keeping the
    // preedit text, attributes and replacement range.
    void inputMethodEvent(QInputMethodEvent *event) override {
        const QString commit = event->commitString();
        const QString fits = fitting(commit);
        if (fits.size() < commit.size()) {
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    // The start of `text` that fits in place of the selection, never half a surrogate pair.
    QString fitting(const QString &text) const {
        const QTextCursor cursor = textCursor();
        const int selected = cursor.selectionEnd() - cursor.selectionStart();
        // The selection is about to be replaced, so its length is added to the room. With a limit
        // of 10, 8 characters present and 3 selected, the room is 10 - 8 + 3 = 5, and a paste of 7
        // keeps its first 5. Text already over the limit would give a negative room, which becomes
        // 0.
        const int room = std::max(0, limit_ - int(toPlainText().size()) + selected);
        if (text.size() <= room) return text;
        int keep = room;
        // If the cut falls between the halves of a pair, the first half goes too: with room for 1
        // unit, a two-unit emoji is dropped whole.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
        return text.left(keep);
    }

    int limit_;
};

// Counts in the same units as LimitedPlainTextEdit, so the counter reads full exactly when no more
// input fits.
void countText(QLabel *counter, const QPlainTextEdit *edit, int maxLength) {
    counter->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(maxLength));
}

} // namespace create_controls_detail

namespace create_ctl = create_controls_detail;

// --- CreateCard ---

CreateSwitch::CreateSwitch(const QString &name, QWidget *parent) : QCheckBox(parent) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 24);
}

// A stock check box reacts only around its indicator and text; this one has no text and paints
// itself, so the whole rectangle has to count.
bool CreateSwitch::hitButton(const QPoint &point) const { return rect().contains(point); }

void CreateSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? create_look::colors().primary : create_look::colors().outlineVariant);
    // Three pixels are taken off above and below, so in the 24 px box the track is 18 px high with
    // a radius of 9, and the knob stands out over it.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At the fixed size of 44 by 24 the knob is 20 px wide. It starts at x = 2 when off and at 44
    // - 20 - 2 = 22 when on, leaving 2 px at either end.
    const double knob = height() - 4;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(isChecked() ? width() - knob - 2 : 2, 2, knob, knob));
}

CreateCard::CreateCard(QString title, QChar icon, QString subtitle, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("createCard"));
    // Styled by a property, not the name: the steps name their cards for tests.
    setProperty("createCard", true);
    setAttribute(Qt::WA_StyledBackground);
    // The selector asks for the property because a plain QFrame rule would also reach the labels
    // inside, which are frames themselves, and draw a border round them.
    setStyleSheet(QStringLiteral("QFrame[createCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(create_look::css(create_look::colors().surface),
                           create_look::css(create_look::colors().outlineVariant)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *mark = create_look::glyphLabel(icon, 20, create_look::colors().primary, this);
    mark->setObjectName(QStringLiteral("createCardIcon"));
    head->addWidget(mark, 0, Qt::AlignVCenter);
    auto *heading = create_ctl::textLabel(title, TextRole::titleMedium, this);
    heading->setObjectName(QStringLiteral("createCardTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700; border: none; background: transparent;"));
    head->addWidget(heading, 1);
    column->addLayout(head);

    auto *sub = create_ctl::textLabel(subtitle, TextRole::bodySmall, this);
    sub->setObjectName(QStringLiteral("createCardSubtitle"));
    sub->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                           .arg(create_look::css(create_look::colors().onSurfaceVariant)));
    // A hidden widget takes no room in the layout, so a card without a subtitle leaves no blank
    // text line under its title.
    sub->setVisible(!subtitle.isEmpty());
    column->addWidget(sub);
    column->addSpacing(12);

    body_ = new QVBoxLayout;
    body_->setSpacing(14);
    column->addLayout(body_);
}

// Controls appear in the order they are added, and the card owns them from then on. Null is
// ignored, so a caller can pass an optional control unchecked.
void CreateCard::addControl(QWidget *control) {
    if (!control) return;
    control->setParent(this);
    body_->addWidget(control);
}

// --- CField ---

CField::CField(CFieldOptions options, QString value, std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), onChanged_(std::move(onChanged)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    if (!options_.label.isEmpty()) {
        auto *label = create_ctl::textLabel(options_.label, TextRole::bodyMedium, this);
        label->setObjectName(QStringLiteral("cFieldLabel"));
        column->addWidget(label);
    }

    box_ = new create_ctl::CreateFieldBox(this);
    box_->setObjectName(QStringLiteral("cFieldBox"));
    auto *row = new QHBoxLayout(box_);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(8);
    if (options_.prefixIcon) {
        auto *icon = create_look::glyphLabel(*options_.prefixIcon, 20, create_look::colors().onSurfaceVariant, box_);
        icon->setObjectName(QStringLiteral("cFieldPrefixIcon"));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    if (options_.prefixText) {
        auto *prefix = new QLabel(*options_.prefixText, box_);
        prefix->setObjectName(QStringLiteral("cFieldPrefixText"));
        prefix->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                  .arg(create_look::css(create_look::colors().onSurfaceVariant)));
        row->addWidget(prefix, 0, Qt::AlignVCenter);
    }

    // Comes after the prefixes because the order of the addWidget() calls is the order along the
    // row: prefixes, editor, suffix, then the two mark icons.
    edit_ = new QLineEdit(box_);
    edit_->setObjectName(QStringLiteral("cFieldEditor"));
    edit_->setFrame(false);
    edit_->setStyleSheet(QString::fromLatin1(create_ctl::kBareEditor));
    edit_->setPlaceholderText(options_.hint.value_or(QString()));
    switch (options_.keyboard) {
    case CFieldKeyboard::integer: edit_->setInputMethodHints(Qt::ImhDigitsOnly); break;
    case CFieldKeyboard::decimal: edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly); break;
    case CFieldKeyboard::text: break;
    }
    edit_->setText(value);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);

    if (options_.suffix) {
        // The suffix becomes a child of the box and is deleted with it, so the caller must not
        // reuse it for another field.
        QWidget *suffix = options_.suffix;
        suffix->setParent(box_);
        if (options_.suffixMinimum) suffix->setMinimumSize(*options_.suffixMinimum);
        if (options_.suffixMaximum) suffix->setMaximumSize(*options_.suffixMaximum);
        row->addWidget(suffix, 0, Qt::AlignVCenter);
    }
    errorIcon_ = create_look::glyphLabel(create_look::glyph::error, 20, create_look::colors().error, box_);
    errorIcon_->setObjectName(QStringLiteral("cFieldErrorIcon"));
    row->addWidget(errorIcon_, 0, Qt::AlignVCenter);
    aiIcon_ = create_look::glyphLabel(create_look::glyph::sparkle, 16, create_look::colors().primary, box_);
    aiIcon_->setObjectName(QStringLiteral("cFieldAiIcon"));
    aiIcon_->setToolTip(i18n(QStringLiteral("product.create.ai_suggested")));
    row->addWidget(aiIcon_, 0, Qt::AlignVCenter);
    column->addWidget(box_);

    if (options_.help) {
        auto *help = create_ctl::textLabel(*options_.help, TextRole::bodySmall, this);
        help->setObjectName(QStringLiteral("cFieldHelp"));
        help->setStyleSheet(QStringLiteral("color: %1;").arg(create_look::css(create_look::colors().onSurfaceVariant)));
        column->addWidget(help);
    }
    validation_ = create_ctl::textLabel(QString(), TextRole::bodySmall, this);
    validation_->setObjectName(QStringLiteral("cFieldValidation"));
    validation_->setStyleSheet(QStringLiteral("color: %1;").arg(create_look::css(create_look::colors().error)));
    if (options_.number) {
        // Both the reader and the validator work on this one editor; validate() asks the reader
        // first.
        number_ = new NumberInput(edit_, *options_.number);
        if (options_.numberFormat) number_->setFormatter(options_.numberFormat);
        // The message line is kept, so nothing under a number field moves when it shows.
        messageLine_ = new create_ctl::MessageLine(validation_, this);
        column->addWidget(messageLine_);
        connect(number_, &NumberInput::editingEnded, this, [this] { validate(); });
    } else {
        column->addWidget(validation_);
        // A text field keeps no room for its message: the label is hidden until validate() has
        // something to show, and the form below moves when it appears.
        validation_->hide();
    }

    // textEdited is emitted for the seller's edits but not for setText(), so values from the
    // wizard do not come back through onChanged_. The callback also gets text that failed
    // validation.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
        validate();
        if (onChanged_) onChanged_(text);
    });
    // Has to stay last: it ends in restyle(), which uses the box, the editor, both icons and the
    // validation label.
    setReadOnly(options_.readOnly);
}

// Can be switched either way at run time. The style sheet is rebuilt from the bare one each time,
// so the muted colour disappears when the field becomes editable again.
void CField::setReadOnly(bool on) {
    options_.readOnly = on;
    edit_->setReadOnly(on);
    edit_->setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    // A new focus policy does not take away focus the editor already has, and setValue() would go
    // on ignoring values while it stayed.
    if (on && edit_->hasFocus()) edit_->clearFocus();
    edit_->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
    QString look = QString::fromLatin1(create_ctl::kBareEditor);
    if (on) look += QStringLiteral(" color: %1;").arg(create_look::css(create_look::colors().onSurfaceVariant));
    edit_->setStyleSheet(look);
    restyle();
}

bool CField::isReadOnly() const { return options_.readOnly; }

void CField::setValue(const QString &value) {
    // Typing wins: the wizard's copy may lag behind or be written in another form.
    if (edit_->hasFocus() || edit_->text() == value) return;
    edit_->setText(value);
}

// Does nothing for a field built without a number rule. As in setValue(), a focused editor keeps
// what the seller is typing.
void CField::setNumber(std::optional<double> value) {
    if (!number_) return;
    if (edit_->hasFocus()) return;
    number_->setValue(value);
}

// The result comes from the number reader alone: a validator's message is shown but does not turn
// it false. A text field returns true without being validated.
bool CField::checkNumber() {
    if (!number_) return true;
    validate();
    return number_->isValid();
}

void CField::setAiSuggested(bool on) {
    if (aiSuggested_ == on) return;
    aiSuggested_ = on;
    restyle();
}

// This flag is set by the caller and is separate from the message of validate(); either one alone
// gives the box the error outline.
void CField::setError(bool on) {
    if (error_ == on) return;
    error_ = on;
    restyle();
}

QString CField::text() const { return edit_->text(); }

// Picks one mark by rank: suffix, then error, then AI. A suggested value that also has an error
// therefore shows the error icon, and a field with a suffix shows neither icon, though its fill
// and outline still change.
QString CField::endMark() const {
    if (options_.suffix) return QStringLiteral("suffix");
    if (error_) return QStringLiteral("error");
    if (aiSuggested_) return QStringLiteral("ai");
    return {};
}

// isHidden() asks about the label itself, while isVisible() would also depend on its parents, so a
// message can still be read when the page around it is hidden.
QString CField::validationText() const { return validation_->isHidden() ? QString() : validation_->text(); }

// Runs on the seller's edits, when number editing ends and from checkNumber(). setValue() does not
// call it, so a value from the wizard brings up no message by itself.
void CField::validate() {
    if (!options_.validator && !number_) return;
    // What the text cannot be comes before what the form asks of it.
    std::optional<QString> message = number_ ? number_->reading().error : std::nullopt;
    if (!message && options_.validator) message = options_.validator(edit_->text());
    if (messageLine_) {
        // The header knows this only as a QWidget because the class is local to this source; the
        // constructor creates nothing else here, which is what the cast relies on.
        static_cast<create_ctl::MessageLine *>(messageLine_)->setText(message.value_or(QString()));
    } else {
        validation_->setText(message.value_or(QString()));
        validation_->setVisible(message.has_value());
    }
    // Needed after the message changes, since the outline colour depends on validationText().
    restyle();
}

// The first matching case decides the outline: read-only without an error, then error or message,
// then focus, then plain. A focused field with a message thus keeps a 1 px error outline instead
// of the 2 px focus one, and setError() widens it to 1.5 px.
void CField::restyle() {
    const QString mark = endMark();
    errorIcon_->setVisible(mark == QLatin1String("error"));
    aiIcon_->setVisible(mark == QLatin1String("ai"));
    // An error outranks an AI suggestion for the fill as well, matching the order in endMark().
    const QColor fill = error_         ? create_ctl::errorFill()
                        : aiSuggested_ ? create_ctl::aiFill()
                                       : create_ctl::neutralFill();
    auto *box = static_cast<create_ctl::CreateFieldBox *>(box_);
    if (options_.readOnly && !error_)
        box->setLook(create_look::colors().surfaceContainerLow, create_look::colors().surfaceContainerLow, 1.0);
    else if (error_ || !validationText().isEmpty())
        box->setLook(fill, create_look::colors().error, error_ ? 1.5 : 1.0);
    else if (edit_->hasFocus())
        box->setLook(fill, create_look::colors().primary, 2.0);
    else
        box->setLook(fill, create_look::colors().outline, 1.0);
}

bool CField::eventFilter(QObject *watched, QEvent *event) {
    // Qt has already moved the focus when these events arrive, so hasFocus() in restyle() gives
    // the new state. The event is only observed and still reaches the editor.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) restyle();
    return QWidget::eventFilter(watched, event);
}

void CField::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The tooltip is the one text this class looks up itself; label, hint and help arrive as
    // finished strings in the options.
    if (event->type() == QEvent::LanguageChange)
        aiIcon_->setToolTip(i18n(QStringLiteral("product.create.ai_suggested")));
}

// --- CTextAreaField ---

CTextAreaField::CTextAreaField(QString label, QString hint, QString value, int lines, int maxLength,
                               std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), maxLength_(std::max(0, maxLength)), onChanged_(std::move(onChanged)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    if (!label.isEmpty()) {
        auto *title = create_ctl::textLabel(label, TextRole::bodyMedium, this);
        title->setObjectName(QStringLiteral("cTextAreaLabel"));
        column->addWidget(title);
    }

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("cTextAreaBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(6);
    edit_ = new create_ctl::LimitedPlainTextEdit(maxLength_, box);
    edit_->setObjectName(QStringLiteral("cTextAreaEditor"));
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setStyleSheet(QString::fromLatin1(create_ctl::kBareEditor));
    edit_->setPlaceholderText(hint);
    // Tab moves on to the next input instead of putting a tab character into the text.
    edit_->setTabChangesFocus(true);
    const int visible = std::max(1, lines);
    // Room for the wanted lines, the document margin above and below, and 4 px more. With a line
    // spacing of 16 and a margin of 4, three lines give 48 + 8 + 4 = 60 px. A count of zero or
    // less is treated as one line.
    edit_->setFixedHeight(QFontMetrics(edit_->font()).lineSpacing() * visible +
                          int(edit_->document()->documentMargin() * 2) + 4);
    settingValue_ = true;
    edit_->setPlainText(value);
    settingValue_ = false;
    row->addWidget(edit_, 1);
    aiIcon_ = create_look::glyphLabel(create_look::glyph::sparkle, 16, create_look::colors().primary, box);
    aiIcon_->setObjectName(QStringLiteral("cTextAreaAiIcon"));
    aiIcon_->setToolTip(i18n(QStringLiteral("product.create.ai_suggested")));
    row->addWidget(aiIcon_, 0, Qt::AlignTop);
    column->addWidget(box);

    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("cTextAreaCounter"));
    counter_->setProperty("textRole", AppTheme::textRoleName(TextRole::bodySmall));
    counter_->setStyleSheet(QStringLiteral("color: %1;").arg(create_look::css(create_look::colors().onSurfaceVariant)));
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);

    // Unlike QLineEdit::textEdited, this signal also fires when code sets the text, so the flag is
    // what separates the seller's edits from the wizard's values.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingValue_) textEdited();
    });
    // Also writes the counter for the first time and hides the AI icon, since no suggestion is
    // marked yet.
    restyle();
}

void CTextAreaField::setValue(const QString &value) {
    if (edit_->hasFocus() || edit_->toPlainText() == value) return;
    // Without the flag, setPlainText() would send the wizard's own value back to it through
    // onChanged_.
    settingValue_ = true;
    edit_->setPlainText(value);
    settingValue_ = false;
    // The flag also holds back textEdited(), which normally updates the counter, so it is done
    // here.
    create_ctl::countText(counter_, edit_, maxLength_);
}

void CTextAreaField::setAiSuggested(bool on) {
    if (aiSuggested_ == on) return;
    aiSuggested_ = on;
    restyle();
}

QString CTextAreaField::text() const { return edit_->toPlainText(); }

void CTextAreaField::textEdited() {
    create_ctl::countText(counter_, edit_, maxLength_);
    if (onChanged_) onChanged_(edit_->toPlainText());
}

void CTextAreaField::restyle() {
    create_ctl::countText(counter_, edit_, maxLength_);
    aiIcon_->setVisible(aiSuggested_);
    // The frame is not kept in a member; it is found as the editor's parent, so putting another
    // widget between the two would style the wrong one.
    auto *box = edit_->parentWidget();
    // The rule names the box because the editor and the icon label are frames too, and an open
    // QFrame rule would give them the border as well.
    box->setStyleSheet(
        QStringLiteral("QFrame#cTextAreaBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(create_look::css(aiSuggested_ ? create_ctl::aiFill() : create_ctl::neutralFill()),
                 create_look::css(create_look::colors().outline)));
}

} // namespace product

#include "moc_create_field_controls.cpp"
