#include "feature/notification/presentation/widgets/notification_tabs_row.h"

#include "core/theme/app_theme.h"
#include "feature/notification/presentation/widgets/notification_tile.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace notification {

namespace {
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kIconSize = 14;
constexpr int kIconGap = 6;
constexpr double kLabelPx = 12;

QFont labelFont(const QFont &base, bool selected) { return inboxFont(base, kLabelPx, selected ? 700 : 500); }
} // namespace

// --- NotificationTabChip ---

NotificationTabChip::NotificationTabChip(NotificationTab tab, QWidget *parent) : QAbstractButton(parent), tab_(tab) {
    setObjectName(QStringLiteral("notification_tab_") + QString::number(int(tab)));
    setText(labelOf(tab));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString NotificationTabChip::labelOf(NotificationTab tab) {
    switch (tab) {
    case NotificationTab::all: return QStringLiteral("All");
    case NotificationTab::unread: return QStringLiteral("Unread");
    case NotificationTab::order: return QStringLiteral("Orders");
    case NotificationTab::system: return QStringLiteral("System");
    }
    return {};
}

QChar NotificationTabChip::iconOf(NotificationTab tab) {
    switch (tab) {
    case NotificationTab::all: return QChar(0xE7F4);     // notifications
    case NotificationTab::unread: return QChar(0xF189);  // mark_chat_unread
    case NotificationTab::order: return QChar(0xF1CC);   // shopping_bag
    case NotificationTab::system: return QChar(0xE88E);  // info
    }
    return {};
}

void NotificationTabChip::setSelectedTab(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    updateGeometry();
    update();
}

QSize NotificationTabChip::sizeHint() const {
    // Sized for the bold label, so selecting a chip does not move its neighbours.
    const double label = QFontMetricsF(labelFont(font(), true)).horizontalAdvance(text());
    return {int(std::ceil(kChipPadding + kIconSize + kIconGap + label + kChipPadding)), kChipHeight};
}

void NotificationTabChip::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(22.0, r.height() / 2);
    QColor fill = Qt::transparent;
    if (selected_) {
        fill = c.primary;
        fill.setAlphaF(0.16f);
    } else if (underMouse() || hasFocus()) {
        fill = c.onSurface;
        fill.setAlphaF(0.05f);
    }
    p.setBrush(fill);
    p.setPen(QPen(selected_ ? c.primary : c.outlineVariant, 1));
    p.drawRoundedRect(r, radius, radius);

    const QColor unselectedIcon = c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
    const QFont label = labelFont(font(), selected_);
    const double labelWidth = QFontMetricsF(label).horizontalAdvance(text());
    const double contentWidth = kIconSize + kIconGap + labelWidth;
    const double left = (width() - contentWidth) / 2.0;
    p.setPen(selected_ ? c.primary : unselectedIcon);
    p.setFont(materialGlyphFont(kIconSize));
    p.drawText(QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), Qt::AlignCenter, QString(iconOf(tab_)));
    p.setPen(selected_ ? c.primary : c.onSurface);
    p.setFont(label);
    p.drawText(QRectF(left + kIconSize + kIconGap, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

// --- NotificationTabsRow ---

NotificationTabsRow::NotificationTabsRow(NotificationTab current, int inset,
                                         std::function<void(NotificationTab)> onChanged, QWidget *parent)
    : QWidget(parent), current_(current), inset_(inset), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("notification_tabs_row"));
    setFixedHeight(kHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *band = new QWidget(scroll_);
    band->setObjectName(QStringLiteral("notification_tabs_band"));
    band->setAttribute(Qt::WA_TranslucentBackground);
    row_ = new QHBoxLayout(band);
    row_->setContentsMargins(inset_, 6, inset_, 6);
    row_->setSpacing(8);
    for (NotificationTab tab : {NotificationTab::all, NotificationTab::unread, NotificationTab::order,
                                NotificationTab::system}) {
        auto *chip = new NotificationTabChip(tab, band);
        chip->setSelectedTab(tab == current_);
        connect(chip, &QAbstractButton::clicked, this, [this, tab] {
            if (onChanged_) onChanged_(tab);
        });
        row_->addWidget(chip, 0, Qt::AlignVCenter);
        chips_.append(chip);
    }
    row_->addStretch(1);
    scroll_->setWidget(band);
    scroll_->viewport()->setAutoFillBackground(false);
    band->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

void NotificationTabsRow::setCurrent(NotificationTab tab) {
    current_ = tab;
    for (NotificationTabChip *chip : chips_) chip->setSelectedTab(chip->tab() == tab);
}

void NotificationTabsRow::setInset(int inset) {
    if (inset == inset_) return;
    inset_ = inset;
    row_->setContentsMargins(inset_, 6, inset_, 6);
}

NotificationTabChip *NotificationTabsRow::chip(NotificationTab tab) const {
    for (NotificationTabChip *chip : chips_)
        if (chip->tab() == tab) return chip;
    return nullptr;
}

} // namespace notification

#include "moc_notification_tabs_row.cpp"
