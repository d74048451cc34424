/*
 * Builds the visual parts of the plan screens, from cards, badges and chips to usage bars and the
 * dialog that asks why a payment is rejected. Plain values go in, are turned into text and colours
 * while a widget is built, and the finished widget comes back owned by the parent passed in. The
 * store and invoice cards carry their id as a dynamic property and give their parts object names,
 * while the reaction to a click is left to the caller. Cards share one style rule keyed on the
 * planCard property, and badges share one style template. clearLayout and showAdded help to empty
 * a visible container and fill it again.
 */
#include "feature/subscription/presentation/plan_widgets.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/presentation/plan_formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace subscription {

namespace plan_widgets_detail {

// Both colours go in through one arg() call, which replaces the two markers in a single pass.
QString badgeStyle(const QString &background, const QString &text) {
    return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px; font-weight: 600; }")
        .arg(background, text);
}

// Gives two colours at once: the background is returned and the ink is written to `text`, which
// must not be null. A status outside the three tested falls through to grey, so an unknown value
// still yields a readable badge.
QString statusColours(const QString &status, QString *text) {
    if (status == QLatin1String("active")) { *text = QStringLiteral("#1B5E20"); return QStringLiteral("#E8F5E9"); }
    if (status == QLatin1String("past_due")) { *text = QStringLiteral("#E65100"); return QStringLiteral("#FFF3E0"); }
    if (status == QLatin1String("suspended")) { *text = QStringLiteral("#B71C1C"); return QStringLiteral("#FFEBEE"); }
    *text = QStringLiteral("#424242");
    return QStringLiteral("#EEEEEE");
}

} // namespace plan_widgets_detail

ClickableCard::ClickableCard(QWidget *parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    // The style rule matches this property rather than the QFrame type alone. QLabel derives from
    // QFrame, so a bare QFrame rule would also draw the border and background around each label
    // inside the card. The object name stays free for callers, as subscriptionRowCard uses it.
    setProperty("planCard", true);
    setStyleSheet(QStringLiteral("QFrame[planCard=\"true\"] { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
}

// Turns a left button release into clicked(). Qt keeps sending mouse events to the pressed widget
// while the button is down, so the release can arrive from outside the card; the rect test lets a
// user drag off the card to cancel.
void ClickableCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// The ratio and the figure are both set here from the same `used` and `limit`. A missing limit
// reads "Unlimited", whereas a limit of 0 is still a limit and is printed as a number.
UsageMeter::UsageMeter(const QString &label, int used, std::optional<int> limit, QWidget *parent)
    : QWidget(parent), ratio_(usageRatio(used, limit)) {
    auto *layout = new QVBoxLayout(this);
    // paintEvent draws a bar 8 high, 2 above the bottom edge, which takes 10 of these 14 pixels
    // and leaves 4 between text and bar. Change these numbers together, or the bar runs into the
    // labels.
    layout->setContentsMargins(0, 0, 0, 14);  // room for the bar
    auto *row = new QHBoxLayout;
    auto *name = new QLabel(label, this);
    name->setObjectName(QStringLiteral("usageLabel"));
    figure_ = new QLabel(planCount(used) + QStringLiteral(" / ") + (limit ? planCount(*limit) : QStringLiteral("Unlimited")), this);
    figure_->setObjectName(QStringLiteral("usageFigure"));
    row->addWidget(name, 1);
    row->addWidget(figure_);
    layout->addLayout(row);
}

QColor UsageMeter::barColour() const {
    if (ratio_ && *ratio_ >= 1.0) return QColor(0xC6, 0x28, 0x28);
    if (ratio_ && *ratio_ >= 0.8) return QColor(0xF5, 0x7C, 0x00);
    return QColor(0x15, 0x65, 0xC0);
}

QString UsageMeter::figure() const { return figure_->text(); }

void UsageMeter::paintEvent(QPaintEvent *) { paintMeterBar(this, 8, 2, ratio_.value_or(0.0), barColour()); }

// Draws a grey track over the full width and the coloured part on top of it. It opens a painter on
// the widget, so it has to be called from that widget's paintEvent. `fill` is a share of the
// width: 0.25 on a widget 200 wide colours 50 pixels.
void paintMeterBar(QWidget *widget, int thickness, int below, double fill, const QColor &colour) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Measured up from the bottom edge: with height 40, thickness 8 and below 2 the track runs
    // from y 30 to 38.
    const QRectF track(0, widget->height() - thickness - below, widget->width(), thickness);
    const qreal radius = thickness / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
    painter.drawRoundedRect(track, radius, radius);
    // Zero, which also stands for a missing ratio in UsageMeter, leaves the bare track.
    if (fill <= 0) return;
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * fill, track.height()), radius, radius);
}

