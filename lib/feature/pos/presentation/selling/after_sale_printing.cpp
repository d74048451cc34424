/*
 * Runs the drawer opening and the receipt print against a time bound and turns the outcome into a
 * reason, or into nothing on success. Both entry points go through `within`, which starts the job
 * detached and waits for its end or for the bound; result, exception and end flag come back in a
 * shared `Bounded`. When the bound passed or the job reported a failure, a printer listed as
 * unreached is named ahead of the time-out or the job's own message. A thrown exception is passed
 * on in its own words.
 */
#include "feature/pos/presentation/selling/after_sale_printing.h"

#include "core/i18n/i18n.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/state/state_holder.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"

#include <exception>
#include <stdexcept>

namespace pos::after_sale {

namespace {

// Held by both the running job and its waiter, so a job that outlives the bound still has a place
// to leave its result and a relay to signal on.
template <class T>
struct Bounded {
    std::shared_ptr<StateHolder> relay = std::make_shared<StateHolder>();
    std::optional<T> value;
    std::exception_ptr failure;
    bool finished = false;
};

template <class T>
QCoro::Task<> runBounded(QCoro::Task<T> task, std::shared_ptr<Bounded<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        // Kept for the waiter to rethrow; let out here, it would end in the detached call and not
        // reach the caller.
        out->failure = std::current_exception();
    }
    // Raised after value or failure is stored and before the signal, so a waiter woken by it finds
    // the outcome complete.
    out->finished = true;
    Q_EMIT out->relay->changed();
}

// What `within` throws when its bound ran out.
struct BoundPassed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// At most three significant digits, without trailing zeros: 2500 ms gives "2.5", 12340 ms gives
// "12.3".
QVariant seconds(std::chrono::milliseconds bound) { return QString::number(double(bound.count()) / 1000.0, 'g', 3); }

// Gives a task without a result a bool to return, since `Bounded` keeps its value in a
// std::optional, which cannot hold void.
QCoro::Task<bool> completion(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

// Waits at most `bound` for the task; the task itself runs on to its end when the bound passes.
// Throws what the task threw, and BoundPassed naming `what` when the bound ran out.
template <class T>
QCoro::Task<T> within(QCoro::Task<T> task, std::chrono::milliseconds bound, QString what) {
    auto out = std::make_shared<Bounded<T>>();
    detached(runBounded(std::move(task), out), "[POS]");
    // The task may already end inside the detached call; its signal is then gone, and waiting for
    // it would last the whole bound.
    if (!out->finished) {
        auto waiting = awaitSignal(out->relay.get(), &StateHolder::changed, bound);
        co_await std::move(waiting);
    }
    // What was stored decides, not how the wait ended: a failure is rethrown, a value returned,
    // and neither of them means the bound passed.
    if (out->failure) std::rethrow_exception(out->failure);
    if (!out->value) throw BoundPassed(QStringLiteral("%1 took longer than %2 ms").arg(what).arg(bound.count()).toStdString());
    co_return std::move(*out->value);
}

// Where the printer is, as the cashier set it up.
QString placeOf(const PrinterConfig &config) {
    switch (config.connectionType) {
    case PrinterConnectionType::network:
        return config.ipAddress + QLatin1Char(':') + QString::number(config.port);
    case PrinterConnectionType::usb:
        return config.usbDevicePath.value_or(QString());
    case PrinterConnectionType::bluetooth:
        // An empty device name counts as none and gives way to the device id.
        if (config.bluetoothDeviceName && !config.bluetoothDeviceName->isEmpty()) return *config.bluetoothDeviceName;
        return config.bluetoothDeviceId.value_or(QString());
    }
    return QString();
}

// A text key said again in the language of the moment.
after_sale::Reason said(QString key, QVariantMap args = {}) {
    // Keeps the key and its arguments, not the text, so each call translates anew.
    return [key = std::move(key), args = std::move(args)] { return i18n(key, args); };
}

after_sale::Reason asIs(QString text) {
    return [text = std::move(text)] { return text; };
}

// A printer that refused or never answered the connection is said as such, not as a time-out:
// the bound may pass while the manager still tries again.
std::optional<after_sale::Reason> unreached(const PrinterCubit &printer) {
    const auto config = printer.service->unreached();
    if (!config) return std::nullopt;
    const QString place = placeOf(*config);
    if (place.isEmpty()) return said(QStringLiteral("pos.receipt_notice.unreachable_unnamed"));
    return said(QStringLiteral("pos.receipt_notice.unreachable"), {{QStringLiteral("printer"), place}});
}

} // namespace

// Returns finished text, so a `Reason` is called on the spot and the wording keeps the language of
// that moment.
QCoro::Task<std::optional<QString>> openDrawerWithin(std::shared_ptr<PrinterCubit> printer, std::chrono::milliseconds bound) {
    std::optional<QString> failure;
    try {
        auto drawer = within(printer->openCashDrawer(), bound, QStringLiteral("Opening the cash drawer"));
        const PrintResult opened = co_await std::move(drawer);
        if (!opened.success) {
            const auto refused = unreached(*printer);
            failure = refused ? (*refused)() : opened.errorMessage.value_or(i18n(QStringLiteral("pos.receipt_notice.unknown")));
        }
    } catch (const BoundPassed &) {
        // BoundPassed is a std::exception as well, so its handler has to stand before the general
        // one.
        const auto refused = unreached(*printer);
        failure = refused ? (*refused)() : i18n(QStringLiteral("pos.receipt_notice.drawer_slow"), {{QStringLiteral("seconds"), seconds(bound)}});
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

QCoro::Task<std::optional<Reason>> printReceiptWithin(std::shared_ptr<PrinterCubit> printer, ReceiptData receipt,
                                                      std::chrono::milliseconds bound) {
    std::optional<Reason> failure;
    try {
        auto printing = within(completion(printer->printReceipt(std::move(receipt))), bound, QStringLiteral("Printing the receipt"));
        co_await std::move(printing);
    } catch (const BoundPassed &) {
        failure = unreached(*printer).value_or(said(QStringLiteral("pos.receipt_notice.too_slow"), {{QStringLiteral("seconds"), seconds(bound)}}));
    } catch (const std::exception &e) {
        failure = asIs(QString::fromUtf8(e.what()));
    }
    // A print that ends without throwing may still have failed: the task carries no result, so the
    // outcome is read from the printer's state.
    if (!failure && printer->state().status == PrinterJobStatus::error) {
        const auto given = printer->state().errorMessage;
        failure = unreached(*printer).value_or(given ? asIs(*given) : said(QStringLiteral("pos.receipt_notice.unknown")));
    }
    co_return failure;
}

} // namespace pos::after_sale
