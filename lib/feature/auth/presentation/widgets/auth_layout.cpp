/*
 * Supplies the shared look and layout of the sign-in pages: colour scheme, window size classes,
 * centred containers, buttons, field styling and background. Colours come from authColorScheme(),
 * which chooses light or dark from the widget's palette, and are thinned with authWithOpacity().
 * The containers map the window's width to a size class and rework their margins only when that
 * class changes. Field and card states are dynamic properties read by style sheets, so a change of
 * state must be followed by repolish() to become visible.
 */
#include "feature/auth/presentation/widgets/auth_layout.h"

#include "core/routing/navigator.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace auth {

namespace {

constexpr int kMaxWidth = 520;
constexpr int kButtonHeight = 52;
constexpr int kSpinnerSize = 22;

// Writes the colour with its alpha, as several colours used in the style sheets are translucent.
QString layoutCss(const QColor &color) { return color.name(QColor::HexArgb); }

// Qt does not re-evaluate property selectors when a dynamic property changes; unpolishing and
// polishing again makes the style sheet rules match afresh.
void repolish(QWidget *widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Keeps a field's suffix control at its end and leaves room for it.
class SuffixKeeper final : public QObject {
public:
    // The keeper is a child of the field and so is deleted with it, which is why its creator need
    // not hold a pointer. The suffix also becomes the field's child.
    SuffixKeeper(QLineEdit *field, QWidget *suffix) : QObject(field), field_(field), suffix_(suffix) {
        suffix_->setParent(field_);
        // setParent() hides a widget, so the suffix has to be shown again.
        suffix_->show();
        field_->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The field often has no final size when the keeper is created, so the position is worked
        // out again on each resize and on show.
        if (watched == field_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        // Bounding the hint by the field's size keeps a large suffix from sticking out at the top
        // or bottom. For a field of 300 by 50 and a hint of 40 by 30, the suffix sits at x = 250,
        // y = 10, and the right text margin becomes 46.
        const QSize hint = suffix_->sizeHint().boundedTo(QSize(field_->width(), field_->height()));
        const int x = field_->width() - hint.width() - 10;
        suffix_->setGeometry(x, (field_->height() - hint.height()) / 2, hint.width(), hint.height());
        // Starts from the existing margins so that only the right one is replaced.
        QMargins margins = field_->textMargins();
        margins.setRight(hint.width() + 6);
        field_->setTextMargins(margins);
    }

    QLineEdit *field_;
    QWidget *suffix_;
};

// Builds the rules for one widget type, given as its style sheet class name. The focus and error
// rules weigh the same, so the later one wins: a focused field with an error keeps the error
// border.
QString fieldStyle(const char *type, const AppColorScheme &c) {
    const bool dark = c.brightness == Brightness::dark;
    const QColor fill = dark ? authWithOpacity(c.surfaceContainerHighest, 0.6) : authWithOpacity(c.surface, 0.92);
    const QString t = QLatin1String(type);
    return QStringLiteral("%1 { background-color: %2; border: 1px solid %3; border-radius: 14px; padding: 13px 14px;"
                          " font-size: 15px; color: %4; }"
                          "%1:focus { border: 1px solid %5; }"
                          "%1[authError=\"true\"] { border: 1px solid %6; }")
        .arg(t, layoutCss(fill), layoutCss(c.outlineVariant), layoutCss(c.onSurface), layoutCss(c.primary), layoutCss(c.error));
}

// The style sheet colours only the entered text, so the placeholder colour is set through the
// palette.
void setHintColor(QWidget *field, const AppColorScheme &c) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    field->setPalette(palette);
}

} // namespace

// The limits are exclusive: a width exactly equal to a breakpoint still belongs to the smaller
// class.
AuthWindowClass authWindowClassFor(int width) {
    if (width > breakpoints::signInWide) return AuthWindowClass::desktop;
    if (width > breakpoints::signInMedium) return AuthWindowClass::tablet;
    return AuthWindowClass::phone;
}

// Measures the top-level window and not the widget, so a narrow widget inside a wide window still
// counts as wide. A null widget is treated as width 0.
AuthWindowClass authWindowClassOf(const QWidget *widget) {
    const QWidget *window = widget ? widget->window() : nullptr;
    return authWindowClassFor(window ? window->width() : 0);
}

// Returns a reference to one of two static schemes, so callers may hold it, but it does not follow
// a later palette change; paint code asks again each time. A window colour with lightness below
// 0.5 selects dark, and a null widget is judged by the default palette.
const AppColorScheme &authColorScheme(const QWidget *widget) {
    static const AppColorScheme light = AppColorScheme::light();
    static const AppColorScheme dark = AppColorScheme::dark();
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? dark : light;
}

// Scales the existing alpha and does not replace it: a colour at alpha 0.5 with opacity 0.6 ends
// at 0.3.
QColor authWithOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// ---------------------------------------------------------------------------------------------

AuthResponsivePanel::AuthResponsivePanel(QWidget *child, QWidget *parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("AuthResponsivePanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("authPanelCard"));
    card_->setMaximumWidth(kMaxWidth);
    auto *inner = new QVBoxLayout(card_);
    inner->setContentsMargins(0, 0, 0, 0);
    if (child_) inner->addWidget(child_);
    row->addStretch(1);
    // The stretch of 100 against 1 on each side gives the card nearly all the width until it hits
    // its maximum of 520; beyond that the two side stretches share the rest and keep it centred.
    row->addWidget(card_, 100);
    row->addStretch(1);
    // Gives the card its property and margins before the first show. The panel may not be in its
    // final window yet, so showEvent() works the class out again.
    apply(authWindowClassOf(this));
}

void AuthResponsivePanel::updateWindowClass() {
    // The top-level window can change when the panel is reparented, so the filter is moved from
    // the old window to the new one. A panel that is itself the window needs no filter, as
    // resizeEvent() already covers it.
    if (window() != watchedWindow_ && window() != this) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    apply(authWindowClassOf(this));
}

void AuthResponsivePanel::apply(AuthWindowClass windowClass) {
    // Resizing calls this constantly, so the work is skipped while the class stays the same.
    // applied_ lets the first call through even if class_ already holds that value.
    if (applied_ && windowClass == class_) return;
    applied_ = true;
    class_ = windowClass;
    const bool card = isCard();
    card_->setProperty("card", card ? QStringLiteral("true") : QStringLiteral("false"));
    card_->layout()->setContentsMargins(card ? QMargins(24, 28, 24, 24) : QMargins());
    repolish(card_);
}

void AuthResponsivePanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateWindowClass();
}

void AuthResponsivePanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateWindowClass();
}

