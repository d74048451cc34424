/*
 * Blocks a window with a dimmed barrier and a card while work runs. The static loader functions
 * find the current host's overlay and pass the call to its cubit; the cubit emits a new state, and
 * render() turns that state into text, bar, button, visibility and focus. Callers therefore change
 * the state and leave the widgets alone. init() must come first, since before it the calls find no
 * cubit and change nothing.
 */
#include "core/widgets/custom_loader.h"

#include "core/i18n/i18n.h"
#include "core/widgets/animated_app_icon.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/retranslate.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Clears itself when the host is deleted, so later calls find no loader instead of a dangling
// pointer.
QPointer<OverlayHost> currentHost;

constexpr int kOuterMargin = 24;
constexpr int kPadding = 24;
constexpr int kIconSize = 72;
constexpr int kMessageWidth = 320;

class LoaderCard final : public QWidget {
public:
    explicit LoaderCard(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("CustomLoaderCard"));
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(28);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(shape, QColor(255, 255, 255, 230));
    }
};

// Input the barrier takes for itself. Events left out, such as paint, resize and focus changes,
// have to reach QWidget::event(), or the overlay would stop drawing and following the window.
bool swallowed(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:  // accepted: no shortcut of the window fires
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// Two states go out, so the text is in place before the card opens. The remaining fields carry
// over from the current state.
void CustomLoaderCubit::show(QString message) {
    emit(with(state(), [&](CustomLoaderState &s) { s.message = message; }));
    emit(with(state(), [](CustomLoaderState &s) { s.state = LoaderState::loading; }));
}

void CustomLoaderCubit::showProgress(QString message, int done, int total) {
    emit(with(state(), [&](CustomLoaderState &s) {
        s.message = message;
        s.done = done;
        s.total = total;
        s.state = LoaderState::loading;
    }));
}

void CustomLoaderCubit::setCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    const bool cancellable = bool(onCancel_);
    emit(with(state(), [cancellable](CustomLoaderState &s) { s.cancellable = cancellable; }));
}

void CustomLoaderCubit::cancel() {
    // Once: a second press while the work winds down asks nothing more.
    auto onCancel = std::exchange(onCancel_, nullptr);
    emit(with(state(), [](CustomLoaderState &s) { s.cancellable = false; }));
    // Called last and from a local: the action may call dismiss() or setCancel(), which overwrite
    // onCancel_, without destroying the function that is running.
    if (onCancel) onCancel();
}

void CustomLoaderCubit::dismiss() {
    onCancel_ = nullptr;
    emit(CustomLoaderState{});
}

