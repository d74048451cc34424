/*
 * Lets the user pick one store out of several and passes the pick to the AuthBloc. A left click on
 * a tile emits tapped, which the sheet maps to an index for choose(); that keeps a copy of the
 * store, marks its tile and lets render() enable the button. Continue leads to submit(), which
 * adds a StoreSelected event, and the bloc's state changes come back through the listener into
 * render(). Stores and tiles are matched by index, so both lists must keep the same length and
 * order.
 */
#include "feature/auth/presentation/store_selection_sheet.h"

#include "core/widgets/app_message.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace auth {

namespace {
// Writes #AARRGGBB, so a style sheet keeps the alpha that a plain name() would drop; the opaque
// green of an active store becomes #ff2e7d32.
QString storeSheetCss(const QColor &color) { return color.name(QColor::HexArgb); }

// Blends each channel, alpha included, in a straight line: t = 0 gives a, t = 1 gives b, and a red
// of 0.2 blended towards 0.6 at t = 0.25 gives 0.3. Callers keep t within 0 to 1.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

// The colours are worked out once from the status passed in, so changing the label's text later
// would not recolour it. The background is the text colour at 14 percent opacity.
MiniStatusChip::MiniStatusChip(const QString &status, QWidget *parent) : QLabel(status, parent) {
    setObjectName(QStringLiteral("MiniStatusChip"));
    const QColor color = colorFor(status);
    setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 6px; padding: 1px 6px; "
                                 "font-size: 10px; font-weight: 700; }")
                      .arg(storeSheetCss(authWithOpacity(color, 0.14)), storeSheetCss(color)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The match is exact and case-sensitive, so "Active" or an empty status falls through to grey.
QColor MiniStatusChip::colorFor(const QString &status) {
    if (status == QLatin1String("active")) return QColor(0x2E, 0x7D, 0x32);
    if (status == QLatin1String("suspended")) return QColor(0xC6, 0x28, 0x28);
    return QColor(0x75, 0x75, 0x75);
}

// ---------------------------------------------------------------------------------------------

StoreTile::StoreTile(StoreInfo store, QWidget *parent) : QFrame(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("StoreTile"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent() reads underMouse()
    // and would otherwise show a stale fill.
    setAttribute(Qt::WA_Hover);
    const AppColorScheme &c = authColorScheme(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(materialGlyphIcon(auth_symbol::store, c.primary, 24).pixmap(24, 24));
    symbol->setFixedSize(40, 40);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border-radius: 10px; }").arg(storeSheetCss(authWithOpacity(c.primary, 0.1))));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(store_.name, this);
    name->setObjectName(QStringLiteral("storeName"));
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: 600; color: %1; }").arg(storeSheetCss(c.onSurface)));
    auto *code = new QLabel(store_.code, this);
    code->setObjectName(QStringLiteral("storeCode"));
    code->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(storeSheetCss(c.onSurfaceVariant)));
    texts->addWidget(name);
    texts->addWidget(code);
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("storeCheck"));
    check_->setPixmap(materialGlyphIcon(auth_symbol::checkCircle, c.primary, 22).pixmap(22, 22));
    check_->setFixedSize(24, 24);
    // A hidden widget takes no room in the layout, so the status chip sits at the right edge until
    // the tile is chosen and then moves left for the check mark.
    check_->hide();
    row->addWidget(symbol);
    row->addLayout(texts, 1);
    row->addWidget(new MiniStatusChip(store_.status, this));
    row->addWidget(check_);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(150);
    // The animation only feeds emphasis_; paintEvent() derives fill, outline colour and outline
    // width from that one number.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        emphasis_ = value.toDouble();
        update();
    });
}

void StoreTile::setChosen(bool chosen) {
    // The sheet calls this on all its tiles for each choice, so the early return keeps unaffected
    // tiles from restarting their animation.
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    check_->setVisible(chosen);
    animation_->stop();
    // Starting from the present emphasis avoids a jump when a change is reversed midway: a tile at
    // 0.4 that loses the choice runs from 0.4 down to 0.
    animation_->setStartValue(emphasis_);
    animation_->setEndValue(chosen ? 1.0 : 0.0);
    animation_->start();
}

