#include "feature/pos/presentation/printer_settings/detail_widgets.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pos::detail_ui {

QIcon glyphIcon(QChar glyph, const QColor &color, int size) {
    const QString family = materialIconFontFamily();
    if (family.isEmpty()) return {};
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(family);
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(glyph));
    return QIcon(pixmap);
}

QLabel *glyphLabel(QChar glyph, const QString &fallback, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    const QString family = materialIconFontFamily();
    label->setText(family.isEmpty() ? fallback : QString(glyph));
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:%2px;%3background:transparent;}")
                             .arg(color.name())
                             .arg(size)
                             .arg(family.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(family)));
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

QWidget *smallSpinner(QWidget *parent) {
    auto *spinner = new QProgressBar(parent);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    return spinner;
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

ChoiceRow::ChoiceRow(QChar icon, const QColor &iconColor, const QString &title, const QString &subtitle,
                     QWidget *parent)
    : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *leading = glyphLabel(icon, QString(), iconColor, 24, this);
    row->addWidget(leading);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setStyleSheet(QStringLiteral("QLabel{font-weight:600;background:transparent;}"));
    texts->addWidget(title_);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setStyleSheet(QStringLiteral("QLabel{color:#616161;font-size:12px;background:transparent;}"));
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    trailing_ = glyphLabel(QChar(), QString(), kGrey, 20, this);
    row->addWidget(trailing_);
    // Clicks go to the row, never to its labels.
    for (auto *child : findChildren<QLabel *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int lines = subtitle.isEmpty() ? 1 : 2;
    setMinimumHeight(lines == 1 ? 48 : 60);
    applyLook();
}

QString ChoiceRow::title() const { return title_->text(); }
QString ChoiceRow::subtitle() const { return subtitle_->text(); }

void ChoiceRow::setSelected(bool selected) {
    selected_ = selected;
    applyLook();
}

void ChoiceRow::setTrailing(QChar glyph) {
    trailingGlyph_ = glyph;
    applyLook();
}

void ChoiceRow::applyLook() {
    const QString family = materialIconFontFamily();
    const QChar mark = selected_ ? glyph::checkCircle : trailingGlyph_;
    trailing_->setText(family.isEmpty() ? (selected_ ? QStringLiteral("✓") : QString()) : QString(mark));
    trailing_->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:20px;%2background:transparent;}")
                                 .arg((selected_ ? kGreen : kGrey).name(),
                                      family.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(family)));
    setStyleSheet(QStringLiteral("pos--detail_ui--ChoiceRow{text-align:left;border:none;border-radius:8px;"
                                 "background:%1;}"
                                 "pos--detail_ui--ChoiceRow:hover{background:#F5F5F5;}")
                      .arg(selected_ ? QStringLiteral("#E8F5E9") : QStringLiteral("transparent")));
}

} // namespace pos::detail_ui
