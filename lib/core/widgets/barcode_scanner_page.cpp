/*
 * Shows the camera picture under a scan window and answers with one code, or with nothing when the
 * page goes away first. startCamera creates the session and connects its callbacks; runStart waits
 * for the camera and switches from the starting view to the scanning or failed view. Codes from
 * the camera and from a keyboard wedge scanner meet in onBarcodes, which accepts the first usable
 * one and sets returning_. returnCode then stops the camera, calls finish and removes the page.
 * finish emits at most once and is also called by the destructor, so the coroutine waiting in scan
 * is woken either way.
 */
#include "core/widgets/barcode_scanner_page.h"

#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Material Icons
constexpr QChar kFlashOn{0xE3E7};
constexpr QChar kFlashOff{0xE3E6};
constexpr QChar kSwitchCamera{0xE41E};
constexpr QChar kCameraOff{0xE04C};

const QColor kScanLine{0x18, 0xFF, 0xFF}; // cyan accent

// Keys are given without their common prefix: "title" is looked up as
// "shared_widgets.barcode_scanner.title".
QString scannerText(const char *key, const char *fallback) {
    const QString k = QStringLiteral("shared_widgets.barcode_scanner.") + QLatin1String(key);
    return hasTranslation(k) ? i18n(k) : QString::fromUtf8(fallback);
}

QString failureText(CameraErrorKind kind) {
    switch (kind) {
    case CameraErrorKind::permissionDenied:
        return scannerText("permission_denied", "Camera permission is denied. Allow camera access and try again.");
    case CameraErrorKind::unsupported:
        return scannerText("unsupported", "Scanning is not supported on this device or browser.");
    case CameraErrorKind::other:
        // Leaves the switch for the general message below, which also covers a value outside the
        // listed kinds.
        break;
    }
    return scannerText("error", "Could not start the camera. Please try again.");
}

// A white arc turning on black while the camera starts.
class ScanSpinner final : public QWidget {
public:
    explicit ScanSpinner(QWidget *parent) : QWidget(parent), timer_(this) {
        setFixedSize(40, 40);
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // 60 ticks of 16 ms make one turn, a little under a second. The timer runs only while
            // the spinner is shown.
            angle_ = (angle_ + 6) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { timer_.start(); }
    void hideEvent(QHideEvent *) override { timer_.stop(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, with positive angles going counter-clockwise,
        // so the negated start angle makes the arc turn clockwise. The arc covers 270 degrees, and
        // the inset of 4 keeps the thick pen inside the widget.
        p.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

QToolButton *barButton(QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    QFont font(materialIconFontFamily());
    font.setPixelSize(24);
    // Without an icon font the button keeps its normal font, which can draw the fallback
    // characters given to glyphOr.
    if (!materialIconFontFamily().isEmpty()) button->setFont(font);
    return button;
}

QString glyphOr(QChar glyph, const char *fallback) {
    return materialIconFontFamily().isEmpty() ? QString::fromUtf8(fallback) : QString(glyph);
}

} // namespace

// ---- ScannerPainter -----------------------------------------------------------------------------

QRectF ScannerPainter::scanWindow(const QSizeF &size) {
    const double w = size.width() * 0.8;
    // The height also comes from the width, so the window keeps its 8:5 shape on any screen. An
    // area of 400 by 800 gives a window of 320 by 200 at (40, 300).
    const double h = size.width() * 0.5;
    return {(size.width() - w) / 2.0, (size.height() - h) / 2.0, w, h};
}

void ScannerPainter::paint(QPainter &painter, const QSizeF &size) const {
    const QRectF window = scanWindow(size);
    QPainterPath window_path;
    window_path.addRoundedRect(window, 12, 12);
    QPainterPath shade;
    shade.addRect(QRectF(QPointF(0, 0), size));
    // Cutting the window out of the full rectangle leaves the picture inside it undarkened.
    shade = shade.subtracted(window_path);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shade, QColor(0, 0, 0, 128));
    // With the scan line off, the white border is left out too and only the shade is drawn.
    if (showScanLine_) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(window_path);
        // Progress 0 is the top edge and 1 the bottom edge: a window at 300 with height 200 puts
        // the line at 350 for a progress of 0.25.
        const double y = window.top() + window.height() * lineProgress_;
        painter.setPen(QPen(kScanLine, 2));
        painter.drawLine(QPointF(window.left(), y), QPointF(window.right(), y));
    }
    painter.restore();
}

// ---- ScannerOverlay -----------------------------------------------------------------------------

ScannerOverlay::ScannerOverlay(bool showScanLine, QVariantAnimation *animation, QWidget *parent)
    : QWidget(parent), painter_(showScanLine, animation ? animation->currentValue().toDouble() : 0.0),
      animation_(animation) {
    // The overlay covers the whole camera area, so mouse events have to pass through to what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without an animation the line stays at progress 0, the top edge.
    if (animation) {
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            replacePainter(ScannerPainter(painter_.showScanLine(), value.toDouble()));
        });
    }
}