bool AuthResponsivePanel::eventFilter(QObject *watched, QEvent *event) {
    // The window can cross a breakpoint while the panel keeps its own size, in which case
    // resizeEvent() would not run.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) apply(authWindowClassOf(this));
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

AuthResponsiveBody::AuthResponsiveBody(QWidget *child, QWidget *parent) : QScrollArea(parent), child_(child) {
    setObjectName(QStringLiteral("AuthResponsiveBody"));
    setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width, which lets the row centre the card and leaves
    // only vertical scrolling.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("authBodyContent"));
    content_->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content_);
    outer_ = column;
    auto *row = new QHBoxLayout;
    card_ = new QFrame(content_);
    card_->setObjectName(QStringLiteral("authBodyCard"));
    card_->setMaximumWidth(kMaxWidth);
    auto *inner = new QVBoxLayout(card_);
    if (child_) inner->addWidget(child_);
    row->addStretch(1);
    row->addWidget(card_, 100);
    row->addStretch(1);
    column->addLayout(row);
    // Takes up the spare height, so a short page stays at the top and is not spread over the
    // viewport.
    column->addStretch(1);
    setWidget(content_);
    // setWidget() switches on background filling for the content, so this rule is needed for the
    // page background to show through.
    setStyleSheet(QStringLiteral("QScrollArea#AuthResponsiveBody, QWidget#authBodyContent { background: transparent; }"));
    apply(authWindowClassOf(this));
}

