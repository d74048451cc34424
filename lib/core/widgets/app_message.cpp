#include "core/widgets/app_message.h"

#include "core/widgets/breakpoints.h"
#include "core/widgets/overlay_host.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>

namespace {

constexpr int kBarWidth = 3;
constexpr int kBarHeight = 22;
constexpr int kBarHeightWithTitle = 42;
constexpr int kMarkSize = 20;
constexpr int kCloseSize = 16;
constexpr int kProgressHeight = 3;
constexpr int kRadius = 14;

QColor withAlpha(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

QColor messageBlend(const QColor &from, const QColor &to, double share) {
    const auto mix = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                            static_cast<float>(mix(from.greenF(), to.greenF())),
                            static_cast<float>(mix(from.blueF(), to.blueF())));
}

double messageEaseOut(double t) {
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double easeOut(double t) {
    static const QEasingCurve curve(QEasingCurve::OutQuad);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

bool isDarkPalette(const QWidget *widget) {
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// Drop shadow and fade in one effect: a widget takes a single graphics effect.
class CardEffect final : public QGraphicsDropShadowEffect {
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;
    void setOpacity(double opacity) {
        if (qFuzzyCompare(opacity_, opacity)) return;
        opacity_ = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override {
        if (opacity_ <= 0.0) return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }

private:
    double opacity_ = 0.0;
};

class AccentBar final : public QWidget {
public:
    AccentBar(QColor color, int height, QWidget *parent) : QWidget(parent), color_(color) {
        setFixedSize(kBarWidth, height);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor color_;
};

// The type's mark: a filled shape in the accent colour with its sign cut out in the card colour.
class TypeMark final : public QWidget {
public:
    TypeMark(AppMessageType type, QColor accent, QColor cutout, QWidget *parent)
        : QWidget(parent), type_(type), accent_(accent), cutout_(cutout) {
        setFixedSize(kMarkSize, kMarkSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = kMarkSize;
        const auto at = [s](double x, double y) { return QPointF(x * s, y * s); };
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        if (type_ == AppMessageType::warning) {
            QPainterPath triangle;
            triangle.moveTo(at(0.5, 0.1));
            triangle.lineTo(at(0.95, 0.88));
            triangle.lineTo(at(0.05, 0.88));
            triangle.closeSubpath();
            p.setPen(QPen(accent_, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(triangle);
        } else {
            p.drawEllipse(QRectF(at(0.05, 0.05), at(0.95, 0.95)));
        }

        QPen sign(cutout_, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(sign);
        p.setBrush(Qt::NoBrush);
        switch (type_) {
        case AppMessageType::success:
            p.drawPolyline(QPolygonF({at(0.29, 0.52), at(0.44, 0.66), at(0.72, 0.37)}));
            break;
        case AppMessageType::error:
            p.drawLine(at(0.5, 0.28), at(0.5, 0.55));
            p.drawPoint(at(0.5, 0.72));
            break;
        case AppMessageType::warning:
            p.drawLine(at(0.5, 0.4), at(0.5, 0.6));
            p.drawPoint(at(0.5, 0.75));
            break;
        case AppMessageType::info:
            p.drawPoint(at(0.5, 0.29));
            p.drawLine(at(0.5, 0.46), at(0.5, 0.72));
            break;
        }
    }

private:
    AppMessageType type_;
    QColor accent_;
    QColor cutout_;
};

class CloseMark final : public QAbstractButton {
public:
    CloseMark(QColor color, QWidget *parent) : QAbstractButton(parent), color_(color) {
        setFixedSize(kCloseSize, kCloseSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    }

private:
    QColor color_;
};

QString colorCss(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QLabel *textLabel(const QString &text, const QColor &color, int pixelSize, QFont::Weight weight, int lineHeightPercent,
                  QWidget *parent) {
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setText(QStringLiteral("<div style=\"line-height:%1%; color:%2\">%3</div>")
                       .arg(lineHeightPercent)
                       .arg(color.name(QColor::HexRgb), text.toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                                     QStringLiteral("<br>"))));
    return label;
}

} // namespace

AppMessageColors appMessageColors(AppMessageType type, bool dark) {
    QColor accent, tint;
    switch (type) {
    case AppMessageType::success:
        accent = QColor(0x2E, 0x7D, 0x32);
        tint = QColor(0xE8, 0xF5, 0xE9);
        break;
    case AppMessageType::error:
        accent = QColor(0xC6, 0x28, 0x28);
        tint = QColor(0xFF, 0xEB, 0xEE);
        break;
    case AppMessageType::warning:
        accent = QColor(0xE6, 0x51, 0x00);
        tint = QColor(0xFF, 0xF3, 0xE0);
        break;
    case AppMessageType::info:
        accent = QColor(0x15, 0x65, 0xC0);
        tint = QColor(0xE3, 0xF2, 0xFD);
        break;
    }
    if (!dark) return {accent, tint, QColor(0x1C, 0x1B, 0x1F), QColor(0x49, 0x45, 0x4F)};
    const QColor background = messageBlend(QColor(0x21, 0x21, 0x21), accent, 0.12);
    // The background is opaque, so white at 65% is the same as this blend.
    return {withAlpha(accent, 0.9), background, QColor(Qt::white), messageBlend(background, Qt::white, 0.65)};
}

AppMessageCard::AppMessageCard(QString message, QString title, AppMessageType type, QString actionLabel,
                               std::chrono::milliseconds duration, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent), type_(type), dark_(isDarkPalette(parent)), colors_(appMessageColors(type, dark_)),
      duration_(duration), onAction_(std::move(onAction)) {
    setObjectName(QStringLiteral("AppMessageCard"));
    // The card paints its own surface; screens' backgrounds must not show through its texts.
    setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    setCursor(Qt::PointingHandCursor);

    const bool hasTitle = !title.isEmpty();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 12 + kProgressHeight);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row);

    row->addWidget(new AccentBar(colors_.accent, hasTitle ? kBarHeightWithTitle : kBarHeight, this), 0,
                   Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(new TypeMark(type, colors_.accent, colors_.background, this), 0, Qt::AlignVCenter);
    row->addSpacing(10);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    if (hasTitle) {
        auto *titleLabel = textLabel(title, colors_.mainText, 13, QFont::Bold, 130, this);
        titleLabel->setObjectName(QStringLiteral("AppMessageTitle"));
        texts->addWidget(titleLabel);
    }
    auto *messageLabel = hasTitle ? textLabel(message, colors_.secondaryText, 12, QFont::Normal, 140, this)
                                  : textLabel(message, colors_.mainText, 13, QFont::Medium, 140, this);
    messageLabel->setObjectName(QStringLiteral("AppMessageText"));
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);

    if (!actionLabel.isEmpty() && onAction_) {
        auto *action = new QPushButton(actionLabel, this);
        action->setObjectName(QStringLiteral("AppMessageAction"));
        action->setFocusPolicy(Qt::NoFocus);
        action->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; padding: 4px 8px; color: %1;"
                           " font-size: 13px; font-weight: 700; }"
                           " QPushButton:hover, QPushButton:pressed { background: %2; border-radius: 8px; }")
                .arg(colorCss(colors_.accent), colorCss(withAlpha(colors_.accent, 0.12))));
        row->addSpacing(8);
        row->addWidget(action, 0, Qt::AlignVCenter);
        connect(action, &QPushButton::clicked, this, &AppMessageCard::runAction);
    }
    row->addSpacing(4);
    auto *close = new CloseMark(colors_.secondaryText, this);
    close->setObjectName(QStringLiteral("AppMessageClose"));
    row->addWidget(close, 0, Qt::AlignVCenter);
    connect(close, &QAbstractButton::clicked, this, &AppMessageCard::dismiss);

    auto *effect = new CardEffect(this);
    effect->setBlurRadius(24);
    effect->setOffset(0, 6);
    effect->setColor(QColor(0, 0, 0, dark_ ? 110 : 40));
    setGraphicsEffect(effect);

    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(animationMs);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyProgress(v.toDouble()); });
    connect(entrance_, &QAbstractAnimation::finished, this, [this] {
        if (dismissing_) Q_EMIT left();
    });

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AppMessageCard::dismiss);
    applyProgress(0.0);
}

AppMessageCard::~AppMessageCard() = default;

void AppMessageCard::start() {
    if (dismissing_) return;
    entrance_->setDirection(QAbstractAnimation::Forward);
    entrance_->start();
    timer_->start(std::max<qint64>(0, duration_.count()));
}

void AppMessageCard::dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    timer_->stop();
    Q_EMIT dismissStarted();
    entrance_->setDirection(QAbstractAnimation::Backward);
    if (entrance_->state() != QAbstractAnimation::Running) {
        if (progress_ <= 0.0) {
            Q_EMIT left();
            return;
        }
        entrance_->start();
    }
}

void AppMessageCard::discard() {
    dismissing_ = true;
    timer_->stop();
    entrance_->stop();
}

void AppMessageCard::runAction() {
    if (dismissing_) return;
    try {
        if (onAction_) onAction_();
    } catch (const std::exception &e) {
        qWarning().noquote() << "[AppMessage] the action failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[AppMessage] the action failed";
    }
    dismiss();
}

QRect AppMessageCard::restingGeometry() const {
    const int hostWidth = hostSize_.width();
    const bool narrow = hostWidth < breakpoints::narrowMessages;
    const int width = narrow ? std::max(0, hostWidth - 2 * edgeMargin) : wideWidth;
    int height = heightForWidth(width);
    if (height < 0) height = sizeHint().height();
    if (narrow) return QRect(edgeMargin, hostSize_.height() - edgeMargin - height, width, height);
    return QRect(hostWidth - edgeMargin - width, edgeMargin, width, height);
}

void AppMessageCard::place(QSize hostSize) {
    hostSize_ = hostSize;
    applyProgress(progress_);
}

void AppMessageCard::applyProgress(double value) {
    progress_ = std::clamp(value, 0.0, 1.0);
    const QRect rest = restingGeometry();
    const double away = 1.0 - messageEaseOut(progress_);
    QPoint offset;
    if (hostSize_.width() < breakpoints::narrowMessages)
        offset = QPoint(0, qRound(0.3 * rest.height() * away));
    else
        offset = QPoint(qRound(0.3 * rest.width() * away), 0);
    setGeometry(rest.translated(offset));
    if (auto *effect = dynamic_cast<CardEffect *>(graphicsEffect())) effect->setOpacity(easeOut(progress_));
    update();
}

void AppMessageCard::finishAnimationForTesting() {
    if (entrance_->state() != QAbstractAnimation::Running) return;
    entrance_->setCurrentTime(entrance_->direction() == QAbstractAnimation::Forward ? entrance_->duration() : 0);
}

void AppMessageCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, kRadius, kRadius);
    p.fillPath(shape, colors_.background);

