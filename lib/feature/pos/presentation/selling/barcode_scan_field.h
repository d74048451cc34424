#pragma once

#include "core/widgets/wedge_scan_buffer.h"
#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class QLabel;

namespace pos {

class PosProductCubit;
struct PosProductState;

// What a cashier reads when a scanned code's lookup failed.
QString failedScanText(const std::exception_ptr &failure);
// What a cashier reads when a scanned code found nothing to sell: sold out, or no such code.
QString unsellableScanText(const PosProductState &state, const QString &code);

// Drops a code that repeats the previous one within the window. Every call records its code and
// time, so a code repeating at short gaps is dropped each time after its first acceptance; a
// clock that went backwards counts as within the window.
class BarcodeScanDebouncer {
public:
    explicit BarcodeScanDebouncer(std::chrono::milliseconds window = std::chrono::milliseconds(800)) : window_(window) {}

    bool shouldProcess(const QString &code, DisplayClock::TimePoint now);

private:
    std::chrono::milliseconds window_;
    std::optional<QString> previousCode_;
    std::optional<DisplayClock::TimePoint> previousTime_;
};

// The strip above the product search that takes codes from a keyboard-wedge scanner: keystrokes
// less than 200 ms apart ending with Enter make a code, which is looked up and shown in a short
// result card in the strip itself, so nothing around it moves. A product found in stock goes to
// `onProductFound`; the field never adds to the cart.
class BarcodeScanField final : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCardTime{1800};

    struct Options {
        std::function<void(const PosProductEntity &)> onProductFound;
        std::function<void(const QString &)> onBarcode;
        std::chrono::milliseconds duplicateWindow{800};
        std::function<void(std::function<void()>)> onFocusRequesterReady;
        std::shared_ptr<DisplayClock> clock;  // the system's when empty
    };

    BarcodeScanField(std::shared_ptr<PosProductCubit> products, Options options, QWidget *parent = nullptr);
    ~BarcodeScanField() override;

    // What the strip and card show.
    bool isProcessing() const { return processing_; }
    bool isResultShown() const { return showResult_; }
    bool isResultSuccess() const { return resultIsSuccess_; }
    QString resultText() const;
    const std::optional<QString> &lastCode() const { return lastCode_; }
    QString keyBuffer() const { return keys_.pending(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> processBarcode(QString code);
    // The card's text is made on every render, so it follows the language.
    void showCard(bool success, std::function<QString()> message);
    void hideCard();
    // Hides the card after kCardTime; never cancelled, so it may hide a later scan's card.
    void hideLater(bool clearScan);
    void render();

    std::shared_ptr<PosProductCubit> products_;
    Options options_;
    BarcodeScanDebouncer debouncer_;
    WedgeScanBuffer keys_;
    std::list<std::unique_ptr<DisplayTimer>> hides_;
    std::optional<QString> lastCode_;
    bool showResult_ = false;
    bool resultIsSuccess_ = false;
    std::function<QString()> message_;
    bool processing_ = false;
    bool firstShown_ = false;

    QFrame *strip_ = nullptr;
    QLabel *hint_ = nullptr;
    QWidget *spinner_ = nullptr;
    QLabel *code_ = nullptr;
    QFrame *card_ = nullptr;
    QLabel *cardIcon_ = nullptr;
    QLabel *cardText_ = nullptr;
};

} // namespace pos
