/*
 * Builds the form for writing or editing a reply and carries its text through to the submit
 * callback. The constructor lays out quote, field, counter, error line, quick replies and buttons.
 * Edits by hand and quick replies both end in onTextChanged(), which holds the length limit and
 * refreshes the counter. submit() checks the text, locks the form through setSubmitting() and
 * starts submitText(), which waits for the callback and then closes the sheet with true or unlocks
 * the form with the error. Two flags steer this: submitting_ blocks closing, quick replies and a
 * second send, while settingText_ marks text set by the code itself.
 */
#include "feature/product_review/presentation/widgets/reply_dialog.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"
#include "feature/product_review/presentation/widgets/review_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace product_review {

namespace {

// The reviewer's words at the top of the dialog.
QWidget *customerQuoteCard(const ProductReview &review, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("reply_quote"));
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#reply_quote { background: %1; border-radius: 12px; }")
                            .arg(c.surfaceContainerLow.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    const QString display = review.user ? review.user->displayName() : QString();
    // A missing user or an empty display name gives "?" instead of an empty circle.
    const QString letter = review.user && !display.isEmpty() ? display.left(1).toUpper() : QStringLiteral("?");
    auto *avatar = reviewText(letter, 12, 700, c.onPrimaryContainer, card);
    avatar->setObjectName(QStringLiteral("reply_quote_letter"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(26, 26);
    avatar->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 13px;")
                              .arg(c.onPrimaryContainer.name(), c.primaryContainer.name()));
    top->addWidget(avatar);
    auto *name = reviewText(review.user ? display : QStringLiteral("Customer"), 13, 700, c.onSurface, card);
    name->setObjectName(QStringLiteral("reply_quote_name"));
    top->addWidget(name);
    top->addWidget(reviewStarRow(review.rating, 13, kStarAmber, c.outlineVariant, card));
    top->addStretch(1);
    column->addLayout(top);
    const QString comment = review.comment.value_or(QString());
    QLabel *text = nullptr;
    // A comment of nothing but whitespace counts as missing, so the card shows the italic
    // placeholder rather than a blank line.
    if (comment.trimmed().isEmpty()) {
        text = reviewText(QStringLiteral("(No comment)"), 13, 400, c.onSurfaceVariant, card);
        QFont italic = text->font();
        italic.setItalic(true);
        text->setFont(italic);
    } else {
        // At most three lines, cut with an ellipsis.
        QFontMetrics metrics(reviewFont(13));
        // simplified() turns line breaks into spaces, so the text is measured as one run. The
        // budget is 3 * 420 = 1260 pixels, three lines of 420. That is a little under the 456 left
        // in a 520 wide dialog after margins of 20 and 12 on both sides, which leaves room for
        // uneven wrapping.
        const QString elided = metrics.elidedText(comment.simplified(), Qt::ElideRight, 3 * 420);
        text = reviewText(elided, 13, 400, c.onSurfaceVariant, card);
        text->setWordWrap(true);
        text->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
    }
    text->setObjectName(QStringLiteral("reply_quote_comment"));
    column->addWidget(text);
    return card;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &ReplyDialog::quickReplies() {
    static const QStringList replies{
        QStringLiteral("Thank you for your valuable feedback!"),
        QStringLiteral("We appreciate your review and will keep improving."),
        QStringLiteral("Sorry for the inconvenience — please contact us so we can make it right."),
        QStringLiteral("Glad you enjoyed your purchase! Looking forward to serving you again."),
    };
    return replies;
}

QString ReplyDialog::chipText(const QString &quickReply) {
    // The 37 characters of the first quick reply stay whole. The second has 50 and becomes its
    // first 40 plus the ellipsis, 41 in all.
    return quickReply.size() > 40 ? quickReply.left(40) + QStringLiteral("…") : quickReply;
}

ModalSheet *ReplyDialog::show(QWidget *context, Submit onSubmit, ProductReview review) {
    const int windowWidth = context && context->window() ? context->window()->width() : 1024;
    // From 560 pixels up the dialog is 520 wide, below that 92% of the window, rounded down: 400
    // gives 368. Without a context the assumed 1024 leads to 520.
    const int width = windowWidth >= 560 ? 520 : int(windowWidth * 0.92);
    return ModalSheet::show(context, new ReplyDialog(std::move(review), std::move(onSubmit)),
                            {.kind = ModalSheet::Kind::dialog, .maxWidth = width, .cornerRadius = 20});
}

// Whether the review already has a reply decides the title, the glyphs and the submit label. The
// dialog keeps its own copy of the review and of the callback, so neither has to outlive the
// caller.
ReplyDialog::ReplyDialog(ProductReview review, Submit onSubmit, QWidget *parent)
    : QWidget(parent), review_(std::move(review)), onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("ReplyDialog"));
    const AppColorScheme c = AppColorScheme::light();
    const bool editing = review_.hasReply();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    // Kept for sizeHint(), which measures the content and not the scroll area around it.
    body_ = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(reviewGlyphLabel(editing ? glyph::edit : glyph::reply, c.primary, 22, body));
    auto *title = reviewText(editing ? QStringLiteral("Edit your reply") : QStringLiteral("Reply to customer"), 18, 700,
                             c.onSurface, body);
    title->setObjectName(QStringLiteral("reply_title"));
    header->addWidget(title, 1);
    close_ = new QToolButton(body);
    close_->setObjectName(QStringLiteral("reply_close"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAutoRaise(true);
    close_->setIcon(materialGlyphIcon(glyph::close, c.onSurfaceVariant, 20));
    connect(close_, &QToolButton::clicked, this, [this] { closeWith(false); });
    header->addWidget(close_);
    column->addLayout(header);

    column->addWidget(customerQuoteCard(review_, body));

    field_ = new QPlainTextEdit(body);
    field_->setObjectName(QStringLiteral("reply_field"));
    field_->setPlaceholderText(QStringLiteral("Write a kind, professional response…"));
    const int line = field_->fontMetrics().lineSpacing();
    // Between three and five text lines plus 16 pixels: a line spacing of 16 gives 64 to 96.
    // Longer replies scroll inside the field.
    field_->setMinimumHeight(line * 3 + 16);
    field_->setMaximumHeight(line * 5 + 16);
    settingText_ = true;
    // Runs before textChanged is connected, so loading the stored reply triggers no handler. The
    // call at the end of the constructor makes up for it.
    field_->setPlainText(review_.reply.value_or(QString()));
    settingText_ = false;
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
    column->addWidget(field_);
    counter_ = reviewText(QString(), 11, 400, c.onSurfaceVariant, body);
    counter_->setObjectName(QStringLiteral("reply_counter"));
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    error_ = reviewText(QString(), 13, 500, c.error, body);
    error_->setObjectName(QStringLiteral("reply_error"));
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    column->addWidget(reviewText(QStringLiteral("Quick replies"), 13, 700, c.onSurface, body));
    auto *chips = new QVBoxLayout;
    chips->setSpacing(6);
    for (const QString &quick : quickReplies()) {
        auto *chip = new QPushButton(chipText(quick), body);
        chip->setObjectName(QStringLiteral("reply_quick"));
        chip->setProperty("variant", "chip");
        chip->setToolTip(quick);
        chip->setCursor(Qt::PointingHandCursor);
        // The lambda holds the full reply by value, so a click inserts the whole sentence and not
        // the shortened label.
        connect(chip, &QPushButton::clicked, this, [this, quick] { applyQuickReply(quick); });
        auto *row = new QHBoxLayout;
        row->addWidget(chip);
        row->addStretch(1);
        chips->addLayout(row);
        chips_.append(chip);
    }
    column->addLayout(chips);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), body);
    cancel_->setObjectName(QStringLiteral("reply_cancel"));
    cancel_->setProperty("variant", "text");
    connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(false); });
    buttons->addWidget(cancel_);
    submit_ = new QPushButton(editing ? QStringLiteral("Save reply") : QStringLiteral("Send reply"), body);
    submit_->setObjectName(QStringLiteral("reply_submit"));
    submit_->setProperty("variant", "filled");
    submit_->setIcon(materialGlyphIcon(editing ? glyph::save : glyph::send, c.onPrimary, 18));
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    buttons->addWidget(submit_);
    column->addLayout(buttons);

    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Fills the counter for the first time, once every widget it touches exists. It takes the same
    // path as typing, so the limit applies to a stored reply too.
    onTextChanged();
}

