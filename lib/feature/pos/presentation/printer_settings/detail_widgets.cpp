/*
 * Builds the small widgets of the printer settings screens on top of the Material icon font, with
 * plain text or an empty icon where that font cannot draw a glyph. Free functions make and tint
 * single labels. ChoiceRow combines them into a button and keeps its selected flag and trailing
 * glyph as state, which applyLook() turns into the visible look after each change.
 */
#include "feature/pos/presentation/printer_settings/detail_widgets.h"

#include "core/theme/app_theme.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pos::detail_ui {

// The family is tested first because a QFont with an empty name would resolve to some other font,
// and the answer would then be about that one.
bool canDrawGlyph(QChar glyph) {
    const QString family = materialIconFontFamily();
    return !family.isEmpty() && QFontMetrics(QFont(family)).inFont(glyph);
}

QIcon glyphIcon(QChar glyph, const QColor &color, int size) {
    return canDrawGlyph(glyph) ? materialGlyphIcon(glyph, color, size) : QIcon();
}

void tintGlyph(QLabel *label, const QColor &color) {
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:transparent;}").arg(color.name()));
}

QLabel *glyphLabel(QChar glyph, const QString &fallback, int pixelSize, QWidget *parent, std::optional<QColor> color) {
    auto *label = new QLabel(parent);
    label->setFixedSize(pixelSize + 4, pixelSize + 4);
    label->setAlignment(Qt::AlignCenter);
    setGlyph(label, glyph, pixelSize, fallback);
    if (color) tintGlyph(label, *color);
    return label;
}

QLabel *sectionHeader(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("titleSmall"));
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;font-weight:600;}").arg(AppColorScheme::light().primary.name()));
    return label;
}

QLabel *noteLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel{color:#616161;font-size:12px;}"));
    return label;
}

// Takes rows from the front, so the last `keep` items survive: with 4 items and keep 1, three go.
// A spacer has no widget, and deleting the null pointer does nothing.
void clearLayoutRows(QLayout *rows, int keep) {
    while (rows->count() > keep) {
        QLayoutItem *item = rows->takeAt(0);
        delete item->widget();
        delete item;
    }
}

ChoiceRow::ChoiceRow(QChar icon, const QColor &iconColor, const QString &title, const QString &subtitle,
                     QWidget *parent)
    : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *leading = glyphLabel(icon, QString(), 24, this, iconColor);
    row->addWidget(leading);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setStyleSheet(QStringLiteral("QLabel{font-weight:600;background:transparent;}"));
    texts->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setStyleSheet(QStringLiteral("QLabel{color:#616161;font-size:12px;background:transparent;}"));
    subtitleLabel->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    // Must exist before applyLook() runs at the end of the constructor, which writes to it.
    trailing_ = glyphLabel(QChar(), QString(), 20, this, kGrey);
    row->addWidget(trailing_);
    // Clicks go to the row, never to its labels.
    for (auto *child : findChildren<QLabel *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int lines = subtitle.isEmpty() ? 1 : 2;
    setMinimumHeight(lines == 1 ? 48 : 60);
    applyLook();
}

void ChoiceRow::setSelected(bool selected) {
    selected_ = selected;
    applyLook();
}

void ChoiceRow::setTrailing(QChar glyph) {
    trailingGlyph_ = glyph;
    applyLook();
}

// Redraws the trailing mark and background from selected_ and trailingGlyph_, so the setters may
// come in either order. While selected, the check hides the trailing glyph, which returns on
// deselection. The style selector is the class name with its namespaces, where Qt style sheets
// write -- for ::, so renaming either breaks the look.
void ChoiceRow::applyLook() {
    setGlyph(trailing_, selected_ ? glyph::checkCircle : trailingGlyph_, 20,
             selected_ ? QStringLiteral("✓") : QString());
    tintGlyph(trailing_, selected_ ? kGreen : kGrey);
    setStyleSheet(QStringLiteral("pos--detail_ui--ChoiceRow{text-align:left;border:none;border-radius:8px;"
                                 "background:%1;}"
                                 "pos--detail_ui--ChoiceRow:hover{background:#F5F5F5;}")
                      .arg(selected_ ? QStringLiteral("#E8F5E9") : QStringLiteral("transparent")));
}

} // namespace pos::detail_ui

#include "moc_detail_widgets.cpp"