void ScannerOverlay::setShowScanLine(bool on) {
    replacePainter(ScannerPainter(on, painter_.lineProgress()));
}

// The comparison needs the old painter, so it is made before painter_ is overwritten. Only a
// change that needs drawing again is counted and passed to update.
void ScannerOverlay::replacePainter(ScannerPainter next) {
    const bool repaint = next.shouldRepaint(painter_);
    painter_ = next;
    if (repaint) {
        ++repaintRequests_;
        update();
    }
}

void ScannerOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter_.paint(painter, QSizeF(size()));
}

// ---- BarcodeScannerPage -------------------------------------------------------------------------

BarcodeScannerPage::BarcodeScannerPage(QWidget *parent)
    : BarcodeScannerPage(PluginRegistry::instance().find<CameraScanner>(), parent) {}

// The scanner may be null, which ends in the "unsupported" message. build has to run before
// startCamera, because a failure there is written straight into the widgets that build creates.
BarcodeScannerPage::BarcodeScannerPage(std::shared_ptr<CameraScanner> scanner, QWidget *parent)
    : QWidget(parent), scanner_(std::move(scanner)) {
    build();
    animation_->start();
    startCamera();
}

BarcodeScannerPage::~BarcodeScannerPage() {
    if (animation_) animation_->stop();
    // Answers "no code" if nothing was returned before; after an earlier answer it does nothing.
    // Receivers are still connected at this point, since QObject drops connections only in its own
    // destructor.
    finish(std::nullopt);
    if (session_) {
        // The session outlives the page until stop is done, so its callbacks are cleared first.
        session_->setOnBarcodes({});
        session_->setOnStateChanged({});
        // The picture belongs to the session, not to this page.
        if (preview_) {
            // Left inside previewHolder_, the preview would be deleted along with the page's
            // children.
            preview_->hide();
            preview_->setParent(nullptr);
        }
        // The session is a parameter and not a capture: parameters are kept in the coroutine's own
        // frame, while captures would vanish with the lambda object at the end of this block. The
        // frame thus holds the session until stop has finished.
        auto stopping = [](std::shared_ptr<CameraScanSession> session) -> QCoro::Task<> {
            auto stop = session->stop();
            co_await std::move(stop);
        };
        detached(stopping(std::move(session_)), "[BarcodeScannerPage]");
    }
}

// Blank entries are skipped and the result is trimmed: {"", "  ", " 590 ", "123"} gives "590".
std::optional<QString> BarcodeScannerPage::firstCode(const QStringList &rawTexts) {
    for (const QString &raw : rawTexts) {
        const QString code = raw.trimmed();
        if (!code.isEmpty()) return code;
    }
    return std::nullopt;
}

