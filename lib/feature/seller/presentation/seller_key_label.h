#pragma once

#include "core/i18n/i18n.h"

#include <QEvent>
#include <QLabel>

namespace seller {

// A label showing a translation key (or, with `isKey` false, a fixed text) that follows
// language changes; `upperCase` for group titles.
class KeyLabel final : public QLabel {
public:
    KeyLabel(QString key, QWidget *parent, bool isKey = true, bool upperCase = false)
        : QLabel(parent), key_(std::move(key)), isKey_(isKey), upperCase_(upperCase) {
        refresh();
    }

protected:
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) refresh();
    }

private:
    void refresh() {
        const QString text = isKey_ ? i18n(key_) : key_;
        setText(upperCase_ ? text.toUpper() : text);
    }

    QString key_;
    bool isKey_;
    bool upperCase_;
};

} // namespace seller