void AuthResponsiveBody::updateWindowClass() { apply(authWindowClassOf(this)); }

void AuthResponsiveBody::apply(AuthWindowClass windowClass) {
    // As in the panel, margins and style are touched only when the class changes, not on every
    // resize step.
    if (applied_ && windowClass == class_) return;
    applied_ = true;
    class_ = windowClass;
    switch (windowClass) {
    case AuthWindowClass::desktop: outer_->setContentsMargins(24, 32, 24, 32); break;
    case AuthWindowClass::tablet: outer_->setContentsMargins(24, 24, 24, 24); break;
    case AuthWindowClass::phone: outer_->setContentsMargins(16, 16, 16, 16); break;
    }
    const bool card = isCard();
    card_->setProperty("card", card ? QStringLiteral("true") : QStringLiteral("false"));
    // The card's inner padding applies only when it is drawn as a card; otherwise the margins are
    // zero and the outer margins set above are the only spacing.
    card_->layout()->setContentsMargins(card ? QMargins(24, 24, 24, 24) : QMargins());
    repolish(card_);
}

void AuthResponsiveBody::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    updateWindowClass();
}

void AuthResponsiveBody::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    updateWindowClass();
}

// ---------------------------------------------------------------------------------------------

AuthPrimaryButton::AuthPrimaryButton(QString label, QWidget *parent) : QPushButton(parent), label_(std::move(label)) {
    setObjectName(QStringLiteral("AuthPrimaryButton"));
    // The base class text is kept in step with label_, but paintEvent() draws label_. Use
    // setLabel(), as setText() alone would not change what is painted.
    setText(label_);
    setFixedHeight(kButtonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    spinner_ = new QTimer(this);
    spinner_->setInterval(16);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Each tick turns the arc by 6 degrees, so 60 ticks of 16 ms make a full turn in about
        // 0.96 s. fmod() keeps the angle below 360 however long loading lasts.
        angle_ = std::fmod(angle_ + 6.0, 360.0);
        update();
    });
}

void AuthPrimaryButton::setLabel(const QString &label) {
    label_ = label;
    setText(label_);
    update();
}

// Changes only the look. The button still accepts clicks while loading unless the caller also
// disables it.
void AuthPrimaryButton::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    updateSpinner();
    update();
}

// The timer runs only while the button is both loading and visible, so a hidden page causes no
// wake-ups. The show and hide events call this again, which also starts the spinner if loading was
// set before the first show.
void AuthPrimaryButton::updateSpinner() {
    if (loading_ && isVisible()) spinner_->start();
    else spinner_->stop();
}

QSize AuthPrimaryButton::sizeHint() const {
    QFont f = font();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    // Measures with the bold font and letter spacing used for painting, then adds 48 for space at
    // the sides.
    return {QFontMetrics(f).horizontalAdvance(label_) + 48, kButtonHeight};
}

// Lets a layout squeeze the button below the width of its label, down to a 52 by 52 square.
QSize AuthPrimaryButton::minimumSizeHint() const { return {kButtonHeight, kButtonHeight}; }

