/*
 * Runs the print and save flows for one order's invoice as coroutines that share a single path.
 * Both entry points hand over to run(), where the save flag decides the route: printing first
 * awaits the confirmation dialog, saving goes straight on. Missing order lines are then fetched
 * and the PDF service does the work. Only a print reported as done goes on to markPrinted and the
 * onPrinted callback. The widget can be destroyed during any suspension, so run() holds it in a
 * QPointer and tests it before each message.
 */
#include "feature/order/presentation/order_invoice_actions.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "feature/order/domain/repositories/order_repository.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

namespace order {

namespace {

// Rethrows the stored exception to recover its type; the pointer must not be null. AppException is
// tried first so that its toString() supplies the text.
QString failureText(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QLabel *wrappedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

InvoiceActionServices InvoiceActionServices::fromLocator() {
    InvoiceActionServices services;
    services.repository = sl.maybeGet<OrderRepository>();
    // Without a config the sender keeps its default value.
    if (const auto config = sl.maybeGet<AppConfig>()) services.sender = InvoiceSender::fromConfig(*config);
    return services;
}

// The order and services are taken by value so that they live in the coroutine frame; references
// could dangle across a suspension.
QCoro::Task<> OrderInvoiceActions::printInvoice(QWidget *context, SaleOrderEntity order, std::function<void()> onPrinted,
                                                InvoiceActionServices services) {
    auto running = run(context, std::move(order), false, std::move(onPrinted), std::move(services));
    co_await std::move(running);
}

QCoro::Task<> OrderInvoiceActions::savePdf(QWidget *context, SaleOrderEntity order, InvoiceActionServices services) {
    // The callback is empty because run() returns on the save path before it would be called.
    auto running = run(context, std::move(order), true, {}, std::move(services));
    co_await std::move(running);
}

ModalSheet *OrderInvoiceActions::showConfirmPrint(QWidget *context, const SaleOrderEntity &order) {
    const QVariantMap args{{QStringLiteral("number"), order.orderNumber}};
    const QString message = i18n(order.printedAt ? QStringLiteral("order.print.confirm_reprint_message")
                                                 : QStringLiteral("order.print.confirm_message"),
                                 args);
    const AppColorScheme colors = AppColorScheme::light();
    return showConfirmDialog(
        context, {.objectName = QStringLiteral("OrderPrintConfirmDialog"),
                  .title = [](QWidget *parent) { return wrappedLabel(i18n(QStringLiteral("order.print.confirm_title")), parent); },
                  .message = [message](QWidget *parent) { return wrappedLabel(message, parent); },
                  .cancelText = i18n(QStringLiteral("common.cancel")),
                  .confirmText = i18n(QStringLiteral("order.action.print_invoice")),
                  .cancelName = QStringLiteral("order_print_cancel"),
                  .confirmName = QStringLiteral("order_print_confirm"),
                  .confirmColor = colors.primary,
                  .onConfirmColor = colors.onPrimary});
}

QCoro::Task<bool> OrderInvoiceActions::confirmPrint(QWidget *context, SaleOrderEntity order) {
    QPointer<ModalSheet> sheet = showConfirmPrint(context, order);
    if (!sheet) co_return false;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // An invalid QVariant converts to false, so a sheet that ends without an answer counts as a
    // refusal.
    co_return answer.toBool();
}

QCoro::Task<> OrderInvoiceActions::run(QWidget *contextWidget, SaleOrderEntity order, bool save,
                                       std::function<void()> onPrinted, InvoiceActionServices services) {
    QPointer<QWidget> context = contextWidget;
    if (!services.repository) {
        if (context) AppMessage::error(context, missingServiceMessage(QStringLiteral("Orders")));
        co_return;
    }
    if (!save) {
        auto asking = confirmPrint(contextWidget, order);
        const bool confirmed = co_await std::move(asking);
        // Up to here a vanished widget ends the flow; from here on it only silences messages, and
        // the work continues.
        if (!confirmed || !context) co_return;
    }

    // The try block records its outcome in these locals; at most one of deleted and failure gets
    // set, and both are checked before any success is reported.
    std::exception_ptr failure;
    bool deleted = false;
    bool printed = false;
    std::optional<QString> savedTo;
    try {
        if (!order.hasLines()) {
            if (context) AppMessage::info(context, i18n(QStringLiteral("order.action.preparing_invoice")));
            auto fetching = services.repository->getOrderDetail(order.id);
            // The fetched order replaces the whole local copy, so the PDF and the later marking
            // use it.
            order = co_await std::move(fetching);
        }
        if (save) {
            auto saving = OrderInvoicePdfService::saveToPickedLocation(order, services.sender, services.fileDialogs);
            savedTo = co_await std::move(saving);
        } else {
            auto printing = OrderInvoicePdfService::previewAndPrint(order, services.sender, services.printDialog);
            printed = co_await std::move(printing);
        }
    } catch (const NotFoundException &) {
        // This handler has to precede the catch-all, or a missing order would get the general
        // failure text.
        deleted = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (deleted) {
        if (context) AppMessage::error(context, i18n(QStringLiteral("order.print.order_deleted")));
        co_return;
    }
    if (failure) {
        if (context) AppMessage::error(context, failureText(failure));
        co_return;
    }
    if (save) {
        // No path means nothing was reported as saved, so the flow ends silently.
        if (savedTo && context)
            AppMessage::success(context, i18n(QStringLiteral("order.action.saved_to"), {{QStringLiteral("path"), *savedTo}}));
        co_return;
    }
    if (!printed) co_return;

    // A print the server did not take note of must not read as marked: the order would stay
    // among the unprinted ones while the seller believes otherwise.
    bool marked = true;
    // Marking has its own try block so that its failure becomes a warning, not a failed print.
    try {
        auto marking = services.repository->markPrinted({order.id});
        co_await std::move(marking);
    } catch (...) {
        marked = false;
        qWarning().noquote() << "[OrderInvoiceActions] marking" << order.id << "printed failed:"
                             << failureText(std::current_exception());
    }
    // Runs even when marking failed or the widget is gone, so the callback must not rely on the
    // widget. The context check comes afterwards because the callback may itself destroy it.
    if (onPrinted) onPrinted();
    if (!context) co_return;
    if (marked) AppMessage::success(context, i18n(QStringLiteral("order.print.marked_printed")));
    else AppMessage::warning(context, i18n(QStringLiteral("order.print.printed_not_marked")));
}

} // namespace order
