#pragma once

#include "feature/auth/presentation/password_reset_form.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace auth {

// The live checklist under a new-password field: redrawn on every change of the field's text.
class PasswordHint final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordHint(QLineEdit *password, QWidget *parent = nullptr);

    // The lines as drawn now.
    const QList<PasswordHintLine> &lines() const { return lines_; }

private:
    struct Row {
        QLabel *mark = nullptr;
        QLabel *text = nullptr;
    };
    void redraw(const QString &password);

    QList<PasswordHintLine> lines_;
    QList<Row> rows_;
};

} // namespace auth
