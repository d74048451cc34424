#include "feature/notification/presentation/widgets/notification_list_states.h"

#include "core/theme/app_theme.h"
#include "feature/notification/presentation/widgets/notification_tile.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace notification {

namespace {

// A filled circle with one glyph in its middle.
class GlyphCircle final : public QWidget {
public:
    GlyphCircle(QChar glyph, int glyphSize, int padding, QColor fill, QColor color, QWidget *parent)
        : QWidget(parent), glyph_(glyph), glyphSize_(glyphSize), fill_(fill), color_(color) {
        setFixedSize(glyphSize + 2 * padding, glyphSize + 2 * padding);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawEllipse(QRectF(rect()));
        p.setPen(color_);
        p.setFont(materialGlyphFont(glyphSize_));
        p.drawText(QRectF(rect()), Qt::AlignCenter, QString(glyph_));
    }

private:
    QChar glyph_;
    int glyphSize_;
    QColor fill_;
    QColor color_;
};

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

QLabel *titleLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setFont(inboxFont(label->font(), 15, 700));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().onSurface.name()));
    return label;
}

QColor secondaryText() {
    const AppColorScheme c = AppColorScheme::light();
    return c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
}

} // namespace

// --- ClampedText ---

ClampedText::ClampedText(QString text, int maxLines, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), maxLines_(maxLines), alignment_(alignment) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    color_ = palette().color(QPalette::WindowText);
}

void ClampedText::setText(const QString &text) {
    text_ = text;
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor &color) {
    color_ = color;
    update();
}

QStringList ClampedText::linesFor(int width) const {
    QStringList lines;
    if (width <= 0) return lines;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines_) {
            QString rest = text_.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const {
    const int count = std::max<int>(1, int(linesFor(width).size()));
    return int(std::ceil(count * QFontMetricsF(font()).lineSpacing()));
}

QSize ClampedText::sizeHint() const {
    const int w = std::min(480, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 2);
    return {w, heightForWidth(std::max(w, 1))};
}

void ClampedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color_);
    p.setFont(font());
    const double line = QFontMetricsF(font()).lineSpacing();
    double y = 0;
    for (const QString &text : linesFor(width())) {
        p.drawText(QRectF(0, y, width(), line), int(alignment_ | Qt::AlignVCenter), text);
        y += line;
    }
}

// --- NotificationSkeleton ---

NotificationSkeleton::NotificationSkeleton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notification_skeleton"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    // Forwards then backwards, without end: one key frame at the turn.
    ctrl_ = new QVariantAnimation(this);
    ctrl_->setDuration(2 * kPulseMs);
    ctrl_->setStartValue(0.0);
    ctrl_->setKeyValueAt(0.5, 1.0);
    ctrl_->setEndValue(0.0);
    ctrl_->setLoopCount(-1);
    connect(ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        t_ = v.toDouble();
        update();
    });
    ctrl_->start();
}

QSize NotificationSkeleton::sizeHint() const {
    // 4 + 12 + the taller of the square (40) and the bars (12 + 8 + 10 + 6 + 10) + 12 + 4.
    return {400, 4 + 12 + 46 + 12 + 4};
}

void NotificationSkeleton::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(0, 4, width(), height() - 8).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(c.surface);
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.4), 1));
    p.drawRoundedRect(box, 14, 14);

    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.onSurface, 0.05 + 0.07 * t_));
    const double left = 12, top = 4 + 12;
    p.drawRoundedRect(QRectF(left, top, 40, 40), 12, 12);
    const double column = left + 40 + 12;
    const double columnWidth = std::max(0.0, width() - 12 - column);
    p.drawRoundedRect(QRectF(column, top, std::min(160.0, columnWidth), 12), 6, 6);
    p.drawRoundedRect(QRectF(column, top + 12 + 8, columnWidth, 10), 6, 6);
    p.drawRoundedRect(QRectF(column, top + 12 + 8 + 10 + 6, std::min(200.0, columnWidth), 10), 6, 6);
}

// --- NotificationEmptyState ---

QString NotificationEmptyState::titleOf(NotificationTab tab) {
    switch (tab) {
    case NotificationTab::all: return QStringLiteral("No notifications yet");
    case NotificationTab::unread: return QStringLiteral("No unread notifications");
    case NotificationTab::order: return QStringLiteral("No order notifications");
    case NotificationTab::system: return QStringLiteral("No system notifications");
    }
    return {};
}

QString NotificationEmptyState::hintOf(NotificationTab tab) {
    switch (tab) {
    case NotificationTab::all: return QStringLiteral("Your bell stays empty for now. Check back later.");
    case NotificationTab::unread: return QStringLiteral("You're all caught up. New activity will appear here.");
    case NotificationTab::order: return QStringLiteral("Order updates from your customers will show up here.");
    case NotificationTab::system: return QStringLiteral("Account and platform announcements will show up here.");
    }
    return {};
}

NotificationEmptyState::NotificationEmptyState(NotificationTab tab, QWidget *parent) : QWidget(parent), tab_(tab) {
    setObjectName(QStringLiteral("notification_empty_state"));
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(0);
    column->addWidget(new GlyphCircle(QChar(0xE7F6), 38, 22, withAlpha(c.primary, 0.08), c.primary, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(titleLabel(titleOf(tab), this));
    column->addSpacing(6);
    auto *hint = new ClampedText(hintOf(tab), 1000, Qt::AlignHCenter, this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setFont(inboxFont(hint->font(), 12, 400));
    hint->setColor(secondaryText());
    auto *hintRow = new QVBoxLayout;
    hintRow->setContentsMargins(32, 0, 32, 0);
    hintRow->addWidget(hint);
    column->addLayout(hintRow);
}

// --- NotificationErrorState ---

NotificationErrorState::NotificationErrorState(QString error, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), error_(std::move(error)) {
    setObjectName(QStringLiteral("notification_error_state"));
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(0);
    const QColor circle = c.errorContainer.isValid() ? c.errorContainer : c.error;
    const QColor mark = c.onErrorContainer.isValid() ? c.onErrorContainer : c.onError;
    column->addWidget(new GlyphCircle(QChar(0xE001), 28, 16, circle, mark, this), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(titleLabel(QStringLiteral("Couldn't load notifications"), this));
    column->addSpacing(6);
    auto *text = new ClampedText(error_, 3, Qt::AlignHCenter, this);
    text->setObjectName(QStringLiteral("error_text"));
    text->setFont(inboxFont(text->font(), 12, 400));
    text->setColor(secondaryText());
    auto *textRow = new QVBoxLayout;
    textRow->setContentsMargins(32, 0, 32, 0);
    textRow->addWidget(text);
    column->addLayout(textRow);
    column->addSpacing(14);

    retry_ = new QPushButton(QStringLiteral("Try again"), this);
    retry_->setObjectName(QStringLiteral("notification_retry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setIcon(materialGlyphIcon(QChar(0xE5D5), c.onSecondaryContainer, 18));
    retry_->setIconSize(QSize(18, 18));
    retry_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 20px; padding: 10px 24px 10px 16px; font-weight: 600; }"
                                         "QPushButton:hover { background-color: %3; }")
                              .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name(),
                                   c.secondaryContainer.darker(106).name()));
    connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
}

} // namespace notification

#include "moc_notification_list_states.cpp"