CustomLoaderOverlay::CustomLoaderOverlay(std::shared_ptr<CustomLoaderCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("CustomLoaderOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    // Qt offers a drag to the nearest ancestor that accepts drops, so without this one could land
    // on a widget around the overlay rather than be swallowed here.
    setAcceptDrops(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    card_ = new LoaderCard(this);
    outer->addWidget(card_, 0, Qt::AlignCenter);

    auto *inner = new QVBoxLayout(card_);
    inner->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    inner->setSpacing(16);
    icon_ = new AnimatedAppIcon(kIconSize, AppIconAnimationPhase::entrance, true, card_);
    inner->addWidget(icon_, 0, Qt::AlignHCenter);
    message_ = new QLabel(card_);
    message_->setObjectName(QStringLiteral("CustomLoaderMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont font = message_->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    message_->setFont(font);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, QColor(0x1C, 0x1B, 0x1F));
    message_->setPalette(palette);
    message_->hide();
    inner->addWidget(message_);
    progress_ = new QProgressBar(card_);
    progress_->setObjectName(QStringLiteral("CustomLoaderProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->hide();
    inner->addWidget(progress_);
    cancel_ = new QPushButton(card_);
    cancel_->setObjectName(QStringLiteral("CustomLoaderCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    setTranslatedText(cancel_, QStringLiteral("common.cancel"));
    cancel_->hide();
    inner->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { cubit_->cancel(); });

    cubit_->listen(this, [this](const CustomLoaderState &, const CustomLoaderState &now) { render(now); });
    // Catches focus that moves elsewhere in the same window while the barrier is up, as when code
    // below calls setFocus(). The overlay, its own children and other windows may keep it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (isHidden() || !now || now == this || isAncestorOf(now) || now->window() != window()) return;
        holdFocus();
    });
    hide();
}

CustomLoaderOverlay::~CustomLoaderOverlay() = default;

void CustomLoaderOverlay::render(const CustomLoaderState &state) {
    message_->setText(state.message);
    message_->setVisible(!state.message.isEmpty());
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // That also keeps the clamp bounds in order: 7 of 5 shows as 5.
    progress_->setRange(0, std::max(state.total, 1));
    progress_->setValue(std::clamp(state.done, 0, std::max(state.total, 1)));
    progress_->setVisible(state.total > 0);
    cancel_->setVisible(state.cancellable);
    // One line up to a comfortable width, wrapped beyond it; never wider than the window allows.
    const int room = std::max(0, width() - 2 * (kOuterMargin + kPadding));
    // An overlay 400 px wide leaves 400 - 2 * (24 + 24) = 304, so a 500 px message gets a minimum
    // width of 304; at 1000 px wide it gets 320.
    message_->setMinimumWidth(std::min({message_->fontMetrics().horizontalAdvance(state.message) + 2, kMessageWidth, room}));
    // The card's own layout goes first, because the outer one places the card by the size it asks
    // for.
    card_->layout()->activate();
    layout()->activate();
    if (state.state == LoaderState::loading) {
        // Only the step from hidden to shown records the old focus; later progress updates would
        // find the overlay itself.
        if (isHidden()) {
            QWidget *focused = window() ? window()->focusWidget() : nullptr;
            focusBefore_ = (focused && focused != this && !isAncestorOf(focused)) ? focused : nullptr;
            show();
            raise();
        }
        holdFocus();
        return;
    }
    if (isHidden()) return;
    // Hidden before the focus goes back, or the focusChanged handler would pull it onto the
    // barrier again.
    hide();
    if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
    focusBefore_ = nullptr;
}

void CustomLoaderOverlay::holdFocus() {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

bool CustomLoaderOverlay::focusNextPrevChild(bool) {
    // Tab stays on the barrier.
    return true;
}

// Input that the card's children leave unhandled climbs to here; accepting it stops it from going
// on to the host.
bool CustomLoaderOverlay::event(QEvent *event) {
    if (!isHidden() && swallowed(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CustomLoaderOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0.45 * 255)));
}

void CustomLoaderOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The message's width depends on the room the window leaves.
    if (!isHidden()) render(cubit_->state());
}

// The overlay is a child of the host and goes with it. A second call makes its own host the
// current one; the earlier loader stays reachable through of().
OverlayHost *CustomLoader::init(QWidget *child, QWidget *parent) {
    auto *host = new OverlayHost(child, parent);
    auto *overlay = new CustomLoaderOverlay(std::make_shared<CustomLoaderCubit>(), host);
    host->insert(overlay, OverlayHost::Layer::loader, true);
    overlay->hide();
    currentHost = host;
    return host;
}

// Direct children only, so a loader inside a host nested in the content is not mistaken for this
// one.
CustomLoaderOverlay *CustomLoader::of(OverlayHost *host) {
    return host ? host->findChild<CustomLoaderOverlay *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CustomLoaderOverlay *CustomLoader::overlay() {
    return of(currentHost.data());
}

std::shared_ptr<CustomLoaderCubit> CustomLoader::cubit() {
    auto *loader = overlay();
    return loader ? loader->cubit() : nullptr;
}

void CustomLoader::show(QString message) {
    if (auto loader = cubit()) {
        loader->show(std::move(message));
        return;
    }
    qWarning().noquote() << "[CustomLoader] show before init";
}

void CustomLoader::showProgress(QString message, int done, int total) {
    if (auto loader = cubit()) loader->showProgress(std::move(message), done, total);
}

void CustomLoader::setCancel(std::function<void()> onCancel) {
    if (auto loader = cubit()) loader->setCancel(std::move(onCancel));
}

void CustomLoader::dismiss() {
    if (auto loader = cubit()) loader->dismiss();
}

#include "moc_custom_loader.cpp"
