#pragma once

#include "core/platform/camera_scanner.h"
#include "core/widgets/wedge_scan_buffer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomAppBar;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

// Draws the aiming guide: the page darkened outside a rounded scan window and, with the scan
// line on, the window's outline and a line sweeping through it at `lineProgress` (0 top, 1 bottom).
class ScannerPainter {
public:
    ScannerPainter(bool showScanLine = true, double lineProgress = 0.0)
        : showScanLine_(showScanLine), lineProgress_(lineProgress) {}

    bool showScanLine() const { return showScanLine_; }
    double lineProgress() const { return lineProgress_; }

    // The scan window within an area of `size`: centred, 0.8 × width wide and 0.5 × width high.
    static QRectF scanWindow(const QSizeF &size);
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ScannerPainter &previous) const {
        return previous.showScanLine_ != showScanLine_ || previous.lineProgress_ != lineProgress_;
    }

private:
    bool showScanLine_;
    double lineProgress_;
};

// The guide over the camera picture. It takes no input: barcodes anywhere in view are read.
class ScannerOverlay final : public QWidget {
    Q_OBJECT
public:
    // Follows `animation`'s value (0 … 1) for the scan line; the animation stays the caller's.
    explicit ScannerOverlay(bool showScanLine, QVariantAnimation *animation, QWidget *parent = nullptr);

    const ScannerPainter &painter() const { return painter_; }
    void setShowScanLine(bool on);
    // How often the guide asked to be redrawn (tests).
    int repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void replacePainter(ScannerPainter next);

    ScannerPainter painter_;
    QPointer<QVariantAnimation> animation_;
    int repaintRequests_ = 0;
};

// The camera scanner page. Pushed as a route; it closes itself with the text of the first
// barcode read, or with nothing when the user goes back. Camera failures stay in the page. A
// keyboard-wedge scanner's code typed into the page counts as read, with or without a camera.
class BarcodeScannerPage final : public QWidget {
    Q_OBJECT
public:
    enum class View { starting, scanning, failed };

    // The camera scanner of the platform registry.
    explicit BarcodeScannerPage(QWidget *parent = nullptr);
    explicit BarcodeScannerPage(std::shared_ptr<CameraScanner> scanner, QWidget *parent = nullptr);
    ~BarcodeScannerPage() override;

    // Opens the page above `context` (its navigator, else the window's) and waits for it to
    // close: the text read, or nothing.
    static QCoro::Task<std::optional<QString>> scan(QWidget *context);

    // The first text of a batch that holds more than white space, trimmed.
    static std::optional<QString> firstCode(const QStringList &rawTexts);

    View view() const { return view_; }
    bool isReturning() const { return returning_; }
    QToolButton *torchButton() const { return torch_; }
    QToolButton *switchCameraButton() const { return switchCamera_; }
    QLabel *errorLabel() const { return errorMessage_; }
    QLabel *instructionLabel() const { return instruction_; }
    ScannerOverlay *overlay() const { return overlay_; }
    QVariantAnimation *scanLineAnimation() const { return animation_; }
    CustomAppBar *appBar() const { return appBar_; }

Q_SIGNALS:
    // Exactly once per page, just before it closes.
    void finished(std::optional<QString> code);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void retranslate();
    void startCamera();
    QCoro::Task<> runStart(std::shared_ptr<CameraScanSession> session);
    QCoro::Task<> returnCode(QString code);
    void onBarcodes(const QStringList &rawTexts);
    void showFailure(CameraErrorKind kind);
    void showView(View view);
    void refreshButtons();
    void finish(std::optional<QString> code);

    std::shared_ptr<CameraScanner> scanner_;
    std::shared_ptr<CameraScanSession> session_;
    QPointer<QWidget> preview_;
    View view_ = View::starting;
    std::optional<CameraErrorKind> failure_;
    bool returning_ = false;
    bool finished_ = false;
    WedgeScanBuffer wedge_;

    CustomAppBar *appBar_ = nullptr;
    QToolButton *torch_ = nullptr;
    QToolButton *switchCamera_ = nullptr;
    QStackedWidget *stage_ = nullptr;
    QWidget *startingView_ = nullptr;
    QWidget *previewHolder_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    QLabel *instruction_ = nullptr;
    ScannerOverlay *overlay_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
};