void StoreTile::paintEvent(QPaintEvent *) {
    const AppColorScheme &c = authColorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor idleFill = authWithOpacity(c.surfaceContainerHighest, underMouse() ? 0.7 : 0.5);
    painter.setBrush(mix(idleFill, authWithOpacity(c.primaryContainer, 0.35), emphasis_));
    // The outline grows from 1.2 when idle to 2.0 when chosen, for example 1.6 halfway. The
    // rectangle below is inset by 1 so that even the widest pen stays inside the widget.
    painter.setPen(QPen(mix(c.outlineVariant, c.primary, emphasis_), 1.2 + 0.8 * emphasis_));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}

void StoreTile::mouseReleaseEvent(QMouseEvent *event) {
    // The tap counts on release and only inside the tile, so a user can press, drag off and let go
    // without choosing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

StoreSelectionSheet::StoreSelectionSheet(QList<StoreInfo> stores, QString tempToken, std::shared_ptr<AuthBloc> bloc,
                                         QWidget *parent)
    : QWidget(parent), stores_(std::move(stores)), tempToken_(std::move(tempToken)), bloc_(std::move(bloc)) {
    setObjectName(QStringLiteral("StoreSelectionSheet"));
    const AppColorScheme &c = authColorScheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Select Branch"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: 700; color: %1; }").arg(storeSheetCss(c.onSurface)));
    auto *text = new QLabel(QStringLiteral("Your account has access to multiple stores. Choose one to continue."), this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; color: %1; }").arg(storeSheetCss(c.onSurfaceVariant)));
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(6);
    for (int i = 0; i < stores_.size(); ++i) {
        auto *tile = new StoreTile(stores_.at(i), this);
        // The lambda captures the index by value; it stays valid because the constructor is the
        // only place that fills stores_ and tiles_.
        connect(tile, &StoreTile::tapped, this, [this, i] { choose(i); });
        tiles_.append(tile);
        column->addWidget(tile);
    }
    column->addSpacing(8);
    continue_ = new AuthPrimaryButton(QStringLiteral("Continue"), this);
    continue_->setObjectName(QStringLiteral("continueButton"));
    connect(continue_, &QPushButton::clicked, this, &StoreSelectionSheet::submit);
    column->addWidget(continue_);
    // Without a bloc the sheet still shows tiles and takes a choice, but submit() then does
    // nothing.
    if (bloc_) {
        bloc_->listen(this, [this](const AuthState &, const AuthState &current) {
            // Renders before reporting a failure, so the button has left its loading look by the
            // time the message appears. chosen_ is not touched, so the user can retry at once.
            render();
            if (const auto *failure = std::get_if<AuthFailure>(&current)) AppMessage::error(this, failure->message);
        });
    }
    render();
}

// An index outside the list is ignored and leaves the earlier choice as it was. Choosing the same
// store again is harmless, since its tile returns early.
void StoreSelectionSheet::choose(int index) {
    if (index < 0 || index >= stores_.size()) return;
    chosen_ = stores_.at(index);
    for (int i = 0; i < tiles_.size(); ++i) tiles_.at(i)->setChosen(i == index);
    render();
}

// Derives the button wholly from chosen_ and the bloc's state, so it can be called at any time
// after continue_ exists. Continue is enabled only with a choice made and no request loading.
void StoreSelectionSheet::render() {
    const bool loading = bloc_ && std::holds_alternative<AuthLoading>(bloc_->state());
    continue_->setLoading(loading);
    continue_->setEnabled(chosen_.has_value() && !loading);
}

void StoreSelectionSheet::submit() {
    // Repeats the conditions of render() against the current state, so a second click that arrives
    // while loading does not add another StoreSelected event.
    if (!bloc_ || !chosen_ || std::holds_alternative<AuthLoading>(bloc_->state())) return;
    bloc_->add(StoreSelected{chosen_->id, tempToken_});
}

} // namespace auth

#include "moc_store_selection_sheet.cpp"