// The font follows the size of the square: a side of 48 gives 17.28, rounded to 17 pixels.
QLabel *storeAvatar(const QString &name, int side, QWidget *parent) {
    auto *avatar = new QLabel(storeInitials(name), parent);
    avatar->setObjectName(QStringLiteral("storeAvatar"));
    avatar->setFixedSize(side, side);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel { border-radius: 12px; color: white; font-weight: 800; font-size: %1px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1565C0, stop:1 rgba(21,101,192,178)); }")
                              .arg(qRound(side * 0.36)));
    return avatar;
}

// The same look as ClickableCard, without the hand cursor and the click signal.
QFrame *planCard(QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("planCard"));
    card->setProperty("planCard", true);
    card->setStyleSheet(QStringLiteral("QFrame[planCard=\"true\"] { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    return card;
}

QLabel *mutedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #757575;"));
    return label;
}

QIcon planIcon(QChar glyph, const QColor &color) { return materialGlyphIcon(glyph, color, 20); }

// The icon is painted white, so the button needs a dark bar behind it. It has no text, which is
// why the tooltip doubles as the name for screen readers.
QPushButton *barButton(const QString &name, QChar glyph, const QString &tooltip, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(planIcon(glyph, Qt::white));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

// Being checkable, the chip flips its own state on each click, even when it was already chosen.
// Nothing here makes a row of chips exclusive; whoever holds them has to set the checked states.
QPushButton *choiceChip(const QString &label, bool selected, QWidget *parent) {
    auto *chip = new QPushButton(label, parent);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    // Twice the 16 pixel corner radius of the style, so the ends come out as half circles.
    chip->setMinimumHeight(32);
    // Both faces name their ink: the application's buttons are white on primary.
    chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #BDBDBD; border-radius: 16px; padding: 4px 14px; background: white;"
                                       " color: #424242; }"
                                       " QPushButton:checked { background: #E3F2FD; border: 1px solid #1565C0; color: #1565C0; }"));
    return chip;
}

// A given name replaces the label text, but the colours still follow `tier`. Tiers other than
// premium and pro share the purple pair.
QLabel *tierBadge(const QString &tier, const QString &name, QWidget *parent) {
    auto *badge = new QLabel(name.isEmpty() ? tierLabel(tier) : name, parent);
    badge->setObjectName(QStringLiteral("tierBadge"));
    const bool premium = tier == QLatin1String("premium");
    const bool pro = tier == QLatin1String("pro");
    badge->setStyleSheet(plan_widgets_detail::badgeStyle(premium ? QStringLiteral("#FFF8E1") : pro ? QStringLiteral("#E3F2FD") : QStringLiteral("#F3E5F5"),
                                                         premium ? QStringLiteral("#FF6F00") : pro ? QStringLiteral("#1565C0") : QStringLiteral("#6A1B9A")));
    return badge;
}

QLabel *statusBadge(const QString &status, QWidget *parent) {
    auto *badge = new QLabel(statusLabel(status), parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    QString text;
    // Kept as its own statement because the call also fills `text`. C++ does not fix the order in
    // which arguments are evaluated, so nesting it in badgeStyle could read the ink before it is
    // set.
    const QString background = plan_widgets_detail::statusColours(status, &text);
    badge->setStyleSheet(plan_widgets_detail::badgeStyle(background, text));
    return badge;
}

// Takes items from the front until takeAt returns null, going down into nested layouts, so the
// layout ends up empty but alive and can be filled again.
void clearLayout(QLayout *layout) {
    while (auto *item = layout->takeAt(0)) {
        if (auto *widget = item->widget()) {
            widget->hide();
            // Detaching at once keeps the old widget out of later child searches such as the one
            // in showAdded, though it is still waiting to be deleted.
            widget->setParent(nullptr);
            // Deferred because the clearing may be running inside a signal of this very widget,
            // for example a button that triggers a rebuild.
            widget->deleteLater();
        } else if (auto *inner = item->layout()) {
            clearLayout(inner);
        }
        // For a widget this frees just the layout's wrapper. A nested layout is its own item, so
        // this deletes the layout itself, which is why its contents are cleared first.
        delete item;
    }
}

// A child created under a parent that is already visible stays hidden until it is shown. Children
// that were explicitly shown or hidden are skipped, so a deliberately hidden one stays hidden.
// Direct children are enough, as showing them brings up their own descendants.
void showAdded(QWidget *host) {
    for (auto *child : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
}

// Both buttons come back unconnected; the caller can find them by object name and read the invoice
// from the invoiceId property.
QFrame *pendingInvoiceCard(const AdminPendingInvoice &invoice, bool submitting, QWidget *parent) {
    auto *card = planCard(parent);
    card->setProperty("invoiceId", invoice.id);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    auto *store = new QLabel(invoice.storeName, card);
    store->setObjectName(QStringLiteral("invoiceStore"));
    store->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto *line = new QLabel(QStringLiteral("%1 · %2 · %3").arg(planMoney(invoice.amount), tierLabel(invoice.tier), intervalLabel(invoice.interval)), card);
    line->setObjectName(QStringLiteral("invoiceLine"));
    // The two texts are filled in together, so a reference that happens to contain "%2" is kept as
    // written.
    auto *reference = mutedLabel(QStringLiteral("%1 · %2").arg(invoice.reference, paymentMethodLabel(invoice.paymentMethod)), card);
    reference->setObjectName(QStringLiteral("invoiceReference"));
    texts->addWidget(store);
    texts->addWidget(line);
    texts->addWidget(reference);
    if (invoice.bookedByHandAt) {
        // Confirming it still books a period of its own after the one set by hand.
        auto *byHand = new QLabel(i18n(QStringLiteral("subscription_admin.invoice.booked_by_hand"),
                                       {{QStringLiteral("tier"), tierLabel(invoice.tier)}, {QStringLiteral("date"), planDate(invoice.bookedByHandAt)}}),
                                  card);
        byHand->setObjectName(QStringLiteral("invoiceBookedByHand"));
        byHand->setWordWrap(true);
        byHand->setStyleSheet(QStringLiteral("color: #E65100;"));
        texts->addWidget(byHand);
    }
    layout->addLayout(texts, 1);
    auto *reject = new QPushButton(i18n(QStringLiteral("subscription_admin.invoice.reject")), card);
    reject->setObjectName(QStringLiteral("rejectInvoice"));
    reject->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; border: 1px solid #C62828; border-radius: 16px; padding: 6px 14px; background: white; }"
                                         " QPushButton:disabled { color: #BDBDBD; border-color: #E0E0E0; }"));
    auto *confirm = new QPushButton(i18n(QStringLiteral("subscription_admin.invoice.confirm")), card);
    confirm->setObjectName(QStringLiteral("confirmInvoice"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2E7D32; border: none; border-radius: 16px; padding: 6px 14px; }"
                                          " QPushButton:disabled { background: #BDBDBD; }"));
    // While a change is being submitted both buttons are off, so neither a second confirmation nor
    // a contrary rejection can be clicked.
    reject->setEnabled(!submitting);
    confirm->setEnabled(!submitting);
    layout->addWidget(reject);
    layout->addWidget(confirm);
    return card;
}

