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
        out->failure = std::current_exception();
    }
    out->finished = true;
    Q_EMIT out->relay->changed();
}

// What `within` throws when its bound ran out.
struct BoundPassed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QVariant seconds(std::chrono::milliseconds bound) { return QString::number(double(bound.count()) / 1000.0, 'g', 3); }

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
    if (!out->finished) {
        auto waiting = awaitSignal(out->relay.get(), &StateHolder::changed, bound);
        co_await std::move(waiting);
    }
    if (out->failure) std::rethrow_exception(out->failure);
    if (!out->value) throw BoundPassed(QStringLiteral("%1 took longer than %2 ms").arg(what).arg(bound.count()).toStdString());
    co_return std::move(*out->value);
}

} // namespace

QCoro::Task<std::optional<QString>> openDrawerWithin(std::shared_ptr<PrinterCubit> printer, std::chrono::milliseconds bound) {
    std::optional<QString> failure;
    try {
        auto drawer = within(printer->openCashDrawer(), bound, QStringLiteral("Opening the cash drawer"));
        const PrintResult opened = co_await std::move(drawer);
        if (!opened.success) failure = opened.errorMessage.value_or(i18n(QStringLiteral("pos.receipt_notice.unknown")));
    } catch (const BoundPassed &) {
        failure = i18n(QStringLiteral("pos.receipt_notice.drawer_slow"), {{QStringLiteral("seconds"), seconds(bound)}});
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> printReceiptWithin(std::shared_ptr<PrinterCubit> printer, ReceiptData receipt,
                                                       std::chrono::milliseconds bound) {
    std::optional<QString> failure;
    try {
        auto printing = within(completion(printer->printReceipt(std::move(receipt))), bound, QStringLiteral("Printing the receipt"));
        co_await std::move(printing);
    } catch (const BoundPassed &) {
        failure = i18n(QStringLiteral("pos.receipt_notice.too_slow"), {{QStringLiteral("seconds"), seconds(bound)}});
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure && printer->state().status == PrinterJobStatus::error)
        failure = printer->state().errorMessage.value_or(i18n(QStringLiteral("pos.receipt_notice.unknown")));
    co_return failure;
}

} // namespace pos::after_sale
