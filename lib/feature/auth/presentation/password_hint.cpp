/*
 * Shows a checklist of password rules and keeps it in step with a line edit. The constructor
 * builds one row for each line that passwordHintLines returns, then passes the field's text to
 * redraw, which also runs on every textChanged signal. redraw stores the new results in lines_ and
 * recolours the existing rows; it never adds or removes one.
 */
#include "feature/auth/presentation/password_hint.h"

#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace auth {

namespace {
const QChar kEmptyCircle{0xE836};  // Material "radio_button_unchecked"
constexpr int kMarkSize = 16;
} // namespace

PasswordHint::PasswordHint(QLineEdit *password, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("passwordHint"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const auto &line : passwordHintLines(QString())) {
        Row row{new QLabel(this), new QLabel(line.text, this)};
        row.mark->setFixedSize(kMarkSize, kMarkSize);
        row.text->setProperty("textRole", QStringLiteral("bodySmall"));
        auto *layout = new QHBoxLayout;
        layout->setSpacing(8);
        layout->addWidget(row.mark);
        layout->addWidget(row.text, 1);
        column->addLayout(layout);
        rows_.append(row);
    }
    // The field must not be null. textChanged reports later edits only, so the direct call below
    // is what draws the marks for text already in the field.
    connect(password, &QLineEdit::textChanged, this, &PasswordHint::redraw);
    redraw(password->text());
}

void PasswordHint::redraw(const QString &password) {
    lines_ = passwordHintLines(password);
    const AppColorScheme &c = authColorScheme(this);
    for (qsizetype i = 0; i < lines_.size() && i < rows_.size(); ++i) {
        const bool met = lines_[i].met;
        const QColor color = met ? c.primary : c.onSurfaceVariant;
        const QIcon icon = materialGlyphIcon(met ? auth_symbol::checkCircle : kEmptyCircle, color, kMarkSize);
        rows_[i].mark->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kMarkSize, kMarkSize));
        rows_[i].mark->setProperty("met", met);
        rows_[i].text->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));
    }
}

} // namespace auth

#include "moc_password_hint.cpp"
