#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLineEdit;
class QTimer;
class QToolButton;

struct AppSearchTextFieldOptions {
    QString hint;
    std::function<void(const QString &)> onChanged;
    // Zero passes every change at once.
    std::chrono::milliseconds debounce{0};
    // The theme's primary colour when absent.
    std::optional<QColor> backgroundColor;
    QMargins padding;
    // Placed after the clear button, inside the field.
    QWidget *trailing = nullptr;
};

// A search box whose text reaches the screen only through the debounce timer or the clear button;
// submitting from the keyboard passes nothing on. At most one change is pending at a time.
class AppSearchTextField final : public QWidget {
    Q_OBJECT
public:
    explicit AppSearchTextField(AppSearchTextFieldOptions options, QWidget *parent = nullptr);
    ~AppSearchTextField() override;

    QLineEdit *lineEdit() const { return edit_; }
    QToolButton *clearButton() const { return clear_; }
    QString text() const;
    // Changes the text without reporting it (like setting the controller's text).
    void setText(const QString &text);

    // The pending change's timer; tests fire it with Q_EMIT timer->timeout() or check isActive().
    QTimer *debounceTimerForTesting() const { return timer_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onEdited(const QString &text);
    void onCleared();
    void firePending();

    AppSearchTextFieldOptions options_;
    QLineEdit *edit_ = nullptr;
    QToolButton *clear_ = nullptr;
    QTimer *timer_ = nullptr;
    QString pending_;
};
