/*
 * Covers a window with a scrim and a panel holding the given content, then hands an answer to
 * whoever awaits it. show() creates the sheet, lays it over the window, starts the rise and moves
 * the focus inside. Rise and drag both work by changing offset_, which place() turns into the
 * panel's geometry. The scrim, Escape, a long drag and the content's own call all end in
 * closeWith(), which stores the result, emits closed and schedules the deletion; result() waits
 * for that signal.
 */
#include "core/widgets/modal_sheet.h"

#include "core/state/await_signal.h"
#include "core/widgets/overlay_host.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

namespace {

constexpr int sheetMaxWidth = 640;
constexpr int dialogMaxWidth = 560;
constexpr int dialogInsetX = 40;
constexpr int dialogInsetY = 24;
constexpr int handleWidth = 36;
constexpr int handleHeight = 4;
constexpr int handleArea = 24; // the handle with its space above and below

// `widget` is on a page or a sheet stacked under `sheet`: siblings are stacked in the order of
// their parent's children, the last on top.
bool liesBeneath(const QWidget *sheet, const QWidget *widget) {
    const QWidget *parent = sheet->parentWidget();
    // Climbs to the ancestor that is a direct child of the sheet's parent, since only siblings can
    // be compared by stacking order. A widget outside that parent ends at null and does not count
    // as beneath.
    const QWidget *below = widget;
    while (below && below->parentWidget() != parent) below = below->parentWidget();
    if (!below || below == sheet || !parent) return false;
    const QObjectList &stack = parent->children();
    return stack.indexOf(const_cast<QWidget *>(below)) < stack.indexOf(const_cast<QWidget *>(sheet));
}

bool isDark(const QPalette &palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

class DragHandle final : public QWidget {
public:
    explicit DragHandle(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ModalSheetDragHandle"));
        setFixedHeight(handleArea);
        // Presses on the handle pass through to what lies under it, so they can reach the sheet's
        // mousePressEvent and start a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Mid)); // outline variant in the theme
        // On a 640 px wide panel the bar starts at x = (640 - 36) / 2 = 302 and y = (24 - 4) / 2 =
        // 10.
        const QRectF bar((width() - handleWidth) / 2.0, (height() - handleHeight) / 2.0, handleWidth, handleHeight);
        p.drawRoundedRect(bar, handleHeight / 2.0, handleHeight / 2.0);
    }
};

} // namespace

ModalSheet *ModalSheet::show(QWidget *context, QWidget *content, const Options &options) {
    OverlayHost *host = OverlayHost::of(context);
    QWidget *parent = host ? static_cast<QWidget *>(host) : (context ? context->window() : nullptr);
    auto *sheet = new ModalSheet(content, options, parent);
    if (host) {
        host->insert(sheet, OverlayHost::Layer::sheet, true);
    } else if (parent) {
        // No host in this window (bare widgets in tests, tools): cover the window ourselves.
        parent->installEventFilter(sheet);
        sheet->setGeometry(parent->rect());
        sheet->show();
        sheet->raise();
    }
    // The sheet is the receiver of this connection, so if it goes first the connection goes too
    // and the lambda never runs on a deleted sheet.
    if (context)
        connect(context, &QObject::destroyed, sheet, [sheet] { sheet->closeWith(); });

    sheet->place();
    // An offset of one panel height puts the panel's top at the window's bottom edge, from where
    // settle() brings it up. A dialog, or a sheet not yet visible, starts at its resting place.
    if (sheet->kind() == Kind::bottomSheet && sheet->isVisible()) {
        sheet->offset_ = sheet->panelRect().height();
        sheet->settle(220);
    }

    // Keys go to the sheet, not to the page beneath.
    sheet->previousFocus_ = QApplication::focusWidget();
    QWidget *first = sheet->content_ ? sheet->content_->nextInFocusChain() : nullptr;
    bool focused = false;
    // Follows the tab order and stops at the first widget outside the content, so the focus cannot
    // land on the page.
    for (QWidget *w = first; w && sheet->content_ && sheet->content_->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->isVisibleTo(sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::PopupFocusReason);
            focused = true;
            break;
        }
    }
    // Without a usable field the sheet takes the focus itself, so that Escape still reaches its
    // keyPressEvent.
    if (!focused) sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

ModalSheet *ModalSheet::of(const QWidget *widget) {
    for (auto *w = widget; w; w = w->parentWidget())
        if (auto *sheet = qobject_cast<ModalSheet *>(const_cast<QWidget *>(w))) return sheet;
    return nullptr;
}

ModalSheet::ModalSheet(QWidget *content, const Options &options, QWidget *parent)
    : QWidget(parent), options_(options), content_(content) {
    setObjectName(QStringLiteral("ModalSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // With no background filled in, the page stays visible through the translucent scrim.
    setAttribute(Qt::WA_NoSystemBackground);

    rise_ = new QVariantAnimation(this);
    rise_->setEasingCurve(QEasingCurve::OutCubic);
    connect(rise_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        offset_ = value.toInt();
        place();
    });

    panel_ = new QFrame(this);
    panel_->setObjectName(options_.kind == Kind::dialog ? QStringLiteral("ModalDialogPanel")
                                                        : QStringLiteral("ModalSheetPanel"));
    panel_->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (options_.kind == Kind::bottomSheet && options_.showDragHandle) {
        handle_ = new DragHandle(panel_);
        layout->addWidget(handle_);
    }
    if (content_) {
        layout->addWidget(content_, 1);
        content_->installEventFilter(this);
    }
    // A page beneath that takes the focus (its layout rebuilt, a page shown) hands it back, so
    // the keys typed go on into the sheet.
    auto lastFocus = std::make_shared<QPointer<QWidget>>();
    // A lambda that is not mutable cannot change what it captured by value, so the last focus sits
    // behind a shared pointer. The QPointer in it turns null when that widget is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this, lastFocus](QWidget *, QWidget *now) {
        // closeWith() sets closing_ before it gives the focus back to the page; without this test
        // the sheet could grab it again.
        if (!now || closing_ || !isVisible()) return;
        if (isAncestorOf(now)) {
            *lastFocus = now;
        } else if (liesBeneath(this, now)) {
            QWidget *back = *lastFocus && (*lastFocus)->isVisible() && (*lastFocus)->isEnabled() ? lastFocus->data() : this;
            // This raises focusChanged once more, now with a widget inside the sheet, which takes
            // the first branch and ends there.
            back->setFocus(Qt::OtherFocusReason);
        }
    });
}

