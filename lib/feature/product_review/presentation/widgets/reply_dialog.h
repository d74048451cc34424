#pragma once

#include "feature/product_review/domain/product_review.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class ModalSheet;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace product_review {

// Writes or edits the store's reply to one review: the customer's words, the text field with
// quick replies, and the send or save button. The text goes to `onSubmit`; the dialog closes
// with true once it has been stored and stays open with the failure's text when it fails.
class ReplyDialog final : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<>(QString)>;

    static constexpr int kMaxLength = 2000;
    static const QStringList &quickReplies();
    // A quick reply as its chip shows it: the first 40 characters and "…" when longer.
    static QString chipText(const QString &quickReply);

    // Opens it above `context`; the sheet's result is true after a stored reply, false after
    // "Close" or "Cancel", invalid when dismissed otherwise.
    static ModalSheet *show(QWidget *context, Submit onSubmit, ProductReview review);

    ReplyDialog(ProductReview review, Submit onSubmit, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return field_; }
    QPushButton *submitButton() const { return submit_; }
    QPushButton *cancelButton() const { return cancel_; }
    QToolButton *closeButton() const { return close_; }
    QList<QPushButton *> quickReplyChips() const { return chips_; }
    QString errorText() const;
    bool isSubmitting() const { return submitting_; }
    QString counterText() const;

    // As tall as its content, so that the dialog scrolls only when the window is too short.
    QSize sizeHint() const override;

    // The main button.
    void submit();
    void applyQuickReply(const QString &quickReply);

private:
    QCoro::Task<> submitText(QString text);
    void setSubmitting(bool submitting);
    void setError(const QString &text);
    void onTextChanged();
    void closeWith(bool stored);

    ProductReview review_;
    Submit onSubmit_;
    QWidget *body_ = nullptr;
    bool submitting_ = false;
    bool settingText_ = false;
    QPlainTextEdit *field_ = nullptr;
    QLabel *counter_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *submit_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QToolButton *close_ = nullptr;
    QList<QPushButton *> chips_;
};

} // namespace product_review
