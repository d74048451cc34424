/*
 * Takes keystrokes from a wedge scanner, joins them into codes and looks each accepted code up,
 * showing the outcome in the strip. A key press feeds the scan buffer; a finished code starts
 * `processBarcode`, which passes the debouncer, awaits the product cubit and shows a card. The
 * handlers only change fields such as `processing_`, `showResult_`, `message_` and `lastCode_`,
 * and `render` draws the strip from them, so a change to one of these needs a render after it.
 * Callbacks and the awaited lookup may outlive the field, which is why it is checked again after
 * them.
 */
#include "feature/pos/presentation/selling/barcode_scan_field.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/one_line_label.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace pos {

namespace {

// The key gap runs on the display clock, so the tests' hand-driven time governs it too.
WedgeScanBuffer::Clock millisecondsOf(std::shared_ptr<DisplayClock> clock) {
    // The buffer gets plain milliseconds since the clock's epoch; the shared clock is held by the
    // closure and lives as long as the buffer's copy of it.
    return [clock = std::move(clock)] {
        return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count());
    };
}

// Decided on the failure's own text form, the way the lookup reports it.
bool isNetworkFailure(const std::exception_ptr &failure) {
    // Stays empty for a thrown type that is none of those caught below, which then counts as no
    // network failure.
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkException &) {
        return true;  // the server not reached, whatever its words
    } catch (const AppException &e) {
        text = e.toString();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The match is case-sensitive and on part of the text, so "Network unreachable" counts and
    // "network unreachable" does not.
    return text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("Failed host lookup")) ||
           text.contains(QLatin1String("Network"));
}

} // namespace

// Rethrows the stored exception to sort it on each call, so the same failure can be worded again
// after a language change.
QString failedScanText(const std::exception_ptr &failure) {
    return i18n(isNetworkFailure(failure) ? QStringLiteral("pos.barcode.network_error") : QStringLiteral("pos.barcode.error"));
}

// Sold out needs both the status and the product, since its text names the item and its stock;
// without either, the code is reported as not found.
QString unsellableScanText(const PosProductState &state, const QString &code) {
    if (state.status == PosProductStatus::outOfStock && state.scannedProduct)
        return i18n(QStringLiteral("pos.barcode.out_of_stock"),
                    {{QStringLiteral("name"), state.scannedProduct->name},
                     {QStringLiteral("stock"), QString::number(state.scannedProduct->stockQty)}});
    return i18n(QStringLiteral("pos.barcode.not_found"), {{QStringLiteral("barcode"), code}});
}

// The gap is measured from the previous call, dropped or not. With an 800 ms window, one code at
// 0, 500 and 1000 ms is accepted once and dropped twice; at 1800 ms the gap is exactly 800, no
// longer below the window, and it is accepted again. Another code in between also resets the
// comparison.
bool BarcodeScanDebouncer::shouldProcess(const QString &code, DisplayClock::TimePoint now) {
    const auto previousCode = std::exchange(previousCode_, code);
    const auto previousTime = std::exchange(previousTime_, now);
    if (previousCode && previousTime && *previousCode == code && now - *previousTime < window_) return false;
    return true;
}