// Pushes the page and suspends until its finished signal. The result is empty when the page closes
// without a code or when there is no navigator.
QCoro::Task<std::optional<QString>> BarcodeScannerPage::scan(QWidget *context) {
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) navigator = navigatorKey.currentState();
    if (!navigator) {
        qWarning().noquote() << "[BarcodeScannerPage] no navigator to open the scanner on";
        co_return std::nullopt;
    }
    struct Outcome {
        std::optional<QString> code;
        QTimer wake;
    };
    // Shared by this coroutine and the page builder. The wake timer is also the context object of
    // the connection below, so the slot cannot run after the outcome, and the raw pointer it
    // holds, are gone.
    auto outcome = std::make_shared<Outcome>();
    outcome->wake.setSingleShot(true);
    outcome->wake.setInterval(0);
    navigator->push({{QStringLiteral("/barcode-scanner"), {}}, [outcome](QWidget *parent) -> QWidget * {
                         auto *page = new BarcodeScannerPage(parent);
                         // Woken through the event loop: `finished` may come from the page's destructor.
                         QObject::connect(page, &BarcodeScannerPage::finished, &outcome->wake,
                                          [raw = outcome.get()](std::optional<QString> code) {
                                              // Stored before the timer starts, so the code is in
                                              // place when the coroutine resumes.
                                              raw->code = std::move(code);
                                              raw->wake.start();
                                          });
                         return page;
                     }});
    // The zero timer fires only from the event loop, so a page that finishes while push is still
    // running does not slip past this wait.
    co_await awaitSignal(&outcome->wake, &QTimer::timeout, std::chrono::milliseconds(-1));
    co_return outcome->code;
}

void BarcodeScannerPage::build() {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    torch_ = barButton(this);
    torch_->setObjectName(QStringLiteral("torchButton"));
    connect(torch_, &QToolButton::clicked, this, [this] {
        // Without a session there is nothing to switch, and once a code is on its way back the
        // camera is already being stopped. The camera button follows the same rule.
        if (session_ && !returning_) session_->toggleTorch();
    });
    switchCamera_ = barButton(this);
    switchCamera_->setObjectName(QStringLiteral("switchCameraButton"));
    switchCamera_->setText(glyphOr(kSwitchCamera, "⟳"));
    connect(switchCamera_, &QToolButton::clicked, this, [this] {
        if (session_ && !returning_) session_->switchCamera();
    });
    appBar_ = new CustomAppBar(QString(), {torch_, switchCamera_}, nullptr, this);
    column->addWidget(appBar_);

    auto *body = new QWidget(this);
    auto *layers = new QGridLayout(body);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->setSpacing(0);
    // The stretch gives the camera area all the height left under the bar.
    column->addWidget(body, 1);

    stage_ = new QStackedWidget(body);
    stage_->setStyleSheet(QStringLiteral("background: black;"));

    startingView_ = new QWidget(stage_);
    auto *startingLayout = new QVBoxLayout(startingView_);
    startingLayout->addWidget(new ScanSpinner(startingView_), 0, Qt::AlignCenter);
    stage_->addWidget(startingView_);

    previewHolder_ = new QWidget(stage_);
    auto *previewLayout = new QVBoxLayout(previewHolder_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    stage_->addWidget(previewHolder_);

    errorView_ = new QWidget(stage_);
    errorView_->setObjectName(QStringLiteral("cameraErrorView"));
    auto *errorLayout = new QVBoxLayout(errorView_);
    errorLayout->setContentsMargins(32, 32, 32, 32);
    errorLayout->setSpacing(32);
    errorLayout->addStretch(1);
    auto *mark = new QLabel(errorView_);
    mark->setObjectName(QStringLiteral("cameraOffMark"));
    mark->setAlignment(Qt::AlignCenter);
    if (materialIconFontFamily().isEmpty()) {
        mark->setText(QStringLiteral("⊘"));
        mark->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179); font-size: 56px;"));
    } else {
        mark->setText(QString(kCameraOff));
        mark->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179); font-size: 56px; font-family: '%1';")
                                .arg(materialIconFontFamily()));
    }
    errorLayout->addWidget(mark);
    errorMessage_ = new QLabel(errorView_);
    errorMessage_->setObjectName(QStringLiteral("cameraErrorMessage"));
    errorMessage_->setAlignment(Qt::AlignCenter);
    errorMessage_->setWordWrap(true);
    errorMessage_->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    errorLayout->addWidget(errorMessage_);
    errorLayout->addStretch(1);
    stage_->addWidget(errorView_);
    layers->addWidget(stage_, 0, 0);

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    // Start and end are both 0 with the peak halfway, so the line does not jump when the loop
    // starts again. After 1 s of the 4 s it is at 0.5 on its way down, after 3 s at 0.5 on its way
    // up.
    animation_->setKeyValueAt(0.5, 1.0);
    animation_->setEndValue(0.0);
    animation_->setDuration(4000); // 2 s down, 2 s back up
    animation_->setLoopCount(-1);
    overlay_ = new ScannerOverlay(true, animation_, body);
    // Shares the grid cell of stage_. Siblings stack in the order they were created, so the
    // overlay lies over the picture and the instruction panel over both.
    layers->addWidget(overlay_, 0, 0);

    auto *panelArea = new QWidget(body);
    panelArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *panelLayout = new QVBoxLayout(panelArea);
    panelLayout->setContentsMargins(16, 0, 16, 12);
    panelLayout->addStretch(1);
    instruction_ = new QLabel(panelArea);
    instruction_->setObjectName(QStringLiteral("scanInstruction"));
    instruction_->setAlignment(Qt::AlignCenter);
    instruction_->setWordWrap(true);
    QColor surface = palette().color(QPalette::Window);
    const QColor onSurface = palette().color(QPalette::WindowText);
    surface.setAlphaF(0.75);
    instruction_->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); color: %5; border-radius: 12px; padding: 12px;")
                                    .arg(surface.red())
                                    .arg(surface.green())
                                    .arg(surface.blue())
                                    .arg(surface.alpha())
                                    .arg(onSurface.name()));
    panelLayout->addWidget(instruction_);
    layers->addWidget(panelArea, 0, 0);

    // Needs all the widgets above, since it fills in their texts. It is run again for every change
    // of language.
    retranslate();
    showView(View::starting);
    refreshButtons();
}