void AuthPrimaryButton::paintEvent(QPaintEvent *) {
    const AppColorScheme &c = authColorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor fill = enabled ? c.primary : authWithOpacity(c.onSurface, 0.12);
    // Pressed wins over hovered, and a disabled button reacts to neither.
    if (enabled && isDown()) fill = fill.darker(110);
    else if (enabled && underMouse()) fill = fill.lighter(106);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    if (hasFocus() && enabled) {
        painter.setPen(QPen(authWithOpacity(c.onPrimary, 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is inset by 2 and its radius is 12, 2 less than the 14 of the fill, so
        // both curves run parallel.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
    }
    if (loading_) {
        const QRectF area((width() - kSpinnerSize) / 2.0, (height() - kSpinnerSize) / 2.0, kSpinnerSize, kSpinnerSize);
        paintSpinnerArc(painter, area, c.onPrimary, 2.5, angle_);
        // While loading, the spinner takes the place of the label, so the text is not drawn.
        return;
    }
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    painter.setFont(f);
    painter.setPen(enabled ? c.onPrimary : authWithOpacity(c.onSurface, 0.38));
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, label_);
}

void AuthPrimaryButton::hideEvent(QHideEvent *event) {
    QPushButton::hideEvent(event);
    updateSpinner();
}

void AuthPrimaryButton::showEvent(QShowEvent *event) {
    QPushButton::showEvent(event);
    updateSpinner();
}

// ---------------------------------------------------------------------------------------------

AuthBackButton::AuthBackButton(QWidget *parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("AuthBackButton"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Back"));
    setAccessibleName(QStringLiteral("Back"));
    connect(this, &QToolButton::clicked, this, [this] {
        // Without a Navigator the click does nothing.
        if (Navigator *navigator = Navigator::of(this)) navigator->pop();
    });
}

void AuthBackButton::paintEvent(QPaintEvent *) {
    const AppColorScheme &c = authColorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = authWithOpacity(c.surfaceContainerHighest, 0.6);
    if (isDown()) fill = fill.darker(108);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    const QString family = materialIconFontFamily();
    if (!family.isEmpty()) {
        QFont f(family);
        f.setPixelSize(22);
        painter.setFont(f);
        painter.setPen(c.onSurface);
        painter.drawText(rect(), Qt::AlignCenter, QString(auth_symbol::arrowBack));
        // Ends here when the icon font exists, so only one of the two arrows is drawn.
        return;
    }
    // Without the icon font: a plain chevron.
    QPen pen(c.onSurface, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // In the fixed 40 by 40 button the centre is (20, 20), so the chevron runs from (23, 13)
    // through the tip at (16, 20) to (23, 27).
    const QPointF mid = QRectF(rect()).center();
    painter.drawPolyline(QPolygonF{{mid.x() + 3, mid.y() - 7}, {mid.x() - 4, mid.y()}, {mid.x() + 3, mid.y() + 7}});
}

// ---------------------------------------------------------------------------------------------

AuthFieldLabel::AuthFieldLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("AuthFieldLabel"));
    setWordWrap(true);
    const AppColorScheme &c = authColorScheme(this);
    setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: 500; color: %1; }").arg(layoutCss(c.onSurface)));
}

AuthFieldError::AuthFieldError(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("AuthFieldError"));
    setWordWrap(true);
    const AppColorScheme &c = authColorScheme(this);
    setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; padding-left: 12px; }").arg(layoutCss(c.error)));
    // Starts hidden, so that a form without errors reserves no space for the message.
    hide();
}

// An empty text hides the label and frees its place in the layout, so the same call both shows and
// clears an error.
void AuthFieldError::showError(const QString &text) {
    setText(text);
    setVisible(!text.isEmpty());
}

// ---------------------------------------------------------------------------------------------