// `options_` is declared before `debouncer_` and `keys_`, so both may read it here. The key buffer
// picks its fallback clock itself, because an empty `options_.clock` is filled only in the body.
BarcodeScanField::BarcodeScanField(std::shared_ptr<PosProductCubit> products, Options options, QWidget *parent)
    : QFrame(parent), products_(std::move(products)), options_(std::move(options)), debouncer_(options_.duplicateWindow),
      keys_(WedgeScanBuffer::kKeyGap, millisecondsOf(options_.clock ? options_.clock : DisplayClock::system())) {
    setObjectName(QStringLiteral("BarcodeScanField"));
    if (!options_.clock) options_.clock = DisplayClock::system();
    // The field must be able to hold the keyboard focus, by Tab or by click, for the scanner's
    // keystrokes to arrive.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("barcodeStrip"));
    strip_->setFixedHeight(44);
    auto *line = new QHBoxLayout(strip_);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(8);
    auto *icon = new QLabel(QStringLiteral("⌗"), strip_);
    line->addWidget(icon);
    hint_ = new QLabel(strip_);
    hint_->setObjectName(QStringLiteral("barcodeHint"));
    line->addWidget(hint_, 1);
    // The result takes the hint's place inside the strip: it moves nothing below.
    card_ = new QFrame(strip_);
    card_->setObjectName(QStringLiteral("barcodeResultCard"));
    auto *cardLine = new QHBoxLayout(card_);
    cardLine->setContentsMargins(8, 2, 8, 2);
    cardIcon_ = new QLabel(card_);
    cardLine->addWidget(cardIcon_);
    // One line, cut with an ellipsis where the strip is too short; the whole text is its tooltip.
    cardText_ = new OneLineLabel(QString(), card_);
    cardText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cardText_->setObjectName(QStringLiteral("barcodeResultText"));
    cardLine->addWidget(cardText_, 1);
    line->addWidget(card_, 1);
    spinner_ = new LoadingWidget(std::nullopt, 16, strip_);
    spinner_->setObjectName(QStringLiteral("barcodeSpinner"));
    spinner_->setFixedSize(16, 16);
    line->addWidget(spinner_);
    code_ = new QLabel(strip_);
    code_->setObjectName(QStringLiteral("barcodeLastCode"));
    code_->setMaximumWidth(200);
    line->addWidget(code_);
    column->addWidget(strip_);
    // Sets the first texts and hides the card, the spinner and the last code, which are all built
    // visible.
    render();
}

BarcodeScanField::~BarcodeScanField() = default;

QString BarcodeScanField::resultText() const {
    // A message set with the card wins; the texts below serve when none is set, as after
    // `hideCard`. With no code scanned yet the result is empty.
    if (message_) return message_();
    if (resultIsSuccess_) return i18n(QStringLiteral("pos.barcode.scanned"));
    if (!lastCode_) return {};
    return i18n(QStringLiteral("pos.barcode.not_found"), {{QStringLiteral("barcode"), *lastCode_}});
}

void BarcodeScanField::showEvent(QShowEvent *event) {
    QFrame::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    // Put off to the next turn of the event loop, so the focus is asked for once the show event
    // has been handled; the timer is dropped if the field is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        setFocus(Qt::OtherFocusReason);
        if (options_.onFocusRequesterReady) {
            // The receiver may keep this closure longer than the field lives; the guarded pointer
            // then makes the call do nothing.
            QPointer<BarcodeScanField> field(this);
            options_.onFocusRequesterReady([field] {
                if (field) field->setFocus(Qt::OtherFocusReason);
            });
        }
    });
}

void BarcodeScanField::keyPressEvent(QKeyEvent *event) {
    // Only the main Enter ends a code here; the keypad's is no key of the strip.
    if (event->key() == Qt::Key_Enter) return;
    // The buffer yields a code only on the key that completes one. The lookup runs detached, so
    // key handling returns without waiting for it.
    if (const auto code = keys_.feed(*event).code) detached(processBarcode(*code), "[BarcodeScanField]");
}

void BarcodeScanField::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void BarcodeScanField::focusInEvent(QFocusEvent *event) {
    QFrame::focusInEvent(event);
    render();
}

void BarcodeScanField::focusOutEvent(QFocusEvent *event) {
    QFrame::focusOutEvent(event);
    render();
}

void BarcodeScanField::changeEvent(QEvent *event) {
    // Texts are translated and the border colour is taken from the palette while rendering, so
    // both changes need a new render.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) render();
    QFrame::changeEvent(event);
}