QSize ReplyDialog::sizeHint() const {
    // A QScrollArea caps its own size hint, which would make the dialog scroll although the window
    // has room. Asking the body avoids that. A body of 300 by 410 gives 320 by 412.
    const QSize content = body_->sizeHint();
    return {std::max(content.width(), 320), content.height() + 2};
}

// isHidden() reports the label's own hide state, so the answer is right even while the dialog
// itself is not on screen. isVisible() would be false then.
QString ReplyDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QString ReplyDialog::counterText() const { return counter_->text(); }

void ReplyDialog::onTextChanged() {
    if (!settingText_) {
        // Typing and pasting stop at the limit; a quick reply is set as it is.
        const QString text = field_->toPlainText();
        // The length is in UTF-16 units, as QString counts. Setting the cut text emits textChanged
        // again and re-enters this method; with settingText_ on, the inner call skips this block
        // and just updates the counter. setPlainText() puts the cursor at the start, hence the
        // move to the end.
        if (text.size() > kMaxLength) {
            settingText_ = true;
            field_->setPlainText(text.left(kMaxLength));
            field_->moveCursor(QTextCursor::End);
            settingText_ = false;
        }
    }
    // Reads the field again because the text may have been cut just above.
    counter_->setText(QStringLiteral("%1/%2").arg(field_->toPlainText().size()).arg(kMaxLength));
}