void BarcodeScannerPage::retranslate() {
    appBar_->setTitle(scannerText("title", "Scan Barcode"));
    switchCamera_->setToolTip(scannerText("switch_camera", "Switch camera"));
    instruction_->setText(scannerText("instruction", "Point the camera at a barcode to scan."));
    // failure_ keeps the kind and not the text, so a message already on screen can be translated
    // anew.
    if (failure_) errorMessage_->setText(failureText(*failure_));
    refreshButtons();
}

void BarcodeScannerPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void BarcodeScannerPage::keyPressEvent(QKeyEvent *event) {
    // A wedge scanner types its code as key presses. The buffer collects them, and a complete code
    // goes through onBarcodes just like one from the camera, which also works when the camera has
    // failed.
    const WedgeScanBuffer::Outcome outcome = wedge_.feed(*event);
    if (outcome.code) onBarcodes({*outcome.code});
    // Keys the buffer did not take keep their normal handling.
    if (outcome.taken) return;
    QWidget::keyPressEvent(event);
}

void BarcodeScannerPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The keys of a wedge scanner reach the page without a click first.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

void BarcodeScannerPage::startCamera() {
    if (!scanner_) {
        showFailure(CameraErrorKind::unsupported);
        return;
    }
    try {
        auto created = scanner_->createSession();
        // A missing session is treated like a platform without scanning and is caught below as
        // unsupported.
        if (!created) throw PlatformUnavailable(QStringLiteral("platform_unavailable.camera_scanning"));
        session_ = std::shared_ptr<CameraScanSession>(std::move(created));
    } catch (const CameraScanError &e) {
        qWarning().noquote() << "[BarcodeScannerPage] camera not started:" << e.what();
        showFailure(e.kind());
        return;
    } catch (const PlatformUnavailable &e) {
        qInfo().noquote() << "[BarcodeScannerPage]" << e.what();
        showFailure(CameraErrorKind::unsupported);
        return;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[BarcodeScannerPage] camera not started:" << e.what();
        showFailure(CameraErrorKind::other);
        return;
    }

    // Coroutines also hold the session and can keep it alive after the page, so the callbacks go
    // through a guarded pointer.
    QPointer<BarcodeScannerPage> self(this);
    session_->setOnBarcodes([self](QStringList rawTexts) {
        if (self) self->onBarcodes(rawTexts);
    });
    session_->setOnStateChanged([self] {
        if (self) self->refreshButtons();
    });
    preview_ = session_->preview();
    if (preview_) previewHolder_->layout()->addWidget(preview_);
    // Comes after the callbacks and the preview are in place, because runStart begins at once,
    // inside this call. It gets its own reference to the session.
    detached(runStart(session_), "[BarcodeScannerPage]");
}