QCoro::Task<> BarcodeScanField::processBarcode(QString code) {
    // One lookup at a time: a code finished meanwhile is lost, and the filter does not see it.
    if (processing_) co_return;
    // The callbacks and the wait below may see the field destroyed; no member may be touched after
    // them until this pointer has been checked.
    QPointer<BarcodeScanField> self(this);
    if (!debouncer_.shouldProcess(code, options_.clock->now())) {
        lastCode_ = code;
        // A repeat shows as a success card, since the code was read properly; it reaches neither
        // `onBarcode` nor the lookup.
        showCard(true, [] { return i18n(QStringLiteral("pos.barcode.duplicate_ignored")); });
        hideLater(false);
        setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Set before the callback, so a code finished while it or the lookup runs is turned away at
    // the top.
    processing_ = true;
    if (options_.onBarcode) options_.onBarcode(code);
    if (!self) co_return;
    lastCode_ = code;
    hideCard();

    // A copy of its own keeps the cubit alive through the wait, even if the field and its pointer
    // go away.
    auto products = products_;
    std::optional<PosProductEntity> found;
    std::exception_ptr failure;
    try {
        auto scanning = products->scanBarcode(code);
        found = co_await std::move(scanning);
    } catch (...) {
        // Stored rather than handled here, so that the check on the field comes first for success
        // and failure alike.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        showCard(false, [failure] { return failedScanText(failure); });
    } else if (found) {
        showCard(true, [] { return i18n(QStringLiteral("pos.barcode.scanned")); });
        // The card is up before the callback runs, and the callback may destroy the field, hence
        // the check after it.
        if (options_.onProductFound) options_.onProductFound(*found);
        if (!self) co_return;
    } else {
        // The state is copied now, so a later lookup cannot change what this card says when it is
        // rendered again.
        showCard(false, [state = products->state(), code] { return unsellableScanText(state, code); });
        // This card stays until the next scan is handled.
        processing_ = false;
        render();
        co_return;
    }
    // Reached after a found product and after a failed lookup: both free the field for the next
    // code, let the card expire and take the focus back.
    processing_ = false;
    render();
    hideLater(true);
    setFocus(Qt::OtherFocusReason);
}

void BarcodeScanField::showCard(bool success, std::function<QString()> message) {
    resultIsSuccess_ = success;
    message_ = std::move(message);
    showResult_ = true;
    render();
}

void BarcodeScanField::hideCard() {
    showResult_ = false;
    message_ = nullptr;
    render();
}

void BarcodeScanField::hideLater(bool clearScan) {
    // The empty entry comes first so that the closure can capture its place. Iterators of a
    // std::list stay valid while other entries come and go, so several timers can be pending and
    // each removes only its own.
    auto slot = hides_.insert(hides_.end(), nullptr);
    *slot = options_.clock->startOneShot(kCardTime, [this, slot, clearScan] {
        showResult_ = false;
        render();
        // Only a finished lookup clears the cubit's scan result; the card for an ignored repeat
        // leaves it as it is.
        if (clearScan) products_->clearScanResult();
        hides_.erase(slot);  // last: this destroys the running timer
    });
}

void BarcodeScanField::render() {
    const bool focused = hasFocus();
    const QString border = focused ? palette().color(QPalette::Highlight).name() : palette().color(QPalette::Mid).name();
    // The selector names the strip, so the border is not passed on to the labels and the card
    // inside it.
    strip_->setStyleSheet(QStringLiteral("#barcodeStrip{border:1px solid %1;border-radius:10px;}").arg(border));
    hint_->setText(i18n(QStringLiteral("pos.barcode.scan_hint")));
    hint_->setVisible(!showResult_);
    spinner_->setVisible(processing_);
    // A result names the code or the product itself.
    code_->setVisible(!processing_ && !showResult_ && lastCode_.has_value());
    const QString code = lastCode_.value_or(QString());
    // Cut to the label's maximum width of 200 pixels; the tooltip keeps the whole code.
    code_->setText(code_->fontMetrics().elidedText(code, Qt::ElideRight, code_->maximumWidth()));
    code_->setToolTip(code);

    card_->setVisible(showResult_);
    // A hidden card keeps its old colours and text; they are set anew whenever it is shown.
    if (!showResult_) return;
    const char *colours = resultIsSuccess_ ? "background:#E8F5E9;color:#1B5E20;border:1px solid #66BB6A;"
                                           : "background:#FFEBEE;color:#B71C1C;border:1px solid #EF5350;";
    card_->setProperty("success", resultIsSuccess_);
    // The colour string ends in a semicolon, so the radius can follow it directly; the label rule
    // lets the card's background show through its icon and text.
    card_->setStyleSheet(QStringLiteral("#barcodeResultCard{%1border-radius:8px;} QLabel{border:none;background:transparent;}")
                             .arg(QLatin1String(colours)));
    cardIcon_->setText(resultIsSuccess_ ? QStringLiteral("✔") : QStringLiteral("⚠"));
    const QString text = resultText();
    cardText_->setText(text);
    cardText_->setToolTip(text);
}

} // namespace pos

#include "moc_barcode_scan_field.cpp"
