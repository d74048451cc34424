/*
 * Draws a search field as one framed box and lets its screen append buttons to it. The constructor
 * lays out the glyph and the line edit in a row, and later buttons join that same row in the order
 * they are added. The box only follows the text for the clear button's visibility; searching and
 * clearing are up to whoever connects to the field and the buttons.
 */
#include "shared/search_box.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

struct SearchBoxLook {
    QColor fill;
    QColor border;
    int cornerRadius;
    QMargins padding;
    int spacing;
};

// The paddings run left, top, right, bottom.
SearchBoxLook searchBoxLook(SearchBox::Look look, const AppColorScheme &c) {
    if (look == SearchBox::Look::outlined) return {c.surface, c.outline, 10, QMargins(10, 4, 6, 4), 6};
    return {c.surfaceContainerLow, c.outlineVariant, 12, QMargins(10, 0, 4, 0), 2};
}

} // namespace

SearchBox::SearchBox(Look look, const QString &name, const QString &fieldName, const QString &placeholder, QWidget *parent)
    : QFrame(parent) {
    const AppColorScheme c = AppColorScheme::light();
    const SearchBoxLook style = searchBoxLook(look, c);
    setObjectName(name);
    // The box draws the field's frame: the field drops the theme's padding too, which would leave its
    // text less than a line of height inside the box.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                                 " QLineEdit { border: none; background: transparent; padding: 0px 2px; }")
                      .arg(name, style.fill.name(), style.border.name())
                      .arg(style.cornerRadius));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style.padding);
    row->setSpacing(style.spacing);

    auto *glyph = new QLabel(this);
    // Without the icon font the label stays empty, since the glyph's code would show as a stray
    // character in another font.
    if (const QString family = materialIconFontFamily(); !family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(20);
        glyph->setFont(font);
        glyph->setText(QString(icon_glyph::search));
    }
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.onSurfaceVariant.name()));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);

    field_ = new QLineEdit(this);
    field_->setObjectName(fieldName);
    field_->setPlaceholderText(placeholder);
    row->addWidget(field_, 1);
}

// Adding comes first because showing a button that has no parent would open it as a window. The
// visibility is set once by hand, as textChanged reports only later edits and the field may
// already hold text. What a click does is not connected here.
void SearchBox::addClearButton(QToolButton *button) {
    addButtons({button});
    button->setVisible(!field_->text().isEmpty());
    connect(field_, &QLineEdit::textChanged, button, [button](const QString &text) { button->setVisible(!text.isEmpty()); });
}

void SearchBox::addButtons(const QList<QWidget *> &buttons) {
    for (QWidget *button : buttons) {
        button->setParent(this);
        layout()->addWidget(button);
    }
}