ClickableCard *subscriptionRowCard(const AdminSubscriptionRow &row, QWidget *parent) {
    auto *card = new ClickableCard(parent);
    card->setObjectName(QStringLiteral("subscriptionRow"));
    card->setProperty("storeId", row.storeId);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(row.name, card);
    name->setObjectName(QStringLiteral("rowName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // A store without an owner name shows its code, so the second line is not left blank for that
    // reason.
    auto *owner = mutedLabel(row.ownerName.isEmpty() ? row.code : row.ownerName, card);
    owner->setObjectName(QStringLiteral("rowOwner"));
    texts->addWidget(name);
    texts->addWidget(owner);
    layout->addLayout(texts, 1);
    layout->addWidget(tierBadge(row.tier, {}, card));
    layout->addWidget(statusBadge(row.status, card));
    auto *end = mutedLabel(planDate(row.currentPeriodEnd), card);
    end->setObjectName(QStringLiteral("rowPeriodEnd"));
    // Undoes the wrapping set by mutedLabel, so the date stays on one line when the stretching
    // name column takes the room.
    end->setWordWrap(false);
    layout->addWidget(end);
    return card;
}

// Suspends until the dialog is answered. The pointer is taken by value so that the coroutine keeps
// its own copy, and it is not used again after the wait.
QCoro::Task<std::optional<QString>> askRejectReason(QPointer<QWidget> context) {
    if (!context) co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("RejectPaymentDialog"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    auto *title = new QLabel(i18n(QStringLiteral("subscription_admin.invoice.reject_title")), content);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("rejectReason"));
    field->setPlaceholderText(i18n(QStringLiteral("subscription_admin.invoice.reason_hint")));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(i18n(QStringLiteral("subscription_admin.cancel")), content);
    cancel->setObjectName(QStringLiteral("rejectCancel"));
    auto *confirm = new QPushButton(i18n(QStringLiteral("subscription_admin.confirm")), content);
    confirm->setObjectName(QStringLiteral("rejectConfirm"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addWidget(title);
    layout->addWidget(field);
    layout->addLayout(buttons);
    // `content` is also the receiver of both connections, so they end with it and the lambdas
    // cannot run on a destroyed dialog.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { ModalSheet::of(content)->closeWith(); });
    QObject::connect(confirm, &QPushButton::clicked, content, [content, field] {
        ModalSheet::of(content)->closeWith(field->text().trimmed());
    });
    auto *sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog});
    const QVariant answer = co_await sheet->result();
    // Tells a dismissed dialog from an empty reason: typing three spaces and confirming trims to
    // an empty string, which is still a valid answer and is returned as such.
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toString();
}

} // namespace subscription

#include "moc_plan_widgets.cpp"