void paintAuthBackground(QPainter &painter, const QRectF &area, AuthBackgroundVariant variant,
                         const AppColorScheme &c) {
    // A scheme may leave these colours unset; each falls back to a related colour so that the
    // gradient does not get an invalid stop.
    const QColor container = c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
    const QColor highest = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    const double w = area.width(), h = area.height();
    struct Circle {
        QColor color;
        double opacity;
        QPointF centre;
        double radius;
    };
    // Opacities of the gradient's middle and last stop. The signIn variant uses these values and
    // the top-left to bottom-right direction; the other variants override what differs.
    double middle = 0.3, last = 0.7;
    QPointF from = area.topLeft(), to = area.bottomRight();
    std::vector<Circle> circles;
    switch (variant) {
    case AuthBackgroundVariant::signIn:
        // Circle centres are relative to the area's top-left corner, and some lie outside it so
        // that only a part shows. With w = 400 and h = 800 they are (420, -30), (-40, 720) and
        // (280, 440).
        circles = {{c.primary, 0.12, {w + 20, -30}, 130},
                   {c.primary, 0.08, {-40, h - 80}, 120},
                   {c.primary, 0.06, {0.7 * w, 0.55 * h}, 90}};
        break;
    case AuthBackgroundVariant::registration:
        middle = 0.25;
        last = 0.65;
        from = area.topRight();
        to = area.bottomLeft();
        circles = {{c.primary, 0.10, {-30, -20}, 140},
                   {c.primary, 0.07, {w + 30, h - 60}, 130},
                   {c.tertiary.isValid() ? c.tertiary : c.secondary, 0.06, {0.3 * w, 0.6 * h}, 80}};
        break;
    case AuthBackgroundVariant::page:
        middle = 0.22;
        last = 0.60;
        circles = {{c.primary, 0.09, {w + 20, -30}, 130}, {c.primary, 0.07, {-40, h - 80}, 110}};
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Cuts off the circles that reach past the edges. The clip, pen and brush are undone by
    // restore() at the end, so the caller's painter comes back unchanged.
    painter.setClipRect(area);
    // The gradient lies over the plain surface, as translucent stops would show what is below.
    painter.fillRect(area, c.surface);
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0.0, c.surface);
    gradient.setColorAt(0.5, authWithOpacity(container, middle));
    gradient.setColorAt(1.0, authWithOpacity(highest, last));
    painter.fillRect(area, gradient);
    painter.setPen(Qt::NoPen);
    for (const Circle &circle : circles) {
        painter.setBrush(authWithOpacity(circle.color, circle.opacity));
        // Adding the corner moves the relative centres into the painter's coordinates, so the
        // picture is also right for an area that does not start at (0, 0).
        painter.drawEllipse(circle.centre + area.topLeft(), circle.radius, circle.radius);
    }
    painter.restore();
}

AuthBackground::AuthBackground(AuthBackgroundVariant variant, QWidget *parent) : QWidget(parent), variant_(variant) {
    // Tells Qt not to clear the widget before painting, which suits a paintEvent() that covers its
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AuthBackground::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintAuthBackground(painter, QRectF(rect()), variant_, authColorScheme(this));
}

// ---------------------------------------------------------------------------------------------

void applyAuthFieldDecoration(QLineEdit *field, const QString &hint, QChar prefixSymbol, QWidget *suffix) {
    // A null field is ignored. The colours are read from the field's palette at the time of the
    // call and written into its style sheet, so a later change of theme needs a new call.
    if (!field) return;
    const AppColorScheme &c = authColorScheme(field);
    field->setPlaceholderText(hint);
    field->setStyleSheet(fieldStyle("QLineEdit", c));
    setHintColor(field, c);
    field->setProperty("authError", false);
    if (!prefixSymbol.isNull()) {
        const QIcon icon = materialGlyphIcon(prefixSymbol, c.onSurfaceVariant, 20);
        // The icon is added as a leading action, for which the line edit makes room by itself; a
        // null symbol or icon simply leaves it out.
        if (!icon.isNull()) field->addAction(icon, QLineEdit::LeadingPosition);
    }
    if (suffix) new SuffixKeeper(field, suffix);
}

void applyAuthFieldDecoration(QComboBox *field, const QString &hint, QChar prefixSymbol) {
    if (!field) return;
    const AppColorScheme &c = authColorScheme(field);
    field->setPlaceholderText(hint);
    field->setStyleSheet(fieldStyle("QComboBox", c) +
                         QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }"));
    setHintColor(field, c);
    field->setProperty("authError", false);
    if (!prefixSymbol.isNull()) {
        const QIcon icon = materialGlyphIcon(prefixSymbol, c.onSurfaceVariant, 20);
        // The icon is set on the items present now, so fill the combo box before decorating it;
        // items added later get none.
        for (int i = 0; i < field->count(); ++i) field->setItemIcon(i, icon);
        field->setIconSize(QSize(20, 20));
    }
}

void setAuthFieldError(QWidget *field, bool error) {
    // Skips the costly repolish when nothing changes. A field that was never decorated has no such
    // property, which reads as false.
    if (!field || field->property("authError").toBool() == error) return;
    field->setProperty("authError", error);
    repolish(field);
}

// Gives false for a null field as well as for one without the property.
bool authFieldHasError(const QWidget *field) { return field && field->property("authError").toBool(); }

} // namespace auth

#include "moc_auth_layout.cpp"