// Waits for the camera to start. The failure is only noted in the handlers and shown after the
// check below, since the page may be gone by then.
QCoro::Task<> BarcodeScannerPage::runStart(std::shared_ptr<CameraScanSession> session) {
    QPointer<BarcodeScannerPage> self(this);
    std::optional<CameraErrorKind> failure;
    try {
        auto start = session->start();
        co_await std::move(start);
    } catch (const CameraScanError &e) {
        qWarning().noquote() << "[BarcodeScannerPage] camera not started:" << e.what();
        failure = e.kind();
    } catch (const PlatformUnavailable &e) {
        qInfo().noquote() << "[BarcodeScannerPage]" << e.what();
        failure = CameraErrorKind::unsupported;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[BarcodeScannerPage] camera not started:" << e.what();
        failure = CameraErrorKind::other;
    }
    // A wedge scan can deliver a code while the camera is still starting; the page is then closing
    // and its view is left as it is.
    if (!self || self->returning_) co_return;
    if (failure) {
        self->showFailure(*failure);
        co_return;
    }
    self->showView(View::scanning);
    self->refreshButtons();
}

void BarcodeScannerPage::onBarcodes(const QStringList &rawTexts) {
    if (returning_ || finished_) return;
    const auto code = firstCode(rawTexts);
    // A batch of blank texts does not set returning_, so scanning goes on.
    if (!code) return;
    returning_ = true; // set at once: batches arriving while the camera stops are ignored
    detached(returnCode(*code), "[BarcodeScannerPage]");
}

// Takes the code by value, because the coroutine runs on after the caller's string is gone.
QCoro::Task<> BarcodeScannerPage::returnCode(QString code) {
    QPointer<BarcodeScannerPage> self(this);
    // returning_ is already set, so this disables both buttons while the camera stops.
    refreshButtons();
    // The local copy keeps the session alive during the wait even if the destructor moves session_
    // away meanwhile.
    if (auto session = session_) {
        try {
            auto stop = session->stop();
            co_await std::move(stop);
        } catch (const std::exception &e) {
            // A camera that fails to stop is only logged; the scanned code is still returned.
            qWarning().noquote() << "[BarcodeScannerPage] camera did not stop cleanly:" << e.what();
        }
    }
    if (!self) co_return; // the user left meanwhile; the page already answered nothing
    // Has to come before removePage: removing the page may run its destructor, whose finish
    // without a code would otherwise be the first and win.
    self->finish(code);
    if (auto *navigator = Navigator::of(self)) navigator->removePage(self);
}

// The first call decides the answer. The flag is set before the signal, so a receiver that causes
// another call gets no second answer.
void BarcodeScannerPage::finish(std::optional<QString> code) {
    if (finished_) return;
    finished_ = true;
    Q_EMIT finished(std::move(code));
}

void BarcodeScannerPage::showFailure(CameraErrorKind kind) {
    // Remembered so that retranslate can rebuild the message.
    failure_ = kind;
    errorMessage_->setText(failureText(kind));
    showView(View::failed);
    refreshButtons();
}

void BarcodeScannerPage::showView(View view) {
    // refreshButtons reads view_, so callers change the view first and refresh the buttons
    // afterwards.
    view_ = view;
    switch (view) {
    case View::starting:
        stage_->setCurrentWidget(startingView_);
        break;
    case View::scanning:
        stage_->setCurrentWidget(previewHolder_);
        break;
    case View::failed:
        stage_->setCurrentWidget(errorView_);
        break;
    }
}

void BarcodeScannerPage::refreshButtons() {
    // After a failed start session_ can still be set, so the view is tested as well. When live is
    // false the session is not asked at all, which also covers a null session_.
    const bool live = session_ && view_ != View::failed && !returning_;
    const TorchState torch = live ? session_->torchState() : TorchState::unavailable;
    const bool on = torch == TorchState::on;
    torch_->setText(on ? glyphOr(kFlashOn, "⚡") : glyphOr(kFlashOff, "ϟ"));
    // The icon shows the present state while the tooltip names what a click will do: with the
    // torch on, the lit icon goes with "Flash off".
    torch_->setToolTip(on ? scannerText("flash_off", "Flash off") : scannerText("flash_on", "Flash on"));
    torch_->setEnabled(torch != TorchState::unavailable);
    // Switching needs at least two cameras.
    switchCamera_->setEnabled(live && session_->cameraCount() >= 2);
}

#include "moc_barcode_scanner_page.cpp"
