/*
 * Sets translated text on widgets and sets it again when the language changes. An event filter
 * object, created as a child of the widget, holds the callback and runs it on LanguageChange. The
 * callback keeps copies of key and prefix, so the text is looked up anew each time.
 */
#include "core/widgets/retranslate.h"

#include "core/i18n/i18n.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Owned by the widget it watches, so `apply` never outlives it.
class LanguageWatch final : public QObject {
public:
    LanguageWatch(QWidget *widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::LanguageChange && apply_) apply_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> apply_;
};

// The widget's type decides where the text goes. A line edit gets it as placeholder, which leaves
// typed text alone; a widget of another type is left unchanged.
void applyText(QWidget *widget, const QString &text) {
    if (auto *label = qobject_cast<QLabel *>(widget)) label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget)) button->setText(asControlLabel(text));
    else if (auto *edit = qobject_cast<QLineEdit *>(widget)) edit->setPlaceholderText(text);
}

} // namespace

void onLanguageChange(QWidget *widget, std::function<void()> apply) {
    if (widget) new LanguageWatch(widget, std::move(apply));
}

void setTranslatedText(QWidget *widget, const QString &key, const QString &prefix) {
    if (!widget) return;
    applyText(widget, prefix + i18n(key));
    // The watch is the widget's child: the raw pointer never dangles inside it.
    onLanguageChange(widget, [widget, key, prefix] { applyText(widget, prefix + i18n(key)); });
}
