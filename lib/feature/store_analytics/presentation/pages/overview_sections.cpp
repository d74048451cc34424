/*
 * Provides the framing shared by the panels of the overview page and swaps what a panel currently
 * shows. SectionSlot holds one widget at a time and takes it over in setFace(), whether that is a
 * skeleton, an error card or a finished panel. SectionError builds on CardContainer: it adds its
 * row to the layout the base has already made and leaves the card painting to it. Painting works
 * from the current size each time, so a resize needs no extra handling.
 */
#include "feature/store_analytics/presentation/pages/overview_sections.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace store_analytics::overview_detail {

namespace {

// Built on first use and then shared, so repeated paints do not create the scheme again. It is the
// light scheme whatever the application shows.
const AppColorScheme &sectionColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

} // namespace

QWidget *sectionHeader(const QString &title, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *bar = new QWidget(row);
    bar->setFixedSize(4, 18);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(sectionColors().primary.name()));
    auto *label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("sectionTitle"));
    QFont font = label->font();
    font.setPointSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1D2939;"));
    layout->addWidget(bar);
    layout->addWidget(label, 1);
    return row;
}

CardContainer::CardContainer(QWidget *parent) : QWidget(parent), body_(new QVBoxLayout(this)) {
    body_->setContentsMargins(16, 16, 16, 16);
}

void CardContainer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card gives up 1 pixel on each side and 3 at the bottom to make room for the shadow. In a
    // widget of 100 by 50 it is 98 by 47, and the shadow, moved down by 3, ends exactly at the
    // lower edge. The shadow has to be drawn first, as the white card covers all but its lowest
    // strip.
    const QRectF card = QRectF(rect()).adjusted(1, 0, -1, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 13));
    painter.drawRoundedRect(card.translated(0, 3), 16, 16);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, 16, 16);
}

SectionSkeleton::SectionSkeleton(int height, QWidget *parent) : QWidget(parent) {
    setFixedHeight(height);
    setObjectName(QStringLiteral("sectionSkeleton"));
}

void SectionSkeleton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE8, 0xEC, 0xF0));
    painter.drawRoundedRect(rect(), 16, 16);
    QPen pen(sectionColors().primary, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF spinner(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at twelve o'clock and runs 270 degrees clockwise to nine o'clock.
    painter.drawArc(spinner, 90 * 16, -270 * 16);
}

SectionError::SectionError(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : CardContainer(parent), message_(new QLabel(message, this)), onRetry_(std::move(onRetry)) {
    setObjectName(QStringLiteral("sectionError"));
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    auto *icon = new QLabel(QStringLiteral("\u26A0"), this);
    icon->setStyleSheet(QStringLiteral("color: #C62828; font-size: 18px;"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #667085; font-size: 12px;"));
    auto *retryButton = new QPushButton(i18n(QStringLiteral("common.retry")), this);
    retryButton->setFlat(true);
    retryButton->setObjectName(QStringLiteral("sectionRetry"));
    // Without a callback there is nothing to retry, so the button stays hidden.
    retryButton->setVisible(bool(onRetry_));
    connect(retryButton, &QPushButton::clicked, this, [this] { retry(); });
    row->addWidget(icon);
    row->addWidget(message_, 1);
    row->addWidget(retryButton);
    body()->addLayout(row);
}

QString SectionError::message() const { return message_->text(); }

void SectionError::setMessage(const QString &message) { message_->setText(message); }

void SectionError::retry() {
    // Calling an empty std::function throws, and retry() is public, so hiding the button is not
    // enough.
    if (onRetry_) onRetry_();
}

SectionSlot::SectionSlot(QWidget *parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Takes ownership of the new face; null just empties the slot. The face must not be the one
// already held, because that one is scheduled for deletion here.
void SectionSlot::setFace(QWidget *face) {
    if (face_) {
        // Off the layout at once: deletion waits for the event loop.
        layout_->removeWidget(face_);
        face_->hide();
        // A face can be replaced from its own click handler, such as a retry. Deferred deletion
        // keeps it alive until that handler has returned.
        face_->deleteLater();
    }
    face_ = face;
    if (face_) {
        face_->setParent(this);
        layout_->addWidget(face_);
        // Changing a widget's parent hides it, so it has to be shown again.
        face_->show();
    }
}

ElidedText::ElidedText(QString text, QColor colour, int pixelSize, bool bold, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), colour_(colour) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The metrics follow the font set just above, so this must come after setFont().
    setFixedHeight(fontMetrics().height());
}

// One pixel more than the text needs, so that it is not cut at its preferred width: an advance of
// 80 asks for 81.
QSize ElidedText::sizeHint() const { return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()}; }

// A minimum width of zero lets a layout squeeze the text; paintEvent() then shortens it to the
// width left.
QSize ElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

} // namespace store_analytics::overview_detail

#include "moc_overview_sections.cpp"
