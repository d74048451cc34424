#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLineEdit;
class QToolButton;

// A framed search field: the search glyph, the line edit and the buttons its screen puts after
// it. Its size is the screen's to set.
class SearchBox final : public QFrame {
public:
    // `outlined`: the surface inside the outline colour, roomy around its buttons; `tonal`: a low
    // container fill inside a faint border, close around them.
    enum class Look { outlined, tonal };

    // `name` is the frame's object name, which its style sheet selects.
    SearchBox(Look look, const QString &name, const QString &fieldName, const QString &placeholder,
              QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    // Shown only while the field holds text, right after it.
    void addClearButton(QToolButton *button);
    // After the field and the buttons added before.
    void addButtons(const QList<QWidget *> &buttons);

private:
    QLineEdit *field_ = nullptr;
};
