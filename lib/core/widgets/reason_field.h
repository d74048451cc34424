#pragma once

#include "core/i18n/i18n.h"
#include "core/widgets/reserved_line.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// The reason a dialog asks for before it acts (reject, suspend, cancel): a box three lines high
// that wraps what is typed, and its message on a line kept under it. Return and Enter press the
// dialog's default button and add no line, so what is sent is what was seen.
class ReasonField final : public QWidget {
public:
    // `editName` names the box, for tests and accessibility.
    explicit ReasonField(const QString &editName, QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("reasonField"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        edit_ = new QPlainTextEdit(this);
        edit_->setObjectName(editName);
        edit_->setTabChangesFocus(true);
        edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_->installEventFilter(this);
        edit_->viewport()->installEventFilter(this);
        column->addWidget(edit_);
        message_ = new QLabel(this);
        message_->setObjectName(QStringLiteral("reasonMessage"));
        message_->setProperty("textRole", QStringLiteral("fieldError"));
        message_->setWordWrap(true);
        reserveMessageLine(message_);
        column->addWidget(message_);
        QObject::connect(edit_, &QPlainTextEdit::textChanged, message_, &QLabel::clear);
        fitLines();
    }

    QPlainTextEdit *edit() const { return edit_; }
    QLabel *message() const { return message_; }
    // What Return and Enter do: the dialog's default button.
    void setOnSubmit(std::function<void()> submit) { submit_ = std::move(submit); }

    // The trimmed reason; a blank one is said under the field, which gets the focus back, and
    // gives none.
    std::optional<QString> reason() {
        const QString text = edit_->toPlainText().trimmed();
        if (!text.isEmpty()) return text;
        message_->setText(i18n(QStringLiteral("common.reason_required")));
        edit_->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == edit_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (submit_) submit_();
                return true;
            }
        }
        // The viewport is resized once the box has laid it out: from then on both heights are current.
        if (watched == edit_->viewport() && event->type() == QEvent::Resize) {
            laidOut_ = true;
            fitLines();
        } else if (watched == edit_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
            fitLines();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Three lines show whatever the style puts around them: the frame and padding take what the
    // box has beyond its viewport.
    void fitLines() {
        const int text = edit_->fontMetrics().lineSpacing() * 3 + 2 * int(edit_->document()->documentMargin());
        const int chrome = laidOut_ ? edit_->height() - edit_->viewport()->height() : 2 * edit_->frameWidth() + 30;
        if (edit_->height() != text + chrome) edit_->setFixedHeight(text + chrome);
    }

    QPlainTextEdit *edit_ = nullptr;
    QLabel *message_ = nullptr;
    std::function<void()> submit_;
    bool laidOut_ = false;
};