// In a 1000 x 800 window a sheet is min(1000, 640) = 640 wide at x = 180. Content wanting 500 px
// gets 800 * 9 / 16 = 450 unless scrollControlled, so at rest its top is at y = 350. A dialog
// there is min(1000 - 80, 560) = 560 wide and at most 800 - 48 = 752 high.
QRect ModalSheet::panelRect() const {
    const int w = width(), h = height();
    const bool dialog = options_.kind == Kind::dialog;
    const int cap = options_.maxWidth > 0 ? options_.maxWidth : (dialog ? dialogMaxWidth : sheetMaxWidth);
    const int panelWidth = std::max(0, std::min(dialog ? w - 2 * dialogInsetX : w, cap));
    // heightForWidth gives -1 when the layout's height does not depend on its width; the size hint
    // then decides.
    int wanted = panel_->heightForWidth(panelWidth);
    if (wanted < 0) wanted = panel_->sizeHint().height();
    if (dialog) {
        const int panelHeight = std::clamp(wanted, 0, std::max(0, h - 2 * dialogInsetY));
        return {(w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight};
    }
    const int maxHeight = options_.scrollControlled ? h : h * 9 / 16;
    const int panelHeight = std::clamp(wanted, 0, std::max(0, maxHeight));
    return {(w - panelWidth) / 2, h - panelHeight + offset_, panelWidth, panelHeight};
}

void ModalSheet::place() {
    panel_->setGeometry(panelRect());
    // The surface and its shadow are painted by this widget, not by the panel, so moving the panel
    // alone would leave them behind.
    update();
}

void ModalSheet::settle(int duration) {
    // Stopped before the early return too, so no running rise can move a sheet that is already at
    // rest.
    rise_->stop();
    if (offset_ == 0) return;
    rise_->setDuration(duration);
    rise_->setStartValue(offset_);
    rise_->setEndValue(0);
    rise_->start();
}

void ModalSheet::finishAnimationForTesting() {
    rise_->stop();
    offset_ = 0;
    place();
}

void ModalSheet::closeWith(const QVariant &result) {
    // Hiding, moving the focus and the slots of closed can all lead back here; the flag keeps the
    // first result and a single signal.
    if (closing_) return;
    closing_ = true;
    result_ = result;
    rise_->stop();
    hide();
    // Comes after hide(), because Qt may move the focus itself when the widget holding it is
    // hidden.
    if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed(result);
    // Deferred, because the call often comes from an event handler of the sheet or from a button
    // inside it that is still running.
    deleteLater();
}

QCoro::Task<QVariant> ModalSheet::result() {
    // The object outlives its closing until the deferred deletion runs. closed is not emitted
    // again in that time, so a late caller gets the stored result instead of waiting.
    if (closing_) co_return result_;
    auto closing = awaitSignal(this, &ModalSheet::closed, std::chrono::milliseconds(-1));
    const std::optional<QVariant> closedWith = co_await std::move(closing);
    co_return closedWith.value_or(QVariant());
}

void ModalSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 138)); // black at 54 %

    const QRectF r = panel_->geometry();
    const bool dialog = options_.kind == Kind::dialog;
    const double radius = dialog ? options_.cornerRadius : options_.sheetCornerRadius;
    QPainterPath path;
    if (dialog) {
        path.addRoundedRect(r, radius, radius);
    } else {
        // Rounded at the top only: extend below the window edge and clip.
        path.addRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius);
    }
    // A soft shadow from a few widening translucent outlines.
    p.setPen(Qt::NoPen);
    // The six layers overlap most next to the panel, so the shadow is darkest there and fades
    // outwards. The shift of 2 px makes it reach 8 px below the outline but 4 px above it.
    for (int i = 1; i <= 6; ++i) {
        p.setBrush(QColor(0, 0, 0, 10));
        QPainterPath shadow;
        shadow.addRoundedRect(path.boundingRect().adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        p.drawPath(shadow);
    }
    const QPalette &pal = panel_->palette();
    const QColor surface = isDark(pal) ? (dialog ? pal.color(QPalette::Midlight) : pal.color(QPalette::AlternateBase))
                                       : pal.color(QPalette::Window);
    p.setBrush(surface);
    p.setClipRect(rect());
    p.drawPath(path);
}