    // The bar empties while the card slides in and fills again while it slides out.
    p.save();
    p.setClipPath(shape);
    const QRectF track(0, height() - kProgressHeight, width(), kProgressHeight);
    p.fillRect(track, withAlpha(colors_.accent, 0.15));
    QRectF bar = track;
    bar.setWidth(track.width() * (1.0 - progress_));
    p.fillRect(bar, withAlpha(colors_.accent, 0.6));
    p.restore();

    p.setPen(QPen(withAlpha(colors_.accent, 0.3), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void AppMessageCard::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AppMessageCard::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) dismiss();
}

AppMessageOverlay::AppMessageOverlay(OverlayHost *host) : QObject(host), host_(host) {
    setObjectName(QStringLiteral("AppMessageOverlay"));
    connect(host, &OverlayHost::resized, this, [this](QSize size) {
        prune();
        for (const auto &card : entries_) card->place(size);
    });
}

AppMessageOverlay *AppMessageOverlay::of(OverlayHost *host) {
    if (!host) return nullptr;
    if (auto *overlay = host->findChild<AppMessageOverlay *>(QString(), Qt::FindDirectChildrenOnly)) return overlay;
    return new AppMessageOverlay(host);
}

QList<AppMessageCard *> AppMessageOverlay::cards() const {
    QList<AppMessageCard *> out;
    for (const auto &card : entries_)
        if (card) out.append(card);
    return out;
}

void AppMessageOverlay::prune() {
    entries_.removeIf([](const QPointer<AppMessageCard> &card) { return card.isNull(); });
}

void AppMessageOverlay::add(AppMessageCard *card) {
    prune();
    if (entries_.size() >= maxEntries) remove(entries_.first(), false);
    entries_.append(card);
    connect(card, &AppMessageCard::left, this, [this, card] { remove(card, true); });
    host_->insert(card, OverlayHost::Layer::message, false);
    card->place(host_->size());
}

void AppMessageOverlay::remove(AppMessageCard *card, bool animated) {
    // Out of the queue first, then off the screen.
    const auto removed = entries_.removeIf([card](const QPointer<AppMessageCard> &entry) { return entry == card; });
    if (!removed || !card) return;
    if (!animated) card->discard();
    card->hide();
    card->deleteLater();
}

AppMessageCard *AppMessage::show(QWidget *context, QString message, QString title, AppMessageType type,
                                 QString actionLabel, std::chrono::milliseconds duration,
                                 std::function<void()> onAction) {
    auto *host = OverlayHost::of(context);
    if (!host) {
        qWarning().noquote() << "[AppMessage] no window to show the message in";
        return nullptr;
    }
    auto *card = new AppMessageCard(std::move(message), std::move(title), type, std::move(actionLabel), duration,
                                    std::move(onAction), host);
    AppMessageOverlay::of(host)->add(card);
    card->start();
    return card;
}

AppMessageCard *AppMessage::error(QWidget *context, QString message) {
    return show(context, std::move(message), {}, AppMessageType::error);
}

AppMessageCard *AppMessage::success(QWidget *context, QString message) {
    return show(context, std::move(message), {}, AppMessageType::success);
}

AppMessageCard *AppMessage::info(QWidget *context, QString message) {
    return show(context, std::move(message), {}, AppMessageType::info);
}

AppMessageCard *AppMessage::warning(QWidget *context, QString message) {
    return show(context, std::move(message), {}, AppMessageType::warning);
}

#include "moc_app_message.cpp"
