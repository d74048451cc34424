#pragma once

// The six-box code entry, its blinking cursor and the resend row of the road's code pages.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

namespace auth {

// A bar 2 wide and 24 high with rounded ends whose opacity runs 0 → 1 in 500 ms and back,
// repeating while it is shown.
class AuthBlinkingCursor final : public QWidget {
    Q_OBJECT
public:
    explicit AuthBlinkingCursor(QColor color, QWidget *parent = nullptr);
    ~AuthBlinkingCursor() override;

    double opacity() const { return opacity_; }
    bool isBlinking() const;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    double opacity_ = 0.0;
    QVariantAnimation *ctrl_ = nullptr;
};

// A code entry 60 high: a hidden line edit (digits only, at most 6) under six drawn boxes.
// Tapping anywhere focuses the hidden field; it takes the focus when first shown.
// The hidden line edit plays the part of the page's text controller: read or set the code
// through text()/setText() or lineEdit().
class AuthOtpBoxInput final : public QWidget {
    Q_OBJECT
public:
    static constexpr int length = 6;
    enum class BoxState { empty, filled, active };

    explicit AuthOtpBoxInput(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return edit_; }

    // "Enter 6 digits" unless the text has exactly six characters; the error stays readable
    // through errorText() until the next validation.
    std::optional<QString> validate();
    std::optional<QString> errorText() const { return error_; }

    // What box `index` (0-based) shows now, for painting and for tests.
    BoxState boxState(int index) const;
    QString boxText(int index) const;
    // The cursor drawn in the active box (hidden when no box is active).
    AuthBlinkingCursor *cursor() const { return cursor_; }
    QRect boxRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(const QString &text);
    void refresh();

    QLineEdit *edit_ = nullptr;
    AuthBlinkingCursor *cursor_ = nullptr;
    std::optional<QString> error_;
    bool focusedOnce_ = false;
};

// "Didn't receive a code? " followed by either the link "Resend" (greyed and inert while
// loading) or "Resend in " and a chip with the remaining time. Emits `resend` on a tap of an
// active link.
class AuthResendRow final : public QWidget {
    Q_OBJECT
public:
    explicit AuthResendRow(QWidget *parent = nullptr);

    // "00:ss" below a minute, else at least two minute digits, ":" and two second digits.
    static QString timerText(int secondsLeft);

    void setSecondsLeft(int secondsLeft);
    void setCanResend(bool canResend);
    void setLoading(bool loading);
    int secondsLeft() const { return secondsLeft_; }
    bool canResend() const { return canResend_; }
    bool isLoading() const { return loading_; }

    // Test hooks: the link and the chip's text.
    QPushButton *resendLink() const { return link_; }
    QString chipText() const;

Q_SIGNALS:
    void resend();

private:
    void render();

    int secondsLeft_ = 0;
    bool canResend_ = false;
    bool loading_ = false;
    QLabel *lead_ = nullptr;
    QPushButton *link_ = nullptr;
    QLabel *waitText_ = nullptr;
    QLabel *chip_ = nullptr;
};

} // namespace auth