void ModalSheet::mousePressEvent(QMouseEvent *event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    // Remembered for the release: a click closes the sheet only if it both starts and ends on the
    // scrim, so selecting text and letting go outside the panel does not.
    pressOnScrim_ = !panel_->geometry().contains(pos);
    if (!pressOnScrim_ && options_.kind == Kind::bottomSheet && options_.dragToDismiss &&
        event->button() == Qt::LeftButton) {
        // A rise still running would overwrite the dragged offset with its next value.
        rise_->stop();
        dragging_ = true;
        dragStartY_ = pos.y();
        dragStartOffset_ = offset_;
    }
}

void ModalSheet::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (!dragging_) return;
    // Pressed at y = 500 with offset 0 and moved to 560, the sheet sits 60 px lower. The floor of
    // 0 keeps it from being pulled above its resting place.
    offset_ = std::max(0, dragStartOffset_ + int(event->position().y()) - dragStartY_);
    place();
}

void ModalSheet::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (dragging_) {
        dragging_ = false;
        // Dragged down by more than a third of its height: dismissed.
        if (offset_ > panel_->height() / 3) {
            closeWith();
        } else {
            // For a 450 px panel an offset of up to 150 eases back, while 151 closes it.
            settle(160);
        }
        return;
    }
    const bool onScrim = !panel_->geometry().contains(event->position().toPoint());
    if (pressOnScrim_ && onScrim && options_.dismissible) closeWith();
    pressOnScrim_ = false;
}

void ModalSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepted even when the sheet may not be dismissed, so Escape does not travel on to the
        // parent.
        event->accept();
        if (options_.dismissible) closeWith();
        return;
    }
    // Return that no field took presses the sheet's default button, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && content_) {
        for (auto *button : content_->findChildren<QPushButton *>()) {
            if (!button->isDefault() || !button->isVisible() || !button->isEnabled()) continue;
            event->accept();
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab cycle through the sheet's controls; with none that takes the focus (all
// disabled while it works) the sheet keeps it, so no key reaches the page beneath.
bool ModalSheet::focusNextPrevChild(bool next) {
    QWidget *from = QApplication::focusWidget();
    // When the focus is outside the sheet, the search starts at the sheet itself. It then goes
    // once round the window's focus chain, skipping whatever is not inside the sheet.
    if (!from || !isAncestorOf(from)) from = this;
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && isAncestorOf(w) && !w->focusProxy() && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Reached when the full round finds no other control to focus. Returning true tells Qt the key
    // was dealt with, so it does not look further in the window.
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool ModalSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        // The panel is in no layout of the sheet, so when the content's size needs change its
        // height has to be worked out again here.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_modal_sheet.cpp"