// Appends to what is there, trimmed and with one space between, or fills an empty field. Ignored
// while a reply is being sent.
void ReplyDialog::applyQuickReply(const QString &quickReply) {
    if (submitting_) return;
    const QString current = field_->toPlainText().trimmed();
    settingText_ = true;
    field_->setPlainText(current.isEmpty() ? quickReply : current + QLatin1Char(' ') + quickReply);
    field_->moveCursor(QTextCursor::End);
    settingText_ = false;
    // With the flag off again, this call applies the limit to the joined text: 1990 characters, a
    // space and a 37 character reply make 2028, cut to 2000.
    onTextChanged();
}

// An empty text hides the line, so this both shows and clears an error.
void ReplyDialog::setError(const QString &text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// Locks or unlocks the inputs together with the flag and swaps the submit icon. Unlocking restores
// the save or send glyph by the same test the constructor used.
void ReplyDialog::setSubmitting(bool submitting) {
    submitting_ = submitting;
    const AppColorScheme c = AppColorScheme::light();
    for (QWidget *control : QList<QWidget *>{field_, cancel_, close_, submit_}) control->setEnabled(!submitting);
    for (QPushButton *chip : chips_) chip->setEnabled(!submitting);
    submit_->setIcon(submitting ? materialGlyphIcon(glyph::refresh, c.onPrimary, 18)
                                : materialGlyphIcon(review_.hasReply() ? glyph::save : glyph::send, c.onPrimary, 18));
    submit_->setProperty("submitting", submitting);
}

// Refuses while a reply is on its way, and does nothing when the dialog is not inside a sheet.
void ReplyDialog::closeWith(bool stored) {
    if (submitting_) return;
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(stored);
}

void ReplyDialog::submit() {
    if (submitting_) return;
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty()) {
        setError(QStringLiteral("Reply cannot be empty"));
        return;
    }
    // Both calls must come before the task starts. A QCoro task runs at once up to its first
    // suspension and may even finish there; locking or clearing afterwards would leave the form
    // stuck or wipe a fresh error.
    setSubmitting(true);
    setError(QString());
    detached(submitText(text), "[ReplyDialog]");
}

// Takes the text by value so that it lives in the coroutine while submit() has long returned.
QCoro::Task<> ReplyDialog::submitText(QString text) {
    QPointer<ReplyDialog> self(this);
    // A local copy keeps the callback and its captures alive across the wait, even if the dialog
    // is destroyed meanwhile.
    auto submit = onSubmit_;
    std::exception_ptr failure;
    try {
        auto sending = submit(text);
        co_await std::move(sending);
    } catch (...) {
        // The failure is stored so that success and failure both pass the same checks below before
        // any member is touched.
        failure = std::current_exception();
    }
    // Dismissed meanwhile: nothing more happens here.
    if (!self) co_return;
    ModalSheet *sheet = ModalSheet::of(this);
    // A sheet that is gone or already closing gets neither a second result nor an error text.
    if (!sheet || sheet->isClosing()) co_return;
    if (!failure) {
        // Clears just the flag: the controls stay disabled while the sheet closes, so nothing can
        // be sent twice.
        submitting_ = false;
        sheet->closeWith(true);
        co_return;
    }
    setSubmitting(false);
    setError(errorMessage(failure));
}

} // namespace product_review

#include "moc_reply_dialog.cpp"
